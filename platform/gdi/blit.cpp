// BitBlt, StretchBlt, PatBlt and TransparentBlt.
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/internal/blit.h"

namespace vexo::gdi {
namespace {

// The mix mode that performs a PatBlt raster operation, or 0 when rop is none of them.
int pattern_rop2(DWORD rop) {
  switch (rop) {
    case PATCOPY: return R2_COPYPEN;
    case PATINVERT: return R2_XORPEN;
    case DSTINVERT: return R2_NOT;
    case BLACKNESS: return R2_BLACK;
    case WHITENESS: return R2_WHITE;
    default: return 0;
  }
}

using PixelOp = void (*)(uint32_t* dst, const uint32_t* src, int n);

PixelOp source_op(DWORD rop) {
  switch (rop) {
    case SRCCOPY:
      return [](uint32_t* d, const uint32_t* s, int n) { std::copy(s, s + n, d); };
    case SRCPAINT:
      return [](uint32_t* d, const uint32_t* s, int n) {
        for (int i = 0; i < n; ++i) d[i] |= s[i];
      };
    case SRCAND:
      return [](uint32_t* d, const uint32_t* s, int n) {
        for (int i = 0; i < n; ++i) d[i] &= s[i];
      };
    case SRCINVERT:
      return [](uint32_t* d, const uint32_t* s, int n) {
        for (int i = 0; i < n; ++i) d[i] ^= s[i];
      };
    default:
      return nullptr;
  }
}

BOOL pat_blt(DeviceContext& dc, int x, int y, int w, int h, int rop2) {
  auto canvas = Canvas::of(dc);
  if (!canvas) return TRUE;
  Paint paint;
  if (rop2 == R2_COPYPEN || rop2 == R2_XORPEN) {
    auto p = brush_paint(*canvas, *dc.brush.object);
    if (!p) return TRUE;
    paint = *p;
  }
  RECT r{x, y, x + w, y + h};
  if (w < 0) std::swap(r.left, r.right);
  if (h < 0) std::swap(r.top, r.bottom);
  fill_rect(*canvas, canvas->to_bitmap(r), paint, rop2);
  return TRUE;
}

}  // namespace

BOOL transfer(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, bool whole_source,
              const std::function<void(uint32_t*, const uint32_t*, int)>& op) {
  auto d = lookup_as<DeviceContext>(dst);
  auto s = lookup_as<DeviceContext>(src);
  if (!d || !s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (w < 0 || h < 0 || sw < 0 || sh < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto canvas = Canvas::of(*d);
  auto source = canvas ? BlitSource::of(*s, *canvas) : std::nullopt;
  if (!canvas || !source) return whole_source && !s->target() ? FALSE : TRUE;
  const RECT dst_rect = canvas->to_bitmap(RECT{x, y, x + w, y + h});
  const RECT src_rect{sx + source->dx, sy + source->dy, sx + source->dx + sw, sy + source->dy + sh};
  const BlitMap map = BlitMap::make(dst_rect, src_rect, source->px.width, source->px.height);
  if (whole_source && !map.covers_source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  blit_runs(*canvas, *source, map, op);
  return TRUE;
}

}  // namespace vexo::gdi

extern "C" {

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto dc = vexo::gdi::lookup_as<vexo::gdi::DeviceContext>(hdc);
  const int rop2 = vexo::gdi::pattern_rop2(rop);
  if (!dc || !rop2) return FALSE;
  return vexo::gdi::pat_blt(*dc, x, y, w, h, rop2);
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (vexo::gdi::pattern_rop2(rop)) return PatBlt(dst, x, y, w, h, rop);
  const vexo::gdi::PixelOp op = vexo::gdi::source_op(rop);
  if (!op) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return vexo::gdi::transfer(dst, x, y, w, h, src, sx, sy, sw, sh, false, op);
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT transparent) {
  const uint32_t key = vexo::gdi::pixel_of(transparent & 0xFFFFFF);
  return vexo::gdi::transfer(dst, x, y, w, h, src, sx, sy, sw, sh, false,
                             [key](uint32_t* d, const uint32_t* s, int n) {
                               for (int i = 0; i < n; ++i) {
                                 if ((s[i] & 0xFFFFFF) != key) d[i] = s[i];
                               }
                             });
}

}  // extern "C"
