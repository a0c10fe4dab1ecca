// Internal helpers shared by the primitives and the computations: the invalid test without a
// library call, the first valid index of a series, and plain series copies.
#pragma once

#include <cstdint>
#include <cstring>

#include "shared/market_records.h"

namespace vexo::calc {

inline bool is_invalid(double value) { return vexo::is_invalid_value(value); }

inline bool is_valid(double value) { return !is_invalid(value); }

inline constexpr double invalid_value() { return vexo::kInvalidValue; }

// Smallest index in [0, count) holding a valid value, or count when there is none.
inline int32_t first_valid(const double* x, int32_t count) {
  int32_t i = 0;
  while (i < count && is_invalid(x[i])) ++i;
  return i;
}

// Smallest index at which both series are valid, or count.
inline int32_t first_valid_both(const double* a, const double* b, int32_t count) {
  int32_t i = 0;
  while (i < count && (is_invalid(a[i]) || is_invalid(b[i]))) ++i;
  return i;
}

// True when at least n values remain from index f: count - f >= n, without overflow.
inline bool has_window(int32_t count, int32_t f, int32_t n) {
  return n >= 1 && static_cast<int64_t>(f) + n <= count;
}

inline void copy_series(double* dst, const double* src, int32_t count) {
  if (count > 0 && dst != src) std::memcpy(dst, src, sizeof(double) * static_cast<size_t>(count));
}

}  // namespace vexo::calc
