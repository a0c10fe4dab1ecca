#include "ui/guibase/core/du_scroll_view.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/region.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::find_scroll_bar;

namespace {

duPlugin* create_scroll_view() { return new duScrollView; }

const vexo::guibase::PluginClassRegistrar kScrollView({"scrollview", create_scroll_view, nullptr, nullptr});

bool is_bar_named(duPlugin* child, const WCHAR* name) {
  return name[0] != 0 && _wcsicmp(child->GetName(), name) == 0;
}

}  // namespace

void duScrollView::Destroy() { delete this; }

LPCWSTR duScrollView::GetType() { return u"duScrollView"; }

void duScrollView::OnCreate() {
  AddProperty(u"vertscrollbar", DU_PROPERTY_STRING, vert_bar_);
  AddProperty(u"horzscrollbar", DU_PROPERTY_STRING, horz_bar_);
  AddProperty(u"image", DU_PROPERTY_IMAGE, image_);
}

void duScrollView::OnInit() {
  UpdateScrollBars();
  SetCached(1);
}

void duScrollView::Resize(const RECT* parent_rect) {
  duPlugin::Resize(parent_rect);
  UpdateScrollBars();
}

int duScrollView::UpdateScrollBars() {
  int cx = 0;
  int cy = 0;
  GetViewSize(&cx, &cy);
  vexo::guibase::ScrollFit fit;
  if (!vexo::guibase::fit_named_bars(this, vert_bar_, horz_bar_, cx, cy, &fit)) return 0;
  horz_shown_ = fit.horz_shown;
  vert_shown_ = fit.vert_shown;
  horz_offset_ = fit.horz_pos;
  vert_offset_ = fit.vert_pos;
  return 1;
}

void duScrollView::GetScrollOffset(POINT* offset) {
  if (offset != nullptr) *offset = POINT{horz_offset_, vert_offset_};
}

void duScrollView::GetViewRect(RECT* rect) {
  if (rect == nullptr) return;
  *rect = RECT{0, 0, 0, 0};
  duScroll* vert = find_scroll_bar(this, vert_bar_);
  duScroll* horz = find_scroll_bar(this, horz_bar_);
  if (vert == nullptr || horz == nullptr) return;
  RECT r;
  GetRect(&r);
  RECT vr;
  vert->GetRect(&vr);
  RECT hr;
  horz->GetRect(&hr);
  int64_t right = int64_t{r.right} - r.left;
  int64_t bottom = int64_t{r.bottom} - r.top;
  if (horz_shown_ != 0) bottom -= int64_t{hr.bottom} - hr.top;
  if (vert_shown_ != 0) right -= int64_t{vr.right} - vr.left;
  rect->right = static_cast<LONG>(std::clamp<int64_t>(right, 0, INT32_MAX));
  rect->bottom = static_cast<LONG>(std::clamp<int64_t>(bottom, 0, INT32_MAX));
}

void duScrollView::DrawObject(HDC dc) {
  RECT view;
  GetViewRect(&view);
  if (duRect(view).IsEmpty()) return;
  // The clip is in device coordinates; the element's own clip (its visible rectangle) stays in
  // force, so the view rectangle is cut by it and the element's clip comes back afterwards.
  POINT origin{0, 0};
  GetViewportOrgEx(dc, &origin);
  RECT before;
  const int had_clip = GetClipBox(dc, &before);
  const RECT cut{std::max(view.left, before.left), std::max(view.top, before.top), std::min(view.right, before.right),
                 std::min(view.bottom, before.bottom)};
  if (had_clip == ERROR || duRect(cut).IsEmpty()) return;
  HRGN clip = CreateRectRgn(cut.left + origin.x, cut.top + origin.y, cut.right + origin.x, cut.bottom + origin.y);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  SetViewportOrgEx(dc, origin.x - horz_offset_, origin.y - vert_offset_, nullptr);
  DrawView(dc);
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
  HRGN restore = CreateRectRgn(before.left + origin.x, before.top + origin.y, before.right + origin.x,
                               before.bottom + origin.y);
  SelectClipRgn(dc, restore);
  DeleteObject(restore);
}

void duScrollView::DrawView(HDC dc) {
  auto* image = static_cast<duImage*>(GetResObj(image_, DU_RES_IMAGE));
  if (image == nullptr) return;
  DrawImageNormal(dc, 0, 0, image->GetWidth(), image->GetHeight(), image, 0, 0, GetAlpha());
}

void duScrollView::GetViewSize(int* width, int* height) {
  if (width == nullptr || height == nullptr) return;
  auto* image = static_cast<duImage*>(GetResObj(image_, DU_RES_IMAGE));
  *width = image != nullptr ? image->GetWidth() : 0;
  *height = image != nullptr ? image->GetHeight() : 0;
}

POINT duScrollView::ToContent(int x, int y) {
  RECT r;
  GetRect(&r);
  return POINT{static_cast<LONG>(int64_t{x} + horz_offset_ - r.left),
               static_cast<LONG>(int64_t{y} + vert_offset_ - r.top)};
}

void duScrollView::OnMouseLDown(int x, int y) {
  const POINT p = ToContent(x, y);
  OnViewMouseLDown(p.x, p.y);
}

void duScrollView::OnMouseLUp(int x, int y) {
  const POINT p = ToContent(x, y);
  OnViewMouseLUp(p.x, p.y);
}

void duScrollView::OnMouseRDown(int x, int y) {
  const POINT p = ToContent(x, y);
  OnViewMouseRDown(p.x, p.y);
}

void duScrollView::OnMouseRUp(int x, int y) {
  const POINT p = ToContent(x, y);
  OnViewMouseRUp(p.x, p.y);
}

void duScrollView::OnMouseHover(int x, int y) {
  const POINT p = ToContent(x, y);
  OnViewMouseHover(p.x, p.y);
}

void duScrollView::OnMouseMove(int x, int y) {
  const POINT p = ToContent(x, y);
  OnViewMouseMove(p.x, p.y);
}

void duScrollView::OnMouseDbClick(int x, int y) {
  const POINT p = ToContent(x, y);
  OnViewMouseDbClick(p.x, p.y);
}

void duScrollView::OnMouseWheel(int keys, int delta, int x, int y) {
  duScroll* vert = find_scroll_bar(this, vert_bar_);
  if (vert == nullptr || vert_shown_ == 0 || IsFocus() == 0) return;
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(GetHwnd(), &cursor);
  RECT r;
  GetRect(&r);
  if (!duRect(r).PtInRect(cursor.x, cursor.y)) return;
  vert->OnMouseWheel(keys, delta, x, y);
}

void duScrollView::OnChildShow(duPlugin* child, int visible) {
  if (!vexo::guibase::is_live(child)) return;
  if (is_bar_named(child, vert_bar_)) DebugPrint(u"VertScrollBar Show[%d]\n", visible);
  if (is_bar_named(child, horz_bar_)) DebugPrint(u"HorzScrollBar Show[%d]\n", visible);
}

void duScrollView::OnVScroll(int code, int position) {
  vexo::guibase::take_scroll_code(code, position, &vert_offset_, true, [this] { Plugin_Redraw(this, 1); });
}

void duScrollView::OnHScroll(int code, int position) {
  vexo::guibase::take_scroll_code(code, position, &horz_offset_, false, [this] { Plugin_Redraw(this, 1); });
}

int duScrollView::OnSetCursor() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(GetHwnd(), &cursor);
  const POINT p = ToContent(cursor.x, cursor.y);
  if (OnViewSetCursor(p.x, p.y) != 0) return 1;
  return duPlugin::OnSetCursor();
}

LPCWSTR duScrollView::GetHorzScrollBar() { return horz_bar_; }
LPCWSTR duScrollView::GetVertScrollBar() { return vert_bar_; }
void duScrollView::SetHorzScrollBar(LPCWSTR name) { duCopyName(horz_bar_, DU_NAME_SIZE, name); }
void duScrollView::SetVertScrollBar(LPCWSTR name) { duCopyName(vert_bar_, DU_NAME_SIZE, name); }

void duScrollView::OnViewMouseLDown(int, int) {}
void duScrollView::OnViewMouseLUp(int, int) {}
void duScrollView::OnViewMouseRDown(int, int) {}
void duScrollView::OnViewMouseRUp(int, int) {}
void duScrollView::OnViewMouseHover(int, int) {}
void duScrollView::OnViewMouseMove(int, int) {}
void duScrollView::OnViewMouseDbClick(int, int) {}
int duScrollView::OnViewSetCursor(int, int) { return 0; }
