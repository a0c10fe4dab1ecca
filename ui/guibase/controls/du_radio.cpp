/*
 * Keeps the checked mark in the state value itself, so the mouse handlers pick between plain and
 * checked variants of each look. A click goes from press to release, then SetCheck clears the
 * group and checks this radio, and last the host is told. Host handlers may delete elements, so
 * code that goes on after a notification first asks Plugin_IsValid.
 */
#include "ui/guibase/controls/du_radio.h"

#include <vector>

#include "platform/text/text.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_radio() { return new duRadio; }

const PluginClassRegistrar kRadio({"radio", create_radio, nullptr, nullptr});

bool is_checked_state(int state) { return (state & 0xFFFF) > 0xFF; }

}  // namespace

void duRadio::Destroy() { delete this; }

LPCWSTR duRadio::GetType() { return u"duRadio"; }

void duRadio::SetText(LPCWSTR text) {
  // Measures the argument, not GetText(), because the new text is stored only by the base call
  // after it.
  if (autosize_ != 0) auto_size(this, fixleft_, fixright_, text);
  duPlugin::SetText(text);
}

void duRadio::OnMouseIn(int, int) {
  show_tooltip(this, tooltip_);
  SetState(IsChecked() != 0 ? DU_STATE_CHECKEDOVER : DU_STATE_OVER);
  Plugin_Redraw(this, 1);
}

void duRadio::OnMouseLeave(int, int) {
  hide_tooltip(this);
  // This also drops a press: when the button comes up later, OnMouseLUp no longer finds the press
  // state and does nothing.
  SetState(IsChecked() != 0 ? DU_STATE_CHECKED : DU_STATE_NORMAL);
  Plugin_Redraw(this, 1);
}

void duRadio::OnMouseLDown(int, int) {
  SetState(IsChecked() != 0 ? DU_STATE_CHECKEDPRESS : DU_STATE_PRESS);
  Plugin_Redraw(this, 1);
}

void duRadio::OnMouseLUp(int, int) {
  // A checked radio was put in the checkedpress state by OnMouseLDown, so its release stops here:
  // a click cannot uncheck it and sends nothing.
  if (GetState() != static_cast<int>(DU_STATE_PRESS)) return;
  // Set before SetCheck because that returns at once for a radio without a parent, which would
  // otherwise stay unchecked.
  SetState(DU_STATE_CHECKED);
  SetCheck(1);
  if (Plugin_IsValid(this) == 0) return;
  NotifyUser(DUM_RADIOCLICK, 1, 0);
  if (Plugin_IsValid(this) != 0) Plugin_Redraw(this, 1);
}

void duRadio::SetCheck(int checked) {
  duPlugin* parent = GetParent();
  if (parent == nullptr) return;
  // The group is taken from the parent before anyone is told: a host may delete radios (this
  // one too) or destroy the window in its DUM_RADIOCLICK handler, and a deleted radio's links
  // must not lead the walk on.
  std::vector<duPlugin*> group;
  for (duPlugin* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    auto* radio = dynamic_cast<duRadio*>(child);
    // The keyword test comes on top of the cast, so a derived class created under another keyword
    // stays out of the group.
    if (radio != nullptr && _wcsicmp(child->GetTypeName(), u"radio") == 0 && radio->GetGroupId() == groupid_) {
      group.push_back(child);
    }
  }
  // With A checked among A, B and C, C.SetCheck(1) resets A and sends its 0, resets B silently,
  // then checks C.
  for (duPlugin* radio : group) {
    // An earlier handler may have deleted this radio or moved it to another parent; validity is
    // tested first because GetParent would read a dead object.
    if (Plugin_IsValid(radio) == 0 || radio->GetParent() != parent) continue;
    // Read before the reset, which wipes the checked mark.
    const bool was_checked = is_checked_state(radio->GetState());
    radio->SetState(DU_STATE_NORMAL);
    if (!was_checked) continue;
    Plugin_Redraw(radio, 1);
    if (radio != this) radio->NotifyUser(DUM_RADIOCLICK, 0, 0);
    if (Plugin_IsValid(this) == 0) return;
  }
  // SetCheck(0) therefore leaves the whole group unchecked, not just this radio.
  SetState(checked != 0 ? DU_STATE_CHECKED : DU_STATE_NORMAL);
}

void duRadio::OnCreate() {
  AddProperty(u"autosize", DU_PROPERTY_BOOL, &autosize_);
  AddProperty(u"fixleft", DU_PROPERTY_LONG, &fixleft_);
  AddProperty(u"fixright", DU_PROPERTY_LONG, &fixright_);
  AddProperty(u"icon", DU_PROPERTY_IMAGE, icon_);
  AddProperty(u"iconx", DU_PROPERTY_LONG, &iconx_);
  AddProperty(u"icony", DU_PROPERTY_LONG, &icony_);
  AddProperty(u"iconwidth", DU_PROPERTY_LONG, &iconwidth_);
  AddProperty(u"iconheight", DU_PROPERTY_LONG, &iconheight_);
  AddProperty(u"groupid", DU_PROPERTY_LONG, &groupid_);
  AddProperty(u"checked", DU_PROPERTY_BOOL, &checked_);
  AddProperty(u"tooltip", DU_PROPERTY_STRING, tooltip_);
}

void duRadio::OnInit() {
  if (checked_ != 0) SetCheck(1);
  // SetCheck can run host handlers that delete this radio, so its fields are read only after the
  // validity test.
  if (Plugin_IsValid(this) != 0 && autosize_ != 0) auto_size(this, fixleft_, fixright_, GetText());
}

void duRadio::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const RECT own{0, 0, width, height};
  DrawByStyle(this, GetStyle(), dc, &own, static_cast<UINT>(GetState()), GetText(), GetAlpha());
  draw_icon(this, icon_, dc, icon_rect(iconx_, icony_, iconwidth_, iconheight_, width, height), false);
}

int duRadio::IsChecked() { return (GetState() & 0xFF00) != 0 ? 1 : 0; }
int duRadio::GetGroupId() { return groupid_; }
int duRadio::GetIconX() { return iconx_; }
void duRadio::SetIconX(int x) { iconx_ = x; }
int duRadio::GetIconY() { return icony_; }
void duRadio::SetIconY(int y) { icony_ = y; }
int duRadio::GetIconWidth() { return iconwidth_; }
void duRadio::SetIconWidth(int width) { iconwidth_ = width; }
int duRadio::GetIconHeight() { return iconheight_; }
void duRadio::SetIconHeight(int height) { iconheight_ = height; }
LPCWSTR duRadio::GetIcon() { return icon_; }
void duRadio::SetIcon(LPCWSTR icon) { duCopyName(icon_, DU_NAME_SIZE, icon); }
LPCWSTR duRadio::GetToolTip() { return tooltip_; }
void duRadio::SetToolTip(LPCWSTR tooltip) { duCopyName(tooltip_, DU_NAME_SIZE, tooltip); }
int duRadio::GetAutoSize() { return autosize_; }
void duRadio::SetAutoSize(int autosize) { autosize_ = autosize; }
int duRadio::GetFixLeft() { return fixleft_; }
void duRadio::SetFixLeft(int fixleft) { fixleft_ = fixleft; }
int duRadio::GetFixRight() { return fixright_; }
void duRadio::SetFixRight(int fixright) { fixright_ = fixright; }
void duRadio::SetGroupId(int groupid) { groupid_ = groupid; }
