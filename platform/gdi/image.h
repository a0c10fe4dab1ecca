// Pictures of the platform layer: decoding of PNG, GIF, BMP, ICO and CUR files into 32-bit
// premultiplied frames, high-quality scaling, and saving a bitmap as BMP or PNG. These stand in
// for the picture functions of GDI+ and ATL.
//
// Pixels of an ImageFrame: width x height x 4 bytes, rows top-down, bytes blue, green, red,
// alpha, colours premultiplied by alpha (c * a / 255 rounded), as AlphaBlend with AC_SRC_ALPHA
// takes them.
//
// Decoders take untrusted bytes (skins, zips, memory): they read only inside [begin, end),
// refuse pictures of more than kImagePixelBudget pixels over all frames and fail cleanly on
// anything malformed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/dc.h"
#include "shared/export.h"

namespace vexo {

// Frames x width x height above this are refused (128 MiB of pixels).
constexpr uint64_t kImagePixelBudget = uint64_t{1} << 25;
// Either side above this is refused.
constexpr int kImageMaxSide = 16384;

struct ImageFrame {
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, see the top of this file
  int delay_ms = 0;             // GIF frames: the stored delay (1/100 s) times 10; else 0
};

struct Image {
  int width = 0;   // of every frame (GIF: the logical screen)
  int height = 0;
  std::vector<ImageFrame> frames;  // at least one after a successful decode
};

// Decodes the picture in [begin, end), recognised by its first bytes:
// - PNG (libpng): every colour type and depth, tRNS transparency, 16-bit channels (high byte),
//   interlacing; gamma and colour profiles are not applied.
// - GIF (giflib): every frame composed on the logical screen as a viewer shows it, by each
//   frame's disposal (none/leave, restore to transparent, restore to previous) and transparent
//   index; frames are clipped to the screen; delay_ms from the graphic control blocks.
// - BMP: 1, 4, 8, 16, 24 and 32 bits, BI_RGB or BI_BITFIELDS, top-down or bottom-up; the fourth
//   byte of 32-bit BI_RGB pixels is not alpha (opaque), an alpha mask of BI_BITFIELDS is.
// - ICO and CUR: the largest entry (ties: the deeper one), PNG or BMP with its AND mask.
// Returns false with *error (when given) saying why, and *out emptied.
VEXO_EXPORT bool decode_image(const uint8_t* begin, const uint8_t* end, Image* out,
                              std::string* error = nullptr);

// Scales width x height premultiplied BGRA pixels (stride width * 4) to new_width x new_height
// with a high-quality filter (box averaging when shrinking, bilinear when growing) into *out.
// False for sizes that are not positive or above kImageMaxSide.
VEXO_EXPORT bool scale_image(const uint8_t* pixels, int width, int height, int new_width,
                             int new_height, std::vector<uint8_t>* out);

// Saves a bitmap by the path's extension (case ignored): ".bmp" as a 24-bit bottom-up BMP
// (BI_RGB, the colour bytes as stored), ".png" as an 8-bit RGB PNG, or RGBA with `keep_alpha`
// (colours un-premultiplied). The file is written whole to a temporary name and renamed. False
// for a bad bitmap, another extension or a write error (last error set).
VEXO_EXPORT bool save_bitmap(HBITMAP bitmap, std::u16string_view path, bool keep_alpha = false);

}  // namespace vexo
