// Menu objects: their items and the functions that build and read them.
#include "platform/user/menu.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"
#include "platform/user/internal/menu_items.h"

namespace vexo::user {
namespace {

constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED;

struct MenuObject : KernelObject {
  bool closed_by_close_handle() const override { return false; }  // DestroyMenu ends it

  bool popup = false;
  std::vector<MenuItemView> items;  // guarded by menu_mutex()
};

std::mutex& menu_mutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<MenuObject> lookup(HMENU menu) {
  auto m = handle_lookup_as<MenuObject>(menu);
  if (!m) SetLastError(ERROR_INVALID_HANDLE);
  return m;
}

HMENU make_menu(bool popup) {
  auto m = std::make_shared<MenuObject>();
  m->popup = popup;
  return static_cast<HMENU>(handle_insert(m));
}

// The item an (item, flags) pair names: by position in `menu`, or by command id in `menu` and
// its pop-up menus (depth first). Require: menu_mutex() held.
MenuItemView* find_item_locked(MenuObject& menu, UINT item, UINT flags, std::set<MenuObject*>* seen) {
  if (flags & MF_BYPOSITION) return item < menu.items.size() ? &menu.items[item] : nullptr;
  if (!seen->insert(&menu).second) return nullptr;
  for (MenuItemView& it : menu.items) {
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) return &it;
    if (auto sub = handle_lookup_as<MenuObject>(it.sub)) {
      if (MenuItemView* found = find_item_locked(*sub, item, flags, seen)) return found;
    }
  }
  return nullptr;
}

MenuItemView* find_item_locked(MenuObject& menu, UINT item, UINT flags) {
  std::set<MenuObject*> seen;
  return find_item_locked(menu, item, flags, &seen);
}

// The item AppendMenuW / InsertMenuW make; false for a pop-up that is not a menu.
bool make_item(HMENU owner, UINT flags, UINT_PTR id, LPCWSTR text, MenuItemView* out) {
  out->flags = flags & (kStateFlags | MF_POPUP | MF_SEPARATOR);
  if (flags & MF_POPUP) {
    out->sub = reinterpret_cast<HMENU>(id);
    if (out->sub == owner || !handle_lookup_as<MenuObject>(out->sub)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    out->flags &= ~MF_SEPARATOR;
  } else if (!(flags & MF_SEPARATOR)) {
    out->id = id;
  }
  if (!(out->flags & MF_SEPARATOR) && text) out->text = text;
  return true;
}

// Collects the menu and the pop-up menus below it (each once). Require: menu_mutex() held.
void collect_tree_locked(HMENU menu, std::vector<HMENU>* out) {
  if (std::find(out->begin(), out->end(), menu) != out->end()) return;
  auto m = handle_lookup_as<MenuObject>(menu);
  if (!m) return;
  out->push_back(menu);
  for (const MenuItemView& it : m->items) {
    if (it.sub) collect_tree_locked(it.sub, out);
  }
}

}  // namespace

std::optional<std::vector<MenuItemView>> menu_items(HMENU menu) {
  auto m = handle_lookup_as<MenuObject>(menu);
  if (!m) return std::nullopt;
  std::lock_guard<std::mutex> lock(menu_mutex());
  return m->items;
}

}  // namespace vexo::user

using vexo::user::MenuItemView;
using vexo::user::MenuObject;

extern "C" {

HMENU CreateMenu() { return vexo::user::make_menu(false); }

HMENU CreatePopupMenu() { return vexo::user::make_menu(true); }

BOOL DestroyMenu(HMENU menu) {
  if (!vexo::user::lookup(menu)) return FALSE;
  std::vector<HMENU> tree;
  {
    std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
    vexo::user::collect_tree_locked(menu, &tree);
  }
  for (HMENU m : tree) vexo::handle_remove(m);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return vexo::handle_lookup_as<MenuObject>(menu) ? TRUE : FALSE; }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  auto m = vexo::user::lookup(menu);
  MenuItemView item;
  if (!m || !vexo::user::make_item(menu, flags, id, text, &item)) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  m->items.push_back(std::move(item));
  return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  auto m = vexo::user::lookup(menu);
  MenuItemView item;
  if (!m || !vexo::user::make_item(menu, flags & ~MF_BYPOSITION, id, text, &item)) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  if (flags & MF_BYPOSITION) {
    const size_t at = position == static_cast<UINT>(-1) ? m->items.size() : position;
    if (at > m->items.size()) return FALSE;
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
  }
  for (auto it = m->items.begin(); it != m->items.end(); ++it) {
    if (!(it->flags & (MF_POPUP | MF_SEPARATOR)) && it->id == position) {
      m->items.insert(it, std::move(item));
      return TRUE;
    }
  }
  return FALSE;
}

int GetMenuItemCount(HMENU menu) {
  auto m = vexo::user::lookup(menu);
  if (!m) return -1;
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  auto m = vexo::user::lookup(menu);
  if (!m || position < 0) return static_cast<UINT>(-1);
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  if (static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItemView& it = m->items[static_cast<size_t>(position)];
  return it.flags & MF_POPUP ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  auto m = vexo::user::lookup(menu);
  if (!m) return static_cast<UINT>(-1);
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  const MenuItemView* it = vexo::user::find_item_locked(*m, item, flags);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->flags;
  if (it->flags & MF_POPUP) {
    auto sub = vexo::handle_lookup_as<MenuObject>(it->sub);
    const UINT count = sub ? static_cast<UINT>(std::min<size_t>(sub->items.size(), 0xFF)) : 0;
    state = (count << 8) | (state & 0xFF);
  }
  return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int max_count, UINT flags) {
  auto m = vexo::user::lookup(menu);
  if (!m) return 0;
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  const MenuItemView* it = vexo::user::find_item_locked(*m, item, flags);
  if (!it) return 0;
  if (buffer == nullptr || max_count <= 0) return static_cast<int>(it->text.size());
  const size_t n = std::min(it->text.size(), static_cast<size_t>(max_count) - 1);
  std::copy_n(it->text.begin(), n, buffer);
  buffer[n] = u'\0';
  return static_cast<int>(n);
}

HMENU GetSubMenu(HMENU menu, int position) {
  auto m = vexo::user::lookup(menu);
  if (!m || position < 0) return nullptr;
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  if (static_cast<size_t>(position) >= m->items.size()) return nullptr;
  HMENU sub = m->items[static_cast<size_t>(position)].sub;
  return vexo::handle_lookup_as<MenuObject>(sub) ? sub : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  auto m = vexo::user::lookup(menu);
  if (!m) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  MenuItemView* it = vexo::user::find_item_locked(*m, item, flags);
  if (!it) return static_cast<DWORD>(-1);
  const DWORD previous = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  auto m = vexo::user::lookup(menu);
  if (!m) return -1;
  std::lock_guard<std::mutex> lock(vexo::user::menu_mutex());
  MenuItemView* it = vexo::user::find_item_locked(*m, item, flags);
  if (!it) return -1;
  const BOOL previous = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

}  // extern "C"
