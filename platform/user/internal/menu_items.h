// What TrackPopupMenu reads of a menu object (internal to the window manager): a copy of its
// items, so that the menu may change or die while it is shown without anything dangling.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace vexo::user {

struct MenuItemView {
  UINT flags = 0;        // MF_* state and kind
  UINT_PTR id = 0;       // the command id (0 for separators and pop-up items)
  HMENU sub = nullptr;   // MF_POPUP: the pop-up menu
  std::u16string text;
};

// The items of a menu, or nullopt for a bad handle.
std::optional<std::vector<MenuItemView>> menu_items(HMENU menu);

}  // namespace vexo::user
