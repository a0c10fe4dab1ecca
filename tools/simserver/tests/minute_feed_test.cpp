// Today's minute bars while the feed runs: answered up to the minute of the newest tick the
// connection has been given, that bar open; other days whole. Over a real connection. The
// generated ticks' high and low.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "data/dataengine/bar_request_records.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "shared/record_io.h"
#include "testing/demo_account.h"
#include "testing/loopback.h"
#include "testing/support.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_frame.h"
#include "tools/simserver/sim_minute_feed.h"
#include "tools/simserver/tests/frame_client.h"
#include "tools/simserver/tests/in_process_server.h"

namespace {

constexpr int32_t kDate = 20240105;

TEST(SimMinuteSlot, TimesOfDayMapToStockSlots) {
  struct Case {
    int hour, minute, second;
    int32_t slot;
  } cases[] = {{9, 10, 0, 0},    {9, 15, 0, 0},    {9, 25, 30, 10}, {9, 30, 0, 11},  {9, 30, 59, 11},
               {9, 31, 0, 12},   {11, 30, 0, 131}, {12, 10, 0, 131}, {13, 0, 0, 132}, {14, 59, 59, 251},
               {15, 0, 0, 252},  {16, 0, 0, 252}};
  for (const Case& c : cases) {
    EXPECT_EQ(sim::stock_minute_slot(((c.hour * 60 + c.minute) * 60 + c.second) * 10), c.slot)
        << c.hour << ":" << c.minute << ":" << c.second;
  }
}

// A tick carries the day's high and low so far, as the quote detail panel and today's daily bar
// show them: the extremes of the opening price and of every last price up to it.
TEST(SimGeneratedTick, HighAndLowAreTheDaysSoFar) {
  for (const char* code : {"000001", "600000", "399300"}) {
    for (int32_t date : {kDate, kDate + 1, 20240315}) {
      for (int32_t count = 1; count <= sim::kTicksPerDay; ++count) {
        const tagMARKETDATABase tick = sim::generated_tick(code, date, count);
        int32_t high = tick.open, low = tick.open;
        for (int32_t k = 1; k <= count; ++k) {
          high = std::max<int32_t>(high, sim::generated_tick(code, date, k).last);
          low = std::min<int32_t>(low, sim::generated_tick(code, date, k).last);
        }
        EXPECT_EQ(+tick.high, high) << code << " " << date << " tick " << count;
        EXPECT_EQ(+tick.low, low) << code << " " << date << " tick " << count;
      }
    }
  }
}

class MinuteFeedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::BarOptions bars;
    bars.last_trade_date = kDate;
    sim::add_bar_handlers(served_.server(), bars);
    sim::LiveOptions live;
    live.last_trade_date = kDate;
    live.codes = {{{0, "600000"}, 0}};
    feed_ = sim::add_live_handlers(served_.server(), live);
    sim::add_minute_feed_handler(served_.server(), bars, feed_);
    ASSERT_TRUE(served_.start());
    ASSERT_TRUE(client_.log_on(served_.port()));
  }

  void send_frame(uint32_t command, const std::string& body) { client_.send_frame(command, body, 0x77); }
  std::optional<sim::Frame> next_frame() { return client_.next_frame(); }
  // Reads frames up to the next one of `command`; counts the tick pushes met on the way.
  std::optional<sim::Frame> next_of(uint32_t command) {
    for (;;) {
      auto frame = next_frame();
      if (!frame || frame->command == command) return frame;
      if (frame->command == cmd_publishmarket) ++tick_pushes_;
    }
  }
  void subscribe_ticks() {
    tagSubscribeItem item{};
    item.market = 0;
    item.operation = 1;
    vexo::set_text_field(item.code, "600000");
    const int32_t n = 1;
    send_frame(cmd_marketsubscribe, std::string(reinterpret_cast<const char*>(&n), 4) +
                                        std::string(reinterpret_cast<const char*>(&item), sizeof item));
    ASSERT_TRUE(next_of(cmd_marketsubscribe));
  }
  // Asks for the minute bars of a day from `first` with byte 28 = `open`; the answer's head and
  // the minute slots its bars carry.
  std::pair<tagAnsMinuteData, std::vector<int>> ask(int32_t date, int32_t first, uint8_t open) {
    tagReqMinuteData req{};
    vexo::set_text_field(req.code, "600000");
    req.date = date;
    req.first_slot = first;
    req.reserved28[0] = open;
    send_frame(cmd_minutedata, std::string(reinterpret_cast<const char*>(&req), sizeof req));
    auto frame = next_of(cmd_minutedata);
    tagAnsMinuteData head{};
    std::vector<int> slots;
    if (!frame || !vexo::read_record(frame->body.data(), frame->body.data() + frame->body.size(), head)) {
      ADD_FAILURE() << "no minute answer";
      return {head, slots};
    }
    const char* at = frame->body.data() + sizeof head;
    const char* end = frame->body.data() + frame->body.size();
    while (at < end) {
      tagMinuteDataBase bar{};
      int slot = -1;
      const int used = unzip_minutedata(0, 0, &bar, kDate, &slot, at, end);
      if (used <= 0) {
        ADD_FAILURE() << "bar does not decode";
        break;
      }
      slots.push_back(slot);
      at += used;
    }
    return {head, slots};
  }

  sim::InProcessServer served_;
  std::shared_ptr<sim::LiveFeed> feed_;
  sim::FrameClient client_;
  int tick_pushes_ = 0;
};

TEST_F(MinuteFeedServer, TodayEndsAtTheNewestTicksMinuteWhileTheFeedRuns) {
  subscribe_ticks();
  // Feed off: the whole generated day, byte 28 echoed.
  auto [whole, whole_slots] = ask(0, 0, 1);
  EXPECT_EQ(whole_slots.size(), 253u);
  EXPECT_EQ(+whole.open_bar, 1);

  ASSERT_EQ(sim::set_feed_rate(served_.server(), *feed_, 50), 1);
  while (tick_pushes_ < 25) {
    auto frame = next_frame();
    ASSERT_TRUE(frame);
    if (frame->command == cmd_publishmarket) ++tick_pushes_;
  }
  // Frames on one connection keep their order: the pushes read before the answer are the ones
  // the server had sent when it answered.
  auto [today, slots] = ask(0, 5, 1);
  const int32_t newest = sim::kTicksPerDay + tick_pushes_;
  const int32_t last = sim::stock_minute_slot(sim::generated_tick("600000", kDate, newest).time);
  ASSERT_FALSE(slots.empty());
  EXPECT_EQ(slots.front(), 5);
  EXPECT_EQ(slots.back(), last);
  EXPECT_EQ(static_cast<int>(slots.size()), last - 5 + 1);
  EXPECT_EQ(+today.first_slot, 5);
  EXPECT_EQ(+today.open_bar, 1);

  // Another day is whole, whatever the feed does.
  auto [earlier, earlier_slots] = ask(20240104, 0, 0);
  EXPECT_EQ(earlier_slots.size(), 253u);
  EXPECT_EQ(+earlier.open_bar, 0);
  ASSERT_EQ(sim::set_feed_rate(served_.server(), *feed_, 0), 1);
}

// Bars are packed in the form of the code's security type, as the client reads them with the
// type from its own code list: an index's minute bars carry no average, a stock's daily bars
// carry no fund fields. A code the list does not name keeps the fund's form.
class ListedBarsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::BarOptions bars;
    bars.last_trade_date = kDate;
    bars.history_from = 20231225;
    bars.security_types = {{{0, "000001"}, 3}, {{0, "600000"}, 0}, {{0, "510050"}, 1}};
    sim::add_bar_handlers(served_.server(), bars);
    ASSERT_TRUE(served_.start());
    ASSERT_TRUE(client_.log_on(served_.port()));
  }

  std::optional<sim::Frame> answer(uint32_t command, const std::string& body) {
    client_.send_frame(command, body, 0x77);
    for (;;) {
      auto frame = client_.next_frame();
      if (!frame || frame->command == command) return frame;
    }
  }

  sim::InProcessServer served_;
  sim::FrameClient client_;
};

TEST_F(ListedBarsServer, MinuteAndDailyBarsDecodeWithTheListedSecurityType) {
  struct Case {
    const char* code;
    int type;
  };
  for (const Case c : {Case{"000001", 3}, Case{"600000", 0}, Case{"510050", 1}, Case{"600999", 1}}) {
    SCOPED_TRACE(c.code);
    tagReqMinuteData minutes{};
    vexo::set_text_field(minutes.code, c.code);
    minutes.date = kDate;
    auto frame = answer(cmd_minutedata, std::string(reinterpret_cast<const char*>(&minutes), sizeof minutes));
    ASSERT_TRUE(frame);
    const char* at = frame->body.data() + sizeof(tagAnsMinuteData);
    const char* end = frame->body.data() + frame->body.size();
    int32_t slot = 0;
    for (; at < end; ++slot) {
      tagMinuteDataBase bar{};
      int carried = -1;
      const int used = unzip_minutedata(0, c.type, &bar, kDate, &carried, at, end);
      ASSERT_GT(used, 0) << "slot " << slot;
      at += used;
      const tagMinuteDataBase want = sim::generated_minute(c.code, kDate, slot);
      ASSERT_EQ(carried, slot);
      ASSERT_EQ(+bar.close, +want.close) << "slot " << slot;
      ASSERT_EQ(+bar.volume, +want.volume) << "slot " << slot;
      ASSERT_EQ(+bar.amount, +want.amount) << "slot " << slot;
      ASSERT_EQ(+bar.average, c.type == 3 ? 0 : +want.average) << "slot " << slot;
    }
    EXPECT_EQ(slot, 253);

    tagReqHistorydata daily{};
    vexo::set_text_field(daily.code, c.code);
    frame = answer(cmd_historydata, std::string(reinterpret_cast<const char*>(&daily), sizeof daily));
    ASSERT_TRUE(frame);
    tagAnsHistorydata head{};
    ASSERT_TRUE(vexo::read_record(frame->body.data(), frame->body.data() + frame->body.size(), head));
    ASSERT_EQ(head.count, 10) << "the weekdays from 2023-12-25 to 2024-01-05";
    std::vector<tagHistoryData> decoded(static_cast<size_t>(head.count));
    const char* packed = frame->body.data() + sizeof head;
    int consumed = 0;
    EXPECT_EQ(unzip_hisdata(c.type, decoded.data(), head.count, packed, packed + head.length, &consumed), head.count);
    EXPECT_EQ(consumed, static_cast<int>(head.length)) << "every packed byte is read";
    for (const tagHistoryData& bar : decoded) {
      const tagHistoryData want = sim::generated_daily(c.code, static_cast<int32_t>(bar.date));
      ASSERT_EQ(+bar.close, +want.close) << bar.date;
      ASSERT_EQ(+bar.low, +want.low) << bar.date;
      ASSERT_EQ(+bar.volume, +want.volume) << bar.date;
      ASSERT_EQ(+bar.status, 0) << bar.date;
    }
    EXPECT_EQ(decoded.front().date, 20231225u);
    EXPECT_EQ(decoded.back().date, static_cast<uint32_t>(kDate));
  }
}

}  // namespace
