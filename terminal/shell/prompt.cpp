#include "terminal/shell/prompt.h"

#include "platform/window/messagebox.h"
#include "terminal/shell/panel_hooks.h"

int ShowPrompt(HWND owner, const std::u16string& text, bool question, bool showAlways) {
  if (const auto box = GetPanelHooks().promptBox) return box(owner, text, question, showAlways);
  const int answer = MessageBoxW(owner, text.c_str(), kPromptCaption, question ? MB_OKCANCEL : MB_OK);
  return answer == IDOK ? 1 : 2;
}
