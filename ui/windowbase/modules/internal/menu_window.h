// The window class of the owner-drawn popup menu (registered when the library loads) and its
// window procedure, which hands the window's messages to the vexoMenu whose pointer came as the
// creation parameter.
#pragma once

#include "platform/window/window.h"

namespace vexo::windowbase {

inline constexpr const char16_t* kMenuClassName = u"@VexoMenu";

LRESULT menu_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace vexo::windowbase
