// The grid core: set-up, columns, the row buffer and its display order, appearance.
#include "ui/windowbase/modules/list_grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/user/paint.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/list_defaults.h"

namespace {

// The largest row size and row buffer a grid accepts: sizes are computed in 64 bits and a growth
// past these fails instead of wrapping.
constexpr int64_t kMaxRowSize = std::numeric_limits<int32_t>::max() / 2;
// 4 GiB, compared with the byte count before allocation.
constexpr int64_t kMaxBufferBytes = int64_t{1} << 32;

// Spans count the columns and rows beyond the origin: column 2 with span_columns 1 covers columns
// 2 and 3. The first and last members mean header levels or data rows, depending on which merge
// list the entry is in.
struct MergeSpan {
  int level_or_row, column, span_columns, span_levels_or_rows;
};

}  // namespace

namespace {

// A text field of `chars` units (terminator included) at byte `at` of a packed record.
std::u16string read_field(const void* record, size_t at, size_t chars) {
  // Copied out with memcpy because a field of a packed record may be misaligned for char16_t.
  // Without a terminator find returns npos and the length becomes chars - 1: a field of 8 units
  // then yields 7.
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), static_cast<const uint8_t*>(record) + at, chars * sizeof(char16_t));
  text.resize(std::min(text.find(u'\0'), chars - 1));
  return text;
}

// Copies at most chars - 1 units into a zeroed field, so the stored text stays terminated and no
// rest of a longer old text remains. It needs chars to be at least 1.
void write_field(void* record, size_t at, size_t chars, std::u16string_view text) {
  std::u16string field(chars, u'\0');
  std::copy_n(text.begin(), std::min(text.size(), chars - 1), field.begin());
  std::memcpy(static_cast<uint8_t*>(record) + at, field.data(), chars * sizeof(char16_t));
}

}  // namespace

std::u16string list_title(const tagListColumn& column) {
  return read_field(&column, offsetof(tagListColumn, title), kListTitleChars);
}

// Writes the text alone; titleLength is brought up to date by SetColumn.
void list_set_title(tagListColumn& column, std::u16string_view text) {
  write_field(&column, offsetof(tagListColumn, title), kListTitleChars, text);
}

std::u16string list_choose_name(const tagListChoose& entry) { return read_field(&entry, 0, kListChooseChars); }

void list_set_choose_name(tagListChoose& entry, std::u16string_view text) {
  write_field(&entry, 0, kListChooseChars, text);
}

// Copies the defaults, so later changes to them do not reach this grid. The shared pens and fonts
// are borrowed handles, which the destructor and the replace functions tell apart with
// list_is_shared.
vexoListGrid::vexoListGrid(Kind kind) : kind_(kind) {
  const tagListDefaults& d = vexo::windowbase::list_defaults();
  const tagListSharedObjects& shared = vexo::windowbase::list_shared_objects(windowless());
  _colorBk = d.colorBk;
  _colorBkAlt = d.colorBkAlt;
  _colorTitle = d.colorTitle;
  _colorTitle2 = d.colorTitle2;
  _colorCutapart = d.colorCutapart;
  _heightTitle = d.heightTitle;
  _heightData = d.heightData;
  _penBorder = shared.penBorder;
  _penCutapart = shared.penCutapart;
  _fontTitle = shared.fontTitle;
  _fontData = shared.fontData;
  // This pen belongs to the grid alone; it has no shared counterpart.
  _penRow = CreatePen(PS_SOLID, 1, 0x161616);
  _hScroll.horizontal = 1;
}

// InitInstance with no columns frees rows and columns and returns before allocating. Shared pens
// and fonts are left alone, and those made by replace_pen and replace_font are deleted here.
vexoListGrid::~vexoListGrid() {
  InitInstance(0, 0, _rowReserve, _rowGrow);
  for (HPEN pen : {_penBorder, _penCutapart, _penRow}) {
    if (pen && !vexo::windowbase::list_is_shared(pen)) DeleteObject(pen);
  }
  for (HFONT font : {_fontTitle, _fontData}) {
    if (font && !vexo::windowbase::list_is_shared(font)) DeleteObject(font);
  }
  for (HBITMAP& b : _bmpTitle) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
}

// --- Set-up -----------------------------------------------------------------------------------

void vexoListGrid::free_columns() {
  // Pointers are nulled as they are freed, so this also works on a half-built set of levels and
  // may run twice.
  for (tagListColumn*& level : columns) {
    delete[] level;
    level = nullptr;
  }
  // Frees the pointer array itself; the records it points to belong to the levels.
  delete[] drawColumn;
  drawColumn = nullptr;
  _numColumn = 0;
  _numLevel = 0;
  _rowSize = kListRowHead;
}

// Starts afresh: existing rows and columns are dropped. Returns 1 also for a grid without columns,
// and 0 when an allocation fails, which leaves the grid without columns. No row memory is taken
// here; ReMallocRow does that later from the stored reserve and growth.
int vexoListGrid::InitInstance(int columnCount, int levels, int reserveRows, int growRows) {
  ReleaseRow();
  free_columns();
  _rowReserve = reserveRows;
  _rowGrow = growRows;
  _hScroll.owner = _vScroll.owner = grid_window_;
  if (columnCount < 1) return 1;
  const int level_count = std::clamp(levels, 0, kListMaxLevels);
  // Level 0 holds widths and capacities even for a grid without header levels.
  for (int l = 0; l < std::max(level_count, 1); ++l) {
    // The empty parentheses value-initialise the records, so no stale merge or capacity is read by
    // the recount below.
    columns[l] = new (std::nothrow) tagListColumn[columnCount]();
    if (!columns[l]) {
      free_columns();
      return 0;
    }
  }
  drawColumn = new (std::nothrow) tagListColumn*[columnCount]();
  if (!drawColumn) {
    free_columns();
    return 0;
  }
  // The counts are set after the arrays exist, so a failure above leaves them at the 0 that
  // free_columns stored.
  _numColumn = columnCount;
  _numLevel = level_count;
  recount_row_size();
  rebuild_title_bitmap(title_frame_color());
  return 1;
}

// Level 0 is valid even with _numLevel 0, because its records still hold the widths and
// capacities. Out-of-range arguments give null.
tagListColumn* vexoListGrid::Column(int level, int column) const {
  if (level < 0 || level >= std::max(_numLevel, 1) || !column_ok(column) || !columns[level]) return nullptr;
  return &columns[level][column];
}

// Turns bytes into UTF-16 units, so 40 bytes are 20 units. The column is not checked here.
int vexoListGrid::capacity_chars(int column) const { return columns[0][column].capacityBytes / 2; }

// Lays the cells out one after another behind the row head: with slots of 50 and 30 bytes, the
// offsets are head and head + 50, and the row size is head + 80. It must run after a change of
// capacity or column order, since CellOf relies on these offsets.
void vexoListGrid::recount_row_size() {
  int64_t size = kListRowHead;
  for (int c = 0; c < _numColumn; ++c) {
    columns[0][c].cellOffset = static_cast<int32_t>(size);
    size += list_slot_size(capacity_chars(c));
  }
  _rowSize = static_cast<int32_t>(size);
  // The lower header levels mirror level 0, so a width is set in one place.
  for (int l = 1; l < _numLevel; ++l) {
    for (int c = 0; c < _numColumn; ++c) {
      columns[l][c].width = columns[0][c].width;
      columns[l][c].cellOffset = columns[0][c].cellOffset;
    }
  }
}

// Rewrites one header record. Width and capacity count at level 0 alone; for other levels they are
// ignored and level 0's values are copied down by the recount. An invalid level or column changes
// nothing.
void vexoListGrid::SetColumn(int level, int column, const WCHAR* title, COLORREF textColor, UINT format, int width,
                             int capacity, BOOL sortable, vexoListSortProc comparator, BOOL sortState,
                             int userValue, HFONT font, int arrowMarkers) {
  tagListColumn* rec = Column(level, column);
  if (!rec) return;
  list_set_title(*rec, title ? std::u16string_view(title) : std::u16string_view());
  // Measured on the stored title, so a text cut to fit the field gets its shortened length.
  rec->titleLength = static_cast<int32_t>(list_title(*rec).size());
  rec->textColor = textColor;
  rec->format = format;
  // Sorting belongs to the bottom header level: with three levels a sortable flag is kept at level
  // 2, and without header levels at level 0.
  rec->sortable = (sortable && level == std::max(_numLevel - 1, 0)) ? 1 : 0;
  rec->sortProc = comparator;
  rec->sortState = sortState ? 1 : 0;
  rec->userValue = userValue;
  rec->font = list_handle_value(font);
  rec->arrowMarkers = arrowMarkers;
  if (level == 0) {
    rec->width = width;
    rec->setWidth = width;
    // The row layout is fixed once rows exist: a capacity change then goes through InsertColumn.
    const int64_t chars = std::max(capacity, 1);
    // The row size with this column's old slot swapped for the new one.
    const int64_t grown = _rowSize - list_slot_size(capacity_chars(column)) + list_slot_size(chars);
    // When rows exist or the row would grow too large, the old capacity stays although the other
    // settings apply. A capacity of 20 is stored as 40 bytes in each level, and 0 is raised to one
    // unit.
    if (_numRow == 0 && grown <= kMaxRowSize) {
      for (int l = 0; l < std::max(_numLevel, 1); ++l) columns[l][column].capacityBytes = static_cast<int32_t>(2 * chars);
    }
  }
  recount_row_size();
  RecalcLayout();
}

void vexoListGrid::SetColumnSortCallBack(int level, int column, vexoListSortProc comparator) {
  if (tagListColumn* rec = Column(level, column)) rec->sortProc = comparator;
}

// An index below chooseCount replaces that entry and an index equal to it appends, so the list has
// no gaps. With two entries, 0 and 1 replace, 2 appends and 3 is ignored.
void vexoListGrid::SetChooseColumn(int level, int column, int index, const WCHAR* name,
                                   vexoListChooseProc predicate) {
  tagListColumn* rec = Column(level, column);
  if (!rec || index < 0 || index >= kListMaxChoose || index > rec->chooseCount) return;
  list_set_choose_name(rec->choose[index], name ? std::u16string_view(name) : std::u16string_view());
  rec->choose[index].proc = predicate;
  if (index == rec->chooseCount) ++rec->chooseCount;
}

// A nonzero argument hides the column and zero shows it. The flag is kept at level 0, and no
// layout or redraw is started here.
void vexoListGrid::ShowColumn(int column, BOOL hide) {
  if (tagListColumn* rec = Column(0, column)) rec->hidden = hide ? 1 : 0;
}

// --- Row buffer ---------------------------------------------------------------------------------

tagListDIndex* vexoListGrid::RowHead(int id) const {
  // An id is a row's place in storage, not on display. The product is taken in 64 bits because a
  // large buffer passes the int range.
  if (!row_ok(id) || !_rowBuffer) return nullptr;
  return reinterpret_cast<tagListDIndex*>(_rowBuffer + static_cast<int64_t>(id) * RowStride());
}

// Takes a display position and goes through _rowIndex: with an index of {2, 0, 1}, row 0 is
// storage row 2.
tagListDIndex* vexoListGrid::RowAt(int row) const {
  if (!row_ok(row) || !_rowIndex) return nullptr;
  return RowHead(_rowIndex[row]);
}

// Takes a storage id; item_cell is the counterpart for display positions. The pointer goes stale
// when rows are moved or the buffer is replaced.
tagListCell* vexoListGrid::CellOf(int id, int column) const {
  tagListDIndex* head = RowHead(id);
  if (!head || !column_ok(column)) return nullptr;
  return reinterpret_cast<tagListCell*>(reinterpret_cast<uint8_t*>(head) + columns[0][column].cellOffset);
}

tagListCell* vexoListGrid::item_cell(int row, int column) const {
  if (!row_ok(row) || !_rowIndex) return nullptr;
  return CellOf(_rowIndex[row], column);
}

// Returns 1 when the buffer grew. 0 means either that there is still room for a row or that growth
// failed, so the result alone does not tell whether a row fits.
int vexoListGrid::ReMallocRow(int wanted) {
  if (_numRow < _rowCapacity) return 0;
  // The first block takes the reserve, later ones add the growth. With reserve 100 and growth 50
  // the capacity goes 100, 150; a request for 400 gives 450.
  int64_t capacity = _rowBuffer ? int64_t{_rowCapacity} + _rowGrow : int64_t{_rowReserve};
  if (wanted != 0 && capacity < wanted) capacity = int64_t{wanted} + _rowGrow;
  const int64_t bytes = capacity * RowStride() + 1;
  // A growth of 0 or less ends here, as it would not add room.
  if (capacity <= _rowCapacity || capacity > std::numeric_limits<int32_t>::max() || bytes > kMaxBufferBytes) {
    return 0;
  }
  // Both blocks are obtained before the old ones are freed, so a failure leaves the rows
  // untouched.
  auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  auto* index = static_cast<int32_t*>(std::calloc(static_cast<size_t>(capacity), sizeof(int32_t)));
  if (!block || !index) {
    std::free(block);
    std::free(index);
    return 0;
  }
  if (_numRow > 0) {
    std::memcpy(block + 1, _rowBuffer, static_cast<size_t>(int64_t{_numRow} * RowStride()));
    std::memcpy(index, _rowIndex, static_cast<size_t>(_numRow) * sizeof(int32_t));
  }
  // Row and cell pointers taken earlier are invalid from here on.
  std::free(row_block_);
  std::free(_rowIndex);
  row_block_ = block;
  _rowBuffer = block + 1;  // rows start at odd addresses: the cell texts are 2-byte aligned
  _rowIndex = index;
  _rowCapacity = static_cast<int32_t>(capacity);
  return 1;
}

// Frees row_block_, not _rowBuffer, which points one byte into it. The columns stay, and the next
// ReMallocRow starts again from the reserve.
void vexoListGrid::ReleaseRow() {
  std::free(row_block_);
  std::free(_rowIndex);
  row_block_ = nullptr;
  _rowBuffer = nullptr;
  _rowIndex = nullptr;
  _numRow = _rowCapacity = _numShowRow = 0;
  _rowFixedBottom = 0;
  _rowOffset = _cbVertOffset = 0;
  _rowFocus = _colFocus = -1;
}

// The memory goes as well, so insert_row fails until ReMallocRow has run again.
void vexoListGrid::DeleteAllItems() { ReleaseRow(); }

// Does not grow the buffer: without a free slot it returns 0, so ReMallocRow must come first. The
// row is stored at the end, with id _numRow, and the display index alone makes room for it.
int vexoListGrid::insert_row(int position) {
  if (position < 0 || position > _numRow || _numRow >= _rowCapacity) return 0;
  // A new row never splits a parent from its children: it goes after the run.
  while (position < _numRow && RowAt(position)->indexType == __index_type_child__) ++position;
  // The focus is remembered as a storage id, because its display position may shift.
  const int focus = focus_row_number();
  const int id = _numRow;
  auto* head = reinterpret_cast<tagListDIndex*>(_rowBuffer + static_cast<int64_t>(id) * RowStride());
  // The slot may still hold the bytes of a deleted row.
  std::memset(head, 0, static_cast<size_t>(RowStride()));
  head->included = 1;
  head->parent = position;
  head->firstChild = head->lastChild = position;
  // With an index of {0, 1, 2}, a row inserted at position 1 gives {0, 3, 1, 2}.
  std::memmove(_rowIndex + position + 1, _rowIndex + position, static_cast<size_t>(_numRow - position) * sizeof(int32_t));
  _rowIndex[position] = id;
  ++_numRow;
  // Needs the new _numRow, since position_of searches that many entries.
  set_focus_row_number(focus);
  ReCountShowRow();
  return 1;
}

// The inverse of _rowIndex, found by a linear search; -1 when the id is not there.
int vexoListGrid::position_of(int id) const {
  for (int p = 0; p < _numRow; ++p) {
    if (_rowIndex[p] == id) return p;
  }
  return -1;
}

// Gives the storage id under the focus, or -1. Together with set_focus_row_number it carries the
// focus across a change of the index.
int vexoListGrid::focus_row_number() const {
  return row_ok(_rowFocus) && _rowIndex ? _rowIndex[_rowFocus] : -1;
}

void vexoListGrid::set_focus_row_number(int id) { _rowFocus = id < 0 ? -1 : position_of(id); }

// Dissolves the data merges that overlap storage rows id to last. A block at row 3 with mergeRows
// 2 covers rows 3 to 5, so it goes for id 5 and stays for id 6.
void vexoListGrid::unmerge_rows_from(int id, int last) {
  for (int r = 0; r < _numRow; ++r) {
    for (int c = 0; c < _numColumn; ++c) {
      const tagListCell* cell = CellOf(r, c);
      if ((cell->mergeColumns > 0 || cell->mergeRows > 0) && r <= last && r + cell->mergeRows >= id) DataUnMerge(r, c);
    }
  }
}

// Takes a storage id. Storage stays gapless, so the ids above it drop by one, and focus, index and
// parent references must all follow.
int vexoListGrid::DeleteItem(int id) {
  if (!row_ok(id)) return 0;
  // A data merge the row takes part in goes: its block would lose a row.
  unmerge_rows_from(id, id);
  int focus = focus_row_number();
  if (focus == id) focus = -1;
  if (focus > id) --focus;
  // Read before the move below overwrites the row's head.
  const bool fixed = RowHead(id)->indexType == __index_type_fixed__;
  const int p = position_of(id);
  std::memmove(_rowIndex + p, _rowIndex + p + 1, static_cast<size_t>(_numRow - p - 1) * sizeof(int32_t));
  uint8_t* at = _rowBuffer + static_cast<int64_t>(id) * RowStride();
  std::memmove(at, at + RowStride(), static_cast<size_t>(int64_t{_numRow - id - 1} * RowStride()));
  --_numRow;
  // Deleting id 0 from {2, 0, 1} first leaves {2, 1}, and this renumbers it to {1, 0}.
  for (int q = 0; q < _numRow; ++q) {
    if (_rowIndex[q] > id) --_rowIndex[q];
  }
  for (int r = 0; r < _numRow; ++r) {
    tagListDIndex* head = RowHead(r);
    if (head->indexType != __index_type_child__) continue;
    // Children of the deleted row become normal, visible rows; otherwise they would refer to a
    // parent that is gone.
    if (head->parent == id) {
      head->indexType = __index_type_normal__;
      head->hidden = 0;
    } else if (head->parent > id) {
      --head->parent;
    }
  }
  if (fixed) ReCountFixedRowBottom();
  // Comes after the renumbering, because the adjusted focus id is looked up in the finished index.
  set_focus_row_number(focus);
  _rowOffset = std::clamp(_rowOffset, 0, _numRow);
  ReCountShowRow();
  ReCountVertOffset();
  return 1;
}

// Cuts off the storage rows from id upwards, wherever they are displayed. An id equal to _numRow
// removes no row, and 0 also releases the buffer.
void vexoListGrid::delete_from(int id) {
  if (id < 0 || id > _numRow) return;
  if (id == 0) {
    DeleteAllItems();
    return;
  }
  // Must run while the rows to be cut are still counted, as merges may reach across the cut.
  unmerge_rows_from(id, _numRow - 1);
  int focus = focus_row_number();
  if (focus >= id) focus = -1;
  int kept = 0;
  // Compacts in place, keeping the display order: {4, 0, 3, 1, 2} cut at 3 becomes {0, 1, 2}. The
  // remaining ids are below the cut, so they need no renumbering.
  for (int p = 0; p < _numRow; ++p) {
    if (_rowIndex[p] < id) _rowIndex[kept++] = _rowIndex[p];
  }
  // The cut rows are the tail of storage, so no bytes move and their slots can be used again.
  _numRow = id;
  for (int r = 0; r < _numRow; ++r) {
    tagListDIndex* head = RowHead(r);
    if (head->indexType == __index_type_child__ && head->parent >= id) {
      head->indexType = __index_type_normal__;
      head->hidden = 0;
    }
  }
  ReCountFixedRowBottom();
  set_focus_row_number(focus);
  _rowOffset = std::clamp(_rowOffset, 0, _numRow);
  ReCountShowRow();
  ReCountVertOffset();
}

// --- Columns after rows exist ------------------------------------------------------------------

namespace {

// The header merges (level, column, spans) and data merges (row, column, spans) of a grid, so
// that a column change can lay them out again.
std::vector<MergeSpan> header_merges(const vexoListGrid& g) {
  std::vector<MergeSpan> out;
  for (int l = 0; l < g._numLevel; ++l) {
    for (int c = 0; c < g._numColumn; ++c) {
      const tagListColumn& r = g.columns[l][c];
      if (r.mergeColumns > 0 || r.mergeLevels > 0) out.push_back({l, c, r.mergeColumns, r.mergeLevels});
    }
  }
  return out;
}

// Rows are recorded by storage id, which a column change leaves as it is.
std::vector<MergeSpan> data_merges(const vexoListGrid& g) {
  std::vector<MergeSpan> out;
  for (int r = 0; r < g._numRow; ++r) {
    for (int c = 0; c < g._numColumn; ++c) {
      const tagListCell* cell = g.CellOf(r, c);
      if (cell->mergeColumns > 0 || cell->mergeRows > 0) out.push_back({r, c, cell->mergeColumns, cell->mergeRows});
    }
  }
  return out;
}

// A merge's origin and span after column `at` was inserted (delta 1) or removed (delta -1);
// false when the merge goes.
bool shift_merge(MergeSpan& m, int at, int delta) {
  // For a merge at column 2 with span 2, covering 2 to 4, an insertion at 2 moves it to column 3,
  // at 4 widens the span to 3, and at 5 changes nothing.
  if (delta > 0) {
    if (m.column >= at) m.column += 1;
    else if (m.column + m.span_columns >= at) m.span_columns += 1;
    return true;
  }
  // Removing the origin column drops the merge. Removing column 4 of that example leaves span 1,
  // and a merge shrunk to a single cell goes too.
  if (m.column == at) return false;
  if (m.column > at) m.column -= 1;
  else if (m.column + m.span_columns >= at) m.span_columns -= 1;
  return m.span_columns > 0 || m.span_levels_or_rows > 0;
}

}  // namespace

// A position equal to the column count appends. Memory is obtained before the grid is changed, so
// a failure returns 0 with columns, rows and merges as they were.
int vexoListGrid::InsertColumn(int position, int capacity) {
  if (position < 0 || position > _numColumn || capacity < 1 || !columns[0]) return 0;
  const int64_t slot = list_slot_size(capacity);
  const int64_t new_row_size = int64_t{_rowSize} + slot;
  if (new_row_size > kMaxRowSize) return 0;
  // Spans are tied to column numbers, so the merges are recorded, undone in the old layout and
  // laid again in the new one.
  std::vector<MergeSpan> heads = header_merges(*this);
  std::vector<MergeSpan> datas = data_merges(*this);
  const int count = _numColumn + 1;
  const int levels = std::max(_numLevel, 1);
  // Starts as null pointers, so the failure path can delete the entries that were not reached.
  tagListColumn* fresh[kListMaxLevels] = {};
  auto** draw = new (std::nothrow) tagListColumn*[count]();
  bool ok = draw != nullptr;
  for (int l = 0; ok && l < levels; ++l) ok = (fresh[l] = new (std::nothrow) tagListColumn[count]()) != nullptr;
  // The new rows, when rows exist.
  uint8_t* block = nullptr;
  const int64_t new_stride = new_row_size + 1;
  // The byte where the new slot opens within a row; appending puts it at the row's end.
  const int64_t at_byte = position < _numColumn ? columns[0][position].cellOffset : _rowSize;
  if (ok && _rowBuffer) {
    const int64_t rows = _rowCapacity > 0 ? _rowCapacity : _rowReserve;
    const int64_t bytes = rows * new_stride + 1;
    // Zeroed memory leaves the new cell blank and the spare rows clean.
    ok = bytes <= kMaxBufferBytes && (block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)));
  }
  if (!ok) {
    delete[] draw;
    for (tagListColumn* f : fresh) delete[] f;
    return 0;
  }
  ColumnUnMergeAll();
  for (MergeSpan& d : datas) DataUnMerge(d.level_or_row, d.column);
  if (block) {
    for (int r = 0; r < _numRow; ++r) {
      const uint8_t* from = _rowBuffer + static_cast<int64_t>(r) * RowStride();
      uint8_t* to = block + 1 + r * new_stride;
      // The head and the cells before the new column keep their offsets; the remaining cells move
      // up by one slot.
      std::memcpy(to, from, static_cast<size_t>(at_byte));
      std::memcpy(to + at_byte + slot, from + at_byte, static_cast<size_t>(_rowSize - at_byte));
    }
    std::free(row_block_);
    row_block_ = block;
    _rowBuffer = block + 1;
  }
  for (int l = 0; l < levels; ++l) {
    std::memcpy(fresh[l], columns[l], sizeof(tagListColumn) * position);
    std::memcpy(fresh[l] + position + 1, columns[l] + position, sizeof(tagListColumn) * (_numColumn - position));
    // Other fields of the new record stay at their initial values, so the column has no width
    // until SetColumn gives it one.
    fresh[l][position].capacityBytes = 2 * capacity;
    delete[] columns[l];
    columns[l] = fresh[l];
  }
  // The old array may hold pointers into the records just deleted, so it is replaced as well.
  delete[] drawColumn;
  drawColumn = draw;
  _numColumn = count;
  // Must come before the merges are laid again, since cells are reached through the recounted
  // offsets.
  recount_row_size();
  for (MergeSpan m : heads) {
    if (shift_merge(m, position, 1)) ColumnMerge(m.level_or_row, m.column, m.span_columns, m.span_levels_or_rows);
  }
  for (MergeSpan m : datas) {
    if (shift_merge(m, position, 1)) DataMerge(m.level_or_row, m.column, m.span_columns, m.span_levels_or_rows);
  }
  RecalcLayout();
  return 1;
}

// Works in place and keeps the row buffer and the column arrays at their allocated size. Level 0
// therefore exists even after the last column is gone, and InsertColumn can add one again.
int vexoListGrid::DeleteColumn(int column) {
  if (!column_ok(column)) return 0;
  std::vector<MergeSpan> heads = header_merges(*this);
  std::vector<MergeSpan> datas = data_merges(*this);
  ColumnUnMergeAll();
  for (MergeSpan& d : datas) DataUnMerge(d.level_or_row, d.column);
  // Offset, slot size and stride are read before the records shift and the row size is recounted.
  const int64_t at_byte = columns[0][column].cellOffset;
  const int64_t slot = list_slot_size(capacity_chars(column));
  const int64_t old_stride = RowStride();
  const int64_t new_stride = old_stride - slot;
  // Rows move down in place: each row's new start is at or before its old one.
  for (int r = 0; r < _numRow; ++r) {
    const uint8_t* from = _rowBuffer + r * old_stride;
    uint8_t* to = _rowBuffer + r * new_stride;
    // The front part moves first; its target ends before the bytes the second move reads, so
    // nothing unread is overwritten.
    std::memmove(to, from, static_cast<size_t>(at_byte));
    std::memmove(to + at_byte, from + at_byte + slot, static_cast<size_t>(_rowSize - at_byte - slot));
  }
  for (int l = 0; l < std::max(_numLevel, 1); ++l) {
    std::memmove(columns[l] + column, columns[l] + column + 1, sizeof(tagListColumn) * (_numColumn - column - 1));
  }
  --_numColumn;
  recount_row_size();
  for (MergeSpan m : heads) {
    if (shift_merge(m, column, -1)) ColumnMerge(m.level_or_row, m.column, m.span_columns, m.span_levels_or_rows);
  }
  for (MergeSpan m : datas) {
    if (shift_merge(m, column, -1)) DataMerge(m.level_or_row, m.column, m.span_columns, m.span_levels_or_rows);
  }
  RecalcLayout();
  return 1;
}

// --- Appearance --------------------------------------------------------------------------------

void vexoListGrid::redraw() const {
  if (grid_window_) InvalidateRect(grid_window_, nullptr, FALSE);
}

// A window grid without a title border gets its frame in the title colour; other grids use the
// grid line colour.
COLORREF vexoListGrid::title_frame_color() const {
  return (windowless() || _titleBorder) ? _colorCutapart : _colorTitle;
}

// The bitmap is as wide as the grid and covers the whole header: 3 levels of 24 pixels make it 72
// high. The old one is deleted first, so a grid without header or width ends up with none.
void vexoListGrid::rebuild_title_bitmap(COLORREF frame) {
  if (_bmpTitle[0]) DeleteObject(_bmpTitle[0]);
  _bmpTitle[0] = nullptr;
  const int64_t h = int64_t{_numLevel} * _heightTitle;
  if (_numLevel < 1 || width < 1 || h < 1 || h > std::numeric_limits<int16_t>::max()) return;
  _bmpTitle[0] = vexoMakeRoundedGradientBitmap(width, static_cast<int>(h), frame, frame, 0, _colorTitle2,
                                               _colorTitle, _colorTitle2, _colorTitle, 1, 1);
}

// The new pen is made before the old one is given up, so a failure keeps the old. A shared pen is
// merely let go, while the grid's own is deleted.
void vexoListGrid::replace_pen(HPEN& pen, COLORREF color) {
  HPEN fresh = CreatePen(PS_SOLID, 1, color);
  if (!fresh) return;
  if (pen && !vexo::windowbase::list_is_shared(pen)) DeleteObject(pen);
  pen = fresh;
}

// Follows replace_pen; a null face also keeps the current font.
void vexoListGrid::replace_font(HFONT& font, const WCHAR* face, int height) {
  if (!face) return;
  HFONT fresh = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
  if (!fresh) return;
  if (font && !vexo::windowbase::list_is_shared(font)) DeleteObject(font);
  font = fresh;
}

void vexoListGrid::List_SetBkColor(COLORREF background, COLORREF alternate, BOOL redraw_now) {
  _colorBk = background;
  _colorBkAlt = alternate;
  if (redraw_now) redraw();
}

void vexoListGrid::List_SetBorderColor(COLORREF color, BOOL redraw_now) {
  replace_pen(_penBorder, color);
  if (redraw_now) redraw();
}

// The colour is stored first because title_frame_color reads it for the rebuilt header bitmap.
void vexoListGrid::List_SetCutapartColor(COLORREF color, BOOL redraw_now) {
  _colorCutapart = color;
  replace_pen(_penCutapart, color);
  rebuild_title_bitmap(title_frame_color());
  if (redraw_now) redraw();
}

void vexoListGrid::List_SetTitleColor(COLORREF first, COLORREF second, BOOL redraw_now) {
  _colorTitle = first;
  _colorTitle2 = second;
  if (_numLevel > 0) rebuild_title_bitmap(title_frame_color());
  if (redraw_now) redraw();
}

// A window-less grid is laid out again at once. A window grid with redraw_now zero keeps its
// layout until a later recalculation, so several settings can be made in a row.
void vexoListGrid::List_SetTitleFont(const WCHAR* face, int height_px, BOOL redraw_now) {
  replace_font(_fontTitle, face, height_px);
  if (windowless() || redraw_now) RecalcLayout();
  if (redraw_now) redraw();
}

void vexoListGrid::List_SetFont(const WCHAR* face, int height_px, BOOL redraw_now) {
  replace_font(_fontData, face, height_px);
  if (windowless() || redraw_now) RecalcLayout();
  if (redraw_now) redraw();
}

// The header bitmap's height is levels times this height, so it is rebuilt even without a redraw.
void vexoListGrid::List_SetColumnHeight(int height_px, BOOL redraw_now) {
  if (height_px < 1) return;
  _heightTitle = height_px;
  rebuild_title_bitmap(title_frame_color());
  if (windowless() || redraw_now) RecalcLayout();
  if (redraw_now) redraw();
}

// A height below 1 leaves the current one; the header bitmap does not depend on this height.
void vexoListGrid::List_SetDataHeight(int height_px, BOOL redraw_now) {
  if (height_px < 1) return;
  _heightData = height_px;
  if (redraw_now) redraw();
}

// tagListDefaults has no focus colour, so it is set for each grid separately.
void vexoListGrid::List_SetFocusColor(COLORREF color, BOOL redraw_now) {
  _colorFocus = color;
  if (redraw_now) redraw();
}
