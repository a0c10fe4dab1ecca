#include "ui/guibase/core/internal/menu_window_class.h"

#include <vector>

#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_menu.h"
#include "ui/guibase/core/du_menu_item.h"
#include "ui/guibase/core/du_window.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/internal/menu_tracking.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/xml_readers.h"

namespace vexo::guibase {

namespace {

// The popup window of the current root menu; read and written on the thread of the menus.
HWND g_root_popup = nullptr;

bool is_menu_window(HWND hwnd) {
  WCHAR name[64] = {};
  return GetClassNameW(hwnd, name, 64) > 0 && _wcsicmp(name, kMenuWindowClass) == 0;
}

void adopt_params(HWND hwnd, LPARAM l) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
  auto* handoff = create != nullptr ? static_cast<MenuWindowHandoff*>(create->lpCreateParams) : nullptr;
  if (handoff == nullptr || handoff->params == nullptr) return;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handoff->params.release()));
}

// WM_CREATE: the template, the menu's links, and the owner told. The owner may destroy the
// window or delete elements from its handlers, so each step checks again.
void set_up_menu(HWND hwnd) {
  MenuWindowParams* params = menu_window_params(hwnd);
  if (params == nullptr || WindowManager_Attach(params->window_manager, hwnd, params->window_name) == 0) return;
  duMenu* menu = menu_of_window(hwnd);
  if (menu == nullptr) return;
  const HWND owner = params->owner;
  menu->SetPopupHwnd(hwnd);
  menu->SetOwner(owner);
  menu->SetParentMenu(as_menu(params->parent_menu));
  if (duMenuItem* item = as_menu_item(params->parent_item)) item->SetSubMenu(menu);
  notify_menu_owner(owner, menu, DUM_MENUINIT);
  menu = menu_of_window(hwnd);
  if (menu == nullptr) return;
  std::vector<duPlugin*> items;
  for (duPlugin* child = menu->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (_wcsicmp(child->GetTypeName(), u"menuitem") == 0) items.push_back(child);
  }
  for (duPlugin* item : items) {
    if (is_live(item)) notify_menu_owner(owner, item, DUM_MENUITEMINIT);
    if (!IsWindow(hwnd)) return;
  }
  duCtrlManager* manager = GetCtrlManager(hwnd);
  if (manager != nullptr && manager->GetRoot() != nullptr) Plugin_Redraw(manager->GetRoot(), 1);
}

// WM_NCDESTROY: the record and every link to this window's menu go with the window.
void forget(HWND hwnd) {
  if (g_root_popup == hwnd) g_root_popup = nullptr;
  auto* params = reinterpret_cast<MenuWindowParams*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (params == nullptr) return;
  if (duMenu* menu = menu_of_window(hwnd)) {
    duMenuItem* opener = as_menu_item(params->parent_item);
    if (opener != nullptr && opener->GetSubMenu() == menu) opener->SetSubMenu(nullptr);
    for (duPlugin* child = menu->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      duMenuItem* item = as_menu_item(child);
      duMenu* sub = item != nullptr ? as_menu(item->GetSubMenu()) : nullptr;
      if (sub != nullptr && sub->GetParentMenu() == menu) sub->SetParentMenu(nullptr);
    }
  }
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  delete params;
}

LRESULT menu_window_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCCREATE:
      adopt_params(hwnd, l);
      break;
    case WM_CREATE:
      set_up_menu(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCDESTROY:
      forget(hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

void register_menu_window_class() {
  WNDCLASSW wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = menu_window_proc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kMenuWindowClass;
  RegisterClassW(&wc);
}

MenuWindowParams* menu_window_params(HWND hwnd) {
  if (!IsWindow(hwnd) || !is_menu_window(hwnd)) return nullptr;
  return reinterpret_cast<MenuWindowParams*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

duMenu* menu_of_window(HWND hwnd) {
  const MenuWindowParams* params = menu_window_params(hwnd);
  return params != nullptr ? as_menu(GetPluginByName(hwnd, params->menu_name)) : nullptr;
}

HWND root_popup() { return g_root_popup; }
void set_root_popup(HWND hwnd) { g_root_popup = hwnd; }

}  // namespace vexo::guibase
