// duReportView (type keyword "reportview"): a self-drawn grid of text cells under a fixed header
// band of resizable columns, scrolled through duScrollView. Rows and cells are plain records
// painted by the view through three style groups (header captions, row backgrounds, cells);
// Shift and Control clicks extend the selection when "multiselect" is set. It sends no
// notifications: hosts read and write cells through its operations.
//
// The row tops are cached (refreshed from the first changed row on), so a paint, a hover or a
// click costs the rows in view; the selected rows are tracked, so a plain click clears only
// them.
//
// Ownership: the view owns its header part, columns, rows, cell lists and cells; the window's
// control manager owns the view. Hosts call the virtual operations directly: duScrollView's,
// then the ones below in this order.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/guibase/core/du_scroll_view.h"

class duReportView;

struct duReportColumn {
  std::u16string caption;
  int32_t width = 4;
  int32_t state = 1;  // normal 0x1, over 0x2
  int32_t min_width = 4;
  int32_t max_width = 0xFFFF;
};

struct duReportRow {
  duReportView* owner = nullptr;
  int32_t height = 20;
  int32_t state = 1;  // normal 0x1, over 0x2, press 0x4
  int32_t selected = 0;
  WCHAR style[DU_NAME_SIZE] = {};
};

struct duReportCell {
  duReportView* owner = nullptr;
  std::u16string text;
};

// The cells of one column, one per row in row order.
struct duReportCellList {
  duReportView* owner = nullptr;
  std::vector<std::unique_ptr<duReportCell>> cells;
};

// The header band: columns, hover and the width drag.
struct duReportHeader {
  duReportView* owner = nullptr;
  WCHAR headerstyle[DU_NAME_SIZE] = {};
  std::vector<std::unique_ptr<duReportColumn>> columns;
  int32_t hover = -1;
  int32_t dragging = 0;
  POINT drag_start = {0, 0};
  int32_t resize_candidate = -1;
  int32_t drag_start_width = 0;
};

class VEXO_EXPORT duReportView : public duScrollView {
 public:
  duReportView();

  void Destroy() override;
  // "duReportView".
  LPCWSTR GetType() override;
  // In the header band the header takes the press (a width drag on a boundary); below it the
  // rows (selection).
  void OnMouseLDown(int x, int y) override;
  void OnMouseLUp(int x, int y) override;
  void OnMouseRDown(int x, int y) override;
  void OnMouseRUp(int x, int y) override;
  void OnMouseHover(int x, int y) override;
  void OnMouseDbClick(int x, int y) override;
  // The header always sees the move (drag, hover column, resize candidate); below the band the
  // rows track the hover row.
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave(int x, int y) override;
  // Registers headerheight, headerstyle, linestyle, multiselect, cellstyle, then the scroll
  // view's attributes.
  void OnCreate() override;
  // Rows and cells from the first row in view, then the fixed header over them.
  void DrawObject(HDC dc) override;
  // (max(column widths, view width), row heights + headerheight).
  void GetViewSize(int* width, int* height) override;
  void OnViewMouseLDown(int x, int y) override;
  void OnViewMouseMove(int x, int y) override;
  // The size-west-east cursor on a column boundary of the header band.
  int OnViewSetCursor(int x, int y) override;

  // 1; 0 for an index outside -1 and 0..count. Width 4 when 0 or less.
  virtual int InsertColumn(int index, int width, LPCWSTR caption);
  virtual int GetRowCount();
  // The index used; -1 for an index outside -1 and 0..count. Height 20 when 0 or less.
  virtual int InsertRow(int index, int height);
  virtual int GetColumnCount();
  virtual int GetColumnWidth(int index);
  // (0, 0, W, headerheight) with W = max(view width, content width); returns W.
  virtual int GetHeaderRect(RECT* rect);
  virtual int DeleteColumn(int index);
  virtual int DeleteRow(int index);
  // Null for a row or column out of range.
  virtual LPCWSTR GetCellText(int row, int column);
  // Nothing for a row or column out of range; null stores an empty text.
  virtual void SetCellText(int row, int column, LPCWSTR text);
  virtual LPCWSTR GetCellStyle();
  virtual void SetCellStyle(LPCWSTR style);
  virtual int GetHeaderHeight();
  virtual LPCWSTR GetLineStyle();
  virtual void SetLineStyle(LPCWSTR style);
  virtual int IsMultiSelect();
  virtual void SetMultiSelect(int multiselect);

  // --- Inspection (not part of the virtual interface) ---
  const duReportRow* row(int index) const;
  const duReportColumn* column(int index) const;
  int hover_row() const { return hover_row_; }
  const duReportHeader& header() const { return *header_; }
  // The content top of a row below the header band (the cache refreshed as needed).
  int64_t RowTop(int index);

 protected:
  ~duReportView() override;

 private:
  // The first row whose bottom lies below content y `y` (rows measured without the band), or
  // the row count.
  int RowAtOrBelow(int64_t y);
  int64_t ContentWidth();
  int HeaderWidth();
  // The column under content x in the header (the last reaches W), or -1.
  int ColumnAt(int64_t x);
  void SetRowState(duReportRow* row, int state);
  void SetHoverRow(int index);
  void HeaderMove(int64_t x, int y);
  void HeaderLeave();
  void Select(int index);
  void InvalidateTops(int from);

  std::unique_ptr<duReportHeader> header_;
  int headerheight_ = 0;
  WCHAR linestyle_[DU_NAME_SIZE] = {};
  WCHAR cellstyle_[DU_NAME_SIZE] = {};
  int multiselect_ = 0;
  int hover_row_ = -1;
  int row_count_ = 0;
  std::vector<std::unique_ptr<duReportCellList>> cell_columns_;
  std::vector<std::unique_ptr<duReportRow>> rows_;

  std::vector<int64_t> tops_;  // tops_[k]: the heights of rows 0..k-1; valid below tops_valid_
  size_t tops_valid_ = 0;
  int64_t rows_height_ = 0;
  std::unordered_set<duReportRow*> selected_;
};
