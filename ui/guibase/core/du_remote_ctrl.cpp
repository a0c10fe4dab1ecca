#include "ui/guibase/core/du_remote_ctrl.h"

#include <algorithm>

#include "shared/skin_events.h"
#include "ui/guibase/core/du_hwnd_obj.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::find_scroll_bar;

namespace {

duPlugin* create_remote_ctrl() { return new duRemoteCtrl; }

const vexo::guibase::PluginClassRegistrar kRemoteCtrl({"remotectrl", create_remote_ctrl, nullptr, nullptr});

// Range, page and a position within 0 .. content - window; the bar placed and redrawn. Returns
// the bar's position.
int fit(duScroll* bar, int content, int window) {
  bar->SetMaxPos(content);
  bar->SetPage(window);
  const int end = std::max(0, content - window);
  bar->SetPos(std::clamp(bar->GetPos(), 0, end));
  bar->Resize(nullptr);
  Plugin_Redraw(bar, 1);
  return bar->GetPos();
}

}  // namespace

void duRemoteCtrl::Destroy() { delete this; }

LPCWSTR duRemoteCtrl::GetType() { return u"duRemoteCtrl"; }

void duRemoteCtrl::OnCreate() {
  AddProperty(u"vertscrollbar", DU_PROPERTY_STRING, vert_bar_);
  AddProperty(u"horzscrollbar", DU_PROPERTY_STRING, horz_bar_);
  AddProperty(u"hwndobj", DU_PROPERTY_STRING, hwnd_obj_);
}

void duRemoteCtrl::OnInit() {}

void duRemoteCtrl::DrawObject(HDC dc) { DrawOwnStyle(dc); }

void duRemoteCtrl::Resize(const RECT* parent_rect) {
  duPlugin::Resize(parent_rect);
  SetContentSize(content_width_, content_height_);
}

LRESULT duRemoteCtrl::SetContentSize(int width, int height) {
  content_width_ = std::max(width, 0);
  content_height_ = std::max(height, 0);
  RECT window{0, 0, 0, 0};
  duPlugin* holder = hwnd_obj_[0] != 0 ? GetPluginByName(hwnd_obj_) : nullptr;
  HWND hosted = vexo::guibase::hosted_window(holder);
  if (IsWindow(hosted)) GetWindowRect(hosted, &window);
  if (duScroll* horz = find_scroll_bar(this, horz_bar_)) {
    horz_pos_ = fit(horz, content_width_, window.right - window.left);
  }
  if (duScroll* vert = find_scroll_bar(this, vert_bar_)) {
    vert_pos_ = fit(vert, content_height_, window.bottom - window.top);
  }
  return Report();
}

void duRemoteCtrl::OnVScroll(int code, int position) {
  vexo::guibase::take_scroll_code(code, position, &vert_pos_, false, [this] { Report(); });
}

void duRemoteCtrl::OnHScroll(int code, int position) {
  vexo::guibase::take_scroll_code(code, position, &horz_pos_, false, [this] { Report(); });
}

LRESULT duRemoteCtrl::Report() { return NotifyUser(DUM_REMOTECTRLSCROLL, horz_pos_, vert_pos_); }

LPCWSTR duRemoteCtrl::GetHorzScrollBar() { return horz_bar_; }
void duRemoteCtrl::SetHorzScrollBar(LPCWSTR name) { duCopyName(horz_bar_, DU_NAME_SIZE, name); }
LPCWSTR duRemoteCtrl::GetVertScrollBar() { return vert_bar_; }
void duRemoteCtrl::SetVertScrollBar(LPCWSTR name) { duCopyName(vert_bar_, DU_NAME_SIZE, name); }
LPCWSTR duRemoteCtrl::GetHwndObjName() { return hwnd_obj_; }
void duRemoteCtrl::SetHwndObjName(LPCWSTR name) { duCopyName(hwnd_obj_, DU_NAME_SIZE, name); }
int duRemoteCtrl::GetContentWidth() { return content_width_; }
int duRemoteCtrl::GetContentHeight() { return content_height_; }
