// The tray icons' windows on a desktop display.
#include "platform/shell/internal/tray_window.h"

#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/shell/internal/tray_state.h"
#include "platform/user/user.h"

namespace vexo::shell {
namespace {

constexpr WCHAR kClassName[] = u"VexoTrayIcon";
constexpr COLORREF kBackground = RGB(240, 240, 240);
constexpr int kIconSide = 16;

bool is_mouse_message(UINT m) {
  return m == WM_MOUSEMOVE || (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK);
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all{0, 0, kTrayWindowSide, kTrayWindowSide};
  HBRUSH brush = CreateSolidBrush(kBackground);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  if (auto icon = tray_icon_of_window(hwnd); icon && icon->icon) {
    const int at = (kTrayWindowSide - kIconSide) / 2;
    DrawIconEx(dc, at, at, icon->icon, kIconSide, kIconSide, 0, nullptr, DI_NORMAL);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK tray_window_proc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    paint(hwnd);
    return 0;
  }
  if (is_mouse_message(m)) {
    if (auto icon = tray_icon_of_window(hwnd); icon && icon->callback_message && IsWindow(icon->window)) {
      PostMessageW(icon->window, icon->callback_message, icon->id, static_cast<LPARAM>(m));
    }
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

bool register_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = tray_window_proc;
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
  }();
  return registered;
}

}  // namespace

HWND make_tray_window() {
  auto backend = display::current();
  if (!backend || !backend->shows_on_desktop() || !register_class()) return nullptr;
  return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, u"", WS_POPUP, 0, 0, kTrayWindowSide, kTrayWindowSide,
                         nullptr, nullptr, nullptr, nullptr);
}

void refresh_tray_window(HWND window) {
  if (auto icon = tray_icon_of_window(window)) SetWindowTextW(window, icon->tip.c_str());
  InvalidateRect(window, nullptr, TRUE);
}

void place_tray_windows(const std::vector<HWND>& windows) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  for (size_t i = 0; i < windows.size(); ++i) {
    const int x = work.right - static_cast<int>(i + 1) * kTrayWindowSide;
    SetWindowPos(windows[i], HWND_TOPMOST, x, work.bottom - kTrayWindowSide, kTrayWindowSide, kTrayWindowSide, SWP_NOACTIVATE);
    if (!IsWindowVisible(windows[i])) ShowWindow(windows[i], SW_SHOWNOACTIVATE);
  }
}

}  // namespace vexo::shell
