// Helpers of the GDI tests: a memory DC on a top-down 32-bit DIB section, pixel access, and
// compact pixel pictures ("." for one value, "#" for another) for pixel tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"

namespace gdi_test {

// A compact pixel picture, one string per row (what Surface::picture gives).
using PixelRows = std::vector<std::string>;

// A memory DC drawing on a zeroed top-down 32-bit DIB section of w x h. Deletes both.
class Surface {
 public:
  Surface(int w, int h, uint32_t fill = 0) : w_(w), h_(h) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < w * h; ++i) bits_[i] = fill;
  }
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return w_; }
  int height() const { return h_; }
  uint32_t* bits() { return bits_; }
  uint32_t at(int x, int y) const { return bits_[y * w_ + x]; }
  void set(int x, int y, uint32_t v) { bits_[y * w_ + x] = v; }
  std::vector<uint32_t> copy() const { return std::vector<uint32_t>(bits_, bits_ + w_ * h_); }
  // The bytes of all pixels (blue, green, red, alpha), for handing to Python.
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(bits_), 4u * w_ * h_); }

  // Rows of the picture: '#' where the pixel equals `ink`, '.' elsewhere.
  PixelRows picture(uint32_t ink, int x0 = 0, int y0 = 0, int w = -1, int h = -1) const {
    if (w < 0) w = w_ - x0;
    if (h < 0) h = h_ - y0;
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
      std::string row;
      for (int x = x0; x < x0 + w; ++x) row += at(x, y) == ink ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  // Pixels equal to `ink`.
  int count(uint32_t ink) const {
    int n = 0;
    for (int i = 0; i < w_ * h_; ++i) n += bits_[i] == ink;
    return n;
  }

 private:
  int w_;
  int h_;
  uint32_t* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The pixel value GDI writes for a COLORREF (alpha byte 0).
inline uint32_t px(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace gdi_test
