// AlphaBlend and GradientFill: the two transfers that write real alpha.
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/internal/blit.h"

namespace vexo::gdi {
namespace {

void blend_per_pixel(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) d[i] = over(s[i], d[i]);
}

void blend_per_pixel_const(uint32_t* d, const uint32_t* s, int n, uint32_t k) {
  for (int i = 0; i < n; ++i) d[i] = over(scale4(s[i], k), d[i]);
}

void blend_const(uint32_t* d, const uint32_t* s, int n, uint32_t k) {
  for (int i = 0; i < n; ++i) d[i] = add4(scale4(s[i], k), scale4(d[i], 255 - k));
}

// Channel c (0 red, 1 green, 2 blue, 3 alpha) of a vertex, 16 bits.
int channel(const TRIVERTEX& v, int c) {
  switch (c) {
    case 0: return v.Red;
    case 1: return v.Green;
    case 2: return v.Blue;
    default: return v.Alpha;
  }
}

// The pixel at step i of n from vertex a to vertex b.
uint32_t ramp(const TRIVERTEX& a, const TRIVERTEX& b, int64_t i, int64_t n) {
  uint32_t bytes[4];
  for (int c = 0; c < 4; ++c) {
    const int64_t c0 = channel(a, c), c1 = channel(b, c);
    const int64_t v = n <= 1 ? c0 : c0 + (c1 - c0) * i / (n - 1);
    bytes[c] = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFF) >> 8);
  }
  return (bytes[3] << 24) | (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
}

void fill_gradient(Canvas& c, const TRIVERTEX& v1, const TRIVERTEX& v2, bool horizontal) {
  const TRIVERTEX& first = (horizontal ? v1.x <= v2.x : v1.y <= v2.y) ? v1 : v2;
  const TRIVERTEX& last = &first == &v1 ? v2 : v1;
  const RECT r = c.to_bitmap(RECT{std::min(v1.x, v2.x), std::min(v1.y, v2.y), std::max(v1.x, v2.x), std::max(v1.y, v2.y)});
  const int64_t n = horizontal ? r.right - r.left : r.bottom - r.top;
  for_each_run(c, r, [&](int x0, int x1, int y) {
    with_span(c.px, y, x0, x1, [&](uint32_t* px, int count) {
      if (!horizontal) {
        std::fill(px, px + count, ramp(first, last, y - r.top, n));
        return;
      }
      for (int i = 0; i < count; ++i) px[i] = ramp(first, last, x0 + i - r.left, n);
    });
  });
}

}  // namespace
}  // namespace vexo::gdi

extern "C" {

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
  if (blend.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint32_t k = blend.SourceConstantAlpha;
  std::function<void(uint32_t*, const uint32_t*, int)> op;
  if (blend.AlphaFormat & AC_SRC_ALPHA) {
    if (k == 255) {
      op = vexo::gdi::blend_per_pixel;
    } else {
      op = [k](uint32_t* d, const uint32_t* s, int n) { vexo::gdi::blend_per_pixel_const(d, s, n, k); };
    }
  } else {
    op = [k](uint32_t* d, const uint32_t* s, int n) { vexo::gdi::blend_const(d, s, n, k); };
  }
  return vexo::gdi::transfer(dst, x, y, w, h, src, sx, sy, sw, sh, true, op);
}

BOOL GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertex_count, const void* mesh, ULONG mesh_count,
                  ULONG mode) {
  auto dc = vexo::gdi::lookup_as<vexo::gdi::DeviceContext>(hdc);
  if (!dc || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < mesh_count; ++i) {
    if (rects[i].UpperLeft >= vertex_count || rects[i].LowerRight >= vertex_count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  auto canvas = vexo::gdi::Canvas::of(*dc);
  if (!canvas) return TRUE;
  for (ULONG i = 0; i < mesh_count; ++i) {
    vexo::gdi::fill_gradient(*canvas, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                             mode == GRADIENT_FILL_RECT_H);
  }
  return TRUE;
}

}  // extern "C"
