// The dialog manager's own state (internal to libvexoplatform): what it keeps per dialog, the
// pieces DialogBoxParamW, CreateDialogParamW and the framework's CDialog (platform/framework)
// share, and the modal-dialog test hook.
//
// Threads: a dialog's record is created and read on the dialog's thread; EndDialog may come from
// any thread, so `ended` and `result` are guarded by the record's mutex.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/user/dialog.h"

namespace vexo::user {

struct DialogInfo {
  HFONT font = nullptr;     // the dialog's font (WM_SETFONT to its controls)
  bool own_font = false;    // made from the template: deleted with the dialog
  SIZE base{};              // dialog base units of the font: average width, height
  WORD def_id = 0;          // the default button (DM_GETDEFID)
  HWND focus = nullptr;     // the control that gets the focus back when the dialog is activated

  std::mutex mu;
  bool ended = false;       // guarded by mu: EndDialog was called
  INT_PTR result = 0;       // guarded by mu
};

// The record of a dialog made by this layer, or null.
std::shared_ptr<DialogInfo> dialog_info(HWND hwnd);
// DefDlgProcW's WM_NCCREATE takes the record create_dialog prepared on this thread; its
// WM_NCDESTROY drops the record (and the font the dialog made).
void dialog_created(HWND hwnd);
void dialog_gone(HWND hwnd);

// Registers "#32770", "Static", "Button" and "Edit" (once); false when one cannot be.
bool register_standard_classes();

// Makes a dialog from a checked template (see dialog.h), not shown unless `show` and the
// template has WS_VISIBLE. Null on failure.
HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param, bool show);

// The window a modal dialog of `owner` is owned by: the top-level window of `owner`.
HWND modal_owner(HWND owner);

// Offers a message of the modal loop to its filter; true when the filter took it.
using ModalFilter = std::function<bool(MSG*)>;
// Runs a made dialog modally (see dialog.h): disables `owner`, shows the dialog, calls the
// dialog hook, dispatches messages through `filter` (else TranslateMessage / DispatchMessageW)
// until EndDialog, enables the owner, destroys the dialog, returns the result (0 after WM_QUIT).
INT_PTR run_modal_dialog(HWND dialog, HWND owner, const ModalFilter& filter);

// Gives a control of the dialog the focus as the dialog manager does (selecting an edit's text,
// moving the default look to a push button).
void dialog_set_focus(HWND dialog, HWND control);

// Whether `hwnd` is `dialog` or lies inside it.
bool in_dialog(HWND dialog, HWND hwnd);

// The modal-dialog test hook (vexo::testing::set_dialog_hook).
void set_dialog_hook(std::function<void(HWND)> hook);
void call_dialog_hook(HWND dialog);

}  // namespace vexo::user
