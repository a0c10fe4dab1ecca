// Showing and running the skin's popup menus: a popup window per menu of a cascade, each with
// its own modal message loop nested in its parent's, a filter that hot-tracks items, opens and
// closes sub-menus and closes the whole cascade on a click outside or a non-client click, and
// the closing of a chain of menus. Everything runs on the thread that owns the owner window.
#pragma once

#include <memory>

#include "platform/window/window.h"

class duMenu;
class duMenuItem;
class duPlugin;

namespace vexo::guibase {

struct MenuWindowParams;

// Sends WM_VEXO_SKIN_EVENT with the element and {code, 0, 0} to the menu's owner window; the
// owner's answer (0 for no owner).
LRESULT notify_menu_owner(HWND owner, duPlugin* element, int code);

// The root of the cascade the menu belongs to (following live parent menus), or null for a
// dead menu.
duMenu* menu_root(duMenu* menu);

// Closes the chain from `menu`: the chain of its open sub-menu first, then its own popup
// window. Destroying a popup window ends its menu loop.
void close_menu_chain(duMenu* menu);

// Shows a popup menu window for `params` anchored at the screen point (x, y) with placement
// flags (menu_placement.h) and runs its menu loop until the window is gone, the active window
// changes or WM_QUIT arrives (posted again for the loop outside). A root menu first closes the
// root menu open before and becomes the recorded root. 1 after the menu closed; 0 when the
// window or its menu element cannot be made (nothing is shown).
int track_popup_menu(std::unique_ptr<MenuWindowParams> params, int x, int y, UINT flags, bool root);

// Hot-tracks the item: the previous hot item of its menu goes back to normal (its open sub-menu
// closed), the item turns over and, with a childmenu, opens its sub-menu, whose loop runs
// nested in the caller's until it closes.
void hot_track_menu_item(duMenuItem* item);

}  // namespace vexo::guibase
