/*
 * Keeps the x position of each text unit as a running sum of character advances, so that position
 * lookups need no measuring. Advances are cached per code point for the current font, and an edit
 * recomputes only the positions from the changed place on.
 */
#include "ui/guibase/controls/edit_widths.h"

#include <algorithm>

#include "platform/gdi/font.h"
#include "ui/guibase/controls/edit_chars.h"
#include "ui/guibase/controls/text_break.h"

namespace vexo::guibase {

char32_t code_point_at(std::u16string_view text, size_t pos) {
  if (char_after(text, pos) - pos == 2) {
    return 0x10000 + ((char32_t{text[pos]} - 0xD800) << 10) + (text[pos + 1] - 0xDC00);
  }
  return text[pos];
}

void EditWidths::SetFont(HFONT font) {
  font_ = font;
  // Cached advances hold for one font only. The positions in pos_ are not recomputed here; they
  // follow with the next Rebuild.
  advances_.clear();
}

int EditWidths::Advance(char32_t code_point) {
  const auto found = advances_.find(code_point);
  if (found != advances_.end()) return found->second;
  char16_t units[2];
  int count = 1;
  if (code_point >= 0x10000) {
    // Splits the code point into its pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
    // give D83D and lower ten bits 0x200 give DE00.
    units[0] = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<char16_t>(code_point);
  }
  ScreenTextDc screen(nullptr, font_);
  SIZE size{0, 0};
  if (screen.dc() != nullptr) GetTextExtentPoint32W(screen.dc(), units, count, &size);
  advances_.emplace(code_point, size.cx);
  return size.cx;
}

void EditWidths::Rebuild(std::u16string_view text) {
  pos_.assign(1, 0);
  Update(text, 0);
}

void EditWidths::Update(std::u16string_view text, size_t from) {
  // Positions up to from are reused, so the text before it must be unchanged since the last call.
  from = snap_to_char(text, std::min(from, pos_.size() - 1));
  pos_.resize(text.size() + 1);
  int64_t x = pos_[from];
  size_t i = from;
  while (i < text.size()) {
    const size_t end = char_after(text, i);
    const int64_t next = x + Advance(mask_ != 0 ? char32_t{mask_} : code_point_at(text, i));
    for (size_t k = i + 1; k < end; ++k) pos_[k] = x;  // inside a pair: the pair's start
    pos_[end] = next;
    x = next;
    i = end;
  }
}

int64_t EditWidths::At(size_t index) const { return pos_[std::min(index, pos_.size() - 1)]; }

size_t EditWidths::IndexAtOrBefore(int64_t x) const {
  if (x < 0) return 0;
  // With positions 0, 10, 25 and x 12, upper_bound finds index 2 and the result is 1. The first
  // position is 0, so subtracting one cannot go below the start.
  const auto it = std::upper_bound(pos_.begin(), pos_.end(), x);
  return static_cast<size_t>(it - pos_.begin()) - 1;
}

}  // namespace vexo::guibase
