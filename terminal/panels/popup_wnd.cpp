/*
 * Runs a nested loop that takes the messages of the thread's windows while the popup shows,
 * readdresses some to the popup and dispatches the others as they are. OnLButtonDown reports back
 * to the loop through m_exitFlag, which is read after each dispatch. SetOwner must come before
 * RunPopupLoop, which destroys the popup at once when m_hOwner is not the active window.
 */
#include "terminal/panels/popup_wnd.h"

#include "platform/user/activation.h"
#include "platform/user/input.h"

namespace {

constexpr UINT kKeyEnter = 0x0D, kKeyEscape = 0x1B, kKeyUp = 0x26, kKeyDown = 0x28;
constexpr UINT kNcButtonFirst = 0xA1, kNcButtonLast = 0xA9;
constexpr UINT kClientMouseFirst = 0x200, kClientMouseLast = 0x209, kWheel = 0x20A;

}  // namespace

void CNoActivePopupWnd::DestroyPopup() {
  // A dispatched message may already have destroyed the window, hence both tests.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow();
}

void CNoActivePopupWnd::RunPopupLoop() {
  bool quit = false;
  WPARAM quitCode = 0;
  MSG msg{};
  while (m_exitFlag == 0 && m_hWnd != nullptr) {
    if (GetActiveWindow() != m_hOwner) break;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (got == -1) break;
    if (msg.message == WM_KEYDOWN) {
      if (msg.wParam == kKeyEscape) {
        DestroyPopup();
        return;
      }
      if (msg.wParam == kKeyUp || msg.wParam == kKeyDown || msg.wParam == kKeyEnter) msg.hwnd = m_hWnd;
    } else if (msg.message == WM_NCMOUSEMOVE) {
      msg.hwnd = m_hWnd;
    } else if (msg.message >= kNcButtonFirst && msg.message <= kNcButtonLast) {
      DestroyPopup();
      return;
    } else if (msg.message >= kClientMouseFirst && msg.message <= kClientMouseLast) {
      // The casts to short keep the sign: a point left of or above the client area, such as
      // 0xFFF6, must read as -10, not 65526.
      POINT point{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      // Needs the window the message was meant for, so it runs before msg.hwnd is replaced.
      MapWindowPoints(msg.hwnd, m_hWnd, &point, 1);
      msg.lParam = MAKELPARAM(point.x, point.y);
      msg.hwnd = m_hWnd;
    } else if (msg.message == kWheel) {
      // The wheel's point is in screen coordinates, so it needs no conversion.
      msg.hwnd = m_hWnd;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (m_exitFlag != 0 || GetActiveWindow() != m_hOwner) break;
  }
  DestroyPopup();
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

void CNoActivePopupWnd::OnLButtonDown(UINT flags, POINT point) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const bool inside = point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
  if (!inside) m_exitFlag = 1;
  CWnd::OnLButtonDown(flags, point);
}
