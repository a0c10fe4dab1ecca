// duListCtrl (type keyword "listctrl"): a scrolled multi-column list whose rows are elements
// cloned at run time from a row template of the skin (each clone and its named descendants get
// the clone counter as name suffix), under a column header (duHeaderCtrl, named by the
// "headerctrl" attribute and looked up at each use). It paints nothing itself: rows, cells and
// the scroll bars paint themselves, and a row shows hover (over) and selection (press) through
// its own state.
//
// Only the rows in view are placed and shown. The control keeps the index of the top row (the
// first row whose bottom lies below the vertical scroll offset) and the content position of its
// top edge, and walks row heights from there, so a scroll, a hit test or a key costs in
// proportion to the rows in view, not to the row count. The rows shown are tracked, and a new
// layout hides only those. Rows take the header's widths and the horizontal offset whenever they
// are laid out.
//
// Input comes from the host window's raw messages (the control hooks them): the mouse selects
// and hovers rows, the wheel and the arrow keys turn the bars. Notifications: DUM_LCSELCHANGED
// (row index, previously selected row) on a press on another row, DUM_LCDBCLICK (row index,
// previously selected row) on a double click.
//
// Ownership: rows are child elements of the control, created by InsertRow and deleted by
// DeleteRow (or with the control); the window's control manager owns all of them. Hosts call
// the virtual operations directly: duScrollView's, then the ones below in this order.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/guibase/core/du_scroll_view.h"

class duHeaderCtrl;
class duScroll;

class VEXO_EXPORT duListCtrl : public duScrollView {
 public:
  duListCtrl() = default;

  void Destroy() override;
  // "duListCtrl".
  LPCWSTR GetType() override;
  // The base placement and bars, then the rows laid out again and the header scrolled along.
  void Resize(const RECT* parent_rect) override;
  // Codes 1-7 move the rows to the new position (ScrollRows), store it and redraw.
  void OnVScroll(int code, int position) override;
  void OnHScroll(int code, int position) override;
  // The raw messages of the window: mouse, wheel and keys (see the header comment).
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  // A row deleted by someone else (Plugin_Delete) leaves the row order.
  void OnChildDelete(duPlugin* child) override;
  // Registers headerctrl, then the scroll view's attributes.
  void OnCreate() override;
  // The scroll view's OnInit, then the raw-message hook.
  void OnInit() override;
  // Nothing: the rows paint themselves.
  void DrawObject(HDC dc) override;
  // (header total width or 0, content height).
  void GetViewSize(int* width, int* height) override;

  // A row cloned from the template of that name at `index` (-1: at the end); null when the index
  // is outside -1 and 0..count, the name is null or names nothing, or the clone fails.
  virtual duPlugin* InsertRow(int index, LPCWSTR template_name);
  virtual duPlugin* GetRow(int index);
  virtual int GetRowCount();
  virtual int GetContentHeight();
  // The row at the top row index, or null.
  virtual duPlugin* GetTopRow();
  // 1 after exchanging the two rows in the row order; 0 out of range or for equal indices.
  virtual int SwapRows(int a, int b);
  // 1 after deleting the row; 0 out of range.
  virtual int DeleteRow(int index);
  // Back to the top: offsets 0, bars fitted, rows laid out from row 0.
  virtual void ResetScroll();
  // Moves the view by dy pixels from the current vertical offset.
  virtual void ScrollRows(int dy);
  // The horizontal offset of the rows and the header; the header redraws.
  virtual void SetScrollX(int x);
  // The rows in view take the header's widths again; the rest take them when laid out.
  virtual void ApplyHeaderWidths();
  // A header column changed its width.
  virtual void OnHeaderItemWidth(int column, int width);
  virtual int GetCurSel();
  // Selects the row without a notification; an index out of range changes nothing.
  virtual void SetCurSel(int index);
  virtual LPCWSTR GetHeaderCtrl();
  virtual void SetHeaderCtrl(LPCWSTR name);
  // Counting from row `first`, the last row that ends inside the list's height (count - 1 when
  // all remaining rows fit); -1 when first is out of range.
  virtual int GetLastVisibleRow(int first);

  // --- Inspection (not part of the virtual interface) ---
  int top_index() const { return top_index_; }
  int top_offset() const { return top_offset_; }
  duPlugin* hover_row() const { return hover_; }
  int active() const { return active_; }
  int clone_counter() const { return clone_counter_; }
  // The rows shown now, top to bottom.
  const std::vector<duPlugin*>& shown_rows() const { return shown_; }

 protected:
  ~duListCtrl() override = default;

  // For the tree list: rows entering and leaving the row order without being created or freed.
  // Inserts rows (already children of the control) at `index`, adding their heights.
  void InsertRowsAt(int index, const std::vector<duPlugin*>& rows);
  // Takes `count` rows from `index` out of the row order (hidden, heights subtracted).
  void RemoveRowsAt(int index, int count);
  // Clones a row from the template (hidden, a child of the control, not in the row order).
  duPlugin* CloneRow(LPCWSTR template_name);
  // Deletes a row that is in no row order.
  void DeleteLooseRow(duPlugin* row);
  // Lays the rows out again for the current offset (the top row re-found from where it was).
  void Relayout();
  duPlugin* selected_row() const { return selected_; }
  void set_selected_row(duPlugin* row) { selected_ = row; }
  void SetRowState(duPlugin* row, int state, bool redraw);
  // The place of a row in the row order, or -1.
  int IndexOfRow(duPlugin* row);

 private:
  duHeaderCtrl* Header();
  int ListHeight();
  int VertOffset();
  int RowHeight(int index);
  // Re-establishes the top row for vertical offset `v`: the first row whose bottom lies below v.
  void FindTopRow(int v);
  // Hides the rows shown, then places the rows from the top row at y until the view is full.
  void LayoutFromTop(int y);
  void HideShown();
  void PlaceRow(duPlugin* row, int top, duHeaderCtrl* header);
  // Takes the rows deleted by others out of the row order and lays the view out again.
  void Purge();
  // Takes a row out of the order and the bookkeeping (it is deleted elsewhere).
  void ForgetRow(int index);
  // The row order changed from `index` on: places known there are no longer trusted.
  void RowsMovedFrom(size_t index);
  // The row under a client point, or null; its index in *index.
  duPlugin* RowAt(int x, int y, int* index);
  bool OnBar(const WCHAR* name, int x, int y);
  void OnMouseMoveMessage(int x, int y);
  void OnPress(int x, int y, bool double_click);
  void OnKey(UINT key, LPARAM l);
  void KeyUp(LPARAM l);
  void KeyDown(LPARAM l);
  void KeyLeftRight(bool right, LPARAM l);

  int clone_counter_ = 0;
  duPlugin* selected_ = nullptr;
  duPlugin* hover_ = nullptr;
  int top_index_ = 0;
  int top_offset_ = 0;
  int64_t content_height_ = 0;
  WCHAR headerctrl_[DU_NAME_SIZE] = {};
  std::vector<duPlugin*> rows_;
  int active_ = 0;
  int horz_offset_ = 0;           // the rows' left is -horz_offset_
  std::vector<duPlugin*> shown_;  // rows made visible by the last layout
  bool deleting_ = false;         // our own Plugin_Delete of a row runs
  std::unordered_set<duPlugin*> dead_rows_;  // rows deleted by others, still in rows_
  std::unordered_map<const duPlugin*, size_t> row_index_;  // places of rows in rows_
  size_t indexed_ = 0;                        // row_index_ is right for rows_[0 .. indexed_)
};
