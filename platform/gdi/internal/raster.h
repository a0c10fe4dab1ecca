// How drawing calls reach pixels (internal to the GDI area): a Canvas is one call's view of a
// DC (its bitmap, the pixels it may touch, the logical -> bitmap offset); a Paint is what a pen
// or brush puts down (a colour or a repeating pattern); a Mask is a shape's coverage, rasterised
// by Cairo into an 8-bit alpha surface. All coordinates here are bitmap coordinates.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/gdi/internal/gdi_objects.h"
#include "platform/gdi/internal/pixels.h"

namespace vexo::gdi {

struct Canvas {
  DeviceContext* dc = nullptr;
  std::shared_ptr<Bitmap> bitmap;  // keeps the pixels alive for the call
  PixelBuffer px;
  const RectList* area = nullptr;  // the pixels drawing may touch
  RECT bounds{};                   // area's bounding box
  int dx = 0;                      // logical -> bitmap
  int dy = 0;

  // The canvas of a DC; std::nullopt when it can draw nothing.
  static std::optional<Canvas> of(DeviceContext& dc);
  POINT to_bitmap(int x, int y) const { return POINT{x + dx, y + dy}; }
  RECT to_bitmap(const RECT& r) const { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
};

// A colour, or a pattern repeated from bitmap point (ox, oy).
struct Paint {
  uint32_t color = 0;
  const Pattern* pattern = nullptr;
  int ox = 0;
  int oy = 0;
  uint32_t mono0 = 0;  // a 1-bit pattern's 0 and 1 bits
  uint32_t mono1 = 0;

  static Paint solid(COLORREF c) { return Paint{pixel_of(c)}; }
  uint32_t at(int x, int y) const {
    if (!pattern) return color;
    int px = (x - ox) % pattern->width, py = (y - oy) % pattern->height;
    if (px < 0) px += pattern->width;
    if (py < 0) py += pattern->height;
    const uint32_t v = pattern->pixels[static_cast<size_t>(py) * pattern->width + px];
    return pattern->mono ? (v ? mono1 : mono0) : v;
  }
};

// The paint of a brush on a canvas (a pattern starts at device (0, 0)); nullopt for BS_NULL.
std::optional<Paint> brush_paint(const Canvas& c, const Brush& brush);

// Coverage of a shape over `box`: 0 (outside) to 255 (inside).
class Mask {
 public:
  // Rasterises what `draw` paints (in bitmap coordinates; the source is opaque) within `box`
  // cut to the canvas, with or without anti-aliasing. An empty mask when nothing is left.
  static Mask draw(const Canvas& c, RECT box, bool antialias, const std::function<void(cairo_t*)>& draw);

  bool empty() const { return !surface_; }
  const RECT& box() const { return box_; }
  const uint8_t* data() const { return data_; }
  int stride() const { return stride_; }
  // Coverage of row y, starting at column box().left.
  const uint8_t* row(int y) const { return data_ + (y - box_.top) * stride_; }

 private:
  std::shared_ptr<cairo_surface_t> surface_;
  RECT box_{};
  const uint8_t* data_ = nullptr;
  int stride_ = 0;
};

// Puts paint down on the pixels of `rect` within the area by the mix mode.
void fill_rect(Canvas& c, RECT rect, const Paint& paint, int rop2);
// The same for a set of pixels.
void fill_pixels(Canvas& c, const RectList& pixels, const Paint& paint, int rop2);
// The same for the covered pixels of a mask: with R2_COPYPEN partial coverage mixes the colour
// into the pixel (alpha byte 0); other mix modes take pixels of coverage 128 and up.
void fill_mask(Canvas& c, const Mask& mask, const Paint& paint, int rop2);
// The same for coverage bytes over `box` (row y starts at data + (y - box.top) * stride).
void fill_coverage(Canvas& c, const RECT& box, const uint8_t* data, int stride, const Paint& paint, int rop2);
// Source-over of a premultiplied colour through the mask's coverage (real alpha).
void blend_mask(Canvas& c, const Mask& mask, uint32_t premultiplied);
// One pixel by the mix mode, when it lies in the area.
void plot(Canvas& c, int x, int y, uint32_t value, int rop2);

// The common part of two rectangles; all zero when they do not meet.
RECT intersect(const RECT& a, const RECT& b);

// Calls fn(x0, x1, y) for every run of pixels of `rect` that lies in the area.
void for_each_run(const Canvas& c, RECT rect, const std::function<void(int, int, int)>& fn);

}  // namespace vexo::gdi
