// The K-line chart's minute history requests: one answer per requested date, newest first, the
// generated bars packed whole from minute 0, nothing before the first day of history, malformed
// requests dropped. Over a real connection.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "data/dataengine/bar_request_records.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_period_handlers.h"
#include "tools/simserver/tests/frame_client.h"
#include "tools/simserver/tests/in_process_server.h"

namespace {

constexpr int32_t kDate = 20240105;

class PeriodMinutes : public ::testing::Test {
 protected:
  // The null feed means no live ticks cut the newest day short, so 20240105 is expected whole like
  // 20240104. History starts at 20240103, which leaves 20240102 as a date the server answers with
  // no bars.
  void SetUp() override {
    sim::BarOptions bars;
    bars.last_trade_date = kDate;
    bars.history_from = 20240103;
    sim::add_period_minute_handler(served_.server(), bars, nullptr);
    ASSERT_TRUE(served_.start());
    ASSERT_TRUE(client_.log_on(served_.port()));
  }

  // Lays the request out by hand: byte 0 stays zero, the code starts at byte 1, eight 4-byte dates
  // fill bytes 16 to 47, the count sits at 48 and byte 52 is set to 1. Pass at most eight dates,
  // since a ninth would land on the count, and at most 15 characters of code, since a longer one
  // would run into the first date.
  std::string request(const std::vector<int32_t>& dates, int32_t count, const char* code = "600000") {
    std::string body(54, '\0');
    std::memcpy(body.data() + 1, code, std::strlen(code));
    for (size_t i = 0; i < dates.size(); ++i) std::memcpy(body.data() + 16 + 4 * i, &dates[i], 4);
    std::memcpy(body.data() + 48, &count, 4);
    body[52] = 1;
    return body;
  }

  sim::InProcessServer served_;
  sim::FrameClient client_;
};

TEST_F(PeriodMinutes, OneWholeDayPerDateAndNothingBeforeHistory) {
  client_.send_frame(cmd_period_minutedata, request({kDate, 20240104, 20240102}, 3), 0x55);
  const int32_t expected[] = {kDate, 20240104, 20240102};
  for (int32_t date : expected) {
    SCOPED_TRACE(date);
    auto frame = client_.next_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->command, static_cast<uint32_t>(cmd_period_minutedata));
    tagAnsMinuteData head{};
    ASSERT_TRUE(vexo::read_record(frame->body.data(), frame->body.data() + frame->body.size(), head));
    EXPECT_EQ(+head.date, date);
    EXPECT_EQ(+head.first_slot, 0);
    std::string packed;
    // For 20240102 nothing is packed, so the checks below expect a length of 0 and a bare head.
    // The other days pack slots 0 to 252, 253 bars.
    if (date >= 20240103) {
      for (int32_t slot = 0; slot <= 252; ++slot) {
        const tagMinuteDataBase bar = sim::generated_minute("600000", date, slot);
        char item[ZIP_MINUTE_ITEM_MAX];
        packed.append(item, static_cast<size_t>(zip_minutedata(0, 0, 1, slot, &bar, item)));
      }
    }
    EXPECT_EQ(+head.length, packed.size());
    EXPECT_EQ(frame->body.substr(sizeof head), packed);
  }
}

// In turn: a count of 0, a count of 9 where eight dates fit, a body cut to 40 bytes, and a
// 15-character code that leaves no zero byte before the dates. All four ask for 20240105 and the
// good request for 20240102, so an answer to any of them would show up as the wrong date.
TEST_F(PeriodMinutes, MalformedRequestsAreDropped) {
  client_.send_frame(cmd_period_minutedata, request({kDate}, 0), 1);
  client_.send_frame(cmd_period_minutedata, request({kDate}, 9), 2);
  client_.send_frame(cmd_period_minutedata, request({kDate}, 1).substr(0, 40), 3);
  client_.send_frame(cmd_period_minutedata, request({kDate}, 1, "600000123456789"), 4);
  // A good request after them: its answer is the next frame.
  client_.send_frame(cmd_period_minutedata, request({20240102}, 1), 5);
  auto frame = client_.next_frame();
  ASSERT_TRUE(frame);
  tagAnsMinuteData head{};
  ASSERT_TRUE(vexo::read_record(frame->body.data(), frame->body.data() + frame->body.size(), head));
  EXPECT_EQ(+head.date, 20240102);
  EXPECT_EQ(+head.length, 0u);
}

}  // namespace
