// The dialog manager: DefDlgProcW (the dialog procedure first, then the defaults), keyboard
// navigation (IsDialogMessageW) and the default push button.
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/internal/dialog_internal.h"
#include "platform/user/activation.h"
#include "platform/window/messagebox.h"

namespace vexo::user {
namespace {

// A null control yields 0, which reads as wanting no keys and being no button, so callers can pass
// GetFocus() results unchecked.
LRESULT dialog_code(HWND control, WPARAM key = 0, const MSG* msg = nullptr) {
  return control ? SendMessageW(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool is_push_button(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Gives the default look to the focused push button, else to the dialog's default button.
void update_default_look(HWND dialog, HWND focus) {
  auto info = dialog_info(dialog);
  if (!info) return;
  // When the focus is not on a push button and no control has the default id, chosen is null and
  // the loop below gives every push button the plain look.
  HWND chosen = is_push_button(dialog_code(focus)) ? focus : GetDlgItem(dialog, info->def_id);
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    const LRESULT code = dialog_code(h);
    if (!is_push_button(code)) continue;
    const bool is_default = (code & DLGC_DEFPUSHBUTTON) != 0;
    // The style is sent only to buttons whose look has to change, which spares the others a
    // redraw.
    if (is_default != (h == chosen)) SendMessageW(h, BM_SETSTYLE, h == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void send_command(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // The command goes out even when no control has the id, with a null lParam, so Escape works in a
  // dialog without a cancel button.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Enter: the focused push button, else the default button (when it is there, enabled).
void press_default(HWND dialog) {
  HWND focus = GetFocus();
  if (in_dialog(dialog, focus) && is_push_button(dialog_code(focus))) {
    send_command(dialog, GetDlgCtrlID(focus));
    return;
  }
  // The id is asked for by message rather than read from the record, so the dialog procedure can
  // give its own answer. Without the DC_HASDEFID mark in the high word, IDOK is used.
  const DWORD def = static_cast<DWORD>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
  const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  HWND button = GetDlgItem(dialog, id);
  // A disabled default button swallows Enter, while a missing one still lets the command through.
  if (button && !IsWindowEnabled(button)) return;
  send_command(dialog, id);
}

void restore_focus(HWND dialog, DialogInfo& info) {
  HWND target = info.focus;
  // The remembered control may have been destroyed, moved elsewhere or disabled since it was
  // stored; the first tab stop then takes its place.
  if (!target || !IsWindow(target) || !in_dialog(dialog, target) || !IsWindowEnabled(target)) {
    target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  }
  if (target) {
    dialog_set_focus(dialog, target);
  } else {
    SetFocus(dialog);
  }
}

// Messages whose answer the dialog procedure returns itself rather than through DWLP_MSGRESULT.
bool answers_directly(UINT msg) { return msg == WM_INITDIALOG || (msg >= 0x0132 && msg <= 0x0138); }

LRESULT dialog_default(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  auto info = dialog_info(hwnd);
  switch (msg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel)) send_command(hwnd, IDCANCEL);
      return 0;
    }
    case WM_ACTIVATE:
      if (!info) break;
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // The dialog's own handle is not stored, so an earlier remembered control survives a
        // moment when the dialog itself had the focus.
        if (focus != hwnd && in_dialog(hwnd, focus)) info->focus = focus;
      } else if (HIWORD(w) == 0) {
        restore_focus(hwnd, *info);
      }
      return 0;
    case WM_SETFOCUS:
      if (!info) break;
      restore_focus(hwnd, *info);
      return 0;
    case WM_SETFONT:
      if (info) info->font = reinterpret_cast<HFONT>(w);
      return 0;
    case WM_GETFONT:
      return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case DM_GETDEFID:
      return info ? static_cast<LRESULT>(MAKELONG(info->def_id, DC_HASDEFID)) : 0;
    case DM_SETDEFID:
      if (!info) return FALSE;
      info->def_id = static_cast<WORD>(w);
      update_default_look(hwnd, GetFocus());
      return TRUE;
    case WM_NEXTDLGCTL: {
      // The low word of l decides what w means: nonzero makes w the handle of the target, zero
      // makes it a direction, with 0 for next and anything else for previous.
      HWND target = LOWORD(l) ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(hwnd, GetFocus(), w != 0);
      if (target && in_dialog(hwnd, target)) dialog_set_focus(hwnd, target);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

void dialog_set_focus(HWND dialog, HWND control) {
  if (!control) return;
  const LRESULT code = dialog_code(control);
  SetFocus(control);
  // Recording the control here lets restore_focus return to it when the dialog is activated again.
  if (auto info = dialog_info(dialog)) info->focus = control;
  if (code & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  update_default_look(dialog, control);
}

}  // namespace vexo::user

extern "C" {

LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  using namespace vexo::user;
  // The record is adopted before anything else is done with the message, so the handlers that
  // follow can already find it.
  if (msg == WM_NCCREATE) dialog_created(hwnd);
  if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC))) {
    // The result slot is cleared before each call, so a procedure that answers TRUE without
    // storing a result yields 0 and not the value left by an earlier message.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    const INT_PTR handled = proc(hwnd, msg, w, l);
    // The record is dropped only after the procedure has seen WM_NCDESTROY, so functions such as
    // MapDialogRect still find it during that call.
    if (msg == WM_NCDESTROY) dialog_gone(hwnd);
    if (handled) return answers_directly(msg) ? handled : GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
    // The procedure may have destroyed the dialog while handling the message, and the defaults
    // must not run on a dead window.
    if (!IsWindow(hwnd)) return 0;
  } else if (msg == WM_NCDESTROY) {
    dialog_gone(hwnd);
  }
  return dialog_default(hwnd, msg, w, l);
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  using namespace vexo::user;
  // A thread message has a null hwnd, which in_dialog rejects, so it goes back to the caller's
  // loop untouched.
  if (!msg || !dialog || !in_dialog(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // The control under the key is shown the key and the whole message, so it can claim some keys
    // and leave others to the dialog.
    const LRESULT code = dialog_code(msg->hwnd, msg->wParam, msg);
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      switch (msg->wParam) {
        case VK_TAB:
          // This break leaves only the switch, so a Tab the control wants goes on to be translated
          // and dispatched to it below.
          if (code & DLGC_WANTTAB) break;
          dialog_set_focus(dialog, GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0));
          return TRUE;
        case VK_RETURN:
          press_default(dialog);
          return TRUE;
        case VK_ESCAPE:
          send_command(dialog, IDCANCEL);
          return TRUE;
        default:
          break;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  // TRUE also covers messages that were merely dispatched here; a caller that dispatched them
  // again would deliver them twice.
  return TRUE;
}

}  // extern "C"
