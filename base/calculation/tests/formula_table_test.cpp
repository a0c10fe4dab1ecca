// The formula table, its lookups, the evaluation wrapper and the range ends.
#include <cstring>
#include <string>

#include "base/calculation/tests/calc_test_util.h"

namespace vexo::calc::test {
namespace {

// Reads up to the terminating zero, so whatever follows it in a fixed-size name field takes no
// part in comparisons.
std::u16string text(const char16_t* field) { return std::u16string(field); }

std::u16string entry_name(const tagVexoCalcFormula& e) {
  tagVexoCalcFormula copy = e;  // the table is packed: read the wide field from a copy
  char16_t name[32];
  // Copying the bytes into a local array gives an aligned char16_t buffer. A pointer straight into
  // the packed entry might not be aligned for char16_t.
  std::memcpy(name, &copy.name, sizeof name);
  return text(name);
}

// Same copy for the name of line slot k. There are six slots, so k must stay in 0..5, whether or
// not the entry uses that slot.
std::u16string line_name(const tagVexoCalcFormula& e, int k) {
  char16_t name[32];
  std::memcpy(name, &e.lines[k].name, sizeof name);
  return text(name);
}

TEST(CalcFormulaTable, EntriesInTableOrder) {
  int32_t count = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(count);
  // Stops the test on a wrong count, because the loop below uses the count to index the 31
  // expected names.
  ASSERT_EQ(count, 31);
  const char16_t* names[31] = {u"   ",  u"MA",   u"LMA",    u"VMA",  u"EXPMA", u"BOLLINGER",
                               u"VOL",  u"AMO",  u"KDJ",    u"MACD", u"VMACD", u"BIAS",
                               u"BIAS36", u"DMA", u"OBV",   u"RSI",  u"TRIX",  u"BRAR",
                               u"CR",   u"VR",   u"WR",     u"EMV",  u"ROC",   u"MTM",
                               u"PSY",  u"UDL",  u"PCNT",   u"CYR",  u"DMI",   u"INCOME",
                               u"STOCH"};
  for (int i = 0; i < count; ++i) {
    const tagVexoCalcFormula& e = table[i];
    EXPECT_EQ(entry_name(e), names[i]) << i;
    const std::u16string name = names[i];
    // The chart offers every indicator but the price overlays for its panes.
    const bool overlay = name == u"   " || name == u"MA" || name == u"LMA" || name == u"VMA" ||
                         name == u"EXPMA" || name == u"BOLLINGER";
    EXPECT_EQ(e.pane_flag, overlay ? 0 : 1) << i;
    // VOL and AMO have range kind 1, KDJ and RSI kind 2, the others 0. The kind decides the
    // default range ends and whether the lower end is fixed at 0, as the range tests below show.
    const int32_t range = name == u"VOL" || name == u"AMO" ? 1 : name == u"KDJ" || name == u"RSI" ? 2 : 0;
    EXPECT_EQ(e.range_kind, range) << i;
    // INCOME is the one entry without a computation, so code that calls through calc has to test
    // the pointer first.
    EXPECT_EQ(e.calc == nullptr, name == u"INCOME") << i;
    ASSERT_GE(e.line_count, 0);
    // The counts are asserted, not just expected, because they bound the loops over the six line
    // and parameter slots below.
    ASSERT_LE(e.line_count, 6);
    ASSERT_GE(e.param_count, 0);
    ASSERT_LE(e.param_count, 6);
    for (int k = 0; k < e.param_count; ++k) {
      // The table is shipped with its current values equal to the defaults. A test that changed a
      // value in the shared table would break this check, which is why tests work on entry_copy.
      EXPECT_EQ(e.params[k].default_value, e.params[k].value) << i << " " << k;
      EXPECT_LE(e.params[k].minimum, e.params[k].value) << i << " " << k;
      EXPECT_GE(e.params[k].maximum, e.params[k].value) << i << " " << k;
    }
    for (int k = e.line_count; k < 6; ++k) EXPECT_EQ(line_name(e, k), u"") << i;
  }
}

TEST(CalcFormulaTable, LinesStylesAndParameters) {
  struct Expect {
    const char16_t* name;
    std::vector<std::u16string> lines;
    std::vector<int32_t> styles;
    std::vector<int32_t> values;
  };
  // The names keep the %d placeholder: the table stores the pattern, not a name with the period
  // filled in. Line and parameter counts are independent, as BOLLINGER shows with five lines and
  // one parameter.
  const std::vector<Expect> cases = {
      {u"MA", {u"MA%d", u"MA%d", u"MA%d", u"MA%d", u"MA%d"}, {0, 0, 0, 0, 0}, {5, 10, 20, 60, 200}},
      {u"BOLLINGER", {u"", u"", u"UPPER", u"LOWER", u"MIDDLE"}, {0, 0, 0, 0, 0}, {20}},
      {u"VOL", {u"MA%d", u"MA%d", u"VOL"}, {0, 0, 1}, {5, 10}},
      {u"AMO", {u"MA%d", u"MA%d", u"AMO"}, {0, 0, 1}, {5, 10}},
      {u"KDJ", {u"K", u"D", u"J"}, {0, 0, 0}, {9, 3, 3}},
      {u"MACD", {u"DIF", u"DEA", u"MACD"}, {0, 0, 2}, {12, 26, 9}},
      {u"VMACD", {u"DIF", u"DEA", u"MACD"}, {0, 0, 2}, {12, 26, 9}},
      {u"RSI", {u"RSI1", u"RSI2", u"RSI3"}, {0, 0, 0}, {6, 12, 24}},
      {u"CR", {u"CR", u"MA%d", u"MA%d", u"MA%d", u"MA%d"}, {0, 0, 0, 0, 0}, {26, 10, 20, 40, 62}},
      {u"DMI", {u"PDI", u"MDI", u"ADX", u"ADXR"}, {0, 0, 0, 0}, {14, 6}},
      {u"INCOME", {u"累计收益"}, {2}, {}},
      {u"STOCH", {u"K", u"D"}, {0, 0}, {1, 5, 5, 3, 3}},
  };
  for (const Expect& c : cases) {
    const tagVexoCalcFormula* e = vexoCalc_GetFormula(c.name);
    ASSERT_NE(e, nullptr);
    // A differing count ends the test here, before the loop could index past the expected names
    // and styles.
    ASSERT_EQ(e->line_count, static_cast<int32_t>(c.lines.size()));
    for (int k = 0; k < e->line_count; ++k) {
      EXPECT_EQ(line_name(*e, k), c.lines[k]);
      EXPECT_EQ(e->lines[k].style, c.styles[k]);
    }
    ASSERT_EQ(e->param_count, static_cast<int32_t>(c.values.size()));
    for (int k = 0; k < e->param_count; ++k) EXPECT_EQ(e->params[k].value, c.values[k]);
  }
  // INCOME declares no parameter but keeps 5 (2..250) in its first slot.
  const tagVexoCalcFormula* income = vexoCalc_GetFormula(u"INCOME");
  EXPECT_EQ(income->params[0].value, 5);
  EXPECT_EQ(income->params[0].minimum, 2);
  EXPECT_EQ(income->params[0].maximum, 250);
}

TEST(CalcFormulaTable, LookupIgnoresCaseOnly) {
  int32_t count = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(count);
  // Addresses are compared, so the lookup has to return the table entry itself and not a copy.
  // Callers therefore share one entry, and writing to it would affect them all.
  EXPECT_EQ(vexoCalc_GetFormula(u"MACD"), &table[9]);
  EXPECT_EQ(vexoCalc_GetFormula(u"macd"), &table[9]);
  EXPECT_EQ(vexoCalc_GetFormula(u"mAcD"), &table[9]);
  EXPECT_EQ(vexoCalc_GetFormula(u"bias36"), &table[12]);
  EXPECT_EQ(vexoCalc_GetFormula(u"   "), &table[0]);
  // Matching is on the whole name: an extra trailing space or a missing last letter finds nothing,
  // although entry 0 shows that spaces can be a name in their own right.
  EXPECT_EQ(vexoCalc_GetFormula(u"MACD "), nullptr);
  EXPECT_EQ(vexoCalc_GetFormula(u"MAC"), nullptr);
  EXPECT_EQ(vexoCalc_GetFormula(u""), nullptr);
  EXPECT_EQ(vexoCalc_GetFormula(nullptr), nullptr);
  EXPECT_EQ(vexoCalc_GetFormula(u"ＭＡＣＤ"), nullptr);  // full-width letters are other names
  // Forty letters are more than the 32 characters read from a name field, so this checks a search
  // text longer than a stored name can be.
  const std::u16string long_name(40, u'A');
  EXPECT_EQ(vexoCalc_GetFormula(long_name.c_str()), nullptr);
}

TEST(CalcFormulaEval, BarCountZeroLeavesArraysAlone) {
  const std::vector<tagHistoryData> bars = daily_bars(random_bars(3, 1));
  // The marker 5 must survive. A count of 0 or below returns without writing, so the arrays are
  // not even set to invalid, unlike the refused inputs of the next test.
  Lines lines(3, 5.0);
  vexoCalc_CalcFormula(vexoCalc_GetFormula(u"MA"), 0, bars.data(), lines.get(), 2, 2, nullptr);
  vexoCalc_CalcFormula(vexoCalc_GetFormula(u"MA"), -1, bars.data(), lines.get(), 2, 2, nullptr);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(SameSeries(lines[k], {5, 5, 5})) << k;
}

TEST(CalcFormulaEval, InvalidLinesWhenNothingCanBeComputed) {
  const std::vector<Bar> raw = random_bars(40, 2);
  const std::vector<tagHistoryData> bars = daily_bars(raw);
  std::vector<tagMinuteDataBase> minutes;
  for (const Bar& b : raw) minutes.push_back(minute_bar(b));
  const std::vector<double> all_invalid(40, X);
  struct Case {
    const char* label;
    tagVexoCalcFormula entry;
    int32_t decimals;
  };
  // Each case is refused as a whole. A single zero period makes all MA lines invalid, including
  // the 5-bar line that 40 bars could fill. Entry 0 does have a computation, unlike INCOME, but
  // produces no line. The decimals 8 and -1 lie just outside the accepted 0..7.
  const std::vector<Case> cases = {
      {"INCOME has no computation", entry_copy(u"INCOME"), 2},
      {"entry 0", entry_copy(u"   "), 2},
      {"decimals above 7", entry_copy(u"MA"), 8},
      {"negative decimals", entry_copy(u"MACD"), -1},
      {"a period of 0", entry_copy(u"MA", {5, 0, 20, 60, 200}), 2},
      {"a negative period", entry_copy(u"BRAR", {-26}), 2},
      {"a zero weight", entry_copy(u"KDJ", {9, 0, 3}), 2},
  };
  for (const Case& c : cases) {
    // The arrays start at the 12345 marker, so finding them invalid proves that the evaluation
    // wrote the invalid value to all ten, not merely that it returned early.
    Lines daily(40);
    vexoCalc_CalcFormula(&c.entry, 40, bars.data(), daily.get(), c.decimals, 2, nullptr);
    Lines minute(40);
    vexoCalc_CalcFormula_minute(&c.entry, 40, minutes.data(), minute.get(), c.decimals, 2, nullptr);
    for (int k = 0; k < 10; ++k) {
      EXPECT_TRUE(SameSeries(daily[k], all_invalid)) << c.label << " line " << k;
      EXPECT_TRUE(SameSeries(minute[k], all_invalid)) << c.label << " line " << k;
    }
  }
}

TEST(CalcFormulaEval, ComputationsReadNoBarOfAnUnknownKind) {
  const std::vector<tagHistoryData> bars = daily_bars(random_bars(30, 3));
  const tagVexoCalcFormula* macd = vexoCalc_GetFormula(u"MACD");
  // This test calls calc directly and so bypasses the evaluation wrapper. The arrays are started
  // as invalid by hand, and an unknown kind must leave them that way.
  Lines lines(30, X);
  macd->calc(2, macd, 30, bars.data(), lines.get(), 2, 2, nullptr);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(SameSeries(lines[k], std::vector<double>(30, X))) << k;
  // The same call with kind 0, which goes with daily records, gives a value at bar 0. That shows
  // the previous result came from the kind and not from the bars.
  macd->calc(0, macd, 30, bars.data(), lines.get(), 2, 2, nullptr);
  EXPECT_EQ(vexoCalc_invalid(lines[0][0]), 0);
}

TEST(CalcFormulaEval, DecimalsScaleThePrices) {
  const std::vector<tagHistoryData> bars = daily_bars({{1234, 1234, 1234, 1234, 1}});
  // With periods of 1 the average is the price itself, so the line shows nothing but the scaling:
  // 1234 becomes 12.34 with two decimals. The values 0 and 7 are the ends of the accepted range.
  tagVexoCalcFormula ma = entry_copy(u"MA", {1, 1, 1, 1, 1});
  for (int32_t decimals : {0, 2, 7}) {
    Lines lines(1);
    vexoCalc_CalcFormula(&ma, 1, bars.data(), lines.get(), decimals, 2, nullptr);
    EXPECT_DOUBLE_EQ(lines[0][0], 1234 / std::pow(10.0, decimals)) << decimals;
  }
}

// Line arrays set by hand for the range tests; arrays not given are all invalid.
struct RangeFixture {
  // The first series sets the bar count. The others must not be longer, because they are copied
  // into arrays of exactly that length.
  explicit RangeFixture(std::vector<std::vector<double>> values)
      : lines(static_cast<int32_t>(values[0].size()), X) {
    for (size_t k = 0; k < values.size(); ++k) {
      std::copy(values[k].begin(), values[k].end(), lines.get()[k]);
    }
  }
  Lines lines;
};

TEST(CalcFormulaRange, EmptyRangesUseTheKindDefaults) {
  RangeFixture f({{X, X, X}, {X, X, X}, {X, X, X}});
  const tagVexoCalcFormula* kdj = vexoCalc_GetFormula(u"KDJ");
  const tagVexoCalcFormula* ma = vexoCalc_GetFormula(u"MA");
  // Without a valid value the upper end falls back to 100 for kind 2 and to 1 for kind 0, and the
  // lower end to 0 for both.
  EXPECT_EQ(vexoCalc_CalcMaxdata(kdj, 3, f.lines.get(), 0, 2), 100);
  EXPECT_EQ(vexoCalc_CalcMindata(kdj, 3, f.lines.get(), 0, 2), 0);
  EXPECT_EQ(vexoCalc_CalcMaxdata(ma, 3, f.lines.get(), 0, 2), 1);
  EXPECT_EQ(vexoCalc_CalcMindata(ma, 3, f.lines.get(), 0, 2), 0);
  // Kind 3 occurs in no table entry, so a changed copy is needed to reach its default.
  tagVexoCalcFormula kind3 = *ma;
  kind3.range_kind = 3;
  EXPECT_EQ(vexoCalc_CalcMaxdata(&kind3, 3, f.lines.get(), 0, 2), 100);
}

TEST(CalcFormulaRange, ExtremesWithMargin) {
  const tagVexoCalcFormula* vol = vexoCalc_GetFormula(u"VOL");
  const tagVexoCalcFormula* kdj = vexoCalc_GetFormula(u"KDJ");
  {
    RangeFixture f({{X, 150, 200}, {120, X, 180}, {190, 110, X}});
    // The largest value over the three lines is 200, widened by 1 % to 202. Invalid elements have
    // to be skipped: as a number the invalid value is hugely negative and would win as the
    // minimum.
    EXPECT_DOUBLE_EQ(vexoCalc_CalcMaxdata(vol, 3, f.lines.get(), 0, 2), 202);
    EXPECT_EQ(vexoCalc_CalcMindata(vol, 3, f.lines.get(), 0, 2), 0);  // kind 1 starts at 0
    EXPECT_DOUBLE_EQ(vexoCalc_CalcMindata(kdj, 3, f.lines.get(), 0, 2), 110 * 0.99);
  }
  {
    RangeFixture f({{-10, -20, -15}, {X, X, X}, {X, X, X}});
    // The margin has to move outward for negative values too, so the factors swap: the maximum -10
    // is multiplied by 0.99 and the minimum -20 by 1.01.
    EXPECT_DOUBLE_EQ(vexoCalc_CalcMaxdata(kdj, 3, f.lines.get(), 0, 2), -9.9);
    EXPECT_DOUBLE_EQ(vexoCalc_CalcMindata(kdj, 3, f.lines.get(), 0, 2), -20.2);
  }
}

TEST(CalcFormulaRange, RangeClamping) {
  const tagVexoCalcFormula* kdj = vexoCalc_GetFormula(u"KDJ");
  // The values rise with the index, so the maximum reveals the last bar that was included. The 500
  // at the end makes it obvious when the final bar is taken in.
  RangeFixture f({{1, 2, 3, 4, 500}, {X, X, X, X, X}, {X, X, X, X, X}});
  struct Case {
    const char* label;
    int32_t from, to;
    double max;
  };
  // A range whose end is not after its start is stretched to start + 1, so 2..0 covers bars 2 and
  // 3 and gives 4. At the last bar just one bar remains. A start past the end leaves nothing and
  // gives the default 100. With INT32_MAX as the start, start + 1 would overflow if it were formed
  // before the check.
  const std::vector<Case> cases = {
      {"to equal to from covers two bars", 1, 1, 3 * 1.01},
      {"to before from covers two bars", 2, 0, 4 * 1.01},
      {"negative from starts at 0", -5, 0, 2 * 1.01},
      {"to beyond the last bar is cut", 0, 100, 500 * 1.01},
      {"from at the last bar", 4, 4, 500 * 1.01},
      {"from beyond the last bar is empty", 5, 9, 100},
      {"largest from is empty", INT32_MAX, INT32_MAX, 100},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(vexoCalc_CalcMaxdata(kdj, 5, f.lines.get(), c.from, c.to), c.max) << c.label;
  }
  EXPECT_EQ(vexoCalc_CalcMindata(kdj, 5, f.lines.get(), 7, 9), 0);
  // A bar count of 0 also gives the default, even though the arrays hold values.
  EXPECT_EQ(vexoCalc_CalcMaxdata(kdj, 0, f.lines.get(), 0, 3), 100);
}

}  // namespace
}  // namespace vexo::calc::test
