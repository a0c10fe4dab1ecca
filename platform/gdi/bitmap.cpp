// Bitmaps, pens and brushes: creation of the objects the drawing calls take.
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/internal/gdi_objects.h"

namespace vexo::gdi {
namespace {

template <class H>
H insert_or_fail(std::shared_ptr<GdiObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGDIOBJ h = insert(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<H>(h);
}

// The pattern of a brush from a bitmap: its pixel values, or bits for a 1-bit bitmap.
std::shared_ptr<Pattern> pattern_of(const PixelBuffer& p) {
  auto pattern = std::make_shared<Pattern>();
  pattern->width = p.width;
  pattern->height = p.height;
  pattern->mono = p.bpp == 1;
  pattern->pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = p.row(y);
    for (int x = 0; x < p.width; ++x) {
      uint32_t v;
      if (p.bpp == 1) {
        v = (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else if (p.bpp == 24) {
        v = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
      } else {
        std::memcpy(&v, row + 4 * x, 4);
      }
      pattern->pixels[static_cast<size_t>(y) * p.width + x] = v;
    }
  }
  return pattern;
}

}  // namespace
}  // namespace vexo::gdi

using vexo::gdi::Bitmap;
using vexo::gdi::insert_or_fail;

extern "C" {

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  return insert_or_fail<HBITMAP>(Bitmap::create(width, height, 32, false));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
      (h.biBitCount != 24 && h.biBitCount != 32) || h.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool bottom_up = h.biHeight > 0;
  const int height = bottom_up ? h.biHeight : -h.biHeight;
  auto bitmap = Bitmap::create(h.biWidth, height, h.biBitCount, bottom_up);
  void* pixels = bitmap ? bitmap->pixels().bits : nullptr;
  HBITMAP handle = insert_or_fail<HBITMAP>(std::move(bitmap));
  if (handle && bits) *bits = pixels;
  return handle;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  if (planes != 1 || (bits_per_pixel != 1 && bits_per_pixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = Bitmap::create(width, height, static_cast<int>(bits_per_pixel), false);
  if (bitmap && bits) {
    const vexo::gdi::PixelBuffer& p = bitmap->pixels();
    std::memcpy(p.bits, bits, static_cast<size_t>(p.stride) * p.height);
  }
  return insert_or_fail<HBITMAP>(std::move(bitmap));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<vexo::gdi::Pen>();
  pen->style = style;
  pen->width = width < 1 ? 1 : width;
  pen->color = color & 0xFFFFFF;
  return insert_or_fail<HPEN>(pen);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_shared<vexo::gdi::Brush>();
  brush->color = color & 0xFFFFFF;
  return insert_or_fail<HBRUSH>(brush);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto source = vexo::gdi::lookup_as<Bitmap>(bitmap);
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto brush = std::make_shared<vexo::gdi::Brush>();
  brush->style = BS_PATTERN;
  brush->pattern = vexo::gdi::pattern_of(source->pixels());
  return insert_or_fail<HBRUSH>(brush);
}

}  // extern "C"
