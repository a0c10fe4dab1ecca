// The pixel positions of every character boundary of an edit's text, kept per text change so
// that caret steps, hit tests and scrolling measure nothing. Each character's advance is
// measured once per font (a cache by code point) and the positions are the running sums of the
// advances; the edits draw each character at its position, so caret and glyphs always agree.
// Owned by one edit; used on its window's thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/dc.h"

namespace vexo::guibase {

class EditWidths {
 public:
  EditWidths() = default;

  // Forgets every advance (the font changed) and measures from then on in `font` (null: the
  // default GUI font). The positions must be rebuilt (Rebuild).
  void SetFont(HFONT font);
  // Every character measured as `mask` (the password look), or as itself for 0. The positions
  // must be rebuilt (Rebuild).
  void SetMask(char16_t mask) { mask_ = mask; }
  // Positions of the whole text.
  void Rebuild(std::u16string_view text);
  // The text changed from `from` on (units before it are unchanged): positions from there on.
  void Update(std::u16string_view text, size_t from);
  // Pixels from the text's start to the boundary at `index` (clamped to the text; an index
  // inside a pair counts as the pair's start).
  int64_t At(size_t index) const;
  // Pixels of the whole text.
  int64_t Total() const { return pos_.empty() ? 0 : pos_.back(); }
  // The boundary whose position is the last at or left of `x` (0 for x below 0).
  size_t IndexAtOrBefore(int64_t x) const;
  // The advance of one character (a unit or a code point) in the font.
  int Advance(char32_t code_point);

 private:
  HFONT font_ = nullptr;
  char16_t mask_ = 0;
  std::unordered_map<char32_t, int> advances_;
  std::vector<int64_t> pos_ = {0};  // pos_[i]: position of unit boundary i
};

// The code point of the character that starts at `pos` (a pair read whole). Require: pos <
// text.size().
char32_t code_point_at(std::u16string_view text, size_t pos);

}  // namespace vexo::guibase
