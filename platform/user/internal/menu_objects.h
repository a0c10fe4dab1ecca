// The menu objects behind HMENU (internal to libvexoplatform): what menu.cpp keeps and what the
// popup tracking of menu_track.cpp reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/user/menu.h"

namespace vexo::user {

// One item as the tracking loop sees it.
struct MenuItemData {
  UINT flags = MF_STRING;  // MF_* of AppendMenuW
  UINT_PTR id = 0;         // the command id; for MF_POPUP the pop-up's handle
  std::u16string text;

  bool separator() const { return (flags & MF_SEPARATOR) != 0; }
  bool popup() const { return (flags & MF_POPUP) != 0; }
  bool selectable() const { return !separator() && (flags & (MF_GRAYED | MF_DISABLED)) == 0; }
  HMENU popup_menu() const { return popup() ? reinterpret_cast<HMENU>(id) : nullptr; }
};

// A copy of the menu's items, nullopt for a dead handle.
std::optional<std::vector<MenuItemData>> menu_items(HMENU menu);

}  // namespace vexo::user
