// The tray icons' own windows on a desktop display: a small topmost tool window per icon at
// the bottom-right of the primary monitor's work area, right to left in the order the icons
// were added, showing the icon with the tip as its title. Mouse messages on it post the icon's
// callback message to the icon's window with (icon id, mouse message), as a click on a tray icon
// does. Made only when the installed display shows on a desktop (display.h); each belongs to the
// thread that added its icon. Called by tray.cpp without its lock held.
#pragma once

#include <vector>

#include "platform/window/window.h"

namespace vexo::shell {

// Side of an icon's window in pixels.
constexpr int kTrayWindowSide = 24;

// The window of a new icon (null when the display shows no desktop or it cannot be made).
HWND make_tray_window();
// Shows the icon's current picture and tip.
void refresh_tray_window(HWND window);
// Puts the windows in their places, windows[0] rightmost.
void place_tray_windows(const std::vector<HWND>& windows);

}  // namespace vexo::shell
