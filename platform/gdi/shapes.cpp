// Filled and outlined shapes: Polygon, Rectangle, Ellipse, Arc, Pie, FillRect.
#include <cmath>
#include <numbers>

#include "platform/gdi/draw.h"
#include "platform/gdi/internal/pen_stroke.h"
#include "platform/gdi/internal/shapes.h"

namespace vexo::gdi {
namespace {

RECT ordered(const Canvas& c, int left, int top, int right, int bottom) {
  return c.to_bitmap(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
}

void fill_with_brush(Canvas& c, const RectList& pixels) {
  if (auto paint = brush_paint(c, *c.dc->brush.object)) fill_pixels(c, pixels, *paint, c.dc->rop2);
}

// The polygon through pixel points (their centres), filled with the brush.
void fill_points(Canvas& c, const std::vector<POINT>& points) {
  std::vector<PointF> f;
  f.reserve(points.size());
  for (const POINT& p : points) f.push_back({p.x + 0.5, p.y + 0.5});
  fill_with_brush(c, polygon_pixels(f, ALTERNATE, c.bounds.top, c.bounds.bottom));
}

// The ellipse parameter (radians, counter-clockwise on the screen) of the radial through (x, y).
double radial_angle(const RECT& box, int x, int y) {
  const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
  const double rx = std::max(0.5, (box.right - box.left - 1) / 2.0);
  const double ry = std::max(0.5, (box.bottom - box.top - 1) / 2.0);
  return std::atan2(-(y - cy) / ry, (x - cx) / rx);
}

// The arc's points from the start radial counter-clockwise to the end radial.
std::vector<POINT> arc_between(const RECT& box, POINT start, POINT end) {
  const double t0 = radial_angle(box, start.x, start.y);
  double t1 = radial_angle(box, end.x, end.y);
  while (t1 <= t0) t1 += 2 * std::numbers::pi;
  return arc_points(box, t0, t1);
}

template <class Fn>
BOOL with_canvas(HDC hdc, Fn fn) {
  auto dc = lookup_as<DeviceContext>(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (auto canvas = Canvas::of(*dc)) fn(*canvas);
  return TRUE;
}

}  // namespace
}  // namespace vexo::gdi

using vexo::gdi::Canvas;

extern "C" {

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  return vexo::gdi::with_canvas(hdc, [&](Canvas& c) {
    std::vector<vexo::gdi::PointF> f;
    std::vector<POINT> pts;
    for (int i = 0; i < count; ++i) {
      const POINT p = c.to_bitmap(points[i].x, points[i].y);
      pts.push_back(p);
      f.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    vexo::gdi::fill_with_brush(c, vexo::gdi::polygon_pixels(f, c.dc->fill_mode, c.bounds.top, c.bounds.bottom));
    vexo::gdi::stroke_points(c, *c.dc->pen.object, pts, true);
  });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return vexo::gdi::with_canvas(hdc, [&](Canvas& c) {
    const RECT r = vexo::gdi::ordered(c, left, top, right, bottom);
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    const vexo::gdi::Pen& pen = *c.dc->pen.object;
    if (pen.style == PS_NULL) {
      vexo::gdi::fill_with_brush(c, vexo::gdi::RectList(RECT{r.left, r.top, r.right - 1, r.bottom - 1}));
      return;
    }
    const LONG inset = pen.width <= 1 ? 1 : 0;
    vexo::gdi::fill_with_brush(
        c, vexo::gdi::RectList(RECT{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset}));
    vexo::gdi::stroke_points(
        c, pen, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}}, true);
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return vexo::gdi::with_canvas(hdc, [&](Canvas& c) {
    const RECT box = vexo::gdi::ordered(c, left, top, right, bottom);
    if (box.right - box.left < 1 || box.bottom - box.top < 1) return;
    const std::vector<POINT> pts = vexo::gdi::arc_points(box, 0, 2 * std::numbers::pi);
    vexo::gdi::fill_points(c, pts);
    vexo::gdi::stroke_points(c, *c.dc->pen.object, pts, true);
  });
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return vexo::gdi::with_canvas(hdc, [&](Canvas& c) {
    const RECT box = vexo::gdi::ordered(c, left, top, right, bottom);
    if (box.right - box.left < 1 || box.bottom - box.top < 1) return;
    const std::vector<POINT> pts = vexo::gdi::arc_between(box, c.to_bitmap(xs, ys), c.to_bitmap(xe, ye));
    vexo::gdi::stroke_points(c, *c.dc->pen.object, pts, false);
  });
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return vexo::gdi::with_canvas(hdc, [&](Canvas& c) {
    const RECT box = vexo::gdi::ordered(c, left, top, right, bottom);
    if (box.right - box.left < 1 || box.bottom - box.top < 1) return;
    std::vector<POINT> pts = vexo::gdi::arc_between(box, c.to_bitmap(xs, ys), c.to_bitmap(xe, ye));
    pts.push_back(POINT{(box.left + box.right - 1) / 2, (box.top + box.bottom - 1) / 2});
    vexo::gdi::fill_points(c, pts);
    vexo::gdi::stroke_points(c, *c.dc->pen.object, pts, true);
  });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  auto brush = vexo::gdi::lookup_as<vexo::gdi::Brush>(hbrush);
  if (!rect || !brush) return FALSE;
  return vexo::gdi::with_canvas(hdc, [&](Canvas& c) {
    if (auto paint = vexo::gdi::brush_paint(c, *brush)) vexo::gdi::fill_rect(c, c.to_bitmap(*rect), *paint, R2_COPYPEN);
  });
}

}  // extern "C"
