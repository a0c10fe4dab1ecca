// Drawing one run of an edit's text with per-pixel alpha, so that the edits work on layered
// windows: the run is rendered into a 32-bit bitmap of its size and alpha-blended onto the
// target. An unselected run is text on a transparent ground (pixels the text touched opaque,
// the rest fully transparent); a selected run is text on an opaque ground colour. Each
// character is drawn at the position the edit measured for it (EditWidths), so the caret and the
// glyphs agree.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gdi/dc.h"

namespace vexo::guibase {

struct EditRun {
  std::u16string_view text;   // the run's displayed characters
  const int64_t* offsets;     // offsets[i]: x of unit i from the run's left edge (text.size() + 1 values)
  int x;                      // the run's left edge on the target
  int y;                      // the top of the line on the target
  int height;                 // the line height
  char16_t mask;              // drawn for every character instead of it (the password look), or 0
  COLORREF text_color;        // the characters' colour (the caller picks it for a selected run)
  bool selected;              // draw on an opaque `ground`
  COLORREF ground;
  int64_t visible_left;       // only characters within [visible_left, visible_right) of the
  int64_t visible_right;      // target's x are drawn (the rest would be clipped anyway)
};

// Draws the run on `dc` in `font` (null: the default GUI font). Nothing for an empty run or one
// wider than 32767 pixels' worth of visible part (it is cut to the visible part first).
void draw_edit_run(HDC dc, HFONT font, const EditRun& run);

// Narrows the DC's clip to `rect` (logical coordinates, cut by the clip in force) while it
// lives; the clip in force comes back after.
class ClipToRect {
 public:
  ClipToRect(HDC dc, const RECT& rect);
  ~ClipToRect();
  ClipToRect(const ClipToRect&) = delete;
  ClipToRect& operator=(const ClipToRect&) = delete;
  // False when nothing of `rect` can show (the caller draws nothing).
  bool visible() const { return visible_; }

 private:
  HDC dc_;
  POINT origin_{0, 0};
  RECT before_{0, 0, 0, 0};
  bool had_clip_ = false;
  bool visible_ = false;
};

}  // namespace vexo::guibase
