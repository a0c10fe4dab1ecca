// The tray icons' state as their windows on a desktop read it (tray.cpp keeps it).
#pragma once

#include <optional>

#include "platform/shell/tray.h"

namespace vexo::shell {

// The icon a tray window shows, or nullopt when the window shows none.
std::optional<testing::TrayIcon> tray_icon_of_window(HWND window);

}  // namespace vexo::shell
