// The Edit control's text, selection and line layout.
#include "platform/user/internal/edit_model.h"

#include <algorithm>

namespace vexo::user {
namespace {

// A character above U+FFFF is a high unit followed by a low one: U+1F600 is 0xD83D 0xDE00.
bool high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Ideographs, kana, hangul and the full-width forms break anywhere.
bool breaks_anywhere(char16_t c) { return c >= 0x2E80 && !(c >= 0xD800 && c <= 0xDFFF); }

}  // namespace

void EditModel::set_limit(size_t limit) { limit_ = limit == 0 ? 0x7FFFFFFE : limit; }

// A lone "\r", a lone "\n" and a "\r\n" each become one "\r\n", so the other methods need to know
// only that form. The result can be longer than the input.
std::u16string EditModel::normalise(std::u16string_view text) const {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      out.push_back(c);
      continue;
    }
    if (!multiline_) break;
    out += u"\r\n";
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
  }
  return out;
}

// Clamps to the text, then steps back one unit if the position splits a pair: in "a\r\nb", 2
// becomes 1.
size_t EditModel::snap(size_t pos) const {
  pos = std::min(pos, text_.size());
  if (pos > 0 && pos < text_.size() &&
      ((text_[pos - 1] == u'\r' && text_[pos] == u'\n') || (high_surrogate(text_[pos - 1]) && low_surrogate(text_[pos])))) {
    --pos;
  }
  return pos;
}

void EditModel::set_text(std::u16string_view text) {
  text_ = normalise(text);
  anchor_ = caret_ = 0;
}

bool EditModel::replace_selection(std::u16string_view text) {
  std::u16string insert = normalise(text);
  const size_t b = sel_begin();
  const size_t e = sel_end();
  // With limit 10, 8 characters and 3 selected, 5 are kept and 5 may go in. Text already over the
  // limit leaves no room.
  const size_t kept = text_.size() - (e - b);
  const size_t room = limit_ > kept ? limit_ - kept : 0;
  if (insert.size() > room) {
    insert.resize(room);
    // The cut may have split a pair, so a leading half left at the end goes too.
    if (!insert.empty() && (high_surrogate(insert.back()) || insert.back() == u'\r')) insert.pop_back();
  }
  if (insert.empty() && b == e) return false;
  text_.replace(b, e - b, insert);
  anchor_ = caret_ = b + insert.size();
  return true;
}

void EditModel::select(size_t anchor, size_t caret) {
  anchor_ = snap(anchor);
  caret_ = snap(caret);
}

size_t EditModel::prev_pos(size_t pos) const {
  pos = snap(pos);
  if (pos == 0) return 0;
  return snap(pos - 1);
}

size_t EditModel::next_pos(size_t pos) const {
  pos = snap(pos);
  if (pos >= text_.size()) return text_.size();
  if ((text_[pos] == u'\r' && pos + 1 < text_.size() && text_[pos + 1] == u'\n') ||
      (high_surrogate(text_[pos]) && pos + 1 < text_.size() && low_surrogate(text_[pos + 1]))) {
    return pos + 2;
  }
  return pos + 1;
}

void EditModel::wrap_paragraph(size_t begin, size_t end, const Measure& measure, int wrap_width) {
  // An empty paragraph still gets a line, so the caret has somewhere to stand.
  if (wrap_width <= 0 || begin == end || measure(begin, end) <= wrap_width) {
    lines_.push_back(Line{begin, end});
    return;
  }
  size_t start = begin;
  while (start < end) {
    // The longest run from `start` that fits (at least one character).
    size_t lo = next_pos(start);
    size_t hi = end;
    if (measure(start, lo) <= wrap_width) {
      // Binary search: lo is a position known to fit, hi the last that still might. Both stay on
      // character boundaries, and next_pos() keeps mid moving when snap() falls back to lo.
      while (lo < hi) {
        size_t mid = snap(lo + (hi - lo + 1) / 2);
        if (mid <= lo) mid = next_pos(lo);
        if (mid > hi) break;
        if (measure(start, mid) <= wrap_width) {
          lo = mid;
        } else {
          hi = prev_pos(mid);
        }
      }
    }
    size_t stop = lo;
    // A stop inside a word moves back to just after the last blank, which stays on this line. With
    // no blank the word is split at the width.
    if (stop < end && !breaks_anywhere(text_[stop]) && !breaks_anywhere(text_[stop - 1])) {
      for (size_t k = stop; k > start; --k) {
        if (text_[k - 1] == u' ' || text_[k - 1] == u'\t') {
          stop = k;
          break;
        }
      }
    }
    lines_.push_back(Line{start, stop});
    start = stop;
  }
}

void EditModel::layout(const Measure& measure, int wrap_width) {
  lines_.clear();
  size_t begin = 0;
  for (;;) {
    const size_t brk = text_.find(u"\r\n", begin);
    const size_t end = brk == std::u16string::npos ? text_.size() : brk;
    // Width 0 turns wrapping off for a single-line control.
    wrap_paragraph(begin, end, measure, multiline_ ? wrap_width : 0);
    if (brk == std::u16string::npos) break;
    begin = brk + 2;
  }
}

// Searching from the end gives a wrap position, the end of one line and the start of the next, to
// the later line.
size_t EditModel::line_of(size_t pos) const {
  for (size_t i = lines_.size(); i-- > 0;) {
    if (pos >= lines_[i].begin) return i;
  }
  return 0;
}

}  // namespace vexo::user
