// BMP decoding (files, and the DIBs inside icons and cursors): headers of 12, 40, 52, 56, 108 and
// 124 bytes; 1, 4, 8, 16, 24 and 32 bits; BI_RGB and BI_BITFIELDS; rows either way up.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gdi/internal/bmp_dib.h"
#include "platform/gdi/internal/decoders.h"

namespace vexo::image_internal {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// A channel of a bit-field pixel scaled to 8 bits (0 for an empty mask).
uint8_t field(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t max = mask >> shift;
  const uint32_t value = (v & mask) >> shift;
  return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

}  // namespace

bool read_dib_header(const uint8_t* begin, const uint8_t* end, DibHeader* h, std::string* error) {
  const size_t size = static_cast<size_t>(end - begin);
  if (size < 12) {
    *error = "truncated BMP header";
    return false;
  }
  h->header_size = u32(begin);
  if (h->header_size == 12) {
    h->width = u16(begin + 4);
    h->height = static_cast<int16_t>(u16(begin + 6));
    h->bpp = u16(begin + 10);
    h->palette_entry = 3;
  } else if (h->header_size >= 40 && h->header_size <= size && h->header_size <= 124) {
    h->width = static_cast<int32_t>(u32(begin + 4));
    h->height = static_cast<int32_t>(u32(begin + 8));
    h->bpp = u16(begin + 14);
    h->compression = u32(begin + 16);
    h->colors_used = u32(begin + 32);
    h->palette_entry = 4;
  } else {
    *error = "unknown BMP header";
    return false;
  }
  if (h->compression == kBiBitfields || h->compression == kBiAlphaBitfields) {
    // The masks follow a 40-byte header, or lie inside a longer one.
    const size_t at = 40;
    const size_t count = h->compression == kBiAlphaBitfields ? 4 : 3;
    if (size < at + 4 * count) {
      *error = "truncated BMP masks";
      return false;
    }
    h->masks[0] = u32(begin + at);
    h->masks[1] = u32(begin + at + 4);
    h->masks[2] = u32(begin + at + 8);
    if (count == 4 || h->header_size >= 56) h->masks[3] = u32(begin + at + 12);
    h->masks_size = h->header_size == 40 ? 4 * count : 0;
  } else if (h->compression != kBiRgb) {
    *error = "compressed BMP is not supported";
    return false;
  }
  if (h->bpp != 1 && h->bpp != 4 && h->bpp != 8 && h->bpp != 16 && h->bpp != 24 && h->bpp != 32) {
    *error = "unsupported BMP depth";
    return false;
  }
  if ((h->compression != kBiRgb) && h->bpp != 16 && h->bpp != 32) {
    *error = "bit fields need 16 or 32 bits";
    return false;
  }
  if (h->compression == kBiRgb && h->bpp == 16) {
    h->masks[0] = 0x7C00;
    h->masks[1] = 0x03E0;
    h->masks[2] = 0x001F;
  }
  if (h->height == INT32_MIN || h->width < 1 || h->height == 0) {
    *error = "bad BMP size";
    return false;
  }
  h->top_down = h->height < 0;
  h->rows = h->top_down ? -h->height : h->height;
  h->stride = ((static_cast<size_t>(h->width) * h->bpp + 31) / 32) * 4;
  return true;
}

bool decode_dib_pixels(const DibHeader& h, const uint8_t* palette, const uint8_t* palette_end, const uint8_t* bits,
                       const uint8_t* end, int rows, uint8_t* out, std::string* error) {
  if (static_cast<size_t>(end - bits) / h.stride < static_cast<size_t>(rows)) {
    *error = "truncated BMP pixels";
    return false;
  }
  size_t colors = 0;
  if (h.bpp <= 8) {
    colors = h.colors_used ? h.colors_used : (size_t{1} << h.bpp);
    colors = std::min<size_t>({colors, size_t{1} << h.bpp,
                               static_cast<size_t>(palette_end - palette) / h.palette_entry});
  }
  const bool alpha_field = h.compression != kBiRgb && h.masks[3] != 0;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(h.top_down ? y : rows - 1 - y) * h.stride;
    uint8_t* o = out + static_cast<size_t>(y) * h.width * 4;
    for (int x = 0; x < h.width; ++x, o += 4) {
      uint8_t b = 0, g = 0, r = 0, a = 255;
      if (h.bpp <= 8) {
        const int per_byte = 8 / h.bpp;
        const int shift = (per_byte - 1 - x % per_byte) * h.bpp;
        const size_t index = (row[x / per_byte] >> shift) & ((1u << h.bpp) - 1);
        if (index < colors) {
          const uint8_t* entry = palette + index * h.palette_entry;
          b = entry[0];
          g = entry[1];
          r = entry[2];
        }
      } else if (h.bpp == 24) {
        b = row[3 * x];
        g = row[3 * x + 1];
        r = row[3 * x + 2];
      } else if (h.bpp == 32 && h.compression == kBiRgb) {
        b = row[4 * x];
        g = row[4 * x + 1];
        r = row[4 * x + 2];
      } else {
        const uint32_t v = h.bpp == 16 ? u16(row + 2 * x) : u32(row + 4 * x);
        r = field(v, h.masks[0]);
        g = field(v, h.masks[1]);
        b = field(v, h.masks[2]);
        if (alpha_field) a = field(v, h.masks[3]);
      }
      o[0] = b;
      o[1] = g;
      o[2] = r;
      o[3] = a;
    }
  }
  return true;
}

bool decode_bmp(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error) {
  const size_t size = static_cast<size_t>(end - begin);
  if (size < 14 || begin[0] != 'B' || begin[1] != 'M') {
    *error = "not a BMP file";
    return false;
  }
  const uint32_t bits_offset = u32(begin + 10);
  DibHeader h;
  if (!read_dib_header(begin + 14, end, &h, error)) return false;
  if (bits_offset < 14 + h.header_size || bits_offset > size) {
    *error = "bad BMP pixel offset";
    return false;
  }
  if (!fits_budget(h.width, h.rows, 1, error)) return false;
  const uint8_t* palette = begin + 14 + h.header_size + h.masks_size;
  out->width = h.width;
  out->height = h.rows;
  out->frames.assign(1, ImageFrame{});
  out->frames[0].pixels.resize(static_cast<size_t>(h.width) * h.rows * 4);
  std::vector<uint8_t>& pixels = out->frames[0].pixels;
  if (!decode_dib_pixels(h, std::min(palette, begin + bits_offset), begin + bits_offset, begin + bits_offset, end,
                         h.rows, pixels.data(), error)) {
    return false;
  }
  premultiply(pixels.data(), pixels.size() / 4);
  return true;
}

bool bmp_rows(const uint8_t* begin, const uint8_t* end, BmpRows* out) {
  std::string ignored;
  const size_t size = static_cast<size_t>(end - begin);
  DibHeader h;
  if (size < 14 || begin[0] != 'B' || begin[1] != 'M' || !read_dib_header(begin + 14, end, &h, &ignored)) return false;
  const uint32_t bits_offset = u32(begin + 10);
  if (h.compression != kBiRgb || (h.bpp != 24 && h.bpp != 32) || bits_offset > size ||
      !fits_budget(h.width, h.rows, 1, &ignored) || (size - bits_offset) / h.stride < static_cast<size_t>(h.rows)) {
    return false;
  }
  *out = BmpRows{h.width, h.rows, h.bpp, !h.top_down, begin + bits_offset, h.stride};
  return true;
}

}  // namespace vexo::image_internal
