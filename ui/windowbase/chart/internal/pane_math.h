// Small arithmetic of the chart pane shared by its painting, mapping and cursor code: the
// conversion of a double to a pixel and the integer positions that must not divide by zero.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace vexo::chart {

// A double truncated toward zero into the int range: values beyond it stand at its ends, NaN
// at 0.
inline int to_pixel(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// An int64 kept inside the int range.
inline int clamp_int(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// a * i / n in 64-bit integer arithmetic, truncated toward zero; 0 when n < 1 (fewer than one
// step: every position stands at the first).
inline int64_t scaled(int64_t a, int64_t i, int64_t n) { return n < 1 ? 0 : a * i / n; }

}  // namespace vexo::chart
