/*
 * Stacks the visible child elements as rows and paints their normal, hover, press and selected
 * looks. Input comes from a window message hook, set in OnInit and removed in Destroy, so
 * OnWindowMessage checks visibility and position itself. hover_, pressed_ and selected_ point to
 * children; OnChildDelete clears them, and is_live is asked again after notifications, whose
 * handlers may delete a row or the list itself. Layout runs in two steps: StackRows sets
 * unscrolled tops and offset_, then Resize places the rows shifted by that offset.
 */
#include "ui/guibase/controls/du_list_box_ex.h"

#include <algorithm>

#include "platform/user/input.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/ascii.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/scroll_step.h"
#include "ui/guibase/core/xml_readers.h"
#include "platform/text/text.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_list_box_ex() { return new duListBoxEx; }

const PluginClassRegistrar kListBoxEx({"listboxex", create_list_box_ex, nullptr, nullptr});

constexpr int kPlainOffset = 3;

}  // namespace

void duListBoxEx::Destroy() {
  // The hook holds this element, so it has to go before the memory does.
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duListBoxEx::GetType() { return u"duListBoxEx"; }

void duListBoxEx::OnCreate() {
  AddProperty(u"itemstyle", DU_PROPERTY_STYLEGROUP, itemstyle_);
  AddProperty(u"vertscrollbar", DU_PROPERTY_STRING, vertscrollbar_);
}

bool duListBoxEx::IsRow(duPlugin* child) {
  // Leaves out every child of type scrollbar, in any letter case, and not just the one named by
  // vertscrollbar_.
  return child->IsVisible() != 0 && _wcsicmp(child->GetTypeName(), u"scrollbar") != 0;
}

duScroll* duListBoxEx::Bar() { return find_scroll_bar(this, vertscrollbar_); }

// Gives each row a top equal to the heights before it: rows of 20, 30 and 25 get tops 0, 20 and
// 50, and the sum returned is 75. In a list 60 high the bar's position is then held to at most 15.
int64_t duListBoxEx::StackRows() {
  int64_t sum = 0;
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!IsRow(child)) continue;
    child->SetTop(clamp_to_int(sum));
    child->SetHorzAnchor(kPlainOffset);
    child->SetVertAnchor(kPlainOffset);
    sum += child->GetHeight();
  }
  if (duScroll* bar = Bar()) {
    RECT rect;
    GetRect(&rect);
    const int64_t height = int64_t{rect.bottom} - rect.top;
    if (height < sum) {
      bar->SetVisible(1);
      if (bar->GetPos() > sum - height) bar->SetPos(clamp_to_int(sum - height));
      bar->SetMaxPos(clamp_to_int(sum));
      bar->SetPage(clamp_to_int(height));
    } else {
      bar->SetVisible(0);
      // Reset as well as hidden, because offset_ is read from the bar below in both cases.
      bar->SetPos(0);
    }
    offset_ = bar->GetPos();
  }
  return sum;
}

void duListBoxEx::RefreshLayout() {
  // Needed for a list without a bar: Resize stacks the rows itself only when it finds one.
  StackRows();
  Resize(nullptr);
}

void duListBoxEx::Resize(const RECT* parent_rect) {
  // Has to come first, since StackRows measures the list's new rectangle.
  PlaceSelf(parent_rect);
  duScroll* bar = Bar();
  if (bar == nullptr) {
    for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) child->Resize(nullptr);
    return;
  }
  StackRows();
  RECT rect;
  GetRect(&rect);
  const int width = rect.right - rect.left;
  RECT moved = rect;
  const bool shown = bar->IsVisible() != 0;
  if (shown) {
    // Rows scroll by getting a parent rectangle moved up: a list at 100 with offset_ 30 passes 70,
    // while the rows' own tops stay unscrolled.
    moved.top = clamp_to_int(int64_t{rect.top} - offset_);
    moved.bottom = clamp_to_int(int64_t{rect.bottom} - offset_);
  }
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child == bar || !IsRow(child)) continue;
    child->SetWidth(shown ? width - bar->GetWidth() : width);
    child->Resize(&moved);
  }
  // Resized apart from the rows, so that it does not move with the scrolled rectangle.
  bar->Resize(nullptr);
}

void duListBoxEx::OnChildShow(duPlugin*, int) { RefreshLayout(); }

void duListBoxEx::OnVScroll(int code, int position) {
  take_scroll_code(code, position, &offset_, true, [this] {
    RefreshLayout();
    Plugin_Redraw(this, 0);
  });
}

void duListBoxEx::OnChildDelete(duPlugin* child) {
  // The pointers are only compared with the child, not followed.
  if (hover_ == child) hover_ = nullptr;
  if (pressed_ == child) pressed_ = nullptr;
  if (selected_ == child) selected_ = nullptr;
}

void duListBoxEx::OnInit() {
  // Done before the layout, which copies the bar's position into offset_.
  if (duScroll* bar = Bar()) bar->SetPos(0);
  RefreshLayout();
  Plugin_HookWindowMessage(this);
}

bool duListBoxEx::Inside(int x, int y) {
  RECT rect;
  GetRect(&rect);
  return duRect(rect).PtInRect(x, y);
}

// Does not test the list's own bounds, so a row scrolled out of view can match; OnMouseMoveMessage
// asks Inside first.
duPlugin* duListBoxEx::RowAt(int x, int y) {
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!IsRow(child)) continue;
    RECT rect;
    child->GetRect(&rect);
    if (duRect(rect).PtInRect(x, y)) return child;
  }
  return nullptr;
}

void duListBoxEx::DropDeadHover() {
  if (!is_live(hover_)) hover_ = nullptr;
}

void duListBoxEx::OnMouseMoveMessage(int x, int y) {
  if (!Inside(x, y)) {
    if (hover_ != nullptr) {
      hover_ = nullptr;
      Plugin_Redraw(this, 0);
    }
    return;
  }
  duPlugin* row = RowAt(x, y);
  if (row == hover_) return;
  if (row != nullptr) {
    hover_ = row;
    // A press belongs to the row it began on, so moving to another row drops it.
    pressed_ = nullptr;
    Plugin_Redraw(this, 0);
  } else {
    const bool had = hover_ != nullptr;
    hover_ = pressed_ = nullptr;
    if (had) Plugin_Redraw(this, 0);
  }
}

// Up and Down: the previous or next row becomes the selection; when it lies outside the list the
// bar wheels it into view (at least one notch, whatever the bar's step).
void duListBoxEx::KeyMove(bool down, LPARAM l) {
  // The arrow keys move from an existing selection; until a row is selected they do nothing.
  if (!is_live(selected_)) return;
  duPlugin* next = selected_;
  do {
    next = down ? next->GetNextSibling() : next->GetPrevSibling();
  } while (next != nullptr && !IsRow(next));
  if (next == nullptr) return;
  RECT list;
  GetRect(&list);
  RECT row;
  next->GetRect(&row);
  int64_t amount = 0;
  if (!down && row.top < list.top) {
    // Positive amounts wheel up, negative ones down. A row 20 high that starts 50 above the list
    // gives max(50, 20) = 50; one past the bottom gives -20, however far below it lies.
    amount = std::max<int64_t>(int64_t{list.top} - row.top, int64_t{row.bottom} - row.top);
  } else if (down && (row.bottom > list.bottom || row.top > list.bottom)) {
    amount = -(int64_t{row.bottom} - row.top);
  }
  if (amount != 0) {
    if (duScroll* bar = Bar()) wheel_bar_by(bar, clamp_to_int(amount), l);
    if (!is_live(this) || !is_live(next)) return;
  }
  duPlugin* previous = selected_;
  // Sent while selected_ still names the old row, so a handler that asks GetSelectedItem gets the
  // previous one.
  NotifyUser(DUM_LBEXKEYSELCHANGED, reinterpret_cast<intptr_t>(previous), reinterpret_cast<intptr_t>(next));
  // The handler may have deleted the list, and storing selected_ would then write to freed memory.
  if (!is_live(this)) return;
  selected_ = is_live(next) ? next : nullptr;
  Plugin_Redraw(this, 0);
}

LRESULT duListBoxEx::OnWindowMessage(HWND, UINT msg, WPARAM w, LPARAM l) {
  if (!visible_with_ancestors(this)) {
    // A hidden list gives up the wheel and the arrow keys until a row is pressed again or
    // SetActive turns them on.
    active_ = 0;
    return 0;
  }
  const int x = GET_X_LPARAM(l);
  const int y = GET_Y_LPARAM(l);
  switch (msg) {
    case WM_MOUSEMOVE:
      OnMouseMoveMessage(x, y);
      break;
    case WM_LBUTTONDOWN:
      DropDeadHover();
      if (hover_ != nullptr) {
        pressed_ = hover_;
        Plugin_Redraw(this, 0);
        // Marks the list as the one that takes the wheel and the arrow keys; a left press with no
        // row hovered ends that.
        active_ = 1;
      } else {
        active_ = 0;
      }
      break;
    case WM_LBUTTONUP:
      if (is_live(pressed_)) {
        if (Inside(x, y)) {
          NotifyUser(DUM_LBEXSELCHANGED, reinterpret_cast<intptr_t>(selected_), reinterpret_cast<intptr_t>(pressed_));
          if (!is_live(this)) return 0;
        }
        // Asked again because the handler may have deleted the pressed row.
        selected_ = is_live(pressed_) ? pressed_ : nullptr;
        Plugin_Redraw(this, 0);
      } else {
        pressed_ = nullptr;
      }
      break;
    case WM_LBUTTONDBLCLK:
      DropDeadHover();
      if (hover_ != nullptr) {
        NotifyUser(DUM_LBEXDBCLICK, reinterpret_cast<intptr_t>(hover_), 0);
        if (!is_live(this)) return 0;
        DropDeadHover();
      }
      break;
    case WM_MOUSEHOVER:
      DropDeadHover();
      if (hover_ != nullptr) {
        NotifyUser(DUM_LBEXHOVER, reinterpret_cast<intptr_t>(hover_), 0);
        if (!is_live(this)) return 0;
        DropDeadHover();
      }
      break;
    case WM_RBUTTONDOWN:
      // The menu notification needs both the right press and its release inside the list; a
      // release outside just clears the flag.
      if (Inside(x, y)) right_pressed_ = 1;
      break;
    case WM_RBUTTONUP:
      if (Inside(x, y) && right_pressed_ != 0) {
        right_pressed_ = 0;
        DropDeadHover();
        // hover_ may be null here, which reports a right click on no row.
        NotifyUser(DUM_LBEXCONTENTMENU, reinterpret_cast<intptr_t>(hover_), 0);
        if (!is_live(this)) return 0;
      }
      right_pressed_ = 0;
      break;
    case WM_MOUSEWHEEL:
      if (active_ != 0) {
        if (duScroll* bar = Bar()) {
          bar->OnMouseWheel(static_cast<SHORT>(LOWORD(w)), static_cast<SHORT>(HIWORD(w)), x, y);
        }
      }
      break;
    case WM_MOUSELEAVE:
      if (is_live(hover_)) {
        hover_ = nullptr;
        if (is_live(pressed_)) pressed_ = nullptr;
        Plugin_Redraw(this, 0);
      }
      break;
    case WM_KEYDOWN:
      if (active_ != 0 && (w == VK_UP || w == VK_DOWN)) KeyMove(w == VK_DOWN, l);
      break;
    default:
      break;
  }
  // KeyMove returns normally even when its handler deleted the list, so this is tested before any
  // member is touched.
  if (is_live(this)) DropDeadHover();
  return 0;
}

void duListBoxEx::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const RECT own{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  DrawByStyle(this, GetStyle(), dc, &own, static_cast<UINT>(GetState()), GetText(), GetAlpha());
  auto* group = static_cast<duStyleGroup*>(GetResObj(itemstyle_, DU_RES_STYLEGROUP));
  if (group == nullptr) return;
  // Children report window rectangles but dc starts at the list's corner: a row at 130 in a list
  // at 100 is drawn at 30.
  auto relative = [&rect](duPlugin* row) {
    RECT r;
    row->GetRect(&r);
    return RECT{r.left - rect.left, r.top - rect.top, r.right - rect.left, r.bottom - rect.top};
  };
  // The looks are layered: normal for each row, then hover or press, then the selection on top.
  // Only this first pass passes text, so it is not drawn twice.
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!IsRow(child)) continue;
    const RECT row = relative(child);
    group->Draw(dc, &row, DU_STATE_NORMAL, GetText(), GetAlpha());
  }
  if (is_live(hover_)) {
    const RECT row = relative(hover_);
    group->Draw(dc, &row, pressed_ != nullptr ? DU_STATE_PRESS : DU_STATE_OVER, nullptr, GetAlpha());
  }
  if (is_live(selected_)) {
    const RECT row = relative(selected_);
    group->Draw(dc, &row, DU_STATE_FOCUS, nullptr, GetAlpha());
  }
}

LPCWSTR duListBoxEx::GetItemStyle() { return itemstyle_; }

void duListBoxEx::SetItemStyle(LPCWSTR style) {
  if (style == nullptr) {
    itemstyle_[0] = 0;
  } else {
    duCopyName(itemstyle_, DU_NAME_SIZE, style);
  }
}

duPlugin* duListBoxEx::GetVertScrollBar() { return vertscrollbar_[0] != 0 ? GetPluginByName(vertscrollbar_) : nullptr; }
duPlugin* duListBoxEx::GetHoverItem() { return hover_; }
duPlugin* duListBoxEx::GetSelectedItem() { return selected_; }
duPlugin* duListBoxEx::GetPressedItem() { return pressed_; }
// This setter and the two below store the pointer as given, without a repaint or a notification.
void duListBoxEx::SetHoverItem(duPlugin* item) { hover_ = item; }
void duListBoxEx::SetSelectedItem(duPlugin* item) { selected_ = item; }
void duListBoxEx::SetPressedItem(duPlugin* item) { pressed_ = item; }

void duListBoxEx::SetVertScrollBar(LPCWSTR name) {
  if (name == nullptr) {
    vertscrollbar_[0] = 0;
  } else {
    duCopyName(vertscrollbar_, DU_NAME_SIZE, name);
  }
}

// Lets a host turn on wheel and arrow keys without a click; KeyMove still needs a selected row.
void duListBoxEx::SetActive(int active) { active_ = active; }
