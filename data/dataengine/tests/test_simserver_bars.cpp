// The bar requests against the simulated trading server: requests go over a real connection, the
// answers (daily bars in parts) are joined as a window's owner joins them and written; the files
// read back with Python's struct hold exactly the server's generated bars.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/bar_requests.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/request_support.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/testing/waits.h"
#include "shared/command_codes.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/tests/in_process_server.h"

namespace vexo::dataengine::test {
namespace {

// Requests queued by the engine, sent by the test thread (which plays the link thread).
std::deque<SentRequest>& outbox() {
  static std::deque<SentRequest> q;
  return q;
}
int queue_request(HWND window, uint32_t command, const void* body, uint32_t length, int32_t) {
  outbox().push_back({window, command, std::string(static_cast<const char*>(body), length)});
  return 1;
}

class SimserverBars : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sim::BarOptions bars;
    bars.last_trade_date = kLastTradeDate;
    bars.history_from = 20231229;
    bars.daily_part_bars = 3;
    sim::add_bar_handlers(server_.server(), bars);
    ASSERT_TRUE(server_.start());
    ASSERT_TRUE(linktest::log_on_demo(socket_, server_.port()));
    previous_ = set_socket_request(&queue_request);
  }
  void TearDown() override {
    set_socket_request(previous_);
    outbox().clear();
    socket_.close();
    EngineTest::TearDown();
  }

  // Sends the queued requests and returns the answer bodies of the next `frames` messages.
  std::vector<std::pair<unsigned long, std::string>> exchange(size_t frames) {
    while (!outbox().empty()) {
      SentRequest r = outbox().front();
      outbox().pop_front();
      EXPECT_EQ(socket_.post_command(r.command, r.body.data(), r.body.size(), r.window), 1);
    }
    std::vector<std::pair<unsigned long, std::string>> answers;
    bool broken = false;
    vexo::testing::wait_until([&] {
      unsigned long command = 0, length = 0;
      HWND window = nullptr;
      int cut = 0;
      const char* body = socket_.check_remote_data(command, length, window, cut);
      broken = cut != 0;
      if (body != nullptr) answers.emplace_back(command, std::string(body, length));
      return broken || answers.size() >= frames;
    });
    return answers;
  }

  sim::InProcessServer server_;
  vexoSocket socket_;
  SocketRequestFn previous_ = nullptr;
};

TEST_F(SimserverBars, DailyBarsInPartsWrittenAsTheServerMadeThem) {
  tagStockBaseIndex ins = instrument(0, "600000");
  ASSERT_EQ(vexoReqHistoryData(&ins, cmd_historydata, nullptr), 1);
  const auto answers = exchange(2);
  ASSERT_EQ(answers.size(), 2u) << "six bars from 20231229 in parts of three";
  std::string joined;
  long count = 0;
  long begin = 0;
  tagAnsHistorydata last{};
  for (size_t i = 0; i < answers.size(); ++i) {
    const std::string& body = answers[i].second;
    EXPECT_EQ(answers[i].first, cmd_historydata);
    ASSERT_TRUE(read_record(body.data(), body.data() + body.size(), last));
    if (i == 0) begin = last.begin_date;
    count += last.count;
    joined += body.substr(sizeof last, last.length);
  }
  EXPECT_EQ(+last.more, 0);
  ASSERT_EQ(vexoRecvHistoryData(&last, joined.data(), static_cast<long>(joined.size()), count, begin), 1);
  std::vector<std::string> expected;
  for (int32_t date : {20231229, 20240101, 20240102, 20240103, 20240104, 20240105}) {
    const tagHistoryData bar = sim::generated_daily("600000", date);
    expected.push_back(std::to_string(date) + " " + std::to_string(bar.close) + " " + std::to_string(bar.volume));
  }
  EXPECT_EQ(python_records(home() + "data/SH600000/daily/SH600000.quote", 122, "I@0 i@21 q@90"), expected);
  EXPECT_EQ(vexoReqHistoryData(&ins, cmd_historydata, nullptr), 0) << "nothing is missing any more";
}

TEST_F(SimserverBars, TodayMinutesAndTicks) {
  tagStockBaseIndex ins = instrument(0, "600000");
  ASSERT_EQ(vexoReqTodayMinuteData(&ins, cmd_minutedata, nullptr), 1);
  auto answers = exchange(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, cmd_minutedata);
  std::string body = answers[0].second;
  ASSERT_EQ(vexoRecvMinuteData(reinterpret_cast<tagAnsMinuteData*>(body.data()), static_cast<long>(body.size())), 1);
  const std::vector<std::string> minutes =
      python_records(home() + "cache/minute/SH600000.quote", 227, "i@1 i@18 q@26 i@66");
  ASSERT_EQ(minutes.size(), 253u);
  for (int slot : {0, 10, 11, 131, 132, 252}) {
    const tagMinuteDataBase bar = sim::generated_minute("600000", kLastTradeDate, slot);
    EXPECT_EQ(minutes[static_cast<size_t>(slot)], std::to_string(bar.time) + " " + std::to_string(bar.close) + " " +
                                                      std::to_string(bar.volume) + " 20240105")
        << "slot " << slot;
  }

  ASSERT_EQ(vexoReqTodayMarketData(&ins, cmd_marketdata, nullptr), 1);
  answers = exchange(1);
  ASSERT_EQ(answers.size(), 1u);
  tagAnsMarketData header{};
  body = answers[0].second;
  ASSERT_TRUE(read_record(body.data(), body.data() + body.size(), header));
  ASSERT_EQ(vexoRecvMarketData(&header, body.data() + sizeof header, static_cast<long>(header.length),
                               static_cast<long>(header.first_sequence)),
            1);
  const std::vector<std::string> ticks =
      python_records(home() + "cache/market/SH600000.quote", 492, "i@1 i@21 q@269 q@277 i@488");
  ASSERT_EQ(ticks.size(), static_cast<size_t>(sim::kTicksPerDay));
  for (int32_t n = 1; n <= sim::kTicksPerDay; ++n) {
    const tagMARKETDATABase t = sim::generated_tick("600000", kLastTradeDate, n);
    EXPECT_EQ(ticks[static_cast<size_t>(n - 1)], std::to_string(t.time) + " " + std::to_string(t.last) + " " +
                                                     std::to_string(t.volume) + " " + std::to_string(t.amount) +
                                                     " " + std::to_string(n));
  }
  // The next request carries the last sequence; the server has nothing newer.
  ASSERT_EQ(vexoReqTodayMarketData(&ins, cmd_marketdata, nullptr), 1);
  ASSERT_EQ(outbox().size(), 1u);
  tagReqMarketData again{};
  ASSERT_TRUE(read_record(outbox()[0].body.data(), outbox()[0].body.data() + outbox()[0].body.size(), again));
  EXPECT_EQ(+again.sequence, static_cast<uint32_t>(sim::kTicksPerDay));
}

TEST_F(SimserverBars, DaysBeforeTheServersHistoryComeWithoutData) {
  tagReqMinuteData request{};
  set_text_field(request.code, "600000");
  request.date = 20231228;
  queue_request(nullptr, cmd_minutedata_collecter, &request, sizeof request, 0);
  const auto answers = exchange(1);
  ASSERT_EQ(answers.size(), 1u);
  tagAnsMinuteData header{};
  ASSERT_TRUE(read_record(answers[0].second.data(), answers[0].second.data() + answers[0].second.size(), header));
  EXPECT_EQ(+header.length, 0u);
  EXPECT_EQ(answers[0].second.size(), sizeof header);
}

}  // namespace
}  // namespace vexo::dataengine::test
