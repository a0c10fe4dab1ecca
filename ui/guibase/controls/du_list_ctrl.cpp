/*
 * Keeps row elements in order and lays out just the ones that fall inside the view, walking row
 * heights from a remembered top row. Inserting and deleting rows first correct the content height
 * and the top row, then refit the bars and call Relayout, which hides the rows shown before and
 * places the new set. Rows deleted elsewhere collect in dead_rows_, and Purge drops them at the
 * start of the operations that work with row indices. In a vertical scroll the order matters: the
 * rows move while the old offset is still stored, and then the scroll view takes the new one.
 */
#include "ui/guibase/controls/du_list_ctrl.h"

#include <algorithm>

#include "ui/guibase/controls/du_header_ctrl.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_list_ctrl() { return new duListCtrl; }

const PluginClassRegistrar kListCtrl({"listctrl", create_list_ctrl, nullptr, nullptr});

}  // namespace

// The destructor is protected, so the object ends through this call; nothing may touch it
// afterwards.
void duListCtrl::Destroy() { delete this; }

LPCWSTR duListCtrl::GetType() { return u"duListCtrl"; }

void duListCtrl::OnCreate() {
  AddProperty(u"headerctrl", DU_PROPERTY_STRING, headerctrl_);
  duScrollView::OnCreate();
}

void duListCtrl::OnInit() {
  duScrollView::OnInit();
  Plugin_HookWindowMessage(this);
}

void duListCtrl::DrawObject(HDC) {}

// The cast gives null when the name belongs to an element of another type, so callers handle a
// missing header and a wrong one the same way.
duHeaderCtrl* duListCtrl::Header() { return dynamic_cast<duHeaderCtrl*>(GetPluginByName(headerctrl_)); }

// Purge comes before the pointer test, so the call drops dead rows even when it writes nothing.
// Both pointers are needed; with either one null neither value is written.
void duListCtrl::GetViewSize(int* width, int* height) {
  Purge();
  if (width == nullptr || height == nullptr) return;
  duHeaderCtrl* header = Header();
  *width = header != nullptr ? header->GetTotalWidth() : 0;
  *height = clamp_to_int(content_height_);
}

int duListCtrl::ListHeight() {
  RECT r;
  GetRect(&r);
  return r.bottom - r.top;
}

int duListCtrl::VertOffset() {
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  return offset.y;
}

int duListCtrl::RowHeight(int index) { return rows_[index]->GetHeight(); }

duPlugin* duListCtrl::GetRow(int index) {
  Purge();
  return index >= 0 && index < GetRowCount() ? rows_[index] : nullptr;
}

int duListCtrl::GetRowCount() {
  Purge();
  return static_cast<int>(rows_.size());
}

int duListCtrl::GetContentHeight() {
  Purge();
  return clamp_to_int(content_height_);
}

duPlugin* duListCtrl::GetTopRow() { return GetRow(top_index_); }
LPCWSTR duListCtrl::GetHeaderCtrl() { return headerctrl_; }
void duListCtrl::SetHeaderCtrl(LPCWSTR name) { duCopyName(headerctrl_, DU_NAME_SIZE, name); }

int duListCtrl::GetCurSel() {
  Purge();
  if (selected_ == nullptr) return -1;
  return IndexOfRow(selected_);
}

// Example: with ten places known, an insertion at 4 lowers indexed_ to 4. The row at 2 is then
// still answered from the map, while a query for the row at 6 records places 4, 5 and 6 again and
// leaves indexed_ at 7.
int duListCtrl::IndexOfRow(duPlugin* row) {
  // Known places are trusted below the watermark; past it they are refreshed as far as needed.
  auto known = row_index_.find(row);
  // The watermark test comes before the array access: indexed_ does not exceed the row count, so a
  // stale place from a longer list is not used as an index.
  if (known != row_index_.end() && known->second < indexed_ && rows_[known->second] == row) {
    return static_cast<int>(known->second);
  }
  while (indexed_ < rows_.size()) {
    row_index_[rows_[indexed_]] = indexed_;
    if (rows_[indexed_++] == row) return static_cast<int>(indexed_ - 1);
  }
  return -1;
}

void duListCtrl::RowsMovedFrom(size_t index) { indexed_ = std::min(indexed_, index); }

// Walks from the old top row instead of from row 0, so a small scroll costs few steps. Example:
// rows 20 high and v = 50 give row 2 at position 40, because 40 + 20 is the first bottom below 50.
void duListCtrl::FindTopRow(int v) {
  const int count = GetRowCount();
  if (count == 0) {
    top_index_ = 0;
    top_offset_ = 0;
    return;
  }
  top_index_ = std::clamp(top_index_, 0, count - 1);
  int64_t offset = top_offset_;
  while (top_index_ > 0 && offset > v) offset -= RowHeight(--top_index_);
  while (top_index_ < count - 1 && offset + RowHeight(top_index_) <= v) offset += RowHeight(top_index_++);
  // Row 0 starts the content, so its position is 0 by definition; this drops a difference left by
  // heights that changed or a sum that was clamped.
  if (top_index_ == 0) offset = 0;
  top_offset_ = clamp_to_int(offset);
}

void duListCtrl::HideShown() {
  for (duPlugin* row : shown_) {
    // A tracked row may have been deleted since the last layout, hence the check before it is
    // touched.
    if (is_live(row)) row->SetVisible(0);
  }
  shown_.clear();
}

void duListCtrl::PlaceRow(duPlugin* row, int top, duHeaderCtrl* header) {
  // Plain offsets from the list's corner: a row partly above the view has a negative top, which
  // the other rules would measure from the far edge.
  row->SetHorzAnchor(3);
  row->SetVertAnchor(3);
  row->SetTop(top);
  row->SetLeft(-horz_offset_);
  if (header != nullptr && header->GetCount() > 0) {
    row->SetWidth(header->GetTotalWidth());
    int column = 0;
    // Cells pair with header columns by child order. Extra children keep their own width, and
    // extra columns have no cell. The separator is added to the cell so that the next cell starts
    // where the next column does.
    for (duPlugin* cell = row->GetFirstChild(); cell != nullptr && column < header->GetCount();
         cell = cell->GetNextSibling(), ++column) {
      cell->SetWidth(clamp_to_int(int64_t{header->GetItemWidth(column)} + header->GetSepWidth()));
    }
  }
  row->Resize(nullptr);
  row->SetVisible(1);
  // HideShown hides what is recorded here; a row made visible without this entry would stay on
  // screen after the view moved on.
  shown_.push_back(row);
}

// y is the top row's top edge relative to the list, negative when that row is partly scrolled out.
// Example: height 100, rows of 30 and y = -10 place rows at -10, 20, 50 and 80; the next would
// start at 110, so the loop ends.
void duListCtrl::LayoutFromTop(int y) {
  HideShown();
  const int height = ListHeight();
  duHeaderCtrl* header = Header();
  int64_t at = y;
  for (int i = top_index_; i < GetRowCount() && at < height; ++i) {
    PlaceRow(rows_[i], clamp_to_int(at), header);
    at += RowHeight(i);
  }
}

void duListCtrl::Relayout() {
  const int v = VertOffset();
  FindTopRow(v);
  LayoutFromTop(clamp_to_int(int64_t{top_offset_} - v));
}

duPlugin* duListCtrl::CloneRow(LPCWSTR template_name) {
  if (template_name == nullptr) return nullptr;
  duPlugin* source = GetPluginByName(template_name);
  duCtrlManager* manager = GetCtrlManager(GetHwnd());
  if (source == nullptr || manager == nullptr) return nullptr;
  duPlugin* row = manager->ClonePlugin(source, this, nullptr, clone_counter_);
  if (row == nullptr) return nullptr;
  // Counted up after a successful clone, so a failed one uses up no number and two clones do not
  // share a suffix.
  ++clone_counter_;
  // Hidden until a layout places it, because the row has no position in the list yet.
  row->SetVisible(0);
  return row;
}

duPlugin* duListCtrl::InsertRow(int index, LPCWSTR template_name) {
  Purge();
  // Checked before cloning, so a bad index leaves no stray child element behind.
  if (index < -1 || index > GetRowCount()) return nullptr;
  duPlugin* row = CloneRow(template_name);
  if (row == nullptr) return nullptr;
  InsertRowsAt(index == -1 ? GetRowCount() : index, {row});
  UpdateScrollBars();
  // Runs after the bars are fitted, so that it reads the scroll offset as the fitting left it.
  Relayout();
  return row;
}

void duListCtrl::InsertRowsAt(int index, const std::vector<duPlugin*>& rows) {
  int64_t added = 0;
  for (duPlugin* row : rows) added += row->GetHeight();
  rows_.insert(rows_.begin() + index, rows.begin(), rows.end());
  RowsMovedFrom(static_cast<size_t>(index));
  content_height_ += added;
  // Rows at or before the top row push it down; FindTopRow then walks back to the offset.
  if (index <= top_index_) {
    // Example: rows of 20 with top row 2 at 40, and one row inserted at 1, give top row 3 at 60.
    // With the offset still 50, the next FindTopRow steps back to row 2 at 40.
    top_index_ += static_cast<int>(rows.size());
    top_offset_ = clamp_to_int(top_offset_ + added);
  }
}

// Reads heights and pointers from the rows, so callers run it before deleting them. The selection
// is left alone here, which lets a derived list take rows out of the order and keep its selected
// row; ForgetRow clears it for rows that really go.
void duListCtrl::RemoveRowsAt(int index, int count) {
  int64_t removed = 0;
  for (int i = index; i < index + count; ++i) {
    duPlugin* row = rows_[i];
    removed += row->GetHeight();
    if (is_live(row)) row->SetVisible(0);
    shown_.erase(std::remove(shown_.begin(), shown_.end(), row), shown_.end());
    if (hover_ == row) hover_ = nullptr;
  }
  if (index + count <= top_index_) {
    // The whole block lay above the top row. Example: top row 5 at 100, rows of 20, and rows 1 and
    // 2 removed give top row 3 at 60, the same row as before.
    top_index_ -= count;
    top_offset_ = clamp_to_int(top_offset_ - removed);
  } else if (index < top_index_) {
    // The top row itself went: the first row after the removed ones takes its place.
    int64_t before = 0;
    // Just the removed rows above the old top row count. Example: top row 5 at 100 and rows 3 to 6
    // removed; rows 3 and 4 take off 40, so the former row 7 becomes top row 3 at 60.
    for (int i = index; i < top_index_; ++i) before += rows_[i]->GetHeight();
    top_offset_ = clamp_to_int(top_offset_ - before);
    top_index_ = index;
  }
  // Must come before the erase below, since the map keys are read from rows_.
  for (int i = index; i < index + count; ++i) row_index_.erase(rows_[i]);
  rows_.erase(rows_.begin() + index, rows_.begin() + index + count);
  RowsMovedFrom(static_cast<size_t>(index));
  content_height_ -= removed;
}

void duListCtrl::ForgetRow(int index) {
  duPlugin* row = rows_[index];
  RemoveRowsAt(index, 1);
  if (selected_ == row) selected_ = nullptr;
  if (hover_ == row) hover_ = nullptr;
}

int duListCtrl::DeleteRow(int index) {
  Purge();
  if (index < 0 || index >= GetRowCount()) return 0;
  duPlugin* row = rows_[index];
  ForgetRow(index);
  UpdateScrollBars();
  // While this is set OnChildDelete returns at once. ForgetRow has already done the bookkeeping;
  // without the flag the row would enter dead_rows_ and the next operation would rebuild the whole
  // order for nothing.
  deleting_ = true;
  Plugin_Delete(row);
  deleting_ = false;
  if (!is_live(this)) return 1;
  Relayout();
  return 1;
}

void duListCtrl::DeleteLooseRow(duPlugin* row) {
  if (selected_ == row) selected_ = nullptr;
  if (hover_ == row) hover_ = nullptr;
  deleting_ = true;
  Plugin_Delete(row);
  deleting_ = false;
}

void duListCtrl::OnChildDelete(duPlugin* child) {
  if (deleting_) return;
  // A row deleted behind the list's back: forgotten at once where the view keeps it, taken out
  // of the row order at the next operation (a whole list deleted at once costs nothing per row).
  if (selected_ == child) selected_ = nullptr;
  if (hover_ == child) hover_ = nullptr;
  shown_.erase(std::remove(shown_.begin(), shown_.end(), child), shown_.end());
  // Rows are direct children, so a deleted cell inside a row is not recorded. Another direct child
  // may be recorded too; Purge then simply finds no match for it in rows_.
  if (child->GetParent() == this) dead_rows_.insert(child);
}

// Compares the dead pointers but does not follow them, as those elements may be gone.
void duListCtrl::Purge() {
  if (dead_rows_.empty()) return;
  const std::unordered_set<duPlugin*> dead = std::move(dead_rows_);
  // Emptied before anything else, because GetRow, UpdateScrollBars and Relayout can lead back into
  // Purge, which must then return at its first line.
  dead_rows_.clear();
  duPlugin* top = GetRow(top_index_);
  // The first surviving row from the old top row on keeps the view's place.
  while (top != nullptr && dead.count(top) != 0) {
    // Example: top row 4 and row 5 are dead and row 6 lives, so row 6 becomes the top. If no later
    // row survives, top is null and the view restarts at row 0.
    const int next = IndexOfRow(top) + 1;
    top = next < static_cast<int>(rows_.size()) ? rows_[next] : nullptr;
  }
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](duPlugin* row) { return dead.count(row) != 0; }),
              rows_.end());
  for (duPlugin* row : dead) row_index_.erase(row);
  RowsMovedFrom(0);
  content_height_ = 0;
  top_index_ = 0;
  top_offset_ = 0;
  // Heights are summed anew because deleted rows can no longer be asked for theirs. The top row's
  // position is taken before its own height is added.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i] == top) {
      top_index_ = static_cast<int>(i);
      top_offset_ = clamp_to_int(content_height_);
    }
    content_height_ += rows_[i]->GetHeight();
  }
  UpdateScrollBars();
  Relayout();
}

// Changes the order and nothing else: the total height stays the same, and neither the bars nor
// the rows on screen are updated here.
int duListCtrl::SwapRows(int a, int b) {
  Purge();
  if (a == b || a < 0 || b < 0 || a >= GetRowCount() || b >= GetRowCount()) return 0;
  std::swap(rows_[a], rows_[b]);
  RowsMovedFrom(static_cast<size_t>(std::min(a, b)));
  return 1;
}

void duListCtrl::ResetScroll() {
  Purge();
  if (is_live(hover_)) SetRowState(hover_, DU_STATE_NORMAL, true);
  // The hover row has just been redrawn; the list may no longer be live after that, and the rest
  // works on its members.
  if (!is_live(this)) return;
  duScrollView::OnVScroll(DUSB_RESET, 0);
  if (duScroll* bar = find_scroll_bar(this, GetVertScrollBar())) bar->SetPos(0);
  // Setting the top row directly spares FindTopRow the walk back over the rows scrolled past.
  top_index_ = 0;
  top_offset_ = 0;
  UpdateScrollBars();
  Relayout();
}

void duListCtrl::ScrollRows(int dy) {
  Purge();
  if (rows_.empty()) return;
  HideShown();
  const int count = GetRowCount();
  // a is the distance from the top row's top edge to the new top of the view. Example: rows of 20,
  // offset 50, top row 2 at 40 and dy = 35 give a = 45; two steps forward end at row 4, position
  // 80, a = 5, so layout starts at -5.
  int64_t a = int64_t{VertOffset()} - top_offset_ + dy;
  int64_t offset = top_offset_;
  if (a >= RowHeight(top_index_)) {
    while (top_index_ < count - 1 && a >= RowHeight(top_index_)) {
      a -= RowHeight(top_index_);
      offset += RowHeight(top_index_);
      ++top_index_;
    }
  } else if (a < 0) {
    // Back until the view's top lies inside (or at the top of) a row; past row 0 the view
    // stops at row 0, position 0.
    while (a < 0 && top_index_ > 0) {
      --top_index_;
      a += RowHeight(top_index_);
      offset -= RowHeight(top_index_);
    }
    if (a < 0) {
      a = 0;
      offset = 0;
    }
  }
  top_offset_ = clamp_to_int(offset);
  LayoutFromTop(clamp_to_int(-a));
}

void duListCtrl::OnVScroll(int code, int position) {
  Purge();
  if (code == DUSB_RESET) {
    duScrollView::OnVScroll(code, position);
    return;
  }
  if (code < DUSB_LINEUP || code > DUSB_WHEELDOWN) {
    DebugPrint(u"OnVScroll Error pos[%d]\n", position);
    return;
  }
  const int old = VertOffset();
  if (position == old) return;
  // Before the scroll view stores the position: ScrollRows adds the difference to the offset still
  // in force, so storing first would count the move twice.
  ScrollRows(clamp_to_int(int64_t{position} - old));
  duScrollView::OnVScroll(code, position);
}

void duListCtrl::OnHScroll(int code, int position) {
  Purge();
  if (code == DUSB_RESET) {
    duScrollView::OnHScroll(code, position);
    return;
  }
  if (code < DUSB_LINEUP || code > DUSB_WHEELDOWN) return;
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  if (position == offset.x) return;
  SetScrollX(position);
  duScrollView::OnHScroll(code, position);
}

void duListCtrl::SetScrollX(int x) {
  Purge();
  horz_offset_ = x;
  for (duPlugin* row : shown_) {
    row->SetLeft(-x);
    row->Resize(nullptr);
  }
  if (duHeaderCtrl* header = Header()) {
    header->SetScrollX(x);
    Plugin_Redraw(header, 1);
  }
  if (!is_live(this)) return;
  Resize(nullptr);
}

void duListCtrl::Resize(const RECT* parent_rect) {
  Purge();
  // The base goes first, as it settles the list's size and offset, which the row layout below
  // reads.
  duScrollView::Resize(parent_rect);
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  horz_offset_ = offset.x;
  if (!rows_.empty()) {
    FindTopRow(offset.y);
    // A move by 0 lays the rows out again with the current header widths; ApplyHeaderWidths and
    // OnHeaderItemWidth rely on this and just call Resize.
    ScrollRows(0);
  }
  if (duHeaderCtrl* header = Header()) {
    header->SetScrollX(offset.x);
    Plugin_Redraw(header, 1);
  }
}

void duListCtrl::ApplyHeaderWidths() {
  duHeaderCtrl* header = Header();
  if (header == nullptr || header->GetCount() == 0) return;
  Resize(nullptr);
}

void duListCtrl::OnHeaderItemWidth(int, int) {
  if (Header() == nullptr) return;
  Resize(nullptr);
  Plugin_Redraw(this, 1);
}

void duListCtrl::SetRowState(duPlugin* row, int state, bool redraw) {
  if (!is_live(row)) return;
  row->SetState(state);
  // A hidden row keeps the state without a redraw and shows it when a layout makes it visible.
  if (redraw && row->IsVisible() != 0) Plugin_Redraw(row, 1);
}

void duListCtrl::SetCurSel(int index) {
  Purge();
  duPlugin* row = GetRow(index);
  if (row == nullptr) return;
  // Selecting the same row again skips the reset but still sets the press state below, in case
  // something else changed it.
  if (selected_ != row) SetRowState(selected_, DU_STATE_NORMAL, true);
  SetRowState(row, DU_STATE_PRESS, true);
  selected_ = row;
}

int duListCtrl::GetLastVisibleRow(int first) {
  Purge();
  if (first < 0 || first >= GetRowCount()) return -1;
  const int height = ListHeight();
  int64_t bottom = 0;
  for (int i = first; i < GetRowCount(); ++i) {
    bottom += RowHeight(i);
    // Example: height 100, rows of 30 and first = 4 reach 30, 60, 90 and 120, so the answer is 6.
    // When row `first` alone is taller than the list the result is first - 1.
    if (bottom > height) return i - 1;
  }
  return GetRowCount() - 1;
}
