// The clipboard side of the text edits: Unicode text (CF_UNICODETEXT) put and read with the
// clipboard opened for the host window. What the clipboard holds is outside input: it is read
// by the block's stored size, never trusting a terminator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window/window.h"

namespace vexo::guibase {

// Empties the clipboard and puts `text` on it; false when it cannot be opened or the block not
// made (the clipboard is then left as it was, or empty).
bool put_clipboard_text(HWND owner, std::u16string_view text);
// The Unicode text on the clipboard (up to its first NUL, within the block), or nothing when
// there is none or the clipboard cannot be opened.
std::optional<std::u16string> clipboard_text(HWND owner);

}  // namespace vexo::guibase
