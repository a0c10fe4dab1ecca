// Dialogs of the window manager: windows of the class "#32770" built from a dialog template
// (platform/user/dialog_template.h), driven by a dialog procedure and the dialog manager.
//
// Building: the template's client size becomes pixels through the dialog base units of its font
// (DS_SETFONT: the face and point size of the template, else the "System" font): x pixels =
// units * average character width / 4, y pixels = units * character height / 8, the average
// width being that of the 52 letters A-Z a-z rounded as (width / 26 + 1) / 2 (MapDialogRect). The
// client area lies at the template's position relative to the owner's client area (a parent's
// for DS_CONTROL / WS_CHILD dialogs, the screen without an owner), or centred on the owner's
// monitor work area with DS_CENTER, and is kept inside the work area. DS_MODALFRAME gives the
// dialog frame (WS_EX_DLGMODALFRAME). The dialog gets WM_SETFONT, then its controls are made in
// template order (each WS_CHILD, with WM_SETFONT), then WM_INITDIALOG (wParam the first WS_TABSTOP
// control, lParam the caller's parameter) whose TRUE answer gives that control the focus.
//
// The dialog procedure (DLGPROC, kept at DWLP_DLGPROC) sees every message first except WM_CREATE
// and what comes before it; it answers TRUE for a message it handled (putting a result at
// DWLP_MSGRESULT when the message has one) or FALSE for the defaults of DefDlgProcW: WM_CLOSE
// sends WM_COMMAND IDCANCEL (BN_CLICKED, the IDCANCEL control when there is one), activation keeps
// and gives back the focus control, DM_GETDEFID / DM_SETDEFID read and set the default button
// (the first BS_DEFPUSHBUTTON of the template, else IDOK), WM_NEXTDLGCTL moves the focus, the
// background is the dialog face (COLOR_BTNFACE). The dialog procedure ends a modal dialog with
// EndDialog; nothing else does.
//
// The dialog manager (IsDialogMessageW, run by the modal loop): Tab and Shift+Tab move the focus
// among the visible, enabled WS_TABSTOP controls (an edit taking the focus this way selects its
// text; a push button taking it becomes the default look); Enter presses the default button
// (the focused push button, else the DM_GETDEFID one) unless the focus control wants it
// (WM_GETDLGCODE with DLGC_WANTALLKEYS or DLGC_WANTMESSAGE, as a multi-line edit with
// ES_WANTRETURN answers); Escape sends WM_COMMAND IDCANCEL. Everything else is translated and
// dispatched as usual.
//
// Modal dialogs (DialogBoxParamW, DialogBoxIndirectParamW) run on any thread: the owner (its
// top-level window) is disabled while the dialog runs, on the owner's own thread when it is
// another thread's (platform/window/window.h, EnableWindow), and enabled again before the dialog
// is destroyed, so the activation returns to it. The modal loop dispatches the thread's messages
// until EndDialog; a WM_QUIT it meets ends the dialog (result 0) and is posted again for the
// outer loop. vexo::testing::set_dialog_hook (platform/testing/testing.h) sees every modal dialog
// once it is shown.
#pragma once

#include "platform/user/dialog_template.h"
#include "platform/window/window.h"
#include "shared/export.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr LPCWSTR WC_DIALOG = u"#32770";

constexpr UINT WM_NEXTDLGCTL = 0x0028;  // wParam: the control (lParam TRUE) or 0 next / 1 previous
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT DM_GETDEFID = WM_USER + 0;  // MAKELONG(id, DC_HASDEFID)
constexpr UINT DM_SETDEFID = WM_USER + 1;  // wParam: the id
constexpr WORD DC_HASDEFID = 0x534B;

// Window values of a dialog (GetWindowLongPtrW / SetWindowLongPtrW).
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 24;

// WM_GETDLGCODE answers (wParam the key, lParam the MSG being looked at or null).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

extern "C" {

// A modeless dialog from the template `name` of `instance` (see dialog_template.h) / from a
// template record, owned by `parent` (its parent with WS_CHILD). Shown at once when the template
// has WS_VISIBLE. Null when the template cannot be loaded or breaks a rule, or when a control's
// class is not registered (nothing is left behind).
VEXO_EXPORT HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
VEXO_EXPORT HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW templ, HWND parent,
                                            DLGPROC proc, LPARAM param);
// Runs a modal dialog (see the top) and returns the value given to EndDialog; 0 when a WM_QUIT
// ended it; -1 when it cannot be made.
VEXO_EXPORT INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
VEXO_EXPORT INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW templ, HWND owner,
                                            DLGPROC proc, LPARAM param);
// Ends a modal dialog with `result` (it closes when its loop next looks, also from another
// thread). FALSE when hwnd is not a live dialog.
VEXO_EXPORT BOOL EndDialog(HWND hwnd, INT_PTR result);
// The procedure of "#32770": the dialog procedure first, then the defaults (see the top).
VEXO_EXPORT LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

// The child with the id, or null.
VEXO_EXPORT HWND GetDlgItem(HWND dialog, int id);
// A child window's id (GWLP_ID); 0 for a bad window.
VEXO_EXPORT int GetDlgCtrlID(HWND hwnd);
// WM_SETTEXT to the item. FALSE for a missing item.
VEXO_EXPORT BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// The item's text into `buffer`: at most max_count - 1 units and a terminator, always; returns
// the units copied (0 for a missing item, which leaves an empty text when max_count > 0).
VEXO_EXPORT UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max_count);
// SendMessageW to the item; 0 for a missing item.
VEXO_EXPORT LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM w, LPARAM l);
// Converts a rectangle from the dialog's units to pixels. FALSE for a window that is not a dialog.
VEXO_EXPORT BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units of the "System" font: MAKELONG(average width, height).
VEXO_EXPORT LONG GetDialogBaseUnits();
// The next (or previous) visible, enabled WS_TABSTOP control after `control` (null: from the
// start), wrapping; `control` itself when it is the only one; null when there is none.
VEXO_EXPORT HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// Handles the message when it is for the dialog or one of its controls (see the top) and
// returns TRUE; FALSE, doing nothing, for any other message.
VEXO_EXPORT BOOL IsDialogMessageW(HWND dialog, MSG* msg);

}  // extern "C"
