// The DIB layout shared by BMP files and the pictures inside icons and cursors (internal to the
// GDI area): header parsing and row decoding into BGRA, both bounded by the end of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexo::image_internal {

// Little-endian fields of the stored headers.
inline uint32_t u32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct DibHeader {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;        // as stored (negative: top-down)
  int rows = 0;              // |height|
  bool top_down = false;
  int bpp = 0;
  uint32_t compression = 0;  // BI_RGB, BI_BITFIELDS or BI_ALPHABITFIELDS
  uint32_t colors_used = 0;
  uint32_t masks[4] = {};    // red, green, blue, alpha of bit-field pixels
  size_t masks_size = 0;     // bytes of masks that follow a 40-byte header
  size_t palette_entry = 4;  // 3 for the 12-byte header
  size_t stride = 0;         // bytes per stored row
};

// Reads the header at `begin` (not the 14-byte file header). False with *error for headers,
// depths and compressions we do not read.
bool read_dib_header(const uint8_t* begin, const uint8_t* end, DibHeader* h, std::string* error);

// Decodes `rows` rows starting at `bits` into `out` (width x rows x 4 bytes BGRA, top-down,
// not premultiplied); palette entries come from [palette, palette_end). 32-bit BI_RGB pixels
// are opaque; bit-field pixels take alpha from an alpha mask when there is one.
bool decode_dib_pixels(const DibHeader& h, const uint8_t* palette, const uint8_t* palette_end, const uint8_t* bits,
                       const uint8_t* end, int rows, uint8_t* out, std::string* error);

}  // namespace vexo::image_internal
