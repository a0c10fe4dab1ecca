// vexoListGrid: the grid core shared by the grid list window (vexoListWnd) and the window-less
// grid (List): columns on up to six header levels with merges, rows in one byte buffer
// (list_records.h) with a display order over them, parent and child rows, fixed bottom rows, data
// merges, item texts and keys, sums, the sort and choose filters, and the column layout.
//
// Rows and positions: a row number is a row's place in the buffer; a display position is a place
// in the display order (_rowIndex[p] is the row shown at p). Operations on a row or item take a
// display position; the id operations (UnBindParentItem, BindChildItem, UnbindChildItem) and the
// deletes take a row number. The display order is always a permutation of the rows: deletes
// remove their entries and renumber the others, inserts add one entry, sorts reorder them.
//
// The fields are public: the terminal and the hosts read and write several of them directly.
// Every index field a caller may write (_rowFocus, _rowOffset, _colFixedLeft, _colOffset,
// _sortColumn, _sortLevel) is range-checked where it is used.
//
// The grid owns its rows, columns, header bitmap and the pens and fonts it made; the shared
// default pens and fonts (list_defaults.h) are never deleted by a grid. Not copyable. Threads:
// the UI thread that owns the grid, only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/dc.h"
#include "shared/export.h"
#include "ui/windowbase/modules/list_records.h"
#include "ui/windowbase/modules/list_scrollbar.h"
#include "ui/windowbase/modules/list_size_tracker.h"

class VEXO_EXPORT vexoListGrid {
 public:
  vexoListGrid(const vexoListGrid&) = delete;
  vexoListGrid& operator=(const vexoListGrid&) = delete;

  // --- Set-up ----------------------------------------------------------------------------
  // Discards all rows and columns; keeps reserve and grow (rows) for growth; builds zeroed column
  // records for `columns` columns on min(max(levels, 0), 6) levels. 1; 0 when out of memory. A
  // column count below 1 leaves the grid empty and gives 1.
  int InitInstance(int columns, int levels, int reserveRows, int growRows);
  // Fills the record of (level, column); level 0 also takes width and capacity (characters, at
  // least 1). Ignored for a level not below the level count (level 0 allowed without levels) or
  // a column out of range; a capacity change while rows exist is refused (use InsertColumn).
  void SetColumn(int level, int column, const WCHAR* title, COLORREF textColor, UINT format, int width,
                 int capacity, BOOL sortable, vexoListSortProc comparator, BOOL sortState, int userValue,
                 HFONT font, int arrowMarkers);
  void SetColumnSortCallBack(int level, int column, vexoListSortProc comparator);
  // Sets the column's current width; lays out again with `redraw` (the window grid, which then
  // also invalidates) or always (List). A column out of range is ignored.
  void SetColumnWide(int column, int width, BOOL redraw);
  // Stores choose entry `index` (0 … 9; at most the entry count, which then grows by one).
  void SetChooseColumn(int level, int column, int index, const WCHAR* name, vexoListChooseProc predicate);
  // Inserts an empty column of `capacity` characters at `position` (0 … column count); every
  // existing cell keeps its content. 1, or 0 when refused or out of memory (nothing changed).
  int InsertColumn(int position, int capacity);
  // Removes a column; the other cells keep their content. 1, or 0 for a column out of range.
  int DeleteColumn(int column);
  void ShowColumn(int column, BOOL hide);
  // Header merges: 1, or 0 when refused (fewer than 2 levels, a span that is negative or passes
  // the levels or columns, or an origin covered by another merge).
  int ColumnMerge(int level, int column, int spanColumns, int spanLevels);
  int ColumnUnMerge(int level, int column);
  void ColumnUnMergeAll();
  // Lays the columns out (left, right, drawColumn) and, for the window grid, registers the column
  // edges with the tracker.
  void RecalcLayout();

  // --- Rows and items ---------------------------------------------------------------------
  // Removes row number `id`: its display-order entry goes, later rows move down and every entry,
  // parent link, the focus and the top row follow their rows. Children of a removed parent become
  // normal rows; a data merge the row takes part in is removed. 1, or 0 for an id out of range.
  int DeleteItem(int id);
  // Frees rows and display order; counts 0; top row and scroll position 0; focus -1.
  void DeleteAllItems();
  void SetItemData(int row, int64_t value);
  int64_t GetItemData(int row) const;
  void SetItemText(int row, int column, const WCHAR* text);
  void SetItemText(int row, int column, COLORREF textColor, const WCHAR* text);
  void SetItemText(int row, int column, COLORREF textColor, const WCHAR* text, int64_t value);
  void SetItemText(int row, int column, COLORREF textColor, const WCHAR* text, double value);
  // The background: the window grid always stores it (0 clears), List only when nonzero.
  void SetItemText(int row, int column, COLORREF textColor, COLORREF backColor, const WCHAR* text);
  // printf-style text (the program's own format only), cut at capacity - 1 characters.
  void SetItemFormat(int row, int column, COLORREF textColor, COLORREF backColor, const WCHAR* format, ...);
  // The cell's display text, owned by the grid, valid until the next insertion, deletion, sort or
  // column change; null when out of range.
  const WCHAR* GetItemText(int row, int column) const;
  void SetItemExportText(int row, int column, const WCHAR* text);
  // The export text, or the display text when the export text is empty; null when out of range.
  const WCHAR* GetItemExportText(int row, int column) const;
  void SetItemColor(int row, int column, COLORREF textColor, COLORREF backColor);
  void ResetItemBackColor(int row, int column, COLORREF backColor);
  void SetItemFont(int row, int column, HFONT& font);
  void SetItemHWnd(int row, int column, HWND hwnd);
  void SetItemIcon(int row, int column, HICON icon, int width);
  void ShowRow(int row, BOOL hide);
  int IsShowRow(int row) const;
  // Data merges (origin given as display position, assumed to equal its row number): 1, or 0
  // when refused (a negative span, a span past the rows or columns, a covered origin).
  int DataMerge(int row, int column, int spanColumns, int spanRows);
  int DataUnMerge(int row, int column);
  int BindParentItem(int row);
  int UnBindParentItem(int id);
  int BindChildItem(int parentId, int childId);
  int UnbindChildItem(int id);
  // Marks the last n rows (by row number) of kind normal or fixed as fixed bottom rows and moves
  // their entries to the end of the display order in row-number order (the others keep their
  // order); ignored for n negative or above the row count.
  void SetFixedRowBottom(int count);
  // Display order back to the identity, then the saved sort again.
  void ResetDrawdata();
  // Display position of the n-th shown row; the row count when there are fewer.
  int GetRowOffset(int n) const;
  // Nearest display position at or after (direction >= 0; -1 when none) or at or before
  // (direction < 0; the row count when none) whose row is shown.
  int FixRowOffset(int position, int direction) const;
  // The visibility rule: included, not filtered out, and for a child an expanded parent.
  int IsRowShow(const tagListDIndex* head) const;
  // Sum / average of a numeric column over the shown, included, non-fixed rows, written into
  // result (size WCHARs, terminator included; the text is cut to fit). A column without numeric
  // comparator leaves the buffer as it is (sum) or empties it (average).
  void GetSumColumn(int column, WCHAR* result, size_t size) const;
  void GetAverageColume(int column, WCHAR* result, size_t size) const;

  // --- Sorting and filtering --------------------------------------------------------------
  // Sorts the scrolling rows (all but the fixed bottom rows, which follow them in their order) by
  // the column stably: equal keys keep their order, children stay under their parent. Nothing but the saved sort state when there
  // are fewer than two rows; nothing at all for a null comparator or a column not laid out.
  void OnSort(int column, int level, vexoListSortProc comparator, BOOL ascending);
  // The saved sort again, when it names a sortable record with a comparator.
  void OnSort();
  // included = 1 for every row unless an active choose entry of a bottom-level column rejects it.
  void OnChoose(int column, int level);
  // Clears `included` of the included rows whose cell in the column the predicate rejects.
  void OnDoChoose(int column, int level, vexoListChooseProc predicate);

  // --- Appearance -------------------------------------------------------------------------
  void List_SetBkColor(COLORREF background, COLORREF alternate, BOOL redraw);
  void List_SetBorderColor(COLORREF color, BOOL redraw);
  void List_SetCutapartColor(COLORREF color, BOOL redraw);
  void List_SetTitleColor(COLORREF first, COLORREF second, BOOL redraw);
  void List_SetTitleFont(const WCHAR* face, int height, BOOL redraw);
  void List_SetFont(const WCHAR* face, int height, BOOL redraw);
  // Heights below 1 are refused (the paint divides by them).
  void List_SetColumnHeight(int height, BOOL redraw);
  void List_SetDataHeight(int height, BOOL redraw);
  void List_SetFocusColor(COLORREF color, BOOL redraw);

  // --- Row and cell access ----------------------------------------------------------------
  // The head of row number `id`, or of the row at display position `row`; null out of range.
  tagListDIndex* RowHead(int id) const;
  tagListDIndex* RowAt(int row) const;
  // A cell of row number `id`; null out of range.
  tagListCell* CellOf(int id, int column) const;
  // The column record of (level, column), null out of range.
  tagListColumn* Column(int level, int column) const;
  // Byte distance between two rows in the buffer (the row size plus one, see list_records.h).
  int RowStride() const { return _rowSize + 1; }

  // --- Fields -----------------------------------------------------------------------------
  int32_t width = 0, height = 0;  // client size (window) / list size inside its host (List)
  COLORREF _colorBk, _colorBkAlt;
  HPEN _penBorder;
  COLORREF _colorParent = 0x5C5CCD, _colorChild = 0x8F8FBC, _colorFixed = 0x3030FF;
  int32_t _noFocusRow = 0;
  COLORREF _colorFocus = 0x41264A;
  ListSizeTracker _tracker;
  int32_t _traceColumn = 1;
  int32_t _traceRow = 1;
  HFONT _fontTitle, _fontData;
  HBITMAP _bmpTitle[2] = {};
  COLORREF _colorTitle, _colorTitle2;
  COLORREF _colorCutapart;
  HPEN _penCutapart;
  int32_t _titleBorder = 0;
  int32_t _gridColumn = 0;
  int32_t _gridRow = 1;
  int32_t _singleLine = 1;
  ListScrollBar _hScroll, _vScroll;
  HPEN _penRow;

  tagListColumn* columns[kListMaxLevels] = {};
  tagListColumn** drawColumn = nullptr;  // per column: the record that draws it, or null
  int32_t _numColumn = 0;
  int32_t _numLevel = 0;
  int32_t _colFixedLeft = 0;
  int32_t _rowFixedBottom = 0;
  int32_t _colOffset = 0;
  int32_t _heightTitle, _heightData;
  int32_t _rowSize = kListRowHead;
  uint8_t* _rowBuffer = nullptr;  // row 0 (an odd address; see list_records.h)
  int32_t* _rowIndex = nullptr;   // the display order
  int32_t _numRow = 0;
  int32_t _rowCapacity = 0;
  int32_t _numShowRow = 0;
  int32_t _rowReserve = 1024;
  int32_t _rowGrow = 256;
  int32_t _rowOffset = 0;
  int32_t _cbVertOffset = 0;
  int32_t _numPageRow = 0;
  int32_t _rowSkipped = 0;
  int32_t _rowFocus = -1;
  int32_t _colFocus = -1;
  int32_t _sortColumn = -1, _sortLevel = -1;
  uint8_t _sortAscending = 0;

 protected:
  // A window grid (vexoListWnd) or a window-less one (List): they differ in growth, in the
  // background overload of SetItemText, in redraws, in the header frame and in the tracker.
  enum class Kind { kWindow, kWindowless };
  explicit vexoListGrid(Kind kind);
  ~vexoListGrid();

  // Grows the row buffer when it is full: capacity + grow (reserve for the first buffer), or
  // wanted + grow when that is more. 1 after growing; 0 when there was room or growth failed.
  int ReMallocRow(int wanted);
  // Adds an empty row at display position `position` (0 … row count; a position inside a parent's
  // run of children moves after the run); every other entry keeps its row. 1, or 0 when the
  // position is out of range or the buffer is full.
  int insert_row(int position);
  // Keeps rows 0 … id - 1.
  void delete_from(int id);
  void ReleaseRow();
  int GetFixedRowHeight() const;
  void ResetRowTopBottom();
  // Flips a parent's expansion and hides or shows the run of its children after it.
  void ReClickParentNode(int row);
  // Display position of the drawn row under y, -1 when none.
  int GetRowIndexByPoint(POINT point) const;
  void ReCountFixedRowBottom();
  void ReCountRowOffset();
  void ReCountShowRow();
  void ReCountVertOffset();
  // SetCurIndex with `reserved` pixels at the bottom that rows cannot use.
  int set_cur_index(int row, int reserved);
  // Invalidates the grid's window, when it has one.
  void redraw() const;
  // Rebuilds _bmpTitle: client width x levels x _heightTitle, gradient _colorTitle → _colorTitle2,
  // framed in `frame`.
  void rebuild_title_bitmap(COLORREF frame);
  COLORREF title_frame_color() const;

  HWND grid_window_ = nullptr;  // the window to invalidate; null for List

 private:
  bool windowless() const { return kind_ == Kind::kWindowless; }
  void free_columns();
  // Removes the data merges whose rows reach into id … last.
  void unmerge_rows_from(int id, int last);
  void recount_row_size();
  void parse_key(tagListCell* cell, int column);
  void store_given_key(int row, int column, COLORREF textColor, const WCHAR* text, double d, int64_t i,
                       bool given_double);
  void store_text(tagListCell* cell, int column, const WCHAR* text);
  void store_text_buffer(char16_t* dst, int column, const WCHAR* text);
  int capacity_chars(int column) const;
  bool row_ok(int row) const { return row >= 0 && row < _numRow; }
  bool column_ok(int column) const { return column >= 0 && column < _numColumn; }
  tagListCell* item_cell(int row, int column) const;
  int position_of(int id) const;
  int focus_row_number() const;
  void set_focus_row_number(int id);
  bool sum_column(int column, double* sum, int64_t* isum, int* count, bool* integer) const;
  void sort_range(int n, int column, vexoListSortProc comparator, bool ascending);
  void rewrite_rows_in_display_order();
  void replace_pen(HPEN& pen, COLORREF color);
  void replace_font(HFONT& font, const WCHAR* face, int height);
  void layout_column_lines();

  Kind kind_;
  uint8_t* row_block_ = nullptr;  // the allocation behind _rowBuffer
};

// Comparators and the sample choose predicate, shared by both grid classes.
VEXO_EXPORT int vexoListWnd_SortByString(const void* a, const void* b);
VEXO_EXPORT int vexoListWnd_SortByDouble(const void* a, const void* b);
VEXO_EXPORT int vexoListWnd_SortByLong(const void* a, const void* b);
VEXO_EXPORT int vexoListWnd_SortByInt64(const void* a, const void* b);
VEXO_EXPORT int vexoListWnd_ChooseSimple(const void* cell);
