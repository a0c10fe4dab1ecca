// What the grid list window and the multi-grid host share of their window plumbing: the keys they
// know, the point packing of their notifications, the arrow cursor, the mouse move over an
// enabled horizontal bar that PreTranslateMessage takes, the mouse capture a move outside the
// client area gives back, and the paint through one memory bitmap.
#pragma once

#include <cstdint>

#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "ui/windowbase/modules/internal/memory_dc.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/list_scrollbar.h"

namespace vexo::windowbase {

inline constexpr UINT kKeyEnter = 13, kKeyPageUp = 33, kKeyPageDown = 34, kKeyLeft = 37, kKeyUp = 38,
                      kKeyRight = 39, kKeyDown = 40, kKeyDelete = 46, kKeyF5 = 116;

// x in the low word, y in the high word.
inline LPARAM point_param(POINT p) {
  return static_cast<LPARAM>((static_cast<uint32_t>(p.x) & 0xFFFF) | ((static_cast<uint32_t>(p.y) & 0xFFFF) << 16));
}

inline POINT point_of(LPARAM l) {
  return POINT{static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>((l >> 16) & 0xFFFF)};
}

// WM_SETCURSOR of both windows: the standard arrow.
inline void set_arrow_cursor() {
  if (GetCursor() != SharedCursors.arrow) SetCursor(SharedCursors.arrow);
}

// Whether `msg` is a mouse move of `hwnd` over the enabled horizontal bar; *point receives it.
inline bool move_over_bar(const MSG& msg, HWND hwnd, const ListScrollBar& bar, POINT* point) {
  if (msg.hwnd != hwnd || msg.message != WM_MOUSEMOVE || bar.disabled) return false;
  *point = point_of(msg.lParam);
  const RECT& r = bar.barRect;
  return point->x >= r.left && point->x < r.right && point->y >= r.top && point->y < r.bottom;
}

// A move nobody took: outside the client rectangle the window gives the mouse capture back.
inline void release_capture_outside(HWND hwnd, const RECT& client, POINT point) {
  const bool inside = point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
  if (!inside && GetCapture() == hwnd) ReleaseCapture();
}

// One period of a wheel-settle timer: the count drops by 100 while it is at least 1; one period
// after it has run out the burst counts as settled (true).
inline bool wheel_settled(int32_t* settle) {
  if (*settle < 1) return true;
  *settle -= 100;
  return false;
}

// WM_PAINT through one memory bitmap of width x height: draw(memory DC) builds the picture, which
// is then copied to the window once.
template <typename Draw>
void paint_buffered(HWND hwnd, int width, int height, Draw draw) {
  PAINTSTRUCT ps{};
  HDC screen = BeginPaint(hwnd, &ps);
  if (width > 0 && height > 0) {
    MemoryDC memory(screen, width, height);
    if (memory.ok()) {
      draw(memory.dc());
      BitBlt(screen, 0, 0, width, height, memory.dc(), 0, 0, SRCCOPY);
    }
  }
  EndPaint(hwnd, &ps);
}

}  // namespace vexo::windowbase
