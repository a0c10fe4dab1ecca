// Float values of the value controls (progress position, slider offsets, pie percentage) come
// from skins and hosts: NaN, infinities and huge values must not reach a float-to-int
// conversion, whose result would be undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vexo::guibase {

// NaN as 0, then clamped to [low, high].
inline double finite_clamp(double value, double low, double high) {
  if (std::isnan(value)) return 0;
  return value < low ? low : (value > high ? high : value);
}

// Truncation toward zero of any double: NaN is 0, values beyond int32 stop at its limits.
inline int32_t truncate_to_int(double value) {
  return static_cast<int32_t>(finite_clamp(value, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
}

}  // namespace vexo::guibase
