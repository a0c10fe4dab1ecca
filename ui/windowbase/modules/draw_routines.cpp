// The library's GDI drawing routines.
#include "ui/windowbase/modules/draw_routines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "ui/windowbase/modules/internal/memory_dc.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

using vexo::windowbase::MemoryDC;

// COLORREF 0x00BBGGRR as the 32-bit pixel value 0x00RRGGBB (bytes blue, green, red, alpha).
uint32_t pixel_of(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// One piece of a nine-grid: the source rectangle stretched onto the destination rectangle.
struct Piece {
  int x, y, w, h;      // destination
  int sx, sy, sw, sh;  // source
};

// The nine pieces (top row, middle row, bottom row; left, centre, right), centre at index 4.
void nine_pieces(int x, int y, int w, int h, int left, int top, int right, int bottom, int frame,
                 int fw, int fh, Piece out[9]) {
  const int x0 = frame * fw;
  const int dx[3] = {x, x + left, x + w - right};
  const int dw[3] = {left, w - left - right, right};
  const int sx[3] = {x0, x0 + left, x0 + fw - right};
  const int sw[3] = {left, fw - left - right, right};
  const int dy[3] = {y, y + top, y + h - bottom};
  const int dh[3] = {top, h - top - bottom, bottom};
  const int sy[3] = {0, top, fh - bottom};
  const int sh[3] = {top, fh - top - bottom, bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      out[row * 3 + col] = Piece{dx[col], dy[row], dw[col], dh[row], sx[col], sy[row], sw[col], sh[row]};
    }
  }
}

bool drawable(const Piece& p) { return p.w > 0 && p.h > 0 && p.sw > 0 && p.sh > 0; }

// Draws the nine pieces: opaque stretches, or with `transparent` the eight border pieces leave
// the destination where their source pixel has that colour. The centre only with `fill`.
void draw_nine_grid(HDC dc, int x, int y, int w, int h, int left, int top, int right, int bottom, HBITMAP bitmap,
                    int frame, int fw, int fh, const COLORREF* transparent, bool fill) {
  MemoryDC source(bitmap);
  if (!source.ok()) return;
  Piece pieces[9];
  nine_pieces(x, y, w, h, left, top, right, bottom, frame, fw, fh, pieces);
  for (int i = 0; i < 9; ++i) {
    const Piece& p = pieces[i];
    const bool centre = i == 4;
    if ((centre && !fill) || !drawable(p)) continue;
    if (transparent && !centre) {
      TransparentBlt(dc, p.x, p.y, p.w, p.h, source.dc(), p.sx, p.sy, p.sw, p.sh, *transparent);
    } else {
      StretchBlt(dc, p.x, p.y, p.w, p.h, source.dc(), p.sx, p.sy, p.sw, p.sh, SRCCOPY);
    }
  }
}

}  // namespace

HBITMAP vexoLoadBitmap(HINSTANCE instance, UINT resource, int cx, int cy) {
  return static_cast<HBITMAP>(
      LoadImageW(instance, MAKEINTRESOURCEW(static_cast<WORD>(resource)), IMAGE_BITMAP, cx, cy, LR_CREATEDIBSECTION));
}

HICON vexoLoadMenuIcon(UINT resource) {
  if (resource == 0) return nullptr;
  const LPCWSTR name = MAKEINTRESOURCEW(static_cast<WORD>(resource));
  for (HINSTANCE instance : {HINSTANCE{}, vexoWindowBaseInstance()}) {
    if (auto icon = static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR))) return icon;
  }
  return nullptr;
}

void vexoFillSolidRect(HDC dc, const RECT* rect, COLORREF color) {
  SetBkColor(dc, color);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, u"", 0, nullptr);
}

void vexoFillRect(HDC dc, COLORREF color, int left, int top, int right, int bottom) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void vexoDrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h) {
  MemoryDC source(bitmap);
  if (source.ok()) BitBlt(dc, x, y, w, h, source.dc(), 0, 0, SRCCOPY);
}

void vexoDrawNineGrid(HDC dc, int x, int y, int w, int h, int left, int top, int right, int bottom,
                      HBITMAP bitmap, int frame, int frameWidth, int frameHeight, int fillCentre) {
  draw_nine_grid(dc, x, y, w, h, left, top, right, bottom, bitmap, frame, frameWidth, frameHeight, nullptr,
                 fillCentre != 0);
}

void vexoDrawNineGridTransparent(HDC dc, int x, int y, int w, int h, int left, int top, int right,
                                 int bottom, HBITMAP bitmap, int frame, int frameWidth, int frameHeight,
                                 COLORREF transparent, int fillCentre) {
  draw_nine_grid(dc, x, y, w, h, left, top, right, bottom, bitmap, frame, frameWidth, frameHeight, &transparent,
                 fillCentre != 0);
}

void vexoDrawIconSilhouette(HDC dc, int x, int y, HICON icon, int w, int h, COLORREF color) {
  if (!icon || w <= 0 || h <= 0) return;
  HBITMAP mask_bitmap = CreateCompatibleBitmap(dc, w, h);
  HBITMAP color_bitmap = CreateCompatibleBitmap(dc, w, h);
  if (mask_bitmap && color_bitmap) {
    MemoryDC mask(mask_bitmap);
    MemoryDC paint(color_bitmap);
    // The mask: opaque pixels black, transparent ones white.
    DrawIconEx(mask.dc(), 0, 0, icon, w, h, 0, nullptr, DI_MASK);
    // The colour where the icon is opaque, white elsewhere.
    vexoFillRect(paint.dc(), color, 0, 0, w, h);
    BitBlt(paint.dc(), 0, 0, w, h, mask.dc(), 0, 0, SRCPAINT);
    BitBlt(dc, x, y, w, h, paint.dc(), 0, 0, SRCINVERT);
    BitBlt(dc, x, y, w, h, mask.dc(), 0, 0, SRCAND);
    BitBlt(dc, x, y, w, h, paint.dc(), 0, 0, SRCINVERT);
  }
  if (mask_bitmap) DeleteObject(mask_bitmap);
  if (color_bitmap) DeleteObject(color_bitmap);
}

HBITMAP vexoRecolorBitmap(HBITMAP source, int n, const COLORREF* from, const COLORREF* to) {
  if (n < 0 || (n > 0 && (!from || !to))) return nullptr;
  BITMAP info;
  if (GetObjectW(source, sizeof info, &info) != sizeof info) return nullptr;
  uint32_t* bits = nullptr;
  HBITMAP copy = vexo::windowbase::make_dib32(info.bmWidth, info.bmHeight, &bits);
  if (!copy) return nullptr;
  {
    MemoryDC src(source);
    MemoryDC dst(copy);
    if (!src.ok() || !dst.ok()) {
      DeleteObject(copy);
      return nullptr;
    }
    BitBlt(dst.dc(), 0, 0, info.bmWidth, info.bmHeight, src.dc(), 0, 0, SRCCOPY);
  }
  // The pairs in pixel order, converted on copies: the caller's arrays stay as they are, so one
  // pair of arrays serves several recolourings.
  std::vector<uint32_t> from_px(n), to_px(n);
  for (int k = 0; k < n; ++k) {
    from_px[k] = pixel_of(from[k]);
    to_px[k] = pixel_of(to[k]);
  }
  const size_t count = static_cast<size_t>(info.bmWidth) * info.bmHeight;
  for (size_t i = 0; i < count; ++i) {
    for (int k = 0; k < n; ++k) {
      if ((bits[i] & 0xFFFFFF) == from_px[k]) bits[i] = (bits[i] & 0xFF000000u) | to_px[k];
    }
  }
  return copy;
}

void vexoGradientTable(int n, COLORREF* out, COLORREF first, COLORREF last) {
  if (n < 1 || !out) return;
  if (n == 1 || first == last) {
    for (int i = 0; i < n; ++i) out[i] = first;
    return;
  }
  for (int i = 0; i < n; ++i) {
    COLORREF c = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const double a = (first >> shift) & 0xFF;
      const double b = (last >> shift) & 0xFF;
      const auto channel = static_cast<COLORREF>(std::trunc(a + i * (b - a) / (n - 1)));
      c |= (channel & 0xFF) << shift;
    }
    out[i] = c;
  }
}

HBITMAP vexoMakeRoundedGradientBitmap(int width, int height, COLORREF outside, COLORREF border, int split,
                                      COLORREF c1, COLORREF c2, COLORREF c3, COLORREF c4, int square,
                                      int vertical) {
  if (width <= 0 || height <= 0) return nullptr;
  uint32_t* bits = nullptr;
  HBITMAP bitmap = vexo::windowbase::make_dib32(width, height, &bits);
  if (!bitmap) return nullptr;
  // The ramp is built for this call, as long as the bitmap needs.
  const int length = vertical ? height : width;
  const int entries = std::max(length - 2, 0);
  std::vector<COLORREF> ramp(static_cast<size_t>(entries));
  if (split + 2 > length) {
    vexoGradientTable(entries, ramp.data(), c2, c1);
  } else if (split >= 1) {
    vexoGradientTable(split, ramp.data(), c1, c2);
    vexoGradientTable(length - split - 2, ramp.data() + split, c3, c4);
  } else {
    vexoGradientTable(entries, ramp.data(), c4, c3);
  }
  auto at = [&](int x, int y) -> uint32_t& { return bits[static_cast<size_t>(y) * width + x]; };
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) at(x, y) = pixel_of(ramp[vertical ? y - 1 : x - 1]);
  }
  const uint32_t frame = pixel_of(border);
  for (int x = 0; x < width; ++x) at(x, 0) = at(x, height - 1) = frame;
  for (int y = 0; y < height; ++y) at(0, y) = at(width - 1, y) = frame;
  if (!square) {
    static constexpr POINT kOutside[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
    static constexpr POINT kBorder[] = {{2, 1}, {3, 1}, {1, 2}, {2, 2}, {1, 3}};
    // Each corner, with (dx, dy) counted inwards from it.
    auto corner = [&](POINT p, uint32_t value) {
      for (int cx : {p.x, width - 1 - p.x}) {
        for (int cy : {p.y, height - 1 - p.y}) {
          if (cx >= 0 && cx < width && cy >= 0 && cy < height) at(cx, cy) = value;
        }
      }
    };
    for (POINT p : kBorder) corner(p, frame);
    for (POINT p : kOutside) corner(p, pixel_of(outside));
  }
  return bitmap;
}
