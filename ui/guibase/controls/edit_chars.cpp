/*
 * Moves through, cuts and filters UTF-16 text by whole characters, testing neighbouring units for
 * a surrogate pair. A lone surrogate still counts as one character when stepping, so loops advance
 * over malformed text, but the typing filter refuses it.
 */
#include "ui/guibase/controls/edit_chars.h"

#include <algorithm>

namespace vexo::guibase {

size_t char_after(std::u16string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  if (is_high_surrogate(text[pos]) && pos + 1 < text.size() && is_low_surrogate(text[pos + 1])) return pos + 2;
  return pos + 1;
}

size_t char_before(std::u16string_view text, size_t pos) {
  pos = std::min(pos, text.size());
  if (pos == 0) return 0;
  if (pos >= 2 && is_low_surrogate(text[pos - 1]) && is_high_surrogate(text[pos - 2])) return pos - 2;
  return pos - 1;
}

size_t snap_to_char(std::u16string_view text, size_t pos) {
  pos = std::min(pos, text.size());
  // Only a position between the two halves of a pair moves. Both ends of the text are ruled out
  // first, which keeps the two index reads in range.
  if (pos > 0 && pos < text.size() && is_low_surrogate(text[pos]) && is_high_surrogate(text[pos - 1])) return pos - 1;
  return pos;
}

bool typable(char32_t code_point, bool digits_only) {
  if (code_point < 32 || code_point == 127 || code_point > 0x10FFFF) return false;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
  if (digits_only) return (code_point >= '0' && code_point <= '9') || code_point == '-' || code_point == '.';
  return true;
}

std::u16string typable_only(std::u16string_view text, bool digits_only) {
  std::u16string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = char_after(text, pos);
    char32_t code_point = text[pos];
    // Joins the halves of a pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone
    // surrogate keeps its unit value, which typable rejects.
    if (end - pos == 2) code_point = 0x10000 + ((char32_t{text[pos]} - 0xD800) << 10) + (text[pos + 1] - 0xDC00);
    if (typable(code_point, digits_only)) out.append(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

std::u16string_view cut_to_units(std::u16string_view text, size_t units) {
  if (units >= text.size()) return text;
  // For the units D83D DE00 and a limit of 1, the cut would split the pair, so the result is
  // empty.
  if (units > 0 && is_high_surrogate(text[units - 1]) && is_low_surrogate(text[units])) --units;
  return text.substr(0, units);
}

int DefaultWordBreakProc(const char16_t* text, int index, int length, int action) {
  if (text == nullptr || length <= 0) return 0;
  index = std::clamp(index, 0, length);
  switch (action) {
    case 0: {
      // In "ab cd", index 5 gives 3, while index 3 first skips the space and gives 0.
      int i = index;
      while (i > 0 && text[i - 1] == u' ') --i;
      while (i > 0 && text[i - 1] != u' ') --i;
      return i;
    }
    case 1: {
      // In "ab cd", index 1 starts at 0, runs to the space at 2 and past it to 3.
      int i = index > 0 ? index - 1 : 0;
      while (i < length && text[i] != u' ') ++i;
      while (i < length && text[i] == u' ') ++i;
      return i;
    }
    case 2:
      return index < length && text[index] == u' ' ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace vexo::guibase
