// The report view's rows, columns and cells, the row-top cache and the mouse; painting is in
// report_view_paint.cpp.
#include "ui/guibase/controls/du_report_view.h"

#include <algorithm>

#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_report_view() { return new duReportView; }

const PluginClassRegistrar kReportView({"reportview", create_report_view, nullptr, nullptr});

// The high bit says the key is down; the low bit of GetKeyState is the toggle state and is masked
// out.
bool key_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// tops_ holds row_count_ + 1 entries: the top of each row, then the height of all rows together.
// tops_valid_ counts the leading entries that are up to date; entry 0 is 0 whatever the rows are,
// so the count starts at 1.
duReportView::duReportView() : header_(std::make_unique<duReportHeader>()), tops_(1, 0) {
  header_->owner = this;
  tops_valid_ = 1;
}

duReportView::~duReportView() = default;

void duReportView::Destroy() { delete this; }

LPCWSTR duReportView::GetType() { return u"duReportView"; }

void duReportView::OnCreate() {
  AddProperty(u"headerheight", DU_PROPERTY_LONG, &headerheight_);
  // The property points into the header object, so header_ must keep the same object for the
  // view's lifetime.
  AddProperty(u"headerstyle", DU_PROPERTY_STRING, header_->headerstyle);
  AddProperty(u"linestyle", DU_PROPERTY_STRING, linestyle_);
  AddProperty(u"multiselect", DU_PROPERTY_BOOL, &multiselect_);
  AddProperty(u"cellstyle", DU_PROPERTY_STRING, cellstyle_);
  duScrollView::OnCreate();
}

// Gives null for an index out of range, which lets callers test values such as a hover index of -1
// without a check of their own.
const duReportRow* duReportView::row(int index) const {
  return index >= 0 && index < row_count_ ? rows_[index].get() : nullptr;
}

const duReportColumn* duReportView::column(int index) const {
  return index >= 0 && index < static_cast<int>(header_->columns.size()) ? header_->columns[index].get() : nullptr;
}

int duReportView::GetRowCount() { return row_count_; }
int duReportView::GetColumnCount() { return static_cast<int>(header_->columns.size()); }

int duReportView::GetColumnWidth(int index) {
  const duReportColumn* c = column(index);
  return c != nullptr ? c->width : 0;
}

int64_t duReportView::ContentWidth() {
  int64_t sum = 0;
  for (const auto& c : header_->columns) sum += c->width;
  return sum;
}

int duReportView::HeaderWidth() {
  // The view's width less a shown vertical bar (the whole width without bars): counting the bar
  // would make the content always wider than the view once the bar shows.
  RECT view;
  GetViewRect(&view);
  if (view.right == 0) {
    GetRect(&view);
    view.right -= view.left;
  }
  // Columns narrower than the view still give a header across the whole view: widths 100 and 150
  // in a view of 400 give 400, while 300 and 300 give 600.
  return clamp_to_int(std::max<int64_t>(view.right, ContentWidth()));
}

int duReportView::GetHeaderRect(RECT* rect) {
  const int width = HeaderWidth();
  if (rect != nullptr) *rect = RECT{0, 0, width, headerheight_};
  return width;
}

// The header counts as part of the scrolled height: ten rows of 20 under a header of 30 give 230.
// Code that turns a view position into a row must subtract headerheight_ first.
void duReportView::GetViewSize(int* width, int* height) {
  if (width == nullptr || height == nullptr) return;
  *width = HeaderWidth();
  *height = clamp_to_int(rows_height_ + headerheight_);
}

// The top of row `from` depends only on the rows above it, so entries 0..from stay valid. The
// minimum keeps an earlier, stricter invalidation in force.
void duReportView::InvalidateTops(int from) { tops_valid_ = std::min(tops_valid_, static_cast<size_t>(from) + 1); }

// Fills the cache forward from the last valid entry. With heights 20, 30, 20 and only entry 0
// valid, RowTop(2) stores 20 and 50 and returns 50. An index of row_count_ gives the total height;
// others are clamped.
int64_t duReportView::RowTop(int index) {
  const size_t want = static_cast<size_t>(std::clamp(index, 0, row_count_));
  while (tops_valid_ <= want) {
    tops_[tops_valid_] = tops_[tops_valid_ - 1] + rows_[tops_valid_ - 1]->height;
    ++tops_valid_;
  }
  return tops_[want];
}

// Finds the first row whose bottom lies beyond y, or row_count_ when y is past the last row. A
// negative y gives 0, so callers that need a real hit must check the range themselves.
int duReportView::RowAtOrBelow(int64_t y) {
  // Extend the cache only as far as the point needs, then search what is known.
  while (tops_valid_ <= static_cast<size_t>(row_count_) && tops_[tops_valid_ - 1] <= y) RowTop(static_cast<int>(tops_valid_));
  // Skipping entry 0 makes this a search over row bottoms. With heights 20 and 30 the range is 20,
  // 50: y = 19 gives row 0, y = 20 gives row 1 and y = 50 gives 2, the row count.
  auto begin = tops_.begin() + 1;
  auto end = tops_.begin() + static_cast<std::ptrdiff_t>(tops_valid_);
  return static_cast<int>(std::upper_bound(begin, end, y) - begin);
}

int duReportView::InsertColumn(int index, int width, LPCWSTR caption) {
  const int count = GetColumnCount();
  // -1 appends; an index equal to the count does the same.
  if (index < -1 || index > count) return 0;
  if (index == -1) index = count;
  auto c = std::make_unique<duReportColumn>();
  c->caption = caption != nullptr ? caption : u"";
  c->width = width <= 0 ? 4 : width;
  header_->columns.insert(header_->columns.begin() + index, std::move(c));
  // Cells are stored by column, then by row. The new column gets one empty cell for each existing
  // row, since GetCellText and SetCellText check only the row and column numbers before indexing.
  auto cells = std::make_unique<duReportCellList>();
  cells->owner = this;
  for (int i = 0; i < row_count_; ++i) {
    cells->cells.push_back(std::make_unique<duReportCell>());
    cells->cells.back()->owner = this;
  }
  cell_columns_.insert(cell_columns_.begin() + index, std::move(cells));
  if (header_->hover >= index) ++header_->hover;
  header_->resize_candidate = -1;
  UpdateScrollBars();
  return 1;
}

// Returns the index the row ended up at, or -1 when refused, whereas InsertColumn returns 1 or 0.
int duReportView::InsertRow(int index, int height) {
  if (index < -1 || index > row_count_) return -1;
  if (index == -1) index = row_count_;
  for (auto& list : cell_columns_) {
    auto cell = std::make_unique<duReportCell>();
    cell->owner = this;
    list->cells.insert(list->cells.begin() + index, std::move(cell));
  }
  auto r = std::make_unique<duReportRow>();
  r->owner = this;
  r->height = height <= 0 ? 20 : height;
  // The row takes its own copy, so a later SetLineStyle does not change the style stored in it.
  duCopyName(r->style, DU_NAME_SIZE, linestyle_);
  rows_height_ += r->height;
  rows_.insert(rows_.begin() + index, std::move(r));
  // The 0 is a placeholder that keeps tops_ one longer than the rows. Inserting at 1 into 0, 20,
  // 40 gives 0, 20, 0, 40, and InvalidateTops then leaves only the first two trusted until RowTop
  // recomputes the rest.
  tops_.insert(tops_.begin() + index + 1, 0);
  InvalidateTops(index);
  ++row_count_;
  // The hover index follows its row.
  if (hover_row_ >= index) ++hover_row_;
  UpdateScrollBars();
  return index;
}

int duReportView::DeleteColumn(int index) {
  if (column(index) == nullptr) return 0;
  header_->columns.erase(header_->columns.begin() + index);
  cell_columns_.erase(cell_columns_.begin() + index);
  if (header_->hover == index) {
    header_->hover = -1;
  } else if (header_->hover > index) {
    --header_->hover;
  }
  header_->resize_candidate = -1;
  header_->dragging = 0;
  UpdateScrollBars();
  return 1;
}

int duReportView::DeleteRow(int index) {
  if (index < 0 || index >= row_count_) return 0;
  for (auto& list : cell_columns_) list->cells.erase(list->cells.begin() + index);
  // selected_ holds plain pointers to rows, so the entry must go before rows_.erase frees the row;
  // the height is read before that for the same reason.
  selected_.erase(rows_[index].get());
  rows_height_ -= rows_[index]->height;
  rows_.erase(rows_.begin() + index);
  // The entry after the row's own top is removed, as the top of `index` still holds for the row
  // that moves up into its place.
  tops_.erase(tops_.begin() + index + 1);
  InvalidateTops(index);
  --row_count_;
  // A kept hover index would later reset another row; the bars would keep the old range.
  if (hover_row_ == index) {
    hover_row_ = -1;
  } else if (hover_row_ > index) {
    --hover_row_;
  }
  UpdateScrollBars();
  return 1;
}

// The pointer leads into the cell's own string, so it is good only until that text is set again or
// the row or column is deleted.
LPCWSTR duReportView::GetCellText(int row_index, int column_index) {
  if (row(row_index) == nullptr || column(column_index) == nullptr) return nullptr;
  return cell_columns_[column_index]->cells[row_index]->text.c_str();
}

void duReportView::SetCellText(int row_index, int column_index, LPCWSTR text) {
  if (row(row_index) == nullptr || column(column_index) == nullptr) return;
  // Null is stored as an empty text. Nothing is redrawn here; the caller does that after its
  // changes.
  cell_columns_[column_index]->cells[row_index]->text = text != nullptr ? text : u"";
}

LPCWSTR duReportView::GetCellStyle() { return cellstyle_; }
void duReportView::SetCellStyle(LPCWSTR style) { duCopyName(cellstyle_, DU_NAME_SIZE, style); }
int duReportView::GetHeaderHeight() { return headerheight_; }
LPCWSTR duReportView::GetLineStyle() { return linestyle_; }
void duReportView::SetLineStyle(LPCWSTR style) { duCopyName(linestyle_, DU_NAME_SIZE, style); }
int duReportView::IsMultiSelect() { return multiselect_; }
void duReportView::SetMultiSelect(int multiselect) { multiselect_ = multiselect; }

void duReportView::SetRowState(duReportRow* r, int state) {
  // A selected row never goes back to normal: asking for normal gives it the press look, so the
  // selection stays visible once the pointer leaves.
  r->state = state == static_cast<int>(DU_STATE_NORMAL) && r->selected != 0 ? static_cast<int>(DU_STATE_PRESS) : state;
}

void duReportView::SetHoverRow(int index) {
  if (index == hover_row_) return;
  // The old row is reset through SetRowState, so moving from selected row 2 to row 3 leaves 2
  // pressed and makes 3 over. The lookup also covers an old index of -1.
  if (row(hover_row_) != nullptr) SetRowState(rows_[hover_row_].get(), DU_STATE_NORMAL);
  hover_row_ = index;
  if (row(index) != nullptr) SetRowState(rows_[index].get(), DU_STATE_OVER);
  Plugin_Redraw(this, 1);
}

int duReportView::ColumnAt(int64_t x) {
  const int count = GetColumnCount();
  if (x < 0 || x >= HeaderWidth()) return -1;
  int64_t left = 0;
  for (int i = 0; i < count; ++i) {
    left += header_->columns[i]->width;
    // The last column also takes the empty space to its right: with widths 100 and 150 in a view
    // of 400, x = 300 gives column 1. Without columns the result is -1.
    if (x < left || i == count - 1) return i;
  }
  return -1;
}

void duReportView::HeaderMove(int64_t x, int y) {
  duReportHeader& h = *header_;
  if (h.dragging != 0) {
    duReportColumn* c = h.columns[h.resize_candidate].get();
    // Measured from where the drag began rather than from the last move, so the edge follows the
    // pointer again after a limit was hit. A drag from x = 100 at width 80 gives 110 at x = 130,
    // before the column's limits apply.
    const int64_t width = std::clamp<int64_t>(x + h.drag_start_width - h.drag_start.x, c->min_width, c->max_width);
    if (width == c->width) return;
    c->width = static_cast<int32_t>(width);
    UpdateScrollBars();
    Plugin_Redraw(this, 1);
    return;
  }
  if (y >= 0 && y < headerheight_) {
    const int under = ColumnAt(x);
    if (under != h.hover) {
      if (column(h.hover) != nullptr) h.columns[h.hover]->state = DU_STATE_NORMAL;
      h.hover = under;
      if (column(under) != nullptr) h.columns[under]->state = DU_STATE_OVER;
      Plugin_Redraw(this, 1);
    }
  }
  h.resize_candidate = -1;
  int64_t boundary = 0;
  // The right edge of the last column is left out, so that column cannot be resized by dragging.
  // The match is strict: a boundary at 100 takes x from 99 to 101, and where two boundaries are
  // that close, the later one wins.
  for (int i = 0; i + 1 < GetColumnCount(); ++i) {
    boundary += h.columns[i]->width;
    if (boundary - 2 < x && x < boundary + 2) h.resize_candidate = i;
  }
}

void duReportView::HeaderLeave() {
  duReportHeader& h = *header_;
  // During a resize the header keeps its highlight even when the pointer strays off it.
  if (h.dragging != 0 || h.hover < 0) return;
  if (column(h.hover) != nullptr) h.columns[h.hover]->state = DU_STATE_NORMAL;
  h.hover = -1;
  Plugin_Redraw(this, 1);
}

void duReportView::OnMouseMove(int x, int y) {
  RECT r;
  GetRect(&r);
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  const int py = y - r.top;
  // The header scrolls sideways with the columns but stays at the top, so only x gets the scroll
  // offset.
  HeaderMove(int64_t{x} - r.left + offset.x, py);
  if (!is_live(this)) return;
  if (py > headerheight_) {
    HeaderLeave();
    duScrollView::OnMouseMove(x, y);
  } else {
    SetHoverRow(-1);
  }
}

void duReportView::OnMouseLeave(int, int) {
  HeaderLeave();
  SetHoverRow(-1);
}

void duReportView::OnMouseLDown(int x, int y) {
  RECT r;
  GetRect(&r);
  if (y - r.top > headerheight_) {
    duScrollView::OnMouseLDown(x, y);
    return;
  }
  duReportHeader& h = *header_;
  // Relies on the last HeaderMove having found a boundary under the pointer; a press elsewhere on
  // the header does nothing.
  if (column(h.resize_candidate) == nullptr) return;
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  h.dragging = 1;
  h.drag_start = POINT{clamp_to_int(int64_t{x} - r.left + offset.x), y - r.top};
  h.drag_start_width = h.columns[h.resize_candidate]->width;
  // With the capture, moves outside the view still reach the drag.
  Plugin_SetCapture(this);
}

void duReportView::OnMouseLUp(int x, int y) {
  duReportHeader& h = *header_;
  // The drag ends wherever the button comes up, so this runs before the test that passes on only
  // releases below the header.
  if (h.dragging != 0) {
    h.dragging = 0;
    h.drag_start = POINT{0, 0};
    h.drag_start_width = 0;
    Plugin_ReleaseCapture(this);
  }
  RECT r;
  GetRect(&r);
  if (y - r.top > headerheight_) duScrollView::OnMouseLUp(x, y);
}

void duReportView::OnMouseRDown(int x, int y) {
  RECT r;
  GetRect(&r);
  if (y - r.top > headerheight_) duScrollView::OnMouseRDown(x, y);
}

void duReportView::OnMouseRUp(int x, int y) {
  RECT r;
  GetRect(&r);
  if (y - r.top > headerheight_) duScrollView::OnMouseRUp(x, y);
}

void duReportView::OnMouseHover(int x, int y) {
  RECT r;
  GetRect(&r);
  if (y - r.top > headerheight_) duScrollView::OnMouseHover(x, y);
}

void duReportView::OnMouseDbClick(int x, int y) {
  RECT r;
  GetRect(&r);
  if (y - r.top > headerheight_) duScrollView::OnMouseDbClick(x, y);
}

void duReportView::OnViewMouseMove(int x, int y) {
  const int64_t row_y = int64_t{y} - headerheight_;
  int index = -1;
  if (row_y >= 0 && x >= 0 && x < HeaderWidth()) {
    const int k = RowAtOrBelow(row_y);
    // A result of row_count_ means the point is below the last row, which leaves the index at -1
    // and clears the hover.
    if (k < row_count_ && RowTop(k) <= row_y) index = k;
  }
  SetHoverRow(index);
}

void duReportView::OnViewMouseLDown(int, int) {
  // The click goes to the row found by the last mouse move, not to the coordinates passed in.
  // Select indexes rows_ unchecked, so this test has to come first.
  if (row(hover_row_) == nullptr) return;
  Select(hover_row_);
  Plugin_Redraw(this, 1);
}

void duReportView::Select(int index) {
  // The row's flag and selected_ must change together: painting state is derived from the flag,
  // while Select and DeleteRow work on the set. A hovered row shows over even when selected.
  const auto select = [this](int k, int flag) {
    duReportRow* r = rows_[k].get();
    r->selected = flag;
    if (flag != 0) {
      selected_.insert(r);
    } else {
      selected_.erase(r);
    }
    SetRowState(r, k == hover_row_ ? static_cast<int>(DU_STATE_OVER) : static_cast<int>(DU_STATE_NORMAL));
  };
  // Both keys count only with multiselect on, and shift wins when both are held.
  const bool shift = multiselect_ != 0 && key_down(VK_SHIFT);
  const bool control = multiselect_ != 0 && !shift && key_down(VK_CONTROL);
  if (shift) {
    // The nearest selected row at or above: from it down to this row all become selected.
    int from = index;
    // With rows 2 and 7 selected, a shift click on 5 walks up to 2 and selects 2 to 5; row 7 stays
    // selected.
    if (!selected_.empty()) {
      while (from >= 0 && rows_[from]->selected == 0) --from;
    } else {
      from = -1;
    }
    // Nothing selected at or above the row means only the row itself is added.
    if (from < 0) from = index;
    for (int k = from; k <= index; ++k) select(k, 1);
    return;
  }
  if (control) {
    select(index, rows_[index]->selected != 0 ? 0 : 1);
    return;
  }
  const std::vector<duReportRow*> previous(selected_.begin(), selected_.end());
  for (duReportRow* r : previous) {
    r->selected = 0;
    r->state = DU_STATE_NORMAL;
  }
  selected_.clear();
  // The old selection is cleared first, so a plain click on a row that is already selected leaves
  // it selected.
  select(index, 1);
}

int duReportView::OnViewSetCursor(int x, int y) {
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  // Here x and y include the scroll offset. The header does not scroll vertically, so the offset
  // is taken off y before the test, while x is compared with the column boundaries as it is.
  if (int64_t{y} - offset.y > headerheight_ || x < 0 || x >= HeaderWidth()) return 0;
  int64_t boundary = 0;
  for (int i = 0; i + 1 < GetColumnCount(); ++i) {
    boundary += header_->columns[i]->width;
    // Must match the boundary test in HeaderMove, or the resize cursor would show where a press
    // starts no drag.
    if (boundary - 2 < x && x < boundary + 2) {
      ::SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
      return 1;
    }
  }
  return 0;
}
