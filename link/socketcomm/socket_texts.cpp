#include "link/socketcomm/socket_texts.h"

#include "platform/text/text.h"
#include "shared/command_codes.h"

LPWSTR GetServerErrorText(unsigned code, LPWSTR buffer) {
  const char16_t* text = vexo::server_error_text(code);
  if (text != nullptr) {
    vexo::swprintf(buffer, kServerErrorTextChars, u"%s", text);
  } else {
    vexo::swprintf(buffer, kServerErrorTextChars, vexo::kServerErrorDefaultFormat,
                   static_cast<int32_t>(code));
  }
  return buffer;
}

LPWSTR GetCommandName(unsigned code, LPWSTR buffer) {
  const char16_t* name = vexo::command_name(code);
  vexo::swprintf(buffer, kCommandNameChars, u"%s", name != nullptr ? name : u"");
  return buffer;
}
