// The minute chart against the simulated server over the real link thread and the quote store:
// the shown code is subscribed through the live-feed stand-in, its first tick asks for today, the
// server's answer (up to the feed's current minute) lands in today's file and the chart draws it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "data/dataengine/tests/live_feed_pump.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "testing/simserver_child.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "ui/windowbase/minute/tests/minute_fixture.h"
#include "ui/windowbase/minute/tests/minute_probe.h"

namespace minute_test {
namespace {

vexo::dataengine::test::LiveFeedPump* g_pump = nullptr;

LRESULT CALLBACK main_frame_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (vexo::dataengine::test::LiveFeedPump::serve_frame(g_pump, msg, w, l)) return 0;
  return DefWindowProcW(hwnd, msg, w, l);
}

// Python: the day file's records as "slot open high low close volume" lines, the slot read back
// from the record's time (SH: 09:15 to 09:25 slots 0-10, 09:30 slot 11).
constexpr const char* kRecords = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
for k in range(len(data) // 227):
    time, = struct.unpack_from('<i', data, k * 227 + 1)
    o, h, l, c = struct.unpack_from('<4i', data, k * 227 + 6)
    volume, = struct.unpack_from('<q', data, k * 227 + 26)
    minute = time // 600
    slot = minute - (9 * 60 + 15) if minute < 9 * 60 + 30 else 11 + minute - (9 * 60 + 30)
    print(slot, o, h, l, c, volume)
)";

// pandas: the ticks "time last volume amount" (cumulative figures) of argv[1] resampled by
// minute; prints the newest minute as "slot open high low close volume amount", volume and
// amount less the minute before.
constexpr const char* kResample = R"(
import sys
import pandas as pd
ticks = pd.read_csv(sys.argv[1], sep=' ', names=['time', 'last', 'volume', 'amount'])
ticks.index = pd.to_datetime(ticks['time'] * 100, unit='ms')
bars = ticks.resample('1min').agg({'last': ['first', 'max', 'min', 'last'], 'volume': 'last', 'amount': 'last'})
bars.columns = ['open', 'high', 'low', 'close', 'volume', 'amount']
bars[['volume', 'amount']] = bars[['volume', 'amount']].diff()
row = bars.iloc[-1]
minute = bars.index[-1].hour * 60 + bars.index[-1].minute
print(11 + minute - (9 * 60 + 30), *(int(row[c]) for c in bars.columns))
)";

// The newest filled slot of a day buffer as "slot open high low close volume amount".
std::string newest_bar(const tagMinuteDataBase* day) {
  for (int s = 1439; s >= 0; --s) {
    const tagMinuteDataBase& b = day[s];
    if (b.trade_date == 0) continue;
    return std::to_string(s) + " " + std::to_string(+b.open) + " " + std::to_string(+b.high) + " " +
           std::to_string(+b.low) + " " + std::to_string(+b.close) + " " + std::to_string(+b.volume) + " " +
           std::to_string(+b.amount) + "\n";
  }
  return "none\n";
}

class MinuteSimserver : public MinuteTest {
 protected:
  void SetUp() override {
    MinuteTest::SetUp();
    for (int32_t market : {0, 1}) quote_->SetMarketSnapShot(market, nullptr, 0, 16);
    vexo::testing::write_file(home() + "codes.txt", "0 600000\n0 600001\n1 000001\n");
    server_ = std::make_unique<vexo::testing::SimServerChild>(
        std::vector<std::string>{"--codes", home() + "codes.txt", "--last-trade-date", std::to_string(kToday)});
    ASSERT_NE(server_->port(), 0);
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = main_frame_proc;
      wc.lpszClassName = u"MinuteSimserverMain";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    main_ = CreateWindowExW(0, u"MinuteSimserverMain", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main_, nullptr);
    pump_ = std::make_unique<vexo::dataengine::test::LiveFeedPump>(main_);
    g_pump = pump_.get();
    vexoMainFrameSocketComm(main_);
    ASSERT_TRUE(linktest::start_demo_link(socket_, server_->port()));
    linked_ = true;
  }

  void TearDown() override {
    if (linked_) {
      vexoSocketExit();
      socket_.close();
    }
    vexoMainFrameSocketComm(nullptr);
    g_pump = nullptr;
    if (main_) DestroyWindow(main_);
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

  // The feed's count of the newest tick of 600000 in the quote store's ring (0: none yet).
  int32_t newest_tick_count() {
    const uint32_t slot = pump_->newest_slot(vexo::dataengine::test::LiveFeedPump::Kind::ticks, 0, "600000");
    tagItemIndex2 item{};
    tagMARKETDATABase tick{};
    if (slot == 0 || !_dataQuote->getMktItemPointerByIndex(slot, item) || !_dataQuote->getMktSnapshotFromCache(item, tick)) {
      return 0;
    }
    return (tick.time - (9 * 3600 + 30 * 60) * 10) / 30 + 1;
  }

  // Pumps the subscriptions and serves this thread's windows until `done` holds.
  template <class Done>
  bool serve_until(Done done) {
    return vexo::testing::wait_until([&] {
      pump_->pump();
      vexo::testing::run_until_idle();
      return done();
    });
  }

  std::unique_ptr<vexo::testing::SimServerChild> server_;
  vexoSocket socket_;
  bool linked_ = false;
  HWND main_ = nullptr;
  std::unique_ptr<vexo::dataengine::test::LiveFeedPump> pump_;
  std::string key_;
};

TEST_F(MinuteSimserver, FirstTickAsksForTodayAndTheServersBarsAreFiledAndDrawn) {
  // The subscription answer's tick (09:30:57, the feed's 20th) asks for today; the server answers
  // slots 0 to 11, the 09:30 bar still open.
  show_and_subscribe();
  const std::string file = today_file("SH600000");
  std::string want;
  for (int32_t s = 0; s <= 11; ++s) {
    const tagMinuteDataBase b = sim::generated_minute("600000", kToday, s);
    want += std::to_string(s) + " " + std::to_string(+b.open) + " " + std::to_string(+b.high) + " " +
            std::to_string(+b.low) + " " + std::to_string(+b.close) + " " + std::to_string(+b.volume) + "\n";
  }
  EXPECT_EQ(wb_test::python(kRecords, {file}), want);
  EXPECT_EQ(chart_->m_mapPendingTicks[key_].size(), 1u) << "the first tick waits for the next one";

  const std::string png = wb_test::picture_dir() + "/minute_simserver_day.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  EXPECT_EQ(wb_test::python(kProbe, {file, png, "253"}), "\n");
}

TEST_F(MinuteSimserver, EachPushedTickGrowsTheLastBarAsTheMinuteResampleOfTheTicks) {
  show_and_subscribe();
  ASSERT_EQ(server_->control("feed 20").rfind("ok feed", 0), 0u);
  // From tick 21 (09:31:00) on, every twentieth tick opens a new minute; the first tick was
  // held back and is merged before the second.
  int32_t seen = sim::kTicksPerDay;
  while (seen < sim::kTicksPerDay + 45) {
    int32_t count = 0;
    ASSERT_TRUE(serve_until([&] { return (count = newest_tick_count()) > seen; }));
    seen = count;
    std::string ticks;
    for (int32_t k = sim::kTicksPerDay; k <= count; ++k) {
      const tagMARKETDATABase t = sim::generated_tick("600000", kToday, k);
      ticks += std::to_string(+t.time) + " " + std::to_string(+t.last) + " " + std::to_string(+t.volume) + " " +
               std::to_string(+t.amount) + "\n";
    }
    vexo::testing::write_file(home() + "ticks.txt", ticks);
    const tagMinuteDataBase* day = chart_->m_mapDayData[key_][kToday];
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(newest_bar(day), wb_test::python(kResample, {home() + "ticks.txt"})) << "after tick " << count;
    EXPECT_DOUBLE_EQ(chart_->m_pPricePane->m_lineValues[1][chart_->m_nDataCount - 1],
                     sim::generated_tick("600000", kToday, count).last) << "after tick " << count;
  }
}

}  // namespace
}  // namespace minute_test
