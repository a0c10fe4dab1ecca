// CVexoBasicList: the account lists (positions, today's trades and orders, and the query page's
// today's orders, today's trades, history orders, history trades and statement) as one module
// window of class "@VEXOBASICLIST" wrapping a vexoListWnd grid. The kind (m_nKind, 0 … 7) picks
// the column set, the fill, the export file name and what each row's data is:
//   kind 0: a heap copy of the row's tagPositionRecord, kind 1: a heap copy of its tagTradeRecord,
//   kind 2: a pool copy (vexo_memory_malloc) of its tagOrderRecord, kinds 3 … 7: none.
// The list owns those copies and frees them when rows go and when it is destroyed.
//
// A double click (or Enter/F5) on a row with data posts WM_VEXO_CHILD_DBLCLK to the host window
// (m_hHostWnd) with wParam = a pool block (vexo_memory_malloc) holding a copy of the row's record
// and lParam = the kind. The block belongs to the message: whoever ends its journey (the main
// frame's handler, or a hop whose post fails) releases it with vexo_memory_release. A later
// refill therefore never frees what is still on its way.
//
// The right-button menu offers "导出数据" (command kExportCommand), which saves the rows shown
// into a CSV file (basic_list_export.cpp).
//
// Threads: the UI thread that owns the window; m_orderCopy is guarded by m_csOrders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "shared/account_records.h"
#include "platform/user/menu.h"
#include "platform/user/paint.h"
#include "ui/windowbase/modules/list_wnd.h"
#include "ui/windowbase/modules/module_wnd.h"

class CVexoBasicList : public vexoModuleWnd {
 public:
  static constexpr const char16_t* kClassName = u"@VEXOBASICLIST";
  static constexpr UINT kGridId = 0x8801;
  static constexpr UINT kExportCommand = 0xFF1117;
  static constexpr int32_t kKindCount = 8;
  // Text colours of the cells.
  static constexpr COLORREF kHeaderText = RGB(33, 33, 33);
  static constexpr COLORREF kBuyColor = RGB(232, 23, 23);
  static constexpr COLORREF kSellColor = RGB(3, 138, 3);
  static constexpr COLORREF kOliveColor = RGB(123, 125, 2);

  CVexoBasicList();
  ~CVexoBasicList() override;

  // Creates the grid in the module window and the column set of `kind` at the creation widths.
  // A kind outside 0 … 7 keeps no columns; m_nKind becomes `kind` in every case.
  void CreateList(int32_t kind);
  // Query page: removes every row and, for kinds 3 … 7, sets that kind's columns at the resize
  // widths. m_nKind becomes `kind`.
  void ResetQueryColumns(int32_t kind);

  // The fixed lists, from the main frame's vectors (null: empty).
  void FillPositions(const std::vector<tagPositionRecord>* records);
  void FillTodayTrades(const std::vector<tagTradeRecord>* records);
  void FillTodayOrders(const std::vector<tagOrderRecord>* records, int32_t cancellableOnly);
  // The query page.
  void FillTodayOrderQuery(std::vector<tagQueryOrderRecord> records);
  void FillTodayTradeQuery(std::vector<tagTradeRecord> records);
  void FillHistoryOrders(std::vector<tagQueryOrderRecord> records);
  void FillHistoryTrades(std::vector<tagQueryTradeRecord> records);
  void FillStatement(std::vector<tagStatementRecord> records);

  // Replaces the list's copy of today's orders (the order numbers shown in trade rows).
  void SetTodayOrders(const std::vector<tagOrderRecord>* records);
  // The selected row's data (its record copy), or 0 when the window is hidden, nothing is
  // selected or the selection is not a row.
  int64_t GetSelectedItemData();
  // The status name of an order: status code and filled quantity.
  static std::u16string GetOrderStatusName(int32_t status, int32_t filled);
  // The default export file name of a kind for a date YYYYMMDD; empty for an unknown kind.
  static std::u16string DefaultExportName(int32_t kind, int32_t date);
  // The rows shown as CSV text (header and rows, CR LF after each line; cells quoted only when
  // they hold a comma, a double quote, CR or LF), still wide.
  std::u16string CsvText();
  // Asks for a file (the save dialog) and writes CsvText there in the ANSI code page. The file
  // is written beside the target first and renamed over it, so a failure (shown as a prompt)
  // leaves an earlier file as it was. A cancelled dialog does nothing.
  void ExportCsv();
  // The right-button menu: a Win32 popup holding the one item "导出数据" (null when it cannot be
  // made), and its display at a point of the grid's client area.
  HMENU BuildRightMenu();
  void ShowRightMenu(HWND grid, POINT point);

  LRESULT OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnRMTCommand(DWORD command, void* data, int length) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnPaint(HDC dc) override;
  void OnSize(LONG width, LONG height) override;
  void OnShowWindow(int shown) override;
  void OnCreate() override;
  void OnEnvReset() override;
  void OnTimeCycle() override;

  vexoListWnd m_list;
  int32_t m_nKind = -1;
  CRITICAL_SECTION m_csOrders;
  std::vector<tagOrderRecord> m_orderCopy;

 private:
  // Applies the column set of m_nKind with the creation widths (creation) or the widths for the
  // client width (resize); `titleFontColumn1`: column 1 in the header font (query page switch).
  void apply_columns(bool creation, bool titleFontColumn1);
  bool init_columns(int32_t kind);
  // Makes the grid hold `rows` rows: inserts at the end, or deletes the surplus rows (their data
  // freed). False when an insert failed (the rows made so far stay).
  bool ensure_row(int row);
  void delete_rows_from(int row);
  // Ends a fill that wrote `rows` rows: the surplus rows go and the grid redraws.
  void finish_fill(int rows);
  void free_row_data(int64_t data) const;
  int32_t row_data_size() const;
  // The order number of a trade from m_orderCopy (empty when none matches).
  std::u16string order_number_of(const tagTradeRecord& trade);
  void instrument_cells(int row, int codeColumn, uint8_t market, const char* code, size_t codeSize);
  void side_cell(int row, int column, int32_t side);
  // The nine cells of a trade from 成交时间 to 委托编号, starting at `column`.
  void trade_cells(int row, int column, const tagTradeRecord& trade);
  void cell(int row, int column, COLORREF color, const std::u16string& text);
  void post_row_copy();
};

// Registers the module class "@VEXOBASICLIST" (once; later calls do nothing).
void RegisterBasicList();
