// Conversion of queue elements into the consumer's records: the fields taken from each raw
// record, the futures-only fields, stale and unknown records, and end markers.
#include <cstring>

#include "data/dataengine/tests/data_processor_fixture.h"

namespace vexo::dataengine::processor_test {
namespace {

class ConvertTest : public ProcessorTest {
 protected:
  void SetUp() override {
    ProcessorTest::SetUp();
    add(request("R", 0, "SH600000"));
  }
  template <class Record>
  int32_t convert(ans_sub_quote_data&& e, Record& out) {
    return convert(e, out);
  }
  template <class Record>
  int32_t convert(ans_sub_quote_data& e, Record& out) {
    std::memset(&out, 0, sizeof out);
    return processor_->ConvertQuoteData(e, &out);
  }
};

TEST_F(ConvertTest, TickFieldsForStocksAndFutures) {
  tagMARKETDATABase raw;
  std::memset(&raw, 0, sizeof raw);
  raw.day_kind = 1;
  raw.time = himmssms_to_timestamp(2105301);
  raw.trade_date = kDate;
  raw.pre_close = 100;
  raw.last = 250;
  raw.average = 2345;
  for (int i = 0; i < 10; ++i) {
    raw.bid_volume[i] = (int64_t{1} << 32) + 10 + i;  // the low 32 bits are taken
    raw.bid_price[i] = 200 - i;
    raw.ask_volume[i] = 20 + i;
    raw.ask_price[i] = 300 + i;
  }
  raw.volume = 7000;
  raw.amount = 8000;
  raw.current_volume = 55;
  raw.volume_changed = 1;
  raw.side = 1;
  raw.status = 9;
  raw.inner_volume = 11;
  raw.outer_volume = 12;
  raw.pre_settle = 400;
  raw.third_figure = 77;
  raw.future.open_interest = 88;
  std::memset(raw.future.text1, 'a', sizeof raw.future.text1);  // 15 bytes, no terminator
  std::memcpy(raw.future.text2, "ok", 3);
  raw.future.text2_value = 500;

  struct Case {
    const char* code;
    double scale;
    bool futures;
  };
  for (const Case& c : {Case{"SH600000", 100.0, false}, Case{"SQcu2401", 1.0, true}}) {
    ans_sub_quote_data e = processor_->Element(0, "R", c.code, &raw, sizeof raw, 0);
    tagAnsCPlusSubQuoteTick out;
    ASSERT_EQ(convert(e, out), 1) << c.code;
    EXPECT_TRUE(e.pData == nullptr) << "the raw block is given back";
    EXPECT_STREQ(out.szName, "R");
    EXPECT_STREQ(out.szCode, c.code);
    EXPECT_EQ(+out.nDate, kDate);
    EXPECT_EQ(+out.nDayKind, 1);
    EXPECT_EQ(+out.nTime, 2105301);
    EXPECT_DOUBLE_EQ(+out.dPrice[0], 100 / c.scale);
    EXPECT_DOUBLE_EQ(+out.dPrice[4], 250 / c.scale);
    EXPECT_DOUBLE_EQ(+out.dPriceTenths, 234.5 / c.scale);
    EXPECT_EQ(+out.nDepthVolume1[4], 14);
    EXPECT_DOUBLE_EQ(+out.dDepthPrice1[4], 196 / c.scale);
    EXPECT_EQ(+out.nDepthVolume2[0], 20);
    EXPECT_DOUBLE_EQ(+out.dDepthPrice2[0], 300 / c.scale);
    EXPECT_EQ(+out.llExtra1, 55);
    EXPECT_EQ(+out.llExtra2[0], 7000);
    EXPECT_EQ(+out.llExtra2[1], 8000);
    EXPECT_EQ(+out.nExtra1, 1);
    EXPECT_EQ(+out.llExtra3[1], 12);
    EXPECT_EQ(+out.cExtra1, 9);
    EXPECT_EQ(+out.nExtra2, c.futures ? 77 : 0);
    EXPECT_EQ(+out.nExtra3, c.futures ? 88 : 0);
    EXPECT_DOUBLE_EQ(+out.dExtra1, c.futures ? 400.0 : 0.0);
    EXPECT_EQ(std::string(out.szExtra1), c.futures ? std::string(15, 'a') : std::string());
    EXPECT_STREQ(out.szExtra2, c.futures ? "ok" : "");
    EXPECT_DOUBLE_EQ(+out.dExtra2, c.futures ? 500.0 : 0.0);
  }
}

TEST_F(ConvertTest, MinuteAndDailyFields) {
  tagMinuteDataBase minute;
  std::memset(&minute, 0, sizeof minute);
  minute.day_kind = 2;
  minute.time = himmssms_to_timestamp(1031599);
  minute.trade_date = kDate;
  minute.ref_price = 1000;
  minute.open = 1010;
  minute.close = 1020;
  minute.average = 10150;
  minute.volume = 1;
  minute.total_amount = 2;
  minute.total_volume = 3;
  minute.amount = 4;
  minute.status = 6;
  minute.pre_settle = 990;
  tagAnsCPlusSubQuoteMinute m;
  ASSERT_EQ(convert(processor_->Element(1, "R", "SH600000", &minute, sizeof minute, 0), m), 1);
  EXPECT_EQ(+m.nTime, 1031599);
  EXPECT_DOUBLE_EQ(+m.dPrice[0], 10.0);
  EXPECT_DOUBLE_EQ(+m.dPrice[1], 10.1);
  EXPECT_DOUBLE_EQ(+m.dPrice[4], 10.2);
  EXPECT_DOUBLE_EQ(+m.dPriceTenths, 10.15);
  EXPECT_EQ(+m.llValue[0], 1);
  EXPECT_EQ(+m.llValue[1], 2);
  EXPECT_EQ(+m.llValue[2], 3);
  EXPECT_EQ(+m.llValue[3], 4);
  EXPECT_EQ(+m.cExtra1, 6);
  EXPECT_DOUBLE_EQ(+m.dExtra1, 0.0) << "a stock has no futures fields";

  tagHistoryData daily;
  std::memset(&daily, 0, sizeof daily);
  daily.date = kDate;
  daily.pre_close = 5;
  daily.further_price = 30;
  daily.volume = 90;
  daily.amount = 82;
  daily.pre_settle = 29;
  daily.pre_open_interest = 37;
  daily.future.open_interest = 41;
  std::memcpy(daily.future.text2, "t2", 3);
  tagAnsCPlusSubQuoteDaily d;
  ASSERT_EQ(convert(processor_->Element(2, "R", "SQcu2401", &daily, sizeof daily, 0), d), 1);
  EXPECT_EQ(+d.nDate, kDate);
  EXPECT_DOUBLE_EQ(+d.dPrice[0], 5.0);
  EXPECT_DOUBLE_EQ(+d.dPrice[5], 30.0);
  EXPECT_EQ(+d.llValue[0], 90);
  EXPECT_EQ(+d.llValue[1], 82);
  EXPECT_EQ(+d.nExtra2, 37);
  EXPECT_EQ(+d.nExtra3, 41);
  EXPECT_DOUBLE_EQ(+d.dExtra1, 29.0);
  EXPECT_STREQ(d.szExtra2, "t2");
}

TEST_F(ConvertTest, StaleUnknownAndEndMarkerElements) {
  FeedProcessor& p = *processor_;
  tagAnsCPlusSubQuoteTick out;
  EXPECT_EQ(convert(p.Tick("R", "SH600000", kDate, 930010), out), 1);
  EXPECT_EQ(convert(p.Tick("R", "SH600000", kDate, 930010), out), 0) << "identical tick";
  EXPECT_EQ(convert(p.Tick("R", "SH600000", kDate, 930005), out), 0) << "older tick";
  EXPECT_EQ(convert(p.Tick("R", "SZ000001", kDate, 930005), out), 1) << "positions are per code";

  // An unknown instrument is dropped and leaves the published position alone.
  const auto before = p.Current();
  EXPECT_EQ(convert(p.Tick("R", "SH999999", kDate, 1400000), out), 0);
  EXPECT_EQ(p.Current().nTime, before.nTime);

  tagAnsCPlusSubQuoteDaily daily;
  EXPECT_EQ(convert(p.Daily("R", "SH600000", kDate), daily), 1);
  EXPECT_EQ(convert(p.Daily("R", "SH600000", kDate), daily), 0) << "daily bars compare by date";
  EXPECT_EQ(p.Current().nDayKind, 4);
  EXPECT_EQ(p.Current().nTime, 863999);

  ans_sub_quote_data marker{};
  set_text_field(marker.szName, "R");
  marker.bOver = 1;
  tagAnsCPlusSubQuoteMinute empty;
  std::memset(&empty, 0xFF, sizeof empty);
  EXPECT_EQ(processor_->ConvertQuoteData(marker, &empty), 1);
  EXPECT_STREQ(empty.szName, "R");
  EXPECT_EQ(empty.szCode[0], 0);
  EXPECT_EQ(+empty.nDate, 0);

  ans_sub_quote_data dropped = p.Tick("R", "SH600000", kDate, 940000);
  EXPECT_EQ(processor_->ConvertQuoteData(dropped, static_cast<tagAnsCPlusSubQuoteTick*>(nullptr)), 0);
  EXPECT_TRUE(dropped.pData == nullptr);
}

// A code listed by two requests reaches both: each request keeps its own published position.
TEST_F(ConvertTest, ACodeInTwoRequestsReachesBoth) {
  FeedProcessor& p = *processor_;
  add(request("Q", 100, "SZ000001,SH600000"));
  tagAnsCPlusSubQuoteDaily daily;
  EXPECT_EQ(convert(p.Daily("R", "SH600000", kDate), daily), 1);
  EXPECT_EQ(convert(p.Daily("Q", "SH600000", kDate), daily), 1) << "the second request's copy";
  EXPECT_STREQ(daily.szName, "Q");
  EXPECT_EQ(convert(p.Daily("Q", "SH600000", kDate), daily), 0) << "still once per request";
  EXPECT_EQ(convert(p.Daily("R", "SH600000", kDate), daily), 0);
  tagAnsCPlusSubQuoteTick tick;
  EXPECT_EQ(convert(p.Tick("R", "SH600000", kDate, 930010), tick), 1);
  EXPECT_EQ(convert(p.Tick("Q", "SH600000", kDate, 930010), tick), 1);
  EXPECT_EQ(convert(p.Tick("Q", "SH600000", kDate, 930010), tick), 0);
}

TEST_F(ConvertTest, BarClosingMinutesPerMarketAndFrequency) {
  struct Case {
    int32_t market, frequency, hhmm;
    bool closes;
  };
  const Case cases[] = {
      {0, 1, 1234, true},    {0, 0, 1234, true},    {0, 100, 1234, true},
      {0, 60, 925, true},    {0, 60, 1030, true},   {0, 60, 1031, false},
      {0, 60, 1500, true},   {0, 5, 935, true},     {0, 5, 933, false},
      {0, 5, 926, false},    {3, 60, 1100, true},   {3, 60, 1130, false},
      {6, 60, 0, true},      {6, 60, 230, true},    {6, 60, 2130, false},
      {0, 7, 935, false},    {0, 45, 1130, false}, {9, 5, 935, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FeedProcessor::check_valid_tradetime_from_market_frequency(c.market, c.frequency, c.hhmm),
              c.closes)
        << c.market << " " << c.frequency << " " << c.hhmm;
  }
}

TEST_F(ConvertTest, ExpectedCodesOfAMinuteFollowTheWindow) {
  tagCPlusSubscribeQuote window = request("W", 1, "SH600000,SZ000001");
  window.nBeginDayKind = window.nEndDayKind = 2;
  window.nBeginTime = 100000;
  window.nEndTime = 103000;
  add(window);
  add(request("F", 5, "SQcu2401", 20240103));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  struct Case {
    int32_t date, time;  // HHMMSSt
    int32_t expected;
  };
  const Case cases[] = {
      {kDate, 1000000, 2},     // window start
      {kDate, 1030000, 2},     // window end
      {kDate, 1400000, 0},     // after the window
      {kDate, 930000, 0},      // before it
      {20240103, 1035000, 1},  // the futures request closes a 5-minute bar at 10:35
      {20240103, 1033000, 0},  // not a closing minute
      {20240106, 1035000, 0},  // after the last trade date
  };
  for (const Case& c : cases) {
    EXPECT_EQ(processor_->GetCurMinuteQuoteDataCount(c.date, 2, c.time), c.expected)
        << c.date << " " << c.time;
  }
}

}  // namespace
}  // namespace vexo::dataengine::processor_test
