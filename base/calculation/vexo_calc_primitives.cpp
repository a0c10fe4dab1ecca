// The invalid value and the array primitives of the indicator library.
#include "base/calculation/vexo_calc_primitives.h"

#include <algorithm>
#include <cmath>

#include "base/calculation/vexo_calc_series.h"

using vexo::calc::first_valid;
using vexo::calc::first_valid_both;
using vexo::calc::has_window;
using vexo::calc::invalid_value;
using vexo::calc::is_invalid;

namespace {

// The range is half open, and an empty one does nothing. Callers can therefore pass the first
// valid index as end without testing for 0.
void set_invalid_range(double* x, int32_t begin, int32_t end) {
  const double bad = invalid_value();
  for (int32_t i = begin; i < end; ++i) x[i] = bad;
}

// Selects the comparison in rolling_extreme at compile time, so HHV and LLV share one body.
enum class Extreme { kHighest, kLowest };

// Shared body of HHV and LLV. `better(a, b)` is a > b for the maximum, a < b for the minimum;
// h is the index of the current extreme inside the window.
template <Extreme kind>
void rolling_extreme(double* out, const double* x, int32_t count, int32_t n) {
  auto better = [](double a, double b) { return kind == Extreme::kHighest ? a > b : a < b; };
  if (n < 1) n = count;
  vexoCalc_setinvalid(out, count);
  const int32_t f = first_valid(x, count);
  if (f >= count) return;
  const bool running = n == count;  // the whole series: a running extreme from f
  // These are the two cases in which position f already has a result: a window of one value, and
  // the running extreme. Both loops below start at f + 1 or later, so f has to be written here.
  if (n == 1 || running) out[f] = x[f];
  int32_t h = f;
  // Filling phase: positions before the first full window.
  const int64_t first_full = static_cast<int64_t>(f) + n - 1;
  // The sum above is 64 bits wide because a very long period could overflow 32 bits; after the
  // minimum with count it fits again. With f = 2 and n = 5 the first full window ends at 6. A
  // period longer than the series makes this equal to count, and the rolling phase never runs.
  const int32_t fill_end = static_cast<int32_t>(std::min<int64_t>(first_full, count));
  for (int32_t i = f + 1; i < fill_end; ++i) {
    // Equal values move h to the newer index. The output is the same, but the extreme stays in the
    // window longer and fewer rescans follow.
    if (!better(x[h], x[i])) h = i;
    if (running) out[i] = x[h];
  }
  // Rolling phase: every window [i-n+1, i] lies inside [f, count).
  for (int32_t i = std::max(fill_end, f + 1); i < count; ++i) {
    // The extreme at h has just dropped out of the window. With n = 3, h = 4 and i = 7 the window
    // is 5 to 7, so those values are searched again.
    if (i - h >= n) {
      h = i - n + 1;
      for (int32_t j = h + 1; j <= i; ++j) {
        if (better(x[j], x[h])) h = j;
      }
    } else if (!better(x[h], x[i])) {
      h = i;
    }
    out[i] = x[h];
  }
}

}  // namespace

int32_t vexoCalc_invalid(double value) { return is_invalid(value) ? 1 : 0; }

void vexoCalc_setinvalid(double* array, int32_t n) { set_invalid_range(array, 0, n); }

void vexoCalc_MA(double* x, int32_t count, int32_t n) {
  const int32_t f = first_valid(x, count);
  if (!has_window(count, f, n)) {
    vexoCalc_setinvalid(x, count);
    return;
  }
  // Backwards with one running sum, so the averages can overwrite their inputs.
  double s = 0;
  // Starts with the last n - 1 values; each step then adds the oldest value of its window. For {1,
  // 2, 3, 4} and n = 2 the sum starts at 4, becomes 7 at index 3 and gives 3.5, and index 2 then
  // gives 2.5.
  for (int32_t k = count - n + 1; k < count; ++k) s += x[k];
  for (int32_t i = count - 1; i >= f + n - 1; --i) {
    s += x[i - n + 1];
    // The original value must be saved before it is overwritten, since it is what leaves the sum
    // for the next window down.
    const double old = x[i];
    x[i] = s / n;
    s -= old;
  }
  set_invalid_range(x, 0, f + n - 1);
}

void vexoCalc_SMA(double* out, const double* x, int32_t count, int32_t n, int32_t m) {
  vexoCalc_setinvalid(out, count);
  // The output is already invalid here, so an early return leaves a defined result. Because x is
  // searched only after out was cleared, the two must be different arrays.
  if (n < 1 || m >= n) return;
  const int32_t f = first_valid(x, count);
  if (f >= count) return;
  const double weight = m;
  const double rest = static_cast<double>(n) - m;
  out[f] = x[f];
  for (int32_t i = f + 1; i < count; ++i) out[i] = (weight * x[i] + rest * out[i - 1]) / n;
}

void vexoCalc_SMA2(double* x, int32_t count, int32_t n) {
  if (n < 1) {
    vexoCalc_setinvalid(x, count);
    return;
  }
  const double keep = static_cast<double>(n) - 1;
  // If nothing is valid, first_valid returns count and the loop does not run. With n = 3, a
  // previous result of 50 and a new value of 80 give (80 + 2 * 50) / 3 = 60.
  for (int32_t i = first_valid(x, count) + 1; i < count; ++i) x[i] = (x[i] + keep * x[i - 1]) / n;
}

void vexoCalc_EMA(double* x, int32_t count, int32_t n) {
  if (n < 1) return;
  const double keep = static_cast<double>(n) - 1;
  const double divisor = static_cast<double>(n) + 1;
  for (int32_t i = 1; i < count; ++i) x[i] = (2 * x[i] + keep * x[i - 1]) / divisor;
}

void vexoCalc_EXPMA(double* out, const double* x, int32_t count, int32_t n) {
  const int32_t f = first_valid(x, count);
  vexoCalc_setinvalid(out, count);
  // Although the recurrence could start from one value, a series with fewer than n valid values is
  // left invalid. EXPMA thus shows nothing on a history shorter than its period.
  if (!has_window(count, f, n)) return;
  const double keep = static_cast<double>(n) - 1;
  const double divisor = static_cast<double>(n) + 1;
  out[f] = x[f];
  for (int32_t i = f + 1; i < count; ++i) out[i] = (2 * x[i] + keep * out[i - 1]) / divisor;
}

void vexoCalc_EXPMEMA(double* x, int32_t count, int32_t n) {
  if (n < 1) return;
  vexoCalc_MA(x, count, n);
  const double keep = static_cast<double>(n) - 1;
  const double divisor = static_cast<double>(n) + 1;
  // The search is repeated because vexoCalc_MA moved the first valid index forward by n - 1; the
  // seed is the first average. If the window did not fit, everything is invalid and the loop is
  // skipped.
  for (int32_t i = first_valid(x, count) + 1; i < count; ++i) {
    x[i] = (2 * x[i] + keep * x[i - 1]) / divisor;
  }
}

// The element-wise operations find their start before writing, so out may alias an input.
void vexoCalc_ADD(double* out, const double* a, const double* b, int32_t count) {
  const int32_t f = first_valid_both(a, b, count);
  set_invalid_range(out, 0, f);
  for (int32_t i = f; i < count; ++i) out[i] = a[i] + b[i];
}

void vexoCalc_SUB(double* out, const double* a, const double* b, int32_t count) {
  const int32_t f = first_valid_both(a, b, count);
  set_invalid_range(out, 0, f);
  for (int32_t i = f; i < count; ++i) out[i] = a[i] - b[i];
}

void vexoCalc_MUL(double* out, const double* a, const double* b, int32_t count) {
  const int32_t f = first_valid_both(a, b, count);
  set_invalid_range(out, 0, f);
  for (int32_t i = f; i < count; ++i) out[i] = a[i] * b[i];
}

void vexoCalc_MUL2(double* x, double factor, int32_t count) {
  for (int32_t i = first_valid(x, count); i < count; ++i) x[i] *= factor;
}

void vexoCalc_DIV(double* out, const double* a, const double* b, int32_t count) {
  const int32_t f = first_valid_both(a, b, count);
  set_invalid_range(out, 0, f);
  for (int32_t i = f; i < count; ++i) {
    if (std::fabs(b[i]) < 1e-6) {
      // At the first common index the previous output was just set invalid, so the result starts
      // invalid until a usable divisor comes. The test for i > 0 prevents a read before the array.
      out[i] = i > 0 ? out[i - 1] : invalid_value();
    } else {
      out[i] = a[i] / b[i];
    }
  }
}

void vexoCalc_COUNT(double* out, const int32_t* flags, int32_t count, int32_t start, int32_t n) {
  if (n < 1) n = count;
  vexoCalc_setinvalid(out, count);
  if (start < 0) start = 0;
  if (start >= count) return;
  // The addition is done in 64 bits because start + n may exceed the 32-bit range for a long
  // period.
  const int32_t fill_end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(start) + n, count));
  int32_t c = 0;
  for (int32_t i = start; i < fill_end; ++i) {
    if (flags[i] != 0) ++c;
    out[i] = c;
  }
  for (int32_t i = fill_end; i < count; ++i) {
    // The flag leaving the window is n positions back. With start = 1 and n = 3, position 4 drops
    // flag 1 and adds flag 4, so the window is 2 to 4.
    if (flags[i - n] != 0 && c > 0) --c;
    if (flags[i] != 0) ++c;
    out[i] = c;
  }
}

void vexoCalc_SUM(double* out, const double* x, int32_t count, int32_t n) {
  if (n < 1 || n > count) n = count;
  const int32_t f = first_valid(x, count);
  vexoCalc_setinvalid(out, count);
  // Up to this position the sum only grows; from here on each step also removes the value n
  // positions back. A series without valid values has f equal to count, so both loops are skipped.
  const int32_t fill_end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(f) + n, count));
  double s = 0;
  for (int32_t i = f; i < fill_end; ++i) {
    s += x[i];
    out[i] = s;
  }
  for (int32_t i = fill_end; i < count; ++i) {
    s = x[i] - x[i - n] + s;
    out[i] = s;
  }
}

void vexoCalc_HHV(double* out, const double* x, int32_t count, int32_t n) {
  rolling_extreme<Extreme::kHighest>(out, x, count, n);
}

void vexoCalc_LLV(double* out, const double* x, int32_t count, int32_t n) {
  rolling_extreme<Extreme::kLowest>(out, x, count, n);
}

void vexoCalc_REF(double* out, const double* x, int32_t count, int32_t n) {
  const int32_t f = first_valid(x, count);
  vexoCalc_setinvalid(out, count);
  for (int32_t i = f; i < count; ++i) {
    if (n > 0 && i >= n) {
      out[i] = x[i - n];
    } else if (i > 0) {
      // Too few bars lie behind this position, so the previous output is carried on. With n = 3
      // and a series valid from 0, the output is x[0] four times and then x[1]. If the series
      // starts later, what is carried on is the invalid value.
      out[i] = out[i - 1];
    } else {
      out[0] = x[0];
    }
  }
}

void vexoCalc_STD(double* out, const double* x, int32_t count, int32_t n) {
  const int32_t f = first_valid(x, count);
  vexoCalc_setinvalid(out, count);
  if (!has_window(count, f, n)) return;
  auto deviation = [&](int32_t last, double mean) {
    double squares = 0;
    // The squares are summed afresh for each window, at a cost of n steps per position, while only
    // the mean is carried along. For {1, 2, 3} the result is the root of 2/3, about 0.816.
    for (int32_t k = last - n + 1; k <= last; ++k) squares += (x[k] - mean) * (x[k] - mean);
    return std::sqrt(squares / n);
  };
  double mean = 0;
  for (int32_t k = f; k < f + n; ++k) mean += x[k] / n;
  out[f + n - 1] = deviation(f + n - 1, mean);
  for (int32_t i = f + n; i < count; ++i) {
    // Moves the mean by one position: going from {1, 2, 3} to {2, 3, 4} adds (4 - 1) / 3 and turns
    // 2 into 3. It must be updated before deviation uses it.
    mean += (x[i] - x[i - n]) / n;
    out[i] = deviation(i, mean);
  }
}
