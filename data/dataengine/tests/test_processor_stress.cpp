// The whole data processor under a steady live feed: its request thread (history, subscriptions
// kept in line with a moving server time), its publish thread and the live intake on the
// consumer's thread run together while an applier thread stores 20,000 pushed records in the
// quote store's rings and posts their slots to the consumer; halfway through the consumer pauses
// and continues the processor. Run under ThreadSanitizer this shows the processor free of data
// races; every pool block comes back.
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_memory.h"
#include "data/dataengine/tests/data_processor_fixture.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/live_support.h"
#include "data/dataengine/tests/test_window.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"

namespace vexo::dataengine::test {
namespace {

using processor_test::Recorder;

// The bar files already hold today's data: no server is asked.
class StressProcessor : public processor_test::ProbedProcessor {
 public:
  int32_t RequestTodayData(const std::string&, int32_t) override { return 1; }
  int32_t LivePhase() const { return m_bLivePhase.load(); }
};

StressProcessor* g_processor = nullptr;

// The consumer window: every push notice goes to the processor, as the strategy chart does.
LRESULT CALLBACK consumer_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SOCKET_ANSWER && g_processor != nullptr) {
    g_processor->RecvRequestQuote(static_cast<uint32_t>(w), static_cast<intptr_t>(l));
    return 0;
  }
  if (msg == WM_VEXO_MINUTE_DATA_LOST) {
    // The notice's text is the receiver's to give back.
    void* text = reinterpret_cast<void*>(w);
    vexo_memory_release(text);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

// Which of the applier's four feeds owes its subscriber a subscription answer: the terminal
// answers a new subscription with the code's newest record (0x20002 / 0x20015), then pushes.
// Feeds: 0 ticks SH600000, 1 ticks SZ000001, 2 minutes SH600001, 3 minutes SZ000001.
std::atomic<int> g_answer_due[4];

// Plays the terminal's pumps: takes the subscription items and notes the answers they owe.
void drain_queues() {
  tagSubscribeItem item;
  while (vexo_popSubscribeHQTickData(item)) {
    if (item.operation == SUBSCRIBE_OP_ADD) g_answer_due[item.market == 0 ? 0 : 1] = 1;
  }
  while (vexo_popSubscribeHQMinuteData(item)) {
    if (item.operation == SUBSCRIBE_OP_ADD) g_answer_due[item.market == 0 ? 2 : 3] = 1;
  }
}

class ProcessorStressTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    window_ = make_test_window(u"VexoStressConsumer", consumer_proc);
    ASSERT_NE(window_, nullptr);
    drain_queues();
  }
  void TearDown() override {
    g_processor = nullptr;
    DestroyWindow(window_);
    drain_queues();
    for (int32_t market : {0, 1}) set_market_time(market, 0, 0);
    EngineTest::TearDown();
  }
  HWND window_ = nullptr;
};

TEST_F(ProcessorStressTest, TwentyThousandPushesWhileTheProcessorPausesAndContinues) {
  constexpr int kRecords = 20000;
  for (int32_t market : {0, 1}) set_market_time(market, 100000, 100000);
  StressProcessor processor;
  Recorder recorder;
  g_processor = &processor;
  processor.InitDataProcessor(&recorder, window_);
  processor.SetCallbackFcn(&Recorder::Callback);
  for (const auto& [name, frequency, codes] :
       {std::tuple{"ticks", 0, "SH600000,SZ000001"}, std::tuple{"five", 5, "SH600001"},
        std::tuple{"one", 1, "SH600001,SZ000001"}}) {
    const tagCPlusSubscribeQuote r = processor_test::request(name, frequency, codes, kLastTradeDate, 0);
    ASSERT_EQ(processor.AddRequestQuote(&r), 1);
  }
  ASSERT_EQ(processor.StartDataProcessor(), 1);
  // The feed starts once the processor is live and has asked for its subscriptions.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return processor.LivePhase() != 0; }));
  ASSERT_TRUE(vexo::testing::wait_until([] {
    vexo::testing::run_until_idle();
    drain_queues();
    int due = 0;
    for (const auto& answer : g_answer_due) due += answer.load();
    return due == 4;
  }));

  // The applier: ticks of SH600000 and SZ000001 and one-minute bars of SH600001 and SZ000001,
  // time stamps rising from 10:00:00, in bursts of 20 records; the server time moves across the
  // morning so that the windows of the requests keep changing nothing but are re-checked.
  std::atomic<int> pushed{0};
  std::thread applier([&] {
    int sent = 0;
    int32_t tenths = himmss_to_timestamp(100000) * 10;
    int32_t minute = 1000;
    while (sent < kRecords) {
      const int burst_end = sent + 20;
      while (sent < burst_end) {
        const int which = sent % 4;
        if (which < 2) {
          tagMARKETDATABase tick{};
          tick.day_kind = 2;
          tick.trade_date = kLastTradeDate;
          tick.time = ++tenths;
          tick.last = 1000 + sent % 50;
          tick.volume = sent;
          const uint32_t market = which == 0 ? 0 : 1;
          const uint32_t slot = _dataQuote->cacheMktSnapshot(
              tagItemIndex::make(0, false, 0, false, market, 0), tick);
          const uint32_t command = g_answer_due[which].exchange(0) != 0 ? cmd_marketsubscribe : cmd_publishmarket;
          PostMessageW(window_, WM_VEXO_SOCKET_ANSWER, command, static_cast<LPARAM>(slot));
        } else {
          if (which == 2 && sent % 200 == 2) minute = minute % 100 == 59 ? minute + 41 : minute + 1;
          tagMinuteDataBase bar{};
          bar.day_kind = 2;
          bar.trade_date = kLastTradeDate;
          bar.time = himmss_to_timestamp(minute * 100) * 10;
          bar.open = bar.high = bar.low = bar.close = 1000;
          bar.volume = 1;
          const uint32_t market = which == 2 ? 0 : 1;
          const uint32_t position = which == 2 ? 1 : 0;
          const uint32_t slot = _dataQuote->cacheMinSnapshot(
              tagItemIndex::make(1, false, 0, false, market, position), bar);
          const uint32_t command = g_answer_due[which].exchange(0) != 0 ? cmd_minutesubscribe : cmd_publishminute;
          PostMessageW(window_, WM_VEXO_SOCKET_ANSWER, command, static_cast<LPARAM>(slot));
        }
        ++sent;
      }
      pushed.store(sent);
      if (sent % 200 == 0) {
        const int32_t now = 100000 + (sent / 200) % 60;
        for (int32_t market : {0, 1}) set_market_time(market, now, now);
      }
      std::this_thread::yield();
    }
  });

  // The consumer's thread serves its window until every push is handled; halfway through it
  // pauses and continues the processor (the subscriptions are cancelled and made again).
  bool paused = false;
  const bool served = vexo::testing::wait_until([&] {
    if (!paused && pushed.load() >= kRecords / 2) {
      EXPECT_EQ(processor.PauseDataProcessor(), 1);
      EXPECT_EQ(processor.ContinueDataProcessor(), 1);
      paused = true;
    }
    const bool all_pushed = pushed.load() == kRecords;
    vexo::testing::run_until_idle();
    drain_queues();
    return all_pushed && paused;
  });
  applier.join();
  vexo::testing::run_until_idle();
  EXPECT_TRUE(served) << pushed.load() << " of " << kRecords << " records pushed";
  ASSERT_TRUE(processor.WaitPublishIdle());

  EXPECT_GT(recorder.Count(), 1000u) << "live records reached the callback";
  // Each code's ticks reach the callback in time order.
  std::map<std::string, int> last_time;
  for (const std::string& line : recorder.Lines()) {
    if (line[0] != '0') continue;
    char name[32], code[32];
    int date = 0, kind = 0, time = 0;
    if (std::sscanf(line.c_str(), "0 %31s %31s %d %d %d", name, code, &date, &kind, &time) != 5) continue;
    const std::string key = std::string(name) + code;
    EXPECT_GT(time, last_time[key]) << line;
    last_time[key] = time;
  }
  EXPECT_EQ(processor.StopDataProcessor(), 1);
  processor.InitDataProcessor(nullptr, nullptr);
  EXPECT_EQ(processor.kel_memory_statics(), 0);
}

}  // namespace
}  // namespace vexo::dataengine::test
