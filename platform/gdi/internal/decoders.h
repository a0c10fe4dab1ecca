// The picture decoders behind vexo::decode_image and LoadImageW (internal to the GDI area; also
// compiled into the fuzz target, so nothing here touches GDI handles). Each takes the bytes
// [begin, end) and reads nothing outside them; each returns false with *error set on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/image.h"

namespace vexo::image_internal {

// Whether frames x width x height pixels fit the budget and both sides are in 1..kImageMaxSide.
bool fits_budget(int64_t width, int64_t height, int64_t frames, std::string* error);

// c * a / 255 rounded, in place, over `pixels` BGRA pixels.
void premultiply(uint8_t* bgra, size_t pixels);

bool decode_png(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error);
bool decode_gif(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error);
bool decode_bmp(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error);
bool decode_ico(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error);

// A BMP file's pixels as stored, for bitmaps that keep their depth (LoadImageW).
struct BmpRows {
  int width = 0;
  int height = 0;
  int bpp = 0;                // 24 or 32
  bool bottom_up = true;
  const uint8_t* rows = nullptr;  // first stored row, inside the input
  size_t stride = 0;          // bytes per stored row
};
// True for an uncompressed (BI_RGB) 24- or 32-bit BMP file whose rows lie inside the input.
bool bmp_rows(const uint8_t* begin, const uint8_t* end, BmpRows* out);

// One entry of an ICO or CUR file.
struct IconEntry {
  int width = 0;     // from the directory (0 there means 256)
  int height = 0;
  int bpp = 0;       // icons: bits per pixel of the directory; cursors: 0
  int hotspot_x = 0; // cursors only
  int hotspot_y = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// The directory of an ICO (is_cursor false) or CUR file; entries whose data does not lie inside
// the input are dropped. False when there is no usable entry.
bool icon_directory(const uint8_t* begin, const uint8_t* end, bool* is_cursor, std::vector<IconEntry>* entries,
                    std::string* error);
// Decodes one entry (PNG or DIB with its AND mask) into one frame; *mask receives width x height
// bytes, 1 = transparent (from the AND mask, or alpha 0 where the picture has alpha).
bool decode_icon_entry(const uint8_t* begin, const uint8_t* end, const IconEntry& entry, Image* out,
                       std::vector<uint8_t>* mask, std::string* error);

}  // namespace vexo::image_internal
