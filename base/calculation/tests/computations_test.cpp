// Small hand-computed cases of the built-in computations.
#include <algorithm>

#include "base/calculation/tests/calc_test_util.h"

namespace vexo::calc::test {
namespace {

// Evaluates `entry` over daily bars built from `bars`, prices with `decimals` decimals.
Lines Daily(const tagVexoCalcFormula& entry, const std::vector<Bar>& bars, int32_t decimals = 0) {
  const std::vector<tagHistoryData> records = daily_bars(bars);
  Lines lines(static_cast<int32_t>(bars.size()));
  // The evaluation reads the records and writes through the line pointers, so both live in this
  // function until the call is over. The arrays start at the 12345 marker, which means an element
  // the evaluation skips shows up as a wrong number and not as an invalid one.
  vexoCalc_CalcFormula(&entry, static_cast<int32_t>(bars.size()), records.data(), lines.get(),
                       decimals, 2, nullptr);
  return lines;
}

// Same evaluation through the minute entry point. minute_bar fills the amount as volume times
// close, just as daily_bar does, so expected values can be worked out the same way for both record
// kinds.
Lines Minute(const tagVexoCalcFormula& entry, const std::vector<Bar>& bars, int32_t decimals = 0) {
  std::vector<tagMinuteDataBase> records;
  for (const Bar& b : bars) records.push_back(minute_bar(b));
  Lines lines(static_cast<int32_t>(bars.size()));
  vexoCalc_CalcFormula_minute(&entry, static_cast<int32_t>(bars.size()), records.data(),
                              lines.get(), decimals, 2, nullptr);
  return lines;
}

// Bars whose open, high, low and close all equal the close given.
std::vector<Bar> Flat(const std::vector<int32_t>& closes, int64_t volume = 100) {
  std::vector<Bar> bars;
  for (int32_t c : closes) bars.push_back(Bar{c, c, c, c, volume});
  return bars;
}

std::vector<Bar> Rising(int32_t count) {
  std::vector<int32_t> closes;
  // Closes run 100, 105, 110 and so on, so from index 1 on a bar closes above the one before it
  // and no bar falls.
  for (int32_t i = 0; i < count; ++i) closes.push_back(100 + 5 * i);
  return Flat(closes);
}

// Tells whether a line holds at least one computed value. An empty line counts as having none.
bool AnyValid(const std::vector<double>& line) {
  return std::any_of(line.begin(), line.end(), [](double v) { return !vexoCalc_invalid(v); });
}

TEST(CalcComputations, ObvAddsAndSubtractsVolume) {
  const std::vector<Bar> bars = {{10, 10, 10, 10, 100}, {11, 11, 11, 11, 200},
                                 {11, 11, 11, 11, 300}, {10, 10, 10, 10, 400}};
  const Lines l = Daily(entry_copy(u"OBV", {2}), bars);
  // The line is in units of 100 shares of volume: a rise adds 200 and gives 2, an unchanged close
  // adds nothing, a fall takes off 400 and gives -2. Bar 0 has no previous close and stays
  // invalid.
  EXPECT_TRUE(SameSeries(l[0], {X, 2, 2, -2}));
  // The parameter 2 averages two neighbours of the first line: (2 + 2) / 2 = 2, then (2 - 2) / 2 =
  // 0.
  EXPECT_TRUE(SameSeries(l[1], {X, X, 2, 0}));
}

TEST(CalcComputations, PsyCountsRisingClosesAsAPercentage) {
  // With P1 = 4 the count is divided by the full period even before four changes exist, so the
  // first rise gives 1 / 4 = 25 and the line reaches 100 at index 4.
  EXPECT_TRUE(SameSeries(Daily(entry_copy(u"PSY", {4, 2}), Rising(7))[0],
                         {X, 25, 50, 75, 100, 100, 100}));
  // The factor is 100 / P1 in floating point: 1 rising close of 12 is 8.33 %, not 8 %.
  const Lines l = Daily(entry_copy(u"PSY", {12, 2}), Flat({10, 11, 11, 11}));
  EXPECT_TRUE(SameSeries(l[0], {X, 100.0 / 12, 100.0 / 12, 100.0 / 12}));
}

TEST(CalcComputations, RsiOfRisingAndConstantCloses) {
  const std::vector<double> hundred = {X, 100, 100, 100, 100, 100};
  const Lines rising = Daily(entry_copy(u"RSI"), Rising(6));
  // Without a single fall the result is 100 whatever the period. The default periods are 6, 12 and
  // 24, yet six bars are enough: the lines begin at the first price change and do not wait for a
  // full period.
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameSeries(rising[k], hundred)) << k;
  // Constant closes have neither gains nor losses, so there is no ratio to form and the lines stay
  // invalid throughout.
  const Lines constant = Daily(entry_copy(u"RSI"), Flat({50, 50, 50, 50}));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameSeries(constant[k], {X, X, X, X})) << k;
}

TEST(CalcComputations, KdjStartsAt50AndUsesM1AndM2) {
  // One bar with N = 2 is the shortest input that is still computed, since N may reach the bar
  // count + 1. Its RSV is (9 - 8) / (10 - 8) = 50, which is also the starting value, so K, D and J
  // are all 50.
  const Lines one = Daily(entry_copy(u"KDJ", {2, 3, 3}), {{9, 10, 8, 9, 1}});
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameSeries(one[k], {50})) << k;
  // N = 2, M1 = 2, M2 = 4: RSV = 50, 100, 33.33; K = K/2 + RSV/2; D = 3D/4 + K/4; J = 3K - 2D.
  const std::vector<Bar> bars = {{9, 10, 8, 9, 1}, {10, 12, 9, 12, 1}, {11, 11, 10, 10, 1}};
  const Lines l = Daily(entry_copy(u"KDJ", {2, 2, 4}), bars);
  // The window of the last bar is bars 1 and 2: high 12, low 9, close 10, hence RSV = 33.33 and K
  // = 75 / 2 + 33.33 / 2.
  const double k2 = 37.5 + 50.0 / 3;
  const double d2 = 0.75 * 56.25 + 0.25 * k2;
  EXPECT_TRUE(SameSeries(l[0], {50, 75, k2}));
  EXPECT_TRUE(SameSeries(l[1], {50, 56.25, d2}));
  // J is not clamped to 0..100: at index 1 it is 3 * 75 - 2 * 56.25 = 112.5.
  EXPECT_TRUE(SameSeries(l[2], {50, 112.5, 3 * k2 - 2 * d2}));
  // N = 1, or N above the bar count + 1: nothing is computed.
  for (int32_t n : {1, 5}) {
    // For three bars the largest accepted N is 4, so 5 is the first one refused.
    const Lines none = Daily(entry_copy(u"KDJ", {n, 3, 3}), bars);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameSeries(none[k], {X, X, X})) << n;
  }
}

TEST(CalcComputations, ShortSeriesKeepPeriodLinesInvalid) {
  const std::vector<Bar> bars = random_bars(5, 3);
  struct Case {
    const char16_t* name;
    bool line0_has_values;
  };
  // The flag separates lines that need a full period from lines that start on the first bars. MA
  // has 5 as its first period and gets exactly one value from five bars, while MACD with 12 and 26
  // already has values.
  const std::vector<Case> cases = {
      {u"MA", true},     {u"BIAS", false},   {u"DMA", false}, {u"UDL", false},
      {u"EXPMA", false}, {u"MACD", true},   {u"TRIX", true}, {u"VMACD", true},
  };
  for (const Case& c : cases) {
    const Lines l = Daily(entry_copy(c.name), bars);
    // Only the first letter of the wide name is narrowed for the message, so MA and MACD both
    // print as M.
    EXPECT_EQ(AnyValid(l[0]), c.line0_has_values) << std::string(c.name, c.name + 1);
  }
  // The 5-bar MA line exists, the longer ones do not; BOLLINGER needs 20 bars.
  const Lines ma = Daily(entry_copy(u"MA"), bars);
  EXPECT_FALSE(AnyValid(ma[1]));
  const Lines boll = Daily(entry_copy(u"BOLLINGER"), bars);
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(AnyValid(boll[k])) << k;
}

TEST(CalcComputations, VolAndAmoShowTheRawSeriesLast) {
  const std::vector<Bar> bars = {{10, 10, 10, 10, 100}, {10, 10, 10, 20, 300}, {10, 10, 10, 30, 500}};
  const Lines vol = Daily(entry_copy(u"VOL", {5, 10}), bars);
  EXPECT_TRUE(SameSeries(vol[2], {100, 300, 500}));
  EXPECT_TRUE(SameSeries(vol[0], {X, X, X}));
  EXPECT_TRUE(SameSeries(vol[1], {X, X, X}));
  // Short periods make the averages visible in three bars: (100 + 300) / 2 = 200, (300 + 500) / 2
  // = 400, and 900 / 3 = 300 for the second line.
  const Lines vol2 = Minute(entry_copy(u"VOL", {2, 3}), bars);
  EXPECT_TRUE(SameSeries(vol2[0], {X, 200, 400}));
  EXPECT_TRUE(SameSeries(vol2[1], {X, X, 300}));
  const Lines amo = Minute(entry_copy(u"AMO", {2, 3}), bars);
  // The amount is volume times close: 100 * 10, 300 * 20 and 500 * 30.
  EXPECT_TRUE(SameSeries(amo[2], {1000, 6000, 15000}));
  EXPECT_TRUE(SameSeries(amo[0], {X, 3500, 10500}));
}

TEST(CalcComputations, VmaSumsFourLargePricesWithoutOverflow) {
  // The price of a bar is the mean of its open, high, low and close. Here their sum is
  // 4,000,000,000, above the int32_t maximum of 2,147,483,647, so the addition needs a wider type.
  const int32_t price = 1000000000;  // four of them exceed 32 bits
  const Lines l = Daily(entry_copy(u"VMA", {1, 1, 1, 1, 1}), {{price, price, price, price, 1}});
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(SameSeries(l[k], {1e9})) << k;
  const Lines two = Daily(entry_copy(u"VMA", {2, 1, 1, 1, 1}),
                          {{price, price, price, price, 1}, {1000, 3000, 1000, 3000, 1}}, 3);
  // Three decimals turn the first mean into 1e6. The second bar gives (1000 + 3000 + 1000 + 3000)
  // / 4 = 2000, shown as 2.
  EXPECT_TRUE(SameSeries(two[0], {X, (1e6 + 2) / 2}));
}

TEST(CalcComputations, StochWithoutRangeIsZeroAndInvalidBeforeItsExtremes) {
  const Lines flat = Daily(entry_copy(u"STOCH"), Flat({5, 5, 5, 5, 5, 5, 5}));
  // The default windows are five bars long, so K begins at index 4. A closed range gives 0 here,
  // unlike WR, which repeats its last value.
  EXPECT_TRUE(SameSeries(flat[0], {X, X, X, X, 0, 0, 0}));
  EXPECT_TRUE(SameSeries(flat[1], {0, 0, 0, 0, 0, 0, 0}));
  // Highest high over 2 bars exists from index 1, lowest low over 3 bars from index 2: K only
  // where both are known.
  const std::vector<Bar> bars = {{10, 12, 8, 10, 1}, {10, 14, 9, 13, 1}, {10, 13, 10, 11, 1},
                                 {10, 11, 7, 9, 1}};
  const Lines l = Daily(entry_copy(u"STOCH", {1, 2, 3, 2, 2}), bars);
  // At index 2 the lowest low of three bars is 8 and the highest high of two bars is 14, so K = 3
  // / 6 = 50 %.
  EXPECT_TRUE(SameSeries(l[0], {X, X, (11 - 8) * 100.0 / (14 - 8), (9 - 7) * 100.0 / (13 - 7)}));
  // D = SUM(C - L, 2) / SUM(H - L, 2) * 100.
  EXPECT_TRUE(SameSeries(l[1], {50, 600.0 / 9, 500.0 / 8, 300.0 / 7}));
  for (int k = 3; k < 10; ++k) EXPECT_FALSE(AnyValid(l[k])) << k;
}

TEST(CalcComputations, WrWaitsForARangeThenRepeatsWhileItIsClosed) {
  std::vector<Bar> bars = Flat({10, 10, 10, 10});
  bars.push_back({10, 12, 8, 11, 1});
  for (int i = 0; i < 3; ++i) bars.push_back({11, 11, 11, 11, 1});
  // On the bar with a range both periods see high 12, low 8 and close 11, so (12 - 11) / 4 = 25 %.
  // With period 2 the window is closed again from index 6, with period 3 from index 7, and 25 is
  // carried on. The flat bars at the start have no earlier value to carry.
  const Lines l = Daily(entry_copy(u"WR", {2, 3}), bars);
  EXPECT_TRUE(SameSeries(l[0], {X, X, X, X, 25, 25, 25, 25}));
  EXPECT_TRUE(SameSeries(l[1], {X, X, X, X, 25, 25, 25, 25}));
}

TEST(CalcComputations, CrComparesHighAndLowWithThePreviousMiddle) {
  // Middles of the previous bars: 9, 10.5, 9; up = H - middle, down = middle - L (not below 0).
  const std::vector<Bar> bars = {{9, 10, 8, 9, 1}, {9, 12, 9, 10, 1}, {9, 11, 7, 9, 1},
                                 {9, 10, 6, 8, 1}};
  const Lines l = Daily(entry_copy(u"CR", {2, 1, 1, 1, 1}), bars);
  // Sums over 2: up 3, 3.5, 1.5; down 0, 3.5, 6.5. The first divisor is 0.
  EXPECT_TRUE(SameSeries(l[0], {X, X, 100, 1.5 / 6.5 * 100}));
  // P1 = 2 shifts the averages by 2 * 10 / 4 + 1 = 6 bars: beyond these four bars.
  for (int k = 1; k < 5; ++k) EXPECT_FALSE(AnyValid(l[k])) << k;

  const std::vector<Bar> many = random_bars(300, 9);
  const Lines r = Daily(entry_copy(u"CR", {4, 3, 5, 7, 9}), many);
  const int32_t shift = 4 * 10 / 4 + 1;
  // Slot 0 is a filler so that periods[k] belongs to line k.
  const int32_t periods[5] = {0, 3, 5, 7, 9};
  for (int k = 1; k < 5; ++k) {
    std::vector<double> average = r[0];
    // vexoCalc_MA works in place, so it gets a copy of the first line. The expected lines are then
    // built from the evaluation's own first line: average first, then shift by 11 bars.
    vexoCalc_MA(average.data(), 300, periods[k]);
    std::vector<double> shifted(300);
    vexoCalc_REF(shifted.data(), average.data(), 300, shift);
    EXPECT_TRUE(SameSeries(r[k], shifted)) << k;
    // Two series without a valid value would compare equal, so this makes sure that the comparison
    // above covered real numbers.
    EXPECT_TRUE(AnyValid(r[k])) << k;
  }
}

}  // namespace
}  // namespace vexo::calc::test
