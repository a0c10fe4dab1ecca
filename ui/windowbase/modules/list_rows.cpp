// The grid core's row structure: header and data merges, parent and child rows, fixed bottom
// rows, visibility and the recounts of shown rows and offsets.
#include <algorithm>
#include <vector>

#include "ui/windowbase/modules/list_grid.h"

// --- Header merges ----------------------------------------------------------------------------

namespace {

// Whether the header cell at (l, c) is free or belongs to the merge whose origin is (ol, oc).
bool header_cell_free(const tagListColumn& r, int l, int c, int ol, int oc) {
  if (l == ol && c == oc) return true;
  if (r.mergeColumns > 0 || r.mergeLevels > 0) return false;
  if (r.coveredColumn == 0 && r.coveredLevel == 0) return true;
  return l - r.coveredLevel == ol && c - r.coveredColumn == oc;
}

bool data_cell_free(const tagListCell& cell, int r, int c, int orow, int oc) {
  if (r == orow && c == oc) return true;
  if (cell.mergeColumns > 0 || cell.mergeRows > 0) return false;
  if (cell.coveredColumn == 0 && cell.coveredRow == 0) return true;
  return r - cell.coveredRow == orow && c - cell.coveredColumn == oc;
}

}  // namespace

int vexoListGrid::ColumnMerge(int level, int column, int spanColumns, int spanLevels) {
  if (_numLevel < 2 || level < 0 || level >= _numLevel || !column_ok(column)) return 0;
  if (spanColumns < 0 || spanLevels < 0 || int64_t{level} + spanLevels >= _numLevel ||
      int64_t{column} + spanColumns >= _numColumn) {
    return 0;
  }
  const tagListColumn& origin = columns[level][column];
  if (origin.coveredColumn != 0 || origin.coveredLevel != 0) return 0;
  // The block may not reach into another merge.
  for (int l = level; l <= level + spanLevels; ++l) {
    for (int c = column; c <= column + spanColumns; ++c) {
      if (!header_cell_free(columns[l][c], l, c, level, column)) return 0;
    }
  }
  ColumnUnMerge(level, column);
  for (int l = level; l <= level + spanLevels; ++l) {
    for (int c = column; c <= column + spanColumns; ++c) {
      if (l == level && c == column) continue;
      columns[l][c].coveredColumn = c - column;
      columns[l][c].coveredLevel = l - level;
    }
  }
  columns[level][column].mergeColumns = spanColumns;
  columns[level][column].mergeLevels = spanLevels;
  return 1;
}

int vexoListGrid::ColumnUnMerge(int level, int column) {
  if (_numLevel < 2 || level < 0 || level >= _numLevel || !column_ok(column)) return 0;
  tagListColumn& origin = columns[level][column];
  const int last_level = std::min(level + std::max(+origin.mergeLevels, 0), _numLevel - 1);
  const int last_column = std::min(column + std::max(+origin.mergeColumns, 0), _numColumn - 1);
  for (int l = level; l <= last_level; ++l) {
    for (int c = column; c <= last_column; ++c) {
      tagListColumn& r = columns[l][c];
      if (l - r.coveredLevel == level && c - r.coveredColumn == column) r.coveredColumn = r.coveredLevel = 0;
    }
  }
  origin.mergeColumns = origin.mergeLevels = 0;
  return 1;
}

void vexoListGrid::ColumnUnMergeAll() {
  for (int l = 0; l < _numLevel; ++l) {
    for (int c = 0; c < _numColumn; ++c) {
      tagListColumn& r = columns[l][c];
      r.mergeColumns = r.mergeLevels = r.coveredColumn = r.coveredLevel = 0;
    }
  }
}

// --- Data merges --------------------------------------------------------------------------------

int vexoListGrid::DataMerge(int row, int column, int spanColumns, int spanRows) {
  if (!row_ok(row) || !column_ok(column) || spanColumns < 0 || spanRows < 0 ||
      int64_t{row} + spanRows >= _numRow || int64_t{column} + spanColumns >= _numColumn) {
    return 0;
  }
  const tagListCell* origin = CellOf(row, column);
  if (origin->coveredColumn != 0 || origin->coveredRow != 0) return 0;
  for (int r = row; r <= row + spanRows; ++r) {
    const uint8_t type = RowHead(r)->indexType;
    // Parent, child and fixed rows keep their kind: they cannot take part.
    if (type != __index_type_normal__ && type != __index_type_merged__) return 0;
    for (int c = column; c <= column + spanColumns; ++c) {
      if (!data_cell_free(*CellOf(r, c), r, c, row, column)) return 0;
    }
  }
  DataUnMerge(row, column);
  for (int r = row; r <= row + spanRows; ++r) {
    RowHead(r)->indexType = __index_type_merged__;
    for (int c = column; c <= column + spanColumns; ++c) {
      if (r == row && c == column) continue;
      tagListCell* cell = CellOf(r, c);
      cell->coveredColumn = c - column;
      cell->coveredRow = r - row;
    }
  }
  tagListCell* cell = CellOf(row, column);
  cell->mergeColumns = spanColumns;
  cell->mergeRows = spanRows;
  return 1;
}

int vexoListGrid::DataUnMerge(int row, int column) {
  if (!row_ok(row) || !column_ok(column)) return 0;
  tagListCell* origin = CellOf(row, column);
  const int last_row = std::min(row + std::max(+origin->mergeRows, 0), _numRow - 1);
  const int last_column = std::min(column + std::max(+origin->mergeColumns, 0), _numColumn - 1);
  origin->mergeColumns = origin->mergeRows = 0;
  for (int r = row; r <= last_row; ++r) {
    bool other_merge = false;
    for (int c = 0; c < _numColumn; ++c) {
      tagListCell* cell = CellOf(r, c);
      const bool ours = c >= column && c <= last_column && r - cell->coveredRow == row && c - cell->coveredColumn == column &&
                        (cell->coveredRow != 0 || cell->coveredColumn != 0);
      if (ours) cell->coveredColumn = cell->coveredRow = 0;
      other_merge = other_merge || cell->mergeColumns > 0 || cell->mergeRows > 0 || cell->coveredColumn != 0 ||
                    cell->coveredRow != 0;
    }
    tagListDIndex* head = RowHead(r);
    if (head->indexType == __index_type_merged__ && !other_merge) head->indexType = __index_type_normal__;
  }
  return 1;
}

// --- Parent and child rows ----------------------------------------------------------------------

int vexoListGrid::BindParentItem(int row) {
  tagListDIndex* head = RowAt(row);
  if (!head) return 0;
  if (head->indexType == __index_type_parent__) return 1;
  if (head->indexType != __index_type_normal__) return 0;
  head->indexType = __index_type_parent__;
  head->expanded = 0;
  head->parent = row;
  head->firstChild = head->lastChild = row;
  head->hidden = 0;
  ReCountShowRow();
  redraw();
  return 1;
}

int vexoListGrid::UnBindParentItem(int id) {
  tagListDIndex* head = RowHead(id);
  if (!head) return 0;
  if (head->indexType != __index_type_parent__) return 1;
  // Every child of the row goes back to normal, wherever the display order holds it.
  for (int r = 0; r < _numRow; ++r) {
    tagListDIndex* child = RowHead(r);
    if (child->indexType == __index_type_child__ && child->parent == id) {
      child->indexType = __index_type_normal__;
      child->hidden = 0;
    }
  }
  head->indexType = __index_type_normal__;
  head->expanded = 0;
  ReCountShowRow();
  redraw();
  return 1;
}

int vexoListGrid::BindChildItem(int parentId, int childId) {
  tagListDIndex* parent = RowHead(parentId);
  tagListDIndex* child = RowHead(childId);
  if (!parent || !child || parentId == childId || parent->indexType != __index_type_parent__ ||
      child->indexType != __index_type_normal__) {
    return 0;
  }
  const int pp = position_of(parentId);
  const int pc = position_of(childId);
  if (pp < 0 || pc < 0) return 0;
  const int focus = focus_row_number();
  child->indexType = __index_type_child__;
  child->parent = parentId;
  child->hidden = parent->expanded ? 0 : 2;
  child->firstChild = child->lastChild = pp + 1;
  if (pc != pp + 1) {
    // Take the child's entry out, then put it directly after the parent's.
    std::vector<int32_t> order(_rowIndex, _rowIndex + _numRow);
    order.erase(order.begin() + pc);
    const int at = (pc < pp ? pp - 1 : pp) + 1;
    order.insert(order.begin() + at, childId);
    std::copy(order.begin(), order.end(), _rowIndex);
  }
  set_focus_row_number(focus);
  ReCountShowRow();
  ReCountRowOffset();
  redraw();
  return 1;
}

int vexoListGrid::UnbindChildItem(int id) {
  tagListDIndex* head = RowHead(id);
  if (!head || head->indexType != __index_type_child__) return 0;
  const int p = position_of(id);
  if (p < 0) return 0;
  const int focus = focus_row_number();
  std::rotate(_rowIndex + p, _rowIndex + p + 1, _rowIndex + _numRow);
  head->indexType = __index_type_normal__;
  head->hidden = 0;
  set_focus_row_number(focus);
  ReCountShowRow();
  ReCountFixedRowBottom();
  redraw();
  return 1;
}

void vexoListGrid::ReClickParentNode(int row) {
  tagListDIndex* head = RowAt(row);
  if (!head || head->indexType != __index_type_parent__) return;
  head->expanded = head->expanded ? 0 : 1;
  const int id = _rowIndex[row];
  for (int p = row + 1; p < _numRow; ++p) {
    tagListDIndex* child = RowAt(p);
    if (child->indexType != __index_type_child__ || child->parent != id) break;
    child->hidden = head->expanded ? 0 : 2;
  }
  ReCountShowRow();
  ReCountRowOffset();
}

// --- Fixed bottom rows ----------------------------------------------------------------------------

void vexoListGrid::SetFixedRowBottom(int count) {
  if (count < 0 || count > _numRow) return;
  const int focus = focus_row_number();
  for (int r = 0; r < _numRow; ++r) {
    tagListDIndex* head = RowHead(r);
    if (head->indexType == __index_type_fixed__) head->indexType = __index_type_normal__;
  }
  int marked = 0;
  for (int r = _numRow - 1; r >= 0 && marked < count; --r) {
    tagListDIndex* head = RowHead(r);
    if (head->indexType != __index_type_normal__) continue;
    head->indexType = __index_type_fixed__;
    ++marked;
  }
  // The fixed rows go to the end in row-number order (with the usual last rows, display position
  // r shows row r); the other entries keep their order, children under their parents.
  std::stable_partition(_rowIndex, _rowIndex + _numRow,
                        [&](int32_t id) { return RowHead(id)->indexType != __index_type_fixed__; });
  std::sort(_rowIndex + _numRow - marked, _rowIndex + _numRow);
  _rowFixedBottom = marked;
  set_focus_row_number(focus);
  ReCountShowRow();
  redraw();
}

void vexoListGrid::ReCountFixedRowBottom() {
  int fixed = 0;
  for (int r = 0; r < _numRow; ++r) fixed += RowHead(r)->indexType == __index_type_fixed__;
  _rowFixedBottom = fixed;
}

int vexoListGrid::GetFixedRowHeight() const {
  int64_t total = 0;
  for (int r = 0; r < _numRow; ++r) {
    const tagListDIndex* head = RowHead(r);
    if (head->indexType == __index_type_fixed__) total += head->height ? head->height : _heightData;
  }
  return static_cast<int>(std::min<int64_t>(total, 1 << 30));
}

// --- Visibility -----------------------------------------------------------------------------------

int vexoListGrid::IsRowShow(const tagListDIndex* head) const {
  if (!head || !head->included || head->hidden == 1) return 0;
  if (head->indexType == __index_type_child__) {
    const tagListDIndex* parent = RowHead(head->parent);
    return parent && parent->expanded ? 1 : 0;
  }
  return 1;
}

void vexoListGrid::ShowRow(int row, BOOL hide) {
  tagListDIndex* head = RowAt(row);
  if (!head) return;
  head->hidden = hide ? 1 : 0;
  ReCountShowRow();
}

int vexoListGrid::IsShowRow(int row) const {
  const tagListDIndex* head = RowAt(row);
  return head && head->hidden == 0 ? 1 : 0;
}

void vexoListGrid::ReCountShowRow() {
  int shown = 0;
  for (int p = 0; p < _numRow; ++p) {
    const tagListDIndex* head = RowAt(p);
    if (head->indexType != __index_type_fixed__ && IsRowShow(head)) ++shown;
  }
  _numShowRow = shown;
}

int vexoListGrid::GetRowOffset(int n) const {
  int seen = 0;
  for (int p = 0; p < _numRow; ++p) {
    const tagListDIndex* head = RowAt(p);
    if (!head->included || head->hidden != 0) continue;
    if (seen++ == n) return p;
  }
  return _numRow;
}

int vexoListGrid::FixRowOffset(int position, int direction) const {
  if (direction >= 0) {
    for (int p = std::min(position, _numRow - 1); p >= 0; --p) {
      if (IsRowShow(RowAt(p))) return p;
    }
    return -1;
  }
  for (int p = std::max(position, 0); p < _numRow; ++p) {
    if (IsRowShow(RowAt(p))) return p;
  }
  return _numRow;
}

void vexoListGrid::ReCountVertOffset() {
  const int top = std::clamp(_rowOffset, 0, _numRow);
  int above = 0;
  for (int p = 0; p < top; ++p) {
    const tagListDIndex* head = RowAt(p);
    if (head->indexType != __index_type_fixed__ && IsRowShow(head)) ++above;
  }
  _cbVertOffset = above;
}

void vexoListGrid::ReCountRowOffset() {
  _rowOffset = FixRowOffset(std::clamp(_rowOffset, 0, _numRow), -1);
  const int limit = _numShowRow - _numPageRow - 1;
  if (limit >= 0 && _cbVertOffset < limit) {
    ReCountVertOffset();
    if (_cbVertOffset <= limit) return;
  }
  _rowOffset = FixRowOffset(0, -1);
  _cbVertOffset = 0;
}

void vexoListGrid::ResetRowTopBottom() {
  for (int r = 0; r < _numRow; ++r) {
    tagListDIndex* head = RowHead(r);
    head->top = head->bottom = 0;
  }
}

int vexoListGrid::GetRowIndexByPoint(POINT point) const {
  for (int p = 0; p < _numRow; ++p) {
    const tagListDIndex* head = RowAt(p);
    if (head->bottom > head->top && point.y >= head->top && point.y < head->bottom) return p;
  }
  return -1;
}

int vexoListGrid::set_cur_index(int row, int reserved) {
  if (_numRow == 0) {
    _rowFocus = -1;
    _rowOffset = _cbVertOffset = 0;
    redraw();
    return 1;
  }
  const int focus = (row < 0 || row >= _numRow) ? _numRow - 1 : row;
  _rowFocus = focus;
  const int64_t room = int64_t{height} - int64_t{_numLevel} * _heightTitle - reserved - GetFixedRowHeight();
  const int fit = static_cast<int>(std::max<int64_t>(room / std::max(_heightData, 1), 1));
  _rowOffset = focus < fit ? 0 : focus - fit + 1;
  ReCountVertOffset();
  redraw();
  return 1;
}
