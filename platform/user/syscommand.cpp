// System commands: the modal move and size loops driven by the mouse, the pressed caption boxes,
// minimise / maximise / restore / close.
#include <algorithm>

#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"
#include "platform/user/user.h"

namespace vexo::user {
namespace {

// The placement a size loop gives for a pointer offset (dx, dy) on the edge, within the limits.
RECT sized_rect(const RECT& start, WPARAM edge, LONG dx, LONG dy, const SizeLimits& limits) {
  RECT r = start;
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  auto clamp_width = [&](LONG w) { return std::clamp<LONG>(w, limits.min_track.x, std::max(limits.min_track.x, limits.max_track.x)); };
  auto clamp_height = [&](LONG h) { return std::clamp<LONG>(h, limits.min_track.y, std::max(limits.min_track.y, limits.max_track.y)); };
  if (left) r.left = start.right - clamp_width(rect_width(start) - dx);
  if (right) r.right = start.left + clamp_width(rect_width(start) + dx);
  if (top) r.top = start.bottom - clamp_height(rect_height(start) - dy);
  if (bottom) r.bottom = start.top + clamp_height(rect_height(start) + dy);
  return r;
}

// The window's rectangle as SetWindowPos takes it (parent client coordinates for a child).
RECT placement(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return RECT{};
  std::lock_guard<std::mutex> lock(window_mutex());
  return w->rect;
}

void place(HWND hwnd, const RECT& r) {
  SetWindowPos(hwnd, nullptr, r.left, r.top, rect_width(r), rect_height(r), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Repeats GetMessageW until `step` says the loop is over. Messages `step` does not take are
// translated and dispatched. A WM_QUIT ends the loop and is posted again for the outer loop.
template <class Step>
void modal_loop(HWND hwnd, Step step) {
  MSG msg;
  while (IsWindow(hwnd) && GetCapture() == hwnd) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    bool taken = false;
    if (step(msg, &taken)) return;
    if (!taken) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

LRESULT move_size_loop(HWND hwnd, WPARAM command, LPARAM lp) {
  if (IsZoomed(hwnd) || IsIconic(hwnd)) return 0;
  const bool moving = (command & 0xFFF0) == SC_MOVE;
  const WPARAM edge = command & 0x000F;
  POINT anchor;
  if (moving && edge != 0) {
    anchor = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  } else if (!moving && lp != 0) {
    anchor = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  } else {
    GetCursorPos(&anchor);
  }
  if (!moving && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return 0;
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  if (!IsWindow(hwnd)) return 0;
  const SizeLimits limits = size_limits(hwnd);
  const RECT start = placement(hwnd);
  SetCapture(hwnd);
  modal_loop(hwnd, [&](const MSG& msg, bool* taken) {
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd == hwnd) {
      *taken = true;
      const LONG dx = msg.pt.x - anchor.x, dy = msg.pt.y - anchor.y;
      if (msg.message == WM_MOUSEMOVE) {
        place(hwnd, moving ? rect_offset(start, dx, dy) : sized_rect(start, edge, dx, dy, limits));
      }
      return msg.message == WM_LBUTTONUP;
    }
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
      *taken = true;
      if (msg.wParam == VK_ESCAPE) place(hwnd, start);
      return true;
    }
    return false;
  });
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
  return 0;
}

}  // namespace

void track_caption_box(HWND hwnd, LRESULT hit) {
  SetCapture(hwnd);
  bool released_over = false;
  POINT released_at{};
  modal_loop(hwnd, [&](const MSG& msg, bool* taken) {
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd == hwnd) {
      *taken = true;
      if (msg.message != WM_LBUTTONUP) return false;
      released_over = frame_hit_test(hwnd, msg.pt) == hit;
      released_at = msg.pt;
      return true;
    }
    return false;
  });
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!released_over || !IsWindow(hwnd)) return;
  WPARAM command = SC_CLOSE;
  if (hit == HTMINBUTTON) command = SC_MINIMIZE;
  if (hit == HTMAXBUTTON) command = IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
  // A command chosen with the mouse carries the pointer's screen position.
  SendMessageW(hwnd, WM_SYSCOMMAND, command, MAKELPARAM(released_at.x, released_at.y));
}

LRESULT system_command(HWND hwnd, WPARAM command, LPARAM point) {
  switch (command & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE:
      return move_size_loop(hwnd, command, point);
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
      return 0;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case SC_CLOSE:
      return SendMessageW(hwnd, WM_CLOSE, 0, 0);
    default:
      return 0;
  }
}

}  // namespace vexo::user
