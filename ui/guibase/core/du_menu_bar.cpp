#include "ui/guibase/core/du_menu_bar.h"

#include <cstdint>

#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::clamp_to_int;
using vexo::guibase::is_live;

namespace {

duPlugin* create_menu_bar() { return new duMenuBar; }

const vexo::guibase::PluginClassRegistrar kMenuBar({"menubar", create_menu_bar, nullptr, nullptr});

}  // namespace

duMenuBar::~duMenuBar() {
  if (menu_ != nullptr) DestroyMenu(menu_);
}

void duMenuBar::Destroy() {
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duMenuBar::GetType() { return u"duMenuBar"; }

void duMenuBar::OnCreate() {
  AddProperty(u"itemstyle", DU_PROPERTY_STYLEGROUP, item_style_);
  AddProperty(u"itemfixwidth", DU_PROPERTY_LONG, &item_fix_width_);
}

void duMenuBar::OnInit() { Plugin_HookWindowMessage(this); }

LPCWSTR duMenuBar::GetItemStyle() { return item_style_; }
void duMenuBar::SetItemStyle(LPCWSTR style) { duCopyName(item_style_, DU_NAME_SIZE, style); }
int duMenuBar::GetItemFixWidth() { return item_fix_width_; }
void duMenuBar::SetItemFixWidth(int width) { item_fix_width_ = width; }
HMENU duMenuBar::GetMenu() { return menu_; }
int duMenuBar::GetItemCount() { return static_cast<int>(items_.size()); }

int duMenuBar::SetMenu(HMENU menu) {
  if (menu_ != nullptr && menu_ != menu) DestroyMenu(menu_);
  menu_ = menu;
  return BuildItems();
}

int duMenuBar::BuildItems() {
  const int count = GetMenuItemCount(menu_);
  if (count < 0) return 0;
  items_.clear();
  hot_ = -1;
  for (int i = 0; i < count; ++i) {
    Item item;
    item.position = i;
    GetMenuStringW(menu_, static_cast<UINT>(i), item.text, DU_NAME_SIZE, MF_BYPOSITION);
    items_.push_back(item);
  }
  return 1;
}

int duMenuBar::GetItemState(int index) const {
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)].state : -1;
}

RECT duMenuBar::ItemRect(int index) {
  if (index < 0 || index >= GetItemCount()) return RECT{};
  RECT bar;
  GetRect(&bar);
  auto* group = static_cast<duStyleGroup*>(GetResObj(item_style_, DU_RES_STYLEGROUP));
  int64_t left = 0;
  RECT rect{};
  for (int i = 0; i <= index; ++i) {
    const Item& item = items_[static_cast<size_t>(i)];
    SIZE text{};
    if (group != nullptr) group->GetTextSize(static_cast<UINT>(item.state), item.text, &text);
    const int64_t width = int64_t{text.cx} + item_fix_width_;
    rect = RECT{clamp_to_int(left), 0, clamp_to_int(left + width), bar.bottom - bar.top};
    left += width;
  }
  return rect;
}

int duMenuBar::ItemAt(int x, int y) {
  RECT bar;
  GetRect(&bar);
  const duRect bar_rect(bar);
  if (!bar_rect.PtInRect(x, y)) return -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    if (duRect(ItemRect(i)).PtInRect(x - bar.left, y - bar.top)) return i;
  }
  return -1;
}

void duMenuBar::DrawObject(HDC dc) {
  DrawOwnStyle(dc);
  auto* group = static_cast<duStyleGroup*>(GetResObj(item_style_, DU_RES_STYLEGROUP));
  if (group == nullptr) return;
  for (int i = 0; i < GetItemCount(); ++i) {
    const RECT rect = ItemRect(i);
    const Item& item = items_[static_cast<size_t>(i)];
    group->Draw(dc, &rect, static_cast<UINT>(item.state), item.text, GetAlpha());
  }
}

bool duMenuBar::SetHot(int index, int state) {
  if (index == hot_ && GetItemState(index) == state) return false;
  if (hot_ >= 0 && hot_ < GetItemCount()) items_[static_cast<size_t>(hot_)].state = kNormal;
  hot_ = index >= 0 && index < GetItemCount() ? index : -1;
  if (hot_ >= 0) items_[static_cast<size_t>(hot_)].state = state;
  return true;
}

void duMenuBar::OnMouseMove(int x, int y) {
  const int index = ItemAt(x, y);
  if (index == hot_) return;
  if (SetHot(index, kOver)) Plugin_Redraw(this, 1);
}

void duMenuBar::OnMouseLeave(int, int) {
  if (tracking_ != 0) return;
  if (SetHot(-1, kNormal)) Plugin_Redraw(this, 1);
}

bool duMenuBar::TrackHotItem() {
  HMENU drop_down = GetSubMenu(menu_, items_[static_cast<size_t>(hot_)].position);
  if (drop_down == nullptr) return false;
  const RECT item = ItemRect(hot_);
  RECT bar;
  GetRect(&bar);
  POINT corner{bar.left + item.left, bar.top + item.bottom};
  ClientToScreen(GetHwnd(), &corner);
  TrackPopupMenu(drop_down, TPM_LEFTBUTTON, corner.x, corner.y, 0, GetHwnd(), nullptr);
  return true;
}

void duMenuBar::OnMouseLDown(int, int) {
  if (hot_ < 0 || hot_ >= GetItemCount()) return;
  items_[static_cast<size_t>(hot_)].state = kPress;
  Plugin_Redraw(this, 1);
  do {
    tracking_ = 1;
    switching_ = 0;
    if (!TrackHotItem()) break;
    // The host may have deleted the bar while its drop-down was open.
    if (!is_live(this)) return;
  } while (switching_ != 0 && hot_ >= 0);
  tracking_ = 0;
  OnMouseLeave(0, 0);
}

LRESULT duMenuBar::OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_ENTERIDLE || w != MSGF_MENU || tracking_ == 0) return 0;
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(hwnd, &cursor);
  const int index = ItemAt(cursor.x, cursor.y);
  if (index < 0 || index == hot_) return 0;
  SetHot(index, kPress);
  switching_ = 1;
  EndMenu();
  Plugin_Redraw(this, 1);
  return 0;
}
