#include "ui/guibase/core/du_scroll_container.h"

#include "shared/skin_events.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::find_scroll_bar;

namespace {

duPlugin* create_scroll_container() { return new duScrollContainer; }

const vexo::guibase::PluginClassRegistrar kScrollContainer({"scrollcontainer", create_scroll_container, nullptr,
                                                            nullptr});

// Whether a shown, live bar covers the client point.
bool on_shown_bar(duScroll* bar, int shown, int x, int y) {
  if (bar == nullptr || shown == 0) return false;
  RECT r;
  bar->GetRect(&r);
  return duRect(r).PtInRect(x, y);
}

}  // namespace

void duScrollContainer::Destroy() {
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duScrollContainer::GetType() { return u"duScrollContainer"; }

void duScrollContainer::OnCreate() {
  AddProperty(u"vertscrollbar", DU_PROPERTY_STRING, vert_bar_);
  AddProperty(u"horzscrollbar", DU_PROPERTY_STRING, horz_bar_);
  AddProperty(u"view", DU_PROPERTY_STRING, view_);
}

duPlugin* duScrollContainer::View() { return view_[0] != 0 ? GetPluginByName(view_) : nullptr; }

void duScrollContainer::OnInit() {
  if (duPlugin* view = View()) {
    view->SetHorzAnchor(3);
    view->SetVertAnchor(3);
    view->SetLeft(0);
    view->SetTop(0);
    view->Resize(nullptr);
  }
  UpdateScrollBars();
  Plugin_HookWindowMessage(this);
}

void duScrollContainer::Resize(const RECT* parent_rect) {
  duPlugin::Resize(parent_rect);
  RECT r;
  GetRect(&r);
  NotifyUser(DUM_SCROLLCONTAINERSIZE, int64_t{r.right} - r.left, int64_t{r.bottom} - r.top);
}

void duScrollContainer::DrawObject(HDC dc) { DrawOwnStyle(dc); }

void duScrollContainer::GetViewSize(int* width, int* height) {
  if (width == nullptr || height == nullptr) return;
  *width = *height = 0;
  duPlugin* view = View();
  if (view == nullptr) return;
  RECT r;
  view->GetRect(&r);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

int duScrollContainer::UpdateScrollBars() {
  int cx = 0;
  int cy = 0;
  GetViewSize(&cx, &cy);
  vexo::guibase::ScrollFit fit;
  if (!vexo::guibase::fit_named_bars(this, vert_bar_, horz_bar_, cx, cy, &fit)) return 0;
  horz_shown_ = fit.horz_shown;
  vert_shown_ = fit.vert_shown;
  horz_offset_ = fit.horz_pos;
  vert_offset_ = fit.vert_pos;
  if (duPlugin* view = View()) {
    view->SetLeft(-horz_offset_);
    view->Resize(nullptr);
    view->SetTop(-vert_offset_);
    view->Resize(nullptr);
  }
  return 1;
}

void duScrollContainer::OnVScroll(int code, int position) {
  vexo::guibase::take_scroll_code(code, position, &vert_offset_, true, [this, position] {
    if (duPlugin* view = View()) {
      view->SetTop(-position);
      view->Resize(nullptr);
    }
    Plugin_Redraw(this, 1);
  });
}

void duScrollContainer::OnHScroll(int code, int position) {
  vexo::guibase::take_scroll_code(code, position, &horz_offset_, false, [this, position] {
    if (duPlugin* view = View()) {
      view->SetLeft(-position);
      view->Resize(nullptr);
    }
    Plugin_Redraw(this, 1);
  });
}

LRESULT duScrollContainer::OnWindowMessage(HWND, UINT msg, WPARAM w, LPARAM l) {
  if (Plugin_IsVisible(this) == 0) {
    content_clicked_ = 0;
    return 0;
  }
  const duPoint point(l);
  if (msg == WM_LBUTTONDOWN) {
    RECT r;
    GetRect(&r);
    content_clicked_ = duRect(r).PtInRect(point.x, point.y) &&
                               !on_shown_bar(find_scroll_bar(this, vert_bar_), vert_shown_, point.x, point.y) &&
                               !on_shown_bar(find_scroll_bar(this, horz_bar_), horz_shown_, point.x, point.y)
                           ? 1
                           : 0;
  } else if (msg == WM_MOUSEWHEEL) {
    duScroll* vert = find_scroll_bar(this, vert_bar_);
    if (vert != nullptr && vert_shown_ != 0 && content_clicked_ != 0) {
      vert->OnMouseWheel(LOWORD(static_cast<uintptr_t>(w)), static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(w))),
                         point.x, point.y);
    }
  }
  return 0;
}

LPCWSTR duScrollContainer::GetHorzScrollBar() { return horz_bar_; }
LPCWSTR duScrollContainer::GetVertScrollBar() { return vert_bar_; }
LPCWSTR duScrollContainer::GetViewName() { return view_; }
void duScrollContainer::SetHorzScrollBar(LPCWSTR name) { duCopyName(horz_bar_, DU_NAME_SIZE, name); }
void duScrollContainer::SetVertScrollBar(LPCWSTR name) { duCopyName(vert_bar_, DU_NAME_SIZE, name); }
void duScrollContainer::SetViewName(LPCWSTR name) { duCopyName(view_, DU_NAME_SIZE, name); }
