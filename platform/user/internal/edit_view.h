// The Edit control's state and its view (internal): layout into the text area, scrolling, the
// caret's place, hit tests and painting. The window procedure (edit_control.cpp) changes the
// model and asks the view to follow.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/user/internal/edit_model.h"
#include "platform/user/internal/scroll_bar.h"

namespace vexo::user {

struct EditState {
  EditModel model{false};
  HFONT font = nullptr;
  bool focused = false;
  enum class Drag { kNone, kSelect, kVThumb, kHThumb } drag = Drag::kNone;
  int drag_grip = 0;       // pixels from the thumb's leading edge to where it was taken
  int first_line = 0;      // the top visible line (vertical scroll position)
  int x_offset = 0;        // pixels scrolled to the right (no wrapping)
  int line_height = 16;
  int goal_x = -1;         // the x Up and Down keep to (-1: the caret's)
  RECT area{};             // where the text shows, client coordinates
  ScrollBar vbar{true};
  ScrollBar hbar{false};
};

// The edit's style bits.
DWORD edit_style(HWND hwnd);
// Lays the text out for the current size, font and style, and sets the scroll bars.
void edit_layout(HWND hwnd, EditState& s);
// Scrolls so that the caret is in view, and places the system caret.
void edit_scroll_to_caret(HWND hwnd, EditState& s);
// Moves the system caret to the model's caret.
void edit_place_caret(HWND hwnd, EditState& s);
// Scrolls vertically to `line` / horizontally to `x`, repainting.
void edit_scroll_lines(HWND hwnd, EditState& s, int line);
void edit_scroll_x(HWND hwnd, EditState& s, int x);
// The text position under a client point (clamped to the text area).
size_t edit_position_at(HWND hwnd, EditState& s, POINT p);
// The position on visual line `line` nearest to x pixels from the line's start.
size_t edit_position_in_line(HWND hwnd, EditState& s, size_t line, int x);
// The pixels from a visual line's start to `pos`.
int edit_x_of(HWND hwnd, EditState& s, size_t pos);
void edit_paint(HWND hwnd, EditState& s);

}  // namespace vexo::user
