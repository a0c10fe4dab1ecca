// TrackMouseEvent: WM_MOUSEHOVER after the pointer rests on a window's client area, and
// WM_MOUSELEAVE when it leaves it; each once per request. The hover notice is a one-shot system
// timer of the window on the platform clock, restarted when the pointer leaves the hover
// rectangle; the leave notice is posted when the thread's next pointer event lands elsewhere.
#include "platform/kernel/clock.h"
#include "platform/user/frame.h"
#include "platform/user/input.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

constexpr UINT_PTR kHoverTimerId = kSystemTimerIdBase + 2;
constexpr DWORD kDefaultHoverMs = 400;

void kill_hover(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return;
  std::lock_guard<std::mutex> lock(w->queue->mu);
  kill_system_timer(*w->queue, hwnd, kHoverTimerId);
}

bool hover_pending(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return false;
  std::lock_guard<std::mutex> lock(w->queue->mu);
  for (const Timer& t : w->queue->timers) {
    if (t.hwnd == hwnd && t.id == kHoverTimerId && t.message == WM_MOUSEHOVER) return true;
  }
  return false;
}

// (Re)starts the hover time with the pointer at `pt` (screen).
void arm_hover(ThreadState& t, POINT pt) {
  auto w = find_window(t.track.hwnd);
  if (!w) return;
  const int half_x = GetSystemMetrics(SM_CXMOUSEHOVER) / 2, half_y = GetSystemMetrics(SM_CYMOUSEHOVER) / 2;
  t.track.hover_rect = RECT{pt.x - half_x, pt.y - half_y, pt.x + half_x + 1, pt.y + half_y + 1};
  POINT origin;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    origin = client_screen_origin(*w);
  }
  const LPARAM where = MAKELPARAM(static_cast<WORD>(pt.x - origin.x), static_cast<WORD>(pt.y - origin.y));
  Timer timer{t.track.hwnd, kHoverTimerId, t.track.hover_ms, clock().tick_ms() + t.track.hover_ms, nullptr,
              WM_MOUSEHOVER, mouse_key_flags(t), where, true};
  {
    std::lock_guard<std::mutex> lock(w->queue->mu);
    set_system_timer(*w->queue, timer);
  }
  w->queue->wake_up();
}

// The pointer is no longer over the tracked client area: WM_MOUSELEAVE when asked; tracking ends.
void left(ThreadState& t) {
  if (!t.track.hwnd) return;
  if (t.track.leave) PostMessageW(t.track.hwnd, WM_MOUSELEAVE, 0, 0);
  kill_hover(t.track.hwnd);
  t.track = ThreadState::Tracking{};
}

}  // namespace

void track_mouse_moved(ThreadState& t, HWND hwnd, LRESULT hit, POINT pt) {
  t.mouse_window = hwnd;
  t.mouse_nonclient = hit != HTCLIENT;
  if (!t.track.hwnd) return;
  if (hwnd != t.track.hwnd || hit != HTCLIENT) {
    left(t);
    return;
  }
  if (t.track.hover && !rect_contains(t.track.hover_rect, pt)) {
    if (hover_pending(hwnd)) {
      arm_hover(t, pt);
    } else {
      t.track.hover = false;  // it has fired: once per request
    }
  }
}

void track_mouse_exited(ThreadState& t) {
  t.mouse_window = nullptr;
  left(t);
}

void input_window_gone(ThreadState& t, HWND hwnd) {
  if (t.track.hwnd == hwnd) t.track = ThreadState::Tracking{};
  if (t.mouse_window == hwnd) t.mouse_window = nullptr;
  if (t.last_click.hwnd == hwnd) t.last_click = ThreadState::Click{};
}

}  // namespace vexo::user

extern "C" {

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  using namespace vexo::user;
  if (tme == nullptr || tme->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  ThreadState& t = thread_state();
  if (tme->dwFlags & TME_QUERY) {
    const bool hover = t.track.hover && hover_pending(t.track.hwnd);
    tme->dwFlags = (hover ? TME_HOVER : 0) | (t.track.leave ? TME_LEAVE : 0);
    tme->hwndTrack = tme->dwFlags ? t.track.hwnd : nullptr;
    tme->dwHoverTime = t.track.hover_ms;
    return TRUE;
  }
  auto w = vexo::find_window(tme->hwndTrack);
  if (!w || w->thread_id != GetCurrentThreadId()) return FALSE;
  const HWND hwnd = tme->hwndTrack;
  if (tme->dwFlags & TME_CANCEL) {
    if (t.track.hwnd != hwnd) return TRUE;
    if (tme->dwFlags & TME_HOVER) {
      t.track.hover = false;
      kill_hover(hwnd);
    }
    if (tme->dwFlags & TME_LEAVE) t.track.leave = false;
    if (!t.track.hover && !t.track.leave) t.track = ThreadState::Tracking{};
    return TRUE;
  }
  const bool over = t.mouse_window == hwnd && !t.mouse_nonclient;
  if (!over) {
    if (tme->dwFlags & TME_LEAVE) PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  if (t.track.hwnd && t.track.hwnd != hwnd) kill_hover(t.track.hwnd);
  if (t.track.hwnd != hwnd) t.track = ThreadState::Tracking{};
  t.track.hwnd = hwnd;
  if (tme->dwFlags & TME_LEAVE) t.track.leave = true;
  if (tme->dwFlags & TME_HOVER) {
    t.track.hover = true;
    t.track.hover_ms = tme->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : tme->dwHoverTime;
    POINT pt;
    GetCursorPos(&pt);
    arm_hover(t, pt);
  }
  return TRUE;
}

}  // extern "C"
