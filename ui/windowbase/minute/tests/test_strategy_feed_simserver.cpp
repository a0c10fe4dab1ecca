// The strategy chart's data feed against the simulated server over the real link thread, the
// quote store, the data engine's pre-handler and processor and the live-feed stand-in: PreData of
// one SH overlay fetches today's ticks, the processor replays them into the node's overlay values
// and reports everything published, and the server's later pushes reach the node through the feed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/mathbase/market_session.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/collector_queue.h"
#include "data/dataengine/tests/live_support.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/wait_probe.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "testing/linked_feed.h"
#include "testing/live_feed_pump.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "ui/windowbase/minute/tests/feed_fixture.h"

namespace feed_test {
namespace {

constexpr UINT kPumpMessage = WM_USER + 77;

// A window that keeps the live-feed stand-in pumping inside any message loop of the thread (the
// chart's PreData among them): each of its messages pumps once and posts the next. It also lets
// the collectors' pause after each history step's clear pass on the test's virtual clock, once
// the scheduler waits it: nothing else moves that clock while PreData runs.
struct PumpWindow {
  static vexo::testing::LiveFeedPump*& pump() {
    static vexo::testing::LiveFeedPump* p = nullptr;
    return p;
  }
  static vexo::VirtualClock*& clock() {
    static vexo::VirtualClock* c = nullptr;
    return c;
  }
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == kPumpMessage) {
      if (pump() != nullptr) {
        pump()->pump();
        if (clock() != nullptr && vexo::timed_waits_due_at(clock()->tick_ms() + kCollectorClearPauseMs) > 0) {
          clock()->advance(kCollectorClearPauseMs);
        }
        PostMessageW(hwnd, kPumpMessage, 0, 0);
      }
      return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }
  static HWND make() {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = u"StrategyFeedPumpWindow";
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, u"StrategyFeedPumpWindow", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
};

class FeedSimserver : public strategy_test::StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    std::memcpy(saved_home_, __main_home__, sizeof saved_home_);
    std::memcpy(saved_user_, __user_name__, sizeof saved_user_);
    const std::u16string home = wb_test::u16(dir_->path() + "/");
    std::memset(__main_home__, 0, sizeof __main_home__);
    std::memcpy(__main_home__, home.data(), home.size() * sizeof(char16_t));
    std::memset(__user_name__, 0, sizeof __user_name__);
    std::memcpy(__user_name__, u"trader", sizeof(u"trader"));
    saved_quote_ = _dataQuote;
    quote_ = std::make_unique<vexoQuoteData>();
    _dataQuote = quote_.get();
    std::vector<tagStockBaseIndex> list = {stock("600000", 2), stock("600001", 2)};
    for (size_t i = 0; i < list.size(); ++i) list[i].list_index = static_cast<uint16_t>(i);
    quote_->SetStockCodeList(0, list.data(), static_cast<int32_t>(list.size()), 16);
    quote_->SetMarketSnapShot(0, nullptr, 0, 16);
    calendar_ = strategy_test::weekdays(20240102, 10);
    quote_->AddTradeDate(0, static_cast<int32_t>(calendar_.size()), calendar_.data());
    today_ = calendar_.back();
    quote_->SetLastTradeDate(0, today_);
    // The market trades at 10:00: the processor keeps the live subscription of the day.
    vexo::dataengine::test::set_market_time(0, 100000, 100000);
    vexo::testing::write_file(path("codes.txt"), "0 600000\n0 600001\n");
    ASSERT_NO_FATAL_FAILURE(
        link_.open(std::vector<std::string>{"--codes", path("codes.txt"), "--last-trade-date", std::to_string(today_)}));
    ASSERT_EQ(vexoDataCollecterInit(), 1);
    pump_window_ = PumpWindow::make();
    ASSERT_NE(pump_window_, nullptr);
    PumpWindow::pump() = link_.pump.get();
    PumpWindow::clock() = &clock_;
    PostMessageW(pump_window_, kPumpMessage, 0, 0);
  }

  void TearDown() override {
    PumpWindow::pump() = nullptr;
    PumpWindow::clock() = nullptr;
    if (pump_window_) DestroyWindow(pump_window_);
    embedder_.reset();
    link_.close();
    vexoDataCollecterExit();
    vexo::dataengine::test::set_market_time(0, 0, 0);
    _dataQuote = saved_quote_;
    std::memcpy(__main_home__, saved_home_, sizeof saved_home_);
    std::memcpy(__user_name__, saved_user_, sizeof saved_user_);
    StrategyTest::TearDown();
    tagSubscribeItem item{};
    while (vexo_popSubscribeHQTickData(item)) {
    }
  }

  // The chart's PreData, bounded by the test patience: a run that never ends is ended by a quit
  // posted to this thread, and the test fails instead of waiting for ever.
  void pre_data(vexoStrategyChart& chart) {
    std::atomic<bool> back{false};
    const DWORD thread = GetCurrentThreadId();
    std::thread watchdog([&] {
      if (!vexo::testing::wait_until([&] { return back.load(); })) PostThreadMessageW(thread, WM_QUIT, 0, 0);
    });
    chart.PreData();
    back.store(true);
    watchdog.join();
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "PreData did not return by itself\n" << logged();
  }

  vexo::testing::LinkedFeed link_;
  HWND pump_window_ = nullptr;
  WCHAR saved_home_[MAX_PATH] = {};
  WCHAR saved_user_[MAX_PATH] = {};
  vexoQuoteData* saved_quote_ = nullptr;
  std::unique_ptr<vexoQuoteData> quote_;
  std::vector<int32_t> calendar_;
  int32_t today_ = 0;
};

TEST_F(FeedSimserver, PreDataReplaysTodaysTicksAndLaterPushesAreAppended) {
  vexoStrategyChart& c = chart();
  c.m_strategyName = u"alpha";
  c.Update();
  tagStockBaseIndex s = stock("600000", 2);
  tagStockBaseIndex* list[] = {&s};
  SendMessageW(c.m_hWnd, WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(list), 1);
  // From today on, open-ended: today's ticks, then live.
  c.m_feed.begin_date = today_;
  pre_data(c);
  ASSERT_EQ(c.m_feed.done, 1);
  // The run ended with the processor's publish-done notice, not with a failure.
  EXPECT_EQ(logged().find("strategy feed:"), std::string::npos) << logged();

  // The replayed day: each generated tick as (date, HHMMSSt, price x 100).
  std::vector<std::tuple<int32_t, int32_t, int32_t>> want;
  for (int32_t n = 1; n <= sim::kTicksPerDay; ++n) {
    const tagMARKETDATABase t = sim::generated_tick("600000", today_, n);
    want.emplace_back(today_, timestamp_to_himmssms(t.time), +t.last);
  }
  auto values = [&] {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> got;
    for (const tagOverlayData& v : overlays(c.m_feed, "0_600000")) got.emplace_back(v.date, v.time, v.price);
    return got;
  };
  std::vector<std::tuple<int32_t, int32_t, int32_t>> got = values();
  ASSERT_GE(got.size(), want.size());
  const std::vector<std::tuple<int32_t, int32_t, int32_t>> replayed(got.begin(), got.begin() + want.size());
  EXPECT_EQ(replayed, want);
  EXPECT_TRUE(std::filesystem::exists(dir_->path() + "/trader/alpha/0_600000"));

  // The processor has published everything: the server's pushes are read by the feed itself.
  const size_t before = got.size();
  ASSERT_TRUE(link_.server->send("feed 20"));
  ASSERT_TRUE(link_.serve_until([&] { return values().size() >= before + 3; }))
      << values().size() << " values, subscribers "
      << link_.pump->subscribers(vexo::testing::LiveFeedPump::Kind::ticks, 0, "600000").size();
  ASSERT_TRUE(link_.server->send("feed off"));
  EXPECT_EQ(c.m_feed.processor_state, -1);
  got = values();
  for (size_t i = before; i < got.size(); ++i) {
    EXPECT_GT(got[i], got[i - 1]) << i;
    EXPECT_EQ(std::get<0>(got[i]), today_);
  }
  // The snapshot the pushes built in the quote store is the node's last value.
  tagMARKETDATABase last{};
  ASSERT_EQ(quote_->GetMarketSnapShotByIndex(0, 0, last), 1);
  EXPECT_EQ(std::get<2>(got.back()), +last.last);
}

// Python: the custom code's values over the two related codes' tick files of the day (argv: the
// SH600000 file, the SH600001 file): in time order, each SH600000 tick once SH600001 has one
// gives price0 - price1 * 2 with SH600001's latest tick, printed as "date HHMMSSt value". The
// first related code paces the others (the request's standard symbol): at an equal time it comes
// after them.
constexpr const char* kCustomValues = R"(
import struct, sys
def ticks(path, index):
    data = open(path, 'rb').read()
    out = []
    for k in range(len(data) // 492):
        tenths, = struct.unpack_from('<i', data, k * 492 + 1)
        last, = struct.unpack_from('<i', data, k * 492 + 21)
        date, = struct.unpack_from('<i', data, k * 492 + 346)
        out.append((date, tenths, index, last / 100.0))
    return out
other = None
for date, tenths, index, price in sorted(ticks(sys.argv[1], 1) + ticks(sys.argv[2], 0)):
    if index == 0:
        other = price
        continue
    if other is None:
        continue
    s = tenths // 10
    hhmmsst = (s // 3600 * 10000 + s // 60 % 60 * 100 + s % 60) * 10 + tenths % 10
    print(date, hhmmsst, '%.6f' % (price - other * 2))
)";

TEST_F(FeedSimserver, ACustomOverlayGetsItsFormulasValuesFromTheReplayedRelatedCodes) {
  auto common = std::make_unique<vexoCommonData>();
  vexoCommonData* before = _commonData;
  _commonData = common.get();
  tagCustomCodeInfo info;
  std::memset(&info, 0, sizeof info);
  std::strcpy(info.code, "CUS01");
  std::strcpy(info.related[0], "SH600000");
  std::strcpy(info.related[1], "SH600001");
  info.related_count = 2;
  std::strcpy(info.formula[0], "price<SH600000>-price<SH600001>*2");
  info.line_pane[0] = 1;
  info.first_date = 20240101;
  common->m_customCodes["0_CUS01"] = info;
  std::vector<tagStockBaseIndex> list = {stock("600000", 2), stock("600001", 2), stock("CUS01", 2, 1)};
  for (size_t i = 0; i < list.size(); ++i) list[i].list_index = static_cast<uint16_t>(i);
  quote_->SetStockCodeList(0, list.data(), static_cast<int32_t>(list.size()), 16);
  quote_->SetMarketSnapShot(0, nullptr, 0, 16);

  vexoStrategyChart& c = chart();
  c.m_strategyName = u"alpha";
  c.Update();
  tagStockBaseIndex s = list[2];
  tagStockBaseIndex* overlay[] = {&s};
  SendMessageW(c.m_hWnd, WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(overlay), 1);
  c.m_feed.begin_date = today_;
  pre_data(c);
  ASSERT_EQ(c.m_feed.done, 1);
  EXPECT_EQ(logged().find("strategy feed:"), std::string::npos) << logged();

  std::string got;
  for (const tagCustomFormulaValue& p : points(c.m_feed)) {
    got += std::to_string(p.nDate) + " " + std::to_string(p.nTime) + " " + vexo::format_a("%.6f", p.dValue[0]) + "\n";
  }
  const std::string want = wb_test::python(
      kCustomValues, {path("cache/market/SH600000.quote"), path("cache/market/SH600001.quote")});
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  _commonData = before;
}

}  // namespace
}  // namespace feed_test
