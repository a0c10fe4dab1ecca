// vexoMenu: its items, sub-menus, data words, icons and layout.
#include "ui/windowbase/modules/vexo_menu.h"

#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "platform/user/paint.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/internal/menu_layout.h"
#include "ui/windowbase/modules/internal/menu_source.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

void free_item(tagMENUITEMPRO& item) {
  if (item.icon) DestroyIcon(item.icon);
  item.icon = nullptr;
  delete item.subMenu;
  item.subMenu = nullptr;
}

}  // namespace

vexoMenu::vexoMenu() = default;

vexoMenu::~vexoMenu() {
  if (hMenuWnd && IsWindow(hMenuWnd)) {
    // The window must not reach this object once it is gone.
    SetWindowLongPtrW(hMenuWnd, GWLP_USERDATA, 0);
    DestroyWindow(hMenuWnd);
  }
  for (tagMENUITEMPRO& item : items) free_item(item);
}

void vexoMenu::Reset() {
  for (tagMENUITEMPRO& item : items) free_item(item);
  items.clear();
  cx = cy = 2;
  minItemHeight = 27;
  iconSize = 16;
  leftWidth = 28;
  popItem = curItem = -1;
  parentMenu = nullptr;
  state = 0;
  armed = 1;
}

void vexoMenu::MapMenuFrom(const vexo::windowbase::MenuSource& source) {
  Reset();
  constexpr UINT kPopupId = 0xFFFFFFFFu;
  constexpr UINT kChecked = 0x008;
  const int count = source.Count();
  for (int position = 0; position < count; ++position) {
    const std::u16string caption = vexo::windowbase::expand_menu_tabs(source.Caption(position));
    const UINT id = source.Id(position);
    const UINT state = source.State(position);
    if (id == kPopupId) {
      std::unique_ptr<vexo::windowbase::MenuSource> sub_source = source.SubMenu(position);
      if (!sub_source) continue;
      auto* sub = new vexoMenu;
      sub->MapMenuFrom(*sub_source);
      if (!AppendPopup(caption.c_str(), sub, id, 0, state)) delete sub;
      continue;
    }
    AppendMenuW(caption.c_str(), id, vexo::windowbase::menu_icon_for(id, (state & kChecked) != 0), state);
  }
}

int vexoMenu::FindItem(int item, UINT by) const {
  if (by & kByPosition) return item >= 0 && item < static_cast<int>(items.size()) ? item : -1;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == static_cast<UINT>(item)) return static_cast<int>(i);
  }
  return -1;
}

void vexoMenu::AppendMenuW(LPCWSTR text, UINT id, UINT iconResource, UINT flags) {
  tagMENUITEMPRO item = {};
  lstrcpynW(item.text, text ? text : u"( Empty )", 64);
  item.id = id;
  item.flags = flags & uwpEnv.menuFlagMask;
  if (iconResource != 0) {
    item.icon = static_cast<HICON>(LoadImageW(vexoWindowBaseInstance(),
                                              MAKEINTRESOURCEW(static_cast<WORD>(iconResource)), IMAGE_ICON,
                                              0, 0, LR_DEFAULTCOLOR));
  }
  items.push_back(item);
}

int vexoMenu::AppendPopup(LPCWSTR text, vexoMenu* sub, UINT id, UINT iconResource, UINT flags) {
  if (sub && (sub->state & kStateAttached)) return 0;
  AppendMenuW(text, id, iconResource, flags & ~kItemSeparator);
  return SetSubMenu(static_cast<int>(items.size()) - 1, sub, kByPosition);
}

int vexoMenu::SetSubMenu(int item, vexoMenu* sub, UINT by) {
  const int index = FindItem(item, by);
  if (index < 0) return 0;
  tagMENUITEMPRO& it = items[index];
  if (sub && (sub->state & kStateAttached) && sub != it.subMenu) return 0;
  if (it.flags & kItemSeparator) return 0;
  if (vexoMenu* previous = it.subMenu) {
    previous->parentMenu = nullptr;
    previous->state &= ~kStateAttached;
    it.flags &= ~kItemPopup;
  }
  if (sub) {
    it.flags |= kItemPopup;
    sub->parentMenu = this;
    sub->state |= kStateAttached;
  }
  it.subMenu = sub;
  return 1;
}

int vexoMenu::SetMenuData(int item, UINT data, UINT by) {
  const int index = FindItem(item, by);
  if (index < 0) return 0;
  items[index].data = data;
  return 1;
}

int vexoMenu::GetMenuData(int item, UINT* data, UINT by) {
  const int index = FindItem(item, by);
  if (index < 0 || !data) return 0;
  *data = items[index].data;
  return 1;
}

int vexoMenu::SetMenuIcon(UINT item, int iconResource, UINT by) {
  const int index = FindItem(static_cast<int>(item), by);
  if (index < 0) return 0;
  tagMENUITEMPRO& it = items[index];
  if (it.icon) DestroyIcon(it.icon);
  it.icon = vexoLoadMenuIcon(static_cast<UINT>(iconResource));
  return 1;
}

void vexoMenu::SetState(UINT bits, int on) {
  if (on) {
    state |= bits;
  } else {
    state &= ~bits;
  }
}

int vexoMenu::GetState(UINT bits) { return (state & bits) ? 1 : 0; }

void vexoMenu::GetMenuCXY(int& outCx, int& outCy) {
  HDC dc = GetDC(hOwner);
  HGDIOBJ old_font = dc ? SelectObject(dc, SharedFonts.menuFont) : nullptr;
  cx = 50;
  cy = 1;
  for (tagMENUITEMPRO& item : items) {
    SIZE text = {0, 0};
    if (dc) GetTextExtentPoint32W(dc, item.text, static_cast<int>(vexo::wlen(item.text)), &text);
    int height;
    if (item.flags & kItemSeparator) {
      height = uwpEnv.menuSeparatorHeight;
    } else {
      uwpEnv.menuTextHeight = text.cy;
      height = text.cy <= minItemHeight ? minItemHeight : text.cy + 2;
    }
    if (text.cx + 60 > cx - 2) cx = text.cx + leftWidth + 62;
    cy += height;
    item.width = text.cx;
    item.height = height;
    item.rect = RECT{1, cy - height, 0, cy};
  }
  if (cx < 100) cx = 100;
  cy += 1;
  for (tagMENUITEMPRO& item : items) item.rect.right = cx - 1;
  if (old_font) SelectObject(dc, old_font);
  if (dc) ReleaseDC(hOwner, dc);
  outCx = cx;
  outCy = cy;
}
