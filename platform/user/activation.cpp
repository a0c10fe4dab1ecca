// The active window: activation messages, raising, focus kept and given back, and where the
// activation goes when the active window leaves the screen.
#include "platform/user/activation.h"

#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

HWND foreground() {
  Globals& g = globals();
  std::lock_guard<std::mutex> lock(g.mu);
  return g.foreground;
}

bool is_descendant_locked(HWND ancestor, HWND h) {
  for (auto w = window_record(h); w && w->parent; w = window_record(w->parent)) {
    if (w->parent == ancestor) return true;
  }
  return false;
}

// Remembers which window of `top` has the focus, to give it back on re-activation.
void keep_focus(const std::shared_ptr<Window>& top) {
  if (top->thread_id != GetCurrentThreadId()) return;
  HWND focus = GetFocus();
  std::lock_guard<std::mutex> lock(window_mutex());
  if (focus == top->hwnd || is_descendant_locked(top->hwnd, focus)) state(*top)->last_focus = focus;
}

bool can_take_activation_locked(const Window& w) {
  return !w.dead && (w.style & WS_VISIBLE) && !(w.style & (WS_DISABLED | WS_MINIMIZE)) &&
         !(w.ex_style & WS_EX_TOOLWINDOW) && w.ui;
}

}  // namespace

bool is_active(HWND top) { return top != nullptr && foreground() == top; }

HWND activate(HWND top, WORD how) {
  HWND old = foreground();
  if (old == top) return old;
  auto old_window = find_window(old);
  if (old_window) {
    keep_focus(old_window);
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(top));
  }
  {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.mu);
    g.foreground = top;
  }
  auto new_window = find_window(top);
  if (new_window) {
    if (restack_top_level(top, HWND_TOP, 0)) publish_layout();
    SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(top, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(top) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  // The keyboard focus leaves this thread when the activation does.
  if (old_window && old_window->thread_id == GetCurrentThreadId() &&
      (!new_window || new_window->thread_id != GetCurrentThreadId())) {
    SetFocus(nullptr);
  }
  return old;
}

void pass_activation_on(HWND leaving) {
  if (!is_active(leaving)) return;
  HWND next = nullptr;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    auto w = window_record(leaving);
    auto owner = w ? window_record(w->owner) : nullptr;
    if (owner && can_take_activation_locked(*owner)) {
      next = owner->hwnd;
    } else {
      for (HWND h : top_level_list()) {
        auto c = window_record(h);
        if (h != leaving && c && can_take_activation_locked(*c)) {
          next = h;
          break;
        }
      }
    }
  }
  activate(next, WA_ACTIVE);
}

// The focus to give a window that is activated: the one it had, else itself.
HWND focus_to_restore(HWND top) {
  std::lock_guard<std::mutex> lock(window_mutex());
  auto w = window_record(top);
  if (!w || !state(*w)) return top;
  HWND kept = state(*w)->last_focus;
  auto k = window_record(kept);
  if (k && !k->dead && (kept == top || is_descendant_locked(top, kept))) return kept;
  return top;
}

}  // namespace vexo::user

extern "C" {

HWND GetActiveWindow() {
  HWND h = vexo::user::foreground();
  auto w = vexo::find_window(h);
  return w && w->thread_id == GetCurrentThreadId() ? h : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd == nullptr) return vexo::user::activate(nullptr, WA_INACTIVE);
  auto w = vexo::find_window(hwnd);
  if (!w || w->thread_id != GetCurrentThreadId() || vexo::is_desktop(hwnd)) return nullptr;
  auto top = vexo::user::top_level_of(w);
  return vexo::user::activate(top->hwnd, WA_ACTIVE);
}

HWND GetForegroundWindow() { return vexo::user::foreground(); }

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w || vexo::is_desktop(hwnd)) return FALSE;
  vexo::user::activate(vexo::user::top_level_of(w)->hwnd, WA_ACTIVE);
  return TRUE;
}

}  // extern "C"
