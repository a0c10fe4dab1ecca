// CMainFrame: the terminal's top-level window after the login. This header holds its core: the
// account records and figures it keeps, the answer handler that sorts the server's answers, the
// order returns it applies, and the worker threads (workers.h) it starts and stops. Creation,
// layout, tray icon and the skin event table live with the frame's other files.
//
// Ownership: the frame owns its records, the kept money record and the worker set. The worker
// threads share their queues and events with the frame (workers.h), so a thread that outlives
// StopWorkers's bounded wait never touches freed memory.
//
// Threads: everything here runs on the frame's (UI) thread; the workers reach the frame only
// through the push queues of the worker set and through messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/frame.h"
#include "shared/account_records.h"
#include "shared/market_records.h"
#include "shared/trade_requests.h"
#include "terminal/shell/cache_formats.h"
#include "shared/skin_events.h"
#include "terminal/shell/frame_host.h"

namespace vexo::shell {
struct PumpIo;
}
class CVexoHQView;
class FrameParts;
class WorkerSet;
class duPlugin;
class duWindowManager;
struct PanelFrame;
struct tagRedisTradeManagerReturn;

// The main frame and its window (set when the frame is made; the pumps compare targets with it).
extern class CMainFrame* _mainFrame;
extern HWND _mainFrameWnd;

// Number of market slots of the answers and the timers 4 .. 4 + 29.
inline constexpr int32_t kFrameMarkets = 30;
// Commands of the tray icon's menu.
inline constexpr UINT kTrayOpenCommand = 32773;
inline constexpr UINT kTrayExitCommand = 32774;
// First timer id of the per-market ready timers.
inline constexpr UINT_PTR kMarketReadyTimerBase = 4;

// Commands of the answers the frame handles.
enum FrameCommand : uint32_t {
  kCmdActivePing = 0x10003,
  kCmdCodeList = 0x20001,
  kCmdMarketSubscribe = 0x20002,
  kCmdPublishMarket = 0x20003,
  kCmdStockSeed = 0x2000a,
  kCmdDividend = 0x2000e,
  kCmdMinuteSubscribe = 0x20015,
  kCmdPublishMinute = 0x20016,
  kCmdHistoryData = 0x20021,
  kCmdMarketSerial = 0x20031,
  kCmdMinuteSerial = 0x20032,
  kCmdKickOut = 0x20033,
  kCmdMinuteNoWindow = 0x20034,
  kCmdMarketNoWindow = 0x20035,
  kCmdDailyForCache = 0x20036,
  kCmdQuery = 0x3000031,
  kCmdSettlement = 0x3000039,
  kCmdAccountNotice = 0x10000035,
  kCmdAccountInfo = 0x10000051,
  kCmdMoney = 0x10000052,
  kCmdProductInfo = 0x10000053,
  kCmdAgentInfo = 0x10000054,
  kCmdOrder = 0x10000061,
  kCmdCancel = 0x10000062,
  kCmdOrderReturnSubscribe = 0x10000063,
  kCmdOrderReturnPush = 0x10000064,
  kCmdCancelAll = 0x10000065,
};

class CMainFrame : public CFrameWnd {
 public:
  // Initialises the five subscription locks of the server link, then the worker set (whose lock
  // is the push lock). Requires nothing of the window: the window is made later.
  CMainFrame();
  // Tears down in this order: the server link's thread, the data engine's collector thread, the
  // window library's shared objects (SetWindowLibraryExit), the eight workers, then the four
  // cache singletons (_dataReturn, _dataQuote, _dataFinance, _commonData) and the kept log-on
  // answer. The caches are freed only when the link's thread and every worker ended within their
  // bounded waits: a thread still running may reach them, so they are then left alive (logged).
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Elements and panels the handlers write to (not owned; null leaves that side out).
  void SetHost(FrameElements* elements, FramePanels* panels) {
    elements_ = elements;
    panels_ = panels;
  }

  // Where the frame's requests go: vexoSocketRequest with the frame as answer target and flags
  // 0 unless a test replaces it.
  using RequestSink = std::function<void(uint32_t command, const void* body, uint32_t length)>;
  void SetRequestSink(RequestSink sink) { request_sink_ = std::move(sink); }

  // What the teardown runs to free the window library's shared drawing objects; set by whoever
  // started the library for this frame (none: nothing to free).
  void SetWindowLibraryExit(std::function<void()> exit) { window_library_exit_ = std::move(exit); }

  // The account requests of the frame's start: account information (0x10000051, 26 bytes),
  // agent information (0x10000054, the agent code in 13 bytes) and positions and money
  // (0x10000052, 26 bytes), each answered to the frame.
  void RequestAccountRecords();
  // Queues the order-return subscription of the logged-on user (key = the user name in GBK,
  // operation 1) for the frame's window.
  void SubscribeOrderReturns();

  // --- Workers (workers.h) -------------------------------------------------------------------
  // Starts the eight worker threads for the frame's window. False when one cannot be made
  // (the ones already running keep running until StopWorkers).
  bool StartWorkers();
  // How the workers reach the server and the windows (default_pump_io() unless a test replaces
  // it before the workers start).
  void SetPumpIo(std::function<void(vexo::shell::PumpIo&)> adjust) { pump_io_adjust_ = std::move(adjust); }
  // Stops them in their order, each with a bounded wait; true when every one ended.
  bool StopWorkers();
  WorkerSet& workers() { return *m_workers; }

  // --- Answer handler -------------------------------------------------------------------------
  // WM_VEXO_SOCKET_ANSWER: sorts one answer by its command; takes over `body` (a pool block of
  // the link) and releases it unless a worker queue takes it. Returns 0.
  LRESULT OnSocketAnswer(WPARAM command, LPARAM body);
  // Posts `message` to every descendant of `window`, depth first, then to the window itself,
  // except to the main frame unless `include_frame`.
  static void PostToWindowTree(HWND window, UINT message, WPARAM w, LPARAM l, bool include_frame);

  // --- Account records ----------------------------------------------------------------------
  // Splits `rules` at every comma into m_bannedCodePatterns (empty fields dropped) and keeps the
  // same patterns 8-bit in m_bannedCodeRules, the form the order check matches codes against.
  void ParseCodeRules(std::string_view rules);

  // --- Order returns and figures --------------------------------------------------------------
  // WM_VEXO_ORDER_RETURN: applies the return in the order-return ring's slot. Returns 0.
  LRESULT OnOrderReturn(WPARAM w, LPARAM slot);
  void RecalcAssets();
  void RecalcMoney();
  void RecalcMarketValue();
  void UpdateTopPanel();
  void UpdateAvailableNum();
  void DiffPositions();
  void ApplyPositionChanges();
  void ResubscribePositions();
  // Queues a tick subscription (operation 1) or unsubscription (0) of the instrument for the
  // frame's window. -1 for an empty code, else 0.
  int32_t QuerySubscribeHQTick(const tagStockBaseIndex& instrument, uint8_t operation);

  // --- Order section: validation, cost and trade requests (terminal/panels/order_*.cpp) -------
  // Runs the trading rules over `ticket`: 1 when it passes, else 0 with the first failing rule's
  // text in `message` (room for 50 characters, NUL-terminated). Shows nothing itself.
  int32_t CheckOrder(OrderTicket ticket, char16_t* message);
  // The largest multiple of 100 shares of `instrument` that `money` buys at `price` yuan within
  // the account's single-instrument and board ratios, fees included; 0 or negative when none.
  int32_t CalcAvailableBuyNum(double money, double price, tagStockBaseIndex instrument);
  // Sends the order (0x10000061) and records it locally as not reported (status 2), a sell's
  // quantity frozen. 1 when sent; 0 when it could not be sent (prompted, nothing recorded).
  int32_t SendOrder(OrderTicket ticket);
  // The same for the hidden order-test thread: the order is sent only (prompts without an owner),
  // its returns record it. Which thread sends decides this, not whether the mode is on: a send
  // the thread began before a stop stays the thread's, and the user's own order while the mode
  // runs is recorded.
  int32_t SendTestModeOrder(const OrderTicket& ticket);
  // Sends the cancel of one order (0x10000062). 0 (prompted) when the order cannot be cancelled
  // or the request could not be sent, else 1.
  int32_t SendCancelOrder(tagOrderRecord order);
  // Sends the cancel of 1 to 20 orders (0x10000065) in the given order. 1 when sent, else 0
  // (prompted).
  int32_t SendCancelAll(std::vector<tagOrderRecord> orders);
  // The order list's buttons.
  void OnBtnRefresh();
  void OnAllOrderChanged();
  void OnBtnCancelSelected();
  void OnBtnCancelAll();
  // The quote block and spins of the order section (terminal/panels/order_quote.cpp).
  // Forgets the section's instrument (its ticks unsubscribed unless the frame keeps them) and
  // empties the section; `clearCode` empties the page's code edit too.
  void ClearOrderSection(bool clearCode);
  // Shows the snapshot of the section's instrument; `keepPrice` false writes its newest price
  // into the page's price spin.
  void UpdateOrderQuote(const tagMARKETDATABase& snapshot, bool keepPrice);
  // Clicks of the quote block and the page: a price or volume of the block into the spins, the
  // available number into the quantity spin, the page's reset.
  void OnQuotePriceClick(const std::u16string& element);
  void OnQuoteVolumeClick(const std::u16string& element);
  void OnAvailableBuyClick();
  void OnAvailableSellClick();
  void OnBtnBuyReset();
  void OnBtnSellReset();
  // Price or quantity spin of the page changed: the amount text (a buy with its fees) and, for a
  // price change on the buy page, the quantity available to buy.
  void OnOrderPriceChanged();
  void OnOrderNumChanged();
  // The code edit of the page changed (terminal/panels/order_entry.cpp): the typed code's
  // instrument becomes the section's (name, spin decimals and steps, ticks subscribed, the chart
  // view told to show it, the focus off the edit), or the section is emptied when none is found.
  // 1 on the query page (nothing done), else 0.
  int32_t OnOrderCodeChanged();
  // The buy and sell buttons: the page's order is checked, confirmed (CDlgEntrustConfim) and sent.
  // 1 after a prompt (no instrument, refused by CheckOrder), else 0.
  int32_t OnBtnBuy();
  int32_t OnBtnSell();
  class OrderSectionElements* m_orderElements = nullptr;  // not owned; null: the section is absent

  // Where trade requests go: vexoSocketRequest with the frame as answer target and flags 0
  // unless a test replaces it. The result is vexoSocketRequest's: 0 when it was not queued.
  using TradeSink = std::function<int(uint32_t command, const void* body, uint32_t length)>;
  void SetTradeSink(TradeSink sink) { trade_sink_ = std::move(sink); }


  // --- Window (mainframe_window.cpp, mainframe_events.cpp, mainframe_messages.cpp) ------------
  // The skin the window attaches ("mainframe") and the trading panels' parts (taken over), given
  // before the window is made. A frame made without parts runs only the base creation: the
  // core's tests drive the rest themselves.
  void SetParts(duWindowManager* style, std::unique_ptr<FrameParts> parts);
  // Class "vexoTraderWnd", no client edge, no menu.
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // Idle reset, the dead minus keys, typing redirected to the search box, clicks outside it.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Layout of the right side by show type 1 … 3 (the show-type button keeps it).
  void SetChartShowType(int32_t type);
  // Left-section page 0 none, 1 buy, 2 sell, 3 query.
  void SetOrderSectionPage(int32_t page);
  // Puts the list view of `kind` (0, 1, 2, 5 … 7) into its element.
  void ShowListView(int32_t kind);
  // Hides the frame to the tray and runs the lock dialog; nothing while the dialog is up.
  void LockMainframe();
  void MinimizeToTray();
  void RemoveTrayIcon();
  // The show type the show-type button keeps (2 without the button).
  int32_t ChartShowType();
  // The list view of kind 0, 1, 2 or 5, and the chart view; null when absent.
  CWnd* ListView(int32_t kind) const;
  CVexoHQView* HQView() const { return m_pHQView; }
  // The lock flags (the panels' PanelFrame while the frame has one).
  int32_t Locked() const;
  int32_t LockAllowed() const;
  void SetLocked(int32_t locked);

  // Skin events: the first row of _skinEventEntries whose pattern and code match. Its result.
  int OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info);
  static const tagSkinEventEntry<CMainFrame> _skinEventEntries[];
  int OnBtnClose(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnChkMaxRestore(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnBtnMin(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnBtnMenu(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnMenuChangePwd(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnMenuLockSet(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnMenuLock(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnMenuAboutUs(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnRadioBuy(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnRadioSell(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnRadioSearch(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnBtnDate(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnBtnShowType(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnPriceClick(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnVolumeClick(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnListRadio(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnCodeEdit(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnPriceChange(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnNumChange(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnSpinStep(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnBuyReset(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnBuy(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnSellReset(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnSell(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnAvailableBuy(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnAvailableSell(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnRefresh(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnChkAllOrder(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnCancelSelected(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnCancelAll(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnTestStart(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnTestStop(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnQueryTypeChanged(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnBtnQuery(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnSearchTextChanged(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnSearchMouseDown(duPlugin* p, intptr_t p1, intptr_t p2);
  int OnSearchKillFocus(duPlugin* p, intptr_t p1, intptr_t p2);

  // The reconnect question of a lost link while it shows. The link goes on reconnecting by
  // itself meanwhile; the result of its re-log-on settles the outage: the question then closes
  // unanswered and the result's own notice follows it.
  struct ReconnectQuestion {
    HWND box = nullptr;    // the question's box (null when it is none of the terminal's windows)
    bool settled = false;  // the link's re-log-on ended the outage: the answer no longer counts
    std::u16string notice; // that re-log-on's notice, shown once the question closed ("" none)
  };

  // Messages of the frame (mainframe_messages.cpp).
  LRESULT OnStatusNotice(WPARAM code, LPARAM text);
  // Asks "连接中断，您是否需要重新连接？" (nothing while the question already shows) and hands the
  // answer to the link: OK lets it reconnect further, Cancel stops its attempts.
  void AskReconnect();
  // A re-log-on's notice: settles a reconnect question that shows, or else is shown now.
  void ShowReloginNotice(const std::u16string& notice);
  LRESULT OnReloginDone(WPARAM answer, LPARAM l);
  LRESULT OnResubscribeQuotes(WPARAM w, LPARAM answer);
  LRESULT OnResubscribeOrderReturns(WPARAM w, LPARAM l);
  LRESULT OnReconnectRequest(WPARAM socket, LPARAM l);
  LRESULT OnCodeChosen(WPARAM w, LPARAM instrument);
  LRESULT OnMainframeQuoteUpdate(WPARAM command, LPARAM slot);
  // WM_VEXO_CHILD_DBLCLK: wParam a pool copy of the row's record, which this releases.
  LRESULT OnListNotify(WPARAM record, LPARAM kind);
  LRESULT OnTrayNotify(WPARAM icon, LPARAM mouse);
  void OnTrayOpen();
  void OnTrayExit();

  // --- Hidden order-test mode (order_test.cpp) ------------------------------------------------
  // Starts the thread that buys a random test instrument every 500 ms. True when it runs; else
  // false with the error text in `error`.
  bool StartOrderTest(std::u16string& error);
  // Ends the mode cooperatively (bounded wait); safe when it is off.
  void StopOrderTest();
  // One pass of the thread: picks with `pick` (0 … 9) and `size` (0 … 2) and sends the order;
  // false when the instrument is unknown or has no price (nothing sent).
  bool SendTestOrder(int32_t pick, int32_t size);
  bool SendTestOrder(struct OrderTestState& state, int32_t pick, int32_t size);
  // The ten test instruments of the running mode.
  std::vector<tagStockBaseIndex> TestInstruments() const;

  // --- Records (Part of the frame's state, read by the panels on the same thread) --------------
  // The order-test thread reads the product code, account id and agent code of these two while
  // it sends: the frame's thread replaces them under the test's trade lock (OrderTestGuard).
  tagProductInfo m_productInfo{};
  tagAgentInfo m_agentInfo{};
  tagAccountInfo m_accountInfo{};
  std::vector<uint8_t> m_moneyRecord;  // the kept money record; empty until the first money answer
  double m_frozenBase = 0;
  double m_totalAssets = 0;
  double m_marketValue = 0;
  double m_availableFunds = 0;
  double m_cash = 0;
  double m_frozenMoney = 0;
  double m_hedgingProfitLoss = 0;
  double m_riskBase = 0;
  double m_hedgingMargin = 0;
  double m_cashAddition1 = 0;
  double m_cashAddition2 = 0;
  double m_cashDeduction = 0;
  double m_reservedMoney = 0;
  std::map<std::string, tagPositionRecord> m_prevPositions;
  std::map<std::string, tagPositionRecord> m_newPositions;
  std::map<std::string, tagPositionRecord> m_positionChanges;
  std::vector<tagPositionRecord> m_positions;
  std::vector<tagTradeRecord> m_todayTrades;
  std::vector<tagOrderRecord> m_todayOrders;
  std::vector<tagQueryOrderRecord> m_historyOrders;
  std::vector<tagQueryTradeRecord> m_historyTrades;
  std::vector<tagStatementRecord> m_statement;
  std::vector<tagStockBaseIndex> m_subscribedCodes;
  std::vector<std::u16string> m_bannedCodePatterns;
  std::vector<std::string> m_bannedCodeRules;
  int32_t m_cancellableOnly = 0;
  int32_t m_orderReturnBase = 0;
  int32_t m_orderReturnVersion = 0;
  // Version of the last return applied since the order-return subscription; a replayed return at
  // or below it is skipped (-1: none applied yet).
  int32_t m_appliedReturnVersion = -1;
  double m_riskRatio = 0;
  double m_warnLine = 0.13;
  double m_lossLine = 0.1;
  uint8_t m_firstMoneyAnswer = 1;
  char16_t m_noticeText[250] = {};
  int32_t m_orderSide = 0;
  tagStockBaseIndex m_orderInstrument{};
  int32_t m_cancelPending = 0;
  // Written by the order sending of the frame's thread and of the order-test thread.
  std::atomic<int32_t> m_lastOrderTag{0};
  // The instrument the chart view was last told to show (its address travels in the message).
  tagStockBaseIndex m_shownInstrument{};
  // The order-test mode is on; read by the order sending on the test thread too.
  std::atomic<int32_t> m_testRunning{0};
  int32_t m_idleMinutes = 0;
  int32_t m_orderPage = 0;
  std::u16string m_searchText;
  char16_t m_clockText[50] = {};
  uint8_t m_firstClearingCheck = 1;
  int32_t m_clearingNumber = 0;

 protected:
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
  void OnTimer(UINT_PTR id) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  void OnLButtonDblClk(UINT flags, POINT point) override;

 private:
  // Answer handler parts (mainframe_answers.cpp).
  void QueuePush(uint32_t command, void* body, int32_t length);
  void OnHeartbeatAnswer(const uint8_t* body, int32_t length);
  void OnCodeListAnswer(const uint8_t* body, int32_t length);
  void OnStockSeedAnswer(const uint8_t* body, int32_t length);
  void OnStockDividendAnswer(const uint8_t* body, int32_t length);
  void OnHistoryAnswer(const uint8_t* body, int32_t length);
  void OnMarketSerialAnswer(const uint8_t* body, int32_t length);
  void OnKickOut(const uint8_t* body, int32_t length);
  void OnOrderReturnSubscribeAnswer(const uint8_t* body, int32_t length);
  void ReloadSeedsAndDividends();
  struct EventKind;
  void AppendEvents(const uint8_t* body, int32_t length, const EventKind& kind,
                    std::unique_ptr<vexo::shell::EventBuffer>& buffer);
  void PostNotice(const std::u16string& text);
  void ShowLinkBroken();

  // Account answers (mainframe_account.cpp).
  void OnAccountAnswer(uint32_t command, const uint8_t* body, int32_t length);
  void OnAccountInfoAnswer(const uint8_t* body, int32_t length);
  void OnMoneyAnswer(const uint8_t* body, int32_t length);
  void OnProductAnswer(const uint8_t* body, int32_t length);
  void OnAgentAnswer(const uint8_t* body, int32_t length);
  void OnSettlementAnswer(const uint8_t* body, int32_t length);
  void OnQueryAnswer(const uint8_t* body, int32_t length);
  void OnAccountNotice(const uint8_t* body, int32_t length);
  void OnOrderAnswer(const uint8_t* body, int32_t length);
  void ApplyAccountInfo();
  void ShowGreetingAndPhone();
  void QueueAccountRequest(uint32_t command);

  // Order returns (mainframe_returns.cpp).
  void ApplyOrderPlaced(const tagRedisTradeManagerReturn& r, bool current);
  void ApplyOrderChanged(const tagRedisTradeManagerReturn& r, bool current);
  void ApplyTrade(const tagRedisTradeManagerReturn& r, bool current);
  void ApplyCancelResult(const tagRedisTradeManagerReturn& r, bool current);
  void ApplyMoneyChange(const tagRedisTradeManagerReturn& r);

  // Figures and positions (mainframe_figures.cpp).
  void Recalc(bool market_value);
  tagPositionRecord* FindPosition(int32_t market, std::string_view code);
  void SetElement(const char16_t* element, const std::u16string& text);
  void RefillList(FrameList list);
  void RemovePositionAt(size_t index);

  void Request(uint32_t command, const void* body, uint32_t length);
  int TradeRequest(uint32_t command, const void* body, uint32_t length);
  int32_t SendOrderRequest(const OrderTicket& ticket, bool test_mode);
  void DeleteCaches();

  // Window parts (mainframe_window.cpp).
  duPlugin* Element(const char16_t* name) const;
  void ElementText(const char16_t* name, const std::u16string& text);
  std::u16string ElementTextOf(const char16_t* name) const;
  void ShowElement(const char16_t* name, bool shown);
  // The order section's buy (0) or sell (1) page shown, the other hidden, the frame laid out again;
  // the sell page starts empty.
  void ShowOrderSide(int32_t side);
  void RedrawElement(const char16_t* name);
  void RelayoutElement(const char16_t* name);
  bool IsChecked(const char16_t* name) const;
  void SetChecked(const char16_t* name, bool checked);
  void AttachToElement(const char16_t* name, HWND window);
  void CreateViews();
  void ReadOpenApiAccount();
  void FillQueryTypes();
  void UpdateLocalTime();
  void PlaceHostedWindows();
  void RestoreSearchHint();
  void ShowFrameFromTray();
  void RefreshListsForTest();
  std::vector<tagQueryOrderRecord> TodayOrderQueryRows() const;

  FrameElements* elements_ = nullptr;
  duWindowManager* m_style = nullptr;
  std::unique_ptr<FrameParts> m_parts;
  std::unique_ptr<FrameElements> m_skinElements;
  std::unique_ptr<PanelFrame> m_panelFrame;
  CWnd* m_pPositionView = nullptr;
  CWnd* m_pTradeView = nullptr;
  CWnd* m_pOrderView = nullptr;
  CWnd* m_pQueryView = nullptr;
  CVexoHQView* m_pHQView = nullptr;
  int32_t m_localLocked = 0;
  ReconnectQuestion* m_reconnectQuestion = nullptr;  // the question that shows now (AskReconnect's)
  int32_t m_localLockAllowed = 1;
  int32_t m_lastMinute = -1;
  HICON m_trayIcon = nullptr;  // the tray's icon 128, loaded at the first use
  // The order-test thread's shared state (order_test.cpp).
  std::shared_ptr<struct OrderTestState> m_test;
  std::function<void(vexo::shell::PumpIo&)> pump_io_adjust_;
  RequestSink request_sink_;
  TradeSink trade_sink_;
  std::function<void()> window_library_exit_;
  // A stop of the workers gave up on a thread that still runs: the teardown then keeps the caches.
  bool m_workerOutlived = false;
  FramePanels* panels_ = nullptr;
  std::unique_ptr<WorkerSet> m_workers;
  // Seeds and dividends being received after a heartbeat asked for them.
  std::unique_ptr<vexo::shell::EventBuffer> m_seeds;
  std::unique_ptr<vexo::shell::EventBuffer> m_dividends;
};

// The instrument key text "%d_%s" of the position maps and the pumps.
std::string InstrumentKey(int32_t market, std::string_view code);
