// Pixel access and pixel arithmetic of the GDI area (internal): loading and storing pixels of
// 1-, 24- and 32-bit buffers as 32-bit values (0xAARRGGBB, the bytes blue, green, red, alpha in
// memory), the mix modes, and division by 255.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/internal/gdi_objects.h"

namespace vexo::gdi {

constexpr uint32_t kWhitePixel = 0x00FFFFFFu;

// x * y / 255 rounded, for x, y in 0..255.
inline uint32_t mul255(uint32_t x, uint32_t y) {
  const uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Four 8-bit channels times k / 255 (rounded), two channels per 32-bit multiply.
inline uint32_t scale4(uint32_t v, uint32_t k) {
  uint32_t rb = (v & 0x00FF00FFu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((v >> 8) & 0x00FF00FFu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Channel-wise a + b, each channel capped at 255.
inline uint32_t add4(uint32_t a, uint32_t b) {
  uint32_t rb = (a & 0x00FF00FFu) + (b & 0x00FF00FFu);
  rb |= 0x01000100u - ((rb >> 8) & 0x00010001u);
  uint32_t ag = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu);
  ag |= 0x01000100u - ((ag >> 8) & 0x00010001u);
  return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

// Premultiplied source-over of all four channels (a colour above its alpha saturates).
inline uint32_t over(uint32_t src, uint32_t dst) {
  const uint32_t sa = src >> 24;
  if (sa == 255) return src;
  if (src == 0) return dst;
  return add4(src, scale4(dst, 255 - sa));
}

// The mix mode (R2_*) of a pen or brush value with a pixel: bit k of (mode - 1) is the result
// for pen bit P and pixel bit D with k = 2P + D.
inline uint32_t apply_rop2(int mode, uint32_t pen, uint32_t dst) {
  const unsigned t = static_cast<unsigned>(mode - 1);
  uint32_t r = 0;
  if (t & 8) r |= pen & dst;
  if (t & 4) r |= pen & ~dst;
  if (t & 2) r |= ~pen & dst;
  if (t & 1) r |= ~pen & ~dst;
  return r;
}

// A 1-bit pixel as a value (0 black, 1 white), and a value as a 1-bit pixel by its brightness.
inline uint32_t mono_value(bool bit) { return bit ? kWhitePixel : 0; }
inline bool mono_bit(uint32_t v) {
  const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  return r * 306 + g * 601 + b * 117 >= 128 * 1024;
}

inline uint32_t load_pixel(const PixelBuffer& p, int x, int y) {
  const uint8_t* row = p.row(y);
  switch (p.bpp) {
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<uint32_t>(row[3 * x + 2]) << 16);
    default:
      return mono_value((row[x >> 3] >> (7 - (x & 7))) & 1);
  }
}

inline void store_pixel(const PixelBuffer& p, int x, int y, uint32_t v) {
  uint8_t* row = p.row(y);
  switch (p.bpp) {
    case 32:
      std::memcpy(row + 4 * x, &v, 4);
      return;
    case 24:
      row[3 * x] = v & 0xFF;
      row[3 * x + 1] = (v >> 8) & 0xFF;
      row[3 * x + 2] = (v >> 16) & 0xFF;
      return;
    default: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      if (mono_bit(v)) {
        row[x >> 3] |= bit;
      } else {
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      }
    }
  }
}

// Calls fn(uint32_t* pixels, int n) for columns [x0, x1) of row y: directly on a 32-bit buffer,
// through a scratch copy written back afterwards for the other depths.
template <class Fn>
void with_span(const PixelBuffer& p, int y, int x0, int x1, Fn fn) {
  if (x1 <= x0) return;
  if (p.bpp == 32) {
    fn(reinterpret_cast<uint32_t*>(p.row(y)) + x0, x1 - x0);
    return;
  }
  thread_local std::vector<uint32_t> scratch;
  scratch.resize(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) scratch[x - x0] = load_pixel(p, x, y);
  fn(scratch.data(), x1 - x0);
  for (int x = x0; x < x1; ++x) store_pixel(p, x, y, scratch[x - x0]);
}

}  // namespace vexo::gdi
