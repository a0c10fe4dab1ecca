#include "terminal/shell/prompt.h"

#include "platform/window/messagebox.h"

int ShowPrompt(HWND owner, const std::u16string& text, bool question) {
  const int answer = MessageBoxW(owner, text.c_str(), kPromptCaption, question ? MB_OKCANCEL : MB_OK);
  return answer == IDOK ? 1 : 2;
}
