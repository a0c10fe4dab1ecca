// Block transfers (internal to the GDI area): where each destination pixel of a transfer takes
// its source pixel from, cut to both bitmaps, and the loop that hands the pairs to an operation.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/gdi/internal/raster.h"

namespace vexo::gdi {

// The source side of a transfer: a DC's pixels (a copy when they are the destination's own, so
// overlapping transfers read the pixels as they were).
struct BlitSource {
  std::shared_ptr<Bitmap> bitmap;  // keeps the pixels alive
  PixelBuffer px;
  std::vector<uint8_t> copy;       // the own copy, when made
  int dx = 0;                      // logical -> bitmap
  int dy = 0;
  uint32_t mono0 = 0;              // 1-bit sources: 0 bits, 1 bits (the destination's text and
  uint32_t mono1 = kWhitePixel;    //   background colours)
  uint32_t mono_key = kWhitePixel; // colour sources onto a 1-bit destination: this gives 1 bits

  static std::optional<BlitSource> of(DeviceContext& src, const Canvas& dst);
  // The source pixel at bitmap (x, y) as a value for the destination.
  uint32_t value(int x, int y, int dst_bpp) const;
};

// Source pixel per destination column and row of a transfer from the source rectangle
// (bitmap coordinates) onto the destination rectangle (bitmap coordinates), nearest pixel
// when scaled; -1 where the source pixel lies outside the source bitmap.
struct BlitMap {
  RECT dst{};
  std::vector<int> cols;
  std::vector<int> rows;
  bool covers_source = true;  // every source pixel of the rectangle lies inside the bitmap
  bool same_width = true;     // columns map one to one (not scaled)
  std::vector<std::pair<int, int>> runs;  // destination columns [first, last) whose source exists

  static BlitMap make(const RECT& dst, const RECT& src, int src_width, int src_height);
};

// Calls op(dst_pixels, src_values, n) for each run of destination pixels of the map that lies
// in the canvas area and whose source pixels exist; src_values are the source pixels as values
// for the destination.
void blit_runs(Canvas& c, const BlitSource& s, const BlitMap& m,
               const std::function<void(uint32_t*, const uint32_t*, int)>& op);

// A transfer from src (sx, sy, sw, sh) onto dst (x, y, w, h), logical coordinates, through op
// (see blit_runs). With `whole_source` a source rectangle that leaves the source bitmap fails
// (FALSE, ERROR_INVALID_PARAMETER); otherwise the parts outside are skipped. FALSE for bad
// handles or negative sizes.
BOOL transfer(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, bool whole_source,
              const std::function<void(uint32_t*, const uint32_t*, int)>& op);

}  // namespace vexo::gdi
