// The data processor end to end against the simulated server over the real link thread: the
// history of three codes over five days from bar files, today's ticks fetched from the server,
// the live subscription answered and then pushed ticks, all reaching the consumer's callback in
// (date, day kind, time) order, with the end marker of the request that ends in the past and one
// publish-done notice when the live phase begins.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_memory.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/tests/data_processor_fixture.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "testing/live_feed_pump.h"
#include "data/dataengine/tests/live_support.h"
#include "data/dataengine/tests/test_window.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "testing/simserver_child.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "tools/simserver/sim_bar_handlers.h"

namespace vexo::dataengine::test {
namespace {

using processor_test::Recorder;
using vexo::testing::LiveFeedPump;

struct Consumer {
  vexoDataProcessor* processor = nullptr;
  LiveFeedPump* pump = nullptr;
  std::atomic<int> done_notices{0};
  std::atomic<int> subscription_answers{0};  // one per subscribed code
};
Consumer* g_consumer = nullptr;

// The consumer window passes the processor's answers and pushes on, as the strategy chart does.
LRESULT CALLBACK consumer_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SOCKET_ANSWER && g_consumer != nullptr) {
    switch (static_cast<uint32_t>(w)) {
      case cmd_marketsubscribe:
        g_consumer->subscription_answers.fetch_add(1);
        g_consumer->processor->RecvRequestQuote(static_cast<uint32_t>(w), static_cast<intptr_t>(l));
        return 0;
      case cmd_historydata_processor:
      case cmd_minutedata_processor:
      case cmd_marketdata_processor:
      case cmd_publishmarket:
      case cmd_minutesubscribe:
      case cmd_publishminute:
        g_consumer->processor->RecvRequestQuote(static_cast<uint32_t>(w), static_cast<intptr_t>(l));
        return 0;
      default: {
        void* block = reinterpret_cast<void*>(l);
        vexoSocketAnswerRelease(block);
        return 0;
      }
    }
  }
  if (msg == WM_VEXO_PUBLISH_DONE && g_consumer != nullptr) {
    g_consumer->done_notices.fetch_add(1);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

// The main frame: the terminal's appliers take the pushes.
LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (LiveFeedPump::serve_frame(g_consumer != nullptr ? g_consumer->pump : nullptr, msg, w, l)) return 0;
  return DefWindowProcW(hwnd, msg, w, l);
}

// (date, day kind, time) of a tick line of the recorder, or nothing for an end marker.
std::optional<std::tuple<int, int, int>> position_of(const std::string& line) {
  char name[32], code[32];
  int date = 0, kind = 0, time = 0;
  if (std::sscanf(line.c_str(), "0 %31s %31s %d %d %d", name, code, &date, &kind, &time) != 5 ||
      std::string(code) == "-") {
    return std::nullopt;
  }
  return std::tuple{date, kind, time};
}

class ProcessorSimserverTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    drain_tick_queue();
    drain_minute_queue();
    for (int32_t market : {0, 1}) {
      quote_->SetMarketSnapShot(market, nullptr, 0, 16);
      set_market_time(market, 100000, 100000);
    }
    frame_ = make_test_window(u"VexoProcessorFrame", frame_proc);
    consumer_ = make_test_window(u"VexoProcessorConsumer", consumer_proc);
    ASSERT_NE(frame_, nullptr);
    ASSERT_NE(consumer_, nullptr);
    pump_ = std::make_unique<LiveFeedPump>(frame_);
    processor_ = std::make_unique<processor_test::ProbedProcessor>();
    state_.processor = processor_.get();
    state_.pump = pump_.get();
    g_consumer = &state_;
  }
  void TearDown() override {
    processor_->StopDataProcessor();
    processor_->InitDataProcessor(nullptr, nullptr);
    EXPECT_EQ(processor_->kel_memory_statics(), 0);
    if (linked_) {
      vexoSocketExit();
      socket_.close();
    }
    vexoMainFrameSocketComm(nullptr);
    serve();
    g_consumer = nullptr;
    server_.reset();
    DestroyWindow(consumer_);
    DestroyWindow(frame_);
    drain_tick_queue();
    drain_minute_queue();
    for (int32_t market : {0, 1}) set_market_time(market, 0, 0);
    EngineTest::TearDown();
  }

  void start_server() {
    std::string codes;
    for (int32_t market : {0, 1}) {
      std::vector<tagStockBaseIndex> list(static_cast<size_t>(quote_->GetStockNumByIndex(market)));
      ASSERT_EQ(quote_->GetStockCodeList(market, list.data()), 1);
      for (const tagStockBaseIndex& r : list) codes += std::to_string(market) + " " + std::string(text_field(r.code)) + "\n";
    }
    vexo::testing::write_file(home() + "codes.txt", codes);
    server_ = std::make_unique<vexo::testing::SimServerChild>(
        std::vector<std::string>{"--codes", home() + "codes.txt", "--last-trade-date", std::to_string(kLastTradeDate)});
    ASSERT_NE(server_->port(), 0);
    vexoMainFrameSocketComm(frame_);
    ASSERT_TRUE(linktest::start_demo_link(socket_, server_->port()));
    linked_ = true;
  }

  // Three ticks a day at 09:30, 10:00 and 14:00 in a past day's bar file.
  void put_past_ticks(int32_t market, const char* code, int32_t date) {
    std::vector<tagMARKETDATABase> ticks;
    int32_t count = 0;
    for (int32_t hhmmss : {93000, 100000, 140000}) {
      tagMARKETDATABase t{};
      t.day_kind = 2;
      t.time = himmss_to_timestamp(hhmmss) * 10;
      t.trade_date = date;
      t.tick_count = ++count;
      t.last = 900 + count;
      ticks.push_back(t);
    }
    const std::u16string name = instrument_file_name(instrument(market, code)).value();
    put(u16_to_utf8(past_file_path(BAR_TICK, name, date).value()).value().substr(home().size()),
        as_bytes(ticks));
  }

  // Pumps the subscription queues and serves this thread's windows once.
  void serve() {
    pump_->pump();
    vexo::testing::run_until_idle();
  }
  // Serves until `done` holds (at most the test patience).
  template <class Done>
  bool serve_until(Done done) {
    return vexo::testing::wait_until([&] {
      serve();
      return done();
    });
  }

  HWND frame_ = nullptr;
  HWND consumer_ = nullptr;
  std::unique_ptr<LiveFeedPump> pump_;
  std::unique_ptr<processor_test::ProbedProcessor> processor_;
  std::unique_ptr<vexo::testing::SimServerChild> server_;
  vexoSocket socket_;
  bool linked_ = false;
  Consumer state_;
  Recorder recorder_;
};

TEST_F(ProcessorSimserverTest, HistoryTodayAndLiveTicksArriveInTimeOrder) {
  const std::vector<int32_t> days = {20231228, 20231229, 20240102, 20240103, 20240104};
  const std::vector<std::pair<int32_t, const char*>> codes = {{0, "600000"}, {0, "600001"}, {1, "000001"}};
  for (int32_t day : days) {
    for (const auto& [market, code] : codes) put_past_ticks(market, code, day);
  }
  start_server();

  processor_->InitDataProcessor(&recorder_, consumer_);
  processor_->SetCallbackFcn(&Recorder::Callback);
  tagCPlusSubscribeQuote live = processor_test::request("T", 0, "SH600000,SH600001,SZ000001", days.front(), 0);
  tagCPlusSubscribeQuote past = processor_test::request("P", 0, "SH600000", days.front(), 20240103);
  ASSERT_EQ(processor_->AddRequestQuote(&live), 1);
  ASSERT_EQ(processor_->AddRequestQuote(&past), 1);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);

  // History: 3 codes x 5 days x 3 ticks for T and 4 days x 3 ticks for P; today: the server's
  // kTicksPerDay ticks of each code; P's end marker.
  const size_t before_live = 45 + 12 + 3 * sim::kTicksPerDay + 1;
  ASSERT_TRUE(serve_until([&] { return recorder_.Count() >= before_live && state_.done_notices.load() >= 1; }))
      << recorder_.Count() << " records, " << state_.done_notices.load() << " notices";
  // Once the three codes' subscription answers are in and published, nothing more came of them.
  ASSERT_TRUE(serve_until([&] { return state_.subscription_answers.load() >= 3 && processor_->PublishIdle(); }));
  serve();
  EXPECT_EQ(recorder_.Count(), before_live) << "the subscription answer repeats today's last tick";
  EXPECT_EQ(state_.done_notices.load(), 1);

  // The live feed: pushed ticks follow today's data.
  ASSERT_TRUE(server_->send("feed 20"));
  ASSERT_TRUE(serve_until([&] { return recorder_.Count() >= before_live + 9; }));
  ASSERT_TRUE(server_->send("feed off"));

  const std::vector<std::string> lines = recorder_.Lines();
  std::tuple<int, int, int> previous{0, 0, 0};
  std::map<std::string, int> per_request;
  int markers = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const auto position = position_of(lines[i]);
    if (!position) {
      ++markers;
      EXPECT_EQ(lines[i].substr(0, 4), "0 P ") << "only the request that ended gets its end marker";
      EXPECT_EQ(per_request["P"], 12) << "after all its records";
      continue;
    }
    EXPECT_GE(*position, previous);
    previous = *position;
    ++per_request[lines[i].substr(2, 1)];
  }
  EXPECT_EQ(markers, 1);
  EXPECT_EQ(per_request["P"], 12);
  EXPECT_GE(per_request["T"], 45 + 3 * sim::kTicksPerDay + 9);
  // The last live tick of each code is a pushed one: later than today's last answered tick.
  const int32_t last_answered = timestamp_to_himmssms(sim::generated_tick("600000", kLastTradeDate, sim::kTicksPerDay).time);
  EXPECT_GT(std::get<2>(previous), last_answered);
  EXPECT_EQ(std::get<0>(previous), kLastTradeDate);
}

}  // namespace
}  // namespace vexo::dataengine::test
