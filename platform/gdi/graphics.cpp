// The GDI+ stand-in: ARGB shapes rasterised by Cairo into a coverage mask and composed over the
// DC's bitmap; GdiplusStartup and GdiplusShutdown.
#include "platform/gdi/graphics.h"

#include <atomic>
#include <cmath>
#include <functional>

#include "platform/gdi/internal/raster.h"

namespace vexo {
namespace {

// Cairo places pixel centres at half coordinates, GDI+ at whole ones.
constexpr double kCentre = 0.5;

uint32_t premultiplied(ARGB c) {
  const uint32_t a = c >> 24;
  return (a << 24) | (gdi::mul255((c >> 16) & 0xFF, a) << 16) | (gdi::mul255((c >> 8) & 0xFF, a) << 8) |
         gdi::mul255(c & 0xFF, a);
}

void set_dash(cairo_t* cr, int style, double width) {
  static const double kDashRuns[] = {3, 1};
  static const double kDotRuns[] = {1, 1};
  static const double kDashDotRuns[] = {3, 1, 1, 1};
  static const double kDashDotDotRuns[] = {3, 1, 1, 1, 1, 1};
  const double* pattern = nullptr;
  int count = 0;
  switch (style) {
    case kDashDash: pattern = kDashRuns; count = 2; break;
    case kDashDot: pattern = kDotRuns; count = 2; break;
    case kDashDashDot: pattern = kDashDotRuns; count = 4; break;
    case kDashDashDotDot: pattern = kDashDotDotRuns; count = 6; break;
    default: return;
  }
  double scaled[6];
  for (int i = 0; i < count; ++i) scaled[i] = pattern[i] * width;
  cairo_set_dash(cr, scaled, count, 0);
}

// Rasterises `draw` (logical GDI+ coordinates, `reach` beyond the box) and composes `color`.
bool paint(HDC hdc, bool anti_alias, ARGB color, double x0, double y0, double x1, double y1, double reach,
           const std::function<void(cairo_t*)>& draw) {
  auto dc = gdi::lookup_as<gdi::DeviceContext>(hdc);
  if (!dc) return false;
  auto canvas = gdi::Canvas::of(*dc);
  if (!canvas) return true;
  const double margin = reach + 2;
  const auto clamp = [](double v) { return static_cast<LONG>(std::clamp(v, -1e7, 1e7)); };
  const RECT box{clamp(std::floor(std::min(x0, x1) - margin)) + canvas->dx, clamp(std::floor(std::min(y0, y1) - margin)) + canvas->dy,
                 clamp(std::ceil(std::max(x0, x1) + margin)) + canvas->dx, clamp(std::ceil(std::max(y0, y1) + margin)) + canvas->dy};
  const gdi::Mask mask = gdi::Mask::draw(*canvas, box, anti_alias, [&](cairo_t* cr) {
    cairo_translate(cr, canvas->dx + kCentre, canvas->dy + kCentre);
    draw(cr);
  });
  gdi::blend_mask(*canvas, mask, premultiplied(color));
  return true;
}

void stroke_with(cairo_t* cr, float width, int dash_style) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  set_dash(cr, dash_style, width);
  cairo_stroke(cr);
}

bool finite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

bool Graphics::fill_rectangle(ARGB color, float x, float y, float w, float h) {
  if (!finite({x, y, w, h}) || w <= 0 || h <= 0) return false;
  // A fill covers the pixels whose centres lie in [x, x + w): shifted back by half a pixel.
  return paint(dc_, anti_alias_, color, x, y, x + w, y + h, 0, [&](cairo_t* cr) {
    cairo_rectangle(cr, x - kCentre, y - kCentre, w, h);
    cairo_fill(cr);
  });
}

bool Graphics::draw_rectangle(ARGB color, float pen_width, int dash_style, float x, float y, float w, float h) {
  if (!finite({pen_width, x, y, w, h}) || pen_width <= 0 || w < 0 || h < 0) return false;
  return paint(dc_, anti_alias_, color, x, y, x + w, y + h, pen_width, [&](cairo_t* cr) {
    cairo_rectangle(cr, x, y, w, h);
    stroke_with(cr, pen_width, dash_style);
  });
}

bool Graphics::draw_line(ARGB color, float pen_width, int dash_style, float x1, float y1, float x2, float y2) {
  if (!finite({pen_width, x1, y1, x2, y2}) || pen_width <= 0) return false;
  return paint(dc_, anti_alias_, color, x1, y1, x2, y2, pen_width, [&](cairo_t* cr) {
    // Flat ends reach half a pixel past the end points, so both end pixels are covered.
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    const double ex = len > 0 ? dx / len * kCentre : kCentre, ey = len > 0 ? dy / len * kCentre : 0;
    cairo_move_to(cr, x1 - ex, y1 - ey);
    cairo_line_to(cr, x2 + ex, y2 + ey);
    stroke_with(cr, pen_width, dash_style);
  });
}

bool Graphics::fill_pie(ARGB color, float x, float y, float w, float h, float start_deg, float sweep_deg) {
  if (!finite({x, y, w, h, start_deg, sweep_deg}) || w <= 0 || h <= 0) return false;
  return paint(dc_, anti_alias_, color, x, y, x + w, y + h, 0, [&](cairo_t* cr) {
    const double pi = std::acos(-1.0);
    const double a0 = start_deg * pi / 180, sweep = std::clamp<double>(sweep_deg, -360, 360) * pi / 180;
    cairo_save(cr);
    cairo_translate(cr, x + w / 2.0 - kCentre, y + h / 2.0 - kCentre);
    cairo_scale(cr, w / 2.0, h / 2.0);
    if (std::abs(sweep) >= 2 * pi) {
      cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    } else {
      cairo_move_to(cr, 0, 0);
      if (sweep >= 0) {
        cairo_arc(cr, 0, 0, 1, a0, a0 + sweep);
      } else {
        cairo_arc_negative(cr, 0, 0, 1, a0, a0 + sweep);
      }
      cairo_close_path(cr);
    }
    cairo_restore(cr);
    cairo_fill(cr);
  });
}

}  // namespace vexo

extern "C" {

int GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput*, GdiplusStartupOutput*) {
  if (!token) return 2;
  static std::atomic<ULONG_PTR> next{1};
  *token = next++;
  return 0;
}

void GdiplusShutdown(ULONG_PTR) {}

}  // extern "C"
