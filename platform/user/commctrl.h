// The common controls of the window manager: the tree view ("SysTreeView32") and the tooltip
// ("tooltips_class32"), registered by InitCommonControls / InitCommonControlsEx together with the
// standard classes of platform/user/controls.h, and the notification record they send.
//
// Tree view: items in a tree (TVM_INSERTITEMW under TVI_ROOT or an item, after TVI_FIRST,
// TVI_LAST or an item), each with a text, an lParam and a state; walked with TVM_GETNEXTITEM
// (TVGN_ROOT, TVGN_NEXT, TVGN_PREVIOUS, TVGN_PARENT, TVGN_CHILD, TVGN_CARET), read and changed with
// TVM_GETITEMW / TVM_SETITEMW (TVIF_TEXT, TVIF_PARAM, TVIF_STATE under stateMask), selected with
// TVM_SELECTITEM, hit-tested with TVM_HITTEST. With TVS_CHECKBOXES every item has a check box,
// its state image (TVIS_STATEIMAGEMASK: 1 unchecked, 2 checked, INDEXTOSTATEIMAGEMASK): a
// left-button release on the box, or Space on the selected item, toggles it after NM_CLICK has
// gone to the parent (WM_NOTIFY), so the parent's handler sees the state before the click.
// Items show one per row (the font's height + 4 pixels, at least 16) with their children indented
// 19 pixels below them while expanded (TVM_EXPAND); a row holds the 13 x 13 check box 2 pixels
// from the left, vertically centred, then the text 3 pixels after it; a vertical scroll bar
// appears when the rows do not fit. HTREEITEM values name items of one
// control; a deleted item's value is never reused by that control.
//
// Tooltip: a topmost popup that never takes the activation or the pointer. Tools (TOOLINFOW,
// whose cbSize must be TTTOOLINFOW_V1_SIZE or sizeof(TOOLINFOW); any other size is refused, the
// V1 size giving lParam 0) are rectangles of a window (or the whole window with TTF_IDISHWND)
// with a text. Mouse messages relayed with TTM_RELAYEVENT (MSG.lParam: the point in the client
// coordinates of MSG.hwnd) start the initial delay over a tool; when it has passed on the
// platform clock the tip shows below the pointer, and it hides after the auto-pop delay, when the
// pointer leaves the tool, at a button press, at TTM_POP or when the control is deactivated
// (TTM_ACTIVATE FALSE). A TTF_TRACK tool shows at once at TTM_TRACKPOSITION with
// TTM_TRACKACTIVATE TRUE, and stays until TTM_TRACKACTIVATE FALSE. Delays (TTM_SETDELAYTIME by
// TTDT_INITIAL 500 ms, TTDT_AUTOPOP 5000 ms, TTDT_RESHOW 100 ms by default; TTDT_AUTOMATIC sets
// all three from one value as n, 10 n and n / 5; a negative value restores the default) and
// TTM_GETDELAYTIME. After TTM_SETMAXTIPWIDTH the text wraps at that width and breaks at "\r\n";
// before it the tip is one line. Colours: TTM_SETTIPBKCOLOR, TTM_SETTIPTEXTCOLOR (COLOR_INFOBK
// and COLOR_INFOTEXT by default); the tip has a one-pixel outline in the text colour.
#pragma once

#include <cstddef>

#include "platform/user/controls.h"
#include "platform/window/window.h"
#include "shared/export.h"

constexpr LPCWSTR WC_TREEVIEWW = u"SysTreeView32";
constexpr LPCWSTR TOOLTIPS_CLASSW = u"tooltips_class32";

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;  // sizeof(INITCOMMONCONTROLSEX)
  DWORD dwICC;
};
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x0001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x0002;
constexpr DWORD ICC_BAR_CLASSES = 0x0004;  // the tooltip among them
constexpr DWORD ICC_TAB_CLASSES = 0x0008;
constexpr DWORD ICC_WIN95_CLASSES = 0x00FF;
constexpr DWORD ICC_STANDARD_CLASSES = 0x4000;

// WM_NOTIFY's record.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);

// --- Tree view -------------------------------------------------------------------------------

struct TREEITEM__;
using HTREEITEM = TREEITEM__*;
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOHSCROLL = 0x8000;

constexpr UINT TVM_DELETEITEM = 0x1101;    // lParam: the item, or TVI_ROOT for all
constexpr UINT TVM_EXPAND = 0x1102;        // wParam: TVE_*, lParam: the item
constexpr UINT TVM_GETCOUNT = 0x1105;
constexpr UINT TVM_GETNEXTITEM = 0x110A;   // wParam: TVGN_*, lParam: the item
constexpr UINT TVM_SELECTITEM = 0x110B;    // wParam: TVGN_CARET, lParam: the item or null
constexpr UINT TVM_HITTEST = 0x1111;       // lParam: TVHITTESTINFO*, returns the item
constexpr UINT TVM_GETITEMSTATE = 0x1127;  // wParam: the item, lParam: the mask
constexpr UINT TVM_INSERTITEMW = 0x1132;   // lParam: TVINSERTSTRUCTW*, returns the item or null
constexpr UINT TVM_GETITEMW = 0x113E;      // lParam: TVITEMW* (hItem, mask ...), TRUE/FALSE
constexpr UINT TVM_SETITEMW = 0x113F;

constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_CARET = 0x9;

constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = 0x0046;
constexpr UINT TVHT_BELOW = 0x0200;

struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;   // TVM_GETITEMW: the buffer, cchTextMax units, filled cut and terminated
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
};

struct TVHITTESTINFO {
  POINT pt;      // client coordinates
  UINT flags;    // out: TVHT_*
  HTREEITEM hItem;
};

// --- Tooltip ---------------------------------------------------------------------------------

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

constexpr UINT TTF_IDISHWND = 0x0001;   // uId is a window: the tool is that whole window
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;

constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

constexpr UINT TTM_ACTIVATE = 0x0401;         // wParam: TRUE / FALSE
constexpr UINT TTM_SETDELAYTIME = 0x0403;     // wParam: TTDT_*, lParam: ms in the low word
constexpr UINT TTM_RELAYEVENT = 0x0407;       // lParam: MSG*
constexpr UINT TTM_GETTOOLCOUNT = 0x040D;
constexpr UINT TTM_TRACKACTIVATE = 0x0411;    // wParam: TRUE / FALSE, lParam: TOOLINFOW*
constexpr UINT TTM_TRACKPOSITION = 0x0412;    // lParam: MAKELPARAM(x, y), screen
constexpr UINT TTM_SETTIPBKCOLOR = 0x0413;
constexpr UINT TTM_SETTIPTEXTCOLOR = 0x0414;
constexpr UINT TTM_GETDELAYTIME = 0x0415;     // wParam: TTDT_RESHOW, _AUTOPOP or _INITIAL
constexpr UINT TTM_GETTIPBKCOLOR = 0x0416;
constexpr UINT TTM_GETTIPTEXTCOLOR = 0x0417;
constexpr UINT TTM_SETMAXTIPWIDTH = 0x0418;   // lParam: pixels (-1: none); returns the old one
constexpr UINT TTM_GETMAXTIPWIDTH = 0x0419;
constexpr UINT TTM_POP = 0x041C;
constexpr UINT TTM_ADDTOOLW = 0x0432;         // lParam: TOOLINFOW*; TRUE / FALSE
constexpr UINT TTM_DELTOOLW = 0x0433;         // lParam: TOOLINFOW* (hwnd, uId): the first such tool
constexpr UINT TTM_NEWTOOLRECTW = 0x0434;     // lParam: TOOLINFOW* (hwnd, uId, rect)
constexpr UINT TTM_UPDATETIPTEXTW = 0x0439;   // lParam: TOOLINFOW* (hwnd, uId, lpszText)

struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;         // the window the tool belongs to (its client coordinates for rect)
  UINT_PTR uId;      // the tool's id, or with TTF_IDISHWND the window it stands for
  RECT rect;
  HINSTANCE hinst;   // not used
  LPWSTR lpszText;   // copied when the tool is added (null: no text)
  LPARAM lParam;
  void* lpReserved;
};
constexpr UINT TTTOOLINFOW_V1_SIZE = static_cast<UINT>(offsetof(TOOLINFOW, lpszText) + sizeof(LPWSTR));

extern "C" {

// Registers "Static", "Button", "Edit", "SysTreeView32" and "tooltips_class32" for the process
// (once; later calls do nothing).
VEXO_EXPORT void InitCommonControls();
// The same; FALSE when dwSize is not sizeof(INITCOMMONCONTROLSEX). Every class is registered
// whatever dwICC asks for.
VEXO_EXPORT BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

}  // extern "C"
