// Source to shown bars (price adjustment, period conversion), the window and the pane lines of a
// rebuild, and the series alignment step.
#include <cmath>
#include <type_traits>

#include "base/calculation/vexo_calc_formula.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "base/mathbase/daily_convert.h"
#include "base/mathbase/minute_convert.h"
#include "ui/windowbase/history/history_convert.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// Checks each step of a rebuild against a reference worked out apart from the chart: exact
// fractions in Python for adjusted prices, the base library for longer periods, and the formulas
// themselves for the pane lines. ShownSeries fills the chart's source arrays and keeps its own
// copy of the daily bars. Tests then set the period, adjustment mode and first shown bar, which
// have to be in place before ResetData rebuilds the shown series, the window and the lines.
// shown() is the shortcut that runs only the conversion from source to shown bars.
TEST(HistoryAdjustPrice, TruncatesAfterAllowingForRepresentationError) {
  struct Case {
    int32_t price;
    double factor;
    int32_t expected;
  };
  // The cut is toward zero on both sides: 13 * 0.5 = 6.5 gives 6 and -6.5 gives -6. 333 * 0.3 =
  // 99.9 must stay 99, so the allowance has to be far smaller than a tenth. Products beyond the
  // 32-bit range, such as 8,000,000,000, stop at the nearest limit instead of wrapping.
  const Case cases[] = {
      {290, 0.1, 29}, {13, 0.5, 6}, {-13, 0.5, -6}, {1000, 0.7, 700}, {333, 0.3, 99},
      {7, 1.0 / 3.0, 2}, {0, 0.25, 0}, {2000000000, 4.0, INT32_MAX}, {-2000000000, 4.0, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(history_adjust_price(c.price, c.factor), c.expected);
  }
}

// Five days of one-minute bars of market 0 (09:30 to 11:30 and 13:00 to 15:00).
std::vector<tagMinuteDataBase> minute_days(const std::vector<int32_t>& days) {
  std::vector<tagMinuteDataBase> out;
  // Runs on across the days, so the wave does not start again each morning.
  int n = 0;
  for (int32_t day : days) {
    for (int m = 0; m < 240; ++m) {
      // A bar carries the minute at which it ends: m = 0 is 571 (09:31), 119 is 690 (11:30), 120
      // is 781 (13:01) and 239 is 900 (15:00).
      const int minute = m < 120 ? 9 * 60 + 31 + m : 13 * 60 + 1 + (m - 120);
      tagMinuteDataBase b{};
      b.day_kind = 2;
      // Minutes to tenths of a second, so 09:31 is 571 * 600 = 342600.
      b.time = minute * 600;
      b.trade_date = day;
      const int32_t mid = 1000 + static_cast<int32_t>(60 * std::sin(n / 17.0)) + n / 30;
      b.open = mid - 2;
      // The high is at least mid + 5 and the low at most mid - 6, so open and close are inside the
      // range for each n.
      b.high = mid + 5 + n % 3;
      b.low = mid - 6 - n % 4;
      b.close = mid + 1;
      b.ref_price = 1000;
      b.volume = 100 + n % 50;
      b.amount = b.volume * mid;
      out.push_back(b);
      ++n;
    }
  }
  return out;
}

// source_ is the untouched reference for what is copied into the chart's m_daySrc, and its index
// is the bar number that the adjustment events use.
class ShownSeries : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make();
    show_instrument(chart_, instrument());
    for (int32_t d : calendar_) {
      if (d < 20150101 || d >= kLastTradeDate) continue;
      const int32_t i = static_cast<int32_t>(source_.size());
      // A wave with a trend, so that every formula has something to show.
      const int32_t mid = 1000 + i / 4 + static_cast<int32_t>(150 * std::sin(i / 23.0));
      // The changing parts only widen the range, so the high stays above the open and close and
      // the low below them.
      source_.push_back(bar(static_cast<uint32_t>(d), mid - 3, mid + 12 + i % 7, mid - 11 - i % 5, mid + 4,
                            1000 + (i * 37) % 900));
    }
    // Stops the setup before the copy if the calendar gives more than 9000 bars, which is also the
    // room shown() and the conversions allow.
    ASSERT_LE(source_.size(), 9000u);
    std::copy(source_.begin(), source_.end(), chart_->m_daySrc);
    chart_->m_daySrcCount = static_cast<int32_t>(source_.size());
  }

  // Adjustment events of the instrument as the finance store keeps them.
  void set_events(const std::vector<std::pair<int32_t, double>>& events) {
    // finance_ owns the store and the global _dataFinance only points to it, so the store has to
    // live as long as the chart may look up events.
    finance_ = std::make_unique<vexoFinanceData>();
    _dataFinance = finance_.get();
    std::vector<tagStockSeedData> records;
    for (auto [date, factor] : events) {
      tagStockSeedData r{};
      r.market = 0;
      vexo::set_text_field(r.code, "600000");
      r.date = date;
      r.first_factor = factor;
      // The second factor is the reciprocal of the first, so an event of 2.0 carries 0.5 for the
      // other direction.
      r.second_factor = 1.0 / factor;
      records.push_back(r);
    }
    finance_->setStockSeed(records.data(), static_cast<int32_t>(records.size()));
  }

  // Converts into a local buffer with the period and adjustment mode now set on the chart. No
  // ResetData is needed, but a change of either field shows only in the next call.
  std::vector<tagHistoryData> shown() {
    int32_t n = 0;
    std::vector<tagHistoryData> out(9000);
    chart_->SourceToShowData(chart_->m_stock, chart_->m_daySrc, out.data(), chart_->m_daySrcCount, n);
    out.resize(static_cast<size_t>(n));
    return out;
  }

  std::vector<tagMinuteDataBase> load_five_minutes(const std::vector<int32_t>& days);

  // Events at bars 10, 21, 40 and 41: both adjusting modes halve bars 10 to 20 and scale bar 40,
  // the only bar of its period, by 0.3; the other periods' factors multiply to 1.
  void set_four_events() {
    // The four factors multiply to 1, so one expected result serves both modes. For bars 10 to 20
    // the later events give 0.5 * (1 / 0.3) * 0.3 = 0.5, and the reciprocal of the event at bar 10
    // is 1 / 2.0 = 0.5 as well. For bar 40 both ways give 0.3.
    set_events({{static_cast<int32_t>(source_[10].date), 2.0},
                {static_cast<int32_t>(source_[21].date), 0.5},
                {static_cast<int32_t>(source_[40].date), 1.0 / 0.3},
                {static_cast<int32_t>(source_[41].date), 0.3}});
  }
  std::vector<tagHistoryData> python_adjusted(int mode) const;

  vexoHistoryChart* chart_ = nullptr;
  std::vector<tagHistoryData> source_;
  std::unique_ptr<vexoFinanceData> finance_;
};

TEST_F(ShownSeries, ForwardAndBackwardAdjustmentScaleTheBarsOfEachPeriod) {
  // Events at bars 10, 21, 40 and 41: both modes halve bars 10 to 20 and scale bar 40, the only
  // bar of its period, by 0.3; the other periods' factors multiply to 1.
  set_four_events();
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    chart_->m_fuquanMode = mode;
    const std::vector<tagHistoryData> out = shown();
    const std::vector<tagHistoryData> expected = python_adjusted(mode);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
      // Compares whole bars, so the fields that are not prices must come through unchanged too.
      ASSERT_EQ(std::memcmp(&out[i], &expected[i], sizeof(tagHistoryData)), 0) << i;
    }
  }
}

// The source bars with the prices of set_four_events() adjusted by Python with exact fractions,
// truncated toward zero (mode 0 adjusts nothing).
std::vector<tagHistoryData> ShownSeries::python_adjusted(int mode) const {
  // Five prices per bar, in the same order in which the loop below takes them back.
  std::string prices;
  for (const tagHistoryData& b : source_) {
    for (int32_t v : {+b.pre_close, +b.open, +b.high, +b.low, +b.close}) prices += std::to_string(v) + ",";
  }
  // Fractions keep products such as 333 * 3/10 exact, so the cut toward zero sees no binary
  // rounding. Index i // 5 leads from a price to its bar, and thus to the bar's factor.
  const std::string text = wb_test::python(
      "import sys\n"
      "from fractions import Fraction as F\n"
      "p=[int(x) for x in sys.argv[1].split(',') if x]\n"
      "mode=int(sys.argv[2])\n"
      "n=len(p)//5\n"
      "k=[F(1)]*n\n"
      "if mode:\n"
      "  for i in range(10,21): k[i]=F(1,2)\n"
      "  k[40]=F(3,10)\n"
      "def t(v): return int(v) if v>=0 else -int(-v)\n"
      "print(','.join(str(t(p[i]*k[i//5])) for i in range(len(p))))\n",
      {prices, std::to_string(mode)});
  // Starts from the source bars because only the five prices are replaced.
  std::vector<tagHistoryData> out = source_;
  std::size_t at = 0;
  for (tagHistoryData& b : out) {
    int32_t v[5];
    for (int32_t& x : v) {
      // Numbers end at a comma, and the last one at the newline that print adds.
      const std::size_t end = text.find_first_of(",\n", at);
      x = std::stoi(text.substr(at, end - at));
      at = end + 1;
    }
    b.pre_close = v[0];
    b.open = v[1];
    b.high = v[2];
    b.low = v[3];
    b.close = v[4];
  }
  return out;
}

TEST_F(ShownSeries, LongerPeriodsAreTheBaseLibrarysConversion) {
  // Each pair is a period row of the chart and the day count that the base library takes for it.
  for (auto [row, days] : {std::pair{1, 7}, {2, 30}, {3, 90}, {4, 365}}) {
    SCOPED_TRACE(days);
    chart_->m_periodIndex = row;
    const std::vector<tagHistoryData> out = shown();
    std::vector<tagHistoryData> expected(9000);
    uint32_t n = 0;
    // No adjustment events are set in this test, so the reference is converted from the plain
    // source bars.
    convert_daily_frequency(days, source_.data(), static_cast<uint32_t>(source_.size()), expected.data(), 9000, &n);
    ASSERT_EQ(out.size(), n);
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), n * sizeof(tagHistoryData)), 0);
  }
  chart_->m_periodIndex = 5;  // a separator row copies
  EXPECT_EQ(shown().size(), source_.size());
}

TEST_F(ShownSeries, TheWindowShowsTheNewestBarsThatFit) {
  chart_->m_daySrcCount = 500;
  chart_->m_barsFit = 120;
  // -1 asks for the newest bars: 500 shown less the 120 that fit makes bar 380 the first.
  chart_->m_firstShown = -1;
  chart_->ResetData(1, 0);
  EXPECT_EQ(chart_->m_showCount, 500);
  EXPECT_EQ(chart_->m_firstShown, 380);
  EXPECT_EQ(chart_->m_visibleCount, 120);
  // Two more bars at the end keep the window where it is only while it starts at the front.
  chart_->m_firstShown = 0;
  chart_->m_daySrcCount = 502;
  // The start moves with the growth of the series, from 0 by 502 - 500 = 2, so the window stays on
  // the same number of bars before the end. The next step adds a single bar and moves it by 1,
  // while the shift keeps the 2 from here.
  chart_->ResetData(1, 0);
  EXPECT_EQ(chart_->m_firstShown, 2);
  EXPECT_EQ(chart_->m_firstShownShift, 2);
  chart_->m_firstShown = 0;
  chart_->m_daySrcCount = 503;
  chart_->ResetData(1, 0);
  EXPECT_EQ(chart_->m_firstShown, 1);
  EXPECT_EQ(chart_->m_firstShownShift, 2);  // one bar does not move the zoom anchor
}

// Each pane's lines are the formula run over the whole shown series, windowed, with the gaps
// after the first value filled by the last value before them.
template <class Bar>
void expect_pane_lines(vexoHistoryChart* chart, const std::vector<Bar>& shownBars) {
  // Checks the state the last ResetData left. shownBars must be the complete series that rebuild
  // was made from, because lines are looked up at m_firstShown + x.
  for (int i = 0; i < chart->m_paneCount; ++i) {
    SCOPED_TRACE(i);
    const tagVexoCalcFormula* formula = chart->m_paneFormula[i];
    // In a helper ASSERT only ends the helper. The test that called it goes on, with the failure
    // recorded.
    ASSERT_NE(formula, nullptr);
    // Room for ten lines, so a formula's line_count must not exceed that.
    std::vector<std::vector<double>> lines(10, std::vector<double>(shownBars.size()));
    double* pointers[10];
    for (int k = 0; k < 10; ++k) pointers[k] = lines[k].data();
    // The two calculators take different bar types, so the branch must be chosen at compile time.
    // With a plain if, the call for the other type would not compile.
    if constexpr (std::is_same_v<Bar, tagMinuteDataBase>) {
      vexoCalc_CalcFormula_minute(formula, static_cast<int32_t>(shownBars.size()), shownBars.data(), pointers, 2, 0,
                                  nullptr);
    } else {
      vexoCalc_CalcFormula(formula, static_cast<int32_t>(shownBars.size()), shownBars.data(), pointers, 2, 0, nullptr);
    }
    const vexoChartBase& pane = chart->m_panes[i];
    ASSERT_EQ(pane.m_lineCount, formula->line_count);
    for (int k = 0; k < formula->line_count; ++k) {
      SCOPED_TRACE(k);
      // The fill starts anew for each line at the left edge of the window: gap, 5, gap, 7 becomes
      // gap, 5, 5, 7. A gap at the edge stays a gap even when an earlier bar outside the window
      // has a value.
      bool seen = false;
      double last = 0;
      for (int x = 0; x < chart->m_visibleCount; ++x) {
        double v = lines[k][static_cast<size_t>(chart->m_firstShown + x)];
        if (vexoCalc_invalid(v) == 0) {
          seen = true;
          last = v;
        } else if (seen) {
          v = last;
        }
        const double got = pane.m_lineValues[k][x];
        if (vexoCalc_invalid(v) != 0) {
          EXPECT_NE(vexoCalc_invalid(got), 0) << x;
        } else {
          // Exact equality, since both sides come from the same formula over the same bars.
          ASSERT_EQ(got, v) << x;
        }
      }
    }
  }
}

TEST_F(ShownSeries, DailyAndWeeklyPaneLinesAreTheFormulasOverPythonsAdjustedSeries) {
  set_four_events();
  chart_->OnSize(1200, 800);
  for (int mode : {0, 1, 2}) {
    const std::vector<tagHistoryData> days = python_adjusted(mode);
    std::vector<tagHistoryData> weeks(9000);
    uint32_t n = 0;
    // The days are adjusted and cut to whole prices before they are joined into weeks. The other
    // order could cut differently and miss the chart's result.
    convert_daily_frequency(7, days.data(), static_cast<uint32_t>(days.size()), weeks.data(), 9000, &n);
    weeks.resize(n);
    for (int row : {0, 1}) {
      for (int firstShown : {0, -1}) {  // the oldest bars, with the adjusted ones, and the newest
        // One number names the round: row 1, mode 2 and the newest bars give 100 + 20 + 1 = 121.
        SCOPED_TRACE(row * 100 + mode * 10 - firstShown);
        chart_->m_periodIndex = row;
        chart_->m_fuquanMode = mode;
        // Has to be set in each round because the rebuild replaces it with the actual first bar.
        chart_->m_firstShown = firstShown;
        chart_->ResetData(1, 0);
        const std::vector<tagHistoryData>& expected = row == 0 ? days : weeks;
        ASSERT_EQ(chart_->m_showCount, static_cast<int32_t>(expected.size()));
        ASSERT_EQ(std::memcmp(chart_->m_dayShow, expected.data(), expected.size() * sizeof(tagHistoryData)), 0);
        ASSERT_GT(chart_->m_visibleCount, 0);
        // If the window had moved from the front, the line check could pass without reaching the
        // adjusted bars, which begin at bar 10.
        if (firstShown == 0) {
          ASSERT_EQ(chart_->m_firstShown, 0);
        }
        expect_pane_lines(chart_, expected);
      }
    }
  }
}

TEST_F(ShownSeries, TheMainRangeHoldsTheBarsAndTheLastBarsAverages) {
  chart_->OnSize(1200, 800);
  chart_->m_firstShown = -1;
  chart_->ResetData(1, 0);
  const vexoChartBase& pane = chart_->m_panes[0];
  // The formula has to run over the whole series, since an average at the window's left edge draws
  // on bars before it.
  const std::vector<tagHistoryData> bars = shown();
  std::vector<std::vector<double>> lines(10, std::vector<double>(bars.size()));
  double* pointers[10];
  for (int k = 0; k < 10; ++k) pointers[k] = lines[k].data();
  vexoCalc_CalcFormula(chart_->m_paneFormula[0], static_cast<int32_t>(bars.size()), bars.data(), pointers, 2, 0, nullptr);
  // The highs, lows and every MA value of the drawn bars, then 10 % of the span on each side.
  double hi = 0, lo = 1e11;
  for (int x = 0; x < chart_->m_visibleCount; ++x) {
    const tagHistoryData& b = chart_->m_dayShow[chart_->m_firstShown + x];
    hi = std::max(hi, static_cast<double>(b.high));
    // A low of 0 is not taken as a price, as it would pull the range down to zero.
    if (b.low > 0) lo = std::min(lo, static_cast<double>(b.low));
    for (int k = 0; k < pane.m_lineCount; ++k) {
      const double v = lines[static_cast<size_t>(k)][static_cast<size_t>(chart_->m_firstShown + x)];
      if (vexoCalc_invalid(v) == 0 && v > 0) {
        // Bars are in hundredths and formula values in whole units, so a value of 10.237 is
        // compared as 1023.
        hi = std::max(hi, std::trunc(v * 100));
        lo = std::min(lo, std::trunc(v * 100));
      }
    }
  }
  // With hi 1100 and lo 1000 the margin is 100 * 0.1 / 100 = 0.1, and the range runs from 9.9 to
  // 11.1.
  const double margin = (hi - lo) * 0.1 / 100;
  EXPECT_DOUBLE_EQ(pane.m_maxValue, hi / 100 + margin);
  EXPECT_DOUBLE_EQ(pane.m_minValue, lo / 100 - margin);
}

TEST_F(ShownSeries, AnIncomePaneShowsGapsNotAnotherPanesValues) {
  // The income pane needs a chart made with another last argument, so the one from SetUp is
  // replaced. The new chart has its own source array, which must be filled again.
  DestroyWindow(chart_->m_hWnd);
  chart_ = make(1200, 800, 1);
  show_instrument(chart_, instrument());
  std::copy(source_.begin(), source_.end(), chart_->m_daySrc);
  chart_->m_daySrcCount = static_cast<int32_t>(source_.size());
  chart_->OnSize(1200, 800);
  chart_->ResetData(1, 0);
  const vexoChartBase& income = chart_->m_panes[3];
  // Without a visible bar the loop below would pass without checking anything.
  ASSERT_GT(chart_->m_visibleCount, 0);
  for (int x = 0; x < chart_->m_visibleCount; ++x) ASSERT_NE(vexoCalc_invalid(income.m_lineValues[0][x]), 0) << x;
}

TEST_F(ShownSeries, DailySeriesAlignOnTheirDates) {
  const std::vector<tagHistoryData> a = {bar(20240102, 1, 1, 1, 1), bar(20240103, 1, 1, 1, 1),
                                         bar(20240105, 1, 1, 1, 1)};
  const std::vector<tagHistoryData> b = {bar(20240103, 1, 1, 1, 1), bar(20240105, 1, 1, 1, 1)};
  int32_t i = 0, j = 0;
  // a starts one trading day before b, so only i moves, which brings both to 2024-01-03.
  EXPECT_EQ(chart_->getNextpos(a.data(), b.data(), i, j, 3, 2, false), 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 0);
  // -1 marks the ends of the calendar. The last check steps back over a weekend, from Monday to
  // Friday.
  EXPECT_EQ(chart_->getPreTradeDate(0, calendar_.front()), -1);
  EXPECT_EQ(chart_->getNextTradeDate(0, calendar_.back()), -1);
  EXPECT_EQ(chart_->getPreTradeDate(0, 20241230), 20241227);
}

TEST_F(ShownSeries, MinuteSeriesAlignmentEndsOnADayTheMarketDoesNotTrade) {
  // b's date lies between a's neighbouring trading days but is none of them (a Saturday).
  tagMinuteDataBase a[2] = {}, b[2] = {};
  a[0].trade_date = 20241227;
  a[0].time = 360000;
  a[0].day_kind = 2;
  a[1] = a[0];
  b[0].trade_date = 20241228;
  b[0].time = 360000;
  b[0].day_kind = 2;
  b[1] = b[0];
  int32_t i = 0, j = 0;
  // With no trading day to meet on, the step must end the walk: it returns 2 and leaves j at 2,
  // the length of b.
  EXPECT_EQ(chart_->getNextpos(a, b, i, j, 2, 2, false), 2);
  EXPECT_EQ(j, 2);
}

// The chart in the five-minute period over the one-minute bars of `days`, all of them loaded.
std::vector<tagMinuteDataBase> ShownSeries::load_five_minutes(const std::vector<int32_t>& days) {
  // Only prepares the chart. The caller still has to call ResetData, and may set the first shown
  // bar or a jump before that. The returned one-minute bars serve as the reference input.
  std::vector<tagMinuteDataBase> bars = minute_days(days);
  std::copy(bars.begin(), bars.end(), chart_->m_minSrc);
  chart_->m_minSrcCount = static_cast<int32_t>(bars.size());
  chart_->m_minuteMode = 1;
  chart_->m_periodIndex = 8;
  chart_->m_minuteMultiple = 5;
  chart_->m_minFirstDate = days.front();
  chart_->m_minOldestDate = days.front();
  chart_->m_minDateLimit = days.front();
  chart_->OnSize(1200, 800);
  return bars;
}

TEST_F(ShownSeries, FiveMinutePaneLinesAreTheMinuteFormulasOverTheShownSeries) {
  // Five days of 240 minutes give 1200 source bars.
  const std::vector<int32_t> days(calendar_.end() - 300, calendar_.end() - 295);
  const std::vector<tagMinuteDataBase> bars = load_five_minutes(days);
  chart_->m_firstShown = -1;
  chart_->ResetData(1, 0);
  std::vector<tagMinuteDataBase> shownBars(static_cast<size_t>(chart_->m_minCapacity));
  uint32_t n = 0;
  bool first = true;
  // Converts the same one-minute bars apart from the chart, in a buffer as large as the chart's
  // own.
  convert_minute_frequency(0, 5, bars.data(), static_cast<int32_t>(bars.size()), shownBars.data(),
                           static_cast<uint32_t>(shownBars.size()), &n, &first, true);
  shownBars.resize(n);
  ASSERT_EQ(chart_->m_showCount, static_cast<int32_t>(n));
  ASSERT_GT(chart_->m_visibleCount, 0);
  expect_pane_lines(chart_, shownBars);
}

TEST_F(ShownSeries, AJumpInAFiveMinutePeriodFindsTheShownBarOfTheMinute) {
  const std::vector<int32_t> days(calendar_.end() - 300, calendar_.end() - 290);
  const std::vector<tagMinuteDataBase> bars = load_five_minutes(days);
  struct Case {
    int32_t date;
    int32_t time;
  };
  // Late on the last day: the source index (2,300 and more) lies far past the 480 shown bars.
  for (const Case& c : {Case{days[9], 143000}, Case{days[2], 100000}, Case{days[5], 110300}}) {
    SCOPED_TRACE(c.date);
    // The request is used up by the rebuild, which must clear the flag, so each round sets it
    // again.
    chart_->m_jumpPending = 1;
    chart_->m_jumpDate = c.date;
    chart_->m_jumpTime = c.time;
    chart_->ResetData(1, 0);
    EXPECT_EQ(chart_->m_jumpPending, 0);
    // The cursor index counts from the left edge of the window, so the first shown bar is added to
    // get the place in the series.
    const int32_t target = chart_->m_firstShown + chart_->m_cursorIndex;
    ASSERT_LT(target, chart_->m_showCount);
    ASSERT_LE(chart_->m_firstShown + chart_->m_visibleCount, chart_->m_showCount);
    const tagMinuteDataBase& bar = chart_->m_minShow[target];
    EXPECT_EQ(+bar.trade_date, c.date);
    // The first five-minute bar whose end is at or after the minute.
    const int32_t hhmm = (bar.time / 10 / 3600) * 100 + bar.time / 10 / 60 % 60;
    EXPECT_GE(hhmm, c.time / 100);
    // 11:03 must find the bar ending at 11:05, and 1105 is below 1108. Adding 5 to hhmm works only
    // while the hour does not change: for 10:58 the right bar is 1100, which is not below 1063.
    EXPECT_LT(hhmm, c.time / 100 + 5);
    EXPECT_EQ(chart_->m_cursorMode, 1);
  }
}

}  // namespace
}  // namespace history_test
