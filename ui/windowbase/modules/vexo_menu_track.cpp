// vexoMenu on the screen: its window procedure, TrackPopMenu and its loop, mouse, keys, timers
// and closing.
#include <cstring>

#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/windowbase/modules/internal/menu_layout.h"
#include "ui/windowbase/modules/internal/menu_window.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/vexo_menu.h"

namespace vexo::windowbase {
namespace {

bool is_menu_window(HWND hwnd) {
  if (!hwnd) return false;
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return std::u16string_view(name) == kMenuClassName;
}

}  // namespace

LRESULT menu_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 1;
  }
  auto* menu = reinterpret_cast<vexoMenu*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!menu) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const auto x = static_cast<short>(GET_X_LPARAM(lParam));
  const auto y = static_cast<short>(GET_Y_LPARAM(lParam));
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const auto other = reinterpret_cast<HWND>(lParam);
        if (other != menu->hOwner && !is_menu_window(other)) menu->DestroyAllMenu();
        return 1;
      }
      // Activated: the default gives this window the keyboard focus, so keys reach the menu.
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd, &ps)) {
        menu->OnPaint(hwnd, dc);
        EndPaint(hwnd, &ps);
      }
      return 1;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      menu->OnKeyDown(hwnd, static_cast<UINT>(wParam), HIWORD(static_cast<uintptr_t>(lParam)),
                      LOWORD(static_cast<uintptr_t>(lParam)));
      return 1;
    case WM_SYSKEYDOWN:
      menu->DestroyAllMenu();
      return 1;
    case WM_TIMER:
      menu->OnTimer(hwnd, static_cast<WORD>(wParam));
      return 1;
    case WM_MOUSEMOVE:
      menu->OnMouseMove(hwnd, x, y);
      return 1;
    case WM_LBUTTONDOWN:
      menu->OnLButtonDown(hwnd, x, y);
      return 1;
    case WM_LBUTTONUP:
      menu->OnLButtonUp(hwnd, x, y);
      return 1;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      menu->OnRButtonDown(hwnd, x, y);
      return 1;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace vexo::windowbase

using vexo::windowbase::kMenuClassName;

UINT vexoMenu::TrackPopMenu(LONG x, LONG y, HWND owner, UINT) {
  hOwner = owner;
  chosen_ = 0;
  int width = 0, height = 0;
  GetMenuCXY(width, height);
  MONITORINFO monitor = {sizeof(MONITORINFO)};
  GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &monitor);
  const bool submenu = (state & kStateAttached) && parentMenu;
  const POINT at = vexo::windowbase::place_menu(POINT{x, y}, cx, cy, monitor.rcWork, submenu,
                                                submenu ? parentMenu->cx : 0, &armed);
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClassName, u"", WS_POPUP, at.x, at.y, cx, cy,
                              hOwner, nullptr, vexoWindowBaseInstance(), this);
  if (!hwnd) return 0;
  hMenuWnd = hwnd;
  ShowWindow(hwnd, SW_SHOW);
  ReleaseCapture();
  SetCapture(hwnd);
  if (submenu) {
    parentMenu->state |= kStatePopOpen;
    parentMenu->popItem = parentMenu->curItem;
  }
  popItem = curItem = -1;
  MSG msg;
  while (IsWindow(hwnd)) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // The quit request belongs to the outer loop: close every level and hand it on.
      DestroyAllMenu();
      ReleaseCapture();
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return chosen_;
}

bool vexoMenu::Choosable(int index) const {
  if (index < 0 || index >= static_cast<int>(items.size())) return false;
  const tagMENUITEMPRO& item = items[index];
  return !item.subMenu && !(item.flags & (kItemDisabled | kItemGrayed | kItemSeparator));
}

void vexoMenu::Choose(UINT id) {
  for (vexoMenu* m = this; m; m = m->parentMenu) m->chosen_ = id;
}

void vexoMenu::ChooseAndClose(int index) {
  const UINT id = items[index].id;
  const HWND owner = hOwner;
  Choose(id);
  DestroyAllMenu();
  PostMessageW(owner, WM_COMMAND, id, 0);
}

int vexoMenu::ItemAt(int x, int y) const {
  if (!(1 < x && x < cx - 1 && 1 < y && y < cy - 1)) return -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const RECT& r = items[i].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void vexoMenu::OnMouseMove(HWND hwnd, short x, short y) {
  if (state & (kStatePopOpen | kStateAttached)) {
    POINT screen{x, y};
    ClientToScreen(hwnd, &screen);
    HWND under = WindowFromPoint(screen);
    if (under && under != hwnd && vexo::windowbase::is_menu_window(under)) {
      if (curItem != popItem) {
        Redraw(popItem, curItem);
        HoverDelay(hwnd);
      }
      SetCapture(under);
      return;
    }
  }
  const int item = ItemAt(x, y);
  if (item != curItem) {
    Redraw(item, curItem);
    HoverDelay(hwnd);
  }
}

void vexoMenu::OnLButtonDown(HWND, short x, short y) {
  if (0 < x && x < cx && 0 < y && y < cy) return;
  const HWND owner = hOwner;
  DestroyAllMenu();
  PostMessageW(owner, WM_ACTIVATE, WA_CLICKACTIVE, 0);
}

void vexoMenu::OnLButtonUp(HWND, short x, short y) {
  if (!(0 < x && x < cx && 0 < y && y < cy) || !Choosable(curItem)) return;
  if (!armed) {
    armed = 1;
    return;
  }
  const UINT id = items[curItem].id;
  const HWND owner = hOwner;
  Choose(id);
  DestroyAllMenu();
  PostMessageW(owner, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  PostMessageW(owner, WM_COMMAND, id, 0);
}

void vexoMenu::OnRButtonDown(HWND, short x, short y) {
  if (0 < x && x < cx && 0 < y && y < cy) return;
  DestroyAllMenu();
}

void vexoMenu::HoverDelay(HWND hwnd) {
  KillTimer(hwnd, kOpenTimer);
  if ((state & kStatePopOpen) && !(state & kStateCloseTimer)) {
    state |= kStateCloseTimer;
    SetTimer(hwnd, kCloseTimer, kHoverDelayMs, nullptr);
  }
  if (curItem == -1) return;
  if (curItem != popItem) {
    const tagMENUITEMPRO& item = items[curItem];
    if (item.subMenu && !(item.flags & kItemGrayed)) SetTimer(hwnd, kOpenTimer, kHoverDelayMs, nullptr);
  } else {
    KillTimer(hwnd, kOpenTimer);
    KillTimer(hwnd, kCloseTimer);
    state &= ~kStateCloseTimer;
  }
}

void vexoMenu::OpenSubMenu(int index) {
  POINT at{cx - 1, items[index].rect.top - 1};
  ClientToScreen(hMenuWnd, &at);
  items[index].subMenu->TrackPopMenu(at.x, at.y, hOwner, 0);
}

void vexoMenu::OnTimer(HWND hwnd, WORD id) {
  KillTimer(hwnd, id);
  if (id == kOpenTimer) {
    if (!(state & kStatePopOpen) && curItem != -1) {
      if (items[curItem].subMenu) OpenSubMenu(curItem);
    } else {
      // Tried again until the open sub-menu has closed.
      SetTimer(hwnd, kOpenTimer, kHoverDelayMs, nullptr);
    }
  } else if (id == kCloseTimer) {
    state &= ~kStateCloseTimer;
    DestroyAllPop();
  }
}

void vexoMenu::CloseThisLevel() {
  if ((state & kStateAttached) && parentMenu && parentMenu->hMenuWnd) {
    ReleaseCapture();
    SetActiveWindow(parentMenu->hMenuWnd);
    SetCapture(parentMenu->hMenuWnd);
  }
  DestroyMenu();
}

void vexoMenu::MoveCurrent(int step) {
  const int n = static_cast<int>(items.size());
  int next = curItem;
  for (int tries = 0; tries < n; ++tries) {
    if (next == -1) {
      next = step > 0 ? 0 : n - 1;
    } else {
      next = (next + step + n) % n;
    }
    if (!(items[next].flags & kItemSeparator)) {
      Redraw(next, curItem);
      return;
    }
  }
}

void vexoMenu::OnKeyDown(HWND, UINT key, UINT, UINT) {
  if (items.empty()) key = VK_ESCAPE;
  switch (key) {
    case VK_RETURN:
    case VK_SPACE:
      if (Choosable(curItem)) ChooseAndClose(curItem);
      break;
    case VK_ESCAPE:
      CloseThisLevel();
      break;
    case VK_LEFT:
      if (state & kStateAttached) CloseThisLevel();
      break;
    case VK_RIGHT:
      if (curItem != -1 && items[curItem].subMenu && !(items[curItem].flags & (kItemGrayed | kItemDisabled))) {
        OpenSubMenu(curItem);
      }
      break;
    case VK_UP:
      MoveCurrent(-1);
      break;
    case VK_DOWN:
      MoveCurrent(1);
      break;
    default:
      break;
  }
}

void vexoMenu::DestroyMenu() {
  state &= ~(kStateHighlight | kStatePopOpen);
  if (!hMenuWnd) return;
  HWND hwnd = hMenuWnd;
  hMenuWnd = nullptr;
  DestroyWindow(hwnd);
}

void vexoMenu::DestroyAllPop() {
  if (popItem == -1) return;
  if (hMenuWnd) SetActiveWindow(hMenuWnd);
  vexoMenu* level = popItem < static_cast<int>(items.size()) ? items[popItem].subMenu : nullptr;
  while (level) {
    vexoMenu* below = level->popItem >= 0 && level->popItem < static_cast<int>(level->items.size())
                          ? level->items[level->popItem].subMenu
                          : nullptr;
    level->popItem = -1;
    level->DestroyMenu();
    level = below;
  }
  popItem = -1;
  state &= ~kStatePopOpen;
}

void vexoMenu::DestroyAllMenu() {
  DestroyAllPop();
  for (vexoMenu* m = this; m; m = m->parentMenu) m->DestroyMenu();
}
