// The window class of the skin's popup menus, "zizevMenuClass" (every skin load registers it; a
// second registration fails harmlessly), and the parameter record each popup window keeps.
//
// A popup window is made with a MenuWindowHandoff as its creation data. Its procedure takes the
// parameters into the window's user data when the window is first created and frees them when
// the window gets WM_NCDESTROY, so the record lives exactly as long as the window. On WM_CREATE
// the window attaches to its template and sets up its menu (owner, parent menu, the opening
// item's sub-menu link) and tells the owner (DUM_MENUINIT, then DUM_MENUITEMINIT per item). It
// never takes the activation (WM_MOUSEACTIVATE: MA_NOACTIVATE). Only the thread that owns the
// menu windows uses them.
#pragma once

#include <memory>

#include "platform/window/window.h"

class duMenu;
class duMenuItem;
class duWindowManager;

namespace vexo::guibase {

inline constexpr char16_t kMenuWindowClass[] = u"zizevMenuClass";

// What one popup menu window is shown from.
struct MenuWindowParams {
  HWND owner = nullptr;                     // receives the menu's notifications
  duWindowManager* window_manager = nullptr;  // the skin holding the template
  WCHAR window_name[256] = {};              // the window template (at most 255 characters)
  WCHAR menu_name[256] = {};                // the duMenu element in it
  bool has_exclusion = false;               // exclusion holds a screen rectangle not to cover
  RECT exclusion = {0, 0, 0, 0};
  duMenuItem* parent_item = nullptr;        // the item that opened this menu, or null (root)
  duMenu* parent_menu = nullptr;            // that item's menu, or null
};

// The creation data of a popup window: the window's procedure takes `params` at WM_NCCREATE.
// Whatever is left in it after CreateWindowExW was never taken (the creation failed first).
struct MenuWindowHandoff {
  std::unique_ptr<MenuWindowParams> params;
};

void register_menu_window_class();

// The parameters of a live popup menu window, or null (another window, or a dead one).
MenuWindowParams* menu_window_params(HWND hwnd);
// The live menu element of a popup menu window, or null.
duMenu* menu_of_window(HWND hwnd);

// The popup window of the current root menu (only one root menu is open at a time), or null.
// Cleared when that window gets WM_NCDESTROY.
HWND root_popup();
void set_root_popup(HWND hwnd);

}  // namespace vexo::guibase
