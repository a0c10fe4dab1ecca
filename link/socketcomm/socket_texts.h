// Texts of the server link: the message of a server error code and the name of a command code
// (for the debug trace of sent requests; internal to the library). Pure functions, any thread.
#pragma once

#include "platform/types.h"
#include "shared/export.h"

// Room the callers give: every error text (the default one with any 32-bit code included) and
// every command name fits.
inline constexpr int kServerErrorTextChars = 100;
inline constexpr int kCommandNameChars = 64;

// Exported: the terminal's dialogs show these texts too.
// Writes the message of a server error code into `buffer` (kServerErrorTextChars characters):
// the text of the error table, or "发现网络问题，编号[%d]，请联系客服！" with the code as a signed
// number. Returns buffer.
VEXO_EXPORT LPWSTR GetServerErrorText(unsigned code, LPWSTR buffer);

// Writes the name of a command code into `buffer` (kCommandNameChars characters); a code
// without a name gives the empty text. Returns buffer.
LPWSTR GetCommandName(unsigned code, LPWSTR buffer);
