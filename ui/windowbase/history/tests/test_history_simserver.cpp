// The history chart against the simulated server over the real link thread, the quote store and
// the shared live-feed stand-in: daily history asked for, merged from its packets and appended to
// the instrument's file; minute history chained day by day until the panes are full, each
// finished day filed. The files are read back by Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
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
    vexo::testing::write_file(home_.file("codes.txt"), "0 600000\n");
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

  vexoHistoryChart* linked_chart() {
    vexoHistoryChart* chart = make();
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
  // An A share: the server packs daily bars in that type's layout.
  const tagStockBaseIndex share = instrument(1);
  install(share);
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
}

TEST_F(HistorySimserver, MinuteHistoryIsChainedUntilThePanesAreFullAndEachFinishedDayIsFiled) {
  struct Period {
    int32_t row;       // of the period table
    int32_t multiple;  // minutes a bar
  };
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
    DestroyWindow(chart->m_hWnd);
  }
}

// pandas: the ticks "time last volume amount" (cumulative figures) of argv[1], the first of them
// tick argv[2]; for each count of argv[3], the ticks up to that count resampled by minute and the
// newest minute printed as "count open high low close volume amount", volume and amount less the
// minute before.
constexpr const char* kResample = R"(
import sys
import pandas as pd
ticks = pd.read_csv(sys.argv[1], sep=' ', names=['time', 'last', 'volume', 'amount'])
ticks.index = pd.to_datetime(ticks['time'] * 100, unit='ms')
first = int(sys.argv[2])
for count in map(int, sys.argv[3].split()):
    part = ticks.iloc[:count - first + 1]
    bars = part.resample('1min').agg({'last': ['first', 'max', 'min', 'last'], 'volume': 'last', 'amount': 'last'})
    bars.columns = ['open', 'high', 'low', 'close', 'volume', 'amount']
    bars[['volume', 'amount']] = bars[['volume', 'amount']].diff()
    print(count, *(int(bars.iloc[-1][c]) for c in bars.columns))
)";

TEST_F(HistorySimserver, EachPushedTickMakesTheLastMinuteBarThePandasResampleOfTheTicks) {
  // Ten ticks a second from the subscription on. Today's answer leaves the minute of the newest
  // tick the server had sent open, and the held-back ticks are merged after it; the ticks of the
  // minutes from two after the first one merged then are checked, each as the chart has merged it.
  ASSERT_EQ(link_.server->control("feed 10").rfind("ok feed", 0), 0u);
  vexoHistoryChart* chart = linked_chart();
  chart->m_minuteMode = 1;
  chart->m_periodIndex = 6;
  chart->m_minuteMultiple = 1;
  chart->m_minFirstDate = trade_day_before(kLastTradeDate, 3);
  // The minute requests wait until ticks have come and been held back for want of today's
  // count, so that today's answer ends at the newest tick's minute, as on a running feed.
  chart->m_requestSender = record_request;
  show(chart, instrument());
  const auto none = [](const MSG&) {};
  ASSERT_TRUE(serve_until([&] { return chart->m_pendingTicks.size() >= 3; }, none));
  chart->m_requestSender = log_and_send;
  for (const Sent& s : std::vector<Sent>(sent())) {
    ASSERT_EQ(vexoSocketRequest(chart->m_hWnd, s.command, s.body.data(), static_cast<uint32_t>(s.body.size()), 0), 1);
  }
  int32_t openMinute = -1;  // the minute of the first tick merged after today's count was known
  int32_t newest = 0;
  int32_t checked = 0;
  std::string got;
  std::string counts;
  const auto seen = [&](const MSG& msg) {
    tagItemIndex2 item{};
    tagMARKETDATABase tick{};
    if (msg.hwnd != chart->m_hWnd || msg.message != WM_VEXO_SOCKET_ANSWER || msg.wParam != cmd_publishmarket ||
        !_dataQuote->getMktItemPointerByIndex(static_cast<uint32_t>(msg.lParam), item) ||
        !_dataQuote->getMktSnapshotFromCache(item, tick)) {
      return;
    }
    newest = (tick.time - (9 * 3600 + 30 * 60) * 10) / 30 + 1;
    if (chart->m_minTodayStart < 0 || !chart->m_pendingTicks.empty()) return;
    const int32_t minute = tick.time / 600;
    if (openMinute < 0) openMinute = minute;
    if (minute < openMinute + 2) return;
    const tagMinuteDataBase& b = chart->m_minSrc[chart->m_minSrcCount - 1];
    got += std::to_string(newest) + " " + std::to_string(+b.open) + " " + std::to_string(+b.high) + " " +
           std::to_string(+b.low) + " " + std::to_string(+b.close) + " " + std::to_string(+b.volume) + " " +
           std::to_string(+b.amount) + "\n";
    counts += std::to_string(newest) + " ";
    ++checked;
  };
  // On into the minute after the first checked one (20 ticks a minute).
  // The feed runs on the server's clock: a busy machine slows it, so the wait is longer.
  ASSERT_TRUE(serve_until([&] { return checked >= 25; }, seen, 4 * vexo::testing::kPatienceMs))
      << "newest tick " << newest << ", today starts at " << chart->m_minTodayStart << ", held back "
      << chart->m_pendingTicks.size() << ", bars " << chart->m_minSrcCount;
  link_.server->control("feed off");

  std::string ticks;
  for (int32_t k = sim::kTicksPerDay; k <= newest; ++k) {
    const tagMARKETDATABase t = sim::generated_tick("600000", kLastTradeDate, k);
    ticks += std::to_string(+t.time) + " " + std::to_string(+t.last) + " " + std::to_string(+t.volume) + " " +
             std::to_string(+t.amount) + "\n";
  }
  vexo::testing::write_file(home_.file("ticks.txt"), ticks);
  EXPECT_EQ(got, wb_test::python(kResample, {home_.file("ticks.txt"), std::to_string(sim::kTicksPerDay), counts}));
}

}  // namespace
}  // namespace history_test
