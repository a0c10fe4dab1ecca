// DrawTextW: mnemonic prefixes, lines broken at CR/LF and between words (or ideographs), end
// ellipses, alignment in the rectangle, measuring.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/internal/text_draw.h"
#include "platform/gdi/internal/text_engine.h"

namespace vexo::gdi {
namespace {

struct Line {
  std::u16string text;
  std::vector<size_t> underline_at;
};

// Removes the '&' prefixes: "&&" shows one '&', "&x" underlines x, a last lone '&' goes.
Line strip_prefixes(std::u16string_view text) {
  Line out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out.text += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == u'&') {
      out.text += u'&';
      ++i;
    } else if (i + 1 < text.size()) {
      out.underline_at.push_back(out.text.size());
    }
  }
  return out;
}

// The part [begin, end) of a line, with its underlines moved along.
Line slice(const Line& line, size_t begin, size_t end) {
  Line out;
  out.text = line.text.substr(begin, end - begin);
  for (size_t u : line.underline_at) {
    if (u >= begin && u < end) out.underline_at.push_back(u - begin);
  }
  return out;
}

bool is_break_space(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

// Splits at CR LF, LF or CR.
std::vector<Line> paragraphs(const Line& all) {
  std::vector<Line> out;
  size_t start = 0;
  for (size_t i = 0; i <= all.text.size(); ++i) {
    if (i < all.text.size() && all.text[i] != u'\r' && all.text[i] != u'\n') continue;
    out.push_back(slice(all, start, i));
    if (i + 1 < all.text.size() && all.text[i] == u'\r' && all.text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  return out;
}

// Greedy breaking of one paragraph at its break opportunities so that each line fits
// max_width; a word wider than the line stays whole. Spaces at a break end the line above and
// do not count towards its width.
void wrap(const LOGFONTW& font, const Line& p, int max_width, std::vector<Line>* out) {
  if (p.text.empty()) {
    out->push_back(p);
    return;
  }
  std::vector<size_t> ends = break_opportunities(p.text);
  ends.push_back(p.text.size());
  std::vector<size_t> trimmed;
  for (size_t e : ends) {
    while (e > 0 && is_break_space(p.text[e - 1])) --e;
    trimmed.push_back(e);
  }
  std::vector<size_t> positions = ends;
  positions.insert(positions.end(), trimmed.begin(), trimmed.end());
  positions.push_back(0);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  const std::vector<int> widths = prefix_widths(font, p.text, positions);
  std::map<size_t, int> width_at;
  for (size_t k = 0; k < positions.size(); ++k) width_at[positions[k]] = widths[k];

  size_t start = 0;
  while (start < p.text.size()) {
    size_t chosen = ends.size();
    for (size_t k = 0; k < ends.size(); ++k) {
      if (ends[k] <= start) continue;
      const int w = width_at[std::max(trimmed[k], start)] - width_at[start];
      if (chosen == ends.size() || w <= max_width) chosen = k;  // the first word goes in even when too wide
      if (w > max_width) break;
    }
    out->push_back(slice(p, start, std::max(trimmed[chosen], start)));
    start = ends[chosen];
  }
}

// Cuts a line that is wider than max_width to its longest start that fits with "..." after it.
Line with_end_ellipsis(const LOGFONTW& font, const Line& line, int max_width) {
  if (measure_text(font, line.text).width <= max_width) return line;
  static const std::u16string kDots = u"...";
  const int dots = measure_text(font, kDots).width;
  std::vector<size_t> cuts;
  for (size_t i = 0; i <= line.text.size(); ++i) {
    const bool inside_pair = i > 0 && i < line.text.size() && line.text[i] >= 0xDC00 && line.text[i] <= 0xDFFF &&
                             line.text[i - 1] >= 0xD800 && line.text[i - 1] <= 0xDBFF;
    if (!inside_pair) cuts.push_back(i);
  }
  const std::vector<int> widths = prefix_widths(font, line.text, cuts);
  size_t keep = 0;
  for (size_t k = 0; k < cuts.size(); ++k) {
    if (widths[k] + dots <= max_width) keep = cuts[k];
  }
  Line out = slice(line, 0, keep);
  out.text += kDots;
  return out;
}

struct Layout {
  std::vector<Line> lines;
  int line_height = 0;
};

Layout lay_out(const LOGFONTW& font, std::u16string_view text, const RECT& rect, UINT format) {
  const Line all = (format & DT_NOPREFIX) ? Line{std::u16string(text), {}} : strip_prefixes(text);
  const int max_width = rect.right - rect.left;
  Layout layout;
  if (format & DT_SINGLELINE) {
    Line one;
    for (const Line& p : paragraphs(all)) {
      for (size_t u : p.underline_at) one.underline_at.push_back(one.text.size() + u);
      one.text += p.text;
    }
    layout.lines.push_back(std::move(one));
  } else {
    for (const Line& p : paragraphs(all)) {
      if ((format & DT_WORDBREAK) && max_width > 0) {
        wrap(font, p, max_width, &layout.lines);
      } else {
        layout.lines.push_back(p);
      }
    }
  }
  if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) {
    for (Line& line : layout.lines) line = with_end_ellipsis(font, line, std::max(max_width, 0));
  }
  layout.line_height = text_metrics(font).tmHeight;
  return layout;
}

}  // namespace
}  // namespace vexo::gdi

extern "C" {

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  auto dc = vexo::gdi::lookup_as<vexo::gdi::DeviceContext>(hdc);
  if (!dc || !text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (count >= 0) {
    n = static_cast<size_t>(count);
  } else {
    while (text[n]) ++n;
  }
  const LOGFONTW& font = vexo::gdi::dc_font(*dc);
  const vexo::gdi::Layout layout = vexo::gdi::lay_out(font, std::u16string_view(text, n), *rect, format);
  const int height = layout.line_height * static_cast<int>(layout.lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const vexo::gdi::Line& line : layout.lines) widest = std::max(widest, vexo::gdi::measure_text(font, line.text).width);
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      top = rect->top + (rect->bottom - rect->top - layout.line_height) / 2;
    } else if (format & DT_BOTTOM) {
      top = rect->bottom - layout.line_height;
    }
  }
  auto canvas = vexo::gdi::Canvas::of(*dc);
  if (canvas) {
    const RECT clip = canvas->to_bitmap(*rect);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      vexo::gdi::TextLine line;
      line.align = format & (DT_CENTER | DT_RIGHT);
      line.align_width = rect->right - rect->left;
      line.text = layout.lines[i].text;
      line.underline_at = layout.lines[i].underline_at;
      const POINT at = canvas->to_bitmap(rect->left, top + static_cast<int>(i) * layout.line_height);
      line.x = at.x;
      line.y = at.y;
      line.color = dc->text_color;
      line.opaque = dc->bk_mode == OPAQUE;
      line.clip = (format & DT_NOCLIP) ? nullptr : &clip;
      vexo::gdi::draw_text_line(*canvas, font, line);
    }
  }
  return top - rect->top + height;
}

}  // extern "C"
