// Window state: visibility, enabling, window values and subclassing, text, properties, geometry
// and coordinate conversion, focus and capture. (Showing, placing and the default procedure
// belong to the window manager, platform/user.)
#include <algorithm>
#include <cstring>

#include "platform/window/internal/window_internal.h"

namespace vexo {
namespace {

// An atom is keyed by "#" plus its value as a single char16_t, so 0xC001 becomes a two-unit key. A
// string name is folded first, which makes "Icon" and "ICON" the same property.
std::u16string prop_key(LPCWSTR name) {
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) {  // an atom
    return u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<uintptr_t>(name)));
  }
  return fold_case(name);
}

// Returns the previous value; *ok false for a bad index.
LONG_PTR exchange_long(Window& w, int index, LONG_PTR value, bool set, bool* ok) {
  *ok = true;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w.proc);
      if (set) w.proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_USERDATA:
      old = w.user_data;
      if (set) w.user_data = value;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w.style);
      if (set) w.style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w.ex_style);
      if (set) w.ex_style = static_cast<DWORD>(value);
      return old;
    case GWLP_ID:
      old = w.id;
      if (set) w.id = value;
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w.instance);
      if (set) w.instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w.parent ? w.parent : w.owner);
      // A window with a parent reports that parent but can't be moved to another one here. For a
      // window that is not a child, the slot holds the owner, and a write replaces it.
      if (set && !w.parent && !(w.style & WS_CHILD)) w.owner = reinterpret_cast<HWND>(value);
      return old;
    default:
      // The whole value must fit. With 16 extra bytes and an 8-byte LONG_PTR, offset 8 is the last
      // one accepted, since 9 + 8 is past the end.
      if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) {
        *ok = false;
        return 0;
      }
      // memcpy is used because the offset need not be aligned for a LONG_PTR.
      memcpy(&old, w.extra.data() + index, sizeof old);
      if (set) memcpy(w.extra.data() + index, &value, sizeof value);
      return old;
  }
}

// Shared by the four window-long calls. A bad window or index gives 0, which looks the same as a
// stored zero. A new procedure written here takes effect at the next call_window, which reads it
// under the same lock.
LONG_PTR window_long(HWND hwnd, int index, LONG_PTR value, bool set) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> lock(window_mutex());
  bool ok;
  return exchange_long(*w, index, value, set, &ok);
}

// The screen position of a window's client origin; false for a bad window. The desktop window
// (and nullptr, where `null_is_screen`) stand for the screen itself.
bool client_origin(HWND hwnd, bool null_is_screen, POINT* out) {
  if ((hwnd == nullptr && null_is_screen) || is_desktop(hwnd)) {
    *out = POINT{0, 0};
    return true;
  }
  auto w = find_window(hwnd);
  if (!w) return false;
  std::lock_guard<std::mutex> lock(window_mutex());
  *out = client_screen_origin(*w);
  return true;
}

bool owned_by_caller(const std::shared_ptr<Window>& w) { return w && w->thread_id == GetCurrentThreadId(); }

// Whether the calling thread's focus window is `hwnd` or one of its descendants.
bool focus_within(HWND hwnd) {
  std::lock_guard<std::mutex> lock(window_mutex());
  // Climbs from the focus window through its parents. Owners are not followed, so focus in a popup
  // owned by `hwnd` does not count as being inside it.
  for (auto f = std::dynamic_pointer_cast<Window>(handle_lookup(current_queue()->focus)); f;
       f = std::dynamic_pointer_cast<Window>(handle_lookup(f->parent))) {
    if (f->hwnd == hwnd) return true;
  }
  return false;
}

// Notifies the old capture holder that it lost the capture to `now`.
void capture_changed(HWND old, HWND now) {
  // Call without window_mutex() held: call_window takes it. A holder that has been destroyed in
  // the meantime gets no message.
  if (auto w = find_window(old)) call_window(w, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(now));
}

}  // namespace
}  // namespace vexo

using vexo::Window;

extern "C" {

BOOL IsWindowVisible(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  // The window and its whole chain of parents must have WS_VISIBLE, so a visible child in a hidden
  // parent gives FALSE. A parent that can no longer be found also gives FALSE.
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
    w = std::dynamic_pointer_cast<Window>(vexo::handle_lookup(w->parent));
  }
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  if (w->thread_id != GetCurrentThreadId()) {
    // The window's state and its WM_ENABLE belong to its own thread (a worker's modal box
    // disabling a UI window's owner): run the whole change there.
    LRESULT was = FALSE;
    // The nested call runs on the owner thread, where the thread ids match, so it goes on to the
    // change itself. `was` starts as FALSE in case nothing is written to it.
    vexo::run_on_window_thread(hwnd, [hwnd, enable] { return static_cast<LRESULT>(EnableWindow(hwnd, enable)); }, &was);
    return static_cast<BOOL>(was);
  }
  bool was_disabled;
  {
    // The lock covers just the style change. focus_within and the messages below take it again,
    // and std::mutex can't be locked twice by one thread.
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  if (!enable && vexo::focus_within(hwnd)) SetFocus(nullptr);  // a disabled window takes no keys
  // Sent just when the state really changes: enabling a disabled window compares true with true
  // and sends, while enabling an enabled one compares false with true and does not.
  if (was_disabled == (enable != FALSE)) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  // The result is the earlier disabled state, not success.
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return vexo::window_long(hwnd, index, 0, false); }

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return vexo::window_long(hwnd, index, value, true);
}

LONG GetWindowLongW(HWND hwnd, int index) {
  return static_cast<LONG>(vexo::window_long(hwnd, index, 0, false));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(vexo::window_long(hwnd, index, value, true));
}

// Lets a subclassing procedure pass a message on to the one it replaced, as returned by
// SetWindowLongPtrW. The window isn't looked up, and a null procedure gives 0.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return proc ? proc(hwnd, msg, w, l) : 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!vexo::find_window(hwnd)) return FALSE;
  // The text goes through the window procedure, which may change or refuse it. GetWindowTextW, by
  // contrast, reads the stored text directly and sends nothing.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count) {
  auto w = vexo::find_window(hwnd);
  if (!w || buffer == nullptr || max_count <= 0) return 0;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  // Leaves room for the terminator: 12 characters with max_count 5 copy 4 and put the zero in
  // buffer[4]. max_count is at least 1 here, so the subtraction can't wrap.
  size_t n = std::min(w->text.size(), static_cast<size_t>(max_count) - 1);
  std::copy_n(w->text.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int GetWindowTextLengthW(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  // The terminator is not counted, so a buffer for GetWindowTextW needs one more than this.
  return static_cast<int>(w->text.size());
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  auto w = vexo::find_window(hwnd);
  if (!w || name == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  // An existing property of that name is overwritten and its old handle is not returned. Storing
  // nullptr makes GetPropW answer as if the property were missing.
  w->props[vexo::prop_key(name)] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  auto w = vexo::find_window(hwnd);
  if (!w || name == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  auto it = w->props.find(vexo::prop_key(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  auto w = vexo::find_window(hwnd);
  if (!w || name == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  auto it = w->props.find(vexo::prop_key(name));
  if (it == w->props.end()) return nullptr;
  // The handle is given back to the caller, not closed; the property table just forgets it.
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  auto w = vexo::find_window(hwnd);
  if (!w || rect == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  // The client area comes in window coordinates and is moved to start at zero: {4, 24, 196, 96}
  // becomes {0, 0, 192, 72}.
  RECT c = vexo::client_rect_in_window(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  auto w = vexo::find_window(hwnd);
  if (!w || rect == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  // A child's rect is relative to its parent's client area, so just its size is taken from there
  // and the corner comes from the walk up the parents.
  POINT o = vexo::window_screen_origin(*w);
  *rect = RECT{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  POINT o;
  // Here a null window is not taken for the screen, unlike in MapWindowPoints.
  if (point == nullptr || !vexo::client_origin(hwnd, false, &o)) return FALSE;
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  POINT o;
  if (point == nullptr || !vexo::client_origin(hwnd, false, &o)) return FALSE;
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a, b;
  if (!vexo::client_origin(from, true, &a) || !vexo::client_origin(to, true, &b)) return 0;
  // Goes from one client area to the other by way of the screen. With origins (100, 50) and (30,
  // 70) the shift is (70, -20), so point (5, 5) becomes (75, -15).
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Packs dx in the low word and dy in the high word. Two windows with the same origin give 0,
  // just as a bad window does.
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL IsIconic(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  return (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  return (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
  auto q = vexo::current_queue();
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = vexo::find_window(hwnd);
    // Focus is kept per thread queue, so a window of another thread is refused. The nullptr
    // returned then equals the answer for "nothing had the focus".
    if (!vexo::owned_by_caller(w)) return nullptr;
  }
  HWND old = q->focus;
  if (old == hwnd) return old;
  // Stored before the messages go out, so that GetFocus already gives the new window inside the
  // WM_KILLFOCUS handler.
  q->focus = hwnd;
  if (auto ow = vexo::find_window(old)) vexo::call_window(ow, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may itself have moved the focus. In that case this window no longer
  // has it and must not be told that it does.
  if (w && q->focus == hwnd) vexo::call_window(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return vexo::current_queue()->focus; }

HWND SetCapture(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!vexo::owned_by_caller(w)) return nullptr;
  auto q = vexo::current_queue();
  // The new holder is in place before the old one hears of its loss. Capturing again for the same
  // window sends nothing.
  HWND old = q->capture.exchange(hwnd);
  if (old && old != hwnd) vexo::capture_changed(old, hwnd);
  return old;
}

BOOL ReleaseCapture() {
  auto q = vexo::current_queue();
  // Cleared before the notice, so the old holder finds no capture if it asks. With no capture held
  // this still returns TRUE.
  HWND old = q->capture.exchange(nullptr);
  if (old) vexo::capture_changed(old, nullptr);
  return TRUE;
}

HWND GetCapture() { return vexo::current_queue()->capture.load(); }

}  // extern "C"
