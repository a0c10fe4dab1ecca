// Today's ticks and minutes and the daily bars: the requests built from the files, the answers
// written into them (read back with Python's struct), and the answers refused.
#include <gtest/gtest.h>

#include "base/mathbase/market_session.h"
#include "data/dataengine/bar_requests.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/request_support.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace vexo::dataengine::test {
namespace {

constexpr const char* kTodayTicks = "cache/market/SH600000.quote";
constexpr const char* kTodayMinutes = "cache/minute/SH600000.quote";
constexpr const char* kDaily = "data/SH600000/daily/SH600000.quote";

int tenths(int hhmmss) { return himmss_to_timestamp(hhmmss) * 10; }

tagAnsMarketData tick_header(uint32_t first, uint32_t length, int32_t date = 0, uint8_t suffix = 0) {
  tagAnsMarketData h{};
  h.market = 0;
  set_text_field(h.code, "600000");
  h.date = date;
  h.first_sequence = first;
  h.suffix = suffix;
  h.length = length;
  return h;
}

class BarRequests : public EngineTest {
 protected:
  int recv_ticks(const std::string& items, long first, int32_t date = 0, uint8_t suffix = 0) {
    tagAnsMarketData h = tick_header(static_cast<uint32_t>(first), static_cast<uint32_t>(items.size()), date, suffix);
    std::string data = items;
    return vexoRecvMarketData(&h, data.data(), static_cast<long>(data.size()), first);
  }
  std::vector<std::string> ticks_on_disk(const std::string& relative) {
    return python_records(home() + relative, 492, "B@0 i@1 i@21 q@269 i@346 i@488");
  }
  RecordingSender sender_;
};

std::string tick_line(const tagMARKETDATABase& t, int count) {
  return "2 " + std::to_string(t.time) + " " + std::to_string(t.last) + " " + std::to_string(t.volume) +
         " 20240105 " + std::to_string(count);
}

TEST_F(BarRequests, TodayTicksAppendBySequence) {
  tagStockBaseIndex ins = instrument(0, "600000");
  ASSERT_EQ(vexoReqTodayMarketData(&ins, cmd_marketdata, nullptr), 1);
  std::vector<SentRequest> sent = RecordingSender::take();
  ASSERT_EQ(sent.size(), 1u);
  tagReqMarketData request{};
  ASSERT_TRUE(read_record(sent[0].body.data(), sent[0].body.data() + sent[0].body.size(), request));
  EXPECT_EQ(sent[0].body.size(), 28u);
  EXPECT_EQ(sent[0].command, cmd_marketdata);
  EXPECT_EQ(text_field(request.code), "600000");
  EXPECT_EQ(+request.date, kLastTradeDate);
  EXPECT_EQ(+request.sequence, 0u);

  const std::vector<tagMARKETDATABase> first = {stock_tick(tenths(93000), 1001, 100),
                                                stock_tick(tenths(93003), 1002, 300),
                                                stock_tick(tenths(93006), 1000, 600)};
  ASSERT_EQ(recv_ticks(tick_items(first, tagMARKETDATABase{}), 1), 1);
  EXPECT_EQ(ticks_on_disk(kTodayTicks),
            (std::vector<std::string>{tick_line(first[0], 1), tick_line(first[1], 2), tick_line(first[2], 3)}));

  ASSERT_EQ(vexoReqTodayMarketData(&ins, cmd_marketdata, nullptr), 1);
  sent = RecordingSender::take();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(read_record(sent[0].body.data(), sent[0].body.data() + sent[0].body.size(), request));
  EXPECT_EQ(+request.sequence, 3u);

  const std::string before = bytes(kTodayTicks);
  const tagMARKETDATABase fourth = stock_tick(tenths(93009), 1003, 700);
  EXPECT_EQ(recv_ticks(tick_items({fourth}, first[2]), 5), 0) << "a gap after sequence 3";
  EXPECT_EQ(bytes(kTodayTicks), before);
  ASSERT_EQ(recv_ticks(tick_items({fourth}, first[2]), 4), 1);
  EXPECT_EQ(ticks_on_disk(kTodayTicks).back(), tick_line(fourth, 4));

  // An answer from sequence 2 rewrites from record 1, decoded against record 0.
  const tagMARKETDATABase second = stock_tick(tenths(93004), 1005, 350);
  ASSERT_EQ(recv_ticks(tick_items({second}, first[0]), 2), 1);
  const std::vector<std::string> lines = ticks_on_disk(kTodayTicks);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], tick_line(second, 2));
}

TEST_F(BarRequests, TickAnswersRefusedWithoutChange) {
  const std::vector<tagMARKETDATABase> ticks = {stock_tick(tenths(93000), 1001, 100),
                                                stock_tick(tenths(93003), 1002, 300)};
  const std::string items = tick_items(ticks, tagMARKETDATABase{});
  struct Case {
    const char* what;
    std::string items;
    long first;
    int32_t date;
  } cases[] = {
      {"an empty file and a first sequence of 100", items, 100, 0},
      {"a body cut inside the last tick", items.substr(0, items.size() - 1), 1, 0},
      {"a body of three bytes", items.substr(0, 3), 1, 0},
      {"a leading word announcing more than the body", std::string("\x01\xF0\x00\x00", 4) + "xx", 1, 0},
      {"a past day from sequence 2", items, 2, 20240104},
      {"a date after the last trade date", items, 1, 20240108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(recv_ticks(c.items, c.first, c.date), 0);
    EXPECT_EQ(bytes(kTodayTicks), "");
    EXPECT_EQ(bytes("data/SH600000/market/202401/SH600000_20240104.quote"), "");
  }
  tagAnsMarketData h = tick_header(1, 0);
  set_text_field(h.code, "../x");
  EXPECT_EQ(vexoRecvMarketData(&h, nullptr, 0, 1), 0) << "a code that cannot name a file";
}

TEST_F(BarRequests, TicksOfAPastDayAndWithSuffixes) {
  const std::vector<tagMARKETDATABase> ticks = {stock_tick(tenths(93000), 1001, 100),
                                                stock_tick(tenths(93003), 1002, 300)};
  ASSERT_EQ(recv_ticks(tick_items(ticks, tagMARKETDATABase{}, true), 0, 20240104, 1), 1);
  const std::vector<std::string> lines =
      python_records(home() + "data/SH600000/market/202401/SH600000_20240104.quote", 492, "i@1 i@346 i@488");
  EXPECT_EQ(lines, (std::vector<std::string>{std::to_string(ticks[0].time) + " 20240104 1",
                                             std::to_string(ticks[1].time) + " 20240104 2"}));
}

TEST_F(BarRequests, TicksBeyondTheDayAreRefused) {
  std::vector<tagMARKETDATABase> full(5400);
  for (size_t i = 0; i < full.size(); ++i) full[i] = tick(2, tenths(93000), static_cast<int32_t>(i + 1));
  put(kTodayTicks, as_bytes(full));
  const std::string before = bytes(kTodayTicks);
  EXPECT_EQ(recv_ticks(tick_items({stock_tick(tenths(150000), 1000, 1)}, full.back()), 5401), 0);
  EXPECT_EQ(bytes(kTodayTicks), before);
}

// Minute bars labelled with the last tenth of the minute of their slot (SH with the auction).
tagMinuteDataBase minute_bar(int slot) {
  static const int kAuctionStart = 91500;
  int hhmm = 0;
  if (slot < 10) hhmm = kAuctionStart / 100 + slot;
  else if (slot == 10) hhmm = 925;
  else hhmm = 930 + (slot - 11) + ((slot - 11) + 30) / 60 * 40;
  tagMinuteDataBase bar{};
  bar.day_kind = 2;
  bar.time = himmss_to_timestamp(hhmm * 100 + 59) * 10 + 9;
  bar.open = bar.high = bar.low = 1000;
  bar.close = 1000 + slot;
  bar.ref_price = 1000;
  bar.volume = 10 + slot;
  bar.amount = (10 + slot) * 1000;
  return bar;
}

std::string minute_answer(int first_slot, int count, uint8_t open_bar = 0, int32_t date = 0) {
  std::vector<tagMinuteDataBase> bars;
  for (int i = 0; i < count; ++i) bars.push_back(minute_bar(first_slot + i));
  const std::string items = minute_items(bars, first_slot);
  tagAnsMinuteData h{};
  h.market = 0;
  set_text_field(h.code, "600000");
  h.date = date;
  h.first_slot = first_slot;
  h.open_bar = open_bar;
  h.length = static_cast<uint32_t>(items.size());
  return record_bytes(h) + items;
}

int recv_minutes(std::string body) {
  return vexoRecvMinuteData(reinterpret_cast<tagAnsMinuteData*>(body.data()), static_cast<long>(body.size()));
}

TEST_F(BarRequests, TodayMinutesBySlot) {
  tagStockBaseIndex ins = instrument(0, "600000");
  ASSERT_EQ(vexoReqTodayMinuteData(&ins, cmd_minutedata, nullptr), 1);
  const std::vector<SentRequest> sent = RecordingSender::take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body.size(), 30u);

  ASSERT_EQ(recv_minutes(minute_answer(0, 20, 1)), 1);
  std::vector<std::string> lines = python_records(home() + kTodayMinutes, 227, "i@18 q@26 i@66");
  ASSERT_EQ(lines.size(), 19u) << "the open last bar stays out of the file";
  EXPECT_EQ(lines[18], "1018 28 20240105");
  EXPECT_EQ(quote_->GetMinuteNumByStkIndex(0, 0), 20) << "the cache has all 20";

  const std::string before = bytes(kTodayMinutes);
  EXPECT_EQ(recv_minutes(minute_answer(21, 3)), 0) << "a gap after slot 18";
  EXPECT_EQ(recv_minutes(minute_answer(250, 5)), 0) << "slots past the day's 253";
  EXPECT_EQ(recv_minutes(minute_answer(-1, 2)), 0) << "a negative slot";
  std::string cut = minute_answer(19, 2);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(recv_minutes(cut), 0) << "a body shorter than its header says";
  EXPECT_EQ(bytes(kTodayMinutes), before);
  EXPECT_EQ(quote_->GetMinuteNumByStkIndex(0, 0), 20);

  ASSERT_EQ(recv_minutes(minute_answer(19, 3)), 1);
  lines = python_records(home() + kTodayMinutes, 227, "i@18");
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[21], "1021");
}

int recv_daily(const std::vector<tagHistoryData>& bars, int32_t begin, int count_override = -1,
               size_t cut = 0) {
  std::string items = daily_items(bars);
  items.resize(items.size() - cut);
  tagAnsHistorydata h{};
  set_text_field(h.code, "600000");
  h.begin_date = begin;
  const long count = count_override >= 0 ? count_override : static_cast<long>(bars.size());
  return vexoRecvHistoryData(&h, items.data(), static_cast<long>(items.size()), count, begin);
}

TEST_F(BarRequests, DailyBarsMergedAfterTheKeptOnes) {
  tagStockBaseIndex ins = instrument(0, "600000");
  ASSERT_EQ(vexoReqHistoryData(&ins, cmd_historydata, nullptr), 1);
  std::vector<SentRequest> sent = RecordingSender::take();
  ASSERT_EQ(sent.size(), 1u);
  tagReqHistorydata request{};
  ASSERT_TRUE(read_record(sent[0].body.data(), sent[0].body.data() + sent[0].body.size(), request));
  EXPECT_EQ(sent[0].body.size(), 27u);
  EXPECT_EQ(+request.begin_date, 0) << "an empty file asks for everything";
  EXPECT_EQ(+request.end_date, kLastTradeDate);

  put(kDaily, as_bytes(std::vector<tagHistoryData>{daily(20231228, 900), daily(20231229, 901), daily(20240102, 902)}));
  ASSERT_EQ(vexoReqHistoryData(&ins, cmd_historydata, nullptr), 1);
  sent = RecordingSender::take();
  ASSERT_TRUE(read_record(sent[0].body.data(), sent[0].body.data() + sent[0].body.size(), request));
  EXPECT_EQ(+request.begin_date, 20240103);

  ASSERT_EQ(recv_daily({daily(20231229, 1), daily(20240102, 2), daily(20240103, 3)}, 20231229), 1);
  EXPECT_EQ(python_records(home() + kDaily, 122, "I@0 i@21"),
            (std::vector<std::string>{"20231228 900", "20231229 1", "20240102 2", "20240103 3"}));

  const std::string before = bytes(kDaily);
  EXPECT_EQ(recv_daily({daily(20240104, 4), daily(20240105, 5)}, 20240104, -1, 3), 0) << "cut short";
  EXPECT_EQ(recv_daily({daily(20240104, 4)}, 20240104, 2), 0) << "one bar where two are announced";
  EXPECT_EQ(recv_daily({}, 20240104, 0), 1) << "no bars: nothing to do";
  EXPECT_EQ(bytes(kDaily), before);

  ASSERT_EQ(recv_daily({daily(20240104, 4), daily(20240105, 5)}, 20240104), 1);
  ASSERT_EQ(vexoReqHistoryData(&ins, cmd_historydata, nullptr), 0) << "the file reaches the last trade date";
  EXPECT_TRUE(RecordingSender::take().empty());
}

}  // namespace
}  // namespace vexo::dataengine::test
