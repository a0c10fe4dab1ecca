// Pixel sets of filled shapes (internal to the GDI area), shared by the region functions and the
// shape drawing calls: a pixel (x, y) belongs to a shape when its centre (x + 0.5, y + 0.5)
// lies inside it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/internal/rect_list.h"

namespace vexo::gdi {

struct PointF {
  double x;
  double y;
};

// The polygon's pixels in rows row_min .. row_max - 1 by ALTERNATE (even-odd) or WINDING
// (non-zero); a centre on a left edge belongs to the shape, on a right edge not. Empty for
// fewer than 3 points or more than 65536 rows.
RectList polygon_pixels(const std::vector<PointF>& points, int fill_mode, int row_min = INT32_MIN,
                        int row_max = INT32_MAX);
// The pixels of the ellipse inscribed in box.
RectList ellipse_pixels(const RECT& box);

}  // namespace vexo::gdi
