// Menu objects: the handle table, building and reading menus.
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/kernel/internal/generation_table.h"
#include "platform/text/text.h"
#include "platform/user/internal/menu_objects.h"

namespace vexo::user {
namespace {

struct Menu {
  std::vector<MenuItemData> items;
  bool held = false;  // an MF_POPUP entry of another menu
};

// Handle values 0x04000000 | generation << 12 | slot: 4095 menus at a time.
GenerationTable<Menu>& table() {
  static auto* t = new GenerationTable<Menu>({0x04000000u, 0xFC000000u, 12, 0x3FFFu});
  return *t;
}

// Guards the items and the held flag of every menu.
std::mutex& menus_mutex() {
  static auto* mu = new std::mutex;
  return *mu;
}

std::shared_ptr<Menu> find(HMENU menu) { return table().lookup(reinterpret_cast<HANDLE>(menu)); }

HMENU create() {
  return reinterpret_cast<HMENU>(table().insert(std::make_shared<Menu>()));
}

// True when `target` is `menu` or one of the menus it holds. Require: menus_mutex() held.
bool holds(HMENU menu, HMENU target) {
  if (menu == target) return true;
  std::shared_ptr<Menu> m = find(menu);
  if (!m) return false;
  return std::any_of(m->items.begin(), m->items.end(),
                     [target](const MenuItemData& item) { return item.popup() && holds(item.popup_menu(), target); });
}

// The item (position or command, searched through the pop-ups). Require: menus_mutex() held.
const MenuItemData* find_item(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<Menu> m = find(menu);
  if (!m) return nullptr;
  if ((flags & MF_BYPOSITION) != 0) return item < m->items.size() ? &m->items[item] : nullptr;
  for (const MenuItemData& entry : m->items) {
    if (!entry.popup() && !entry.separator() && entry.id == item) return &entry;
    if (entry.popup()) {
      if (const MenuItemData* inner = find_item(entry.popup_menu(), item, flags)) return inner;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::vector<MenuItemData>> menu_items(HMENU menu) {
  std::lock_guard<std::mutex> lock(menus_mutex());
  std::shared_ptr<Menu> m = find(menu);
  if (!m) return std::nullopt;
  return m->items;
}

}  // namespace vexo::user

using vexo::user::MenuItemData;

HMENU CreateMenu() { return vexo::user::create(); }
HMENU CreatePopupMenu() { return vexo::user::create(); }

BOOL IsMenu(HMENU menu) { return vexo::user::find(menu) ? TRUE : FALSE; }

BOOL DestroyMenu(HMENU menu) {
  std::shared_ptr<vexo::user::Menu> m = vexo::user::table().remove(reinterpret_cast<HANDLE>(menu));
  if (!m) return FALSE;
  std::vector<MenuItemData> items;
  {
    std::lock_guard<std::mutex> lock(vexo::user::menus_mutex());
    items.swap(m->items);
  }
  for (const MenuItemData& item : items) {
    if (item.popup()) DestroyMenu(item.popup_menu());
  }
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  std::lock_guard<std::mutex> lock(vexo::user::menus_mutex());
  std::shared_ptr<vexo::user::Menu> m = vexo::user::find(menu);
  if (!m) return FALSE;
  MenuItemData item;
  item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
  item.id = id;
  if (item.separator()) {
    item.flags = MF_SEPARATOR;
    item.id = 0;
  } else if (text != nullptr) {
    item.text.assign(text, vexo::wlen(text));
  }
  if (item.popup()) {
    std::shared_ptr<vexo::user::Menu> popup = vexo::user::find(item.popup_menu());
    if (!popup || popup->held || vexo::user::holds(item.popup_menu(), menu)) return FALSE;
    popup->held = true;
  }
  m->items.push_back(std::move(item));
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::mutex> lock(vexo::user::menus_mutex());
  std::shared_ptr<vexo::user::Menu> m = vexo::user::find(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::mutex> lock(vexo::user::menus_mutex());
  if (position < 0) return static_cast<UINT>(-1);
  const MenuItemData* item = vexo::user::find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (item == nullptr || item->popup()) return static_cast<UINT>(-1);
  return static_cast<UINT>(item->id);
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  std::lock_guard<std::mutex> lock(vexo::user::menus_mutex());
  const MenuItemData* item = vexo::user::find_item(menu, id, flags);
  if (item == nullptr) return static_cast<UINT>(-1);
  if (!item->popup()) return item->flags;
  std::shared_ptr<vexo::user::Menu> popup = vexo::user::find(item->popup_menu());
  const UINT count = popup ? static_cast<UINT>(std::min<size_t>(popup->items.size(), 0xFF)) : 0;
  return (count << 8) | (item->flags & 0xFF);
}

int GetMenuStringW(HMENU menu, UINT id, LPWSTR buffer, int max, UINT flags) {
  std::lock_guard<std::mutex> lock(vexo::user::menus_mutex());
  const MenuItemData* item = vexo::user::find_item(menu, id, flags);
  if (item == nullptr) return 0;
  if (buffer == nullptr || max <= 0) return static_cast<int>(item->text.size());
  const size_t count = std::min(item->text.size(), static_cast<size_t>(max - 1));
  std::copy_n(item->text.data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<int>(count);
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::mutex> lock(vexo::user::menus_mutex());
  if (position < 0) return nullptr;
  const MenuItemData* item = vexo::user::find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return item != nullptr ? item->popup_menu() : nullptr;
}
