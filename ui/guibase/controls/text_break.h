// Breaking text between characters for the text elements (duStaticEx, duXmlStatic): a
// character is one UTF-16 unit, or a surrogate pair taken whole (a break never splits a pair),
// and widths are those of one line of text in the font selected into a device context.
#pragma once

#include <cstddef>
#include <string>

#include "platform/gdi/dc.h"

namespace vexo::guibase {

// The index after the character that starts at `pos` (pos + 2 for a surrogate pair, else
// pos + 1). Require: pos < text.size().
size_t next_char_end(std::u16string_view text, size_t pos);
// The index where the character that ends at `end` starts. Require: 0 < end <= text.size().
size_t last_char_start(std::u16string_view text, size_t end);

// The size of the text as one line (DrawTextW with DT_CALCRECT | DT_SINGLELINE) in the font
// selected into `dc`.
SIZE measure_line(HDC dc, std::u16string_view text);

// How many units of `text` the longest run of whole characters from its start takes whose
// one-line width stays within `available` (0 when not even the first character fits, or for an
// empty text).
size_t fitting_prefix(HDC dc, std::u16string_view text, int64_t available);

// A screen device context of the window with the font resource's face selected (the default GUI
// font without one), given back when the object dies.
class ScreenTextDc {
 public:
  ScreenTextDc(HWND hwnd, HFONT font);
  ~ScreenTextDc();
  ScreenTextDc(const ScreenTextDc&) = delete;
  ScreenTextDc& operator=(const ScreenTextDc&) = delete;

  HDC dc() const { return dc_; }
  // Selects another font (the default GUI font for null).
  void Select(HFONT font);

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_font_ = nullptr;
};

}  // namespace vexo::guibase
