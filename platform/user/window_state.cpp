// Showing, hiding, minimising, maximising and restoring windows (ShowWindow).
#include "platform/user/activation.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

constexpr int kMinimizedPosition = -32000;
constexpr int kMinimizedWidth = 160;
constexpr int kMinimizedHeight = 28;
constexpr UINT kStateFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;

// `activates`: the show activates the window (the display may then give it the keyboard as it
// appears; one shown without activation must not take it).
void show(const std::shared_ptr<Window>& w, bool activates) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    if (w->style & WS_VISIBLE) return;
  }
  SendMessageW(w->hwnd, WM_SHOWWINDOW, TRUE, 0);
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    w->style |= WS_VISIBLE;
    if (WindowState* st = state(*w)) st->shown_without_activation = !activates;
  }
  invalidate_tree(w, true);
  SendMessageW(w->hwnd, WM_NCPAINT, 1, 0);
  if (!w->parent) publish_layout();
}

void hide(const std::shared_ptr<Window>& w) {
  RECT old;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    if (!(w->style & WS_VISIBLE)) return;
    old = w->rect;
  }
  SendMessageW(w->hwnd, WM_SHOWWINDOW, FALSE, 0);
  bool was_visible;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    was_visible = visible_locked(*w);
    w->style &= ~WS_VISIBLE;
  }
  if (w->parent) {
    if (auto parent = find_window(w->parent); parent && was_visible) {
      RECT pc;
      {
        std::lock_guard<std::mutex> lock(window_mutex());
        pc = client_rect_in_window(*parent);
      }
      gdi::RectList area(rect_offset(old, -pc.left, -pc.top));
      invalidate(parent, &area, true);
    }
    return;
  }
  pass_activation_on(w->hwnd);
  publish_layout();
}

// Sets the state bits and places the window at `r` with WM_SIZE of the new state.
void change_state(const std::shared_ptr<Window>& w, DWORD set, const RECT& r) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | set;
  }
  place_window(w->hwnd, nullptr, r.left, r.top, rect_width(r), rect_height(r), kStateFlags, true);
}

// Remembers the rectangle to restore to, unless the window is minimised or maximised already.
void keep_normal(const std::shared_ptr<Window>& w, bool minimizing) {
  std::lock_guard<std::mutex> lock(window_mutex());
  WindowState* st = state(*w);
  if (w->style & WS_MINIMIZE) return;
  if (w->style & WS_MAXIMIZE) {
    if (minimizing) st->maximize_on_restore = true;
    return;
  }
  st->normal = w->rect;
  st->maximize_on_restore = false;
}

// Where the window goes when maximised: its parent's client area, or the work area of its
// monitor as WM_GETMINMAXINFO has it.
RECT maximized_rect(const std::shared_ptr<Window>& w) {
  RECT target{0, 0, 0, 0};
  if (w->parent) {
    auto parent = find_window(w->parent);
    if (!parent) return target;
    std::lock_guard<std::mutex> lock(window_mutex());
    RECT pc = client_rect_in_window(*parent);
    return RECT{0, 0, rect_width(pc), rect_height(pc)};
  }
  const RECT work = work_area_of(w->hwnd);
  const SizeLimits limits = size_limits(w->hwnd);
  const POINT at{work.left + limits.max_position.x, work.top + limits.max_position.y};
  return RECT{at.x, at.y, at.x + limits.max_size.x, at.y + limits.max_size.y};
}

void maximize(const std::shared_ptr<Window>& w) {
  keep_normal(w, false);
  change_state(w, WS_MAXIMIZE, maximized_rect(w));
}

void minimize(const std::shared_ptr<Window>& w) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    if (w->style & WS_MINIMIZE) return;
  }
  keep_normal(w, true);
  change_state(w, WS_MINIMIZE, RECT{kMinimizedPosition, kMinimizedPosition, kMinimizedPosition + kMinimizedWidth,
                                    kMinimizedPosition + kMinimizedHeight});
}

// Back to the normal rectangle (from minimised: to maximised when it was so before).
void restore(const std::shared_ptr<Window>& w) {
  RECT normal;
  bool to_maximized;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
    WindowState* st = state(*w);
    normal = st->normal;
    to_maximized = (w->style & WS_MINIMIZE) && st->maximize_on_restore;
    st->maximize_on_restore = false;
  }
  if (to_maximized) {
    change_state(w, WS_MAXIMIZE, maximized_rect(w));
    return;
  }
  change_state(w, 0, normal);
}

}  // namespace

BOOL show_window(HWND hwnd, int cmd, bool activation_follows) {
  auto w = vexo::find_window(hwnd);
  if (!w || vexo::is_desktop(hwnd) || !state(*w)) return FALSE;
  bool was_visible, minimized;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    was_visible = (w->style & WS_VISIBLE) != 0;
    minimized = (w->style & WS_MINIMIZE) != 0;
  }
  const bool top_level = w->parent == nullptr;
  bool activate_it = false;
  switch (cmd) {
    case SW_HIDE:
      hide(w);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      show(w, true);
      restore(w);
      activate_it = true;
      break;
    case SW_SHOWNOACTIVATE:
      show(w, activation_follows);
      if (minimized) restore(w);
      break;
    case SW_SHOWNA:
      show(w, activation_follows);
      break;
    case SW_SHOWMAXIMIZED:
      show(w, true);
      maximize(w);
      activate_it = true;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      show(w, false);
      minimize(w);
      pass_activation_on(hwnd);
      break;
    case SW_SHOWMINIMIZED:
      show(w, true);
      minimize(w);
      activate_it = true;
      break;
    default:  // SW_SHOW and anything else
      show(w, true);
      activate_it = true;
      break;
  }
  if (activate_it && top_level && !w->dead) activate(hwnd, WA_ACTIVE);
  return was_visible ? TRUE : FALSE;
}

}  // namespace vexo::user

extern "C" {

BOOL ShowWindow(HWND hwnd, int cmd) { return vexo::user::show_window(hwnd, cmd, false); }

}  // extern "C"
