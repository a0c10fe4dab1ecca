// Modal dialogs: the owner disabled and enabled again, the modal loop, EndDialog, and the test
// hook that sees every modal dialog once it is shown.
#include <memory>

#include "platform/user/internal/dialog_internal.h"
#include "platform/user/paint.h"

namespace vexo::user {
namespace {

std::mutex& hook_mutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<std::function<void(HWND)>>& hook_slot() {
  static auto* slot = new std::shared_ptr<std::function<void(HWND)>>;
  return *slot;
}

bool ended(DialogInfo& info, INT_PTR* result) {
  std::lock_guard<std::mutex> lock(info.mu);
  *result = info.result;
  return info.ended;
}

}  // namespace

void set_dialog_hook(std::function<void(HWND)> hook) {
  std::lock_guard<std::mutex> lock(hook_mutex());
  hook_slot() = hook ? std::make_shared<std::function<void(HWND)>>(std::move(hook)) : nullptr;
}

void call_dialog_hook(HWND dialog) {
  std::shared_ptr<std::function<void(HWND)>> hook;
  {
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook = hook_slot();
  }
  if (hook) (*hook)(dialog);
}

INT_PTR run_modal_dialog(HWND dialog, HWND owner, const ModalFilter& filter) {
  auto info = dialog_info(dialog);
  if (!info) return -1;
  INT_PTR result = 0;
  const bool disabled_owner = owner && IsWindowEnabled(owner) && !ended(*info, &result);
  if (disabled_owner) EnableWindow(owner, FALSE);
  if (!ended(*info, &result)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    call_dialog_hook(dialog);
  }
  while (IsWindow(dialog) && !ended(*info, &result)) {
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      result = 0;
      break;
    }
    if (!filter || !filter(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (disabled_owner) EnableWindow(owner, TRUE);  // before the dialog goes, so the owner is activated
  DestroyWindow(dialog);
  return result;
}

}  // namespace vexo::user

extern "C" {

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW templ, HWND owner, DLGPROC proc, LPARAM param) {
  using namespace vexo::user;
  if (!templ) return -1;
  vexo::DialogTemplate t = *templ;
  t.style &= ~WS_VISIBLE;  // shown by the loop once it is initialised
  owner = modal_owner(owner);
  HWND dialog = create_dialog(instance, t, owner, proc, param, false);
  if (!dialog) return -1;
  return run_modal_dialog(dialog, owner, [dialog](MSG* msg) { return IsDialogMessageW(dialog, msg) != FALSE; });
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  std::optional<vexo::DialogTemplate> t = vexo::load_dialog_template(instance, name);
  return t ? DialogBoxIndirectParamW(instance, &*t, owner, proc, param) : -1;
}

BOOL EndDialog(HWND hwnd, INT_PTR result) {
  auto info = vexo::user::dialog_info(hwnd);
  if (!info) return FALSE;
  {
    std::lock_guard<std::mutex> lock(info->mu);
    info->ended = true;
    info->result = result;
  }
  PostMessageW(hwnd, WM_NULL, 0, 0);  // wakes the modal loop, also from another thread
  return TRUE;
}

}  // extern "C"
