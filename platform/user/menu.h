// Win32 menus of the platform layer: menu objects built by the program (CreatePopupMenu,
// AppendMenuW ...) and read back by position or command, and TrackPopupMenu, which shows a
// popup menu drawn by the window manager and runs its modal loop.
//
// Ownership: a menu belongs to whoever created it until DestroyMenu, which also destroys the
// pop-up menus its items hold (a pop-up menu appended to another is owned by that one). HMENU
// values come from the kernel handle table, so a destroyed menu's handle stays invalid. Menus
// may be built and read on any thread; TrackPopupMenu runs on the owner window's thread.
//
// TrackPopupMenu: the menu is shown at the point in a topmost popup window of the class
// "#32768" that never takes the activation, with the mouse captured to it. The calling thread
// runs a nested loop meanwhile that dispatches everything but pointer and key input, which
// drive the menu: hovering highlights an item and opens its pop-up menu beside it, releasing the
// left button (or the right one, with TPM_RIGHTBUTTON) on an enabled command item chooses it, a
// press outside every level of the menu closes it with nothing chosen; Up, Down, Right (open),
// Left and Escape (close a level), Enter (choose), Alt and F10 (close) work the keyboard. Each
// time the thread's queue runs empty the owner is sent WM_ENTERIDLE (wParam MSGF_MENU, lParam
// the menu's window); EndMenu, the death of the owner or of the menu's window, or a change of
// the active window also end the menu. A chosen command is posted to the owner as WM_COMMAND
// (wParam = id, lParam 0) after the menu has closed (or returned with TPM_RETURNCMD). A WM_QUIT
// met by the loop ends the menu and is posted again, so the outer loop ends too.
//
// A menu's window: a one-pixel outline and two pixels of padding (3 in all) around the rows;
// text rows are 22 pixels high (the font's height + 8 when that is more), separators 7; the
// text ("微软雅黑", 12 pixels) starts 35 pixels in, after the check mark column; a part after a
// tab is aligned right; a pop-up item ends in an arrow; the highlighted row is COLOR_HIGHLIGHT.
#pragma once

#include "platform/window/window.h"
#include "shared/export.h"

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// WM_ENTERIDLE's wParam.
constexpr WPARAM MSGF_DIALOGBOX = 0;
constexpr WPARAM MSGF_MENU = 2;

extern "C" {

// An empty menu bar / pop-up menu; null when the handle table is full.
VEXO_EXPORT HMENU CreateMenu();
VEXO_EXPORT HMENU CreatePopupMenu();
// Destroys the menu and, recursively, the pop-up menus of its items. FALSE for a bad handle.
VEXO_EXPORT BOOL DestroyMenu(HMENU menu);
VEXO_EXPORT BOOL IsMenu(HMENU menu);

// Appends an item: MF_STRING (text; null is empty), MF_SEPARATOR, or MF_POPUP (id is the HMENU
// of a pop-up menu, which the menu then owns), with MF_CHECKED, MF_GRAYED, MF_DISABLED. FALSE
// for a bad menu or a MF_POPUP id that is not a menu (or is the menu itself).
VEXO_EXPORT BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// Inserts an item before the item `position` names (MF_BYPOSITION: an index, where -1 or the
// count appends; else the command id, looked for in pop-up menus too). FALSE when nothing is named.
VEXO_EXPORT BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);

// The number of items; -1 for a bad menu.
VEXO_EXPORT int GetMenuItemCount(HMENU menu);
// The command id at a position: (UINT)-1 for a pop-up item or a bad position, 0 for a separator.
VEXO_EXPORT UINT GetMenuItemID(HMENU menu, int position);
// The state flags of an item (MF_BYPOSITION or MF_BYCOMMAND): MF_CHECKED, MF_GRAYED,
// MF_DISABLED, MF_SEPARATOR; for a pop-up item also MF_POPUP and its item count in bits 8-15.
// (UINT)-1 when no item is named.
VEXO_EXPORT UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies an item's text into `buffer` of `max_count` units: at most max_count - 1 units and a
// terminator, always. Returns the units copied; with a null buffer or max_count 0 the text's
// length; 0 when no item is named.
VEXO_EXPORT int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int max_count, UINT flags);
// The pop-up menu at a position, or null.
VEXO_EXPORT HMENU GetSubMenu(HMENU menu, int position);
// Sets MF_CHECKED or MF_UNCHECKED; returns the previous one, (DWORD)-1 when no item is named.
VEXO_EXPORT DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Sets MF_ENABLED, MF_GRAYED or MF_DISABLED; returns the previous one, -1 when no item is named.
VEXO_EXPORT BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

// Shows the pop-up menu at the screen point (TPM_LEFTALIGN/CENTERALIGN/RIGHTALIGN and
// TPM_TOPALIGN/VCENTERALIGN/BOTTOMALIGN place that point; the menu is kept on the monitor) for
// `owner` (a window of the calling thread) and runs the menu until it closes (see the top).
// Returns TRUE, or with TPM_RETURNCMD the chosen id (0 for none); FALSE for a bad menu, an empty
// one, an owner of another thread, or a menu already open on this thread. `reserved` must be 0;
// `rect` is not used.
VEXO_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                const RECT* rect);
// Closes the menu the calling thread shows (nothing chosen). FALSE when it shows none.
VEXO_EXPORT BOOL EndMenu();

}  // extern "C"
