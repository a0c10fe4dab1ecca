// The minute chart against the simulated server over the real link thread and the quote store:
// the shown code is subscribed through the live-feed stand-in, its first tick asks for today, the
// server's answer lands in today's file and the chart draws it.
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
#include "testing/wait_until.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {
namespace {

vexo::dataengine::test::LiveFeedPump* g_pump = nullptr;

LRESULT CALLBACK main_frame_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (vexo::dataengine::test::LiveFeedPump::serve_frame(g_pump, msg, w, l)) return 0;
  return DefWindowProcW(hwnd, msg, w, l);
}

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

}  // namespace
}  // namespace minute_test
