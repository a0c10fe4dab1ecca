/*
 * Sends a prompt to the installed panel hook, or else to the platform message box, whose answer it
 * folds into 1 or 2.
 */
#include "terminal/shell/prompt.h"

#include "platform/user/dialog.h"
#include "platform/window/messagebox.h"
#include "terminal/shell/panel_hooks.h"

int ShowPrompt(HWND owner, const std::u16string& text, bool question, bool showAlways, HWND* box) {
  // Cleared before the branch because the message box path never sets it.
  if (box != nullptr) *box = nullptr;
  if (const auto show = GetPanelHooks().promptBox) return show(owner, text, question, showAlways, box);
  const int answer = MessageBoxW(owner, text.c_str(), kPromptCaption, question ? MB_OKCANCEL : MB_OK);
  return answer == IDOK ? 1 : 2;
}

void EndPrompt(HWND box) {
  if (box != nullptr) EndDialog(box, IDCANCEL);
}
