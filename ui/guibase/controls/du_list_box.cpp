/*
 * Keeps a column of fixed-height text rows and derives hits, scrolling and painting from the row
 * index: row i starts at i times itemheight_ minus offset_. Mouse and key handlers move hover_ and
 * selected_, plain pointers to rows owned by items_, so removals must clear them too. Changes of
 * row count or list size go through UpdateScrollBar, which fits the optional bar and takes offset_
 * back from it. A press chooses the row that an earlier mouse move made the hover row.
 */
#include "ui/guibase/controls/du_list_box.h"

#include <algorithm>

#include "platform/user/input.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_style_base.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_list_box() { return new duListBox; }

const PluginClassRegistrar kListBox({"listbox", create_list_box, nullptr, nullptr});

constexpr UINT kFadeMs = 30;
constexpr int kFadeStep = 10;
constexpr int kTextStyleType = 2;

}  // namespace

duListBox::duListBox() = default;
duListBox::~duListBox() = default;

void duListBox::Destroy() { delete this; }

LPCWSTR duListBox::GetType() { return u"duListBox"; }

void duListBox::OnCreate() {
  AddProperty(u"vertscrollbar", DU_PROPERTY_STRING, vertscrollbar_);
  AddProperty(u"itemheight", DU_PROPERTY_LONG, &itemheight_);
  AddProperty(u"itemstyle", DU_PROPERTY_STYLEGROUP, itemstyle_);
  AddProperty(u"itemiconx", DU_PROPERTY_LONG, &itemiconx_);
  AddProperty(u"itemicony", DU_PROPERTY_LONG, &itemicony_);
  AddProperty(u"itemiconwidth", DU_PROPERTY_LONG, &itemiconwidth_);
  AddProperty(u"itemiconheight", DU_PROPERTY_LONG, &itemiconheight_);
  AddProperty(u"fade", DU_PROPERTY_BOOL, &fade_);
}

void duListBox::OnInit() {
  fade_timer_id_ = AllocTimerId();
  UpdateScrollBar();
}

void duListBox::Resize(const RECT* parent_rect) {
  duPlugin::Resize(parent_rect);
  UpdateScrollBar();
}

duScroll* duListBox::Bar() { return find_scroll_bar(this, vertscrollbar_); }

int duListBox::IndexOf(const duListBoxItem* item) const {
  if (item == nullptr) return -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

duListBoxItem* duListBox::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// Without a bar it returns at once and leaves offset_ and bar_shown_ as they were.
int duListBox::UpdateScrollBar() {
  duScroll* bar = Bar();
  if (bar == nullptr) return 0;
  // Count times height can exceed the int range, so the sum is 64-bit and clamped only when handed
  // to the bar.
  const int64_t content = int64_t{GetCount()} * itemheight_;
  RECT rect;
  GetRect(&rect);
  const int64_t list_height = int64_t{rect.bottom} - rect.top;
  if (content > list_height) {
    bar->SetVisible(1);
    bar->SetMaxPos(clamp_to_int(content));
    bar->SetPage(clamp_to_int(list_height));
    // Pulls the position back after rows were removed or the list grew: 10 rows of 20 in a list
    // 150 high allow at most 200 - 150 = 50, so a position of 80 becomes 50. offset_ has to be
    // read after this.
    if (bar->GetPos() > content - list_height) bar->SetPos(clamp_to_int(content - list_height));
    bar->Resize(nullptr);
    offset_ = bar->GetPos();
    bar_shown_ = 1;
  } else {
    bar->SetVisible(0);
    offset_ = 0;
    bar_shown_ = 0;
  }
  return 1;
}

int duListBox::GetCurSel() { return IndexOf(hover_selection_ != 0 ? hover_ : selected_); }

duListBoxItem* duListBox::SetCurSel(int index) {
  duListBoxItem* item = At(index);
  if (item == nullptr) return nullptr;
  if (hover_selection_ != 0) {
    hover_ = item;
  } else {
    selected_ = item;
  }
  return item;
}

int duListBox::GetCount() { return static_cast<int>(items_.size()); }

int duListBox::InsertItem(int index, LPCWSTR text, LPCWSTR icon) {
  if (index < -1 || index > GetCount()) return 0;
  auto item = std::make_unique<duListBoxItem>();
  // Copied once, so later changes of the list's attributes reach only rows inserted afterwards.
  item->iconx = itemiconx_;
  item->icony = itemicony_;
  item->iconwidth = itemiconwidth_;
  item->iconheight = itemiconheight_;
  if (icon != nullptr) item->icon = icon;
  if (text != nullptr) item->text = text;
  // An index equal to the count appends just as -1 does; -1 needs its own case because begin() - 1
  // is no valid position.
  items_.insert(index == -1 ? items_.end() : items_.begin() + index, std::move(item));
  UpdateScrollBar();
  return 1;
}

int duListBox::DeleteItem(int index) {
  duListBoxItem* item = At(index);
  if (item == nullptr) return 0;
  // erase frees the row, so pointers to it are dropped first. Pointers to other rows stay valid,
  // since the vector moves only the unique_ptrs and not the rows.
  if (hover_ == item) hover_ = nullptr;
  if (selected_ == item) selected_ = nullptr;
  items_.erase(items_.begin() + index);
  UpdateScrollBar();
  return 1;
}

int duListBox::DeleteAllItems() {
  items_.clear();
  hover_ = selected_ = nullptr;
  return UpdateScrollBar();
}

LPCWSTR duListBox::GetItemText(int index) {
  duListBoxItem* item = At(index);
  return item != nullptr ? item->text.c_str() : nullptr;
}

int duListBox::SetItemText(int index, LPCWSTR text) {
  duListBoxItem* item = At(index);
  if (item == nullptr) return 0;
  item->text = text != nullptr ? text : u"";
  return 1;
}

LPCWSTR duListBox::GetItemIcon(int index) {
  duListBoxItem* item = At(index);
  return item != nullptr ? item->icon.c_str() : nullptr;
}

int duListBox::SetItemIcon(int index, LPCWSTR icon) {
  duListBoxItem* item = At(index);
  if (item == nullptr) return 0;
  item->icon = icon != nullptr ? icon : u"";
  return 1;
}

// Makes the getter and setter of one icon field; the fallback is the list attribute that
// InsertItem copies into new rows.
#define DU_LISTBOX_ICON_FIELD(Name, field, fallback)          \
  int duListBox::Get##Name(int index) {                       \
    duListBoxItem* item = At(index);                          \
    return item != nullptr ? item->field : fallback;          \
  }                                                           \
  int duListBox::Set##Name(int index, int value) {            \
    duListBoxItem* item = At(index);                          \
    if (item == nullptr) return 0;                            \
    item->field = value;                                      \
    return 1;                                                 \
  }

DU_LISTBOX_ICON_FIELD(ItemIconX, iconx, itemiconx_)
DU_LISTBOX_ICON_FIELD(ItemIconY, icony, itemicony_)
DU_LISTBOX_ICON_FIELD(ItemIconWidth, iconwidth, itemiconwidth_)
DU_LISTBOX_ICON_FIELD(ItemIconHeight, iconheight, itemiconheight_)

#undef DU_LISTBOX_ICON_FIELD

int duListBox::IsItemDisable(int index) {
  duListBoxItem* item = At(index);
  return item != nullptr ? item->disable : 0;
}

int duListBox::SetItemDisable(int index, int flag) {
  duListBoxItem* item = At(index);
  if (item == nullptr) return 0;
  item->disable = flag;
  // Only the hover is dropped: a selected row that gets disabled stays selected, though it is
  // painted as disabled. In hover-selection mode this leaves no current selection, and GetCurSel
  // gives -1.
  if (flag != 0 && hover_ == item) hover_ = nullptr;
  return 1;
}

duPlugin* duListBox::GetVertScrollBar() { return vertscrollbar_[0] != 0 ? GetPluginByName(vertscrollbar_) : nullptr; }

void duListBox::SetVertScrollBar(LPCWSTR name) {
  if (name == nullptr) {
    vertscrollbar_[0] = 0;
  } else {
    duCopyName(vertscrollbar_, DU_NAME_SIZE, name);
  }
}

duListBoxItem* duListBox::RowAt(int x, int y) {
  // The height is 0 until it is set, and it is the divisor below.
  if (itemheight_ <= 0) return nullptr;
  RECT rect;
  GetRect(&rect);
  int64_t hit_width = int64_t{rect.right} - rect.left;
  duScroll* bar = Bar();
  if (bar != nullptr && bar->IsVisible() != 0) hit_width -= bar->GetWidth();
  const int64_t rx = int64_t{x} - rect.left;
  // With rows of 20 and offset_ 30, a point 15 below the list's top gives 45, and 45 / 20 is row
  // 2.
  const int64_t ry = int64_t{y} - rect.top + offset_;
  // A negative ry must be refused here, because division rounds toward zero and -5 / 20 would name
  // row 0.
  if (rx < 0 || rx >= hit_width || ry < 0) return nullptr;
  return At(clamp_to_int(ry / itemheight_));
}

void duListBox::StartFade() {
  if (fade_ != 0) {
    // A fade still running for the previous row starts over instead of carrying on, so each newly
    // hovered row begins transparent.
    fade_alpha_ = 0;
    Plugin_KillTimer(this, static_cast<UINT_PTR>(fade_timer_id_));
    Plugin_SetTimer(this, static_cast<UINT_PTR>(fade_timer_id_), kFadeMs);
  } else {
    fade_alpha_ = 255;
    Plugin_Redraw(this, 0);
  }
}

void duListBox::OnTimer(UINT id) {
  if (id != static_cast<UINT>(fade_timer_id_)) return;
  // From 0, 25 ticks reach 250 and the 26th is capped at 255, about 780 ms in all. The cap is what
  // lets the next line test for equality to stop the timer.
  fade_alpha_ = std::min(fade_alpha_ + kFadeStep, 255);
  if (fade_alpha_ == 255) Plugin_KillTimer(this, static_cast<UINT_PTR>(fade_timer_id_));
  Plugin_Redraw(this, 0);
}

void duListBox::OnMouseMove(int x, int y) {
  duListBoxItem* candidate = RowAt(x, y);
  // A point on no row leaves the highlight alone here; OnMouseLeave or a press clears it.
  if (candidate == nullptr || candidate == hover_) return;
  if (candidate->disable != 0) {
    hover_ = nullptr;
    Plugin_Redraw(this, 0);
    return;
  }
  hover_ = candidate;
  // The selected row is painted in its press look, which does not use fade_alpha_, so it needs no
  // fade.
  if (hover_ != selected_) StartFade();
  Plugin_Redraw(this, 0);
}

void duListBox::OnMouseLeave(int, int) {
  if (hover_ == nullptr) return;
  hover_ = nullptr;
  Plugin_Redraw(this, 0);
}

// A press where no row lies counts as a press with nothing hovered (the last hovered row would
// otherwise be chosen though the pointer is not on it).
void duListBox::OnMouseLDown(int x, int y) {
  if (RowAt(x, y) == nullptr) hover_ = nullptr;
  // Pressing with nothing hovered clears the selection: with row 2 selected, a press below the
  // last row reports (2, -1).
  if (hover_ == selected_) return;
  const int previous = IndexOf(selected_);
  selected_ = hover_;
  const int now = IndexOf(selected_);
  Plugin_Redraw(this, 0);
  // Comes last, with both indexes already worked out, so nothing here depends on what the handler
  // does to the rows.
  NotifyUser(DUM_LBSELCHANGED, previous, now);
}

void duListBox::OnMouseRDown(int, int) {
  if (hover_ != nullptr) NotifyUser(DUM_LBRBUTTONDOWN, IndexOf(hover_), 0);
}

void duListBox::OnMouseHover(int, int) {
  if (hover_ != nullptr) NotifyUser(DUM_LBHOVER, IndexOf(hover_), 0);
}

void duListBox::OnMouseDbClick(int, int) {
  if (hover_ != nullptr) NotifyUser(DUM_LBLBUTTONDBCLICK, IndexOf(hover_), 0);
}

void duListBox::OnMouseWheel(int keys, int delta, int x, int y) {
  duScroll* bar = Bar();
  if (bar != nullptr && bar_shown_ != 0) bar->OnMouseWheel(keys, delta, x, y);
}

void duListBox::OnKeyDown(UINT key, UINT, UINT) {
  if (items_.empty() || (key != VK_UP && key != VK_DOWN)) return;
  int index = GetCurSel();
  if (key == VK_UP) {
    --index;
  } else {
    DebugPrint(u"nSel :%d\n", index);
    ++index;
  }
  // With no selection the index starts at -1, so Up gives -2 and Down 0, and both end on row 0.
  // The test for an empty list above keeps the upper bound from being -1, which std::clamp does
  // not allow.
  index = std::clamp(index, 0, GetCount() - 1);
  SetCurSel(index);
  if (duScroll* bar = Bar()) {
    // Asks for the row at the top edge, then lets UpdateScrollBar limit that and refresh offset_:
    // row 9 of 10 at 20 pixels asks for 180, but a list 150 high gets 50.
    bar->SetPos(clamp_to_int(int64_t{index} * itemheight_));
    UpdateScrollBar();
  }
  if (hover_selection_ != 0) {
    StartFade();
  } else {
    // Otherwise the row last under the pointer would keep its highlight beside the row chosen by
    // key.
    hover_ = nullptr;
  }
  Plugin_Redraw(this, 0);
}

void duListBox::OnVScroll(int code, int position) {
  take_scroll_code(code, position, &offset_, true, [this] { Plugin_Redraw(this, 0); });
}

void duListBox::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const int width = rect.right - rect.left;
  // Painting starts at the element's own corner, whereas RowAt takes window coordinates and
  // subtracts the list's position.
  const RECT own{0, 0, width, rect.bottom - rect.top};
  DrawByStyle(this, GetStyle(), dc, &own, static_cast<UINT>(GetState()), GetText(), GetAlpha());
  auto* group = static_cast<duStyleGroup*>(GetResObj(itemstyle_, DU_RES_STYLEGROUP));
  if (group == nullptr) return;
  const int alpha = GetAlpha();
  for (size_t i = 0; i < items_.size(); ++i) {
    const duListBoxItem* item = items_[i].get();
    const int64_t top = int64_t{static_cast<int>(i)} * itemheight_ - offset_;
    if (top >= own.bottom || top + itemheight_ <= 0) continue;  // clipped away anyway
    const RECT row{0, clamp_to_int(top), width, clamp_to_int(top + itemheight_)};
    // The order ranks the looks: disabled wins over selected, and selected over hovered.
    if (item->disable != 0) {
      group->Draw(dc, &row, DU_STATE_DISABLE, item->text.c_str(), alpha);
    } else if (item == selected_) {
      group->Draw(dc, &row, DU_STATE_PRESS, item->text.c_str(), alpha);
    } else if (item == hover_) {
      // The styles are drawn one by one because they need different alphas: text keeps the
      // element's alpha and stays readable while the other styles fade in.
      for (int k = 0; k < group->GetCount(); ++k) {
        duStyleBase* style = group->GetStyle(k);
        if (style == nullptr || (style->GetState() & DU_STATE_OVER) == 0) continue;
        style->Draw(dc, &row, item->text.c_str(), style->GetStyleType() == kTextStyleType ? alpha : fade_alpha_);
      }
    } else {
      group->Draw(dc, &row, DU_STATE_NORMAL, item->text.c_str(), alpha);
    }
    auto* icon = static_cast<duImage*>(GetResObj(item->icon.c_str(), DU_RES_IMAGE));
    if (icon != nullptr) {
      // The icon's x and y count from the row's corner, and the whole image is scaled to the row's
      // icon size.
      DrawImageStretch(dc, item->iconx, clamp_to_int(top + item->icony), item->iconwidth, item->iconheight, icon, 0, 0,
                       icon->GetWidth(), icon->GetHeight(), alpha);
    }
  }
}
