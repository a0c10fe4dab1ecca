// Window state: visibility, enabling, window values and subclassing, the default procedure, text,
// properties, geometry, focus and capture.
#include <algorithm>
#include <cstring>

#include "platform/window/internal/window_internal.h"

namespace vexo {
namespace {

std::u16string prop_key(LPCWSTR name) {
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) {  // an atom
    return u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<uintptr_t>(name)));
  }
  return fold_case(name);
}

LPARAM point_lparam(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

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
      if (set && !w.parent) w.owner = reinterpret_cast<HWND>(value);
      return old;
    default:
      if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) {
        *ok = false;
        return 0;
      }
      memcpy(&old, w.extra.data() + index, sizeof old);
      if (set) memcpy(w.extra.data() + index, &value, sizeof value);
      return old;
  }
}

LONG_PTR window_long(HWND hwnd, int index, LONG_PTR value, bool set) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> lock(window_mutex());
  bool ok;
  return exchange_long(*w, index, value, set, &ok);
}

// Screen position of a window's top-left corner.
POINT screen_origin(const Window& w) {
  POINT p{w.rect.left, w.rect.top};
  HWND parent = w.parent;
  while (parent) {
    auto pw = std::dynamic_pointer_cast<Window>(handle_lookup(parent));
    if (!pw) break;
    p.x += pw->rect.left;
    p.y += pw->rect.top;
    parent = pw->parent;
  }
  return p;
}

bool owned_by_caller(const std::shared_ptr<Window>& w) { return w && w->thread_id == GetCurrentThreadId(); }

// Notifies the old capture holder that it lost the capture to `now`.
void capture_changed(HWND old, HWND now) {
  if (auto w = find_window(old)) call_window(w, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(now));
}

}  // namespace
}  // namespace vexo

using vexo::Window;

extern "C" {

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  const bool show = cmd != SW_HIDE;
  bool was_visible;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    was_visible = (w->style & WS_VISIBLE) != 0;
    if (show) {
      w->style |= WS_VISIBLE;
    } else {
      w->style &= ~WS_VISIBLE;
    }
  }
  if (was_visible != show) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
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
  bool was_disabled;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  if (was_disabled == (enable != FALSE)) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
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

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return proc ? proc(hwnd, msg, w, l) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = vexo::find_window(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT: {
      std::lock_guard<std::mutex> lock(vexo::window_mutex());
      w->text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
      return TRUE;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> lock(vexo::window_mutex());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lp);
      if (buffer == nullptr || wp == 0) return 0;
      std::lock_guard<std::mutex> lock(vexo::window_mutex());
      size_t n = std::min(w->text.size(), static_cast<size_t>(wp) - 1);
      std::copy_n(w->text.begin(), n, buffer);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (pos == nullptr) return 0;
      if (!(pos->flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, vexo::point_lparam(pos->x, pos->y));
      if (!(pos->flags & SWP_NOSIZE)) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, vexo::point_lparam(pos->cx, pos->cy));
      return 0;
    }
    default:
      return 0;
  }
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!vexo::find_window(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count) {
  auto w = vexo::find_window(hwnd);
  if (!w || buffer == nullptr || max_count <= 0) return 0;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  size_t n = std::min(w->text.size(), static_cast<size_t>(max_count) - 1);
  std::copy_n(w->text.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int GetWindowTextLengthW(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  return static_cast<int>(w->text.size());
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  auto w = vexo::find_window(hwnd);
  if (!w || name == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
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
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  auto w = vexo::find_window(hwnd);
  if (!w || rect == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  auto w = vexo::find_window(hwnd);
  if (!w || rect == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  POINT o = vexo::screen_origin(*w);
  *rect = RECT{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    RECT& r = w->rect;
    if (!(flags & SWP_NOMOVE) && (r.left != x || r.top != y)) {
      r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
      changed = true;
    } else {
      pos.flags |= SWP_NOMOVE;
      pos.x = r.left;
      pos.y = r.top;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (!(flags & SWP_NOSIZE) && (r.right - r.left != cx || r.bottom - r.top != cy)) {
      r.right = r.left + cx;
      r.bottom = r.top + cy;
      changed = true;
    } else {
      pos.flags |= SWP_NOSIZE;
      pos.cx = r.right - r.left;
      pos.cy = r.bottom - r.top;
    }
    if (!(flags & SWP_NOZORDER)) {
      std::vector<HWND>* siblings = nullptr;
      if (w->parent) {
        if (auto p = std::dynamic_pointer_cast<Window>(vexo::handle_lookup(w->parent))) siblings = &p->children;
      }
      if (siblings) {
        auto it = std::find(siblings->begin(), siblings->end(), hwnd);
        if (it != siblings->end()) {
          siblings->erase(it);
          auto at = std::find(siblings->begin(), siblings->end(), insert_after);
          if (insert_after == HWND_BOTTOM) {
            siblings->push_back(hwnd);
          } else if (at != siblings->end()) {
            siblings->insert(at + 1, hwnd);
          } else {
            siblings->insert(siblings->begin(), hwnd);
          }
          changed = true;
        }
      }
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (changed) SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND SetFocus(HWND hwnd) {
  auto q = vexo::current_queue();
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = vexo::find_window(hwnd);
    if (!vexo::owned_by_caller(w)) return nullptr;
  }
  HWND old = q->focus;
  if (old == hwnd) return old;
  q->focus = hwnd;
  if (auto ow = vexo::find_window(old)) vexo::call_window(ow, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (w && q->focus == hwnd) vexo::call_window(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return vexo::current_queue()->focus; }

HWND SetCapture(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!vexo::owned_by_caller(w)) return nullptr;
  auto q = vexo::current_queue();
  HWND old = q->capture;
  q->capture = hwnd;
  if (old && old != hwnd) vexo::capture_changed(old, hwnd);
  return old;
}

BOOL ReleaseCapture() {
  auto q = vexo::current_queue();
  HWND old = q->capture;
  q->capture = nullptr;
  if (old) vexo::capture_changed(old, nullptr);
  return TRUE;
}

HWND GetCapture() { return vexo::current_queue()->capture; }

}  // extern "C"
