// Lines: Bresenham pixels with dash patterns for 1-pixel pens, Cairo strokes for wider ones;
// MoveToEx, LineTo and Polyline.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/draw.h"
#include "platform/gdi/internal/pen_stroke.h"

namespace vexo::gdi {
namespace {

// On and off runs of the 1-pixel styled pens, starting with "on".
struct DashPattern {
  int runs[6];
  int count;
};

const DashPattern* dash_of(int style) {
  static const DashPattern kDash{{18, 6}, 2};
  static const DashPattern kDot{{3, 3}, 2};
  static const DashPattern kDashDot{{9, 6, 3, 6}, 4};
  static const DashPattern kDashDotDot{{9, 3, 3, 3, 3, 3}, 6};
  switch (style) {
    case PS_DASH: return &kDash;
    case PS_DOT: return &kDot;
    case PS_DASHDOT: return &kDashDot;
    case PS_DASHDOTDOT: return &kDashDotDot;
    default: return nullptr;
  }
}

// Whether pixel number `n` of a styled line is "on".
bool dash_on(const DashPattern& d, int64_t n) {
  int period = 0;
  for (int i = 0; i < d.count; ++i) period += d.runs[i];
  int64_t pos = n % period;
  for (int i = 0; i < d.count; ++i) {
    if (pos < d.runs[i]) return i % 2 == 0;
    pos -= d.runs[i];
  }
  return false;
}

// The steps i in [0, n) for which start + s * i lies in [lo, hi).
void step_range(int64_t start, int s, int64_t lo, int64_t hi, int64_t n, int64_t* i0, int64_t* i1) {
  int64_t a, b;
  if (s > 0) {
    a = lo - start;
    b = hi - start;
  } else {
    a = start - hi + 1;
    b = start - lo + 1;
  }
  *i0 = std::max<int64_t>(*i0, std::max<int64_t>(0, a));
  *i1 = std::min<int64_t>(*i1, std::min<int64_t>(n, b));
}

void stroke_thin(Canvas& c, const Pen& pen, const std::vector<POINT>& pts, bool closed) {
  const DashPattern* dash = dash_of(pen.style);
  const uint32_t on = pixel_of(pen.color), off = pixel_of(c.dc->bk_color);
  const bool fill_gaps = c.dc->bk_mode == OPAQUE;
  const int rop2 = c.dc->rop2;
  int64_t done = 0;  // pixels of the pattern used by the lines before
  const size_t segments = closed ? pts.size() : pts.size() - 1;
  for (size_t k = 0; k < segments; ++k) {
    const POINT a = pts[k], b = pts[(k + 1) % pts.size()];
    for_each_line_pixel(a, b, c.bounds, [&](int x, int y, int64_t i) {
      if (!dash || dash_on(*dash, done + i)) {
        plot(c, x, y, on, rop2);
      } else if (fill_gaps) {
        plot(c, x, y, off, rop2);
      }
    });
    done += std::max(std::llabs(int64_t{b.x} - a.x), std::llabs(int64_t{b.y} - a.y));
  }
}

// Cuts the segment a-b to `box` (Liang-Barsky); false when nothing of it is inside.
bool clip_segment(double box_l, double box_t, double box_r, double box_b, double* ax, double* ay, double* bx,
                  double* by) {
  double t0 = 0, t1 = 1;
  const double dx = *bx - *ax, dy = *by - *ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*ax - box_l, box_r - *ax, *ay - box_t, box_b - *ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  const double x0 = *ax, y0 = *ay;
  *ax = x0 + t0 * dx;
  *ay = y0 + t0 * dy;
  *bx = x0 + t1 * dx;
  *by = y0 + t1 * dy;
  return true;
}

void stroke_wide(Canvas& c, const Pen& pen, const std::vector<POINT>& pts, bool closed) {
  const double half = pen.width / 2.0 + 1;
  const RECT box{static_cast<LONG>(c.bounds.left - half), static_cast<LONG>(c.bounds.top - half),
                 static_cast<LONG>(c.bounds.right + half), static_cast<LONG>(c.bounds.bottom + half)};
  // Coordinates far outside are cut, segment by segment, so Cairo's fixed-point range is never
  // exceeded; joins outside the box do not matter.
  bool near = true;
  for (const POINT& p : pts) {
    near = near && std::abs(p.x) < (1 << 20) && std::abs(p.y) < (1 << 20);
  }
  Mask mask = Mask::draw(c, box, false, [&](cairo_t* cr) {
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (near) {
      cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
      for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
      if (closed) cairo_close_path(cr);
      if (pts.size() == 1) cairo_line_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    } else {
      const size_t segments = closed ? pts.size() : pts.size() - 1;
      for (size_t k = 0; k < segments; ++k) {
        double ax = pts[k].x + 0.5, ay = pts[k].y + 0.5;
        double bx = pts[(k + 1) % pts.size()].x + 0.5, by = pts[(k + 1) % pts.size()].y + 0.5;
        if (!clip_segment(box.left, box.top, box.right, box.bottom, &ax, &ay, &bx, &by)) continue;
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
      }
    }
    cairo_stroke(cr);
  });
  fill_mask(c, mask, Paint{pixel_of(pen.color)}, c.dc->rop2);
}

}  // namespace

void for_each_line_pixel(POINT a, POINT b, const RECT& bounds, const std::function<void(int, int, int64_t)>& fn) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool x_major = adx >= ady;
  const int64_t n = x_major ? adx : ady;  // steps; the end point is not drawn
  if (n == 0) return;
  const int64_t minor_len = x_major ? ady : adx;
  int64_t i0 = 0, i1 = n;
  if (x_major) {
    step_range(a.x, sx, bounds.left, bounds.right, n, &i0, &i1);
  } else {
    step_range(a.y, sy, bounds.top, bounds.bottom, n, &i0, &i1);
  }
  // The minor axis narrows the steps too (by the inverse slope, with a pixel to spare).
  if (minor_len > 0) {
    const int64_t start = x_major ? a.y : a.x;
    const int s = x_major ? sy : sx;
    const int64_t lo = x_major ? bounds.top : bounds.left, hi = x_major ? bounds.bottom : bounds.right;
    int64_t m0 = s > 0 ? lo - start : start - hi + 1;
    int64_t m1 = s > 0 ? hi - start : start - lo + 1;
    m0 = std::max<int64_t>(m0, 0);
    if (m1 <= m0) return;
    i0 = std::max(i0, (m0 * n) / minor_len - 2);
    i1 = std::min(i1, (m1 * n) / minor_len + 2);
  }
  for (int64_t i = std::max<int64_t>(i0, 0); i < i1; ++i) {
    const int64_t minor = (2 * i * minor_len + n) / (2 * n);
    const int64_t x = x_major ? a.x + sx * i : a.x + sx * minor;
    const int64_t y = x_major ? a.y + sy * minor : a.y + sy * i;
    fn(static_cast<int>(x), static_cast<int>(y), i);
  }
}

void stroke_points(Canvas& c, const Pen& pen, const std::vector<POINT>& points, bool closed) {
  if (pen.style == PS_NULL || points.empty()) return;
  if (pen.width <= 1) {
    if (points.size() >= 2) stroke_thin(c, pen, points, closed);
    return;
  }
  stroke_wide(c, pen, points, closed);
}

std::vector<POINT> arc_points(const RECT& box, double t0, double t1) {
  const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
  const double rx = std::max(0.0, (box.right - box.left - 1) / 2.0);
  const double ry = std::max(0.0, (box.bottom - box.top - 1) / 2.0);
  const double sweep = t1 - t0;
  const int steps = std::clamp(static_cast<int>(std::ceil(std::max(rx, ry) * std::abs(sweep) * 1.5)), 8, 1 << 16);
  std::vector<POINT> out;
  for (int k = 0; k <= steps; ++k) {
    const double t = t0 + sweep * k / steps;
    const POINT p{static_cast<LONG>(std::lround(cx + rx * std::cos(t))),
                  static_cast<LONG>(std::lround(cy - ry * std::sin(t)))};
    if (out.empty() || out.back().x != p.x || out.back().y != p.y) out.push_back(p);
  }
  return out;
}

}  // namespace vexo::gdi

using vexo::gdi::Canvas;
using vexo::gdi::DeviceContext;

namespace {

// Draws lines with the DC's pen from logical points.
BOOL draw_lines(HDC hdc, const POINT* points, int count, bool closed) {
  auto dc = vexo::gdi::lookup_as<DeviceContext>(hdc);
  if (!dc || !points || count < 1) return FALSE;
  auto canvas = Canvas::of(*dc);
  if (!canvas) return TRUE;
  std::vector<POINT> pts(points, points + count);
  for (POINT& p : pts) p = canvas->to_bitmap(p.x, p.y);
  vexo::gdi::stroke_points(*canvas, *dc->pen.object, pts, closed);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  auto dc = vexo::gdi::lookup_as<DeviceContext>(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = vexo::gdi::lookup_as<DeviceContext>(hdc);
  if (!dc) return FALSE;
  const POINT line[2] = {dc->position, POINT{x, y}};
  dc->position = line[1];
  return draw_lines(hdc, line, 2, false);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (count < 2) return FALSE;
  return draw_lines(hdc, points, count, false);
}

}  // extern "C"
