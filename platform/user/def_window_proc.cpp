// DefWindowProcW: the default answers of every window (the list is in platform/user/user.h).
#include <algorithm>

#include "platform/gdi/icon.h"
#include "platform/user/internal/wm.h"
#include "platform/user/user.h"
#include "platform/user/window_icons.h"

namespace vexo::user {
namespace {

// Each coordinate is cut to its low 16 bits, so a negative one survives as a signed word: x = -8
// is packed as 0xFFF8, which GET_X_LPARAM reads back as -8.
LPARAM point_lparam(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// WM_SIZE and WM_MOVE of a placement, as the client area moved or changed size.
void announce_position(const std::shared_ptr<Window>& w, const WINDOWPOS& pos) {
  RECT client;
  POINT origin;
  DWORD style;
  {
    // Geometry and style are copied under the lock, which is released before any SendMessageW: the
    // receiving procedure may come back to code that takes window_mutex() again, as WM_GETTEXT
    // does here, and a std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(window_mutex());
    client = client_rect_in_window(*w);
    // The client rectangle is relative to the window's own corner, so a window at (100, 50) whose
    // client starts at (4, 24) reports the origin (104, 74).
    origin = POINT{w->rect.left + client.left, w->rect.top + client.top};
    style = w->style;
  }
  if (!(pos.flags & SWP_NOCLIENTMOVE)) SendMessageW(w->hwnd, WM_MOVE, 0, point_lparam(origin.x, origin.y));
  if (pos.flags & SWP_NOCLIENTSIZE) return;
  // Minimized is tested before maximized, so a window carrying both style bits reports
  // SIZE_MINIMIZED, with a size of zero.
  if (style & WS_MINIMIZE) {
    SendMessageW(w->hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  const WPARAM kind = (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessageW(w->hwnd, WM_SIZE, kind, point_lparam(client.right - client.left, client.bottom - client.top));
}

// Fills the DC's area with the class background: a brush, or a system colour index + 1.
LRESULT erase_background(const std::shared_ptr<Window>& w, HDC dc) {
  HBRUSH brush;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    brush = w->cls ? w->cls->wc.hbrBackground : nullptr;
  }
  // Without a class brush nothing is painted, and the 0 tells the sender that the background is
  // still not erased.
  if (!brush) return 0;
  const auto value = reinterpret_cast<uintptr_t>(brush);
  HBRUSH made = nullptr;
  // Small values are not handles but a colour index plus one, the offset keeping index 0 apart
  // from a null brush: COLOR_BTNFACE is 15, is stored as 16 and becomes GetSysColor(15). Only a
  // brush made here is deleted below; a real class brush still belongs to the class.
  if (value <= 31) brush = made = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
  RECT box;
  GetClipBox(dc, &box);
  FillRect(dc, &box, brush);
  if (made) DeleteObject(made);
  return 1;
}

LPCWSTR cursor_for_hit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

// The parent is asked first and a nonzero answer ends the matter. A parent that leaves the message
// to DefWindowProcW lands here too, so the question climbs to the top window; each ancestor
// without an answer returns FALSE, because wp still names the window under the pointer.
LRESULT set_cursor(const std::shared_ptr<Window>& w, WPARAM wp, LPARAM lp) {
  if (w->parent && SendMessageW(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
  if (reinterpret_cast<HWND>(wp) != w->hwnd) return FALSE;  // a child's area: its own answer counts
  // The hit code is a signed word: HTERROR (-2) arrives as 0xFFFE, and without the SHORT cast it
  // would read as 65534, miss the test below and set the arrow.
  const LRESULT hit = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp)));
  if (hit == HTERROR) return FALSE;
  if (hit == HTCLIENT) {
    HCURSOR cursor;
    {
      std::lock_guard<std::mutex> lock(window_mutex());
      cursor = w->cls ? w->cls->wc.hCursor : nullptr;
    }
    // A class without a cursor leaves the current one alone, so a window can set its own while
    // handling mouse moves.
    if (!cursor) return FALSE;
    SetCursor(cursor);
    return TRUE;
  }
  SetCursor(LoadCursorW(nullptr, cursor_for_hit(hit)));
  return TRUE;
}

LRESULT set_text(const std::shared_ptr<Window>& w, LPARAM lp) {
  bool captioned;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    w->text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // plain nonzero test would take a merely bordered window for a captioned one.
    captioned = (w->style & WS_CAPTION) == WS_CAPTION && visible_locked(*w);
  }
  if (captioned) paint_frame(w);
  return TRUE;
}

LRESULT get_text(const std::shared_ptr<Window>& w, WPARAM wp, LPARAM lp) {
  auto* buffer = reinterpret_cast<LPWSTR>(lp);
  if (buffer == nullptr || wp == 0) return 0;
  std::lock_guard<std::mutex> lock(window_mutex());
  // wp counts the terminator: with wp = 5 and the text "window", four units are copied and the 0
  // goes to buffer[4]. The check for wp == 0 above keeps the subtraction from wrapping to a huge
  // size.
  size_t n = std::min(w->text.size(), static_cast<size_t>(wp) - 1);
  std::copy_n(w->text.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// WM_SETICON: the window keeps the new icon of that size and gives back the one it replaced.
LRESULT set_icon(const std::shared_ptr<Window>& w, WPARAM which, LPARAM lp) {
  // ICON_SMALL2 can be read through get_icon but not set, so it is turned away here with the other
  // values.
  if (which != ICON_BIG && which != ICON_SMALL) return 0;
  bool captioned;
  HICON old;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    HICON& slot = which == ICON_BIG ? w->big_icon : w->small_icon;
    old = slot;
    slot = reinterpret_cast<HICON>(lp);
    captioned = (w->style & WS_CAPTION) == WS_CAPTION && visible_locked(*w);
  }
  if (captioned) paint_frame(w);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT get_icon(const std::shared_ptr<Window>& w, WPARAM which) {
  std::lock_guard<std::mutex> lock(window_mutex());
  switch (which) {
    case ICON_BIG: return reinterpret_cast<LRESULT>(w->big_icon);
    case ICON_SMALL: return reinterpret_cast<LRESULT>(w->small_icon);
    // This query falls back to the big icon when no small one is set, while ICON_SMALL reports
    // exactly what is stored.
    case ICON_SMALL2: return reinterpret_cast<LRESULT>(w->small_icon ? w->small_icon : w->big_icon);
    default: return 0;
  }
}

LRESULT nonclient_press(HWND hwnd, WPARAM hit, LPARAM lp) {
  switch (hit) {
    case HTCAPTION:
      return SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
    case HTCLOSE:
    case HTMAXBUTTON:
    case HTMINBUTTON:
      track_caption_box(hwnd, static_cast<LRESULT>(hit));
      return 0;
    default:
      if (hit >= static_cast<WPARAM>(HTLEFT) && hit <= static_cast<WPARAM>(HTBOTTOMRIGHT)) {
        // The border hit codes and the WMSZ_ values run in the same order, so the distance from
        // HTLEFT carries over: HTBOTTOMRIGHT gives 17 - 10 + 1 = 8, which is WMSZ_BOTTOMRIGHT, and
        // the command is SC_SIZE + 8.
        return SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lp);
      }
      return 0;
  }
}

}  // namespace
}  // namespace vexo::user

extern "C" {

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace vexo::user;
  // The shared pointer keeps the window record alive for the whole call, even when a message sent
  // from here destroys the window.
  auto w = vexo::find_window(hwnd);
  if (!w || !state(*w)) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT:
      return set_text(w, lp);
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> lock(vexo::window_mutex());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_GETTEXT:
      return get_text(w, wp, lp);
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (lp) announce_position(w, *reinterpret_cast<const WINDOWPOS*>(lp));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The BeginPaint and EndPaint pair draws nothing of its own but validates the update region;
      // without it WM_PAINT would keep coming back.
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return erase_background(w, reinterpret_cast<HDC>(wp));
    case WM_NCPAINT:
      paint_frame(w);
      return 0;
    case WM_NCACTIVATE:
      paint_frame(w, wp ? 1 : 0);
      return TRUE;
    case WM_NCHITTEST:
      return frame_hit_test(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_SETCURSOR:
      return set_cursor(w, wp, lp);
    case WM_MOUSEACTIVATE:
      if (w->parent) {
        if (LRESULT answer = SendMessageW(w->parent, WM_MOUSEACTIVATE, wp, lp)) return answer;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // A nonzero high word means that the window is minimized, and then the focus is not moved
      // into it.
      if (LOWORD(wp) != WA_INACTIVE && HIWORD(wp) == 0) SetFocus(focus_to_restore(hwnd));
      return 0;
    case WM_MOUSEWHEEL:
      return w->parent ? SendMessageW(w->parent, WM_MOUSEWHEEL, wp, lp) : 0;
    case WM_NCLBUTTONDOWN:
      return nonclient_press(hwnd, wp, lp);
    case WM_NCLBUTTONDBLCLK:
      if (wp != static_cast<WPARAM>(HTCAPTION)) return nonclient_press(hwnd, wp, lp);  // a box: one more press
      if (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) {
        return SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lp);
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lp is set while Alt is held, so F4 closes the window only together with Alt.
      if (wp == VK_F4 && (lp & (LPARAM{1} << 29))) return SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      return system_command(hwnd, wp, lp);
    case WM_UNICHAR:
      return FALSE;
    case WM_SETICON:
      return set_icon(w, wp, lp);
    case WM_GETICON:
      return get_icon(w, wp);
    case WM_QUERYDRAGICON:
      return 0;
    default:
      return 0;
  }
}

}  // extern "C"
