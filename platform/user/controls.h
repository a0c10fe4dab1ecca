// The standard control classes of the window manager: "Static", "Button" and "Edit", drawn by
// the layer in the classic look (dialog face, sunken white fields, raised buttons). They are
// registered for the process by InitCommonControls(Ex) (platform/user/commctrl.h) and by the
// first dialog made (platform/user/dialog.h), and live on the thread that creates them.
//
// What each does:
//   Static  its text in the dialog face: SS_LEFT (wrapped at words), SS_CENTER, SS_RIGHT; "&x"
//           underlines x unless SS_NOPREFIX;
//           SS_NOTIFY sends STN_CLICKED.
//   Button  BS_PUSHBUTTON / BS_DEFPUSHBUTTON (the default look: a dark outline), pressed by a
//           click or by Space while focused; releasing over it sends BN_CLICKED (WM_COMMAND to the
//           parent, wParam MAKEWPARAM(id, BN_CLICKED), lParam the button).
//   Edit    a text field: single-line, or ES_MULTILINE (lines end at "\r\n"; they wrap at words
//           unless ES_AUTOHSCROLL or WS_HSCROLL); a caret while focused, a selection by mouse or
//           Shift with the arrows, Home, End; Backspace and Delete; Ctrl+C, Ctrl+X, Ctrl+V (also
//           Ctrl+Insert, Shift+Delete, Shift+Insert, WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR) through
//           the clipboard as CF_UNICODETEXT; ES_READONLY refuses changes; WS_VSCROLL / WS_HSCROLL
//           show scroll bars inside the field (the wheel and the bars scroll it); Enter types a
//           line break only with ES_WANTRETURN (otherwise, in a dialog, it presses the default
//           button). Typed text goes where the caret is; the text is limited to EM_SETLIMITTEXT
//           units (30000 by default). Notifications to the parent (WM_COMMAND, high word):
//           EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE (after a change the user made or WM_SETTEXT).
#pragma once

#include "platform/window/window.h"

// Static styles and notifications.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_NOPREFIX = 0x0080;  // "&" shows as itself instead of underlining the next character
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr WORD STN_CLICKED = 0;

// Button styles, messages, notifications.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr LRESULT BST_PUSHED = 0x0004;
constexpr LRESULT BST_FOCUS = 0x0008;
constexpr WORD BN_CLICKED = 0;

// Edit styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;

// Edit messages.
constexpr UINT EM_GETSEL = 0x00B0;         // *wParam, *lParam (DWORD*, may be null) = start, end;
                                           // returns MAKELONG(start, end) (each cut to 16 bits)
constexpr UINT EM_SETSEL = 0x00B1;         // start, end (-1 end: to the end; start -1: no selection)
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_REPLACESEL = 0x00C2;     // wParam: can undo (ignored), lParam: the text
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;  // 0: the largest
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Edit notifications.
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// Clipboard commands every edit takes.
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;

// Fonts of controls and dialogs: wParam the HFONT (the sender keeps it), lParam redraw.
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;

// Scroll bars of the controls that scroll.
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
