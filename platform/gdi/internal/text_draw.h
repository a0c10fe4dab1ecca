// Putting a line of text on a canvas (internal to the GDI area): TextOutW, ExtTextOutW,
// DrawTextW and DrawStateW all end here.
#pragma once

#include <string_view>
#include <vector>

#include "platform/gdi/internal/raster.h"

namespace vexo::gdi {

struct TextLine {
  std::u16string_view text;
  std::vector<size_t> underline_at;  // mnemonic underlines (UTF-16 positions)
  int x = 0;                         // bitmap coordinates of the cell's top left (the
  int y = 0;                         //   reference point the escapement turns around)
  UINT align = DT_LEFT;              // DT_CENTER or DT_RIGHT: the cell is placed in the
  int align_width = 0;               //   align_width pixels from x by its own width
  COLORREF color = 0;
  bool opaque = false;               // fill the cell with the DC's background colour first
  const RECT* clip = nullptr;        // bitmap coordinates, or none
};

// Draws the line in the DC's font; returns the cell's unrotated width.
int draw_text_line(Canvas& c, const LOGFONTW& font, const TextLine& line);

// The font selected into a DC (its LOGFONTW).
const LOGFONTW& dc_font(const DeviceContext& dc);

}  // namespace vexo::gdi
