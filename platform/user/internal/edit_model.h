// The text of an Edit control and what is done to it (internal): the text with its line breaks,
// the selection (anchor and caret), insertion within the length limit, steps between character
// positions, and the layout of the text into visual lines (broken at "\r\n" and, when wrapping,
// at words). Pure logic: the control measures text for it through a callback.
//
// Positions are indices into the text between characters; a position never lies inside a
// "\r\n" pair or a surrogate pair.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::user {

class EditModel {
 public:
  struct Line {
    size_t begin;  // first character
    size_t end;    // one past the last, line break excluded
  };
  // Width in pixels of text[begin, end) of a line.
  using Measure = std::function<int(size_t begin, size_t end)>;

  explicit EditModel(bool multiline) : multiline_(multiline) {}

  const std::u16string& text() const { return text_; }
  bool multiline() const { return multiline_; }
  size_t anchor() const { return anchor_; }
  size_t caret() const { return caret_; }
  size_t sel_begin() const { return std::min(anchor_, caret_); }
  size_t sel_end() const { return std::max(anchor_, caret_); }
  bool has_selection() const { return anchor_ != caret_; }
  std::u16string selected() const { return text_.substr(sel_begin(), sel_end() - sel_begin()); }

  // The most characters the text may hold (0: the largest).
  void set_limit(size_t limit);
  size_t limit() const { return limit_; }

  // Replaces the whole text (line breaks made "\r\n", a single-line text cut at its first break,
  // the limit not applied); the caret goes to the start.
  void set_text(std::u16string_view text);
  // Replaces the selection by `text` (normalised as above, cut to what the limit leaves room
  // for); the caret follows the insertion. False when nothing changed.
  bool replace_selection(std::u16string_view text);
  // Sets the selection (positions clamped to the text and moved off the middle of a pair).
  void select(size_t anchor, size_t caret);

  // The position one character before / after `pos` (a "\r\n" or a surrogate pair is one step).
  size_t prev_pos(size_t pos) const;
  size_t next_pos(size_t pos) const;

  // Lays the text out into visual lines: a line per paragraph, each broken into lines at most
  // `wrap_width` pixels wide (after the last blank that fits, or anywhere between ideographs or
  // in a word longer than the width) when wrap_width > 0.
  void layout(const Measure& measure, int wrap_width);
  const std::vector<Line>& lines() const { return lines_; }
  // The visual line holding a position (a position where a line wraps belongs to the next one).
  size_t line_of(size_t pos) const;

 private:
  size_t snap(size_t pos) const;
  std::u16string normalise(std::u16string_view text) const;
  void wrap_paragraph(size_t begin, size_t end, const Measure& measure, int wrap_width);

  bool multiline_;
  std::u16string text_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  size_t limit_ = 30000;
  std::vector<Line> lines_{Line{0, 0}};
};

}  // namespace vexo::user
