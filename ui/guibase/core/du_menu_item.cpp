#include "ui/guibase/core/du_menu_item.h"

#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_menu.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/internal/menu_tracking.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::as_menu;
using vexo::guibase::is_live;

namespace {

duPlugin* create_menu_item() { return new duMenuItem; }

const vexo::guibase::PluginClassRegistrar kMenuItem({"menuitem", create_menu_item, nullptr, nullptr});

}  // namespace

void duMenuItem::Destroy() { delete this; }
LPCWSTR duMenuItem::GetType() { return u"duMenuItem"; }

void duMenuItem::SetDisable(int disable) {
  if (HasChildMenu() != 0) return;
  duPlugin::SetDisable(disable);
}

void duMenuItem::OnMouseLDown(int, int) { pressed_ = 1; }

void duMenuItem::OnMouseLUp(int, int) {
  if (as_menu(sub_menu_) != nullptr) return;
  if (pressed_ == 0) return;
  pressed_ = 0;
  duMenu* menu = as_menu(GetParent());
  if (menu == nullptr) return;
  ShowWindow(GetHwnd(), SW_HIDE);
  vexo::guibase::notify_menu_owner(menu->GetOwner(), this, DUM_MENUCLICK);
  // The owner may have closed the menu or destroyed windows meanwhile.
  if (!is_live(this)) return;
  vexo::guibase::close_menu_chain(vexo::guibase::menu_root(as_menu(GetParent())));
}

void duMenuItem::OnCreate() {
  AddProperty(u"window", DU_PROPERTY_STRING, window_);
  AddProperty(u"childmenu", DU_PROPERTY_STRING, child_menu_);
  AddProperty(u"arrow", DU_PROPERTY_STRING, arrow_);
  AddProperty(u"arrowright", DU_PROPERTY_LONG, &arrow_right_);
  AddProperty(u"icon", DU_PROPERTY_STRING, icon_);
  AddProperty(u"iconx", DU_PROPERTY_LONG, &icon_x_);
  AddProperty(u"icony", DU_PROPERTY_LONG, &icon_y_);
  AddProperty(u"iconwidth", DU_PROPERTY_LONG, &icon_width_);
  AddProperty(u"iconheight", DU_PROPERTY_LONG, &icon_height_);
}

void duMenuItem::OnInit() {}

UINT duMenuItem::Look() {
  if (IsDisable() != 0) return DU_STATE_DISABLE;
  const bool over = as_menu(sub_menu_) != nullptr || GetState() == static_cast<int>(DU_STATE_OVER);
  return over ? DU_STATE_OVER : DU_STATE_NORMAL;
}

void duMenuItem::DrawObject(HDC dc) {
  const UINT look = Look();
  if (auto* group = static_cast<duStyleGroup*>(GetResObj(GetStyle(), DU_RES_STYLEGROUP))) {
    RECT r;
    GetRect(&r);
    const RECT at_origin{0, 0, r.right - r.left, r.bottom - r.top};
    group->Draw(dc, &at_origin, look, GetText(), GetAlpha());
  }
  DrawIcon(dc);
  DrawArrow(dc, look);
}

void duMenuItem::DrawIcon(HDC dc) {
  auto* image = static_cast<duImage*>(GetResObj(icon_, DU_RES_IMAGE));
  if (image == nullptr) return;
  duImage* gray = IsDisable() != 0 ? image->CreateGrayCopy() : nullptr;
  duImage* drawn = gray != nullptr ? gray : image;
  DrawImageStretch(dc, icon_x_, icon_y_, icon_width_, icon_height_, drawn, 0, 0, drawn->GetWidth(),
                   drawn->GetHeight(), 255);
  if (gray != nullptr) gray->Destroy();
}

void duMenuItem::DrawArrow(HDC dc, UINT look) {
  if (HasChildMenu() == 0) return;
  auto* image = static_cast<duImage*>(GetResObj(arrow_, DU_RES_IMAGE));
  if (image == nullptr) return;
  RECT r;
  GetRect(&r);
  const int64_t half = image->GetWidth() / 2;
  const int64_t left = int64_t{r.right - r.left} - arrow_right_ - half;
  const int64_t top = (int64_t{r.bottom - r.top} - image->GetHeight()) / 2;
  DrawImageNormal(dc, vexo::guibase::clamp_to_int(left), vexo::guibase::clamp_to_int(top),
                  static_cast<int>(half), image->GetHeight(), image, look == DU_STATE_OVER ? static_cast<int>(half) : 0,
                  0, 255);
}

LPCWSTR duMenuItem::GetChildMenu() { return child_menu_; }
void duMenuItem::SetChildMenu(LPCWSTR name) { duCopyName(child_menu_, DU_NAME_SIZE, name); }
LPCWSTR duMenuItem::GetIcon() { return icon_; }
void duMenuItem::SetIcon(LPCWSTR name) { duCopyName(icon_, DU_NAME_SIZE, name); }
int duMenuItem::GetIconX() { return icon_x_; }
void duMenuItem::SetIconX(int x) { icon_x_ = x; }
int duMenuItem::GetIconY() { return icon_y_; }
void duMenuItem::SetIconY(int y) { icon_y_ = y; }
int duMenuItem::GetIconWidth() { return icon_width_; }
void duMenuItem::SetIconWidth(int width) { icon_width_ = width; }
int duMenuItem::GetIconHeight() { return icon_height_; }
void duMenuItem::SetIconHeight(int height) { icon_height_ = height; }
int duMenuItem::HasChildMenu() { return child_menu_[0] != 0 ? 1 : 0; }
duMenu* duMenuItem::GetSubMenu() { return sub_menu_; }
void duMenuItem::SetSubMenu(duMenu* menu) { sub_menu_ = menu; }
LPCWSTR duMenuItem::GetWindow() { return window_; }
void duMenuItem::SetWindow(LPCWSTR name) { duCopyName(window_, DU_NAME_SIZE, name); }
