// The minute chart against the simulated server over the real link thread and the quote store:
// the shown code is subscribed through the live-feed stand-in, its first tick asks for today, the
// server's answer lands in today's file and the chart draws it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "testing/linked_feed.h"
#include "testing/live_feed_pump.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "testing/simserver_child.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {
namespace {

// Python: the day file's records (record n = slot n) as "slot open high low close volume".
constexpr const char* kRecords = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
for k in range(len(data) // 227):
    o, h, l, c = struct.unpack_from('<4i', data, k * 227 + 6)
    volume, = struct.unpack_from('<q', data, k * 227 + 26)
    print(k, o, h, l, c, volume)
)";

class MinuteSimserver : public MinuteTest {
 protected:
  void SetUp() override {
    MinuteTest::SetUp();
    for (int32_t market : {0, 1}) quote_->SetMarketSnapShot(market, nullptr, 0, 16);
    vexo::testing::write_file(home() + "codes.txt", "0 600000\n0 600001\n1 000001\n");
    ASSERT_NO_FATAL_FAILURE(link_.open(
        std::vector<std::string>{"--codes", home() + "codes.txt", "--last-trade-date", std::to_string(kToday)}));
  }

  void TearDown() override {
    link_.close();
    MinuteTest::TearDown();
    tagSubscribeItem item{};
    while (vexo_popSubscribeHQTickData(item)) {
    }
  }

  // Shows 600000, subscribes it and serves until today's bars are in.
  void show_and_subscribe() {
    show(stock(0, 0));
    key_ = vexoMinuteChart::KeyOf(*chart_->m_pStock);
    ASSERT_EQ(chart_->QuerySubscribeHQTick(chart_->m_pStock, 1), 1);
    ASSERT_TRUE(serve_until([&] { return chart_->m_mapTodayReady[key_] == 1 && chart_->m_nPendingRequests == 0; }));
  }

  // Serves the link's frame and this thread's windows until a condition holds (LinkedFeed).
  template <class... Args>
  bool serve_until(Args&&... args) {
    return link_.serve_until(std::forward<Args>(args)...);
  }

  vexo::testing::LinkedFeed link_;
  std::string key_;
};

TEST_F(MinuteSimserver, FirstTickAsksForTodayAndTheServersBarsAreFiledAndDrawn) {
  // The subscription answer's tick (the feed's newest) asks for today; the connection has had no
  // pushes yet, so the server answers the whole generated day, slots 0 to 252; the file takes the
  // closed bars, the last one (still open) stays with the chart.
  show_and_subscribe();
  const std::string file = today_file("SH600000");
  std::string want;
  for (int32_t s = 0; s < 252; ++s) {
    const tagMinuteDataBase b = sim::generated_minute("600000", kToday, s);
    want += std::to_string(s) + " " + std::to_string(+b.open) + " " + std::to_string(+b.high) + " " +
            std::to_string(+b.low) + " " + std::to_string(+b.close) + " " + std::to_string(+b.volume) + "\n";
  }
  EXPECT_EQ(wb_test::python(kRecords, {file}), want);
  EXPECT_EQ(chart_->m_mapPendingTicks[key_].size(), 1u) << "the first tick waits for the next one";

  const std::string png = wb_test::picture_dir() + "/minute_simserver_day.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  // The chart shows the server's bars: the price line holds each slot's close.
  ASSERT_EQ(chart_->m_nDataCount, 253);
  for (int32_t s = 0; s <= 252; ++s) {
    EXPECT_DOUBLE_EQ(chart_->m_pPricePane->m_lineValues[1][s], sim::generated_minute("600000", kToday, s).close)
        << "slot " << s;
  }
}

// Python: from the two day files (600000 shown, 600001 overlaid; record n = slot n) and each
// code's open last bar (argv: "close average volume"), the SH day's 253 slots on their own: the
// price scale (each series' widest swing from its reference, at least half of the 12 rows, the
// largest ratio plus 0.001), the price, average and overlay lines (the overlay moved onto the
// shown reference by its own) at every tenth slot, the volume bar tops, the grid columns, and the
// header items placed left to right from x 60 with Pango's width of each text and a 6-pixel gap.
// Prints the misses on one line, then each price label's left and right text.
constexpr const char* kDayProbe = R"(
import struct, sys
import gi
from PIL import Image
gi.require_version('Pango', '1.0')
gi.require_version('PangoCairo', '1.0')
from gi.repository import Pango, PangoCairo
def bars_of(path, open_bar):
    data = open(path, 'rb').read()
    rows = [struct.unpack_from('<4i', data, k * 227 + 6) + struct.unpack_from('<i', data, k * 227 + 22)
            + struct.unpack_from('<q', data, k * 227 + 26) for k in range(len(data) // 227)]
    closes = [r[3] for r in rows] + [int(open_bar.split()[0])]
    avgs = [r[4] for r in rows] + [int(open_bar.split()[1])]
    vols = [r[5] for r in rows] + [int(open_bar.split()[2])]
    ref = struct.unpack_from('<i', data, 70)[0]
    return closes, avgs, vols, ref
closes, avgs, vols, R = bars_of(sys.argv[1], sys.argv[4])
oc, _, _, oref = bars_of(sys.argv[2], sys.argv[5])
img = Image.open(sys.argv[3]).convert('RGB')
n = 253
def ratio(values, ref):
    hi, lo = max(values), min(values)
    return max(abs(hi - ref), abs(lo - ref), 6) / ref
r = max(ratio(closes + [a // 10 for a in avgs], R), ratio(oc, oref)) + 0.001
half = int(R * r + 0.5)
mx, mn = R + half, R - half
price, average, overlay = (0xE1, 0xE1, 0xE1), (0xFF, 0xCC, 0x00), (0x2A, 0xCC, 0xE9)
misses = []
for i in range(0, n, 10):
    x = x_of(i, n)
    yp = y_of(closes[i], mx, mn, 30, 400)
    ya = y_of(avgs[i] / 10, mx, mn, 30, 400)
    yo = y_of(R + R * (oc[i] - oref) / oref, mx, mn, 30, 400)
    # A line drawn later may cover an earlier one where they meet: the overlay last, then the average.
    if abs(yp - yo) > 2 and (i <= 10 or abs(yp - ya) > 2) and not near(img, x, yp, price):
        misses.append('price %d' % i)
    if i > 10 and abs(ya - yo) > 2 and not near(img, x, ya, average):
        misses.append('average %d' % i)
    if not near(img, x, yo, overlay):
        misses.append('overlay %d' % i)
misses += volume_misses(img, vols, n) + grid_misses(img, n)
context = PangoCairo.FontMap.get_default().create_context()
face = Pango.FontDescription.from_string('WenQuanYi Micro Hei')
face.set_absolute_size(1000 * Pango.SCALE)
metrics = context.get_metrics(face, None)
face.set_absolute_size(18 * 1000 / ((metrics.get_ascent() + metrics.get_descent()) / Pango.SCALE) * Pango.SCALE)
def width(text):
    layout = Pango.Layout.new(context)
    layout.set_font_description(face)
    layout.set_text(text, -1)
    return layout.get_extents()[1].width / Pango.SCALE
def count(v):
    return str(v) if v < 10000 else '%.2f万' % (v / 10000) if v < 10000000 else '%.2f亿' % (v / 1e8)
c, a, v = closes[-1], avgs[-1], vols[-1]
items = ['600000', '2024-1-5 15:00', '最新:%.2f' % (c / 100), '均价:%.2f' % (a // 10 / 100), '成交量:' + count(v),
         '成交额:' + count(v * c), '涨幅:%.2f%%' % ((c - R) / R * 100), '[N600001]']
background = img.getpixel((2, 14))
ink = [x for x in range(800) if any(img.getpixel((x, y)) != background for y in range(5, 24))]
x = 60
for k, text in enumerate(items):
    w = width(text)
    inside = [i for i in ink if x - 2 <= i < x + w + 1]
    if not inside or abs(inside[0] - x) > 2 or abs(inside[-1] + 1 - (x + w)) > 3:
        misses.append('header %d at %s, want %d to %.1f' % (k, inside[:1] + inside[-1:], x, x + w))
    x += round(w) + 6
print(' '.join(misses))
rows = 12
for k in range(rows + 1):
    if k == rows // 2:
        print('%.2f 0.00%%' % (R / 100))
        continue
    q = int(mx - k * (mx - mn) / rows + 0.5)
    print('%.2f %.2f%%' % (q / 100, abs(q - R) * 100 / R))
)";

TEST_F(MinuteSimserver, TheDrawnDayAndAnOverlaidCodeAgreeWithPythonOverTheFiles) {
  show_and_subscribe();
  const tagStockBaseIndex other = stock(0, 1);
  add_overlay(other);
  chart_->GetMinuteData(&other, kToday);
  ASSERT_TRUE(serve_until([&] { return chart_->m_mapTodayReady["0_600001"] == 1 && chart_->m_nPendingRequests == 0; }));
  chart_->RefreshChartView(1);
  vexo::testing::run_until_idle();
  const std::string png = wb_test::picture_dir() + "/minute_simserver_overlay.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));

  // Each file holds the closed bars; the open last one is the generator's slot 252.
  auto open_bar = [](const char* code) {
    const tagMinuteDataBase b = sim::generated_minute(code, kToday, 252);
    return std::to_string(+b.close) + " " + std::to_string(+b.average) + " " + std::to_string(+b.volume);
  };
  std::string labels = "\n";
  const vexoChartBase& pane = *chart_->m_pPricePane;
  for (int k = 0; k < pane.m_priceLabelCount; ++k) {
    labels += wb_test::utf8(std::u16string(pane.m_priceLabels[k].left)) + " " +
              wb_test::utf8(std::u16string(pane.m_priceLabels[k].right)) + "\n";
  }
  EXPECT_EQ(wb_test::python(with_pixel_helpers(kDayProbe), {today_file("SH600000"), today_file("SH600001"), png, open_bar("600000"),
                                        open_bar("600001")}),
            labels);
}

// Python: the two SH days Down shows, from the previous day's file (argv[1]), today's file
// (argv[2]) and today's open last bar (argv[4]: "close average volume"), each record n slot n.
// Two days drop the call auction (slots 0 to 10): 242 slots a day, 484 on the axis from x 60 to
// 740. It computes the price scale around the reference (the widest swing of closes and
// averages, at least half of the 12 rows, plus 0.001), the price and average lines at every
// tenth slot, the day separator and the last day's grid columns, and places the time labels
// (the two dates at slots 0 and 242, the last day's 10:30, 13:00, 14:00 and 15:00) by the axis'
// box rule (60 pixels centred under the slot; moved inside and left-aligned past the right end)
// with Pango's width of each text; it probes the PNG (argv[3]) and prints the misses.
constexpr const char* kTwoDayProbe = R"(
import struct, sys
import gi
from PIL import Image
gi.require_version('Pango', '1.0')
gi.require_version('PangoCairo', '1.0')
from gi.repository import Pango, PangoCairo
def records(path):
    data = open(path, 'rb').read()
    return [(struct.unpack_from('<i', data, k * 227 + 18)[0], struct.unpack_from('<i', data, k * 227 + 22)[0],
             struct.unpack_from('<i', data, k * 227 + 70)[0]) for k in range(len(data) // 227)]
before, today = records(sys.argv[1]), records(sys.argv[2])
close, average, _ = map(int, sys.argv[4].split())
today.append((close, average, today[0][2]))
shown = before[11:253] + today[11:253]
n = len(shown)
img = Image.open(sys.argv[3]).convert('RGB')
misses = []
if n != 484:
    misses.append('shown %d' % n)
R = shown[0][2]
values = [c for c, a, r in shown] + [a // 10 for c, a, r in shown]
spread = max(abs(max(values) - R), abs(min(values) - R), 6)
half = int(R * (spread / R + 0.001) + 0.5)
mx, mn = R + half, R - half
ys = [y_of(c, mx, mn, 30, 400) for c, a, r in shown]
checked = 0
for i in range(0, n, 10):
    x = x_of(i, n)
    yp, ya = ys[i], y_of(shown[i][1] / 10, mx, mn, 30, 400)
    if abs(yp - ya) > 2 and not near(img, x, yp, (0xE1, 0xE1, 0xE1)):
        misses.append('price %d' % i)
    # The price line, drawn over the average, may cross it on either side of the slot.
    around = ys[max(i - 1, 0):i + 2]
    if i % 242 > 10 and not min(around) - 2 <= ya <= max(around) + 2:
        checked += 1
        if not near(img, x, ya, (0xFF, 0xCC, 0x00)):
            misses.append('average %d' % i)
if checked < 5:
    misses.append('only %d average points clear of the price line' % checked)
column = lambda s: sum(img.getpixel((LEFT + (RIGHT - LEFT) * s // n, y)) == (0x41, 0x41, 0x41) for y in range(31, 399))
for s in (242, 272, 302, 332, 363, 393, 423, 453):
    if column(s) < 60:
        misses.append('grid %d' % s)
for s in (200, 287, 440):
    if column(s) >= 30:
        misses.append('stray grid %d' % s)
context = PangoCairo.FontMap.get_default().create_context()
face = Pango.FontDescription.from_string('WenQuanYi Micro Hei')
face.set_absolute_size(1000 * Pango.SCALE)
metrics = context.get_metrics(face, None)
face.set_absolute_size(18 * 1000 / ((metrics.get_ascent() + metrics.get_descent()) / Pango.SCALE) * Pango.SCALE)
def width(text):
    layout = Pango.Layout.new(context)
    layout.set_font_description(face)
    layout.set_text(text, -1)
    return layout.get_extents()[1].width / Pango.SCALE
# Label ink: the grey of the label colour (0xC8C8C8) blended into the background.
grey = lambda p: p[0] == p[1] == p[2] and p[0] > 40
ink = [x for x in range(800) if any(grey(img.getpixel((x, y))) for y in range(587, 600))]
placed = []
for text, index in (('2024/1/4', 0), ('2024/1/5', 242), ('10:30', 302), ('13:00', 363), ('14:00', 423), ('15:00', 483)):
    x = LEFT + (RIGHT - LEFT) * index / n
    w = width(text)
    left = x - w / 2
    if x + 30 > RIGHT:
        left = x - 30 - (x + 30 - 798)
    placed.append((text, left, left + w))
    inside = [i for i in ink if left - 3 <= i <= left + w + 3]
    if not inside or abs(inside[0] - left) > 2 or abs(inside[-1] + 1 - (left + w)) > 2:
        misses.append('label %s at %s, want %.1f to %.1f' % (text, inside[:1] + inside[-1:], left, left + w))
stray = [i for i in ink if not any(l - 3 <= i <= r + 3 for _, l, r in placed)]
if stray:
    misses.append('ink outside the labels at %s' % stray[:3])
print(' '.join(misses))
)";

TEST_F(MinuteSimserver, DownLoadsThePreviousDayFromTheServerAndUpDropsIt) {
  show_and_subscribe();
  drain_requests();
  // Down: the previous trade day has no file, so the whole day is asked of the server; its
  // answer is filed and the chart shows both days.
  EXPECT_EQ(SendMessageW(chart_wnd_, WM_VEXO_CHILD_KEYDOWN, 0x28, 0), 1);
  ASSERT_EQ(chart_->m_nPendingRequests, 1);
  ASSERT_TRUE(serve_until([&] { return chart_->m_nPendingRequests == 0 && chart_->m_nDays == 2; }));
  vexo::testing::run_until_idle();
  EXPECT_EQ(chart_->m_nFirstDate, kYesterday);
  EXPECT_EQ(chart_->m_nSlots, 484);
  EXPECT_EQ(chart_->m_nDataCount, 484);
  const std::string before = home() + "data/SH600000/minute/202401/SH600000_20240104.quote";
  std::string want;
  for (int32_t s = 0; s < 253; ++s) {
    const tagMinuteDataBase b = sim::generated_minute("600000", kYesterday, s);
    want += std::to_string(s) + " " + std::to_string(+b.open) + " " + std::to_string(+b.high) + " " +
            std::to_string(+b.low) + " " + std::to_string(+b.close) + " " + std::to_string(+b.volume) + "\n";
  }
  EXPECT_EQ(wb_test::python(kRecords, {before}), want) << "the server's previous day, filed whole";

  const std::string png = wb_test::picture_dir() + "/minute_simserver_two_days.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  const tagMinuteDataBase open = sim::generated_minute("600000", kToday, 252);
  EXPECT_EQ(wb_test::python(with_pixel_helpers(kTwoDayProbe),
                            {before, today_file("SH600000"), png,
                             std::to_string(+open.close) + " " + std::to_string(+open.average) + " " + std::to_string(+open.volume)}),
            "\n");

  // Up drops the earlier day again: today alone, nothing asked.
  EXPECT_EQ(SendMessageW(chart_wnd_, WM_VEXO_CHILD_KEYDOWN, 0x26, 0), 1);
  vexo::testing::run_until_idle();
  EXPECT_EQ(chart_->m_nDays, 1);
  EXPECT_EQ(chart_->m_nFirstDate, kToday);
  EXPECT_EQ(chart_->m_nSlots, 253);
  EXPECT_EQ(chart_->m_nDataCount, 253);
  EXPECT_TRUE(drain_requests().empty());
}

// pandas: the ticks "time last volume amount" (cumulative figures) of argv[1], the first of
// them tick argv[2]; for each count of argv[3] whose minute comes after slot argv[4] (the bar the
// server's answer left open), the ticks up to that count resampled by minute and the newest
// minute printed as "count slot open high low close volume amount", volume and amount less the
// minute before.
constexpr const char* kResample = R"(
import sys
import pandas as pd
ticks = pd.read_csv(sys.argv[1], sep=' ', names=['time', 'last', 'volume', 'amount'])
ticks.index = pd.to_datetime(ticks['time'] * 100, unit='ms')
first, open_slot = int(sys.argv[2]), int(sys.argv[4])
for count in map(int, sys.argv[3].split()):
    part = ticks.iloc[:count - first + 1]
    bars = part.resample('1min').agg({'last': ['first', 'max', 'min', 'last'], 'volume': 'last', 'amount': 'last'})
    bars.columns = ['open', 'high', 'low', 'close', 'volume', 'amount']
    bars[['volume', 'amount']] = bars[['volume', 'amount']].diff()
    minute = bars.index[-1].hour * 60 + bars.index[-1].minute
    slot = 11 + minute - (9 * 60 + 30)
    if slot > open_slot:
        print(count, slot, *(int(bars.iloc[-1][c]) for c in bars.columns))
)";

TEST_F(MinuteSimserver, EachPushedTickMakesTheLastBarThePandasResampleOfTheTicks) {
  // Ten ticks a second from the subscription on: the first (tick 20, 09:30:57) asks for today,
  // which the server answers up to the minute of the newest tick it has sent, that bar still open;
  // from tick 21 (09:31:00) every twentieth tick opens a new minute. Ticks of the minutes after
  // the open bar are checked, each as the chart has handled it.
  ASSERT_EQ(link_.server->control("feed 10").rfind("ok feed", 0), 0u);
  show_and_subscribe();
  const int32_t openSlot = static_cast<int32_t>(vexo::testing::read_file(today_file("SH600000")).size() / 227);
  std::string got;
  std::string counts;
  std::set<int32_t> minutes;  // the slots the checked ticks fell in
  int32_t newest = 0;
  const auto seen = [&](const MSG& msg) {
    tagItemIndex2 item{};
    tagMARKETDATABase tick{};
    if (msg.hwnd != chart_wnd_ || msg.message != WM_VEXO_SOCKET_ANSWER || msg.wParam != cmd_publishmarket ||
        !_dataQuote->getMktItemPointerByIndex(static_cast<uint32_t>(msg.lParam), item) ||
        !_dataQuote->getMktSnapshotFromCache(item, tick)) {
      return;
    }
    newest = (tick.time - (9 * 3600 + 30 * 60) * 10) / 30 + 1;
    if (11 + tick.time / 600 - (9 * 60 + 30) <= openSlot) return;
    // The newest bar of the day buffer, and what the panes draw for the last slot.
    const tagMinuteDataBase* day = chart_->m_mapDayData[key_][kToday];
    int32_t s = 1439;
    while (s > 0 && day != nullptr && day[s].trade_date == 0) --s;
    if (day == nullptr || chart_->m_nDataCount != s + 1) {
      got += std::to_string(newest) + " no bar or drawn count " + std::to_string(chart_->m_nDataCount) + "\n";
      return;
    }
    const tagMinuteDataBase& b = day[s];
    got += std::to_string(newest) + " " + std::to_string(s) + " " + std::to_string(+b.open) + " " +
           std::to_string(+b.high) + " " + std::to_string(+b.low) + " " + std::to_string(+b.close) + " " +
           std::to_string(+b.volume) + " " + std::to_string(+b.amount) + "\n";
    EXPECT_EQ(chart_->m_pPricePane->m_lineValues[1][s], +b.close) << "drawn close after tick " << newest;
    EXPECT_EQ(chart_->m_pVolumePane->m_lineValues[0][s], static_cast<double>(b.volume)) << "after tick " << newest;
    counts += std::to_string(newest) + " ";
    minutes.insert(s);
  };
  // On to the fifth tick of the second minute after the open one (tick 20 (m - 11) + 1 opens slot m),
  // and until the checked ticks have crossed into a new minute: on a busy machine the chart may
  // handle its first notice after the open bar only once the feed is past that tick.
  const int32_t last = 20 * (openSlot + 2 - 11) + 5;
  ASSERT_TRUE(serve_until([&] { return newest >= last && minutes.size() >= 2; }, seen));
  link_.server->control("feed off");
  EXPECT_GE(minutes.size(), 2u) << "the checked ticks cross into a new minute";

  std::string ticks;
  for (int32_t k = sim::kTicksPerDay; k <= newest; ++k) {
    const tagMARKETDATABase t = sim::generated_tick("600000", kToday, k);
    ticks += std::to_string(+t.time) + " " + std::to_string(+t.last) + " " + std::to_string(+t.volume) + " " +
             std::to_string(+t.amount) + "\n";
  }
  vexo::testing::write_file(home() + "ticks.txt", ticks);
  EXPECT_EQ(got, wb_test::python(kResample, {home() + "ticks.txt", std::to_string(sim::kTicksPerDay), counts,
                                             std::to_string(openSlot)}));
}

}  // namespace
}  // namespace minute_test
