// vexoMinuteChart: the intraday minute chart, a module window ("@MinuteChart") that shows one
// instrument's minute bars of one to ten trading days in two stacked chart panes: the price pane
// (price line, average line, up to five overlaid instruments) and the volume pane (volume bars,
// open interest of futures).
//
// Bars come from the local minute files, the server's minute answer, the snapshot series and the
// live ticks; they are kept per instrument key ("%I64d_%s") and per day in day buffers of 1,440
// slots, and concatenated into show buffers of 14,400 bars that the drawing reads.
//
// Ownership: the chart owns both panes, m_pStock, every pool buffer held in its members and maps
// (day buffers, show buffers, the decode and series buffers) and the overlay copies. Answer bodies
// handed in by WM_VEXO_SOCKET_ANSWER become the chart's and are released by it.
//
// Threads: everything runs on the UI thread that owns the module window; nothing is locked.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "shared/export.h"
#include "shared/market_records.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/chart_cross_cursor.h"
#include "ui/windowbase/minute/minute_records.h"
#include "ui/windowbase/minute/price_color.h"
#include "ui/windowbase/modules/module_wnd.h"

class VEXO_EXPORT vexoMinuteChart : public vexoModuleWnd {
 public:
  static constexpr UINT kPriceId = 0x1235;
  static constexpr UINT kVolumeId = 0x1236;

  vexoMinuteChart();
  ~vexoMinuteChart() override;

  // --- Life cycle and layout ------------------------------------------------------------------
  // Colour scheme: 0 default, 1 price area filled (at the next OnEnvReset), 2 flat 0x29292A
  // backgrounds of both panes.
  void InitChartType(int32_t type);
  void OnCreate() override;
  // Cross-hair pen; with an instrument shown also the x axis: slot count, time and date labels,
  // bar geometry, lead-in and grid positions; then posts WM_SIZE to the module window.
  void OnEnvReset() override;
  void OnSize(LONG width, LONG height) override;
  void OnShowWindow(int shown) override;
  void OnTimeCycle() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int32_t GetDelayMinuteData();
  // Cancels the subscriptions and releases every bar; always 0.
  int32_t OnLeaveCurrentWnd();
  void OnUpdateStkIndex();

  // --- Data -------------------------------------------------------------------------------------
  // Loads one day of `stock` from its file, or asks the server for what is missing. -1 for a
  // null instrument, else 0.
  int32_t GetMinuteData(const tagStockBaseIndex* stock, int32_t date);
  // Stores a cmd_minutedata answer (a pool block from the link); releases it.
  void onRevMinuteData(tagAnsMinuteData* answer);
  // Merges a live snapshot of `stock` into today's bars (or holds it back until they are in).
  void MergeLiveTick(const tagStockBaseIndex& stock, const tagMARKETDATABase& snapshot);
  // Collects a cmd_marketserial chunk (a pool block); on the last chunk merges the series.
  // Releases the block.
  void onRevMarketSerial(void* answer);
  void SourceToShowData();
  int32_t GetNumByMinData(const tagStockBaseIndex* stock);
  int32_t ReleaseMinData(const tagStockBaseIndex* stock);
  int32_t ReleaseAllMinData();
  bool CancelAllSubscribe();
  bool IsSelfReciveData(const std::string& key) const;
  // Queues a tick subscription (1) or its removal (0) for the chart window; -1 for null, else 1.
  int32_t QuerySubscribeHQTick(const tagStockBaseIndex* stock, int32_t operation);

  // --- Overlay alignment ------------------------------------------------------------------------
  void AlignOverlayShowData_min(const tagMinuteDataBase* shown, const tagMinuteDataBase* overlay,
                                tagMinuteDataBase* out, int32_t n);
  int32_t getNextpos(const tagMinuteDataBase* shown, const tagMinuteDataBase* overlay, int32_t& i,
                     int32_t& j, int32_t shownCount, int32_t overlayCount, bool unused);

  // --- Drawing ----------------------------------------------------------------------------------
  // Fills the panes from the show buffers, chooses the scales and labels and repaints; 1 while
  // waiting or with nothing to show, 0 when drawn.
  int32_t RefreshChartView(int32_t reload);
  void DrawAllChart();
  int32_t DrawPrice(HDC dc);
  int32_t DrawVolumn(HDC dc);
  void DrawFormulaInfo(vexoChartBase* pane);
  void DrawAllFormulaInfo();
  void DrawCorssCursor(vexoChartBase* pane, ChartCorssCursor* cursor, int32_t priceFlag, POINT& point);
  void DrawAllCorssCursor();

  // Seams of the drawn lines and signal marks.
  virtual void readPaintConfig();
  virtual void AddSign(const tagMinuteDataBase* shown, int32_t count);

  // --- Menu and commands --------------------------------------------------------------------------
  // A new popup menu (the caller destroys it): submenu "叠加品种", the delete items that apply
  // and the watch-list item; null when no menu can be made. `out` is not written.
  HMENU GetRightMenu(int& out) override;
  // The menu commands 0xFF0902 to 0xFF0906, 0xFF1001 and 0xFF1002: 1; any other id: 0.
  LRESULT OnCommand(WPARAM wParam, LPARAM lParam) override;
  // A right click in a pane shows nothing of the chart's own: the host takes GetRightMenu.
  void OnRButtonDown(HWND pane, LPARAM point);
  // The watch-list entry "%I64d_%s_%d" of the shown instrument.
  std::string WatchListKey() const;

  // --- Overlays -----------------------------------------------------------------------------------
  // 0 added (and saved), 2 list full, 3 already overlaid.
  int32_t OverlayStock(const tagStockBaseIndex& stock);
  // 0 removed, 1 not in the list (null included).
  int32_t DelOverlayStock(const tagStockBaseIndex* stock);
  void DeleteAllOverlayStock();
  void GetOverlayStock(std::vector<tagStockBaseIndex>& out) const;
  // Replaces the list from the settings file and subscribes each overlay; 1 in the day dialog
  // (nothing done), else 0.
  int32_t ReadOverlayStock();
  int32_t WriteOverlayStock();
  void ResetColor(int32_t first, int32_t count);
  COLORREF GetInvaliddColor(int32_t n);
  // True when an overlay entry has this key.
  bool OverlayKeyTaken(const std::string& key) const;
  // The overlay settings file: __overlayStockConfig__, else "<home><user>\config\overlayStock.ini".
  static std::u16string OverlaySettingsFile();

  // The record handed to the host by Backspace and Esc; kept unchanged until the next hand-back.
  tagStockBaseIndex m_handBack{};
  // The record that the post for the live day (WM_VEXO_SHOW_DAY_MINUTES) carries to the chart.
  tagStockBaseIndex m_dayRecord{};

  // --- Drawn lines --------------------------------------------------------------------------------
  // The file "<home><user>\config\paintConfig\minute\<market>_<code>.conf"; empty when the
  // user name or the code cannot be a path component.
  std::u16string PaintConfigFile() const;
  void deletePaintConfig();
  // Saves the price pane's drawn lines (at most 100) and keeps the sections of lines whose
  // anchors lie on days not shown; nothing without a show buffer of the shown instrument.
  void writePaintConfig();
  // The first slot of the shown show buffer with that date and time (seconds); -1 when none.
  int32_t getoffsetbyDateTime(int32_t date, int32_t time);
  void getDateTimebyoffset(int32_t& date, int32_t& time, int32_t slot);
  // Sections of lines read but not restored (their days are not shown), written back unchanged.
  std::vector<std::vector<std::pair<std::u16string, std::u16string>>> m_keptDrawings;

  // The key text "%I64d_%s" of an instrument.
  static std::string KeyOf(const tagStockBaseIndex& stock);

  // --- Members ----------------------------------------------------------------------------------
  using DayMap = std::map<int32_t, tagMinuteDataBase*>;

  int32_t m_nMarket = 0;
  vexoChartBase* m_pPricePane = nullptr;
  vexoChartBase* m_pVolumePane = nullptr;
  int32_t m_nCursorIndex = -1;
  int32_t m_nDataCount = -1;
  POINT m_ptPriceCursor = {0, 0};
  POINT m_ptVolumeCursor = {0, 0};
  tagStockBaseIndex* m_pStock = nullptr;
  tagMinuteDataBase* m_pDecodeBuf = nullptr;
  uint8_t* m_pSerialBuf = nullptr;
  std::vector<tagOverlayEntry> m_vecOverlay;
  int32_t m_nSerialLen = 0;
  int32_t m_nChartType = 0;
  int32_t m_nSecType = 0;
  int32_t m_nSelLine = -1;
  int32_t m_nSelDrawing = -1;
  std::map<std::string, std::list<tagMARKETDATABase>> m_mapPendingTicks;
  std::map<std::string, int32_t> m_mapTodayReady;
  std::map<std::string, DayMap> m_mapDayData;
  std::map<std::string, tagMinuteDataBase*> m_mapShowData;
  int32_t m_nFirstDate = 0;
  int32_t m_nDays = 0;
  int32_t m_bReshowOnShow = 0;
  int32_t m_nSlots = 0;
  int32_t m_nPendingRequests = 0;
  int32_t m_bCrossVisible = 0;
  ChartCorssCursor m_crossPrice;
  ChartCorssCursor m_crossVolume;
  int32_t m_bInDayDialog = 0;
  int32_t m_nDayDate = 0;
  std::vector<tagSignEntry> m_vecSign;
  int32_t m_bInQuoteView = 0;

  // Minute requests outstanding per instrument key; m_nPendingRequests is their sum.
  std::map<std::string, int32_t> m_mapRequestsOut;
  // Instrument key of the series being collected in m_pSerialBuf.
  std::string m_serialKey;
  // Key of a series dropped for its size whose further chunks are still refused.
  std::string m_serialRefusedKey;

 private:
  // Slots per day of the shown market (0 for a market without a count).
  int32_t minutes_per_day() const;
  // Slots of the x axis for the current market and day count.
  int32_t axis_slots() const;
  void set_bar_geometry(int32_t slots, int32_t extra);
  void fill_time_axis(int32_t slots);
  void fill_grid(int32_t slots);
  // Sends a minute request and counts it for the key.
  void request_minutes(const tagStockBaseIndex& stock, int32_t date, int32_t firstSlot, uint8_t open);
  // The day buffer of key and date, created zeroed when missing; null when the pool has none.
  tagMinuteDataBase* day_buffer(const std::string& key, int32_t date);
  void merge_snapshot(const tagStockBaseIndex& stock, tagMinuteDataBase* day, const tagMARKETDATABase& snapshot);
  void grow_days(const tagStockBaseIndex& stock, int32_t date);
  bool is_shown(const tagStockBaseIndex& stock) const;
  void drop_serial();
  // WM_VEXO_SOCKET_ANSWER by command; a tick by its snapshot-ring slot.
  void on_answer(uint32_t command, LPARAM lParam);
  void on_tick(uint32_t slot);
  // The instrument and day messages.
  LRESULT on_show_instrument(const tagStockBaseIndex* stock, int32_t reason);
  LRESULT on_show_day(tagStockBaseIndex* stock, int32_t date);
  LRESULT on_market_ready(int32_t market);
  // Pointer input, keyboard and the bar clamp.
  void on_clamp(double* position) const;
  void on_mouse_move(HWND pane);
  LRESULT on_double_click(HWND pane, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT on_key(uint32_t key);
  void on_overlay_add(tagStockBaseIndex* const* list, int32_t count);
  void on_overlay_remove(tagStockBaseIndex* const* list, int32_t count);
  // Posts the show message for the host: Backspace and Esc with the hand-back copy.
  void hand_back(int32_t reason);
  bool is_free() const { return !m_bInDayDialog && !m_bInQuoteView; }
  void focus_price_pane();
  void redraw_cursor();
};
