// Hand-computed cases of the invalid value and every array primitive: leading invalid values,
// n = 1, n = count, n > count and n <= 0.
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "base/calculation/tests/calc_test_util.h"

namespace vexo::calc::test {
namespace {

// One row of a table test. `want` has the length of `x`, because the primitives write one output
// element for each input element.
struct Case {
  const char* label;
  std::vector<double> x;
  int32_t n;
  std::vector<double> want;
};

// Runs an in-place primitive over a copy of each case's input.
void CheckInPlace(const std::vector<Case>& cases,
                  const std::function<void(double*, int32_t, int32_t)>& op) {
  for (const Case& c : cases) {
    // The primitive overwrites its input, so it gets a copy and the shared case table stays
    // unchanged. The buffer is exactly as long as the count passed, with no spare element behind
    // it.
    std::vector<double> x = c.x;
    op(x.data(), static_cast<int32_t>(x.size()), c.n);
    EXPECT_TRUE(SameSeries(x, c.want)) << c.label;
  }
}

// Runs a primitive with a separate output, pre-filled with a marker it must overwrite.
void CheckOut(const std::vector<Case>& cases,
              const std::function<void(double*, const double*, int32_t, int32_t)>& op) {
  for (const Case& c : cases) {
    // No expected series contains 777, so an element the primitive leaves alone fails the
    // comparison, also where the result should be invalid.
    std::vector<double> out(c.x.size(), 777.0);
    op(out.data(), c.x.data(), static_cast<int32_t>(c.x.size()), c.n);
    EXPECT_TRUE(SameSeries(out, c.want)) << c.label;
  }
}

TEST(CalcInvalid, OnlyTheExactPatternIsInvalid) {
  EXPECT_EQ(vexoCalc_invalid(X), 1);
  // The bits are compared first because the decimal check below accepts a few units in the last
  // place, while validity depends on all 64 bits.
  EXPECT_EQ(std::bit_cast<uint64_t>(X), 0xF4F4F4F4F4F4F4F4ull);
  EXPECT_DOUBLE_EQ(X, -2.458343745902715e+255);
  // Differs from the invalid value in the lowest mantissa bit alone. It must count as an ordinary
  // number, as must NaN and infinity, so validity cannot be tested with a tolerance or with isnan.
  const double one_bit_off = std::bit_cast<double>(0xF4F4F4F4F4F4F4F5ull);
  for (double v : {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), one_bit_off, -2.458343745902715e+255 * 1.0000001}) {
    EXPECT_EQ(vexoCalc_invalid(v), 0) << v;
  }
}

TEST(CalcInvalid, SetInvalidFillsExactlyN) {
  std::vector<double> x = {1, 2, 3};
  vexoCalc_setinvalid(x.data(), 0);
  vexoCalc_setinvalid(x.data(), -4);
  EXPECT_TRUE(SameSeries(x, {1, 2, 3}));
  vexoCalc_setinvalid(x.data(), 2);
  EXPECT_TRUE(SameSeries(x, {X, X, 3}));
  // A count of 0 has nothing to write, so a null pointer is accepted with it.
  vexoCalc_setinvalid(nullptr, 0);
}

TEST(CalcPrimitives, MA) {
  // Let f be the first valid index. The first average stands at f + n - 1, so {X, 2, 4, 6} with n
  // = 2 starts at index 2 with 3. The two cases named after f sit on either side of the limit:
  // with count = f + n - 1 elements wanted and one fewer available, no window is complete. The
  // period INT32_MAX checks that adding f to it does no harm.
  CheckInPlace(
      {
          {"n=2", {1, 2, 3, 4, 5}, 2, {X, 1.5, 2.5, 3.5, 4.5}},
          {"n=1", {1, 2, 3}, 1, {1, 2, 3}},
          {"n=count", {1, 2, 3, 4, 5}, 5, {X, X, X, X, 3}},
          {"n>count", {1, 2, 3}, 4, {X, X, X}},
          {"n=0", {1, 2, 3}, 0, {X, X, X}},
          {"n<0", {1, 2, 3}, -2, {X, X, X}},
          {"n huge", {1, 2, 3}, INT32_MAX, {X, X, X}},
          {"leading invalid", {X, 2, 4, 6}, 2, {X, X, 3, 5}},
          {"count=f+n", {X, 1, 2, 6}, 3, {X, X, X, 3}},
          {"count=f+n-1", {X, 1, 2}, 3, {X, X, X}},
          {"all invalid", {X, X}, 1, {X, X}},
          {"empty", {}, 3, {}},
      },
      [](double* x, int32_t count, int32_t n) { vexoCalc_MA(x, count, n); });
}

TEST(CalcPrimitives, SMA) {
  // SMA takes a weight besides the period, so its cases wrap the common row and are run by a loop
  // of their own.
  struct WeightCase {
    Case c;
    int32_t m;
  };
  // Each step is (m * x + (n - m) * previous) / n, seeded with the first valid value. For n = 3
  // and m = 1: (2 + 2 * 1) / 3 = 4/3, then (3 + 2 * 4/3) / 3 = 17/9. A weight of 0 repeats the
  // seed. The weight must be below n, and n = 0 is refused even with m = -1. A period longer than
  // the series is fine.
  const std::vector<WeightCase> cases = {
      {{"n=3 m=1", {1, 2, 3, 4}, 3, {1, 4.0 / 3, 17.0 / 9, 70.0 / 27}}, 1},
      {{"n=1 m=0", {1, 2, 3}, 1, {1, 1, 1}}, 0},
      {{"m=n refused", {1, 2, 3}, 3, {X, X, X}}, 3},
      {{"n=0", {1, 2, 3}, 0, {X, X, X}}, -1},
      {{"n>count", {1, 2}, 10, {1, 1.1}}, 1},
      {{"leading invalid", {X, 3, 6}, 2, {X, 3, 4.5}}, 1},
      {{"all invalid", {X, X}, 2, {X, X}}, 1},
  };
  for (const WeightCase& w : cases) {
    std::vector<double> out(w.c.x.size(), 777.0);
    vexoCalc_SMA(out.data(), w.c.x.data(), static_cast<int32_t>(out.size()), w.c.n, w.m);
    EXPECT_TRUE(SameSeries(out, w.c.want)) << w.c.label;
  }
}

TEST(CalcPrimitives, SMA2) {
  // The recurrence is (x + (n - 1) * previous) / n, the SMA step with weight 1: {3, 6, 9} with n =
  // 3 gives (6 + 2 * 3) / 3 = 4, then (9 + 2 * 4) / 3 = 17/3. Unlike SMA, where m = n is refused,
  // n = 1 is allowed and returns the input.
  CheckInPlace(
      {
          {"n=2 leading invalid", {X, 4, 8, 2}, 2, {X, 4, 6, 4}},
          {"n=1", {1, 5, 2}, 1, {1, 5, 2}},
          {"n=count", {3, 6, 9}, 3, {3, 4, 17.0 / 3}},
          {"n>count", {1, 11}, 10, {1, 2}},
          {"n=0 gives invalid", {1, 2}, 0, {X, X}},
          {"n<0 gives invalid", {1, 2}, -3, {X, X}},
          {"all invalid", {X, X}, 2, {X, X}},
      },
      [](double* x, int32_t count, int32_t n) { vexoCalc_SMA2(x, count, n); });
}

TEST(CalcPrimitives, EMA) {
  // Each step is (2 * x + (n - 1) * previous) / (n + 1), starting from element 0: with n = 3, (4 +
  // 2) / 4 = 1.5 and (6 + 3) / 4 = 2.25. A period of 0 or below leaves the series as it was,
  // whereas MA and SMA2 turn it invalid.
  CheckInPlace(
      {
          {"n=3", {1, 2, 3}, 3, {1, 1.5, 2.25}},
          {"n=1", {4, 8, 1}, 1, {4, 8, 1}},
          {"n=count", {0, 10}, 2, {0, 20.0 / 3}},
          {"n>count", {0, 10}, 9, {0, 2}},
          {"n=0 unchanged", {1, 2}, 0, {1, 2}},
          {"n<0 unchanged", {1, 2}, -1, {1, 2}},
      },
      [](double* x, int32_t count, int32_t n) { vexoCalc_EMA(x, count, n); });
  // The seed is not recognised as invalid: the caller must pass a series valid from index 0.
  std::vector<double> x = {X, 1};
  // The invalid seed is averaged like a number: (2 * 1 + X) / 3 is about -8.2e254. That no longer
  // has the invalid pattern, so later steps and the chart would take it for a value.
  vexoCalc_EMA(x.data(), 2, 2);
  EXPECT_EQ(vexoCalc_invalid(x[1]), 0);
  EXPECT_LT(x[1], -1e254);
}

TEST(CalcPrimitives, EXPMA) {
  // Same recurrence as EMA, but it starts at the first valid element: 3, (12 + 3) / 3 = 5, (18 +
  // 5) / 3 = 23/3. It also demands at least n valid values, so three of them with n = 4 give no
  // result at all. Once there are enough, the output begins at the first valid index and not n - 1
  // later.
  CheckOut(
      {
          {"n=2 leading invalid", {X, 3, 6, 9}, 2, {X, 3, 5, 23.0 / 3}},
          {"n=1", {4, 8, 1}, 1, {4, 8, 1}},
          {"n=count", {1, 2, 3}, 3, {1, 1.5, 2.25}},
          {"fewer valid values than n", {X, 3, 6, 9}, 4, {X, X, X, X}},
          {"n>count", {1, 2}, 3, {X, X}},
          {"n=0", {1, 2}, 0, {X, X}},
          {"n<0", {1, 2}, -7, {X, X}},
      },
      [](double* out, const double* x, int32_t count, int32_t n) {
        vexoCalc_EXPMA(out, x, count, n);
      });
}

TEST(CalcPrimitives, EXPMEMA) {
  // Moving averages are taken first and then smoothed with the EMA step, so the output starts
  // where the averages do. For {1, 3, 5, 7} and n = 2 the averages are 2, 4, 6, which become 2, (8
  // + 2) / 3 = 10/3 and (12 + 10/3) / 3 = 46/9. A period above the count gives invalid values, but
  // 0 or below changes nothing.
  CheckInPlace(
      {
          {"n=2 over the averages", {1, 3, 5, 7}, 2, {X, 2, 10.0 / 3, 46.0 / 9}},
          {"n=1", {1, 3, 5}, 1, {1, 3, 5}},
          {"n=count", {1, 3, 5}, 3, {X, X, 3}},
          {"n>count", {1, 3}, 3, {X, X}},
          {"leading invalid", {X, 2, 4, 6}, 2, {X, X, 3, 13.0 / 3}},
          {"n=0 unchanged", {1, 3}, 0, {1, 3}},
          {"n<0 unchanged", {1, 3}, -1, {1, 3}},
      },
      [](double* x, int32_t count, int32_t n) { vexoCalc_EXPMEMA(x, count, n); });
}

TEST(CalcPrimitives, ElementWiseStartWhereBothAreValid) {
  const std::vector<double> a = {X, 1, 2, 3};
  const std::vector<double> b = {4, X, 5, 6};
  std::vector<double> out(4, 777.0);
  // Index 2 is the first where both inputs are valid. Everything before it must be set to invalid,
  // even where one input has a value.
  vexoCalc_ADD(out.data(), a.data(), b.data(), 4);
  EXPECT_TRUE(SameSeries(out, {X, X, 7, 9}));
  vexoCalc_SUB(out.data(), a.data(), b.data(), 4);
  EXPECT_TRUE(SameSeries(out, {X, X, -3, -3}));
  vexoCalc_MUL(out.data(), a.data(), b.data(), 4);
  EXPECT_TRUE(SameSeries(out, {X, X, 10, 18}));
  // The output may be one of the inputs.
  std::vector<double> c = {1, 2};
  vexoCalc_SUB(c.data(), c.data(), std::vector<double>{5, 5}.data(), 2);
  EXPECT_TRUE(SameSeries(c, {-4, -3}));
  std::vector<double> m = {X, 1, 2};
  // Multiplies by a constant in place. The length and the factor are both 3 here, and the leading
  // invalid value must not be multiplied.
  vexoCalc_MUL2(m.data(), 3, 3);
  EXPECT_TRUE(SameSeries(m, {X, 3, 6}));
}

TEST(CalcPrimitives, DIV) {
  struct DivCase {
    const char* label;
    std::vector<double> a, b, want;
  };
  // A divisor smaller than 1e-6 in size counts as zero, whatever its sign, and the previous
  // quotient is repeated: 3 / 0 gives the 1 from 2 / 2. A divisor of exactly 1e-6 still divides, 4
  // / 1e-6 = 4e6. With no earlier quotient to repeat, the result is invalid.
  const std::vector<DivCase> cases = {
      {"zero divisors", {1, 2, 3, 4, 5}, {0, 2, 0, 1e-6, 4}, {X, 1, 1, 4e6, 1.25}},
      {"zero at the first common index", {X, 1, 2, 3}, {1, 0, 2, 1e-7}, {X, X, 1, 1}},
      {"tiny negative divisor", {1, 2}, {1, -5e-7}, {1, 1}},
      {"all invalid", {X, X}, {1, 1}, {X, X}},
  };
  for (const DivCase& c : cases) {
    std::vector<double> out(c.a.size(), 777.0);
    vexoCalc_DIV(out.data(), c.a.data(), c.b.data(), static_cast<int32_t>(out.size()));
    EXPECT_TRUE(SameSeries(out, c.want)) << c.label;
  }
}

TEST(CalcPrimitives, COUNT) {
  struct CountCase {
    const char* label;
    std::vector<int32_t> flags;
    int32_t start, n;
    std::vector<double> want;
  };
  // Counts the set flags among the last n, with shorter windows at the beginning. Flags before
  // `start` are left out of the windows as well as of the output: {1, 1, 0, 1} from index 1 with n
  // = 2 gives 1 at index 1, not 2. A period of 0 means the whole series.
  const std::vector<CountCase> cases = {
      {"n=3", {1, 1, 1, 0, 0}, 0, 3, {1, 2, 3, 2, 1}},
      {"start=1", {1, 1, 0, 1}, 1, 2, {X, 1, 1, 1}},
      {"n=1", {1, 0, 1}, 0, 1, {1, 0, 1}},
      {"n=count", {1, 0, 1}, 0, 3, {1, 1, 2}},
      {"n>count", {1, 0, 1}, 0, 9, {1, 1, 2}},
      {"n=0 means count", {1, 0, 1}, 0, 0, {1, 1, 2}},
      {"start<0 counts from 0", {1, 1}, -5, 1, {1, 1}},
      {"start beyond the end", {1, 1}, 2, 1, {X, X}},
  };
  for (const CountCase& c : cases) {
    std::vector<double> out(c.flags.size(), 777.0);
    vexoCalc_COUNT(out.data(), c.flags.data(), static_cast<int32_t>(out.size()), c.start, c.n);
    EXPECT_TRUE(SameSeries(out, c.want)) << c.label;
  }
}

TEST(CalcPrimitives, SUM) {
  // Unlike MA, the sum does not wait for a full window: {1, 2, 3, 4} with n = 2 begins with 1 and
  // then gives 3, 5, 7. Periods of 0, below 0 or above the count never drop an old element and so
  // give running totals.
  CheckOut(
      {
          {"n=2", {1, 2, 3, 4}, 2, {1, 3, 5, 7}},
          {"n=1", {1, 2, 3}, 1, {1, 2, 3}},
          {"n=count", {1, 2, 3, 4}, 4, {1, 3, 6, 10}},
          {"n>count is cumulative", {1, 2, 3, 4}, 5, {1, 3, 6, 10}},
          {"n=0 is cumulative", {1, 2, 3}, 0, {1, 3, 6}},
          {"n<0 is cumulative", {1, 2, 3}, -1, {1, 3, 6}},
          {"leading invalid", {X, 1, 2, 3}, 2, {X, 1, 3, 5}},
          // A young series: fewer values after the first valid one than the period.
          {"f+n>count", {X, X, 1, 2}, 3, {X, X, 1, 3}},
          {"all invalid", {X, X}, 1, {X, X}},
      },
      [](double* out, const double* x, int32_t count, int32_t n) {
        vexoCalc_SUM(out, x, count, n);
      });
}

TEST(CalcPrimitives, HHV) {
  // With n = count the result is a running maximum from index 0, while n = 3 over five values
  // stays invalid for two bars. A period of 0 is taken as the count, but one above the count gives
  // nothing. The descending series makes sure that a maximum is dropped once it leaves the window.
  CheckOut(
      {
          {"n=3", {1, 5, 2, 4, 3}, 3, {X, X, 5, 5, 4}},
          {"n=1 equals x", {1, 5, 2}, 1, {1, 5, 2}},
          {"n=count is the running maximum", {1, 5, 2, 4, 3}, 5, {1, 5, 5, 5, 5}},
          {"n=0 means count", {2, 1, 3}, 0, {2, 2, 3}},
          {"n>count", {1, 5, 2}, 4, {X, X, X}},
          {"maximum leaves the window", {5, 4, 3, 2, 1}, 2, {X, 5, 4, 3, 2}},
          {"leading invalid", {X, 3, 1, 2}, 2, {X, X, 3, 2}},
          {"leading invalid n=1", {X, 3, 1, 2}, 1, {X, 3, 1, 2}},
          {"all invalid", {X, X}, 1, {X, X}},
      },
      [](double* out, const double* x, int32_t count, int32_t n) {
        vexoCalc_HHV(out, x, count, n);
      });
}

TEST(CalcPrimitives, LLV) {
  // Mirrors HHV, including the running minimum for n = count. In the ascending series the smallest
  // value is the oldest, so it must be replaced at each step.
  CheckOut(
      {
          {"n=3", {5, 1, 4, 2, 3}, 3, {X, X, 1, 1, 2}},
          {"n=1 equals x", {1, 5, 2}, 1, {1, 5, 2}},
          {"n=count is the running minimum", {5, 1, 4, 2, 3}, 5, {5, 1, 1, 1, 1}},
          {"n>count", {1, 5, 2}, 4, {X, X, X}},
          {"minimum leaves the window", {1, 2, 3, 4, 5}, 2, {X, 1, 2, 3, 4}},
          {"leading invalid", {X, 3, 1, 2}, 2, {X, X, 1, 1}},
      },
      [](double* out, const double* x, int32_t count, int32_t n) {
        vexoCalc_LLV(out, x, count, n);
      });
}

TEST(CalcPrimitives, REF) {
  // Shifts the series n places later and fills the gap with element 0: {7, 8, 9, 10} with n = 2
  // gives 7, 7, then x[0] = 7 and x[1] = 8. The filler is element 0 even when that is invalid. A
  // period of 0 or below, or at least the count, therefore repeats element 0 throughout, so n = 0
  // is not a plain copy.
  CheckOut(
      {
          {"n=2", {7, 8, 9, 10}, 2, {7, 7, 7, 8}},
          {"n=1", {7, 8, 9}, 1, {7, 7, 8}},
          {"n=count", {7, 8, 9}, 3, {7, 7, 7}},
          {"n>count", {7, 8, 9}, 5, {7, 7, 7}},
          {"n=0", {7, 8, 9}, 0, {7, 7, 7}},
          {"n<0", {7, 8, 9}, -2, {7, 7, 7}},
          {"leading invalid", {X, 8, 9, 10}, 1, {X, X, 8, 9}},
          {"leading invalid n=0", {X, 8, 9}, 0, {X, X, X}},
          {"all invalid", {X, X}, 1, {X, X}},
      },
      [](double* out, const double* x, int32_t count, int32_t n) {
        vexoCalc_REF(out, x, count, n);
      });
}

TEST(CalcPrimitives, STD) {
  // The squared deviations are divided by n, not n - 1: for 1, 2, 3, 4 the mean is 2.5 and the
  // variance 5 / 4 = 1.25. A window of one value has deviation 0, and the first result needs n
  // valid values.
  CheckOut(
      {
          {"n=count", {1, 2, 3, 4}, 4, {X, X, X, std::sqrt(1.25)}},
          {"equal values", {2, 2, 2, 2}, 3, {X, X, 0, 0}},
          {"n=2 rolling", {1, 3, 4, 8}, 2, {X, 1, 0.5, 2}},
          {"n=1", {1, 7}, 1, {0, 0}},
          {"leading invalid", {X, 1, 3, 5}, 2, {X, X, 1, 1}},
          {"n>count", {1, 2}, 3, {X, X}},
          {"n=0", {1, 2}, 0, {X, X}},
          {"n<0", {1, 2}, -1, {X, X}},
      },
      [](double* out, const double* x, int32_t count, int32_t n) {
        vexoCalc_STD(out, x, count, n);
      });
}

}  // namespace
}  // namespace vexo::calc::test
