// AlphaBlend and GradientFill: the two transfers that write real alpha.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/draw.h"
#include "platform/gdi/internal/blit.h"

namespace vexo::gdi {
namespace {

// The blend loops take four pixels at a time with SSE2 (16-bit lanes, the same rounding as the
// scalar forms in pixels.h) and finish the row one pixel at a time.
enum class Blend { kPerPixel, kPerPixelConstant, kConstant };

#if defined(__SSE2__)
// x * y / 255 rounded in each 16-bit lane (x, y at most 255).
inline __m128i mul255_epi16(__m128i x, __m128i y) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each pixel's alpha in all four of its lanes.
inline __m128i alpha_epi16(__m128i p) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF); }

// Two pixels widened to 16-bit lanes.
template <Blend kMode>
inline __m128i blend2(__m128i s, __m128i d, __m128i k) {
  const __m128i full = _mm_set1_epi16(255);
  if (kMode == Blend::kConstant) return _mm_add_epi16(mul255_epi16(s, k), mul255_epi16(d, _mm_sub_epi16(full, k)));
  if (kMode == Blend::kPerPixelConstant) s = mul255_epi16(s, k);
  return _mm_add_epi16(s, mul255_epi16(d, _mm_sub_epi16(full, alpha_epi16(s))));
}

template <Blend kMode>
int blend4(uint32_t* d, const uint32_t* s, int n, uint32_t k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i k16 = _mm_set1_epi16(static_cast<short>(k));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (kMode == Blend::kPerPixel) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xFFFF) continue;  // all clear
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alpha), alpha)) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);  // all opaque
        continue;
      }
    }
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i lo = blend2<kMode>(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), k16);
    const __m128i hi = blend2<kMode>(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), k16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}
#else
template <Blend kMode>
int blend4(uint32_t*, const uint32_t*, int, uint32_t) {
  return 0;
}
#endif

template <Blend kMode>
void blend_row(uint32_t* d, const uint32_t* s, int n, uint32_t k) {
  for (int i = blend4<kMode>(d, s, n, k); i < n; ++i) {
    switch (kMode) {
      case Blend::kPerPixel: d[i] = over(s[i], d[i]); break;
      case Blend::kPerPixelConstant: d[i] = over(scale4(s[i], k), d[i]); break;
      case Blend::kConstant: d[i] = add4(scale4(s[i], k), scale4(d[i], 255 - k)); break;
    }
  }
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
  using vexo::gdi::Blend;
  std::function<void(uint32_t*, const uint32_t*, int)> op;
  if (!(blend.AlphaFormat & AC_SRC_ALPHA)) {
    op = [k](uint32_t* d, const uint32_t* s, int n) { vexo::gdi::blend_row<Blend::kConstant>(d, s, n, k); };
  } else if (k == 255) {
    op = [](uint32_t* d, const uint32_t* s, int n) { vexo::gdi::blend_row<Blend::kPerPixel>(d, s, n, 255); };
  } else {
    op = [k](uint32_t* d, const uint32_t* s, int n) { vexo::gdi::blend_row<Blend::kPerPixelConstant>(d, s, n, k); };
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
