// CChartPositionDataWnd ("RightWnd", control id 1002): the quote detail panel at the right of the
// chart view. Its content is the skin window "position_data_wnd": name, code, last price and
// change, the day's figures and limits, five levels of bids and asks, the latest trades and, for
// indices, thirteen main indices and the market breadth.
//
// The chart view creates it, sets m_hNotifyWnd and forwards WM_VEXO_SHOW_INSTRUMENT to it. The
// panel subscribes the shown instrument's ticks (the tick pump posts WM_VEXO_SOCKET_ANSWER with
// 0x20002 / 0x20003 and a ring slot), asks the server for the day's latest snapshots (0x20008,
// 50-100 ms after a show) and for index statistics (0x2000c), and redraws its elements from
// answers and ticks.
//
// Requests (16-byte bodies, flags 0): byte 0 the market (0 for 0x2000c), bytes 1-15 the 8-bit
// code, NUL-terminated and zero-filled. Answers come as pool blocks the panel releases; every read
// is bounded by the block's body length (vexoSocketAnswerLength).
//
// Ownership: the panel owns m_pStock, m_pPrevStock, m_pRequested and the index records;
// PostNcDestroy deletes the panel. The trade rows are elements of the panel's skin window.
// Threads: the UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/framework/wnd.h"
#include "shared/market_records.h"

class duPlugin;

// Index list lines and trade rows the panel keeps.
inline constexpr int32_t kPositionIndexLines = 13;
inline constexpr int32_t kPositionTradeRows = 100;
// Timers: 1 the series request latch (50 ms), 2 the index statistics (10 s).
inline constexpr UINT_PTR kPositionSeriesTimer = 1;
inline constexpr UINT_PTR kPositionStatsTimer = 2;
// The dorlamp kind's new-trade flag: a byte of the snapshot's unused tail (tagMARKETDATABase 388
// + this index), 1 when the snapshot brings a new dorlamp trade.
inline constexpr size_t kDorlampTradeByte = 0;
// Command of the index statistics request and answer.
inline constexpr uint32_t kIndexStatisticsCommand = 0x2000c;

class CChartPositionDataWnd : public CWnd {
 public:
  // Where requests go: vexoSocketRequest unless a test replaces it (process-wide).
  using RequestFn = int (*)(HWND window, uint32_t command, const void* body, uint32_t length, int32_t flags);
  static RequestFn s_request;

  CChartPositionDataWnd();
  ~CChartPositionDataWnd() override;

  HWND m_hNotifyWnd = nullptr;
  tagStockBaseIndex* m_pStock;
  tagStockBaseIndex* m_pPrevStock;
  int32_t m_bReshowPending = 0;
  int32_t m_bSeriesAnswered = 0;
  int32_t m_bIndexSubscribed = 0;
  std::map<int32_t, duPlugin*> m_tradeRows;
  char16_t m_szLayout[20] = {};
  std::vector<tagMARKETDATABase> m_pendingTicks;
  tagStockBaseIndex* m_pRequested;
  int32_t m_bSeriesRequested = 0;
  int32_t m_lastSeriesTime = 0;
  int32_t m_lastSeriesByte = 3;
  std::map<int32_t, tagStockBaseIndex*> m_indexList;
  int32_t m_nTradeRowSeq = 0;
  int32_t m_nLayout = -1;

  // Sets the scroll position of the trade list's bar to its end (run on WM_SIZE).
  virtual void ScrollTradeListToEnd();

  // Shows an instrument (wParam tagStockBaseIndex*, lParam reason 1, 2, 21-23): 1 when the same
  // instrument is chosen again with reason 21-23 (nothing changes), else 0.
  LRESULT OnShowInstrument(WPARAM w, LPARAM l);
  // Ticks (0x20002 / 0x20003, lParam a ring slot), the series answer (0x20008) and the index
  // statistics (0x2000c), lParam a pool block the panel releases.
  LRESULT OnSocketAnswer(WPARAM w, LPARAM l);
  // Re-reads the shown instrument from the code list and posts a reload (reason 2) to itself;
  // 1 when no instrument is shown.
  LRESULT OnMarketReady(WPARAM w, LPARAM l);
  LRESULT OnSkinEvent(WPARAM w, LPARAM l);

  // One subscription item for `instrument` (operation 1 subscribe, 0 unsubscribe): 1, -1 for null.
  int32_t SubscribeTick(const tagStockBaseIndex* instrument, int32_t operation);
  // The thirteen indices in one batch, when the wanted state differs from m_bIndexSubscribed.
  void SubscribeIndexList(int32_t operation);
  void UpdateIndexLine(const tagMARKETDATABase& snapshot, const tagStockBaseIndex& instrument);

  // The layout of an index (see SetLayout's table in the fields' file).
  void SetLayout(int32_t index);
  void UpdateQuote(const tagMARKETDATABase& snapshot, int32_t fromTick, int32_t addRow);
  void UpdateDepth(const tagMARKETDATABase& snapshot, int32_t type);
  void UpdateDetail(const tagMARKETDATABase& snapshot, int32_t type);
  // Appends one trade row for `snapshot` when its new-trade flags allow it (never for indices).
  void AddTradeRow(const tagMARKETDATABase& snapshot, int32_t type);

  int OnIndexLineDblClk(duPlugin* plugin, intptr_t p1, intptr_t p2);
  int OnIndexLineClick(duPlugin* plugin, intptr_t p1, intptr_t p2);
  int OnShareStockRadio(duPlugin* plugin, intptr_t checked, intptr_t p2);
  int OnCourierStockRadio(duPlugin* plugin, intptr_t checked, intptr_t p2);
  int OnShareDorlampRadio(duPlugin* plugin, intptr_t checked, intptr_t p2);
  int OnCourierDorlampRadio(duPlugin* plugin, intptr_t checked, intptr_t p2);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnTimer(UINT_PTR id) override;
  void OnShowWindow(BOOL show, UINT status) override;
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
  void PostNcDestroy() override;

 private:
  void OnSeriesAnswer(void* block);
  void OnIndexStatistics(void* block);
  void OnTick(uint32_t slot);
  void SendRequest(uint32_t command, const tagStockBaseIndex& instrument, uint8_t market);
  // The element `base` + m_szLayout, or null.
  duPlugin* Element(const std::u16string& name) const;
  duPlugin* LayoutElement(const char16_t* base) const;
  void SetText(duPlugin* plugin, const std::u16string& text);
  void SetStyle(duPlugin* plugin, const char16_t* style);
  void Redraw(duPlugin* plugin);
  std::u16string Price(int64_t price) const;
  void ApplyIndexStatistics(int64_t bid, int64_t ask, int32_t rising, int32_t falling, int32_t flat);
  void ClearTradeRows();
  void ShowPair(const char16_t* shown, const char16_t* hidden);
};

// The layout index and name of a security type; false for kinds that keep the current layout
// (4, 12 and above).
bool PositionLayoutOf(int32_t type, int32_t& index, std::u16string& name);
// The text of a futures trade nature byte: the eight natures, "—" for any other value.
const char16_t* TradeNatureText(uint8_t nature);
