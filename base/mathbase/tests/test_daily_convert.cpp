// Daily-bar period conversion. Packed record fields are compared as values (+bar.field): the
// test macros take references, which a packed field may not bind.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/mathbase/daily_convert.h"
#include "testing/support.h"

namespace {

tagHistoryData day(uint32_t date, int32_t open, int32_t high, int32_t low, int32_t close,
                   int64_t volume) {
  tagHistoryData bar;
  std::memset(&bar, 0, sizeof bar);
  bar.date = date;
  bar.pre_close = open - 1;
  bar.open = open;
  bar.high = high;
  bar.low = low;
  bar.close = close;
  bar.settle = close + 1;
  bar.volume = volume;
  bar.amount = volume * close;
  bar.total3 = 1;
  bar.total4 = 2;
  bar.total5 = 3;
  return bar;
}

std::vector<tagHistoryData> convert(int32_t period, const std::vector<tagHistoryData>& input,
                                    uint32_t capacity = 64) {
  std::vector<tagHistoryData> output(capacity);
  uint32_t count = 0;
  convert_daily_frequency(period, input.data(), static_cast<uint32_t>(input.size()),
                          output.data(), capacity, &count);
  output.resize(count);
  return output;
}

TEST(DailyConvert, TwoWeeks) {
  std::vector<tagHistoryData> input;
  const uint32_t dates[] = {20140602, 20140603, 20140604, 20140605, 20140606,
                            20140609, 20140610, 20140611, 20140612, 20140613};
  for (int i = 0; i < 10; ++i) input.push_back(day(dates[i], 100 + i, 120 + i, 90 + i, 110 + i, 10));
  const auto weeks = convert(7, input);
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(+weeks[0].date, 20140606u);
  EXPECT_EQ(+weeks[1].date, 20140613u);
  EXPECT_EQ(+weeks[0].open, 100);
  EXPECT_EQ(+weeks[0].pre_close, 99);
  EXPECT_EQ(+weeks[0].close, 114);
  EXPECT_EQ(+weeks[0].settle, 115);
  EXPECT_EQ(+weeks[0].high, 124);
  EXPECT_EQ(+weeks[0].low, 90);
  EXPECT_EQ(+weeks[0].volume, 50);
  EXPECT_EQ(+weeks[0].amount, 10 * (110 + 111 + 112 + 113 + 114));
  EXPECT_EQ(+weeks[0].total5, 15);
  EXPECT_EQ(+weeks[1].open, 105);
}

TEST(DailyConvert, PeriodBoundaries) {
  struct Case {
    int32_t period;
    std::vector<uint32_t> dates;
    std::vector<uint32_t> barDates;  // the last date of each output bar
  };
  const Case cases[] = {
      // A Saturday trading day: the Friday before closed its week, its own week ends on that
      // Friday, so it stands alone.
      {7, {20140606, 20140607, 20140609}, {20140606, 20140607, 20140609}},
      // Sunday belongs to the week that follows it.
      {7, {20140601, 20140602, 20140606}, {20140606}},
      {30, {20140227, 20140228, 20140303}, {20140228, 20140303}},
      {90, {20140331, 20140401}, {20140331, 20140401}},
      {90, {20140101, 20140331, 20140630, 20140701}, {20140331, 20140630, 20140701}},
      {365, {20131231, 20140102, 20141231, 20150105}, {20131231, 20141231, 20150105}},
      // Any other code merges everything.
      {14, {20140101, 20140601, 20150101}, {20150101}},
  };
  for (const Case& c : cases) {
    std::vector<tagHistoryData> input;
    for (uint32_t date : c.dates) input.push_back(day(date, 10, 12, 9, 11, 1));
    const auto output = convert(c.period, input);
    std::vector<uint32_t> got;
    for (const auto& bar : output) got.push_back(+bar.date);
    EXPECT_EQ(got, c.barDates) << "period " << c.period;
  }
}

// A day without trades (open and low 0) joins its week without dragging the low to 0.
TEST(DailyConvert, NoTradeDayKeepsTheLow) {
  std::vector<tagHistoryData> input = {day(20140602, 0, 0, 0, 0, 0),
                                       day(20140603, 100, 120, 95, 110, 5),
                                       day(20140604, 0, 0, 0, 0, 0)};
  const auto week = convert(7, input);
  ASSERT_EQ(week.size(), 1u);
  EXPECT_EQ(+week[0].open, 100);
  EXPECT_EQ(+week[0].low, 95);
  EXPECT_EQ(+week[0].high, 120);
}

// A bar dated 0 is left out and does not keep the next week in the current bar.
TEST(DailyConvert, UndatedBarBetweenWeeks) {
  std::vector<tagHistoryData> input = {day(20140605, 10, 12, 9, 11, 1), day(0, 50, 60, 40, 55, 7),
                                       day(20140609, 20, 22, 19, 21, 2)};
  const auto weeks = convert(7, input);
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(+weeks[0].volume, 1);
  EXPECT_EQ(+weeks[1].date, 20140609u);
  EXPECT_EQ(+weeks[1].volume, 2);
}

TEST(DailyConvert, CapacityEmptyInputAndConvertingTwice) {
  std::vector<tagHistoryData> input;
  for (uint32_t d = 1; d <= 28; ++d) input.push_back(day(20140100 + d, 10, 12, 9, 11, 1));
  std::vector<tagHistoryData> output(6);
  std::memset(output.data(), 0x5A, output.size() * sizeof(tagHistoryData));
  uint32_t count = 0;
  convert_daily_frequency(7, input.data(), 28, output.data(), 3, &count);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(+output[1].date, 20140104u);  // a Saturday
  EXPECT_EQ(+output[2].date, 20140110u);
  for (int k = 3; k < 6; ++k) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&output[k]);
    for (std::size_t i = 0; i < sizeof(tagHistoryData); ++i) ASSERT_EQ(bytes[i], 0x5A);
  }
  // The same conversion again gives the same bars (each output bar is rebuilt from zero).
  std::vector<tagHistoryData> again = output;
  convert_daily_frequency(7, input.data(), 28, again.data(), 3, &count);
  EXPECT_EQ(std::memcmp(again.data(), output.data(), 3 * sizeof(tagHistoryData)), 0);
  // An empty input leaves the count as it was.
  count = 99;
  convert_daily_frequency(7, input.data(), 0, output.data(), 6, &count);
  EXPECT_EQ(count, 99u);
}

// Week, month, quarter and year groups over 1990-2040 against Python's calendar. Python picks
// the trading days (most weekdays, a few weekend days) and groups them: weeks run Sunday to
// Saturday and a Saturday stands alone; months, quarters and years by the calendar.
TEST(DailyConvert, CalendarGroupsMatchPython) {
  const char* script = R"(
import datetime, random
random.seed(20240105)
d, end = datetime.date(1990, 1, 1), datetime.date(2040, 12, 31)
dates = []
while d <= end:
    if random.random() < (0.8 if d.weekday() < 5 else 0.1):
        dates.append(d)
    d += datetime.timedelta(days=1)

def week(x):
    if x.weekday() == 5:
        return ('saturday', x)
    return ('week', x - datetime.timedelta(days=(x.weekday() + 1) % 7))

keys = [week, lambda x: (x.year, x.month), lambda x: (x.year, (x.month - 1) // 3),
        lambda x: x.year]
print(' '.join(x.strftime('%Y%m%d') for x in dates))
for key in keys:
    groups = []
    for x in dates:
        if groups and groups[-1][0] == key(x):
            groups[-1][1].append(x)
        else:
            groups.append((key(x), [x]))
    print(' '.join('%s:%d' % (g[1][-1].strftime('%Y%m%d'), len(g[1])) for g in groups))
)";
  const auto result = vexo::testing::run_python(script);
  ASSERT_EQ(result.exit_code, 0);
  std::istringstream lines(result.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  std::vector<tagHistoryData> input;
  {
    std::istringstream words(line);
    uint32_t date;
    while (words >> date) input.push_back(day(date, 10, 12, 9, 11, 1));
  }
  ASSERT_GT(input.size(), 10000u);
  for (int32_t period : {7, 30, 90, 365}) {
    ASSERT_TRUE(std::getline(lines, line));
    std::vector<std::string> expected;
    {
      std::istringstream words(line);
      std::string word;
      while (words >> word) expected.push_back(word);
    }
    const auto output = convert(period, input, static_cast<uint32_t>(input.size()));
    std::vector<std::string> got;
    for (const auto& bar : output) {
      got.push_back(std::to_string(bar.date) + ":" + std::to_string(bar.volume));
    }
    ASSERT_EQ(got.size(), expected.size()) << "period " << period;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], expected[i]) << "period " << period << " bar " << i;
    }
  }
}

}  // namespace
