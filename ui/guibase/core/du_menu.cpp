#include "ui/guibase/core/du_menu.h"

#include "platform/text/text.h"
#include "ui/guibase/core/du_menu_item.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

duPlugin* create_menu() { return new duMenu; }

const vexo::guibase::PluginClassRegistrar kMenu({"menu", create_menu, nullptr, nullptr});

bool is_item_keyword(duPlugin* plugin) { return _wcsicmp(plugin->GetTypeName(), u"menuitem") == 0; }

// The visible menu items among the menu's direct children, first to last.
template <class Match>
duMenuItem* first_item(duMenu* menu, Match match) {
  for (duPlugin* child = menu->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->IsVisible() == 0 || !is_item_keyword(child)) continue;
    duMenuItem* item = vexo::guibase::as_menu_item(child);
    if (item != nullptr && match(item)) return item;
  }
  return nullptr;
}

}  // namespace

namespace vexo::guibase {

duMenuItem* as_menu_item(duPlugin* plugin) {
  return is_live(plugin) ? dynamic_cast<duMenuItem*>(plugin) : nullptr;
}

duMenu* as_menu(duPlugin* plugin) { return is_live(plugin) ? dynamic_cast<duMenu*>(plugin) : nullptr; }

}  // namespace vexo::guibase

void duMenu::Destroy() { delete this; }
LPCWSTR duMenu::GetType() { return u"duMenu"; }
void duMenu::OnCreate() {}
void duMenu::OnInit() { LayoutItems(); }
void duMenu::DrawObject(HDC) {}

void duMenu::LayoutItems() {
  RECT own;
  GetRect(&own);
  duPlugin* previous = nullptr;
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->IsVisible() == 0) continue;
    RECT above{0, 0, 0, 0};
    if (previous != nullptr) previous->GetRect(&above);
    child->SetTop(previous != nullptr ? above.bottom - own.top : 0);
    child->SetVertAnchor(0);
    child->Resize(&own);
    previous = child;
  }
}

HWND duMenu::GetPopupHwnd() { return popup_; }
void duMenu::SetPopupHwnd(HWND hwnd) { popup_ = hwnd; }
duMenu* duMenu::GetParentMenu() { return parent_menu_; }
void duMenu::SetParentMenu(duMenu* menu) { parent_menu_ = menu; }
HWND duMenu::GetOwner() { return owner_; }
void duMenu::SetOwner(HWND owner) { owner_ = owner; }

duMenuItem* duMenu::ItemFromPoint(POINT point) {
  return first_item(this, [point](duMenuItem* item) {
    RECT r;
    item->GetRect(&r);
    return duRect(r).PtInRect(point.x, point.y);
  });
}

duMenu* duMenu::GetOpenSubMenu() {
  duMenuItem* item = first_item(this, [](duMenuItem* candidate) {
    return candidate->HasChildMenu() != 0 && vexo::guibase::as_menu(candidate->GetSubMenu()) != nullptr;
  });
  return item != nullptr ? item->GetSubMenu() : nullptr;
}

duMenuItem* duMenu::GetHotItem() {
  return first_item(this, [](duMenuItem* item) { return item->GetState() == static_cast<int>(DU_STATE_OVER); });
}
