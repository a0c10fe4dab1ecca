#include "ui/guibase/core/internal/menu_tracking.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/user/user.h"
#include "shared/messages.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_menu.h"
#include "ui/guibase/core/du_menu_item.h"
#include "ui/guibase/core/du_res_base.h"
#include "ui/guibase/core/internal/menu_window_class.h"
#include "ui/guibase/core/menu_placement.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/xml_readers.h"

namespace vexo::guibase {

namespace {

bool is_pointer_input(UINT msg) {
  return (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// The menus of the cascade the popup window belongs to, root first, down the open sub-menus.
std::vector<duMenu*> cascade_of(HWND popup) {
  std::vector<duMenu*> chain;
  for (duMenu* m = menu_root(menu_of_window(popup)); m != nullptr; m = as_menu(m->GetOpenSubMenu())) {
    if (std::find(chain.begin(), chain.end(), m) != chain.end()) break;
    chain.push_back(m);
  }
  return chain;
}

// A mouse message's point on the screen.
POINT screen_point(const MSG& msg) {
  POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  ClientToScreen(msg.hwnd, &p);
  return p;
}

// The menu's hot item back to normal, unless its sub-menu is open.
void cool_hot_item(duMenu* menu) {
  duMenuItem* hot = menu != nullptr ? menu->GetHotItem() : nullptr;
  if (hot == nullptr || as_menu(hot->GetSubMenu()) != nullptr) return;
  hot->SetState(DU_STATE_NORMAL);
  Plugin_Redraw(hot, 1);
}

// WM_MOUSEMOVE: the item under the point in the deepest menu whose rectangle holds it is
// hot-tracked; with no item there, every menu's hot item cools down (deepest first).
void track_pointer(HWND popup, POINT screen) {
  const std::vector<duMenu*> chain = cascade_of(popup);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    duMenu* menu = *it;
    POINT client = screen;
    ScreenToClient(menu->GetPopupHwnd(), &client);
    RECT r;
    menu->GetRect(&r);
    if (!duRect(r).PtInRect(client.x, client.y)) continue;
    if (duMenuItem* item = menu->ItemFromPoint(client)) {
      hot_track_menu_item(item);
      return;
    }
    break;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) cool_hot_item(as_menu(*it));
}

// A button message inside one of the cascade's windows goes to that window (deepest first);
// outside all of them the cascade closes.
void retarget_or_close(HWND popup, MSG& msg) {
  const POINT screen = screen_point(msg);
  const std::vector<duMenu*> chain = cascade_of(popup);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const HWND window = (*it)->GetPopupHwnd();
    RECT r;
    if (!GetWindowRect(window, &r) || !duRect(r).PtInRect(screen.x, screen.y)) continue;
    POINT client = screen;
    ScreenToClient(window, &client);
    msg.hwnd = window;
    msg.lParam = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
    return;
  }
  if (!chain.empty()) close_menu_chain(chain.front());
}

// The menu loop's filter. True when the message is consumed (dropped); otherwise it has acted
// and the message goes on.
bool filter_menu_message(HWND popup, MSG& msg) {
  const UINT m = msg.message;
  if (m == WM_NCMOUSEMOVE) return true;
  if (m >= WM_NCLBUTTONDOWN && m <= WM_NCMBUTTONDBLCLK) {
    if (duMenu* root = menu_root(menu_of_window(popup))) {
      msg.hwnd = root->GetPopupHwnd();
      close_menu_chain(root);
    }
  } else if (m == WM_MOUSEMOVE) {
    track_pointer(popup, screen_point(msg));
  } else if (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) {
    retarget_or_close(popup, msg);
  } else if (m == WM_MOUSELEAVE) {
    cool_hot_item(menu_of_window(msg.hwnd));
  }
  return false;
}

// Shows the popup window and runs until it is gone, the active window is no longer `active` or WM_QUIT
// arrives; then destroys the window if it is still there and posts the quit again. A message
// taken from the queue is dispatched unless the filter consumed it or it is the pointer input
// that closed the menu.
int run_menu_loop(HWND popup, HWND active) {
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  // Painted before any input is handled: input already queued (a quick move onto a sub-menu
  // item) would otherwise run nested menu loops ahead of this window's first paint.
  UpdateWindow(popup);
  MSG msg{};
  bool quit = false;
  while (IsWindow(popup) && GetActiveWindow() == active) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      break;
    }
    if (filter_menu_message(popup, msg)) continue;
    if (!IsWindow(popup) && is_pointer_input(msg.message)) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (IsWindow(popup)) DestroyWindow(popup);
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
  return 1;
}

// Closes the cascade a popup window shows (the window alone when its menu is gone).
void close_popup(HWND popup) {
  if (duMenu* menu = menu_of_window(popup)) {
    close_menu_chain(menu);
  } else if (IsWindow(popup)) {
    DestroyWindow(popup);
  }
}

// DUM_MENUSIZE: a non-zero answer is the window's size (width in the low 16 bits, height in the
// high 16 bits, signed; negative sizes count as 0).
void apply_size_answer(HWND popup, LRESULT answer) {
  if (answer == 0 || !IsWindow(popup)) return;
  const auto packed = static_cast<uint32_t>(answer);
  const int width = std::max<int>(0, static_cast<int16_t>(packed & 0xFFFF));
  const int height = std::max<int>(0, static_cast<int16_t>(packed >> 16));
  SetWindowPos(popup, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void place_popup(HWND popup, int x, int y, UINT flags) {
  RECT window;
  if (!GetWindowRect(popup, &window)) return;
  MONITORINFO info{};
  info.cbSize = sizeof(MONITORINFO);
  if (!GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &info)) return;
  const MenuWindowParams* params = menu_window_params(popup);
  const RECT* exclusion = params != nullptr && params->has_exclusion ? &params->exclusion : nullptr;
  const POINT at = PlacePopupMenu(x, y, window.right - window.left, window.bottom - window.top, info.rcMonitor,
                                  exclusion, flags);
  SetWindowPos(popup, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Opens the sub-menu of `item` (of `menu`) beside the item's top-right corner, kept off the
// menu's own window.
void open_sub_menu(duMenuItem* item, duMenu* menu) {
  const HWND window = menu->GetPopupHwnd();
  const MenuWindowParams* current = menu_window_params(window);
  if (current == nullptr) return;
  auto params = std::make_unique<MenuWindowParams>();
  params->owner = menu->GetOwner();
  params->window_manager = current->window_manager;
  duCopyName(params->window_name, 256, item->GetWindow());
  duCopyName(params->menu_name, 256, item->GetChildMenu());
  params->has_exclusion = GetWindowRect(window, &params->exclusion) != 0;
  params->parent_item = item;
  params->parent_menu = menu;
  RECT r;
  item->GetRect(&r);
  POINT anchor{r.right, r.top};
  ClientToScreen(window, &anchor);
  track_popup_menu(std::move(params), anchor.x, anchor.y, 0, false);
}

}  // namespace

LRESULT notify_menu_owner(HWND owner, duPlugin* element, int code) {
  if (owner == nullptr) return 0;
  duNotifyInfo info{code, 0, 0};
  return SendMessageW(owner, WM_VEXO_SKIN_EVENT, reinterpret_cast<WPARAM>(element), reinterpret_cast<LPARAM>(&info));
}

duMenu* menu_root(duMenu* menu) {
  std::vector<duMenu*> seen;
  duMenu* root = as_menu(menu);
  while (root != nullptr) {
    seen.push_back(root);
    duMenu* parent = as_menu(root->GetParentMenu());
    if (parent == nullptr || std::find(seen.begin(), seen.end(), parent) != seen.end()) break;
    root = parent;
  }
  return root;
}

void close_menu_chain(duMenu* menu) {
  std::vector<duMenu*> chain;
  for (duMenu* m = as_menu(menu); m != nullptr; m = as_menu(m->GetOpenSubMenu())) {
    if (std::find(chain.begin(), chain.end(), m) != chain.end()) break;
    chain.push_back(m);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (as_menu(*it) == nullptr) continue;
    const HWND window = (*it)->GetPopupHwnd();
    if (IsWindow(window)) DestroyWindow(window);
  }
}

int track_popup_menu(std::unique_ptr<MenuWindowParams> params, int x, int y, UINT flags, bool root) {
  const HWND owner = params->owner;
  MenuWindowHandoff handoff{std::move(params)};
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  const HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuWindowClass, u"", WS_POPUP, 0, 0, 0, 0,
                                     owner, nullptr, instance, &handoff);
  if (popup == nullptr) return 0;
  duMenu* menu = menu_of_window(popup);
  if (menu == nullptr) {
    if (IsWindow(popup)) DestroyWindow(popup);
    return 0;
  }
  if (root) {
    const HWND previous = root_popup();
    if (previous != popup && IsWindow(previous)) close_popup(previous);
    set_root_popup(popup);
  }
  menu = menu_of_window(popup);
  if (menu != nullptr) apply_size_answer(popup, notify_menu_owner(owner, menu, DUM_MENUSIZE));
  place_popup(popup, x, y, flags);
  return run_menu_loop(popup, GetActiveWindow());
}

void hot_track_menu_item(duMenuItem* item) {
  if (as_menu_item(item) == nullptr || item->GetState() == static_cast<int>(DU_STATE_OVER)) return;
  duMenu* menu = as_menu(item->GetParent());
  if (menu == nullptr) return;
  duMenuItem* previous = menu->GetHotItem();
  if (previous != nullptr && previous != item) {
    previous->SetState(DU_STATE_NORMAL);
    previous->SetPressed(0);
    if (duMenu* sub = as_menu(previous->GetSubMenu())) {
      previous->SetSubMenu(nullptr);
      close_menu_chain(sub);
    }
    if (is_live(previous)) Plugin_Redraw(previous, 1);
  }
  if (!is_live(item)) return;
  item->SetState(DU_STATE_OVER);
  Plugin_Redraw(item, 1);
  if (item->HasChildMenu() != 0 && as_menu(item->GetParent()) == menu) open_sub_menu(item, menu);
}

}  // namespace vexo::guibase
