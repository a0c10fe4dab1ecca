// The text engine of the GDI area (internal): fonts resolved through the layer's own fontconfig
// configuration, text measured and rasterised with Pango into coverage masks.
//
// Threads: Pango and fontconfig are not safe to share between threads, so every function here
// takes one process-wide lock for its duration; callers hold nothing of the engine between
// calls. The engine is built on first use and never destroyed (threads may draw text while the
// process exits).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/font.h"

namespace vexo::gdi {

// A measured run of text in one font, ready to draw.
struct TextRun {
  int width = 0;     // sum of advances, pixels
  int height = 0;    // the font's cell height (ascent + descent)
  int ascent = 0;
};

// Metrics of a font (what GetTextMetricsW reports).
TEXTMETRICW text_metrics(const LOGFONTW& font);

// The unrotated size of the text's single line (no line breaks are made; CR and LF are drawn
// as ordinary characters).
TextRun measure_text(const LOGFONTW& font, std::u16string_view text);

// Widths of each prefix of the text that ends on a character boundary, for cutting a line:
// out[i] = width of the first `ends[i]` UTF-16 units.
std::vector<int> prefix_widths(const LOGFONTW& font, std::u16string_view text, const std::vector<size_t>& ends);

// Positions, in UTF-16 units, after which a line may break (after a space run, between
// ideographs, ...) by the Unicode line-breaking rules.
std::vector<size_t> break_opportunities(std::u16string_view text);

// Coverage of a line of text: width x height bytes, row by row, 0 (none) to 255 (full).
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;
};

// Rasterises the text's line unrotated into the cell (measure_text's width x height), the top
// left of the cell at (0, 0). `underline_at` lists UTF-16 positions whose character is
// underlined (mnemonics), besides the font's own underline and strikeout.
Coverage rasterize_text(const LOGFONTW& font, std::u16string_view text, const std::vector<size_t>& underline_at);

// The font families of the configuration (first name of each), sorted, and the aliases whose
// target family is installed.
std::vector<std::u16string> font_families();
std::vector<std::u16string> installed_aliases();

// Adds the faces of a font file to the configuration; how many were added (0 when the file
// holds no font that can be read).
int add_font_file(std::u16string_view path);

}  // namespace vexo::gdi
