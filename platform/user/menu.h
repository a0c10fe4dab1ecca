// Menus of the window manager: menu objects built by the caller (CreateMenu, CreatePopupMenu,
// AppendMenuW), read back by position or command, and shown by TrackPopupMenu as popup windows
// the layer draws itself.
//
// Ownership: a menu belongs to whoever created it until it becomes another menu's pop-up entry
// (AppendMenuW with MF_POPUP); DestroyMenu frees a menu with all its pop-ups. Handles are 32-bit
// values with a generation, so a destroyed menu's handle stays dead. The menu functions may be
// called from any thread; a menu is shown on the thread that calls TrackPopupMenu.
//
// What TrackPopupMenu does: shows the menu at (x, y) (kept on the monitor of that point), without
// activating anything, and runs a modal loop on the calling thread. Items are drawn in one
// column of the default GUI font: highlighted under the pointer, greyed (MF_GRAYED) or not
// selectable (MF_DISABLED, MF_GRAYED, separators), a check mark for MF_CHECKED, an arrow for a
// pop-up entry, whose menu opens beside it when the pointer comes onto it. During the loop the
// pointer belongs to the menu: its messages reach no other window. The loop ends when
// - the chosen button (TPM_LEFTBUTTON: the left, TPM_RIGHTBUTTON: either) comes up over a
//   selectable command item, or Enter is pressed on the highlighted one: the item's id is posted
//   to the owner as WM_COMMAND (low word the id, lParam 0), or returned with TPM_RETURNCMD;
// - a button goes down outside the menu's windows, Esc is pressed, the active window changes,
//   EndMenu is called, or the owner or the menu window dies: nothing is chosen;
// - WM_QUIT arrives: it is posted again for the outer loop.
// Whenever the loop finds its queue empty it sends WM_ENTERIDLE (MSGF_MENU, the menu window) to
// the owner before it waits. Up and Down move the highlight over the selectable items.
#pragma once

#include "platform/window/window.h"
#include "shared/export.h"

// AppendMenuW flags and the answers of GetMenuState.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
// How an item is named: by its command id (the default) or its position.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;

// WM_ENTERIDLE's wParam while a menu is open.
constexpr WPARAM MSGF_MENU = 2;

extern "C" {

// An empty menu (for a bar) or an empty pop-up menu; nullptr when no handle is left.
VEXO_EXPORT HMENU CreateMenu();
VEXO_EXPORT HMENU CreatePopupMenu();
// Frees the menu and, through its MF_POPUP entries, every menu it holds. FALSE for a dead handle.
VEXO_EXPORT BOOL DestroyMenu(HMENU menu);
// TRUE while the handle names a live menu.
VEXO_EXPORT BOOL IsMenu(HMENU menu);
// Adds an item at the end: a text (MF_STRING) with the command id `id`, a pop-up entry
// (MF_POPUP, `id` the pop-up menu's handle, which the menu then owns) or a separator
// (MF_SEPARATOR, no text), with MF_GRAYED, MF_DISABLED, MF_CHECKED. FALSE for a dead menu, a dead
// or already held pop-up, or a pop-up that holds this menu.
VEXO_EXPORT BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// The number of items; -1 for a dead handle.
VEXO_EXPORT int GetMenuItemCount(HMENU menu);
// The command id of the item at the position; -1 (as UINT) for a pop-up entry, a bad position or
// a dead handle.
VEXO_EXPORT UINT GetMenuItemID(HMENU menu, int position);
// The MF_* flags of the item (by position or command); for a pop-up entry MF_POPUP in the low
// byte and the pop-up's item count in the high byte. -1 (as UINT) when there is no such item.
VEXO_EXPORT UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text, cut to max - 1 characters and terminated, and returns the number of
// characters copied (with a null buffer or max 0: the text's length). 0 when there is no such
// item.
VEXO_EXPORT int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int max, UINT flags);
// The pop-up menu of the entry at the position, nullptr for another item.
VEXO_EXPORT HMENU GetSubMenu(HMENU menu, int position);
// Shows the menu and returns when it closes (see above). TPM_RETURNCMD: the chosen id, 0 for
// none; otherwise TRUE. FALSE (0) for a dead menu or owner, an owner of another thread, or while
// the thread already shows a menu. `reserved` and `rect` are ignored.
VEXO_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Closes the menu the calling thread shows, choosing nothing. FALSE when it shows none.
VEXO_EXPORT BOOL EndMenu();

}  // extern "C"
