/*
 * Draws and operates a row of columns whose positions are recomputed at each use from the border,
 * column and separator widths. A mouse move outside a drag runs a hit test that picks a column to
 * hover or a separator band to resize, and the next press toggles the check box, presses the
 * column or starts a drag. The release sorts or ends the drag. Painting lays the columns out
 * unscrolled on an offscreen surface and applies the scroll offset when blending it. Mouse
 * handlers check is_live after notifying the host, since the control may be gone by then.
 */
#include "ui/guibase/controls/du_header_ctrl.h"

#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/du_list_ctrl.h"
#include "ui/guibase/controls/offscreen_surface.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_header_ctrl() { return new duHeaderCtrl; }

// Constructed during static initialisation, which ties the keyword to the factory without any
// explicit call.
const PluginClassRegistrar kHeaderCtrl({"headerctrl", create_header_ctrl, nullptr, nullptr});

// Rectangles that do not overlap give an inverted result, which empty() detects: a cell spanning 0
// to 50 and a box spanning 60 to 76 give left 60, right 50. Callers must therefore test the result
// before drawing with it.
RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void duHeaderCtrl::Destroy() { delete this; }

LPCWSTR duHeaderCtrl::GetType() { return u"duHeaderCtrl"; }

// Numbers and flags are registered by address and names by their character buffer, so the property
// type given here has to agree with the field behind it.
void duHeaderCtrl::OnCreate() {
  AddProperty(u"borderwidth", DU_PROPERTY_LONG, &borderwidth_);
  AddProperty(u"itemstyle", DU_PROPERTY_STYLEGROUP, itemstyle_);
  AddProperty(u"itemiconx", DU_PROPERTY_LONG, &itemiconx_);
  AddProperty(u"itemicony", DU_PROPERTY_LONG, &itemicony_);
  AddProperty(u"itemiconwidth", DU_PROPERTY_LONG, &itemiconwidth_);
  AddProperty(u"itemiconheight", DU_PROPERTY_LONG, &itemiconheight_);
  AddProperty(u"sortstyle", DU_PROPERTY_STYLEGROUP, sortstyle_);
  AddProperty(u"sortx", DU_PROPERTY_LONG, &sortx_);
  AddProperty(u"sorty", DU_PROPERTY_LONG, &sorty_);
  AddProperty(u"sortwidth", DU_PROPERTY_LONG, &sortwidth_);
  AddProperty(u"sortheight", DU_PROPERTY_LONG, &sortheight_);
  AddProperty(u"sepimage", DU_PROPERTY_IMAGE, sepimage_);
  AddProperty(u"sepwidth", DU_PROPERTY_LONG, &sepwidth_);
  AddProperty(u"showcheckbox", DU_PROPERTY_BOOL, &showcheckbox_);
  AddProperty(u"checkboxx", DU_PROPERTY_LONG, &checkboxx_);
  AddProperty(u"checkboxy", DU_PROPERTY_LONG, &checkboxy_);
  AddProperty(u"checkboxwidth", DU_PROPERTY_LONG, &checkboxwidth_);
  AddProperty(u"checkboxheight", DU_PROPERTY_LONG, &checkboxheight_);
  AddProperty(u"checkboximage", DU_PROPERTY_IMAGE, checkboximage_);
  AddProperty(u"listctrl", DU_PROPERTY_STRING, listctrl_);
}

void duHeaderCtrl::OnInit() {}

int duHeaderCtrl::InsertItem(int index, LPCWSTR caption, int size_mode, int size_value, LPCWSTR icon) {
  const int count = GetCount();
  // An index equal to count is accepted and appends, just as -1 does.
  if (index != -1 && (index < 0 || index > count)) return 0;
  auto column = std::make_unique<duHeaderColumn>();
  column->size_mode = size_mode;
  column->size_value = size_value;
  // With any other mode the column starts at width 0 and stays there until SetItemWidth or a drag
  // gives it one.
  column->width = size_mode == 0 ? size_value : 0;
  column->caption = caption != nullptr ? caption : u"";
  column->icon = icon != nullptr ? icon : u"";
  // The vector holds pointers, so shifting its elements leaves the column objects where they are
  // and hover_ stays valid across an insertion.
  columns_.insert(columns_.begin() + (index == -1 ? count : index), std::move(column));
  return 1;
}

int duHeaderCtrl::GetCount() { return static_cast<int>(columns_.size()); }

// A separator counts after the last column too. Border 1, separator 4 and widths 100 and 50 give 2
// + 104 + 54 = 160. The sum runs in 64 bits so that large widths are clamped at the end instead of
// overflowing.
int duHeaderCtrl::GetTotalWidth() {
  if (columns_.empty()) return 0;
  int64_t total = int64_t{2} * borderwidth_;
  for (const auto& column : columns_) total += int64_t{column->width} + sepwidth_;
  return clamp_to_int(total);
}

int duHeaderCtrl::GetScrollX() { return scroll_x_; }
void duHeaderCtrl::SetScrollX(int x) { scroll_x_ = x; }
int duHeaderCtrl::GetCheckState() { return check_state_; }
void duHeaderCtrl::SetCheckState(int state) { check_state_ = state; }

const duHeaderColumn* duHeaderCtrl::column(int index) const {
  return index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[index].get() : nullptr;
}

// Searches by address because hover is kept as a pointer. With nothing hovered no entry matches,
// as columns_ holds no null pointers, and the result is -1.
int duHeaderCtrl::hover_index() const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].get() == hover_) return static_cast<int>(i);
  }
  return -1;
}

int duHeaderCtrl::GetItemWidth(int index) {
  const duHeaderColumn* c = column(index);
  return c != nullptr ? c->width : 0;
}

void duHeaderCtrl::SetItemWidth(int index, int width) {
  if (column(index) == nullptr) return;
  // A negative width would make every later column and the content width run backwards.
  columns_[index]->width = std::max(width, 0);
  // The list gets the stored width, not the argument, so a call with -5 reports 0. Without a list
  // the width is still kept.
  if (duListCtrl* list = ListCtrl()) list->OnHeaderItemWidth(index, columns_[index]->width);
}

// The pointer refers to the column's own string and lasts only until that caption changes. Null
// means a bad index, while a column without a caption yields an empty string.
LPCWSTR duHeaderCtrl::GetItemText(int index) {
  const duHeaderColumn* c = column(index);
  return c != nullptr ? c->caption.c_str() : nullptr;
}

void duHeaderCtrl::SetItemText(int index, LPCWSTR text) {
  if (column(index) != nullptr) columns_[index]->caption = text != nullptr ? text : u"";
}

LPCWSTR duHeaderCtrl::GetItemIcon(int index) {
  const duHeaderColumn* c = column(index);
  return c != nullptr ? c->icon.c_str() : nullptr;
}

void duHeaderCtrl::SetItemIcon(int index, LPCWSTR icon) {
  if (column(index) != nullptr) columns_[index]->icon = icon != nullptr ? icon : u"";
}

int duHeaderCtrl::GetSepWidth() { return sepwidth_; }
void duHeaderCtrl::SetSepWidth(int width) { sepwidth_ = width; }
LPCWSTR duHeaderCtrl::GetSepImage() { return sepimage_; }
void duHeaderCtrl::SetSepImage(LPCWSTR image) { duCopyName(sepimage_, DU_NAME_SIZE, image); }
LPCWSTR duHeaderCtrl::GetListCtrl() { return listctrl_; }
void duHeaderCtrl::SetListCtrl(LPCWSTR name) { duCopyName(listctrl_, DU_NAME_SIZE, name); }
int duHeaderCtrl::GetBorderWidth() { return borderwidth_; }
void duHeaderCtrl::SetBorderWidth(int width) { borderwidth_ = width; }
LPCWSTR duHeaderCtrl::GetItemStyle() { return itemstyle_; }
void duHeaderCtrl::SetItemStyle(LPCWSTR style) { duCopyName(itemstyle_, DU_NAME_SIZE, style); }
int duHeaderCtrl::GetItemIconX() { return itemiconx_; }
void duHeaderCtrl::SetItemIconX(int value) { itemiconx_ = value; }
int duHeaderCtrl::GetItemIconY() { return itemicony_; }
void duHeaderCtrl::SetItemIconY(int value) { itemicony_ = value; }
int duHeaderCtrl::GetItemIconWidth() { return itemiconwidth_; }
void duHeaderCtrl::SetItemIconWidth(int value) { itemiconwidth_ = value; }
int duHeaderCtrl::GetItemIconHeight() { return itemiconheight_; }
void duHeaderCtrl::SetItemIconHeight(int value) { itemiconheight_ = value; }
LPCWSTR duHeaderCtrl::GetSortStyle() { return sortstyle_; }
void duHeaderCtrl::SetSortStyle(LPCWSTR style) { duCopyName(sortstyle_, DU_NAME_SIZE, style); }
int duHeaderCtrl::GetSortX() { return sortx_; }
void duHeaderCtrl::SetSortX(int value) { sortx_ = value; }
int duHeaderCtrl::GetSortY() { return sorty_; }
void duHeaderCtrl::SetSortY(int value) { sorty_ = value; }
int duHeaderCtrl::GetSortWidth() { return sortwidth_; }
void duHeaderCtrl::SetSortWidth(int value) { sortwidth_ = value; }
int duHeaderCtrl::GetSortHeight() { return sortheight_; }
void duHeaderCtrl::SetSortHeight(int value) { sortheight_ = value; }
LPCWSTR duHeaderCtrl::GetCheckBoxImage() { return checkboximage_; }
void duHeaderCtrl::SetCheckBoxImage(LPCWSTR image) { duCopyName(checkboximage_, DU_NAME_SIZE, image); }
int duHeaderCtrl::IsShowCheckBox() { return showcheckbox_; }
void duHeaderCtrl::SetShowCheckBox(int show) { showcheckbox_ = show; }
int duHeaderCtrl::GetCheckBoxX() { return checkboxx_; }
void duHeaderCtrl::SetCheckBoxX(int value) { checkboxx_ = value; }
int duHeaderCtrl::GetCheckBoxY() { return checkboxy_; }
void duHeaderCtrl::SetCheckBoxY(int value) { checkboxy_ = value; }
int duHeaderCtrl::GetCheckBoxWidth() { return checkboxwidth_; }
void duHeaderCtrl::SetCheckBoxWidth(int value) { checkboxwidth_ = value; }
int duHeaderCtrl::GetCheckBoxHeight() { return checkboxheight_; }
void duHeaderCtrl::SetCheckBoxHeight(int value) { checkboxheight_ = value; }

// An unknown name and a plugin of another type both come out as null, so callers need just one
// test.
duListCtrl* duHeaderCtrl::ListCtrl() { return dynamic_cast<duListCtrl*>(GetPluginByName(listctrl_)); }

int duHeaderCtrl::ColumnLeft(int index) const {
  int64_t left = borderwidth_;
  for (int i = 0; i < index; ++i) left += int64_t{columns_[i]->width} + sepwidth_;
  return clamp_to_int(left);
}

// Works in content coordinates, adding the scroll offset to the client x. Ranges include their
// left edge and exclude their right: with border 1, width 100 and separator 4, the cell covers 1
// to 100, its band 101 to 104, and the next column starts at 105. A column of width 0 has no cell,
// but its band can still be hit, so it can be dragged open again.
duHeaderCtrl::Hit duHeaderCtrl::HitTest(int x, int y) {
  Hit hit;
  RECT r;
  GetRect(&r);
  if (!duRect(r).PtInRect(x, y)) return hit;
  const int64_t cx = int64_t{x} - r.left + scroll_x_;
  int64_t left = borderwidth_;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const int64_t right = left + columns_[i]->width;
    if (cx >= left && cx < right) {
      hit.cell = static_cast<int>(i);
      return hit;
    }
    if (cx >= right && cx < right + sepwidth_) {
      hit.band = static_cast<int>(i);
      return hit;
    }
    left = right + sepwidth_;
  }
  return hit;
}

// Returns early for an unchanged column, which avoids a redraw on every mouse move and keeps a
// pressed column pressed while the pointer moves inside it.
void duHeaderCtrl::SetHover(duHeaderColumn* column) {
  if (column == hover_) return;
  if (hover_ != nullptr) hover_->state = DU_STATE_NORMAL;
  hover_ = column;
  if (hover_ != nullptr) hover_->state = DU_STATE_OVER;
  Plugin_Redraw(this, 1);
}

void duHeaderCtrl::TrackHover(int x, int y) {
  const Hit hit = HitTest(x, y);
  if (hit.cell >= 0) {
    SetHover(columns_[hit.cell].get());
    resize_candidate_ = -1;
  } else if (hit.band >= 0) {
    // Hover has to be cleared here, because OnMouseLDown starts a drag only when no column is
    // hovered.
    SetHover(nullptr);
    resize_candidate_ = hit.band;
  } else {
    // Over the border or past the last column: a press here must not drag a separator the
    // pointer left long ago.
    resize_candidate_ = -1;
  }
}

void duHeaderCtrl::OnMouseMove(int x, int y) {
  // Hover tracking is suspended during a drag, so resize_candidate_ keeps naming the same column
  // even when the pointer crosses others.
  if (dragging_ != 0) {
    Drag(x);
    return;
  }
  TrackHover(x, y);
}

void duHeaderCtrl::Drag(int x) {
  duListCtrl* list = ListCtrl();
  if (list == nullptr || column(resize_candidate_) == nullptr) return;
  // Measured from the width and pointer position at the press, not from the previous move, so
  // rounding or clamping in one step does not build up in the next.
  int64_t width = int64_t{drag_start_width_} + x - drag_start_.x;
  if (width < 1) width = 0;
  RECT r;
  GetRect(&r);
  const int64_t header_width = int64_t{r.right} - r.left;
  if (scroll_x_ != 0 && scroll_x_ + header_width >= GetTotalWidth() && x < drag_start_.x) {
    // The header shows its end: the scrolled-out part is taken out of the column instead, so
    // the column's right edge stays under the pointer.
    width = std::max<int64_t>(width - scroll_x_, 0);
    // The starting width drops by the same amount, so later moves continue from the new layout.
    // With start width 200, scroll 50 and the pointer 10 to the left, the width becomes 190 - 50 =
    // 140 and the start width 150; one more pixel left then gives 139.
    drag_start_width_ = std::max(drag_start_width_ - scroll_x_, 0);
    scroll_x_ = 0;
    columns_[resize_candidate_]->width = clamp_to_int(width);
    list->SetScrollX(0);
    // The list's scroll call may have destroyed either control, and both are used again below.
    if (!is_live(this) || !is_live(list)) return;
  }
  columns_[resize_candidate_]->width = clamp_to_int(width);
  list->OnHeaderItemWidth(resize_candidate_, columns_[resize_candidate_]->width);
  if (is_live(this)) Plugin_Redraw(this, 1);
}

void duHeaderCtrl::OnMouseLDown(int x, int y) {
  if (hover_ == nullptr) {
    if (column(resize_candidate_) == nullptr) return;
    dragging_ = 1;
    drag_start_ = POINT{x, y};
    drag_start_width_ = columns_[resize_candidate_]->width;
    // Capture keeps moves and the release coming here when the pointer leaves the header in
    // mid-drag.
    Plugin_SetCapture(this);
    return;
  }
  RECT r;
  GetRect(&r);
  const int64_t cx = int64_t{x} - r.left + scroll_x_;
  const int64_t cy = int64_t{y} - r.top;
  // The first column starts at the border width in content coordinates, so the box is found there
  // however far the header is scrolled.
  const int64_t box_left = int64_t{borderwidth_} + checkboxx_;
  const bool in_box = showcheckbox_ != 0 && hover_ == columns_.front().get() && cx >= box_left && cx < box_left + checkboxwidth_ &&
                      cy >= checkboxy_ && cy < int64_t{checkboxy_} + checkboxheight_;
  if (in_box) {
    // State 1 becomes 2 and every other state, including 3, becomes 1, so a click never produces
    // 3. This branch does not set the press state that OnMouseLUp requires, and so does not itself
    // lead to a sort.
    check_state_ = check_state_ == 1 ? 2 : 1;
    NotifyUser(DUM_HEADERCKCLICK, check_state_, 0);
    if (!is_live(this)) return;
  } else {
    hover_->state = DU_STATE_PRESS;
  }
  Plugin_Redraw(this, 1);
}

void duHeaderCtrl::OnMouseLUp(int, int) {
  if (dragging_ != 0) {
    dragging_ = 0;
    Plugin_ReleaseCapture(this);
    return;
  }
  if (hover_ == nullptr || hover_->state != DU_STATE_PRESS) return;
  const int index = hover_index();
  // A column that loses the sort flips its direction now, and regaining the sort later does not
  // flip it. If A was sorted with direction 0, a click on B leaves A at 1, and the next click on A
  // reports 1, as a second click in a row would have.
  for (auto& other : columns_) {
    if (other.get() == hover_ || other->sorted == 0) continue;
    other->sort_direction = other->sort_direction != 0 ? 0 : 1;
    other->sorted = 0;
  }
  if (hover_->sorted != 0) {
    hover_->sort_direction = hover_->sort_direction != 0 ? 0 : 1;
  } else {
    hover_->sorted = 1;
  }
  // The handler may change hover_, so the pressed column is remembered and its state reset only if
  // it is still the hovered one.
  duHeaderColumn* pressed = hover_;
  NotifyUser(DUM_HEADERSORT, index, pressed->sort_direction);
  if (!is_live(this)) return;
  if (hover_ == pressed) pressed->state = DU_STATE_NORMAL;
  Plugin_Redraw(this, 1);
}

void duHeaderCtrl::OnMouseLeave(int, int) {
  if (hover_ != nullptr) hover_->state = DU_STATE_NORMAL;
  hover_ = nullptr;
  Plugin_Redraw(this, 1);
}

int duHeaderCtrl::OnSetCursor() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // HitTest expects the client coordinates that mouse events carry, whereas GetCursorPos reports
  // screen coordinates.
  ScreenToClient(GetHwnd(), &cursor);
  if (HitTest(cursor.x, cursor.y).band < 0) return duPlugin::OnSetCursor();
  ::SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
  return 1;
}

// Takes the column's unscrolled left edge on the surface. Icon, sort mark and check box are each
// clipped to the cell, so a narrow column does not paint over its neighbour. Without an item style
// none of them is drawn.
void duHeaderCtrl::DrawColumn(HDC dc, int index, int left, int height) {
  const duHeaderColumn& c = *columns_[index];
  const RECT cell{left, 0, clamp_to_int(int64_t{left} + c.width), height};
  auto* item_style = static_cast<duStyleGroup*>(GetResObj(itemstyle_, DU_RES_STYLEGROUP));
  if (item_style == nullptr) return;
  item_style->Draw(dc, &cell, static_cast<UINT>(c.state), c.caption.c_str(), GetAlpha());
  if (auto* icon = static_cast<duImage*>(GetResObj(c.icon.c_str(), DU_RES_IMAGE))) {
    const RECT box = intersect(cell, RECT{left + itemiconx_, itemicony_, left + itemiconx_ + itemiconwidth_,
                                          itemicony_ + itemiconheight_});
    if (!empty(box)) {
      DrawImageNormal(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, icon, 0, 0, GetAlpha());
    }
  }
  auto* sort_style = static_cast<duStyleGroup*>(GetResObj(sortstyle_, DU_RES_STYLEGROUP));
  if (sort_style != nullptr && c.sorted != 0) {
    // A negative sortx_ counts from the right edge, so the mark follows it on a resize: in a cell
    // from 100 to 200, -20 puts the mark at 180.
    const int sort_left = sortx_ >= 0 ? left + sortx_ : cell.right + sortx_;
    const RECT box = intersect(cell, RECT{sort_left, sorty_, sort_left + sortwidth_, sorty_ + sortheight_});
    if (!empty(box)) {
      sort_style->Draw(dc, &box, c.sort_direction != 0 ? DU_STATE_NORMAL : DU_STATE_CHECKED, nullptr, GetAlpha());
    }
  }
  auto* check = static_cast<duImage*>(GetResObj(checkboximage_, DU_RES_IMAGE));
  if (index == 0 && showcheckbox_ != 0 && check != nullptr) {
    // States 1, 2 and 3 select frames 0, 1 and 2, and any other value falls back to frame 0. The
    // source x below adds whatever clipping removed on the left: state 2, box width 16 and
    // checkboxx_ -4 read from 16 + 4 = 20.
    const int frame = check_state_ == 2 ? 1 : check_state_ == 3 ? 2 : 0;
    const RECT box = intersect(cell, RECT{left + checkboxx_, checkboxy_, left + checkboxx_ + checkboxwidth_,
                                          checkboxy_ + checkboxheight_});
    if (!empty(box)) {
      DrawImageNormal(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, check,
                      frame * checkboxwidth_ + (box.left - left - checkboxx_), box.top - checkboxy_, GetAlpha());
    }
  }
}

void duHeaderCtrl::DrawObject(HDC dc) {
  RECT r;
  GetRect(&r);
  const int height = r.bottom - r.top;
  DrawOwnStyle(dc);
  const int total = GetTotalWidth();
  OffscreenSurface surface(total, height);
  if (!surface.ok()) return;
  if (auto* own = static_cast<duStyleGroup*>(GetResObj(GetStyle(), DU_RES_STYLEGROUP))) {
    const RECT content{0, 0, total, height};
    // The control's own style is painted here across the content width, so it scrolls along with
    // the columns.
    own->Draw(surface.dc(), &content, static_cast<UINT>(GetState()), GetText(), GetAlpha());
  }
  auto* sep = static_cast<duImage*>(GetResObj(sepimage_, DU_RES_IMAGE));
  // These steps must match HitTest and GetTotalWidth, otherwise the bands drawn and the bands that
  // react to the mouse drift apart.
  int left = borderwidth_;
  for (int i = 0; i < GetCount(); ++i) {
    DrawColumn(surface.dc(), i, left, height);
    const int right = clamp_to_int(int64_t{left} + columns_[i]->width);
    if (sep != nullptr) DrawImageNormal(surface.dc(), right, 0, sepwidth_, height, sep, 0, 0, GetAlpha());
    left = clamp_to_int(int64_t{right} + sepwidth_);
  }
  surface.BlendOnto(dc, 0, 0, scroll_x_, total - scroll_x_);
}
