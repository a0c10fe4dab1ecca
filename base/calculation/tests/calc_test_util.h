// Helpers of the indicator tests: series comparison with the invalid value, the ten line
// arrays of an evaluation, and generated daily and minute bars.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/calculation/vexo_calc_formula.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "shared/market_records.h"

namespace vexo::calc::test {

// The invalid value, written X in the expected series of the tests.
inline const double X = vexo::kInvalidValue;

inline std::string show(double v) {
  return vexoCalc_invalid(v) ? std::string("X") : std::to_string(v);
}

inline std::string show(const std::vector<double>& s) {
  std::string text = "{";
  for (size_t i = 0; i < s.size(); ++i) text += (i ? ", " : "") + show(s[i]);
  return text + "}";
}

// Same length, invalid exactly where `want` is, values within a relative tolerance.
inline ::testing::AssertionResult SameSeries(const std::vector<double>& got,
                                             const std::vector<double>& want,
                                             double tolerance = 1e-9) {
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i) {
    const bool got_invalid = vexoCalc_invalid(got[i]) != 0;
    const bool want_invalid = vexoCalc_invalid(want[i]) != 0;
    if (got_invalid != want_invalid) same = false;
    if (!got_invalid && !want_invalid &&
        std::fabs(got[i] - want[i]) > tolerance * std::max(1.0, std::fabs(want[i]))) {
      same = false;
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << show(got) << "\nwant " << show(want);
}

// The ten line arrays of one evaluation, each exactly `count` doubles (so AddressSanitizer
// sees any access past the bars), filled with a marker the evaluation must overwrite.
class Lines {
 public:
  explicit Lines(int32_t count, double fill = 12345.0) {
    for (int k = 0; k < kVexoCalcLineArrays; ++k) {
      arrays_[k].assign(static_cast<size_t>(count), fill);
      pointers_[k] = arrays_[k].data();
    }
  }
  double** get() { return pointers_; }
  const std::vector<double>& operator[](int k) const { return arrays_[k]; }

 private:
  std::vector<double> arrays_[kVexoCalcLineArrays];
  double* pointers_[kVexoCalcLineArrays];
};

// A bar given as prices (stored integers) and volume; the amount is volume times close.
struct Bar {
  int32_t open, high, low, close;
  int64_t volume;
};

inline tagHistoryData daily_bar(const Bar& b, uint32_t date = 20240102) {
  tagHistoryData d{};
  d.date = date;
  d.open = b.open;
  d.high = b.high;
  d.low = b.low;
  d.close = b.close;
  d.volume = b.volume;
  d.amount = b.volume * b.close;
  return d;
}

inline tagMinuteDataBase minute_bar(const Bar& b) {
  tagMinuteDataBase m{};
  m.day_kind = 2;
  m.open = b.open;
  m.high = b.high;
  m.low = b.low;
  m.close = b.close;
  m.volume = b.volume;
  m.amount = b.volume * b.close;
  return m;
}

inline std::vector<tagHistoryData> daily_bars(const std::vector<Bar>& bars) {
  std::vector<tagHistoryData> out;
  for (const Bar& b : bars) out.push_back(daily_bar(b));
  return out;
}

// A random walk of `count` bars around 100.00 (two decimals), volumes 0 .. 10^7 with an
// occasional bar without trades.
inline std::vector<Bar> random_bars(int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> step(-150, 150);
  std::uniform_int_distribution<int32_t> spread(0, 120);
  std::uniform_int_distribution<int64_t> volume(0, 10000000);
  std::vector<Bar> bars;
  int32_t close = 10000;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t open = std::max(100, close + step(rng) / 3);
    close = std::max(100, close + step(rng));
    const int32_t high = std::max(open, close) + spread(rng);
    const int32_t low = std::max(1, std::min(open, close) - spread(rng));
    const int64_t v = i % 97 == 5 ? 0 : volume(rng);
    bars.push_back(Bar{open, high, low, close, v});
  }
  return bars;
}

// A copy of the named table entry, with parameter values replaced where `values` gives them.
inline tagVexoCalcFormula entry_copy(const char16_t* name, std::vector<int32_t> values = {}) {
  const tagVexoCalcFormula* e = vexoCalc_GetFormula(name);
  EXPECT_NE(e, nullptr);
  tagVexoCalcFormula copy = *e;
  for (size_t k = 0; k < values.size() && k < 6; ++k) copy.params[k].value = values[k];
  return copy;
}

}  // namespace vexo::calc::test
