// Scroll bars drawn by the scrolling controls: arrows at both ends, the track and the thumb.
#include "platform/user/internal/scroll_bar.h"

#include <algorithm>

#include "platform/user/internal/paint_util.h"
#include "platform/user/internal/rect_util.h"

namespace vexo::user {
namespace {

// Works out the bar's geometry afresh from its rectangle, range, page and position, caching
// nothing. Lengths run along the bar whichever way it lies, and part_rect turns them back into
// rectangles. hit and paint take the thumb from the same functions, so a point on the drawn thumb
// hits it.
constexpr COLORREF kTrack = RGB(233, 233, 233);

}  // namespace

void ScrollBar::set_range(int range, int page) {
  range_ = std::max(range, 0);
  page_ = std::max(page, 0);
  // Clamps the old position to the new range.
  set_pos(pos_);
}

void ScrollBar::set_pos(int pos) { pos_ = std::clamp(pos, 0, max_pos()); }

int ScrollBar::length() const { return vertical_ ? rect_height(rect_) : rect_width(rect_); }

int ScrollBar::track_length() const { return std::max(0, length() - 2 * kThickness); }

int ScrollBar::thumb_length() const {
  if (range_ <= page_ || range_ == 0) return 0;
  // A track of 100 with range 50 and page 10 gives a thumb of 20; with range 1000 the quotient is
  // 1 and kMinThumb makes it 8.
  return std::min(track_length(), std::max(kMinThumb, track_length() * page_ / range_));
}

int ScrollBar::thumb_offset() const {
  const int free = track_length() - thumb_length();
  return max_pos() > 0 ? free * pos_ / max_pos() : 0;
}

int ScrollBar::pos_for_thumb(int offset) const {
  const int free = track_length() - thumb_length();
  if (free <= 0) return 0;
  // Adding free / 2 rounds to the nearest position: with 80 free pixels and max_pos 40, offset 21
  // is 10.5 and gives 11.
  return std::clamp((std::clamp(offset, 0, free) * max_pos() + free / 2) / free, 0, max_pos());
}

RECT ScrollBar::part_rect(int from, int to) const {
  return vertical_ ? RECT{rect_.left, rect_.top + from, rect_.right, rect_.top + to}
                   : RECT{rect_.left + from, rect_.top, rect_.left + to, rect_.bottom};
}

ScrollBar::Part ScrollBar::hit(POINT p) const {
  if (!shown() || !rect_contains(rect_, p)) return Part::kNone;
  const int along = vertical_ ? p.y - rect_.top : p.x - rect_.left;
  if (along < kThickness) return Part::kLineBack;
  if (along >= length() - kThickness) return Part::kLineForward;
  // Without a thumb the track is dead, though the arrows still report hits.
  if (thumb_length() == 0) return Part::kNone;
  const int in_track = along - kThickness;
  if (in_track < thumb_offset()) return Part::kPageBack;
  if (in_track >= thumb_offset() + thumb_length()) return Part::kPageForward;
  return Part::kThumb;
}

void ScrollBar::paint(HDC dc) const {
  if (!shown()) return;
  const bool usable = thumb_length() > 0;
  const COLORREF glyph = GetSysColor(usable ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  fill_rect(dc, rect_, kTrack);
  // On a bar shorter than two arrows each takes half: length 20 gives 0 to 10 and 10 to 20.
  const RECT back = part_rect(0, std::min(kThickness, length() / 2));
  const RECT forward = part_rect(std::max(length() - kThickness, length() / 2), length());
  draw_button_face(dc, back, false);
  draw_button_face(dc, forward, false);
  if (vertical_) {
    draw_arrow_up(dc, back, glyph);
    draw_arrow_down(dc, forward, glyph);
  } else {
    draw_arrow_left(dc, back, glyph);
    draw_arrow_right(dc, forward, glyph);
  }
  if (usable) {
    const int from = kThickness + thumb_offset();
    draw_button_face(dc, part_rect(from, from + thumb_length()), false);
  }
}

}  // namespace vexo::user
