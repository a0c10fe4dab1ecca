#include "ui/guibase/controls/du_check_box.h"

#include "platform/user/input.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_check_box() { return new duCheckBox; }

const PluginClassRegistrar kCheckBox({"checkbox", create_check_box, nullptr, nullptr});

bool in_checked_family(int state) { return (state & 0xFF00) != 0; }

}  // namespace

void duCheckBox::Destroy() { delete this; }

LPCWSTR duCheckBox::GetType() { return u"duCheckBox"; }

void duCheckBox::SetText(LPCWSTR text) {
  if (autosize_ != 0) auto_size(this, fixleft_, fixright_, text);
  duPlugin::SetText(text);
}

void duCheckBox::OnMouseIn(int, int) {
  show_tooltip(this, tooltip_);
  const bool checked = (GetState() & 0xFFFF) >= 0x100;
  SetState(checked ? DU_STATE_CHECKEDOVER : DU_STATE_OVER);
  if (fade_ == 0) {
    Plugin_Redraw(this, 1);
  } else if (checked) {
    fade_state_.Start(this, DU_STATE_CHECKEDOVER, DU_STATE_CHECKED);
  } else {
    fade_state_.Start(this, DU_STATE_OVER, DU_STATE_NORMAL);
  }
}

void duCheckBox::OnMouseLeave(int, int) {
  hide_tooltip(this);
  const int old = GetState();
  const UINT target = in_checked_family(old) ? DU_STATE_CHECKED : DU_STATE_NORMAL;
  SetState(static_cast<int>(target));
  if (fade_ != 0) {
    fade_state_.Start(this, target, static_cast<UINT>(old));
  } else {
    Plugin_Redraw(this, 1);
  }
}

void duCheckBox::OnMouseLDown(int, int) {
  SetState(in_checked_family(GetState()) ? DU_STATE_CHECKEDPRESS : DU_STATE_PRESS);
  Plugin_Redraw(this, 1);
}

void duCheckBox::OnMouseLUp(int, int) {
  const int old = GetState();
  if (old == static_cast<int>(DU_STATE_CHECKEDPRESS)) {
    SetState(DU_STATE_NORMAL);
    checked_ = 0;
    NotifyUser(DUM_CKCLICK, 0, 0);
  } else if (in_checked_family(old)) {
    SetState(DU_STATE_CHECKED);
    checked_ = 1;
  } else if (old == static_cast<int>(DU_STATE_PRESS)) {
    SetState(DU_STATE_CHECKED);
    checked_ = 1;
    NotifyUser(DUM_CKCLICK, 1, 0);
  } else {
    SetState(DU_STATE_NORMAL);
    checked_ = 0;
  }
  RedrawAfterToggle();
}

void duCheckBox::OnKeyDown(UINT key, UINT, UINT) {
  if (key != VK_SPACE) return;
  SetCheck(checked_ != 0 ? 0 : 1);
  if (fade_ == 0) {
    Plugin_Redraw(this, 1);
  } else if (checked_ != 0) {
    fade_state_.Start(this, DU_STATE_CHECKEDOVER, DU_STATE_OVER);
  } else {
    fade_state_.Start(this, DU_STATE_OVER, DU_STATE_CHECKEDOVER);
  }
  NotifyUser(DUM_CKCLICK, checked_, 0);
}

void duCheckBox::RedrawAfterToggle() {
  // The host may have deleted the box or destroyed the window while it handled DUM_CKCLICK.
  if (Plugin_IsValid(this) != 0) Plugin_Redraw(this, 1);
}

void duCheckBox::OnTimer(UINT id) { fade_state_.Tick(this, id, fade_, fadeinspeed_, fadeoutspeed_); }

void duCheckBox::OnRedraw() { fade_state_.Stop(this); }

void duCheckBox::OnCreate() {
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
  AddProperty(u"checked", DU_PROPERTY_BOOL, &checked_);
  AddProperty(u"tooltip", DU_PROPERTY_STRING, tooltip_);
}

void duCheckBox::OnInit() {
  fade_state_.Init(&fadeinspeed_, &fadeoutspeed_);
  if (autosize_ != 0) auto_size(this, fixleft_, fixright_, GetText());
  SetState(checked_ != 0 ? DU_STATE_CHECKED : DU_STATE_NORMAL);
}

void duCheckBox::DrawObject(HDC dc) {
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

int duCheckBox::GetCheck() { return checked_; }

void duCheckBox::SetCheck(int checked) {
  checked_ = checked;
  SetState(checked != 0 ? DU_STATE_CHECKED : DU_STATE_NORMAL);
}

int duCheckBox::GetAutoSize() { return autosize_; }
void duCheckBox::SetAutoSize(int autosize) { autosize_ = autosize; }
int duCheckBox::GetFixLeft() { return fixleft_; }
void duCheckBox::SetFixLeft(int fixleft) { fixleft_ = fixleft; }
int duCheckBox::GetFixRight() { return fixright_; }
void duCheckBox::SetFixRight(int fixright) { fixright_ = fixright; }
int duCheckBox::GetIconX() { return iconx_; }
void duCheckBox::SetIconX(int x) { iconx_ = x; }
int duCheckBox::GetIconY() { return icony_; }
void duCheckBox::SetIconY(int y) { icony_ = y; }
int duCheckBox::GetIconWidth() { return iconwidth_; }
void duCheckBox::SetIconWidth(int width) { iconwidth_ = width; }
int duCheckBox::GetIconHeight() { return iconheight_; }
void duCheckBox::SetIconHeight(int height) { iconheight_ = height; }
LPCWSTR duCheckBox::GetIcon() { return icon_; }
void duCheckBox::SetIcon(LPCWSTR icon) { duCopyName(icon_, DU_NAME_SIZE, icon); }
int duCheckBox::GetFade() { return fade_; }
void duCheckBox::SetFade(int fade) { fade_ = fade; }
int duCheckBox::GetFadeInSpeed() { return fadeinspeed_; }
void duCheckBox::SetFadeInSpeed(int speed) { fadeinspeed_ = speed; }
int duCheckBox::GetFadeOutSpeed() { return fadeoutspeed_; }
void duCheckBox::SetFadeOutSpeed(int speed) { fadeoutspeed_ = speed; }
LPCWSTR duCheckBox::GetToolTip() { return tooltip_; }
void duCheckBox::SetToolTip(LPCWSTR tooltip) { duCopyName(tooltip_, DU_NAME_SIZE, tooltip); }
