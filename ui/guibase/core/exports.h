// The exported interface of the skin engine for loading and releasing a skin, and the wildcard
// matcher hosts route element events with. A host loads one skin per process, attaches its
// windows to the skin's templates, and releases the skin after the last attached window is gone.
// Every export is called from the thread that owns the skin windows.
#pragma once

#include "platform/types.h"
#include "platform/window/window.h"
#include "shared/export.h"

class duPlugin;
class duWindowManager;

extern "C" {

// Loads the skin whose folder holds the file at `path` (any file inside it; the folder is the
// path cut after its last '\' or '/'): the new manager, or null for a null or empty path, a
// path without a folder, a config.xml that is missing or not valid (UTF-16LE with its byte-order
// mark, well-formed), no theme. The reason is written to the debug output. Registers the popup
// menu window class first.
VEXO_EXPORT duWindowManager* LoadStyleW(LPCWSTR path);
// LoadStyleW of a path in the ANSI code page (GBK); null for a null or empty path.
VEXO_EXPORT duWindowManager* LoadStyleA(LPCSTR path);
// Loads the skin packed in the zip archive at `path` (zip mode: names inside without regard to
// case): the new manager, or null as LoadStyleW and when the archive cannot be opened.
VEXO_EXPORT duWindowManager* LoadStyleZipW(LPCWSTR path);
VEXO_EXPORT duWindowManager* LoadStyleZipA(LPCSTR path);
// Loads the skin packed in the zip image of `size` bytes at `data`, whose skin folder reads
// "Memory\". The manager keeps its own copy of the image. Null for null data, a size that is
// not positive, an image that does not open or a skin that does not load.
VEXO_EXPORT duWindowManager* LoadStyleZipMemory(const void* data, int size);
// Destroys the manager; 1, or 0 for null.
VEXO_EXPORT int ReleaseStyle(duWindowManager* manager);
// Attaches the window to the manager's template of that name (duWindowManager::Attach): 1 when
// the window now shows it; 0 for a null manager or name, a handle that is not a window, or a
// failed attach.
VEXO_EXPORT int WindowManager_Attach(duWindowManager* manager, HWND hwnd, LPCWSTR template_name);
// The live element of an attached window registered under exactly that name, or null (also for
// a window that is not attached).
VEXO_EXPORT duPlugin* GetPluginByName(HWND hwnd, LPCWSTR name);
// The element that has the focus in the window, or null.
VEXO_EXPORT duPlugin* GetFocusPlugin(HWND hwnd);
// Moves the focus to the element (notifying the old and the new one); 0 when the window is not
// attached or nothing changed.
VEXO_EXPORT int SetFocusPlugin(HWND hwnd, duPlugin* plugin);
// TTM_SETMAXTIPWIDTH to the window's tooltip: the previous maximum width; -1 when the window is
// not attached.
VEXO_EXPORT int SetMaxTipWidth(HWND hwnd, int width);
// 1 when `text` matches `pattern`, else 0 (also for a null argument). Case-sensitive; '*'
// matches any run of characters, '?' zero or one character.
VEXO_EXPORT int MatchString(LPCWSTR pattern, LPCWSTR text);

// Shows the popup menu whose window template `window_name` of the manager's skin holds the duMenu
// element `menu_name`, at the screen point (x, y) with the placement flags of menu_placement.h,
// and returns when the menu has closed (a click on an item, a click outside, the active window
// changing, WM_QUIT, Plugin_EndMenu): 1. The owner window learns the choice only through
// DUM_MENUCLICK; it gets DUM_MENUINIT, DUM_MENUITEMINIT per item and DUM_MENUSIZE (whose non-zero
// answer sets the width and height in its low and high 16 bits) before the menu shows. A menu
// already open closes first. 0, with nothing shown, for a null manager or name, or when the
// template or the menu element cannot be found. Names are cut to 255 characters.
VEXO_EXPORT int Plugin_TrackPopupMenu(HWND owner, duWindowManager* manager, LPCWSTR window_name, LPCWSTR menu_name,
                                      int x, int y, UINT flags);
// Closes the open popup menu with all its sub-menus: 1; 0 when no menu is open.
VEXO_EXPORT int Plugin_EndMenu();

}  // extern "C"
