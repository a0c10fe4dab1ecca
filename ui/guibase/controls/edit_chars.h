// Character rules of the text edits (duEdit and its combo and spin forms, duMLEdit): a
// character is one UTF-16 unit or a whole surrogate pair, never half of one; what typing and
// pasting accept; the limit's cut; and the word rule both edits move by.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexo::guibase {

inline bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The index one character after `pos` (clamped to the text's end): a pair counts as one.
size_t char_after(std::u16string_view text, size_t pos);
// The index one character before `pos` (0 stays 0).
size_t char_before(std::u16string_view text, size_t pos);
// `pos` moved back to the start of its character when it splits a pair; clamped to the end.
size_t snap_to_char(std::u16string_view text, size_t pos);

// What typing accepts in one character (a unit, or a code point of a pair): not below 32, not
// 127, not a lone surrogate; in digits-only mode only 0-9, '-' and '.'.
bool typable(char32_t code_point, bool digits_only);
// The text with every character typing would refuse removed (line breaks and other control
// characters, lone surrogates, and in digits-only mode all but 0-9, '-' and '.').
std::u16string typable_only(std::u16string_view text, bool digits_only);
// The first `units` units of `text`, one less when that would split a pair.
std::u16string_view cut_to_units(std::u16string_view text, size_t units);

// The word rule (only the space separates words). Action 0: from the character before `index`,
// spaces skipped backwards, the index of the first character of the word found there. Action 1:
// from the character before `index`, the rest of that word and the spaces after it skipped; the
// index reached (never past `length`). Action 2: 1 when the character at `index` is a space. An
// empty text gives 0. Indices outside 0..length are clamped.
int DefaultWordBreakProc(const char16_t* text, int index, int length, int action);

}  // namespace vexo::guibase
