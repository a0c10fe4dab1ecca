// The list control's raw input: mouse hover, presses and double clicks on rows, the wheel, and
// the arrow keys, which move the selection and turn the bars so that it stays in view.
#include <algorithm>

#include "platform/user/input.h"
#include "ui/guibase/controls/du_list_ctrl.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/scroll_step.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

// A missing bar and a hidden one both come back as null, so callers make one check before they
// scroll or hit test.
duScroll* shown_bar(duPlugin* owner, const char16_t* name) {
  duScroll* bar = find_scroll_bar(owner, name);
  return bar != nullptr && bar->IsVisible() != 0 ? bar : nullptr;
}

}  // namespace

bool duListCtrl::OnBar(const WCHAR* name, int x, int y) {
  duScroll* bar = shown_bar(this, name);
  if (bar == nullptr) return false;
  RECT r;
  bar->GetRect(&r);
  return duRect(r).PtInRect(x, y);
}

// Tests only the rows in shown_, and the first rectangle that holds the point decides. *index is
// written only when a row is hit. It can then be negative, in which case the result is null, so
// callers go by the returned row.
duPlugin* duListCtrl::RowAt(int x, int y, int* index) {
  for (duPlugin* row : shown_) {
    RECT r;
    row->GetRect(&r);
    if (!duRect(r).PtInRect(x, y)) continue;
    *index = IndexOfRow(row);
    return *index >= 0 ? row : nullptr;
  }
  return nullptr;
}

LRESULT duListCtrl::OnWindowMessage(HWND, UINT msg, WPARAM w, LPARAM l) {
  Purge();
  // A list that is hidden, itself or through an ancestor, gives up active_. Wheel and keys then
  // stay ignored after it is shown again, until a press inside it sets active_.
  if (!visible_with_ancestors(this)) {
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
      OnPress(x, y, false);
      break;
    case WM_LBUTTONDBLCLK:
      OnPress(x, y, true);
      break;
    case WM_MOUSEWHEEL:
      if (duScroll* bar = shown_bar(this, GetVertScrollBar()); bar != nullptr && active_ != 0) {
        bar->OnMouseWheel(static_cast<SHORT>(LOWORD(w)), static_cast<SHORT>(HIWORD(w)), x, y);
      }
      break;
    case WM_KEYDOWN:
      if (active_ != 0) OnKey(static_cast<UINT>(w), l);
      break;
    default:
      break;
  }
  return 0;
}

void duListCtrl::OnMouseMoveMessage(int x, int y) {
  RECT r;
  GetRect(&r);
  const bool inside = duRect(r).PtInRect(x, y) && !OnBar(GetVertScrollBar(), x, y) && !OnBar(GetHorzScrollBar(), x, y);
  int index = -1;
  duPlugin* row = inside ? RowAt(x, y, &index) : nullptr;
  // Moves within the hovered row end here, so its state is not set again for each mouse message.
  if (row != nullptr && row == hover_) return;
  // The selected row never becomes hover_. The row hovered before goes back to normal, and the
  // selected row's own state is left as it is.
  if (row != nullptr && row == selected_row()) {
    if (hover_ != nullptr && hover_ != selected_row()) SetRowState(hover_, DU_STATE_NORMAL, true);
    hover_ = nullptr;
    return;
  }
  if (hover_ != nullptr && hover_ != selected_row()) SetRowState(hover_, DU_STATE_NORMAL, true);
  hover_ = nullptr;
  if (row == nullptr || !is_live(this)) return;
  SetRowState(row, DU_STATE_OVER, true);
  // The row is tested again after its state was set, so that hover_ is not left pointing at a
  // deleted row.
  if (is_live(row)) hover_ = row;
}

// A single press sets or clears active_, while a double click leaves it alone. Presses on a bar
// select nothing: the vertical bar keeps the list active, the horizontal one makes it inactive.
void duListCtrl::OnPress(int x, int y, bool double_click) {
  RECT r;
  GetRect(&r);
  if (!duRect(r).PtInRect(x, y)) {
    if (!double_click) active_ = 0;
    return;
  }
  if (!double_click) active_ = 1;
  if (OnBar(GetVertScrollBar(), x, y)) return;
  if (OnBar(GetHorzScrollBar(), x, y)) {
    if (!double_click) active_ = 0;
    return;
  }
  int index = -1;
  duPlugin* row = RowAt(x, y, &index);
  // Pressing the selected row again sends no selection change, but a double click on it is still
  // reported.
  if (row == nullptr || (!double_click && row == selected_row())) return;
  duPlugin* previous = selected_row();
  if (previous != row) SetRowState(previous, DU_STATE_NORMAL, true);
  if (!is_live(this) || !is_live(row)) return;
  // The pressed look is set before the host is told, while selected_row() changes only after the
  // handler returns. During the notification the host therefore still finds the old selection,
  // which it also receives as the second parameter.
  SetRowState(row, DU_STATE_PRESS, false);
  NotifyUser(double_click ? DUM_LCDBCLICK : DUM_LCSELCHANGED, index, reinterpret_cast<intptr_t>(previous));
  // The host may have deleted the row, or the whole list, in its handler.
  if (!is_live(this) || !is_live(row) || IndexOfRow(row) < 0) return;
  set_selected_row(row);
  Plugin_Redraw(row, 1);
}

void duListCtrl::OnKey(UINT key, LPARAM l) {
  switch (key) {
    case VK_UP:
      KeyUp(l);
      break;
    case VK_DOWN:
      KeyDown(l);
      break;
    case VK_LEFT:
      KeyLeftRight(false, l);
      break;
    case VK_RIGHT:
      KeyLeftRight(true, l);
      break;
    default:
      break;
  }
}

// Moves the selection one row up and works out how far the view must follow. If the target is the
// top row, that is its hidden part: with scroll offset 130 and top_offset() 120, 10 pixels. If the
// target lies above the top row, it is the target's whole height, otherwise 0.
void duListCtrl::KeyUp(LPARAM l) {
  const int selected = GetCurSel();
  if (selected <= 0) return;
  const int target = selected - 1;
  int up = 0;
  if (selected == top_index() + 1) {
    // The part of the top row above the view.
    POINT offset{0, 0};
    GetScrollOffset(&offset);
    up = offset.y - top_offset();
  } else if (target < top_index()) {
    up = GetRow(target)->GetHeight();
  }
  // The distance is taken before this call, so it belongs to the view as it was before the
  // selection changed.
  SetCurSel(target);
  if (!is_live(this)) return;
  wheel_bar_by(shown_bar(this, GetVertScrollBar()), up, l);
}

void duListCtrl::KeyDown(LPARAM l) {
  const int selected = GetCurSel();
  // With no selection the first Down selects the top row itself.
  const int next = selected < 0 ? top_index() : std::max(selected, top_index()) + 1;
  if (next >= GetRowCount()) return;
  SetCurSel(next);
  if (!is_live(this)) return;
  if (next > GetLastVisibleRow(top_index())) {
    // Downward distances are passed as negative amounts, upward ones as positive, as with wheel
    // deltas.
    wheel_bar_by(shown_bar(this, GetVertScrollBar()), -GetRow(next)->GetHeight(), l);
  }
}

void duListCtrl::KeyLeftRight(bool right, LPARAM l) {
  duScroll* bar = shown_bar(this, GetHorzScrollBar());
  duPlugin* top = GetTopRow();
  if (bar == nullptr || top == nullptr || top->GetFirstChild() == nullptr) return;
  // The last reachable position is the range less one page, for example 500 - 200 = 300, and 0
  // when everything fits on a page.
  const int end = std::max(bar->GetMaxPos() - bar->GetPage(), 0);
  if (right ? bar->GetPos() >= end : bar->GetPos() == 0) return;
  duPlugin* reached = nullptr;
  if (right) {
    // The last cell is the fallback when no cell starts at or right of 0. Otherwise the first such
    // cell sets the step by its width.
    reached = top->GetLastChild();
    for (duPlugin* cell = top->GetFirstChild(); cell != nullptr; cell = cell->GetNextSibling()) {
      if (cell->GetLeft() >= 0) {
        reached = cell;
        break;
      }
    }
  } else {
    for (duPlugin* cell = top->GetFirstChild(); cell != nullptr && cell->GetLeft() >= 0; cell = cell->GetNextSibling()) {
      reached = cell;
    }
  }
  if (reached != nullptr) wheel_bar_by(bar, right ? -reached->GetWidth() : reached->GetWidth(), l);
}
