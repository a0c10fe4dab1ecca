// Stroking with a pen (internal to the GDI area): 1-pixel pens as Bresenham lines with their
// dash pattern, wider pens as round-ended strokes rasterised by Cairo. Points are bitmap
// coordinates of pixels.
#pragma once

#include <vector>

#include "platform/gdi/internal/raster.h"

namespace vexo::gdi {

// The pixels of the line from a to b, b excluded, that may fall inside `bounds`: calls
// fn(x, y, i) with i the pixel's step number from a. The minor coordinate of step i is the
// major step times the slope, rounded half up.
void for_each_line_pixel(POINT a, POINT b, const RECT& bounds, const std::function<void(int, int, int64_t)>& fn);

// Draws the lines through `points` (and back to the first when `closed`) with the DC's pen and
// mix mode; a dash pattern runs on from line to line. Nothing for PS_NULL.
void stroke_points(Canvas& c, const Pen& pen, const std::vector<POINT>& points, bool closed);

// The pixel points of an ellipse arc for a 1-pixel outline: the ellipse through the pixel
// centres of box's edge columns and rows, from angle t0 to t1 (radians of the ellipse's
// parameter, counter-clockwise on the screen), in steps of about one pixel.
std::vector<POINT> arc_points(const RECT& box, double t0, double t1);

}  // namespace vexo::gdi
