// vexoStrategyChart: the module window that shows the results of a strategy run made by an
// outside strategy engine (the embedder). The embedder registers it under a class name of its
// own (uwpMyRegister with vexoStrategyChart::Create), describes the values its rows carry
// (SetStrategyValueProp, SetFundLineShowProp), names the folder of the run (SetStrategyByIndex,
// SetStrategyManagerPath) and hands the chart one row after another (UpdateChart). The rows are
// kept in a paged record list whose blocks are the files "<folder>\<n>.cache"; the signal points
// of the signal pane are kept in "<folder>\signalPoint.dat". Up to seven stacked panes draw the
// fund line, the value lines, candles and order records over a shared time axis.
//
// Ownership: the chart owns its panes, cursors and cursor pen, every store in m_stores (the
// current store is one of them), and the candle and order-record pool buffers.
//
// Threads: every operation runs on the thread that owns the module window. Each pane's signal
// points are read and written under that pane's m_lock; the chart never holds two pane locks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/export.h"
#include "shared/market_records.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/chart_cross_cursor.h"
#include "ui/windowbase/minute/strategy_feed.h"
#include "ui/windowbase/minute/strategy_records.h"
#include "ui/windowbase/modules/dynamic_link_memory.h"
#include "ui/windowbase/modules/module_wnd.h"

namespace strategy {
class OverlayNodes;
}

using StrategyStore = vexo_dynamic_link_memory<tagStrategyInfo>;

class VEXO_EXPORT vexoStrategyChart : public vexoModuleWnd {
 public:
  static constexpr UINT kPaneIdBase = 0x2000;
  static constexpr int kMaxFolderChars = 259;

  vexoStrategyChart();
  // Deletes the cursor pen, saves and frees every store (ClearShowStrategyData), releases both
  // pool buffers.
  ~vexoStrategyChart() override;

  // The factory an embedder hands uwpMyRegister.
  static vexoModuleWnd* Create(LPCWSTR className);

  // --- Module operations ---------------------------------------------------------------------
  void OnCreate() override;
  void OnEnvReset() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnSize(LONG width, LONG height) override;
  void OnTimeCycle() override;
  void OnTimer(WPARAM id, LPARAM lParam) override;

  // --- Feeding and querying (embedder, window thread) ----------------------------------------
  // Stores the folder (cut to 259 characters); initialises the chart when it is not; then reads
  // the saved rows and signal points back.
  void SetStrategyManagerPath(LPCWSTR folder, double initialMoney);
  // ResetAllData, zeroed money statistics, the initial money kept, initialised; posts
  // WM_VEXO_STRATEGY_REFRESH to the window.
  void InitData(double initialMoney);
  // The window state at its defaults, every shown pane cleared; 0.
  int ResetAllData();
  // Makes the store of `index` current (creating it in `folder` when missing).
  void SetStrategyByIndex(LPCWSTR folder, int index);
  // A new store in `folder` under `index`, made current (the current index stays). A store
  // already under that index is saved and freed first.
  void AddStrategyByIndex(LPCWSTR folder, int index);
  // Makes the store of `index` current and saves it; nothing for an unknown index.
  void SaveStrategyByIndex(int index);
  // Writes the current store's unsaved blocks and the signal pane's signalPoint.dat; 1.
  int SaveHisStrategyFile();
  // Reads the current store's blocks and the signal pane's signalPoint.dat back; 1. Page files
  // that cannot be used are logged with their name and reason and left on disk as they are.
  int ReadHisStrategyFile();
  // Empties the current store and deletes its block files.
  void ResetShowStrategyData();
  // Saves each store (with the signal points of the signal pane only for the current one) and
  // frees it; the map is emptied, no store is current.
  void ClearShowStrategyData();
  // Appends `row` to the current store (a row whose key equals the last row's replaces it) and
  // adds `count` signal points for it to the signal pane. The store's row count; 0 without a
  // store.
  long UpdateChart(tagStrategyInfo& row, char names[][10], int* placements, int* icons, int count);
  // The last stored row into `row`; unchanged without one.
  void GetLastStrategyInfo(tagStrategyInfo& row);
  // Copies at most 15 properties and both indexes and sends WM_VEXO_STRATEGY_VALUE_PROP to the
  // window (UpdateStrategyValueProp).
  void SetStrategyValueProp(const tagStrategyValueProp* props, unsigned count, int signalValueIndex,
                            int maxPaneIndex);
  // Fund line settings; they take effect at the next UpdateStrategyValueProp.
  void SetFundLineShowProp(int pane, int style, COLORREF colour, int visible);
  // Symbol cut to 19 characters; 1.
  int SetStdSymbolAndFrequency(const char* symbol, int frequency);
  // Copies the strategy name into the feed's name and starts the module cycle timer (10 ms); 0.
  int Update();
  // The feed's RequestHistory, then this thread's messages until the feed's run is done (at
  // once when no run could start). A WM_QUIT met meanwhile ends the wait and is posted again for
  // the caller's own loop.
  void PreData();
  // Posts WM_VEXO_STRATEGY_REFRESH to the window.
  void RefreshFinally();
  void SetWndVisible(int flag);
  long StatisticPillorMoneyInfo(std::vector<pillor_stock_money>& unused);
  double GetTotalAvail() const;
  double GetMaxPositionAmount() const;
  double GetMaxPositionAmountRatio() const;
  double GetMaxLeverage() const;
  // The fund's largest fall from its running peak over the block files of the manager folder
  // (whole rows only); {0, 0} without rows.
  void GetMaxDrawdown(tagDrawdownInfo& info);
  // GetMaxDrawdown's fraction of the peak.
  double GetMaxDrawdownPercent();
  void UpdatePortfolioData(tagStrategyInfo& row, int flag);
  // The handler of WM_VEXO_STRATEGY_VALUE_PROP: lines, slots, pens and panes from the properties.
  // Properties whose pane or style lies outside 0 .. 6 / 0 .. 4, or whose group reaches past
  // values[14], draw nowhere (log line); a signal value index outside -1 .. 14 means the fund.
  void UpdateStrategyValueProp();

  // --- Statistics and replay (strategy_statistics.cpp) -----------------------------------------
  int StatisticDayMoneyInfo(std::vector<day_stock_money>& days);
  int StatisticMoneyInfo(std::vector<pillor_stock_money>& bars, std::vector<day_stock_money>& days);
  void GetdailyMoneyInfo(std::vector<daily_proformance>& rows);
  // Asks for a file through the save dialog ("<name>.csv") and writes every row of the current
  // store as CSV in GBK: date, time, fund and one column per value property holding the value
  // the chart shows for it. Written through a temporary file; a failure is reported in a
  // message box and leaves no file. Nothing on Cancel.
  void ExportData(LPCWSTR name);
  // Sets the replay position to bar + 1 and counts the signal points of `bar` from `cursor` on
  // (a cursor outside the store starts at 0). 1 when bar is not below the row count, else 0.
  int replay(long bar, long& cursor, long& count);

  // --- Window and signals (strategy_view.cpp) ------------------------------------------------
  // Lays the visible rows into the panes and draws; 0, -1 when the visible blocks cannot be read.
  int RefreshChartView(int unused);
  // Value range and price-axis labels of pane p over its first n bars.
  void HandleData(int p, int n);
  // Paints every shown pane (through its paint message above zoom level 22) and tells the
  // window its children were painted.
  void DrawAllChart();
  // Header texts of pane 0 for `row`, left to right, each with its colour: the time, the fund
  // (with a fund pane) and each value property.
  std::vector<std::pair<std::u16string, COLORREF>> HeaderTexts(const tagStrategyInfo& row) const;
  // The header of pane `paneIndex` on `dc`; for pane 0 the row's texts, and a copy of the row is
  // posted to the host window (freed here when the post fails).
  void DrawFormulaInfo(HDC dc, vexoChartBase* pane, int flag, POINT& cursor, int paneIndex);
  // --- The live view's header and the overlaid instruments (strategy_arbitra.cpp) --------------
  // The live view's header on `dc`, pane 0's picture: nothing and 0 with an initial money of 0;
  // else pane 0's price boxes, the header texts of the cross-hair row followed by one text per
  // overlaid instrument (ArbitraTexts), the row copy posted to the host window; 1.
  long DrawArbitraInfo(HDC dc);
  // One text per overlaid instrument, in key order, in the line colours taken in turn (wrapping
  // after the eleventh): "   name:  date  time  price" of the overlay value at or before the
  // row's date and time, "   name:  date  time " of a custom code's point. Moves the overlay
  // position to the record found. None without overlaid instruments.
  std::vector<std::pair<std::u16string, COLORREF>> ArbitraTexts(const tagStrategyInfo& row);
  // "data<k>: <value>" of each named formula line of the overlaid custom code that draws in pane
  // `paneIndex`, the values of its point at the overlay position. None without a custom code or
  // a point there.
  std::vector<std::u16string> FormulaValueTexts(int paneIndex);
  // Time text of the cross-hair row: 0 without a cross-hair, 1 otherwise (text untouched
  // without a row).
  int GetTimeFromIndex(WCHAR* text);
  // A value as the header prints it: "%.10f" cut after `decimals` digits (1 .. 9, no rounding),
  // "%d" of the value truncated for 0, else the "%.10f" text.
  static std::u16string FormatDecimals(double value, int decimals);
  // Shown slot and shown flag of every signal point of the signal pane; 0 without one.
  int UpdateSignalPoint();
  // The visible bar count kept within 1 .. 2000.
  static int32_t ClampVisibleCount(int32_t count);

  // --- Messages, menu and commands (strategy_messages.cpp) -------------------------------------
  // The submenu "显示-隐藏画线" with one item per line (fund line id 0, value v id v + 1), each
  // checked while its line is shown; the caller shows and destroys the menu.
  HMENU GetRightMenu(int& unused) override;
  // 1 when `id` names a line or one of the chart's commands, else 0.
  LRESULT OnCommand(WPARAM id, LPARAM lParam) override;
  // A right click in a pane shows no menu: the embedder builds one with GetRightMenu.
  void OnRButtonDown(WPARAM pane, LPARAM point);
  // Shows the formula lines of an overlaid custom code: 1 when its definition is known, else 0.
  // Lines whose pane lies outside 0 .. 6 are left out (log line).
  int OnOverlayCustom(tagStockBaseIndex* instrument);

  // --- Cross-hair, price boxes and tooltip (strategy_cursor.cpp) -------------------------------
  // Headers and margins of every shown pane, redrawn without their series.
  void DrawAllFormulaInfo();
  // The cross-hair of one pane at the cross-hair offset and `point`'s height; nothing without
  // an offset or with the keyboard cursor flag off.
  void DrawCorssCursor(vexoChartBase* pane, ChartCorssCursor* cursor, int flag, POINT& point);
  // Every shown pane's cross-hair, or its bare picture when the keyboard cursor flag is off.
  void DrawAllCorssCursor();
  // The candle tooltip of the bar under the cross-hair in `pane`.
  void add_tooltip(vexoChartBase* pane);
  // Moves the window and the cross-hair onto signal point `signal` of the signal pane.
  void ShowCrossPositionAtSignal(long signal);
  // Moves the window and the cross-hair onto row block x 2000 + index.
  void ShowCrossPositionAtPillar(long block, long index);

  // --- Members, in order ---------------------------------------------------------------------
  tagZoneRecord* m_orderRecords = nullptr;  // pool buffer of 2000 x 62 bytes, on first style-4 value
  double* m_candles = nullptr;              // pool buffer of 2000 x 32 bytes, on first style-3 value
  char m_stdSymbol[20] = {};
  int32_t m_frequency = -1;
  HPEN m_cursorPen = nullptr;
  ChartCorssCursor m_cursors[strategy::kPanes];
  int32_t m_prevShownCount = 0;
  int32_t m_visibleCount = 300;
  int32_t m_firstShown = -1;                // -1: follow the end
  int32_t m_prevFirstShown = -1;
  int32_t m_zoomLevel = 10;
  int32_t m_crossOffset = -1;
  int32_t m_prevCrossOffset = -1;
  vexoChartBase m_panes[strategy::kPanes];
  uint8_t m_liveFlag = 0;
  uint8_t m_replayFlag = 0;
  uint8_t m_formulaInfoFlag = 0;
  WCHAR m_managerPath[260] = {};
  std::u16string m_strategyName;
  StrategyStore* m_store = nullptr;         // current store, one of m_stores
  std::map<int, StrategyStore*> m_stores;   // owned
  int32_t m_strategyIndex = -1;
  int32_t m_replayPos = 0;                  // rows shown
  int32_t m_initialised = 0;
  double m_initialMoney = 0.0;
  int32_t m_selectedTool = -1;
  int32_t m_hoverLine = -1;
  tagStrategyValueProp m_props[strategy::kMaxValues] = {};
  int32_t m_propCount = 0;
  int32_t m_lineSlot[strategy::kMaxValues] = {};
  int32_t m_signalValueIndex = -1;          // -1: signals sit on the fund
  uint8_t m_fundMenuFlag = 1;
  int32_t m_maxPaneIndex = -1;
  double m_moneyStats[7] = {};
  int32_t m_paneCount = 1;
  int32_t m_paneLayout[strategy::kPanes] = {100};
  POINT m_cursorPoints[strategy::kPanes] = {};
  int32_t m_formulaPane[10] = {};
  int32_t m_formulaColor[10] = {};
  int32_t m_formulaStyle[10] = {};
  char m_formulaName[10][100] = {};
  // The overlaid instruments the headers read when set (not owned); without it, the nodes of
  // the chart's data feed. The overlay position: the record of their lists last put beside the
  // header's row.
  strategy::OverlayNodes* m_overlayNodes = nullptr;
  int32_t m_overlayPos = 0;
  int32_t m_paneLineCount[strategy::kPanes] = {};
  int32_t m_dragX = 0;
  int32_t m_dragY = 0;
  int32_t m_dragging = 0;
  int32_t m_dragFirst = 0;
  int32_t m_keyCursor = 0;
  int32_t m_fundPane = -1;
  int32_t m_fundStyle = 0;
  COLORREF m_fundColor = 0xE6B936;
  int32_t m_fundVisible = 0;
  int32_t m_fundSlot = -1;
  int32_t m_signalPane = -1;
  int32_t m_tooltipPane = -1;
  int32_t m_signalLine = -1;                // the signal pane's line the signals follow
  int32_t m_propDrawn[strategy::kMaxValues] = {};  // 1 when the property has a line slot
  StrategyDataFeed m_feed;                  // overlaid instruments and the custom overlay

 private:
  bool signal_pane_valid() const { return m_signalPane >= 0 && m_signalPane < strategy::kPanes; }
  // The index into values[] that property v reads (the value shift of the groups met before
  // it), or -1 when it or its group reaches past values[14].
  int value_index(int v) const;
  // "<current folder>\signalPoint.dat"; empty without a current store.
  std::u16string signal_file() const;
  // Writes one store's blocks (and, when it is current, the signal points); frees nothing.
  void save_store(StrategyStore* store, bool withSignals);
  // Logs each block file of `folder` that cannot be read back and why.
  static void log_unusable_pages(const WCHAR* folder);
  // Pane geometry from the layout at the module size.
  void layout_panes(LONG width, LONG height);
  // "%02d-%02d-%02d" of a row's date and its time by kind (empty for daily rows).
  static std::u16string row_date_text(const tagStrategyInfo& row);
  static std::u16string row_time_text(const tagStrategyInfo& row);
  // The shown pane whose window is `window`, or -1.
  int pane_of(HWND window) const;
  // Row count of the current store (0 without one).
  int32_t row_count() const;
  // The cross-hair row: first shown bar + offset, the last row without a cross-hair or beyond
  // the rows; -1 without rows.
  int32_t cross_row() const;
  // Message handlers.
  void on_mouse_move(HWND pane, LPARAM point);
  void on_lbutton_down(LPARAM point);
  void on_lbutton_up();
  void on_key(UINT key);
  // Zoom one level in (-1) or out (+1) around the cross-hair.
  void zoom(int step);
  // Moves the first shown bar a visible count at a time until `bar` is in the window; true when
  // the window moved.
  bool bring_into_view(int32_t bar);
  // The price boxes of `cursor` and the time box over the axis of the last shown pane.
  void draw_price_boxes(HDC dc, vexoChartBase* pane, const POINT& cursor, int paneIndex);
  // The header of pane 0 (texts of the cross-hair row, followed in the live view by the
  // overlaid instruments' texts) and the row copy for the host.
  void draw_header(HDC dc, vexoChartBase* pane, bool arbitra = false);
  // The formula values of the overlaid custom code in the header band of pane `paneIndex`.
  void draw_formula_values(HDC dc, vexoChartBase* pane, int paneIndex);
  // Margins and header band of every shown pane redrawn over a fresh picture of its axes (the
  // series stay); pane 0's header is the live view's when `arbitra` is set.
  void redraw_margins(bool arbitra);
  // Makes the pool buffers on first use.
  bool ensure_candles();
  bool ensure_orders();
};
