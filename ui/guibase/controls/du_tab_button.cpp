#include "ui/guibase/controls/du_tab_button.h"

#include <vector>

#include "platform/text/text.h"
#include "platform/user/paint.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_tab_button() { return new duTabButton; }

const PluginClassRegistrar kTabButton({"tabbutton", create_tab_button, nullptr, nullptr});

// The tab buttons among the parent's children, first to last.
std::vector<duTabButton*> tabs_of(duPlugin* parent) {
  std::vector<duTabButton*> tabs;
  for (duPlugin* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    auto* tab = dynamic_cast<duTabButton*>(child);
    if (tab != nullptr && _wcsicmp(child->GetTypeName(), u"tabbutton") == 0) tabs.push_back(tab);
  }
  return tabs;
}

// Still a live tab under the parent the walk started from.
bool still_sibling(duTabButton* tab, duPlugin* parent) {
  return Plugin_IsValid(tab) != 0 && tab->GetParent() == parent;
}

}  // namespace

void duTabButton::Destroy() { delete this; }

LPCWSTR duTabButton::GetType() { return u"duTabButton"; }

duPlugin* duTabButton::Page() {
  duPlugin* page = GetPluginByName(tabpage_);
  return Plugin_IsValid(page) != 0 ? page : nullptr;
}

void duTabButton::SetSelectedFlag(int selected) {
  if (selected == selected_) return;
  selected_ = selected;
  if (duPlugin* page = Page()) Plugin_SetVisible(page, selected);
}

void duTabButton::OnMouseIn(int, int) {
  show_tooltip(this, tooltip_);
  SetState(selected_ != 0 ? DU_STATE_CHECKEDOVER : DU_STATE_OVER);
  if (fade_ == 0) {
    Plugin_Redraw(this, 1);
  } else if (selected_ != 0) {
    fade_state_.Start(this, DU_STATE_CHECKEDOVER, DU_STATE_CHECKED);
  } else {
    fade_state_.Start(this, DU_STATE_OVER, DU_STATE_NORMAL);
  }
}

void duTabButton::OnMouseLeave(int, int) {
  hide_tooltip(this);
  SetState(selected_ != 0 ? DU_STATE_CHECKED : DU_STATE_NORMAL);
  if (fade_ == 0) {
    Plugin_Redraw(this, 1);
  } else if (selected_ != 0) {
    fade_state_.Start(this, DU_STATE_CHECKED, DU_STATE_CHECKEDOVER);
  } else {
    fade_state_.Start(this, DU_STATE_NORMAL, DU_STATE_OVER);
  }
}

void duTabButton::OnMouseLDown(int, int) {
  SetState(selected_ != 0 ? DU_STATE_CHECKEDPRESS : DU_STATE_PRESS);
  Plugin_Redraw(this, 1);
}

void duTabButton::OnMouseLUp(int, int) {
  if (selected_ != 0) return;
  const LRESULT refused = NotifyUser(DUM_TBBSELECTED, 1, 0);
  if (Plugin_IsValid(this) == 0) return;
  if (refused != 0) {
    if (GetState() == static_cast<int>(DU_STATE_PRESS)) {
      SetState(DU_STATE_OVER);
      Plugin_Redraw(this, 1);
    }
    return;
  }
  duPlugin* parent = GetParent();
  if (Plugin_IsValid(parent) == 0) return;
  // The strip is taken from the parent before anyone is told, so a tab deleted by the host in
  // its handler never leads the walk on.
  for (duTabButton* tab : tabs_of(parent)) {
    if (!still_sibling(tab, parent)) continue;
    tab->SetState(DU_STATE_NORMAL);
    if (tab->selected_ != 0) {
      tab->NotifyUser(DUM_TBBSELECTED, 0, 0);
      if (Plugin_IsValid(this) == 0) return;
      if (!still_sibling(tab, parent)) {
        DebugPrint(u"error: delete tabbutton in DUM_TBBSELECTED notify\n");
        continue;
      }
    }
    tab->SetSelectedFlag(0);  // hiding the page tells the host too
    if (Plugin_IsValid(this) == 0) return;
    if (still_sibling(tab, parent)) tab->OnRedraw();
  }
  SetSelectedFlag(1);
  if (Plugin_IsValid(this) == 0) return;
  SetState(DU_STATE_CHECKEDOVER);
  InvalidateRect(GetHwnd(), nullptr, TRUE);
}

int duTabButton::Select(int) {
  duPlugin* parent = GetParent();
  if (Plugin_IsValid(parent) == 0) return 0;
  for (duTabButton* tab : tabs_of(parent)) {
    if (!still_sibling(tab, parent)) continue;
    tab->SetState(DU_STATE_NORMAL);
    tab->SetSelectedFlag(0);
    if (Plugin_IsValid(this) == 0) return 0;
  }
  SetSelectedFlag(1);
  if (Plugin_IsValid(this) == 0) return 0;
  SetState(DU_STATE_CHECKEDOVER);
  return 1;
}

void duTabButton::OnTimer(UINT id) { fade_state_.Tick(this, id, fade_, fadeinspeed_, fadeoutspeed_); }

void duTabButton::OnRedraw() { fade_state_.Stop(this); }

void duTabButton::OnCreate() {
  AddProperty(u"autosize", DU_PROPERTY_BOOL, &autosize_);
  AddProperty(u"fixleft", DU_PROPERTY_LONG, &fixleft_);
  AddProperty(u"fixright", DU_PROPERTY_LONG, &fixright_);
  AddProperty(u"icon", DU_PROPERTY_STRING, icon_);
  AddProperty(u"iconx", DU_PROPERTY_LONG, &iconx_);
  AddProperty(u"icony", DU_PROPERTY_LONG, &icony_);
  AddProperty(u"iconwidth", DU_PROPERTY_LONG, &iconwidth_);
  AddProperty(u"iconheight", DU_PROPERTY_LONG, &iconheight_);
  AddProperty(u"tabpage", DU_PROPERTY_STRING, tabpage_);
  AddProperty(u"selected", DU_PROPERTY_BOOL, &selected_);
  AddProperty(u"fade", DU_PROPERTY_BOOL, &fade_);
  AddProperty(u"fadeinspeed", DU_PROPERTY_LONG, &fadeinspeed_);
  AddProperty(u"fadeoutspeed", DU_PROPERTY_LONG, &fadeoutspeed_);
  AddProperty(u"tooltip", DU_PROPERTY_STRING, tooltip_);
}

void duTabButton::OnInit() {
  fade_state_.Init(&fadeinspeed_, &fadeoutspeed_);
  if (autosize_ != 0) auto_size(this, fixleft_, fixright_, GetText());
  duPlugin* page = Page();
  if (page == nullptr) return;
  if (selected_ != 0) SetState(DU_STATE_CHECKED);
  Plugin_SetVisible(page, selected_);
}

void duTabButton::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const RECT own{0, 0, width, height};
  if (duStyleGroup* group = style_group_of(this)) {
    if (fade_state_.fading != 0) {
      fade_state_.DrawLooks(group, dc, own, GetText(), GetAlpha());
    } else {
      group->Draw(dc, &own, static_cast<UINT>(GetState()), GetText(), GetAlpha());
    }
  }
  draw_icon(this, icon_, dc, icon_rect(iconx_, icony_, iconwidth_, iconheight_, width, height), false);
}

int duTabButton::IsSelected() { return selected_; }
int duTabButton::GetAutoSize() { return autosize_; }
void duTabButton::SetAutoSize(int autosize) { autosize_ = autosize; }
int duTabButton::GetFixLeft() { return fixleft_; }
void duTabButton::SetFixLeft(int fixleft) { fixleft_ = fixleft; }
int duTabButton::GetFixRight() { return fixright_; }
void duTabButton::SetFixRight(int fixright) { fixright_ = fixright; }
int duTabButton::GetIconX() { return iconx_; }
void duTabButton::SetIconX(int x) { iconx_ = x; }
int duTabButton::GetIconY() { return icony_; }
void duTabButton::SetIconY(int y) { icony_ = y; }
int duTabButton::GetIconWidth() { return iconwidth_; }
void duTabButton::SetIconWidth(int width) { iconwidth_ = width; }
int duTabButton::GetIconHeight() { return iconheight_; }
void duTabButton::SetIconHeight(int height) { iconheight_ = height; }
LPCWSTR duTabButton::GetIcon() { return icon_; }
void duTabButton::SetIcon(LPCWSTR icon) { duCopyName(icon_, DU_NAME_SIZE, icon); }
int duTabButton::GetFade() { return fade_; }
void duTabButton::SetFade(int fade) { fade_ = fade; }
int duTabButton::GetFadeInSpeed() { return fadeinspeed_; }
void duTabButton::SetFadeInSpeed(int speed) { fadeinspeed_ = speed; }
int duTabButton::GetFadeOutSpeed() { return fadeoutspeed_; }
void duTabButton::SetFadeOutSpeed(int speed) { fadeoutspeed_ = speed; }
LPCWSTR duTabButton::GetToolTip() { return tooltip_; }
void duTabButton::SetToolTip(LPCWSTR tooltip) { duCopyName(tooltip_, DU_NAME_SIZE, tooltip); }
LPCWSTR duTabButton::GetTabPage() { return tabpage_; }
void duTabButton::SetTabPage(LPCWSTR page) { duCopyName(tabpage_, DU_NAME_SIZE, page); }
