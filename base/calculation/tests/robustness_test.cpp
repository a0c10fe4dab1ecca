// Every computation over long random series, over fewer bars than any period, and with the
// parameter values a user file can hold: no access outside the arrays (AddressSanitizer sees
// the exact-size arrays), no invalid value used as a number, lines filled where they can be.
#include <cmath>
#include <limits>
#include <string>

#include "base/calculation/tests/calc_test_util.h"

namespace vexo::calc::test {
namespace {

std::string Name(const tagVexoCalcFormula& e) {
  std::string name;
  for (int i = 0; i < 32 && e.name[i] != 0; ++i) name.push_back(static_cast<char>(e.name[i]));
  return name;
}

// A value of an output line is the invalid value or a plain finite number of sane size; the
// invalid pattern taken as a number shows up as a magnitude near 1e255 or as an infinity.
::testing::AssertionResult SaneLines(const tagVexoCalcFormula& e, const Lines& lines,
                                     int32_t count) {
  for (int k = 0; k < e.line_count; ++k) {
    for (int32_t i = 0; i < count; ++i) {
      const double v = lines[k][i];
      if (vexoCalc_invalid(v)) continue;
      if (!std::isfinite(v) || std::fabs(v) > 1e15) {
        return ::testing::AssertionFailure() << Name(e) << " line " << k << " [" << i << "] = " << v;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

bool AllInvalid(const std::vector<double>& line) {
  for (double v : line) {
    if (!vexoCalc_invalid(v)) return false;
  }
  return true;
}

// Lines that stay invalid whatever the bars: INCOME has no computation and BOLLINGER's first
// two lines carry no name and no values.
bool AlwaysInvalid(const tagVexoCalcFormula& e, int k) {
  const std::string name = Name(e);
  return name == "INCOME" || (name == "BOLLINGER" && k < 2);
}

struct Series {
  std::vector<tagHistoryData> daily;
  std::vector<tagMinuteDataBase> minute;
};

Series Make(int32_t count, uint32_t seed) {
  Series s;
  for (const Bar& b : random_bars(count, seed)) {
    s.daily.push_back(daily_bar(b));
    s.minute.push_back(minute_bar(b));
  }
  return s;
}

void EvaluateBoth(const tagVexoCalcFormula& e, const Series& s, Lines& daily, Lines& minute) {
  const int32_t count = static_cast<int32_t>(s.daily.size());
  vexoCalc_CalcFormula(&e, count, s.daily.data(), daily.get(), 2, 2, nullptr);
  vexoCalc_CalcFormula_minute(&e, count, s.minute.data(), minute.get(), 2, 2, nullptr);
}

TEST(CalcRobustness, LongRandomSeriesFillEveryLine) {
  int32_t entries = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(entries);
  const Series daily = Make(5000, 11);
  const Series minute = Make(1000, 12);
  for (int32_t t = 0; t < entries; ++t) {
    const tagVexoCalcFormula& e = table[t];
    Lines d(5000);
    vexoCalc_CalcFormula(&e, 5000, daily.daily.data(), d.get(), 2, 2, nullptr);
    Lines m(1000);
    vexoCalc_CalcFormula_minute(&e, 1000, minute.minute.data(), m.get(), 2, 2, nullptr);
    EXPECT_TRUE(SaneLines(e, d, 5000));
    EXPECT_TRUE(SaneLines(e, m, 1000));
    for (int k = 0; k < e.line_count; ++k) {
      EXPECT_EQ(AllInvalid(d[k]), AlwaysInvalid(e, k)) << Name(e) << " daily line " << k;
      EXPECT_EQ(AllInvalid(m[k]), AlwaysInvalid(e, k)) << Name(e) << " minute line " << k;
    }
  }
}

TEST(CalcRobustness, FewerBarsThanAnyPeriod) {
  int32_t entries = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(entries);
  for (int32_t count : {0, 1, 2, 3, 25, 26, 27}) {
    const Series s = Make(count, 20 + count);
    for (int32_t t = 0; t < entries; ++t) {
      Lines d(count);
      Lines m(count);
      EvaluateBoth(table[t], s, d, m);
      EXPECT_TRUE(SaneLines(table[t], d, count)) << count;
      EXPECT_TRUE(SaneLines(table[t], m, count)) << count;
    }
  }
}

TEST(CalcRobustness, ParametersFromUserFiles) {
  int32_t entries = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(entries);
  const int32_t count = 60;
  const Series s = Make(count, 30);
  const int32_t usable[] = {1, 2, count - 1, count, count + 1, 100000, INT32_MAX};
  const int32_t refused[] = {0, -1, INT32_MIN};
  for (int32_t t = 1; t < entries; ++t) {
    for (int32_t slot = 0; slot < table[t].param_count; ++slot) {
      for (int32_t value : usable) {
        tagVexoCalcFormula e = table[t];
        e.params[slot].value = value;
        Lines d(count);
        Lines m(count);
        EvaluateBoth(e, s, d, m);
        EXPECT_TRUE(SaneLines(e, d, count)) << "P" << slot + 1 << " = " << value;
        EXPECT_TRUE(SaneLines(e, m, count)) << "P" << slot + 1 << " = " << value;
      }
      for (int32_t value : refused) {
        tagVexoCalcFormula e = table[t];
        e.params[slot].value = value;
        Lines d(count);
        Lines m(count);
        EvaluateBoth(e, s, d, m);
        for (int k = 0; k < e.line_count; ++k) {
          EXPECT_TRUE(AllInvalid(d[k])) << Name(e) << " P" << slot + 1 << " = " << value;
          EXPECT_TRUE(AllInvalid(m[k])) << Name(e) << " P" << slot + 1 << " = " << value;
        }
      }
    }
  }
}

TEST(CalcRobustness, EmvAfterBarsWithoutTrades) {
  // No trades in the first 25 bars: the volume ratio is unknown where the averages start.
  std::vector<Bar> bars = random_bars(80, 40);
  for (int i = 0; i < 25; ++i) bars[i].volume = 0;
  Series s;
  for (const Bar& b : bars) {
    s.daily.push_back(daily_bar(b));
    s.minute.push_back(minute_bar(b));
  }
  const tagVexoCalcFormula* emv = vexoCalc_GetFormula(u"EMV");
  Lines d(80);
  Lines m(80);
  EvaluateBoth(*emv, s, d, m);
  EXPECT_TRUE(SaneLines(*emv, d, 80));
  EXPECT_TRUE(SaneLines(*emv, m, 80));
  EXPECT_FALSE(AllInvalid(d[0]));
  // Values from the first bar with a volume ratio (25) plus the two averages (20 and 6).
  EXPECT_EQ(vexoCalc_invalid(d[0][25 + 19]), 0);
  EXPECT_EQ(vexoCalc_invalid(d[0][25 + 18]), 1);
  EXPECT_EQ(vexoCalc_invalid(d[1][25 + 19 + 5]), 0);
}

TEST(CalcRobustness, DmiLinesShareOneScale) {
  const Series s = Make(2000, 50);
  const tagVexoCalcFormula* dmi = vexoCalc_GetFormula(u"DMI");
  Lines d(2000);
  vexoCalc_CalcFormula(dmi, 2000, s.daily.data(), d.get(), 2, 2, nullptr);
  for (int k = 0; k < 4; ++k) {
    double highest = -std::numeric_limits<double>::infinity();
    for (double v : d[k]) {
      if (vexoCalc_invalid(v)) continue;
      EXPECT_GE(v, 0) << k;
      EXPECT_LE(v, 100) << k;
      highest = std::max(highest, v);
    }
    EXPECT_GT(highest, 5) << "line " << k << " is not on the 0..100 scale";
  }
}

}  // namespace
}  // namespace vexo::calc::test
