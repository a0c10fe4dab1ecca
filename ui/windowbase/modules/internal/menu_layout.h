// Pure pieces of the popup menu, apart from any window or global: caption tab expansion, the
// icon of a mapped command, and the placement of a menu on its monitor's work area.
#pragma once

#include <string>

#include "platform/types.h"

namespace vexo::windowbase {

// A caption whose first tab stands at position p > 0 gets every tab replaced by 16 - (p mod 16)
// spaces; a caption whose first tab is at position 0, or that has none, is returned unchanged.
std::u16string expand_menu_tabs(std::u16string caption);

// The icon resource a mapped Win32 item gets: 6044 (check mark) when checked, else the icon of
// its command id in 0xFF1101 … 0xFF111B, else 0 (no icon).
UINT menu_icon_for(UINT command_id, bool checked);

// Where a menu of size cx x cy asked for at (x, y) opens on the work area `work`: past the right
// edge a sub-menu opens on the other side of its parent (parent_cx wide), a top-level menu
// against the right edge; past the bottom a sub-menu moves up to 40 pixels above the bottom
// edge, a top-level menu opens upwards; negative coordinates become 0, and a negative y clears
// *armed (the first button release inside is then ignored).
POINT place_menu(POINT at, int cx, int cy, const RECT& work, bool submenu, int parent_cx, int* armed);

}  // namespace vexo::windowbase
