// vexoHistoryChart: the K-line (history) chart module. A module window ("@HistoryChart") that
// embeds six chart panes stacked top to bottom (one to six visible; pane 0 the K-line pane, the
// others one indicator formula each). It loads an instrument's daily or minute history from the
// local bar files and the trading server, turns the loaded ("source") bars into the shown bars
// (price adjustment, period conversion), runs each pane's formula and draws the panes with their
// axis labels and cross-hair.
//
// Ownership: the object owns its panes, the two instrument records, the four bar buffers
// (new[]), the ten formula buffers and the today-minutes buffer (pool blocks), the buffers of the
// overlay maps and its cross-hair pen. The base module's brush and pen belong to the base alone.
// Answer bodies handed to the answer operations stay the caller's (the message handling releases
// them).
//
// Threads: everything runs on the UI thread that owns the chart's window. RefreshChart called
// from another thread is posted to the window and runs there. m_showLock guards the shown bars
// against the strategy bridge's posting threads (one per pane showing an outside indicator);
// m_bridgeLock guards the bridge's maps, counts and queues, which the engine's threads reach
// through SetStrategyValueProp and AddIndicatorPillar; m_dataLock is held by ResetData and
// RefreshChart.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_lease.h"
#include "shared/export.h"
#include "shared/market_records.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/history/history_bridge.h"
#include "ui/windowbase/chart/chart_cross_cursor.h"
#include "ui/windowbase/modules/module_wnd.h"

struct tagVexoCalcFormula;
struct tagPreiodCountInfo;
namespace vexo::history {
struct RangeAccumulator;
class TimeLabelWalk;
}  // namespace vexo::history

// Chart types of InitChartType; 2 gives the panes their dark backgrounds.
enum eChartType : int32_t { eChartTypeDefault = 0, eChartTypeTrade = 1, eChartTypeTerminal = 2 };

namespace vexo::history {

inline constexpr int kPaneCount = 6;
inline constexpr int kFormulaBuffers = 10;
inline constexpr int kPeriodRows = 16;
inline constexpr int kSectionCount = 19;
inline constexpr int kTopStrip = 26;
inline constexpr int32_t kDayCapacity = 9000;
inline constexpr int32_t kMinCapacity = 41051;
inline constexpr int32_t kTodayMinutesBytes = 326980;  // 1,440 minute bars and 100 spare bytes
inline constexpr int32_t kDayMinutes = 1440;
inline constexpr int32_t kPaneIdBase = 0x2000;
inline constexpr uint16_t kUnresolvedPosition = 0xFFFF;

// Period values by row of the period menu: 100..104 the daily periods, 0 a separator row.
inline constexpr int32_t PeriodTable[kPeriodRows] = {100, 101, 102, 103, 104, 0,  1,   3,
                                                     5,   15,  30,  60,  0,   120, 180, 240};
// Lower pane edges in percent for one to six panes.
inline constexpr int32_t PaneLayoutPresets[kPaneCount][kPaneCount] = {
    {100}, {70, 100}, {60, 80, 100}, {50, 70, 85, 100}, {40, 55, 70, 85, 100}, {35, 50, 64, 78, 90, 100}};
// Formula of each pane before the user chose one.
inline constexpr const char16_t* DefaultPaneFormulas[kPaneCount] = {u"MA", u"VOL", u"RSI", u"KDJ", u"BIAS", u"VMACD"};
// Ini section of each security type.
inline constexpr const char16_t* HistorySections[kSectionCount] = {
    u"stock_his",    u"index_his",  u"etf_his",  u"bond_his", u"zjfuture_his", u"sqfuture_his", u"dlfuture_his",
    u"zzfuture_his", u"syfuture_his", u"sgsp_his", u"tgsp_his", u"ggsp_his",   u"shop_his",     u"zjop_his",
    u"zzop_his",     u"szop_his",   u"ghsp_his", u"whsp_his", u"qzsp_his"};

// The section of a security type; empty for a type outside the table (nothing is read or written
// for it: the defaults hold).
VEXO_EXPORT const char16_t* history_section(int32_t securityType);
// Whether a period value is one of the minute periods (1, 3, 5, 15, 30, 60, 120, 180, 240).
VEXO_EXPORT bool is_minute_period(int32_t value);

}  // namespace vexo::history

class VEXO_EXPORT vexoHistoryChart : public vexoModuleWnd {
 public:
  // One overlay instrument of m_overlayIndex.
  struct tagHisStockIndex {
    tagStockBaseIndex instrument;
    int32_t daySrcCount;
    int32_t dayShowCount;
    int32_t dayFirstDate;
    int32_t dayLastDate;
    int32_t minSrcCount;
    int32_t minShowCount;
    int32_t minOldestDate;
    int32_t minNewestDate;
    int32_t minDateLimit;
    int32_t todayMinuteCount;
  };

  // Buffers, panes (not yet created), locks and the six stop events; no window work.
  vexoHistoryChart();
  ~vexoHistoryChart() override;

  // --- Module overrides ------------------------------------------------------------------------
  void OnCreate() override;
  // Remakes the cross-hair pen and the panes' pens from uwpEnv.
  void OnEnvReset() override;
  // Lays the panes out over width x height (m_panePercent, m_maximizedPane); rebuilds the shown
  // data once InitHistoryChart ran.
  void OnSize(LONG width, LONG height) override;
  // Shown with m_reloadOnShow: posts WM_VEXO_SHOW_INSTRUMENT (m_stock, 2) to itself. Hidden: pane
  // 0 stops drawing its selection rectangle.
  void OnShowWindow(int shown) override;

  // --- Configuration ---------------------------------------------------------------------------
  // Stores the type; type 2 gives all six panes the dark background 0x29292A.
  void InitChartType(eChartType type);
  // Stores the options, picks the formulas and pane positions and creates the six pane windows.
  // Call once, after the chart's window exists.
  void InitHistoryChart(int32_t initMode, int32_t saveFormulas, int32_t singlePane, int32_t incomePane);
  // Reads the stored settings of the current instrument kind and posts the pane-count,
  // adjustment and period commands to itself.
  void OnStockChanage();
  // A pane's double click (WM_VEXO_CHILD_DBLCLK): with chart type 0 the day of the bar under the
  // cursor opens in the one-day minute window; always 1.
  LRESULT OnDayDoubleClick();

  // --- Searches --------------------------------------------------------------------------------
  // Index of `date` in `count` bars sorted by date (daily records when minute is 0, else minute
  // records): exact hit, else the last bar before (atOrBefore) or the first after; in a minute
  // period moved to the last (atOrBefore) or first bar of the found date. 0 for count <= 0;
  // always within 0 .. count - 1.
  int32_t GetIndexFromDate_min(int32_t count, int32_t date, const void* records, int32_t atOrBefore,
                               int32_t minute) const;

  // --- Daily loading ---------------------------------------------------------------------------
  // Loads the daily bars of the current instrument or an overlay from its file, and asks the
  // server for what the file lacks. -1: rejected, or a request went out; 0: neither current nor
  // overlay, or the file was enough; 1: an overlay without a bar buffer.
  int32_t GetHistoryData(const tagStockBaseIndex* instrument);
  // Today's bar from the instrument's latest snapshot: 1 when built, 0 when there is none (out
  // zeroed).
  int32_t get_today_historyData(tagHistoryData& out, tagStockBaseIndex instrument);
  // Merges one cmd_historydata answer packet (`length` bytes) into `bars` (capacity m_dayCapacity,
  // *count valid) and appends it to the instrument's daily file. 1 when more packets follow.
  int32_t OnRecvHistoryData(const char* answer, uint32_t length, tagHistoryData* bars, int32_t* count,
                            int32_t isOverlay);
  // Empties all bars of the current instrument; always 0.
  int32_t ResetSelfData();
  // Subscribes (flag 1) or cancels (0) the instrument's ticks for this window; -1 for null.
  int32_t QuerySubscribeHQTick(const tagStockBaseIndex* instrument, int32_t flag);
  // Cancels the ticks of the current instrument and every overlay; true.
  bool CancelAllSubscribe();
  // Whether the key ("%I64d_%s") names the current instrument or an overlay.
  bool IsSelfReciveData(const char* key) const;
  // Ends the current instrument; 0.
  int32_t OnLeaveCurrentWnd();

  // --- Minute loading ------------------------------------------------------------------------
  // Walks the days from `date` towards the past for the current instrument or an overlay,
  // prepending each day file and asking the server for missing days. -1: rejected or the date
  // was handled already; 0: a request went out, or the instrument is neither current nor an
  // overlay; 1: the walk ended with the data in memory (the chart was rebuilt).
  int32_t GetMinuteData_history(const tagStockBaseIndex* instrument, int32_t date);
  // Continues the walk after an answer's days were stored. -1: no instrument; 1: an unknown
  // overlay key or the walk ended at a limit; 0 otherwise.
  int32_t insert_local_minutedata(const tagStockBaseIndex* instrument, int32_t date, int32_t isOverlay,
                                  const std::string& key);
  // The deferred first load: 0 nothing yet (the instrument remembered), 1 loaded now, -1 done.
  int32_t GetDelayMinuteData();

  // --- Source to shown -------------------------------------------------------------------------
  // Adjusts and converts `sourceCount` source bars into `show` (cleared over its capacity first).
  // 0 on success; 1 (showCount 0) for a source count below 1.
  int32_t SourceToShowData(const tagStockBaseIndex* instrument, const tagHistoryData* source,
                           tagHistoryData* show, int32_t sourceCount, int32_t& showCount);
  int32_t SourceToShowData(const tagStockBaseIndex* instrument, const tagMinuteDataBase* source,
                           tagMinuteDataBase* show, int32_t sourceCount, int32_t& showCount);
  // The market's trading day before / after date; -1 when the calendar has none.
  int32_t getPreTradeDate(int32_t market, int32_t date) const;
  int32_t getNextTradeDate(int32_t market, int32_t date) const;
  // Moves i and j to the next pair of bars of the two series that belong together; returns the
  // larger position.
  int32_t getNextpos(const tagHistoryData* a, const tagHistoryData* b, int32_t& i, int32_t& j, int32_t countA,
                     int32_t countB, bool unused) const;
  int32_t getNextpos(const tagMinuteDataBase* a, const tagMinuteDataBase* b, int32_t& i, int32_t& j,
                     int32_t countA, int32_t countB, bool unused) const;

  // --- Fields, in order ------------------------------------------------------------------------
  int32_t m_singlePane = 0;
  int32_t m_incomePane = 0;
  int32_t m_initMode = -1;
  int32_t m_saveFormulas = 0;
  char16_t m_iniSection[20] = {};
  vexoChartBase m_panes[vexo::history::kPaneCount];
  int32_t m_paneCount = 0;
  int32_t m_panePercent[vexo::history::kPaneCount] = {};
  POINT m_crossPoint[vexo::history::kPaneCount] = {};
  const tagVexoCalcFormula* m_paneFormula[vexo::history::kPaneCount] = {};
  double* m_formulaOut[vexo::history::kFormulaBuffers] = {};
  int32_t m_maximizedPane = -1;
  int32_t m_periodIndex = 0;
  tagStockBaseIndex* m_stock = nullptr;
  tagHistoryData* m_daySrc = nullptr;
  tagMinuteDataBase* m_minSrc = nullptr;
  tagHistoryData* m_dayShow = nullptr;
  tagMinuteDataBase* m_minShow = nullptr;
  std::map<std::string, tagHistoryData*> m_overlayDaySrc;
  std::map<std::string, tagHistoryData*> m_overlayDayShow;
  std::map<std::string, tagMinuteDataBase*> m_overlayMinSrc;
  std::map<std::string, tagMinuteDataBase*> m_overlayMinShow;
  int32_t m_daySrcCount = 0;
  int32_t m_showCount = 0;
  int32_t m_lastShowCount = 0;
  int32_t m_lastPeriodValue = 0;
  int32_t m_dayCapacity = vexo::history::kDayCapacity;
  int32_t m_minCapacity = vexo::history::kMinCapacity;
  int32_t m_firstShown = 0;
  int32_t m_firstShownShift = 0;
  int32_t m_zoomLevel = 15;
  int32_t m_cursorIndex = -1;
  int32_t m_activePane = -1;
  HPEN m_crossPen = nullptr;
  int32_t m_fuquanMode = 0;
  int32_t m_cursorMode = 0;
  int32_t m_barsFit = 0;
  std::map<std::string, tagHisStockIndex> m_overlayIndex;
  ChartCorssCursor m_crossCursor[vexo::history::kPaneCount];
  int32_t m_paneCursorDirty[vexo::history::kPaneCount] = {};
  int32_t m_chartType = 0;
  int32_t m_minOldestDate = 0;
  int32_t m_minNewestDate = 0;
  // Set when a day did not fit a minute buffer: no older day is asked for until the next reset.
  int32_t m_minBufferFull = 0;
  tagMinuteDataBase* m_todayMinutes = nullptr;
  int32_t m_minuteMode = 0;
  int32_t m_minSrcCount = 0;
  int32_t m_minTodayStart = -1;
  std::list<tagMARKETDATABase> m_pendingTicks;
  int32_t m_minDateLimit = 0;
  int32_t m_lastTradeDate = 0;
  int32_t m_minFirstDate = 0;
  std::map<std::string, std::list<tagMARKETDATABase>> m_overlayPendingTicks;
  int32_t m_minuteMultiple = 1;
  int32_t m_reloadOnShow = 0;
  int32_t m_overlaySelected = -1;
  int32_t m_selectedDrawing = -1;
  int32_t m_paramPane = -1;
  int32_t m_secType = 0;
  std::map<std::string, int32_t> m_historyState;
  int32_t m_overlaySeq = 0;
  tagStockBaseIndex* m_delayStock = nullptr;
  uint8_t m_delayDone = 0;
  int32_t m_dragX = 0, m_dragY = 0, m_dragStartX = 0, m_dragStartY = 0;
  int32_t m_dragging = 0;
  int32_t m_dragStartFirst = 0, m_dragLastFirst = 0;
  int32_t m_keyCursor = 0;
  int32_t m_visibleCount = 0;
  void* m_serialBuffer = nullptr;
  int32_t m_serialLength = 0;
  int32_t m_rangeFirst = 0, m_rangeLast = 0;
  int32_t m_lineSelectable = 1;
  // Per pane: the 8-bit formula name and whether it is an outside indicator. The flag is read by
  // the pane's posting thread while the window thread may change the pane's formula; the name is
  // read on the window thread only (a posting thread gets its own copy when it starts).
  struct tagPaneFormulaName {
    char name[50];
    std::atomic<uint8_t> isOutside{0};
  };
  tagPaneFormulaName m_paneFormulaName[vexo::history::kPaneCount] = {};
  // The bridge callback's first argument: the chart itself (set by the constructor), so that an
  // engine serving several charts through the one process-wide callback answers the chart that
  // posted the record.
  void* m_callbackContext = nullptr;
  std::map<int32_t, HANDLE> m_postStopEvents;
  int32_t m_postRuns = 0;
  uint8_t m_historyPosting = 0;
  int32_t m_indicatorsRestored = 0;
  CRITICAL_SECTION m_showLock;
  CRITICAL_SECTION m_dataLock;
  int32_t m_busyNoticeSent = 0;
  int32_t m_jumpDate = 0, m_jumpTime = 0;
  uint8_t m_jumpPending = 0;
  int32_t m_strategyMode = 0, m_strategyStartDate = 0;

  // Where requests to the server go: the link's queue (tests record them instead).
  using RequestSender = int (*)(HWND window, uint32_t command, const void* body, uint32_t length, int32_t flags);
  RequestSender m_requestSender;
  std::size_t m_requestCount = 0;  // requests sent through m_requestSender

  // Overlay lookup by instrument key ("%I64d_%s"): the set key whose part after the first '_'
  // equals it, or empty. The overlay issue fills the set; none is found until then.
  std::string findInMap(const std::string& instrumentKey) const;
  // The instrument key ("%I64d_%s") of a record.
  static std::string stock_key(const tagStockBaseIndex& instrument);

  // --- Overlays (history_overlay.cpp) ----------------------------------------------------------
  // Adds the instrument to the overlay set: 0 added (four zeroed bar arrays, minDateLimit the
  // instrument market's last trade date + 1, todayMinuteCount -1), 2 the set holds two already, 3
  // it is an overlay already. Loads and subscribes nothing.
  int32_t OverlayStock(const tagStockBaseIndex& stock);
  // Replaces the set by the list file's entries of the current section (stock1 .. stock5; the
  // first two valid ones); 0.
  int32_t ReadOverlayStock();
  // Writes the set to the list file (stock1 .. in set order, the remaining keys emptied); 0.
  int32_t WriteOverlayStock();
  // Removes the overlay equal to `stock`, or the one at m_overlaySelected when null; nothing
  // changes when none matches.
  void del_overlay_stock_one(const tagStockBaseIndex* stock);
  // Removes every overlay (ticks cancelled, arrays freed) and restarts the sequence.
  void del_overlay_stock_all();
  // Appends the overlay instruments in set order.
  void GetOverlayStock(std::vector<tagStockBaseIndex>& out) const;
  // Aligns an overlay's shown daily bars (count in and out) to m_dayShow / m_showCount in place:
  // ov[k] is the overlay's bar of the main bar k's date or a zeroed gap. Never writes past
  // m_dayCapacity records (the first that fit are kept). 0.
  int32_t AlignOverlayShowData(tagHistoryData* ov, int32_t& count);
  // Copies the overlay's shown minute bars that match the main shown bars to out at the main
  // bar's index (out zeroed by the caller, m_minCapacity records); count goes in as the overlay's
  // shown count and comes out as the aligned count. 0.
  int32_t AlignOverlayShowData_min(const tagMinuteDataBase* main, const tagMinuteDataBase* ov, tagMinuteDataBase* out,
                                   int32_t& count);
  // The overlay list file: __overlayStockConfig__, or "<home><user>\config\overlayStock.ini"
  // while that is empty.
  std::u16string overlay_list_path() const;

  // --- Shown series and drawing ----------------------------------------------------------------
  // Rebuilds what the panes show: the shown series from the source bars first when reSource is
  // set, then the window, each pane's formula lines, range and axis labels; paints every pane
  // (withCross: the cross-hair after painting). Nothing without a current instrument.
  void ResetData(int32_t reSource, int32_t withCross);
  // Recomputes one pane's formula lines, range and value labels and invalidates it. From a thread
  // other than the window's, the call is posted to the window and runs there.
  void RefreshChart(int pane);
  // Paints every visible pane (invalidates them above zoom level 22); withCross draws the
  // cross-hair over each painted pane.
  void DrawAllChart(int withCross);
  // Draws the cross-hair of every pane, or restores their clean pictures when it is off.
  void DrawAllCorssCursor();
  // Draws one pane's cross-hair: the vertical line at the cursor bar's centre, the horizontal at
  // point.y (in keyboard mode in the main pane: at the cursor bar's close).
  void DrawCorssCursor(vexoChartBase* pane, ChartCorssCursor* cursor, int isMainPane, POINT& point);
  // The chart's private message: RefreshChart(wParam) posted from another thread.
  static constexpr UINT kRefreshChartMessage = 0x8000 + 0x0938;
  // The chart's message handling (history_messages.cpp): the host's requests, the server's
  // answers and live notices (history_answers.cpp), the refresh message and the panes'
  // notifications (OnPaneNotice); the rest goes to the base.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // --- Pane input, captions, bar tooltip and range statistics ---------------------------------
  // The panes' notifications and the forwarded keys (history_input.cpp): true with `result` set
  // when the message was handled and needs no default handling; false otherwise (also after the
  // work of a case whose result is the default handling).
  bool OnPaneNotice(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Redraws the caption strip and both axes of every visible pane's picture for the cursor bar,
  // without repainting the series (history_captions.cpp).
  void DrawAllFormulaInfo();
  // Draws pane `paneIndex`'s captions into dc: the header row and price box of the main pane, the
  // formula's name, parameters and line values, the time box and the overlay names.
  void DrawFormulaInfo(HDC dc, vexoChartBase* pane, const tagVexoCalcFormula* formula, int isMainPane, POINT& point,
                       int paneIndex);
  // Rebuilds the main pane's bar tooltip tools (id 1234) for the cursor bar (history_tooltip.cpp).
  void add_tooltip();
  static constexpr UINT_PTR kBarToolId = 1234;
  // One tool of the bar tooltip: its text and its rectangle in the main pane.
  struct tagBarTool {
    std::u16string text;
    RECT rect;
  };
  // The tools add_tooltip adds for the cursor bar: each overlay with a bar there, then the main
  // bar. None without a cursor bar or for a main pane that is no candle chart; none and *beyond
  // set for a cursor bar past the usable width or the shown series.
  std::vector<tagBarTool> BarTools(bool* beyond = nullptr) const;
  // One text of a caption row: its colour and the gap after it.
  struct tagCaptionItem {
    std::u16string text;
    COLORREF color;
    int gap;
  };
  // The main pane's header row for the cursor bar (the last bar without one).
  std::vector<tagCaptionItem> HeaderItems() const;
  // Pane `paneIndex`'s caption row: formula name and parameters, line values, overlay names.
  std::vector<tagCaptionItem> CaptionItems(int paneIndex) const;
  // The time box's text of the cursor bar; empty without one.
  std::u16string TimeBoxText() const;
  // Fills `info` from the range m_rangeFirst .. m_rangeLast (either order) of the shown series
  // (history_statistics.cpp); an empty range leaves it untouched, one outside the series zeroed.
  void Period_Count(tagPreiodCountInfo& info) const;

  // --- Right menu and commands (history_menu.cpp, history_commands.cpp) -------------------------
  // The commands of history_commands.h: 1 for the chart's commands, the base's 0 for another id,
  // for an indicator command while one pane is shown and after the parameter request.
  LRESULT OnCommand(WPARAM wParam, LPARAM lParam) override;
  using vexoModuleWnd::GetRightMenu;
  // A new popup menu for a right click in `pane` (the caller destroys it); null in the strategy
  // run or when no menu can be made. Sets m_activePane and m_paramPane for the commands that
  // follow. `extra` is not used.
  virtual HMENU GetRightMenu(HWND pane, int& extra);
  // Shows the right menu at `point` (x | y << 16 in the pane) as the library's popup menu;
  // __in_menu_pop__ is 1 while it is open. The chosen command arrives later as a posted WM_COMMAND.
  void OnRButtonDown(HWND pane, LPARAM point);

  // --- Server answers and live merge (history_answers.cpp) -------------------------------------
  // Each takes a pool block of the link (body length from vexoSocketAnswerLength) and releases it
  // on every path. The results are those of the message handling.
  LRESULT OnMinuteAnswer(void* block);
  LRESULT OnDailyAnswer(void* block, WPARAM wParam, LPARAM lParam);
  LRESULT OnSerialChunk(void* block, WPARAM wParam, LPARAM lParam);
  // A live notice: lParam the snapshot ring slot (nothing to release).
  LRESULT OnLiveNotice(WPARAM wParam, LPARAM lParam);
  // The largest number of held-back live snapshots per list; older ones are dropped with a log line.
  static constexpr std::size_t kMaxPendingTicks = 65536;
  // The most bytes one series may collect.
  static constexpr int32_t kSerialCapacity = 0x400000;
  // The bytes of the last strategy-run request shown (a tagCPlusSubscribeQuote).
  std::vector<uint8_t> m_strategyRequest;
  // Key ("%I64d_%s") of the instrument whose series is being collected.
  std::string m_serialKey;

  // --- Saved drawings (history_paint_config.cpp) -----------------------------------------------
  // The drawings file of the current instrument, <home><user>/config/paintConfig/history/
  // <market>_<code>.conf; empty when the code or the user name is no file name.
  std::u16string paint_config_path() const;
  // Adds the saved drawings of the current period to the main pane's list. An anchor whose bar
  // is not shown is placed at bar 0 (anchors 1 and 3) or one past the last bar (anchor 2) and
  // keeps its stored date and time for the next save.
  void readPaintConfig();
  // Saves the main pane's list as the drawings of the current period (at most 100, a log line for
  // the rest); the other periods stay as they are.
  void writePanitConfig();
  // Removes the keys of the drawings saved for `period`; the section headers stay.
  void deletePanitConfig(int32_t period);
  // Index of the shown bar with that date (and time, in a minute period); -1 when none.
  int32_t getoffsetbyDateTime(int32_t date, int32_t time, int32_t period) const;
  // Date and time (-1 for a daily period) of the shown bar at `index`, clamped into the series;
  // 0 and 0 without bars.
  void getDateTimebyoffset(int32_t& date, int32_t& time, int32_t index, int32_t period) const;
  // Gives the overlay pens 56 .. 60 of the main pane their colours after overlays were removed.
  void ResetColor(int32_t first, int32_t count);
  // The first overlay colour that none of the first n overlay pens uses; entry 20 when all are.
  COLORREF GetInvaliddColor(int32_t n) const;
  // A rebuild from source: saves a change the pane made to the list since it was read or saved,
  // so the reload after the rebuild loses nothing. Nothing while a tool is being made or moved.
  void save_pending_drawings();
  // Empties the main pane's list and reads it again, unless a tool is being made or moved.
  void reload_drawings();
  vexo::history::PaintState m_paintState;

  // --- Strategy data bridge (history_strategy_bridge.cpp) --------------------------------------
  // Stores the process-wide callback (null: none); a later call replaces it.
  static void SetCallBack(vexo::history::BridgeCallback callback);
  // Declares the output lines of an outside indicator (at most 15 are kept; priceIndex outside
  // 0 .. count - 1 becomes 0). Any thread.
  void SetStrategyValueProp(const char* name, const tagStrategyValueProp* props, uint32_t count, int32_t priceIndex);
  // The engine's answer to the next unanswered record of `name`: one value per declared line
  // (values beyond them are ignored) and pointCount signal points. Answers beyond the posted
  // records, and answers for an indicator without an active record, are ignored. Any thread.
  void AddIndicatorPillar(const char* name, const double* values, int32_t count, const char (*pointNames)[10],
                          const int32_t* placements, const int32_t* icons, int32_t pointCount);
  // Restarts the history posting of every visible pane that shows an outside indicator.
  void PostAllHistoryData();
  // (Re)starts the posting thread of one pane; the running one is stopped first.
  void PostData2Matlab(int32_t pane);
  // The posting thread's procedure (parameter: a pane job the thread frees).
  static DWORD WINAPI ThreadForPostMatlab(void* parameter);
  // Posts the whole shown series for one indicator: -1 when stopped, 0 at the end; on a
  // posting thread.
  int32_t PostHistoryData(const char* name);
  // PostHistoryData for the indicator `key` of pane `pane` (the posting thread's own pane).
  int32_t post_history(const std::string& key, int32_t pane);
  // One live update of the last shown bar for every pane that shows an outside indicator (held
  // back while a history posting is unanswered).
  void PostAllSubscribeData(tagMinuteDataBase bar, int32_t index);
  void PostAllSubscribeData(tagHistoryData bar, int32_t index);
  // One live minute bar for one indicator; 0. The daily form posts nothing; 0.
  int32_t PostSubscribeData(const char* name, tagMinuteDataBase bar, int32_t index);
  int32_t PostSubscribeData(const char* name, tagHistoryData bar, int32_t index);
  // Does nothing.
  void WriteLog(const std::u16string& text, const char16_t* path);
  // Copies an outside indicator's lines into `target` (row of pane `pane`): sizes the arrays by its
  // declared lines, with `overlays` overlay slots, and copies the shown window unless its answers
  // are awaited. False when the pane shows no outside indicator the chart holds: then the pane
  // has no lines (none of a formula shown before stays) and still its overlay slots.
  bool fill_outside_lines(int32_t pane, vexoChartBase& target, int32_t overlays);
  // A copy of the signal points of a pane that shows an outside indicator (empty for any other
  // pane): a refresh clears the pane's data and puts them back, as only a new posting replaces them.
  std::vector<tagSignalPoint> outside_signal_points(int32_t pane);
  // Sets each signal point's shown position from its bar and the window; hidden outside it.
  void place_signal_points(vexoChartBase& target) const;
  // Stops every posting thread (bounded; a thread held in the callback is abandoned).
  void stop_posting_threads();
  // The most live bars held back per queue; the oldest is dropped with a log line.
  static constexpr std::size_t kMaxPostQueue = 4096;
  std::map<std::string, vexo::history::OutsideIndicator> m_indicators;
  std::map<std::string, vexo::history::StrategyLines> m_strategyLines;
  std::map<int32_t, HANDLE> m_postThreads;
  std::map<int32_t, std::shared_ptr<vexo::ThreadLease>> m_postLeases;
  std::map<std::string, int32_t> m_postedCount;
  std::map<std::string, int32_t> m_answeredCount;
  std::map<std::string, std::map<int32_t, int32_t>> m_postedBars;
  std::deque<tagMinuteDataBase> m_postMinuteQueue;
  std::deque<tagHistoryData> m_postDailyQueue;
  // Guards the bridge group: m_indicators, m_strategyLines, the count maps, the queues,
  // m_postRuns and m_historyPosting.
  CRITICAL_SECTION m_bridgeLock;

  // --- Outside indicators and signs (history_indicators.cpp) -----------------------------------
  // Makes `name` an outside indicator of `pane`: an existing record is moved and switched on;
  // otherwise the indicator table's entry is installed from its staging folder and a record made.
  void AddIndicator(const char* name, int32_t pane);
  // Switches the indicator off (WM_VEXO_INDICATOR_STOPPED); the record stays.
  void stopIndicator(const char* name);
  // Rebuilds the main pane's sign marks from m_signs over `count` shown minute bars.
  void AddSign(const tagMinuteDataBase* bars, int32_t count);
  // The category name of a security type (the table's entry type + 1; empty outside it).
  static std::u16string indicator_category(int32_t securityType);
  std::vector<tagSignRecord> m_signs;

 private:
  // Message cases (history_messages.cpp); each returns whether it handled the message and its result.
  bool on_show_instrument(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool on_strategy_run(LPARAM lParam);
  void on_jump(WPARAM wParam, LPARAM lParam);
  void on_overlay_add(WPARAM wParam, LPARAM lParam);
  void on_overlay_remove(WPARAM wParam, LPARAM lParam);
  void on_kline_info(WPARAM wParam);
  LRESULT on_market_ready();
  void set_zoom(int32_t level);
  void clear_panes();
  // The instrument at m_stock was just loaded: the host's deferred load (GetDelayMinuteData) has
  // nothing left to do for it and must not ask the server a second time.
  void loaded_at_once();
  // Answer helpers (history_answers.cpp).
  void minute_chain(const tagStockBaseIndex& rec, int32_t date, int32_t merged, bool overlayAnswer,
                    const std::string& setKey);
  void write_minute_day(const tagStockBaseIndex& rec, int32_t date, int32_t first, int32_t last);
  void merge_main_minute(const tagMARKETDATABase& snapshot, const tagStockBaseIndex& rec);
  void merge_overlay_minute(const tagMARKETDATABase& snapshot, const tagStockBaseIndex& rec, tagHisStockIndex& entry,
                            tagMinuteDataBase* bars);
  void hold_back(std::list<tagMARKETDATABase>& list, const tagMARKETDATABase& snapshot);
  void end_series();
  bool daily_needs_rebuild(const tagStockBaseIndex& rec) const;
  double price_power() const;
  int32_t period_value() const;
  void run_formula(int pane);
  void place_window();
  int32_t first_close() const;
  // The date and time of the first shown bar as one ordered number (0 without bars).
  int64_t first_bar_stamp() const;
  void fill_pane(int pane, vexo::history::RangeAccumulator& range, vexo::history::TimeLabelWalk& walk, bool last);
  void main_range(vexo::history::RangeAccumulator& range);
  // --- Overlays in a rebuild (history_overlay_show.cpp) -----------------------------------------
  // Each overlay's shown bars from its source bars, aligned with the main shown bars of the mode.
  void rebuild_overlays();
  // The main pane's overlay slots: each overlay's window of shown bars scaled onto the main
  // instrument's prices (one more decimal digit), its swing added to `range`. The slots used.
  int32_t fill_overlay_series(vexo::history::RangeAccumulator& range);
  // One overlay's window into `slot` (the main pane's m_capacity records); false when its first
  // bar in the window closes at 0, so that it takes no slot.
  template <class Bar>
  bool scale_overlay(const Bar* bars, int32_t n, const Bar* main, int32_t capacity, Bar* slot,
                     vexo::history::RangeAccumulator& range);
  // At the left edge of a minute window: asks for the trading day before m_minDateLimit (the
  // current instrument and the overlays that lack it). True when a request went out; never once
  // a day did not fit a minute buffer.
  bool ask_older_minutes(bool checkOverlays = true);
  // A pending jump to m_jumpDate and m_jumpTime: moves the window and cursor to the target bar.
  // False when the rebuild must stop before drawing (daily mode, no minutes yet, or older
  // minutes were asked for).
  bool jump_to_date(int32_t& withCross);
  // m_visibleCount for the current m_firstShown, never negative.
  void place_visible();
  void set_pane_formula(int pane, const char16_t* name);
  bool read_pane_positions();
  void create_panes();
  int32_t load_daily_file(const std::u16string& path, tagHistoryData* bars, int32_t previousDay,
                          int32_t* lastFileDate, bool* reached);
  // Reads one day file (at most one day of whole records), trims its leading records and
  // prepends them to `bars`. The number prepended; -1 when the day does not fit.
  int32_t prepend_day_file(const tagStockBaseIndex& instrument, int32_t date, tagMinuteDataBase* bars,
                           int32_t& count);
  // Asks for the missing days from `date` back (at most eight, newest first).
  void request_minute_days(const tagStockBaseIndex& instrument, tagHisStockIndex* overlay, int32_t date);
  void adjust_prices(const tagStockBaseIndex* instrument, void* bars, int32_t count, bool minute) const;
  // Menu and commands (history_menu.cpp, history_commands.cpp).
  void append_indicator_menus(HMENU menu) const;
  void append_parameter_item(HMENU menu, HWND pane);
  // "%I64d_%s_%d": market, code and security type of m_stock.
  std::string own_list_key() const;
  void on_period(int32_t row);
  // Each true when the current instrument's (or, for days, any) bars were asked for.
  bool load_minutes_for_period();
  bool load_days_for_period();
  void on_main_kind(int32_t kind);
  void on_main_overlay(UINT row);
  int32_t indicator_target() const;
  void on_indicator(int32_t index, LPARAM param);
  void on_outside_indicator(int32_t position);
  // Ends the posting thread of `pane` and starts none; the pane's row keeps its flag.
  void halt_posting(int32_t pane);
  // Starts the posting of `pane`'s outside indicator with the live bars held back until its
  // answers are in; the hold is lifted again when no posting could start (no engine callback).
  void start_posting(int32_t pane);
  void on_parameters();
  void on_pane_count(int32_t count);
  void on_overlay_or_drawing(UINT id);
  // Bar tooltip (history_tooltip.cpp): the tool rectangle of the cursor bar from its high and low
  // (scaled prices), and the tools of the overlays' bars at shown bar c.
  RECT bar_tool_rect(double high, double low) const;
  template <typename Bar>
  void add_overlay_tools(const std::map<std::string, Bar*>& overlays, const Bar* main, int32_t c,
                         std::vector<tagBarTool>& tools) const;
  // Captions (history_captions.cpp): the bar the header reads, and the price box at p.
  int32_t caption_bar() const;
  // The caption row's name and line items of an outside indicator (its declared lines) and of a
  // built-in formula; line_value(i) is line i's valid value at the cursor, or null.
  void outside_caption_items(int paneIndex, const std::function<const double*(int)>& line_value,
                             std::vector<tagCaptionItem>& items) const;
  void formula_caption_items(const tagVexoCalcFormula& entry, const std::function<const double*(int)>& line_value,
                             std::vector<tagCaptionItem>& items) const;
  void draw_price_box(HDC dc, const vexoChartBase& pane, POINT p, bool main);
  // Pane input (history_input.cpp).
  // The point a pane packs into lParam (x | y << 16).
  static POINT pane_point(LPARAM lParam);
  void on_clamp_bar(double* position) const;
  void on_pan(LPARAM lParam);
  void on_track_cursor(HWND window);
  void on_left_down(HWND window);
  void on_left_up();
  void on_paint_end(HWND window, HDC dc);
  void on_painted(HWND window);
  void on_key(WPARAM key);
  void hand_back_to_host(LPARAM reason);
  void leave_chart();
  // Tells the K-line information of the cursor bar: to pane 0 (mainOnly), else to every candle pane.
  void update_kinfo(const std::u16string& caption, bool mainOnly);
  void zoom_to(int32_t level, bool allPanes);
  void zoom_step(bool in, const std::u16string& caption);
  void recentre(const std::u16string& caption);
  void cursor_left(int32_t step, const std::u16string& caption);
  void cursor_right(int32_t step, const std::u16string& caption);
};
