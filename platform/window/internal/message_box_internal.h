// What MessageBoxW (platform/user/message_box.cpp) takes from the window layer's part of message
// boxes (internal to libvexoplatform).
#pragma once

#include <string>

#include "platform/window/messagebox.h"

namespace vexo {

// The hook tests set, or an empty function.
MessageBoxHook current_message_box_hook();
// Writes "MessageBox [caption] text" to standard error.
void log_message_box(const std::u16string& text, const std::u16string& caption);

}  // namespace vexo
