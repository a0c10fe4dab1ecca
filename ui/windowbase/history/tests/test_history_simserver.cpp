// The history chart against the simulated server over the real link thread, the quote store and
// the shared live-feed stand-in: daily history asked for, merged from its packets and appended to
// the instrument's file; minute history chained day by day until the panes are full, each
// finished day filed. The files are read back by Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "testing/linked_feed.h"
#include "testing/live_feed_pump.h"
#include "testing/simserver_child.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// Notes each request, then sends it over the link.
int log_and_send(HWND window, uint32_t command, const void* body, uint32_t length, int32_t flags) {
  record_request(window, command, body, length, flags);
  return vexoSocketRequest(window, command, body, length, flags);
}

constexpr int32_t kHistoryFrom = 20231201;
// The charts of the live feed's case.
constexpr int kSmallW = 400;
constexpr int kSmallH = 300;

// Python: "date close" of each record of a daily file.
constexpr const char* kDailyRecords = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
for k in range(len(data) // 122):
    date, = struct.unpack_from('<I', data, k * 122)
    close, = struct.unpack_from('<i', data, k * 122 + 21)
    print(date, close)
print('trailing', len(data) % 122)
)";

// Python: the overlay of daily file argv[2] over the main daily file argv[1] in the window of
// argv[4] bars from bar argv[3] (the main file's part of it), one line "date high close" per
// main bar: the overlay's bar of that date on the main prices with one more decimal, relative to
// the overlay's first bar in the window and the main bar the window starts with; "0 0 0" where
// the overlay has no bar.
constexpr const char* kOverlayScaled = R"(
import struct, sys
def bars(path):
    data = open(path, 'rb').read()
    return [struct.unpack_from('<I', data, k * 122) + struct.unpack_from('<i', data, k * 122 + 13) +
            struct.unpack_from('<i', data, k * 122 + 21) for k in range(len(data) // 122)]
main = bars(sys.argv[1])
overlay = {date: (high, close) for date, high, close in bars(sys.argv[2])}
first, count = int(sys.argv[3]), int(sys.argv[4])
window = main[first:first + count]
c = window[0][2]
r = next(overlay[date][1] for date, _, _ in window if date in overlay)
for date, _, _ in window:
    if date not in overlay:
        print(0, 0, 0)
        continue
    high, close = overlay[date]
    print(date, int((c + (high - r) / r * c) * 10), int((c + (close - r) / r * c) * 10))
)";

// Python: the overlay's minutes "date time high close" of argv[2] paired with the shown main
// bars "date time close" of argv[1] by date and time, on the main prices with one more decimal
// relative to the overlay's first paired bar and the first main bar; one line "high close" per
// main bar, "0 0" where the overlay has no bar.
constexpr const char* kOverlayMinutes = R"(
import sys
main = [tuple(map(int, line.split())) for line in open(sys.argv[1])]
overlay = {(d, t): (h, c) for d, t, h, c in (map(int, line.split()) for line in open(sys.argv[2]))}
c = main[0][2]
r = next(overlay[(d, t)][1] for d, t, _ in main if (d, t) in overlay)
for d, t, _ in main:
    if (d, t) not in overlay:
        print(0, 0)
        continue
    high, close = overlay[(d, t)]
    print(int((c + (high - r) / r * c) * 10), int((c + (close - r) / r * c) * 10))
)";

// Python: each record of a day file as "time open high low close average volume amount date".
constexpr const char* kMinuteRecords = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
for k in range(len(data) // 227):
    time, = struct.unpack_from('<i', data, k * 227 + 1)
    o, h, l, c, a = struct.unpack_from('<5i', data, k * 227 + 6)
    volume, amount = struct.unpack_from('<2q', data, k * 227 + 26)
    date, = struct.unpack_from('<i', data, k * 227 + 66)
    print(time, o, h, l, c, a, volume, amount, date)
print('trailing', len(data) % 227)
)";

// Python: the dates of a cmd_period_minutedata body, as sent.
constexpr const char* kRequestDates = R"(
import struct, sys
b = bytes.fromhex(sys.argv[1])
*dates, n = struct.unpack_from('<8ii', b, 16)
print(' '.join(map(str, dates[:n])))
)";

class HistorySimserver : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    for (int32_t market : {0, 1}) quote_->SetMarketSnapShot(market, nullptr, 0, 16);
    vexo::testing::write_file(home_.file("codes.txt"), "0 600000\n0 600001\n");
    ASSERT_NO_FATAL_FAILURE(link_.open(std::vector<std::string>{
        "--codes", home_.file("codes.txt"), "--last-trade-date", std::to_string(kLastTradeDate), "--history-from",
        std::to_string(kHistoryFrom)}));
  }

  void TearDown() override {
    link_.close();
    HistoryTest::TearDown();
    tagSubscribeItem item{};
    while (vexo_popSubscribeHQTickData(item)) {
    }
  }

  vexoHistoryChart* linked_chart(int w = 1200, int h = 800) {
    vexoHistoryChart* chart = make(w, h);
    chart->m_requestSender = log_and_send;
    return chart;
  }

  static LRESULT show(vexoHistoryChart* chart, const tagStockBaseIndex& record) {
    return SendMessageW(chart->m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&record), 21);
  }

  // Serves the link's frame and this thread's windows until a condition holds (LinkedFeed).
  template <class... Args>
  bool serve_until(Args&&... args) {
    return link_.serve_until(std::forward<Args>(args)...);
  }

  std::string day_file(int32_t date) const {
    return home_.path() + "/data/SH600000/minute/" + std::to_string(date / 100) + "/SH600000_" + std::to_string(date) +
           ".quote";
  }

  vexo::testing::LinkedFeed link_;
};

TEST_F(HistorySimserver, DailyHistoryIsMergedFromItsPacketsAndFiledOnce) {
  // The file ends the day before the last trade date: today's bar never goes into it.
  std::string want;
  int32_t days = 0;
  for (int32_t d : calendar_) {
    if (d < kHistoryFrom || d >= kLastTradeDate) continue;
    want += std::to_string(d) + " " + std::to_string(+sim::generated_daily("600000", d).close) + "\n";
    ++days;
  }
  want += "trailing 0\n";
  ASSERT_GT(days, 200) << "more bars than one answer packet";
  // A shares: the server packs daily bars in that type's layout. The second is overlaid below.
  const tagStockBaseIndex share = instrument(1);
  const tagStockBaseIndex other = instrument(1, "600001", 1);
  const tagStockBaseIndex listed[] = {share, other};
  quote_->SetStockCodeList(0, listed, 2, 16);
  quote_->SetMarketSnapShot(0, nullptr, 0, 16);
  vexoHistoryChart* chart = linked_chart();
  show(chart, share);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].command, static_cast<uint32_t>(cmd_historydata));
  const auto none = [](const MSG&) {};
  ASSERT_TRUE(serve_until([&] { return chart->m_daySrcCount >= days && std::filesystem::exists(daily_file()); }, none))
      << chart->m_daySrcCount << " of " << days << " bars";
  EXPECT_EQ(wb_test::python(kDailyRecords, {daily_file()}), want);

  // Shown again by another chart, the file reaches the day before the last trade date.
  sent().clear();
  vexoHistoryChart* again = linked_chart();
  show(again, share);
  EXPECT_TRUE(sent().empty());
  // The file's bars, then today's bar from the snapshot.
  ASSERT_EQ(again->m_daySrcCount, days + 1);
  EXPECT_EQ(again->m_daySrc[days - 1].date, chart->m_daySrc[days - 1].date);
  EXPECT_EQ(again->m_daySrc[days].date, static_cast<uint32_t>(kLastTradeDate));

  // An overlay added to the second chart gets its daily bars from the server and files them;
  // pane 0 draws it on the main prices day by day, as Python scales the two files.
  const tagStockBaseIndex* added[] = {&other};
  SendMessageW(again->m_hWnd, WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(added), 1);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].command, static_cast<uint32_t>(cmd_historydata));
  const std::string key = vexoHistoryChart::stock_key(other);
  ASSERT_TRUE(serve_until(
      [&] {
        const std::string setKey = again->findInMap(key);
        return !setKey.empty() && again->m_overlayIndex.at(setKey).daySrcCount >= days &&
               std::filesystem::exists(daily_file("600001"));
      },
      none));
  const vexoChartBase& pane = again->m_panes[0];
  ASSERT_EQ(pane.m_overlayCount, 1);
  ASSERT_GT(again->m_visibleCount, 20);
  std::string drawn;
  for (int32_t k = 0; k < again->m_visibleCount && again->m_firstShown + k < days; ++k) {
    const tagHistoryData& b = pane.m_overlayDaily[0][k];
    drawn += std::to_string(b.date) + " " + std::to_string(+b.high) + " " + std::to_string(+b.close) + "\n";
  }
  EXPECT_EQ(drawn, wb_test::python(kOverlayScaled, {daily_file(), daily_file("600001"),
                                                    std::to_string(again->m_firstShown),
                                                    std::to_string(again->m_visibleCount)}));
}

TEST_F(HistorySimserver, MinuteHistoryIsChainedUntilThePanesAreFullAndEachFinishedDayIsFiled) {
  struct Period {
    int32_t row;       // of the period table
    int32_t multiple;  // minutes a bar
  };
  // 600001 is overlaid in the 1-minute period below.
  const tagStockBaseIndex listed[] = {instrument(), instrument(0, "600001", 1)};
  quote_->SetStockCodeList(0, listed, 2, 16);
  quote_->SetMarketSnapShot(0, nullptr, 0, 16);
  for (const Period period : {Period{6, 1}, Period{8, 5}}) {
    SCOPED_TRACE(period.multiple);
    std::filesystem::remove_all(home_.path() + "/data");
    sent().clear();
    vexoHistoryChart* chart = linked_chart();
    chart->m_minuteMode = 1;
    chart->m_periodIndex = period.row;
    chart->m_minuteMultiple = period.multiple;
    chart->m_minFirstDate = trade_day_before(kLastTradeDate, 40);
    int32_t asked = 0;
    int32_t answered = 0;
    const auto seen = [&](const MSG& msg) {
      if (msg.hwnd == chart->m_hWnd && msg.message == WM_VEXO_SOCKET_ANSWER && msg.wParam == cmd_period_minutedata) {
        ++answered;
      }
    };
    show(chart, instrument());
    ASSERT_TRUE(serve_until(
        [&] {
          asked = 0;
          for (const Sent& s : sent()) {
            if (s.command == cmd_period_minutedata) asked += static_cast<int32_t>(static_cast<uint8_t>(s.body[48]));
          }
          return asked > 0 && answered == asked && chart->m_minSrcCount / period.multiple >= chart->m_barsFit;
        },
        seen));

    // Each request: one to eight dates, newest first, none after the last trade date, and each
    // date asked once.
    std::vector<int32_t> dates;
    for (const Sent& s : sent()) {
      if (s.command != cmd_period_minutedata) continue;
      const std::string text = wb_test::python(kRequestDates, {hex_of(s.body)});
      std::vector<int32_t> these;
      for (std::size_t at = 0; at < text.size();) {
        std::size_t used = 0;
        these.push_back(std::stoi(text.substr(at), &used));
        at += used;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
      }
      ASSERT_GE(these.size(), 1u);
      ASSERT_LE(these.size(), 8u);
      EXPECT_TRUE(std::is_sorted(these.rbegin(), these.rend()) &&
                  std::adjacent_find(these.begin(), these.end()) == these.end())
          << text;
      EXPECT_LE(these.front(), kLastTradeDate);
      dates.insert(dates.end(), these.begin(), these.end());
    }
    std::sort(dates.begin(), dates.end());
    EXPECT_TRUE(std::adjacent_find(dates.begin(), dates.end()) == dates.end());
    EXPECT_GE(static_cast<int64_t>(dates.size()) * 253 / period.multiple, chart->m_barsFit);

    EXPECT_FALSE(std::filesystem::exists(day_file(kLastTradeDate))) << "today is not filed";
    // The view placed at the newest bars by the first answer stays there while older days come.
    EXPECT_EQ(chart->m_firstShown + chart->m_visibleCount, chart->m_showCount);
    EXPECT_EQ(chart->m_visibleCount, chart->m_barsFit);
    for (int32_t date : dates) {
      if (date == 0 || date == kLastTradeDate) continue;
      std::string want;
      for (int32_t slot = 0; slot < 253; ++slot) {
        const tagMinuteDataBase b = sim::generated_minute("600000", date, slot);
        want += std::to_string(+b.time) + " " + std::to_string(+b.open) + " " + std::to_string(+b.high) + " " +
                std::to_string(+b.low) + " " + std::to_string(+b.close) + " " + std::to_string(+b.average) + " " +
                std::to_string(+b.volume) + " " + std::to_string(+b.amount) + " " + std::to_string(date) + "\n";
      }
      EXPECT_EQ(wb_test::python(kMinuteRecords, {day_file(date)}), want + "trailing 0\n") << "day " << date;
    }
    if (period.multiple == 1) {
      // An overlay added gets the newest day's minutes from the server; pane 0 draws them on the
      // main prices bar by bar, as Python pairs and scales the generated minutes.
      const tagStockBaseIndex* added[] = {&listed[1]};
      SendMessageW(chart->m_hWnd, WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(added), 1);
      const std::string key = vexoHistoryChart::stock_key(listed[1]);
      const vexoChartBase& pane = chart->m_panes[0];
      ASSERT_TRUE(serve_until(
          [&] {
            const std::string setKey = chart->findInMap(key);
            return !setKey.empty() && chart->m_overlayIndex.at(setKey).minShowCount > 0 && pane.m_overlayCount == 1;
          },
          [](const MSG&) {}));
      std::string shown;
      std::string drawn;
      std::set<int32_t> days;
      for (int32_t k = 0; k < chart->m_visibleCount; ++k) {
        const tagMinuteDataBase& b = chart->m_minShow[chart->m_firstShown + k];
        shown += std::to_string(b.trade_date) + " " + std::to_string(+b.time) + " " + std::to_string(+b.close) + "\n";
        days.insert(+b.trade_date);
        const tagMinuteDataBase& o = pane.m_overlayMinute[0][k];
        drawn += std::to_string(+o.high) + " " + std::to_string(+o.close) + "\n";
      }
      // The window lies in the newest day, the one asked for the overlay.
      ASSERT_EQ(days, std::set<int32_t>{kLastTradeDate});
      std::string generated;
      for (int32_t date : days) {
        for (int32_t slot = 0; slot < 253; ++slot) {
          const tagMinuteDataBase b = sim::generated_minute("600001", date, slot);
          generated += std::to_string(date) + " " + std::to_string(+b.time) + " " + std::to_string(+b.high) + " " +
                       std::to_string(+b.close) + "\n";
        }
      }
      vexo::testing::write_file(home_.file("shown.txt"), shown);
      vexo::testing::write_file(home_.file("overlay.txt"), generated);
      EXPECT_EQ(drawn, wb_test::python(kOverlayMinutes, {home_.file("shown.txt"), home_.file("overlay.txt")}));
    }
    DestroyWindow(chart->m_hWnd);
  }
}

// pandas: the ticks "time last volume amount" (cumulative figures) of argv[1], the first of them
// tick argv[2]; for each count of argv[3], the ticks up to that count in bars of argv[4] ("1min"
// or "5min") and the newest bar printed as "count open high low close volume amount", volume and
// amount less the bar before. A bar takes the minutes after one multiple of its length up to the
// next (09:36 to 09:40 in "5min"), a minute its ticks from second 0 to 59.
constexpr const char* kResample = R"(
import sys
import pandas as pd
ticks = pd.read_csv(sys.argv[1], sep=' ', names=['time', 'last', 'volume', 'amount'])
ticks.index = pd.to_datetime(ticks['time'] * 100, unit='ms').dt.floor('1min')
first = int(sys.argv[2])
for count in map(int, sys.argv[3].split()):
    part = ticks.iloc[:count - first + 1]
    bars = part.resample(sys.argv[4], closed='right', label='right').agg(
        {'last': ['first', 'max', 'min', 'last'], 'volume': 'last', 'amount': 'last'})
    bars.columns = ['open', 'high', 'low', 'close', 'volume', 'amount']
    bars[['volume', 'amount']] = bars[['volume', 'amount']].diff()
    print(count, *(int(bars.iloc[-1][c]) for c in bars.columns))
)";

TEST_F(HistorySimserver, EachPushedTickMakesTheLastBarsThePandasResampleOfTheTicks) {
  // Ten ticks a second from the subscription on reach a 1-minute, a 5-minute and a daily chart of
  // the instrument. Today's minute answer leaves the minute of the newest tick the server had
  // sent open, and the held-back ticks are merged after it; a bar is checked once all its minutes
  // and the minute before them were merged from ticks (from two minutes after the first tick a
  // chart merged), each as the chart has merged it.
  ASSERT_EQ(link_.server->control("feed 10").rfind("ok feed", 0), 0u);
  struct MinuteChart {
    vexoHistoryChart* chart;
    int32_t multiple;
    int32_t openMinute = -1;  // the minute of the first tick merged after today's count was known
    std::string got;
    std::string counts;
    int32_t checked = 0;
    int32_t shown = 0;  // the shown count at the check before
  };
  // Small windows: every tick repaints each chart.
  MinuteChart charts[] = {{linked_chart(kSmallW, kSmallH), 1}, {linked_chart(kSmallW, kSmallH), 5}};
  for (MinuteChart& m : charts) {
    m.chart->m_minuteMode = 1;
    m.chart->m_periodIndex = m.multiple == 1 ? 6 : 8;
    m.chart->m_minuteMultiple = m.multiple;
    m.chart->m_minFirstDate = trade_day_before(kLastTradeDate, 3);
    // The minute requests wait until ticks have come and been held back for want of today's
    // count, so that today's answer ends at the newest tick's minute, as on a running feed.
    m.chart->m_requestSender = record_request;
    show(m.chart, instrument());
  }
  vexoHistoryChart* daily = linked_chart(kSmallW, kSmallH);
  show(daily, instrument());
  const auto none = [](const MSG&) {};
  ASSERT_TRUE(serve_until(
      [&] { return charts[0].chart->m_pendingTicks.size() >= 3 && charts[1].chart->m_pendingTicks.size() >= 3; },
      none));
  for (const Sent& s : std::vector<Sent>(sent())) {
    if (s.window == daily->m_hWnd) continue;
    ASSERT_EQ(vexoSocketRequest(s.window, s.command, s.body.data(), static_cast<uint32_t>(s.body.size()), 0), 1);
  }
  for (MinuteChart& m : charts) m.chart->m_requestSender = log_and_send;

  int32_t newest = 0;
  int32_t moves = 0;         // new minutes the 1-minute chart's view followed
  int32_t dailyChecked = 0;  // ticks after which today's daily bar was compared
  const auto seen = [&](const MSG& msg) {
    tagItemIndex2 item{};
    tagMARKETDATABase tick{};
    // Only the charts' notices carry a ring slot; the main window's carry the link's answer
    // block, whose address must not be read as a slot.
    const bool toChart = msg.hwnd == daily->m_hWnd || msg.hwnd == charts[0].chart->m_hWnd ||
                         msg.hwnd == charts[1].chart->m_hWnd;
    if (msg.message != WM_VEXO_SOCKET_ANSWER || msg.wParam != cmd_publishmarket || !toChart ||
        !_dataQuote->getMktItemPointerByIndex(static_cast<uint32_t>(msg.lParam), item) ||
        !_dataQuote->getMktSnapshotFromCache(item, tick)) {
      return;
    }
    // The newest tick so far: a notice handled late (its slot read after the feed moved on, or
    // another instrument's) never takes it back, or the ticks Python reads would stop short.
    newest = std::max(newest, (tick.time - (9 * 3600 + 30 * 60) * 10) / 30 + 1);
    if (msg.hwnd == daily->m_hWnd) {
      // Today's daily bar is the quote store's snapshot as the chart handled the notice.
      tagMARKETDATABase last{};
      if (daily->m_historyState[vexoHistoryChart::stock_key(instrument())] != 1 ||
          _dataQuote->GetMarketSnapShotByIndex(0, 0, last) == -1) {
        return;
      }
      const tagHistoryData& b = daily->m_daySrc[daily->m_daySrcCount - 1];
      EXPECT_EQ(+b.date, static_cast<uint32_t>(kLastTradeDate));
      EXPECT_EQ(std::vector<int64_t>({+b.open, +b.high, +b.low, +b.close, +b.volume, +b.amount}),
                std::vector<int64_t>({+last.open, +last.high, +last.low, +last.last, +last.volume, +last.amount}))
          << "tick " << newest;
      ++dailyChecked;
      return;
    }
    for (MinuteChart& m : charts) {
      vexoHistoryChart* chart = m.chart;
      if (msg.hwnd != chart->m_hWnd || chart->m_minTodayStart < 0 || !chart->m_pendingTicks.empty()) continue;
      const int32_t minute = tick.time / 600;
      if (m.openMinute < 0) m.openMinute = minute;
      // The first minute of the tick's bar (the 09:36 of 09:36 to 09:40).
      const int32_t start = (minute + m.multiple - 1) / m.multiple * m.multiple - m.multiple + 1;
      if (start < m.openMinute + 2) continue;
      const tagMinuteDataBase& b = chart->m_minShow[chart->m_showCount - 1];
      m.got += std::to_string(newest) + " " + std::to_string(+b.open) + " " + std::to_string(+b.high) + " " +
               std::to_string(+b.low) + " " + std::to_string(+b.close) + " " + std::to_string(+b.volume) + " " +
               std::to_string(+b.amount) + "\n";
      m.counts += std::to_string(newest) + " ";
      ++m.checked;
      if (m.multiple != 1) continue;
      // The view showed the newest bar before the tick and still shows it, the panes full.
      EXPECT_EQ(chart->m_firstShown + chart->m_visibleCount, chart->m_showCount) << "tick " << newest;
      EXPECT_EQ(chart->m_visibleCount, chart->m_barsFit) << "tick " << newest;
      if (m.shown != 0 && chart->m_showCount > m.shown) ++moves;
      m.shown = chart->m_showCount;
    }
  };
  // On into the second minute of a checked 5-minute bar (20 ticks a minute).
  // The feed runs on the server's clock: a busy machine slows it, so the wait is longer.
  ASSERT_TRUE(serve_until([&] { return charts[0].checked >= 25 && charts[1].checked >= 25; }, seen,
                          4 * vexo::testing::kPatienceMs))
      << "newest tick " << newest << "; 1-minute: today starts at " << charts[0].chart->m_minTodayStart
      << ", held back " << charts[0].chart->m_pendingTicks.size() << ", bars " << charts[0].chart->m_minSrcCount
      << "; 5-minute: today starts at " << charts[1].chart->m_minTodayStart << ", held back "
      << charts[1].chart->m_pendingTicks.size() << ", bars " << charts[1].chart->m_minSrcCount;
  link_.server->control("feed off");
  EXPECT_GT(moves, 0) << "no new minute was checked";
  EXPECT_GT(dailyChecked, 25);

  std::string ticks;
  for (int32_t k = sim::kTicksPerDay; k <= newest; ++k) {
    const tagMARKETDATABase t = sim::generated_tick("600000", kLastTradeDate, k);
    ticks += std::to_string(+t.time) + " " + std::to_string(+t.last) + " " + std::to_string(+t.volume) + " " +
             std::to_string(+t.amount) + "\n";
  }
  vexo::testing::write_file(home_.file("ticks.txt"), ticks);
  for (const MinuteChart& m : charts) {
    SCOPED_TRACE(m.multiple);
    EXPECT_EQ(m.got, wb_test::python(kResample, {home_.file("ticks.txt"), std::to_string(sim::kTicksPerDay), m.counts,
                                                 std::to_string(m.multiple) + "min"}));
  }
}

}  // namespace
}  // namespace history_test
