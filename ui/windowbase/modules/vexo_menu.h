// vexoMenu: the window library's own owner-drawn popup menu, used for the right-button menus of
// the chart modules and the terminal's account lists. A host fills it (MapMenuFrom from a Win32
// menu, or the append operations), shows it at a screen point with TrackPopMenu and receives the
// chosen command as a WM_COMMAND (wParam = the item's whole command id, lParam 0) posted to the
// owner window. Every level is a topmost tool window of the class "@VexoMenu", drawn entirely
// here with the shared images of library_start.h and the metrics of uwpEnv.
//
// TrackPopMenu runs its own message loop (every message of the thread is dispatched, so other
// windows keep working) until the level it opened is gone; sub-menus nest the loop. A WM_QUIT
// taken by the loop closes every level and is posted again for the outer loop.
//
// Ownership: a menu owns its items, their icons and their sub-menus (made with `new`; deleted
// with the menu). The host owns the top-level menu (usually on its stack). Windows exist only
// while TrackPopMenu runs. Threads: the UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/export.h"

class vexoMenu;
namespace vexo::windowbase {
class MenuSource;
}

// One item, in display order.
struct tagMENUITEMPRO {
  WCHAR text[64];       // caption: at most 63 characters and a terminator
  RECT rect;            // position inside the menu window (layout)
  int32_t width;        // size noted by the layout
  int32_t height;
  vexoMenu* subMenu;    // attached sub-menu, owned by the item; null when none
  UINT id;              // command id posted and returned when the item is chosen
  HICON icon;           // item icon, owned by the item; null when none
  UINT flags;           // kItem* bits (the caller's flags masked with uwpEnv.menuFlagMask)
  UINT data;            // the caller's data word (SetMenuData / GetMenuData)
};

// What the drawing of one item works on.
struct tagDRAWITEMSTRUCTPRO {
  HDC dc;
  RECT rect;              // the item's rectangle in dc
  tagMENUITEMPRO* item;
  UINT flags;             // the item's flags | the menu's state (kStateHighlight: highlighted)
  HICON icon;
};

class VEXO_EXPORT vexoMenu {
 public:
  // Item flags.
  static constexpr UINT kItemGrayed = 0x001;
  static constexpr UINT kItemDisabled = 0x002;
  static constexpr UINT kItemPopup = 0x010;
  static constexpr UINT kItemSeparator = 0x800;
  // Item addressing of the `by` arguments: by position (MF_BYPOSITION), else by command id.
  static constexpr UINT kByPosition = 0x400;
  // State bits.
  static constexpr UINT kStatePopOpen = 0x80000000u;    // a sub-menu of this menu is open
  static constexpr UINT kStateAttached = 0x40000000u;   // this menu is attached as a sub-menu
  static constexpr UINT kStateHighlight = 0x08000000u;  // the item being drawn is highlighted
  static constexpr UINT kStateCloseTimer = 0x01000000u; // the close-delay timer is running
  // Timers of a menu window: open the hovered sub-menu, close the open one.
  static constexpr UINT_PTR kOpenTimer = 1;
  static constexpr UINT_PTR kCloseTimer = 2;
  static constexpr UINT kHoverDelayMs = 10;

  vexoMenu();
  ~vexoMenu();
  vexoMenu(const vexoMenu&) = delete;
  vexoMenu& operator=(const vexoMenu&) = delete;

  // Appends an item: a null text becomes "( Empty )", longer captions are cut to 63 characters,
  // the icon is the library's icon resource `iconResource` (none for 0), the flags are masked
  // with uwpEnv.menuFlagMask.
  void AppendMenuW(LPCWSTR text, UINT id, UINT iconResource, UINT flags);
  // Appends an item without the separator flag and attaches `sub` (made with new; the menu owns
  // it from now on) to it. 0, appending nothing, when `sub` is already attached elsewhere; else 1.
  int AppendPopup(LPCWSTR text, vexoMenu* sub, UINT id, UINT iconResource, UINT flags);
  // Attaches `sub` to an item (null detaches); a sub-menu attached before is detached and handed
  // back to the caller. 0 for an unknown item, a separator, or a `sub` attached elsewhere.
  int SetSubMenu(int item, vexoMenu* sub, UINT by);
  // Write / read the item's data word. 1, or 0 for an unknown item.
  int SetMenuData(int item, UINT data, UINT by);
  int GetMenuData(int item, UINT* data, UINT by);
  // Replaces the item's icon by icon resource `iconResource` of the program or the library (none
  // for 0). 1, or 0 for an unknown item.
  int SetMenuIcon(UINT item, int iconResource, UINT by);
  // Sets or clears state bits; GetState is 1 when any of `bits` is set.
  void SetState(UINT bits, int on);
  int GetState(UINT bits);
  // Runs the layout (on the owner's DC with the menu font) and gives the window size.
  void GetMenuCXY(int& outCx, int& outCy);
  // Shows the menu at the screen point (x, y), owned by `owner`, and runs its loop until this
  // level closes. Returns the command id of the item chosen in it or in one of its sub-menus, or
  // 0 when the menu closed without a choice (Escape, a click outside, another window activated,
  // WM_QUIT) or its window could not be made. `flags` is not used.
  UINT TrackPopMenu(LONG x, LONG y, HWND owner, UINT flags);
  // Rebuilds this menu from a Win32 menu read through `source` (internal/menu_source.h): the
  // items and their icons go, the fields return to their initial values, then each position
  // becomes an item with its caption (tabs expanded), command id and state; a checked item gets
  // the check-mark icon, another the icon of its command id; a pop-up becomes a sub-menu mapped
  // the same way (made with new, owned by this menu), a pop-up without a sub-menu is skipped.
  void MapMenuFrom(const vexo::windowbase::MenuSource& source);
  // The same from a Win32 menu (the platform's menus); a menu that is not one maps to no items.
  void MapMenuFrom(HMENU menu);
  // Close this level / every open sub-menu level below it / those, this level and its ancestors.
  void DestroyMenu();
  void DestroyAllPop();
  void DestroyAllMenu();
  // Repaint the icon column (1, 1, leftWidth, height - 1) and every icon / only every icon.
  void DrawLeftBk(HDC dc, LONG height);
  void DrawItemIcon(HDC dc);

  // Handlers of the menu window's messages (client coordinates).
  void OnPaint(HWND hwnd, HDC dc);
  void OnMouseMove(HWND hwnd, short x, short y);
  void OnLButtonDown(HWND hwnd, short x, short y);
  void OnLButtonUp(HWND hwnd, short x, short y);
  void OnRButtonDown(HWND hwnd, short x, short y);
  void OnKeyDown(HWND hwnd, UINT key, UINT repeat_high, UINT repeat_low);
  void OnTimer(HWND hwnd, WORD id);

  // --- Fields ----------------------------------------------------------------------------------
  HWND hMenuWnd = nullptr;     // the popup window while shown
  HWND hOwner = nullptr;       // owner given to TrackPopMenu; receives the posted messages
  int32_t cx = 2;              // window size from the layout
  int32_t cy = 2;
  int32_t minItemHeight = 27;  // minimum height of a text item
  int32_t popItem = -1;        // item whose sub-menu is open
  int32_t curItem = -1;        // highlighted item
  vexoMenu* parentMenu = nullptr;  // the menu this one is attached to
  UINT state = 0;              // kState* bits
  std::vector<tagMENUITEMPRO> items;
  int32_t iconSize = 16;       // icon width and height
  int32_t leftWidth = 28;      // width of the icon column
  int32_t openEffect = 7;      // effect of the opening (internal/menu_effects.h)
  int32_t itemEffect = 0;      // effect of an item redraw
  int32_t armed = 1;           // 0: the next button release inside only re-arms

 private:
  void Reset();
  int FindItem(int item, UINT by) const;
  bool Choosable(int index) const;
  // Records the chosen id on this level and every ancestor.
  void Choose(UINT id);
  // Posts WM_COMMAND (id, 0) to the owner after closing every level.
  void ChooseAndClose(int index);
  void Redraw(int newItem, int oldItem);
  void DrawItem(HDC dc, int index);
  void DrawItemBody(const tagDRAWITEMSTRUCTPRO& d);
  void DrawIcon(HDC dc, const tagMENUITEMPRO& item, int x, int y);
  void HoverDelay(HWND hwnd);
  void OpenSubMenu(int index);
  void CloseThisLevel();
  void MoveCurrent(int step);
  int ItemAt(int x, int y) const;

  UINT chosen_ = 0;            // the command chosen while TrackPopMenu runs
};
