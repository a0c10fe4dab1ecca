// A scroll bar the scrolling controls (Edit, SysTreeView32) draw inside their client area
// (internal): its geometry from a range, a page and a position, its drawing, and what a point on
// it hits. The control owns it and turns hits into scrolling.
#pragma once

#include "platform/gdi/dc.h"

namespace vexo::user {

class ScrollBar {
 public:
  enum class Part { kNone, kLineBack, kLineForward, kPageBack, kPageForward, kThumb };
  static constexpr int kThickness = 17;  // SM_CXVSCROLL
  static constexpr int kMinThumb = 8;

  explicit ScrollBar(bool vertical) : vertical_(vertical) {}

  // Where the bar lies (client coordinates; an empty rectangle hides it).
  void set_rect(const RECT& r) { rect_ = r; }
  const RECT& rect() const { return rect_; }
  bool shown() const { return rect_.right > rect_.left && rect_.bottom > rect_.top; }
  // `range` units in all, `page` of them visible; the position is kept within 0 .. max_pos().
  void set_range(int range, int page);
  void set_pos(int pos);
  int pos() const { return pos_; }
  int page() const { return page_; }
  int max_pos() const { return range_ > page_ ? range_ - page_ : 0; }

  Part hit(POINT p) const;
  // The position that puts the thumb's leading edge `offset` pixels into the track.
  int pos_for_thumb(int offset) const;
  // The thumb's leading edge in pixels from the track's start.
  int thumb_offset() const;
  void paint(HDC dc) const;

 private:
  int length() const;  // along the bar
  int track_length() const;
  int thumb_length() const;
  RECT part_rect(int from, int to) const;  // pixels along the bar

  bool vertical_;
  RECT rect_{};
  int range_ = 0;
  int page_ = 0;
  int pos_ = 0;
};

}  // namespace vexo::user
