// Skin integers feed sums and products (anchor percentages, item rectangles, clipped pieces):
// they are computed in 64 bits and brought back to int32 here.
#pragma once

#include <cstdint>
#include <limits>

namespace vexo::guibase {

inline int32_t clamp_to_int(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace vexo::guibase
