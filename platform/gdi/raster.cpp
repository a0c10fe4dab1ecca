// Canvas, paints and masks: the common pixel loops of every drawing call.
#include "platform/gdi/internal/raster.h"

#include <algorithm>

namespace vexo::gdi {
namespace {

bool is_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// mix of a colour into a pixel by coverage, alpha byte 0
uint32_t mix(uint32_t color, uint32_t dst, uint32_t cov) {
  const uint32_t inv = 255 - cov;
  const uint32_t r = mul255((color >> 16) & 0xFF, cov) + mul255((dst >> 16) & 0xFF, inv);
  const uint32_t g = mul255((color >> 8) & 0xFF, cov) + mul255((dst >> 8) & 0xFF, inv);
  const uint32_t b = mul255(color & 0xFF, cov) + mul255(dst & 0xFF, inv);
  return (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

}  // namespace

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
  return r;
}

std::optional<Canvas> Canvas::of(DeviceContext& dc) {
  Canvas c;
  c.dc = &dc;
  c.bitmap = dc.target();
  if (!c.bitmap) return std::nullopt;
  c.px = c.bitmap->pixels();
  c.area = &dc.drawable();
  if (c.area->empty()) return std::nullopt;
  c.bounds = c.area->bounds();
  const POINT o = dc.device_offset();
  c.dx = dc.viewport.x + o.x;
  c.dy = dc.viewport.y + o.y;
  return c;
}

std::optional<Paint> brush_paint(const Canvas& c, const Brush& brush) {
  if (brush.style == BS_NULL) return std::nullopt;
  Paint p = Paint::solid(brush.color);
  if (brush.style == BS_PATTERN && brush.pattern && brush.pattern->width > 0) {
    p.pattern = brush.pattern.get();
    const POINT o = c.dc->device_offset();
    p.ox = o.x;
    p.oy = o.y;
    p.mono0 = pixel_of(c.dc->text_color);
    p.mono1 = pixel_of(c.dc->bk_color);
  }
  return p;
}

void for_each_run(const Canvas& c, RECT rect, const std::function<void(int, int, int)>& fn) {
  rect = intersect(rect, c.bounds);
  if (is_empty(rect)) return;
  for (const RECT& a : c.area->rects()) {
    if (a.top >= rect.bottom) break;
    const RECT r = intersect(a, rect);
    if (is_empty(r)) continue;
    for (int y = r.top; y < r.bottom; ++y) fn(r.left, r.right, y);
  }
}

void fill_rect(Canvas& c, RECT rect, const Paint& paint, int rop2) {
  if (rop2 == R2_NOP) return;
  for_each_run(c, rect, [&](int x0, int x1, int y) {
    with_span(c.px, y, x0, x1, [&](uint32_t* px, int n) {
      if (!paint.pattern && rop2 == R2_COPYPEN) {
        std::fill(px, px + n, paint.color);
        return;
      }
      for (int i = 0; i < n; ++i) px[i] = apply_rop2(rop2, paint.at(x0 + i, y), px[i]);
    });
  });
}

void fill_pixels(Canvas& c, const RectList& pixels, const Paint& paint, int rop2) {
  for (const RECT& r : pixels.rects()) fill_rect(c, r, paint, rop2);
}

void fill_coverage(Canvas& c, const RECT& box, const uint8_t* data, int stride, const Paint& paint, int rop2) {
  if (rop2 == R2_NOP) return;
  for_each_run(c, box, [&](int x0, int x1, int y) {
    const uint8_t* cov = data + static_cast<ptrdiff_t>(y - box.top) * stride;
    with_span(c.px, y, x0, x1, [&](uint32_t* px, int n) {
      const uint8_t* a_row = cov + (x0 - box.left);
      if (!paint.pattern && rop2 == R2_COPYPEN) {
        for (int i = 0; i < n; ++i) {
          const uint32_t a = a_row[i];
          if (a) px[i] = a == 255 ? paint.color : mix(paint.color, px[i], a);
        }
        return;
      }
      for (int i = 0; i < n; ++i) {
        const uint32_t a = a_row[i];
        if (a == 0) continue;
        const uint32_t value = paint.at(x0 + i, y);
        if (rop2 == R2_COPYPEN) {
          px[i] = a == 255 ? value : mix(value, px[i], a);
        } else if (a >= 128) {
          px[i] = apply_rop2(rop2, value, px[i]);
        }
      }
    });
  });
}

void fill_mask(Canvas& c, const Mask& mask, const Paint& paint, int rop2) {
  if (!mask.empty()) fill_coverage(c, mask.box(), mask.data(), mask.stride(), paint, rop2);
}

void blend_mask(Canvas& c, const Mask& mask, uint32_t premultiplied) {
  if (mask.empty()) return;
  for_each_run(c, mask.box(), [&](int x0, int x1, int y) {
    const uint8_t* cov = mask.row(y);
    with_span(c.px, y, x0, x1, [&](uint32_t* px, int n) {
      for (int i = 0; i < n; ++i) {
        const uint32_t a = cov[x0 + i - mask.box().left];
        if (a == 0) continue;
        px[i] = over(a == 255 ? premultiplied : scale4(premultiplied, a), px[i]);
      }
    });
  });
}

void plot(Canvas& c, int x, int y, uint32_t value, int rop2) {
  if (x < c.bounds.left || x >= c.bounds.right || y < c.bounds.top || y >= c.bounds.bottom) return;
  if (c.area->rects().size() > 1 && !c.area->contains(x, y)) return;
  store_pixel(c.px, x, y, apply_rop2(rop2, value, load_pixel(c.px, x, y)));
}

Mask Mask::draw(const Canvas& c, RECT box, bool antialias, const std::function<void(cairo_t*)>& draw) {
  Mask m;
  box = intersect(box, c.bounds);
  if (is_empty(box)) return m;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return m;
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, -box.left, -box.top);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  m.surface_.reset(s, cairo_surface_destroy);
  m.box_ = box;
  m.data_ = cairo_image_surface_get_data(s);
  m.stride_ = cairo_image_surface_get_stride(s);
  return m;
}

}  // namespace vexo::gdi
