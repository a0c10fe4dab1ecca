// Memory DCs of the library's drawing code: a 32-bit top-down DIB section, and a memory DC that
// holds a bitmap for a scope (one of the caller's, selected and given back, or one it makes and
// frees).
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"

namespace vexo::windowbase {

// A new top-down 32-bit DIB section of width x height; *bits receives its pixels (bytes blue,
// green, red, alpha). Null when the size is refused. The caller deletes it.
inline HBITMAP make_dib32(int width, int height, uint32_t** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* raw = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
  *bits = static_cast<uint32_t*>(raw);
  return bitmap;
}

class MemoryDC {
 public:
  struct Dib {};  // tag: make a 32-bit DIB section

  // Selects the caller's bitmap (not owned); ok() is false when it cannot be selected (not a
  // bitmap, or selected into another DC).
  explicit MemoryDC(HBITMAP borrowed) : dc_(CreateCompatibleDC(nullptr)) { select(borrowed); }
  // Makes and selects a bitmap of width x height compatible with `reference`.
  MemoryDC(HDC reference, int width, int height) : dc_(CreateCompatibleDC(reference)) {
    own(CreateCompatibleBitmap(reference, width, height));
  }
  // Makes and selects a 32-bit DIB section of width x height; bits() gives its pixels.
  MemoryDC(Dib, int width, int height) : dc_(CreateCompatibleDC(nullptr)) { own(make_dib32(width, height, &bits_)); }
  ~MemoryDC() {
    if (old_) SelectObject(dc_, old_);
    if (owned_) DeleteObject(owned_);
    if (dc_) DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  bool ok() const { return old_ != nullptr; }
  HDC dc() const { return dc_; }
  uint8_t* bits() const { return reinterpret_cast<uint8_t*>(bits_); }

 private:
  void select(HBITMAP bitmap) {
    if (dc_ && bitmap) old_ = SelectObject(dc_, bitmap);
  }
  void own(HBITMAP bitmap) {
    owned_ = bitmap;
    select(bitmap);
  }

  HDC dc_;
  HBITMAP owned_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

}  // namespace vexo::windowbase
