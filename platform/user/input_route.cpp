// Pointer input: from the display into the queue of the thread concerned, then, when that thread
// retrieves it, to the window under the point or the capture holder as the message it makes
// (with WM_NCHITTEST, WM_MOUSEACTIVATE and activation, WM_SETCURSOR, double clicks). Also the
// pointer's position and shape, and WindowFromPoint.
#include <cstdlib>
#include <set>

#include "platform/kernel/clock.h"
#include "platform/user/activation.h"
#include "platform/user/frame.h"
#include "platform/user/input.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

// Reported by GetDoubleClickTime() and used by press_message(), so what a program is told and what
// counts as a pair stay the same.
constexpr UINT kDoubleClickMs = 500;

// Whether the screen point lies on the window's pixels (rect and region). Require: window_mutex().
bool covers_locked(const Window& w, POINT screen) {
  // The point is made relative to the window's own top left corner, since both the size test and
  // the region use window coordinates. A window without a region is hit anywhere in its rectangle.
  const POINT o = window_screen_origin(w);
  const POINT p{screen.x - o.x, screen.y - o.y};
  if (!rect_contains(RECT{0, 0, rect_width(w.rect), rect_height(w.rect)}, p)) return false;
  const WindowState* st = state(w);
  return !(st && st->has_region && !st->region.contains(p.x, p.y));
}

// The excluded set holds windows that answered HTTRANSPARENT. As the search does not enter a
// window that fails here, the children of a hidden, minimised or excluded window are skipped with
// it.
bool shown_locked(const Window& w, const std::set<HWND>& excluded) {
  return !w.dead && (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE) && !excluded.count(w.hwnd) && w.ui;
}

// The deepest window of the subtree under the point. Require: window_mutex() held.
HWND descend_locked(const Window& w, POINT screen, const std::set<HWND>& excluded) {
  const POINT co = client_screen_origin(w);
  const RECT client = client_rect_in_window(w);
  // A point on the window but outside its client area is on the frame, so the window itself is the
  // answer and its children are not tried.
  if (!rect_contains(RECT{co.x, co.y, co.x + rect_width(client), co.y + rect_height(client)}, screen)) return w.hwnd;
  for (HWND h : w.children) {
    auto c = window_record(h);
    if (!c || !shown_locked(*c, excluded) || !covers_locked(*c, screen)) continue;
    if (c->style & WS_DISABLED) return w.hwnd;  // a disabled child gives the input to its parent
    // The first child that passes the tests decides: later siblings under the same point are not
    // looked at, even when the descent stops at this child.
    return descend_locked(*c, screen, excluded);
  }
  return w.hwnd;
}

// Takes window_mutex() for the whole search and releases it on return, so window_for_point() can
// send WM_NCHITTEST between two searches without holding it.
HWND find_at(POINT screen, const std::set<HWND>& excluded) {
  std::lock_guard<std::mutex> lock(window_mutex());
  for (HWND h : top_level_list()) {
    auto w = window_record(h);
    if (w && shown_locked(*w, excluded) && covers_locked(*w, screen)) return descend_locked(*w, screen, excluded);
  }
  return nullptr;
}

// Drops the event when the queue is no longer alive. The MSG stays empty here, because the message
// is worked out only when the thread retrieves the event. The wake-up comes after the mutex is
// released, so that the woken thread can take it at once.
void push_raw(const std::shared_ptr<ThreadQueue>& q, RawInput raw) {
  {
    std::lock_guard<std::mutex> lock(q->mu);
    if (!q->alive) return;
    q->input.push_back(InputEvent{MSG{}, std::move(raw)});
  }
  q->wake_up();
}

// Null for a window that is gone and for the desktop, so callers test the result before pushing.
std::shared_ptr<ThreadQueue> queue_of(HWND hwnd) {
  auto w = find_window(hwnd);
  return w && !is_desktop(hwnd) ? w->queue : nullptr;
}

// The handle is a copy and may be stale once the lock is released. The callers here look it up
// again through find_window() or queue_of().
HWND foreground_window() {
  Globals& g = globals();
  std::lock_guard<std::mutex> lock(g.mu);
  return g.foreground;
}

// The thread a pointer event goes to: the active thread's capture holder's, else the one of the
// top-level window under the point, else (over the desktop) the thread the previous event went
// to, whose capture may take it by the time it is retrieved, else the active window's. A thread
// the pointer leaves for another learns it (WM_MOUSELEAVE).
void route_pointer(RawInput raw) {
  HWND target = nullptr;
  if (auto fg = find_window(foreground_window())) {
    HWND held = fg->queue->capture.load();
    // The capture may name a window that no longer exists. It then counts as no capture, and the
    // point decides.
    if (find_window(held)) target = held;
  }
  if (!target) {
    std::lock_guard<std::mutex> lock(window_mutex());
    // The top-level window is enough to find a thread. The exact child is searched for in
    // cook_pointer(), on the receiving thread, when the event is retrieved.
    for (HWND h : top_level_list()) {
      auto w = window_record(h);
      if (w && shown_locked(*w, {}) && covers_locked(*w, raw.pt)) {
        target = h;
        break;
      }
    }
  }
  HWND previous;
  {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.mu);
    previous = g.pointer_window;
    // Over the desktop the old value stays, so the next event still knows which thread had the
    // pointer last.
    if (target) g.pointer_window = target;
  }
  if (!target) target = find_window(previous) ? previous : foreground_window();
  auto q = queue_of(target);
  auto previous_queue = queue_of(previous);
  // The exit goes to the old queue before the event goes to the new one. Moving between two
  // windows of one thread sends no exit, as both share a queue.
  if (previous_queue && previous_queue != q) {
    RawInput exit;
    exit.kind = RawInput::kMouseExit;
    exit.pt = raw.pt;
    exit.time = raw.time;
    push_raw(previous_queue, exit);
  }
  if (q) push_raw(q, std::move(raw));
}

// The thread keys go to: the active window's, else the one they went to last, so that its key
// state follows the keys while nothing is active.
std::shared_ptr<ThreadQueue> keyboard_queue() {
  // Must run before g.mu is taken: foreground_window() locks the same mutex, which is not
  // recursive, and would deadlock.
  auto q = queue_of(foreground_window());
  Globals& g = globals();
  std::lock_guard<std::mutex> lock(g.mu);
  if (q) {
    g.key_queue = q;
    return q;
  }
  // The remembered queue is held weakly, so this gives null once that queue has been destroyed.
  return g.key_queue.lock();
}

// Sets or clears only the 0x80 bit and leaves the others. This state changes as soon as the input
// arrives, while a thread's own keys change when it retrieves the event.
void set_async_key(int vk, bool down) {
  Globals& g = globals();
  std::lock_guard<std::mutex> lock(g.mu);
  BYTE& k = g.async_keys[vk & 0xFF];
  k = down ? (k | 0x80) : (k & ~0x80);
}

POINT cursor_pos() {
  Globals& g = globals();
  std::lock_guard<std::mutex> lock(g.mu);
  return g.cursor_pos;
}

// These five tables share one order, left, right, middle, and are indexed by RawInput::button.
// input_button() lets only 0 to 2 through.
constexpr UINT kButtonKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr UINT kClientDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr UINT kClientUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
constexpr UINT kNonClientDown[3] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
constexpr UINT kNonClientUp[3] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP};

// A window that is gone, or has no class, gives false, and the press stays a single click.
bool class_has_double_clicks(HWND hwnd) {
  std::lock_guard<std::mutex> lock(window_mutex());
  auto w = window_record(hwnd);
  return w && w->cls && (w->cls->wc.style & CS_DBLCLKS);
}

// The press as a single or double click message (a double click ends the pair).
UINT press_message(ThreadState& t, HWND target, int button, bool client, const RawInput& raw) {
  const UINT single = client ? kClientDown[button] : kNonClientDown[button];
  ThreadState::Click& last = t.last_click;
  const bool pair = last.hwnd == target && last.button == button && last.nonclient == !client &&
                    raw.time - last.time <= kDoubleClickMs &&
                    std::abs(raw.pt.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                    std::abs(raw.pt.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  // Outside the client area a pair is a double click whatever the class says; inside, the class
  // needs CS_DBLCLKS. With presses at 1000, 1400 and 1600 ms on one spot, the second is the double
  // click. It clears the record, so the third is single again although only 200 ms have passed.
  if (pair && (!client || class_has_double_clicks(target))) {
    last = ThreadState::Click{};
    return single + 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONDOWN
  }
  last = ThreadState::Click{target, button, raw.time, raw.pt, !client};
  return single;
}

// The casts keep the low 16 bits, so a negative coordinate survives: -5 is stored as 0xFFFB and
// reads back as -5 when taken as a signed word.
LPARAM point_lparam(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A window that no longer exists counts as disabled, so it gets no input.
bool top_level_disabled(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return true;
  auto top = top_level_of(w);
  std::lock_guard<std::mutex> lock(window_mutex());
  return (top->style & WS_DISABLED) != 0;
}

// Returns true with *out filled when the event makes a message for this thread, and false when it
// was dropped, swallowed or passed to another queue. The messages sent on the way run window
// procedures, which may destroy the target.
bool cook_pointer(ThreadQueue& q, const RawInput& raw, MSG* out) {
  ThreadState& t = thread_state(q);
  const bool button = raw.kind == RawInput::kButton;
  const int b = raw.button;
  // The key state changes before anything can drop the event, so a release is not missed. It also
  // lets mouse_key_flags() below see this press: WM_LBUTTONDOWN carries MK_LBUTTON.
  if (button) {
    BYTE& k = t.keys[kButtonKeys[b]];
    k = raw.down ? (k | 0x80) : (k & ~0x80);
  }
  HWND target = q.capture.load();
  LRESULT hit = HTCLIENT;
  const bool captured = find_window(target) != nullptr;
  // With a live capture there is no hit test: the holder gets the event as client input wherever
  // the point lies, and hit stays HTCLIENT.
  if (!captured) {
    target = window_for_point(raw.pt, &hit, true);
    auto w = find_window(target);
    if (!w) {
      track_mouse_exited(t);
      return false;
    }
    if (w->queue.get() != &q) {  // it went to another thread's window meanwhile
      track_mouse_exited(t);
      // The event goes on unchanged, and the other thread does its own hit test and button state.
      push_raw(w->queue, raw);
      return false;
    }
  }
  track_mouse_moved(t, target, hit, raw.pt);
  const bool client = captured || hit == HTCLIENT;
  UINT msg = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
  if (button) msg = raw.down ? press_message(t, target, b, client, raw) : (client ? kClientUp[b] : kNonClientUp[b]);
  // A disabled window, such as the owner of a running modal dialog, gets only WM_SETCURSOR with
  // HTERROR and the mouse message, from which it can tell a press from a move. No mouse message is
  // made.
  if (!captured && top_level_disabled(target)) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(HTERROR), static_cast<WORD>(msg)));
    return false;
  }
  bool eat = false;
  if (!captured && button && raw.down) {
    auto top = top_level_of(find_window(target));
    // Only an uncaptured press on a window that is not yet active asks about activation. The
    // question goes to the window hit, with its top-level window in wParam, and it is the
    // top-level window that is activated.
    if (top && !is_active(top->hwnd)) {
      LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->hwnd),
                                    MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) activate(top->hwnd, WA_CLICKACTIVE);
      // Activating and eating are separate answers: MA_NOACTIVATEANDEAT swallows the press without
      // activating, MA_ACTIVATEANDEAT does both.
      eat = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
    }
  }
  // Looked up again because the activation messages may have destroyed the target.
  auto w = find_window(target);
  if (!w) return false;
  if (!captured) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
  }
  // An eaten press has still set the cursor above. The dead test catches a window destroyed while
  // it handled WM_SETCURSOR.
  if (eat || w->dead) return false;
  POINT origin;
  {
    // Client messages carry client coordinates: screen point (130, 90) with client origin (100,
    // 70) gives (30, 20). Non-client messages keep screen coordinates and put the hit code in
    // wParam.
    std::lock_guard<std::mutex> lock(window_mutex());
    origin = client_screen_origin(*w);
  }
  *out = client ? MSG{target, msg, mouse_key_flags(t), point_lparam(raw.pt.x - origin.x, raw.pt.y - origin.y), raw.time, raw.pt}
                : MSG{target, msg, static_cast<WPARAM>(hit), point_lparam(raw.pt.x, raw.pt.y), raw.time, raw.pt};
  return true;
}

// The wheel ignores what lies under the pointer: it goes to the focus window, or else to the
// active window if this thread owns it. Otherwise the event is dropped.
bool cook_wheel(ThreadQueue& q, const RawInput& raw, MSG* out) {
  HWND target = find_window(q.focus) ? q.focus : nullptr;
  if (!target) {
    auto fg = find_window(foreground_window());
    if (fg && fg->queue.get() == &q) target = fg->hwnd;
  }
  if (!target) return false;
  // The keys go in the low word and the turn in the high word. A turn of -120 becomes 0xFF88,
  // which the receiver reads back as signed. The point stays in screen coordinates.
  const WPARAM keys = mouse_key_flags(thread_state(q));
  *out = MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(raw.value)),
             point_lparam(raw.pt.x, raw.pt.y), raw.time, raw.pt};
  return true;
}

}  // namespace

HWND window_for_point(POINT screen, LRESULT* hit, bool send_hit_test) {
  std::set<HWND> excluded;
  for (;;) {
    HWND h = find_at(screen, excluded);
    *hit = h ? HTCLIENT : HTNOWHERE;
    auto w = find_window(h);
    // Only windows of the calling thread are asked with WM_NCHITTEST. For a window of another
    // thread the answer is the plain geometric hit, with HTCLIENT.
    if (!w || !send_hit_test || w->thread_id != GetCurrentThreadId()) return h;
    if (top_level_disabled(h)) {
      *hit = HTERROR;
      return h;
    }
    *hit = SendMessageW(h, WM_NCHITTEST, 0, point_lparam(screen.x, screen.y));
    if (*hit != HTTRANSPARENT) return h;
    // A transparent window is left out and the search starts again from the top, reaching what
    // lies beneath it. Each turn excludes one more window, so the loop ends.
    excluded.insert(h);
  }
}

WPARAM mouse_key_flags(const ThreadState& t) {
  WPARAM flags = 0;
  if (t.keys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
  if (t.keys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
  if (t.keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
  if (t.keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
  if (t.keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
  return flags;
}

// Queues the request for the thread that owns the window, so that activation and presenting run
// there and not on the caller's thread. Does nothing when the window has no queue.
void request_for_window(HWND hwnd, RawInput::Kind kind) {
  auto q = queue_of(hwnd);
  if (!q) return;
  RawInput raw;
  raw.kind = kind;
  raw.hwnd = hwnd;
  raw.time = GetTickCount();
  push_raw(q, std::move(raw));
}

// Turns one raw event into at most one message on the retrieving thread. False means that the
// event is used up and the caller has no message to deliver from it.
bool cook_input_event(ThreadQueue& q, const RawInput& raw, MSG* out) {
  switch (raw.kind) {
    case RawInput::kMouseMove:
    case RawInput::kButton:
      return cook_pointer(q, raw, out);
    case RawInput::kWheel:
      return cook_wheel(q, raw, out);
    case RawInput::kKey:
    case RawInput::kChar:
      return cook_keyboard(q, raw, out);
    case RawInput::kMouseExit:
      track_mouse_exited(thread_state(q));
      return false;
    case RawInput::kActivate:
      if (auto w = find_window(raw.hwnd)) activate(top_level_of(w)->hwnd, WA_ACTIVE);
      return false;
    case RawInput::kExpose:
      // The window may have gone since the request was queued. Child windows are not presented
      // from here.
      if (auto w = find_window(raw.hwnd); w && !w->parent) {
        RECT all;
        {
          // The size is copied under the lock, and present() runs after it is released.
          std::lock_guard<std::mutex> lock(window_mutex());
          all = RECT{0, 0, rect_width(w->rect), rect_height(w->rect)};
        }
        present(w, all);
      }
      return false;
  }
  return false;
}

}  // namespace vexo::user

namespace vexo {

// The position is stored first, so GetCursorPos() is up to date even when no thread takes the
// event. The lock must end before route_pointer(), which takes g.mu itself.
void input_mouse_move(POINT screen) {
  {
    user::Globals& g = user::globals();
    std::lock_guard<std::mutex> lock(g.mu);
    g.cursor_pos = screen;
  }
  RawInput raw;
  raw.kind = RawInput::kMouseMove;
  raw.pt = screen;
  raw.time = GetTickCount();
  user::route_pointer(std::move(raw));
}

void input_button(int button, bool down) {
  if (button < 0 || button > 2) return;
  // Done before routing, so GetAsyncKeyState() sees the button even if no window receives the
  // event.
  user::set_async_key(static_cast<int>(user::kButtonKeys[button]), down);
  RawInput raw;
  raw.kind = RawInput::kButton;
  raw.pt = user::cursor_pos();
  raw.button = button;
  raw.down = down;
  raw.time = GetTickCount();
  user::route_pointer(std::move(raw));
}

// Goes to the active window's thread and, unlike moves and buttons, not through route_pointer().
// With nothing active the turn is lost.
void input_wheel(int delta) {
  auto q = user::queue_of(user::foreground_window());
  if (!q) return;
  RawInput raw;
  raw.kind = RawInput::kWheel;
  raw.pt = user::cursor_pos();
  raw.value = delta;
  raw.time = GetTickCount();
  user::push_raw(q, std::move(raw));
}

void input_key(UINT vk, bool down, std::u16string_view text) {
  user::set_async_key(static_cast<int>(vk), down);
  auto q = user::keyboard_queue();
  if (!q) return;
  RawInput raw;
  raw.kind = RawInput::kKey;
  raw.value = static_cast<int>(vk & 0xFF);
  raw.down = down;
  // The event needs its own copy, since the caller's view may end before the thread retrieves it.
  raw.text = std::u16string(text);
  raw.pt = user::cursor_pos();
  raw.time = GetTickCount();
  user::push_raw(q, std::move(raw));
}

void input_text(std::u16string_view text) {
  auto q = user::queue_of(user::foreground_window());
  if (!q) return;
  // One event per UTF-16 unit, so a character outside the basic plane arrives as two kChar events,
  // high surrogate first.
  for (char16_t unit : text) {
    RawInput raw;
    raw.kind = RawInput::kChar;
    raw.value = unit;
    raw.pt = user::cursor_pos();
    raw.time = GetTickCount();
    user::push_raw(q, std::move(raw));
  }
}

void input_activate(HWND hwnd) { user::request_for_window(hwnd, RawInput::kActivate); }

// Posted, not sent, so the caller does not wait for the window to handle it.
void input_close(HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

void input_expose(HWND hwnd) { user::request_for_window(hwnd, RawInput::kExpose); }

}  // namespace vexo

extern "C" {

HCURSOR SetCursor(HCURSOR cursor) {
  vexo::user::Globals& g = vexo::user::globals();
  HCURSOR old;
  vexo::DisplayPort* port;
  {
    std::lock_guard<std::mutex> lock(g.mu);
    old = g.cursor;
    g.cursor = cursor;
    port = g.port;
  }
  // Called only on a real change and outside g.mu, so a port that calls GetCursor() from here does
  // not deadlock.
  if (port && old != cursor) port->cursor_changed(cursor);
  return old;
}

HCURSOR GetCursor() {
  vexo::user::Globals& g = vexo::user::globals();
  std::lock_guard<std::mutex> lock(g.mu);
  return g.cursor;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = vexo::user::cursor_pos();
  return TRUE;
}

// May send WM_NCHITTEST to windows of the calling thread, so window procedures can run before this
// returns. The hit code is thrown away.
HWND WindowFromPoint(POINT point) {
  LRESULT hit;
  return vexo::user::window_for_point(point, &hit, true);
}

UINT GetDoubleClickTime() { return vexo::user::kDoubleClickMs; }

// Only the top bit is reported, which makes the SHORT negative while the key is down. The low bit
// is always 0.
SHORT GetAsyncKeyState(int vk) {
  vexo::user::Globals& g = vexo::user::globals();
  std::lock_guard<std::mutex> lock(g.mu);
  return (g.async_keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

}  // extern "C"
