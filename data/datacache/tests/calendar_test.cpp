// The trade calendar against the Shanghai Stock Exchange's 2024 trading days, written as a
// trading.day file by Python from the published holiday closures; the small calendar cases;
// a calendar that ends before today; calendar-day arithmetic against Python's datetime.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "data/datacache/tests/datacache_fixture.h"
#include "platform/kernel/kernel.h"
#include "testing/support.h"

namespace vexo::datacache::test {
namespace {

// 2024 trading days of the exchange: every weekday except the published closures. Make-up
// working days that fall on a weekend (Feb 4, Feb 18, Apr 7, Apr 28, May 11, Sep 14, Sep 29,
// Oct 12) are no trading days: the exchange never trades on a weekend.
constexpr const char* kTradingDayScript = R"PY(
import datetime, sys
closed = set()
def close(first, last):
    d = first
    while d <= last:
        closed.add(d)
        d += datetime.timedelta(days=1)
D = datetime.date
close(D(2024, 1, 1), D(2024, 1, 1))      # New Year
close(D(2024, 2, 9), D(2024, 2, 17))     # Spring Festival
close(D(2024, 4, 4), D(2024, 4, 6))      # Qingming
close(D(2024, 5, 1), D(2024, 5, 5))      # Labour Day
close(D(2024, 6, 10), D(2024, 6, 10))    # Dragon Boat
close(D(2024, 9, 16), D(2024, 9, 17))    # Mid-Autumn
close(D(2024, 10, 1), D(2024, 10, 7))    # National Day
with open(sys.argv[1], 'w', newline='') as f:
    d = D(2024, 1, 1)
    while d.year == 2024:
        if d.weekday() < 5 and d not in closed:
            f.write(d.strftime('%Y%m%d') + '\r\n')
        d += datetime.timedelta(days=1)
)PY";

class Calendar2024 : public test::PublishedStore {
 protected:
  void SetUp() override {
    PublishedStore::SetUp();
    const std::string file = dir_.file("trading.day");
    ASSERT_EQ(testing::run_python(kTradingDayScript, {file}).exit_code, 0);
    std::istringstream lines(testing::read_file(file));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) days_.push_back(std::stoi(line));
    }
    quote().AddTradeDate(MARKET_SH, static_cast<int32_t>(days_.size()), days_.data());
  }
  int32_t pre(int32_t date, int32_t n) {
    int32_t out = -1;
    quote().GetPreTradeDate(MARKET_SH, date, out, n);
    return out;
  }
  int32_t next(int32_t date, int32_t n) {
    int32_t out = -1;
    quote().GetNextTradeDate(MARKET_SH, date, out, n);
    return out;
  }
  std::vector<int32_t> between(int32_t from, int32_t to, int32_t with_end, int32_t capacity = 64) {
    std::vector<int32_t> out(static_cast<std::size_t>(capacity), 0);
    int32_t count = -1;
    quote().GetTradeDate(MARKET_SH, from, to, out.data(), capacity, count, with_end);
    out.resize(static_cast<std::size_t>(count));
    return out;
  }

  testing::TempDir dir_;
  std::vector<int32_t> days_;
};

TEST_F(Calendar2024, HasTheYearsTradingDays) {
  EXPECT_EQ(days_.size(), 242u);
  EXPECT_EQ(days_.front(), 20240102);
  EXPECT_EQ(days_.back(), 20241231);
}

TEST_F(Calendar2024, PreviousAndNextAcrossTheHolidayWeeks) {
  struct Case {
    int32_t date;
    int32_t n;
    int32_t previous;
    int32_t next;
  };
  const Case cases[] = {
      // Spring Festival: closed Feb 9 to 17; Feb 18 a Sunday.
      {20240208, 1, 20240207, 20240219},
      {20240219, 1, 20240208, 20240220},
      {20240212, 1, 20240208, 20240219},
      {20240218, 1, 20240208, 20240219},
      {20240218, 0, 20240208, 20240219},
      {20240219, 0, 20240219, 20240219},
      {20240219, 2, 20240207, 20240221},
      {20240204, 1, 20240202, 20240205},  // a Sunday make-up day does not trade
      {20240210, 3, 20240206, 20240221},
      // Qingming: closed Apr 4 to 6; Apr 7 a Sunday.
      {20240407, 1, 20240403, 20240408},
      // National Day: closed Oct 1 to 7; Sep 29 and Oct 12 weekend make-up days.
      {20240930, 1, 20240927, 20241008},
      {20241008, 1, 20240930, 20241009},
      {20241003, 1, 20240930, 20241008},
      {20241003, 3, 20240926, 20241010},
      {20240929, 1, 20240927, 20240930},
      {20241012, 1, 20241011, 20241014},
      // The ends of the calendar clamp.
      {20240102, 1, 20240102, 20240103},
      {20240101, 1, 20240102, 20240102},
      {20231225, 3, 20240102, 20240104},
      {20241231, 1, 20241230, 20241231},
      {20241231, 5, 20241224, 20241231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date) + " n=" + std::to_string(c.n));
    EXPECT_EQ(pre(c.date, c.n), c.previous);
    EXPECT_EQ(next(c.date, c.n), c.next);
  }
}

TEST_F(Calendar2024, DaysBetweenAcrossTheHolidayWeeks) {
  EXPECT_EQ(between(20240205, 20240223, 1),
            (std::vector<int32_t>{20240205, 20240206, 20240207, 20240208, 20240219, 20240220, 20240221,
                                  20240222, 20240223}));
  EXPECT_EQ(between(20240926, 20241010, 0),
            (std::vector<int32_t>{20240926, 20240927, 20240930, 20241008, 20241009}));
  EXPECT_EQ(between(20241001, 20241007, 1), std::vector<int32_t>{});  // the closed week
  EXPECT_EQ(between(20241001, 20241008, 1), std::vector<int32_t>{20241008});
  EXPECT_EQ(between(20240205, 20240223, 1, 3), (std::vector<int32_t>{20240205, 20240206, 20240207}));

  struct Case {
    int32_t from;
    int32_t to;
    int32_t mode;
    int32_t result;
    int32_t out;
  };
  const Case counts[] = {
      {20240208, 20240219, 0, 1, 2},  {20240208, 20240219, 1, 1, 1},
      {20240208, 20240219, 2, 1, 10}, {20240930, 20241008, 0, 1, 2},
      {20240930, 20241003, 0, 1, 2},  // `to` closed: counts to the next trading day
      {20240102, 20241231, 0, 1, 242}, {20240930, 20241008, 2, 1, 7},
      {20241003, 20241008, 0, 0, -9},  // `from` closed
      {20240208, 20250102, 0, 0, -9},  // `to` after the calendar
      {20240208, 20240219, 3, 0, -9},
  };
  for (const Case& c : counts) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + " mode " + std::to_string(c.mode));
    int32_t out = -9;
    EXPECT_EQ(quote().GetNumBetweenDate(MARKET_SH, c.from, c.to, out, c.mode), c.result);
    EXPECT_EQ(out, c.out);
  }
}

TEST_F(Calendar2024, ACalendarThatEndsBeforeTodayClamps) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int32_t today = now.wYear * 10000 + now.wMonth * 100 + now.wDay;
  ASSERT_GT(today, 20241231);
  EXPECT_EQ(pre(today, 1), 20241231);
  EXPECT_EQ(pre(today, 0), 20241231);
  EXPECT_EQ(pre(today, 2), 20241230);
  EXPECT_EQ(next(today, 1), 20241231);
  EXPECT_EQ(quote().BinSearch(MARKET_SH, today, 0), -2);
  EXPECT_EQ(between(20241220, today, 1),
            (std::vector<int32_t>{20241220, 20241223, 20241224, 20241225, 20241226, 20241227, 20241230,
                                  20241231}));
  EXPECT_EQ(between(20241220, today, 0).size(), 7u);
  EXPECT_EQ(between(20250102, today, 1), std::vector<int32_t>{});
  int32_t latest = -1;
  EXPECT_EQ(quote().GetLatestTradeDate(MARKET_SH, today, latest, 0), 0);
  EXPECT_EQ(latest, -1);
}

TEST_F(PublishedStore, SmallCalendarSearches) {
  const int32_t dates[] = {20150108, 20150105, 20150106, 20150105};  // unsorted, repeated
  quote().AddTradeDate(MARKET_SZ, 4, dates);
  struct Case {
    int32_t date;
    int32_t mode;
    int32_t index;
  };
  const Case searches[] = {
      {20150107, 1, 2},  {20150107, 0, 1},  {20150107, -1, -1}, {20150104, 1, -2},
      {20150109, 0, -2}, {20150109, -1, -2}, {20150105, -1, 0},  {20150108, 1, 2},
  };
  for (const Case& c : searches) {
    EXPECT_EQ(quote().BinSearch(MARKET_SZ, c.date, c.mode), c.index) << c.date << " mode " << c.mode;
  }
  int32_t out = 0;
  EXPECT_EQ(quote().GetLatestTradeDate(MARKET_SZ, 20150105, out, 0), 1);
  EXPECT_EQ(out, 20150105);
  EXPECT_EQ(quote().GetLatestTradeDate(MARKET_SZ, 20150107, out, 0), 1);
  EXPECT_EQ(out, 20150106);
  std::vector<int32_t> range(8);
  int32_t count = 0;
  quote().GetTradeDate(MARKET_SZ, 20150105, 20150108, range.data(), 8, count, 0);
  EXPECT_EQ(count, 2);
  quote().GetTradeDate(MARKET_SZ, 20150105, 20150108, range.data(), 8, count, 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(range[2], 20150108);

  // An empty calendar and slots outside the store answer without reading anything.
  EXPECT_EQ(quote().BinSearch(MARKET_ZJ, 20150105, 0), -1);
  out = -5;
  quote().GetPreTradeDate(MARKET_ZJ, 20150105, out, 1);
  EXPECT_EQ(out, 0);
  quote().GetNextTradeDate(31, 20150105, out, 1);
  EXPECT_EQ(out, 0);
  quote().GetTradeDate(-1, 20150105, 20150108, range.data(), 8, count, 1);
  EXPECT_EQ(count, 0);
}

TEST_F(PublishedStore, AtMostNineThousandDatesTheLatestKept) {
  std::vector<int32_t> dates;
  for (int32_t i = 0; i < 9100; ++i) dates.push_back(vexoQuoteData::getPreNaturalDay(20241231, 9099 - i));
  quote().AddTradeDate(MARKET_SH, static_cast<int32_t>(dates.size()), dates.data());
  EXPECT_EQ(quote().BinSearch(MARKET_SH, 20241231, -1), kMaxTradeDates - 1);
  EXPECT_EQ(quote().BinSearch(MARKET_SH, dates[99], -1), -2);
  EXPECT_EQ(quote().BinSearch(MARKET_SH, dates[100], -1), 0);
}

TEST(NaturalDays, CivilArithmeticMatchesPythonAcrossTheDaylightSavingYears) {
  // Every day of 1985 to 1992 (Asia/Shanghai kept daylight saving time 1986 to 1991) and of a
  // few leap-year edges, one day and 45 days back, and 10 days forward.
  constexpr const char* kScript = R"PY(
import datetime
D = datetime.date
days = [D(1985, 1, 1) + datetime.timedelta(days=i) for i in range((D(1993, 1, 1) - D(1985, 1, 1)).days)]
days += [D(1900, 3, 1), D(2000, 3, 1), D(2024, 3, 1), D(2100, 3, 1), D(9999, 12, 31), D(1900, 1, 1)]
for d in days:
    for n in (1, 45, -10):
        try:
            r = (d - datetime.timedelta(days=n)).strftime('%Y%m%d')
        except OverflowError:
            r = '0'
        if d.year == 1900 and d.month == 1 and n > 0:
            pass
        print(d.strftime('%Y%m%d'), n, r)
)PY";
  const testing::RunResult python = testing::run_python(kScript);
  ASSERT_EQ(python.exit_code, 0);
  std::istringstream lines(python.out);
  int32_t date = 0;
  int32_t n = 0;
  int32_t expected = 0;
  int checked = 0;
  while (lines >> date >> n >> expected) {
    if (expected == 0) continue;  // beyond year 9999
    ASSERT_EQ(vexoQuoteData::getPreNaturalDay(date, n), expected) << date << " n=" << n;
    ++checked;
  }
  EXPECT_GT(checked, 8000);

  struct Case {
    int32_t date;
    int32_t n;
    int32_t result;
  };
  const Case cases[] = {
      {0, 5, 19800101},        {20240315, 0, 20240315}, {20241301, 1, 0}, {20230229, 1, 0},
      {18991231, 1, 0},        {20240100, 1, 0},        {20240431, 1, 0}, {-20240101, 1, 0},
      {20240229, -366, 20250301},
  };
  for (const Case& c : cases) EXPECT_EQ(vexoQuoteData::getPreNaturalDay(c.date, c.n), c.result) << c.date;
}

TEST_F(PublishedStore, StubsSayTheyHaveNoData) {
  EXPECT_FALSE(quote().CheckTradingDate(MARKET_SH, 20240102));
  EXPECT_EQ(quote().GetTradeDaysByLongSymbol(u"SH600000", 20240101, 20241231), -1);
  EXPECT_EQ(quote().GetLastDateByLongSymbol(u"SH600000"), -1);
  EXPECT_TRUE(is_invalid_value(quote().GetPriceReturnByLongSymbol(u"SH600000", 20240102)));
  EXPECT_EQ(quote().GetFirstDateByLongSymbol(u"SH600000"), 19900102);
}

}  // namespace
}  // namespace vexo::datacache::test
