#include "ui/guibase/controls/du_button.h"

#include "platform/user/input.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_button() { return new duButton; }

const PluginClassRegistrar kButton({"button", create_button, nullptr, nullptr});

}  // namespace

void duButton::Destroy() { delete this; }

LPCWSTR duButton::GetType() { return u"duButton"; }

void duButton::SetText(LPCWSTR text) {
  if (autosize_ != 0) auto_size(this, fixleft_, fixright_, text);
  duPlugin::SetText(text);
}

void duButton::OnMouseIn(int, int) {
  show_tooltip(this, tooltip_);
  SetState(DU_STATE_OVER);
  if (fade_ != 0) {
    fade_state_.Start(this, DU_STATE_OVER, DU_STATE_NORMAL);
  } else {
    Plugin_Redraw(this, 1);
  }
}

void duButton::OnMouseLeave(int, int) {
  hide_tooltip(this);
  const UINT old = static_cast<UINT>(GetState());
  SetState(DU_STATE_NORMAL);
  if (fade_ != 0) {
    fade_state_.Start(this, DU_STATE_NORMAL, old);
  } else {
    Plugin_Redraw(this, 1);
  }
}

void duButton::OnMouseLDown(int, int) {
  SetState(DU_STATE_PRESS);
  Plugin_Redraw(this, 1);
}

void duButton::OnMouseLUp(int, int) {
  const int old = GetState();
  SetState(DU_STATE_OVER);
  Plugin_Redraw(this, 1);
  if (old == static_cast<int>(DU_STATE_PRESS)) NotifyUser(DUM_BTNCLICK, 0, 0);
}

void duButton::OnMouseDbClick(int, int) { NotifyUser(DUM_BTNDBCLICK, 0, 0); }

int duButton::OnKillFocus(duPlugin*) { return 0; }
int duButton::OnSetFocus(duPlugin*) { return 0; }

void duButton::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_SPACE) NotifyUser(DUM_BTNCLICK, 0, 0);
}

void duButton::OnTimer(UINT id) { fade_state_.Tick(this, id, fade_, fadeinspeed_, fadeoutspeed_); }

void duButton::OnRedraw() { fade_state_.Stop(this); }

void duButton::OnCreate() {
  AddProperty(u"autosize", DU_PROPERTY_BOOL, &autosize_);
  AddProperty(u"fixleft", DU_PROPERTY_LONG, &fixleft_);
  AddProperty(u"fixright", DU_PROPERTY_LONG, &fixright_);
  AddProperty(u"icon", DU_PROPERTY_IMAGE, icon_);
  AddProperty(u"iconx", DU_PROPERTY_LONG, &iconx_);
  AddProperty(u"icony", DU_PROPERTY_LONG, &icony_);
  AddProperty(u"iconwidth", DU_PROPERTY_LONG, &iconwidth_);
  AddProperty(u"iconheight", DU_PROPERTY_LONG, &iconheight_);
  AddProperty(u"fade", DU_PROPERTY_BOOL, &fade_);
  AddProperty(u"fadeinspeed", DU_PROPERTY_LONG, &fadeinspeed_);
  AddProperty(u"fadeoutspeed", DU_PROPERTY_LONG, &fadeoutspeed_);
  AddProperty(u"tooltip", DU_PROPERTY_STRING, tooltip_);
  AddProperty(u"status_icon", DU_PROPERTY_IMAGE, status_icon_);
  AddProperty(u"status_iconx", DU_PROPERTY_LONG, &status_iconx_);
  AddProperty(u"status_icony", DU_PROPERTY_LONG, &status_icony_);
  AddProperty(u"status_iconwidth", DU_PROPERTY_LONG, &status_iconwidth_);
  AddProperty(u"status_iconheight", DU_PROPERTY_LONG, &status_iconheight_);
  AddProperty(u"graydisable", DU_PROPERTY_BOOL, &graydisable_);
}

void duButton::OnInit() {
  fade_state_.Init(&fadeinspeed_, &fadeoutspeed_);
  if (autosize_ != 0) auto_size(this, fixleft_, fixright_, GetText());
}

bool duButton::DrawsGray() { return graydisable_ != 0 && GetState() == static_cast<int>(DU_STATE_DISABLE); }

void duButton::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const RECT own{0, 0, width, height};
  const bool gray = DrawsGray();
  if (duStyleGroup* group = style_group_of(this)) {
    if (gray) {
      group->DrawGray(dc, &own, static_cast<UINT>(GetState()), GetText(), GetAlpha());
    } else if (fade_state_.fading != 0) {
      fade_state_.DrawLooks(group, dc, own, GetText(), GetAlpha());
    } else {
      group->Draw(dc, &own, static_cast<UINT>(GetState()), GetText(), GetAlpha());
    }
  }
  // The status icon is drawn whenever its image exists, with or without an icon.
  draw_icon(this, icon_, dc, icon_rect(iconx_, icony_, iconwidth_, iconheight_, width, height), gray);
  draw_icon(this, status_icon_, dc,
            status_icon_rect(status_iconx_, status_icony_, status_iconwidth_, status_iconheight_, width, height),
            gray);
}

int duButton::GetAutoSize() { return autosize_; }
void duButton::SetAutoSize(int autosize) { autosize_ = autosize; }
int duButton::GetFixLeft() { return fixleft_; }
void duButton::SetFixLeft(int fixleft) { fixleft_ = fixleft; }
int duButton::GetFixRight() { return fixright_; }
void duButton::SetFixRight(int fixright) { fixright_ = fixright; }
int duButton::GetIconX() { return iconx_; }
void duButton::SetIconX(int x) { iconx_ = x; }
int duButton::GetIconY() { return icony_; }
void duButton::SetIconY(int y) { icony_ = y; }
int duButton::GetIconWidth() { return iconwidth_; }
void duButton::SetIconWidth(int width) { iconwidth_ = width; }
int duButton::GetIconHeight() { return iconheight_; }
void duButton::SetIconHeight(int height) { iconheight_ = height; }
LPCWSTR duButton::GetIcon() { return icon_; }
void duButton::SetIcon(LPCWSTR icon) { duCopyName(icon_, DU_NAME_SIZE, icon); }
int duButton::GetFade() { return fade_; }
void duButton::SetFade(int fade) { fade_ = fade; }
int duButton::GetFadeInSpeed() { return fadeinspeed_; }
void duButton::SetFadeInSpeed(int speed) { fadeinspeed_ = speed; }
int duButton::GetFadeOutSpeed() { return fadeoutspeed_; }
void duButton::SetFadeOutSpeed(int speed) { fadeoutspeed_ = speed; }
LPCWSTR duButton::GetToolTip() { return tooltip_; }
void duButton::SetToolTip(LPCWSTR tooltip) { duCopyName(tooltip_, DU_NAME_SIZE, tooltip); }
int duButton::GetStatusIconX() { return status_iconx_; }
void duButton::SetStatusIconX(int x) { status_iconx_ = x; }
int duButton::GetStatusIconY() { return status_icony_; }
void duButton::SetStatusIconY(int y) { status_icony_ = y; }
int duButton::GetStatusIconWidth() { return status_iconwidth_; }
void duButton::SetStatusIconWidth(int width) { status_iconwidth_ = width; }
int duButton::GetStatusIconHeight() { return status_iconheight_; }
void duButton::SetStatusIconHeight(int height) { status_iconheight_ = height; }
LPCWSTR duButton::GetStatusIcon() { return status_icon_; }
void duButton::SetStatusIcon(LPCWSTR icon) { duCopyName(status_icon_, DU_NAME_SIZE, icon); }
int duButton::GetGrayDisable() { return graydisable_; }
void duButton::SetGrayDisable(int gray) { graydisable_ = gray; }
