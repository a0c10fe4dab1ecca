// vexoDataProcessor: the data engine's feed for one consumer window. The consumer hands it
// requests (tagCPlusSubscribeQuote: codes, bar frequency, date range, time window), a callback
// and a context; the processor then runs two threads of its own:
//   - the request thread reads the requested history, today's data and the live records into
//     the publish queue in time order (history phase), then keeps the live subscriptions in line
//     with the clock (live phase);
//   - the publish thread takes the queue's elements one at a time, converts each raw record into
//     the consumer's record (consumer_records.h) and calls the callback with it.
//
// Threads and ownership:
//   - Every public operation is called on the consumer's window thread (the owner). The callback
//     runs on the publish thread, never on the owner's thread.
//   - The members below are grouped by the lock that guards them (m_csRequest, m_csQueue,
//     m_csSubItem, m_csPublished) or the one thread that owns them; the lock order is given
//     there. The state flags are atomics written by one thread and read by the others.
//   - Both threads hold a ThreadLease on the processor (platform/kernel/thread_lease.h) and let
//     go of it only inside the consumer's callback and the message boxes of timed-out waits, so
//     a stop never waits for those: it abandons a thread held there.
//   - Threads that wait for work wait on events the other side sets (data ready, queue room,
//     wake, idle); only the live phase with subscriptions re-checks them every millisecond, as
//     the clock moves their windows.
//   - Every pool block the processor takes or gives back goes through kel_memory_malloc and
//     kel_memory_release, so kel_memory_statics() shows the blocks it holds (0 when idle and
//     cleared).
//
// Queue elements (ans_sub_quote_data) own their raw block (pData): whoever holds an element
// either hands it on or gives the block back (ReleaseElementData).
//
// Notices posted by the publish thread to the window given to InitDataProcessor (none without
// one):
//   WM_VEXO_PUBLISH_DONE      wParam 1, lParam 0: the publish queue ran empty in the live phase
//                             (once per burst).
//   WM_VEXO_MINUTE_DATA_LOST  wParam a pool block (vexo_memory_malloc) holding the zero-terminated
//                             wide text "分钟数据丢失，时间点为：<date>,<HHMM00>，代码个数为<n>，
//                             代码为：<codes>", lParam the minute's trade date. The receiver owns
//                             the block and gives it back with vexo_memory_release; when the post
//                             fails the publish thread gives it back itself. The bars of that
//                             minute that did come are delivered before the notice.
//
// How the request thread and the live intake queue their records:
//   - history elements go through PushbackAnsSubQuoteDataToQueue (water marks, IsReturn);
//   - live elements go through PushLiveElement (m_pLiveQueue: the hold queue during history,
//     SetPublishDataQueue(&m_queuePublish) afterwards);
//   - at the end of the history and today steps: DataProcessorOver(), then m_bLivePhase = 1;
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/dataengine/consumer_records.h"
#include "data/dataengine/quote_condition.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_lease.h"
#include "platform/types.h"
#include "shared/export.h"

#pragma pack(push, 1)

// One request of a consumer, 30,522 bytes. The processor always works on its own copies.
struct tagCPlusSubscribeQuote {
  char szName[100];        // 0: request name, zero-terminated; copied into every queue element
  int32_t nFrequency;      // 100: 0 ticks, 1..99 minute bars of that length, 100 daily bars;
                           //      any other value is handled as minutes
  char szCodes[30000];     // 104: comma-separated names, market prefix and code (SH600000)
  char szStdSymbol[256];   // 30104: the request's standard symbol (empty: none)
  int32_t nRangeMode;      // 30360: 0 the window applies to every date; 1 one continuous range
  int32_t nBeginDate;      // 30364: YYYYMMDD; 0 from the earliest data
  int32_t nEndDate;        // 30368: YYYYMMDD; 0 open end (up to the last trade date, then live)
  int32_t nBeginDayKind;   // 30372: 1 previous calendar day, 2 trade day, 3 next day; 0 default
  int32_t nBeginTime;      // 30376: HHMMSS; 0 the market's first trading time
  int32_t nEndDayKind;     // 30380: as nBeginDayKind, for the end time
  int32_t nEndTime;        // 30384: HHMMSS; 0 the market's last trading time
  int32_t nBarNum;         // 30388: bars wanted, counted back from the end point
  int32_t nBackDays;       // 30392: most trade dates stepped back while counting bars
  uint8_t reserved[50];    // 30396: zero
  vexoCondition condition; // 30446: record filter applied to every history record
};

// An element of the publish queue and of the hold queue, copied by value.
struct ans_sub_quote_data {
  int32_t nType;           // 0: 0 tick, 1 minute, 2 daily
  char* pData;             // 4: pool block with one raw record (tagMARKETDATABase,
                           //    tagMinuteDataBase or tagHistoryData); null in an end marker
  char szCode[20];         // 12: market prefix and code; empty in an end marker
  char szName[100];        // 32: the request's szName
  uint8_t bOver;           // 132: 1 in an end marker and in every live element, else 0
};

#pragma pack(pop)

static_assert(sizeof(tagCPlusSubscribeQuote) == 30522);
static_assert(offsetof(tagCPlusSubscribeQuote, nFrequency) == 100);
static_assert(offsetof(tagCPlusSubscribeQuote, szCodes) == 104);
static_assert(offsetof(tagCPlusSubscribeQuote, szStdSymbol) == 30104);
static_assert(offsetof(tagCPlusSubscribeQuote, nRangeMode) == 30360);
static_assert(offsetof(tagCPlusSubscribeQuote, nBeginDate) == 30364);
static_assert(offsetof(tagCPlusSubscribeQuote, nEndTime) == 30384);
static_assert(offsetof(tagCPlusSubscribeQuote, nBackDays) == 30392);
static_assert(offsetof(tagCPlusSubscribeQuote, condition) == 30446);
static_assert(offsetof(ans_sub_quote_data, pData) == 4);
static_assert(offsetof(ans_sub_quote_data, szCode) == 4 + sizeof(char*));
static_assert(sizeof(ans_sub_quote_data) == 125 + sizeof(char*));

// The consumer's callback, called on the publish thread:
//   context  the context given to InitDataProcessor;
//   code     bits 0-15 the record kind (vexo::kSubQuoteTick, kSubQuoteMinute, kSubQuoteDaily),
//            bit 16 (vexo::kSubQuoteUpdateBit) set when the record re-delivers a position that
//            was already published (after a restart with retreat);
//   record   address of the converted record, valid only during the call (the processor gives
//            its block back when the call returns);
//   last     1 when the record closes a step (an end marker, the standard symbol's record, the
//            last record of a live burst), else 0.
// A result of -2 ends the publish thread; any other value lets it go on.
using SubQuoteCallbackFcn = int32_t (*)(void* context, uint32_t code, intptr_t record, int32_t last);

// Daily request that reaches the last trade date, by instrument name (filled by the live
// subscriptions).
struct tagDailySubItem {
  int32_t nDate;                      // last trade date it was refreshed for
  int32_t nTime;                      // server time of the last daily request, HHMMSS
  uint8_t bDone;                      // 1: nothing more to fetch for nDate
  tagCPlusSubscribeQuote* pRequest;   // working request
};

class VEXO_EXPORT vexoDataProcessor {
 public:
  // One live-subscription group: one working request's tick or minute codes.
  struct tagSubQuoteItem {
    int32_t nType;                      // 0 ticks, 1 minutes
    char* pItems;                       // pool block of nCount tagSubscribeItem (31 bytes each)
    int32_t nCount;
    tagCPlusSubscribeQuote* pRequest;   // working request
    char* pState;                       // pool block of nCount int32 states (0, 1, -1)
  };
  // The minute intake's work block of one code (bars longer than one minute are built in it).
  struct tagMinuteBuild {
    char* pBlock;                       // pool block of kMinuteBuildBytes
    uint8_t bFirst;                     // first-bar flag
  };
  // Bytes of a minute work block: a minute bar and room for the conversion's state.
  static constexpr int32_t kMinuteBuildBytes = 327;
  // Daily history read ahead for one instrument (value of m_mapHistoryCache).
  struct tagHistoryCacheItem {
    char* pRecords;                     // pool block of nCount tagHistoryData in date order
    int32_t nCount;
    int32_t nCursor;                    // next record to hand out
  };
  // A published position: date, day kind, time stamp (tenths of a second since midnight).
  // A daily bar's position is (date, DAY_KIND_DAILY, 23:59:59.9), after every intraday record.
  struct tagPosition {
    int32_t nDate;
    int32_t nDayKind;
    int32_t nTime;
  };

  // Empty containers; creates the reply and subscribe events (auto reset) and the data-ready
  // event (manual reset), initialises the locks; water marks 10000 / 5000; no standard symbol.
  vexoDataProcessor();
  // StopDataProcessor, ClearAll, closes the events, gives back the reply accumulations.
  virtual ~vexoDataProcessor();
  vexoDataProcessor(const vexoDataProcessor&) = delete;
  vexoDataProcessor& operator=(const vexoDataProcessor&) = delete;

  // --- Pool blocks --------------------------------------------------------------------------
  // A zeroed pool block of at least `length` bytes (allocated receives its usable size), counted
  // in m_nMemoryCount; null (nothing counted) when the pool has none. Any thread.
  char* kel_memory_malloc(int32_t length, int32_t* allocated = nullptr);
  // Gives a block from kel_memory_malloc back and sets `block` to null; null is ignored.
  void kel_memory_release(char*& block);
  // Blocks taken through kel_memory_malloc and not yet given back.
  int32_t kel_memory_statics() const;

  // --- Configuration (owner's thread) -------------------------------------------------------
  // Stores the context (first argument of the callback) and the window that receives the
  // processor's notices, stops the processor and clears everything configured. 1.
  int32_t InitDataProcessor(void* context, HWND window);
  // Adds a copy of the request (range mode 0: begin/end pairs put in order). 1; -1 for null.
  int32_t AddRequestQuote(const tagCPlusSubscribeQuote* request);
  // Adds the request's codes that no request of the same frequency lists yet; every earlier
  // request's begin date becomes the smaller of its own and the new one. -1 for null, 0 when no
  // code is left, 1 when added.
  int32_t AppendRequestQuote(const tagCPlusSubscribeQuote* request);
  // The standard symbol (at most 19 characters), its frequency and the pacing delay in ms. 1.
  int32_t SetStdSymbol_Frequency_Delay(const char* symbol, int32_t frequency, int32_t delay);
  void SetCallbackFcn(SubQuoteCallbackFcn callback);

  // --- Control (owner's thread) -------------------------------------------------------------
  // Starts both threads or neither: 1 started; 0 already started, or the run gate (or the
  // data-ready event) is missing; -1 a thread or its stop event could not be made (nothing then
  // runs).
  int32_t StartDataProcessor();
  // Stops both threads: each is given kStopWaitMs. A thread still held then (inside the
  // callback or a message box) is left running: it holds a ThreadLease on the processor that
  // the stop abandons, so back from that call it ends without touching the processor again,
  // which may be cleared, restarted or destroyed at once. 0 when not started.
  int32_t StopDataProcessor();
  // Suspend gate: both threads block at their next wait on the run gate. 0 in the wrong state.
  int32_t SuspendDataProcessor();
  int32_t ResumeDataProcessor();
  int32_t IsSuspend() const { return m_bSuspended.load(); }
  // Pause: both threads idle at their next step (the caller waits at most kPauseWaitMs for
  // them) and the live subscriptions are cancelled. 0 when not started or already paused.
  int32_t PauseDataProcessor();
  // Restart a paused processor from where it stopped publishing. 0 when not started or paused.
  int32_t ContinueDataProcessor();
  int32_t IsPaused() const { return m_bPaused.load(); }
  // Restart a paused processor from (date, dayKind, time HHMMSSt), or from the current position
  // when that is earlier. With retreat, records from there up to the last published one are
  // delivered again with bit 16. A request that ends before the restart date gets its end
  // marker and is removed. 0 when not started or not paused, else 1.
  int32_t UpdateDataProcessor(int32_t date, int32_t dayKind, int32_t time, int32_t retreat);
  int32_t IsAlreadyStarted() const { return m_bStarted.load(); }
  // Debug-log hook: discards its input.
  void WriteDataInfoLog(const char* text, uint32_t length);

  // --- Consumer records ----------------------------------------------------------------------
  // Fills `out` (zeroed, at least the record's size) from the element and gives the element's
  // raw block back in every case. 0 dropped (null out, stale record outside a restart, unknown
  // instrument), 1 a new position, 2 an already published position delivered again after a
  // restart with retreat. The published positions change only for results 1 and 2. Any thread
  // (the publish thread, or the owner when the live intake converts a record directly).
  int32_t ConvertQuoteData(ans_sub_quote_data& element, tagAnsCPlusSubQuoteTick* out);
  int32_t ConvertQuoteData(ans_sub_quote_data& element, tagAnsCPlusSubQuoteMinute* out);
  int32_t ConvertQuoteData(ans_sub_quote_data& element, tagAnsCPlusSubQuoteDaily* out);

  // --- Live intake (consumer's thread) ---------------------------------------------------------
  // One pushed tick or minute bar, by its slot in the quote store's snapshot (minute) ring; the
  // command number is not used. The record is checked against the request that wants its code
  // (trading time when the check is on, filter, time window in range mode 0; minute bars of a
  // longer period are built in the code's work block first). With `out` null the record is
  // queued for the publish thread: 1 queued (or slot 0, nothing to take), 0 rejected. With `out`
  // (zeroed, at least the record's size) nothing is queued: ConvertQuoteData's result, or 0 when
  // the record was rejected before conversion.
  int32_t AnalyzeQuoteData(uint32_t command, int32_t slot, tagAnsCPlusSubQuoteTick* out);
  int32_t AnalyzeQuoteData(uint32_t command, int32_t slot, tagAnsCPlusSubQuoteMinute* out);
  // One part of a daily-bars answer (a link answer block; the intake owns it and gives it back
  // on every path). Parts are joined; on the last one the bars are stored in the daily file and
  // the instrument's bar of its market's last trade date is checked against the daily requests
  // that want the code: with `out` null queued (1; also for a part that is not the last, a null
  // answer or an unknown instrument), with `out` converted (ConvertQuoteData's result). 0 when no
  // bar came or no request takes it. Without `out` the file is written on the request thread.
  int32_t AnalyzeQuoteData(uint32_t command, intptr_t answer, tagAnsCPlusSubQuoteDaily* out);
  // The consumer passes every link answer of the commands 0x20026-0x20028 (today's replies, a
  // link answer block in `buffer`) and 0x20002, 0x20003, 0x20015, 0x20016 (subscription answers
  // and pushes, a ring slot in `buffer`). -1 once everything is published while the notify
  // switch is on (the consumer then handles the answer itself); 0 for a daily answer handed to
  // the live intake; else 1. The processor takes every answer block it is given.
  intptr_t RecvRequestQuote(uint32_t command, intptr_t buffer);
  void SetNotifyForReqOver(int32_t on) { m_bNotifyForReqOver = on; }
  void SetCheckValidTradeTime(int32_t on) { m_bCheckValidTradeTime = on; }

  // Most ms PauseDataProcessor waits for the threads to reach their idle point.
  static constexpr uint32_t kPauseWaitMs = 5000;
  // Ms StopDataProcessor gives each thread to end.
  static constexpr uint32_t kStopWaitMs = 1000;
  // Bytes of the lost-minute code list and wide characters of its text.
  static constexpr int32_t kLostListBytes = 30000;
  static constexpr int32_t kLostTextChars = 10000;
  // Most ms the history phase waits for the subscription answers and for each today reply.
  static constexpr uint32_t kReplyWaitMs = 10000;
  // Reply parts are joined in a block that grows by at least this many bytes.
  static constexpr int32_t kReplyGrowth = 102400;

 protected:
  // --- Threads ------------------------------------------------------------------------------
  // Thread entries; -1 for a null parameter.
  static DWORD WINAPI _ThreadForReqSubQuote(void* processor);
  static DWORD WINAPI _ThreadForPublishSubQuote(void* processor);
  // The request thread's loop: 1 when the stop event ends it. Each pass runs the history phase
  // (RunHistoryPhase) until it completes, then the live step (Subscribe(0)); while a pause is
  // requested it reports itself idle (m_bReqThreadIdle) and does nothing else.
  int32_t HandleReqSubQuote();
  // The publish loop: 1 when stopped, -1 when the callback returned -2.
  int32_t HandlePublishSubQuote();

  // Waits without limit on the run gate (a suspended processor blocks here), then 1 when the
  // request thread is told to stop or a pause is requested, else 0. Every loop of the request
  // thread and of the queue producers asks it between steps.
  int32_t IsReturn();
  int32_t SetPublishDataQueue(std::queue<ans_sub_quote_data>* queue);
  // Enters or leaves the live phase (m_bLivePhase) under m_csQueue; leaving clears the
  // all-published flag. Wakes the publish thread, which posts the done notice once it finds the
  // queue empty in the live phase.
  void SetLivePhase(bool live);
  // Working copies of the requests (after AdjustStdSymbol), made at every start.
  void CpySubQuoteVector();
  // Reset of one run: queues drained (blocks given back), today-tick accumulation dropped,
  // subscriptions cancelled, history cache emptied, pacing and live phase reset.
  void ClearDataProcessor();
  // Reset of the configuration: minute batch, requests, maps, positions and flags; then
  // ClearDataProcessor.
  void ClearAll();
  // End markers for every working request that owns no subscription group and no daily
  // subscription. 1.
  int32_t DataProcessorOver();
  // Queues one end marker for the request (under m_csQueue, regardless of the water marks). 0.
  int32_t SendDataProcessorOver(const tagCPlusSubscribeQuote* request);
  // Queue producer of history elements: while the publish queue holds m_nHighWater or more it
  // waits, on an event the publish thread sets, until the queue is down to m_nLowWater. 1
  // queued; 0 told to return (the caller still owns the element's block).
  int32_t PushbackAnsSubQuoteDataToQueue(ans_sub_quote_data& element);
  // The same for `count` elements in order, taking the queue's lock once per run of them:
  // how many were queued before the producer was told to return (the caller still owns the
  // blocks of the rest).
  size_t PushbackAnsSubQuoteDataToQueue(ans_sub_quote_data* elements, size_t count);
  // Live intake's push: onto the queue m_pLiveQueue names, without water marks. 1 queued; 0 when
  // no queue is designated (the element's block is then given back).
  int32_t PushLiveElement(ans_sub_quote_data& element);
  // Gives the element's raw block back and sets pData to null. (The element is packed: its
  // pointer is never bound to a reference.) On the publish thread the block is kept for the
  // history producer to reuse (TakeRecordBlock).
  void ReleaseElementData(ans_sub_quote_data& element);
  // A block for one raw record of a history element: from the producer's stash, which is
  // refilled with blocks the publish thread is done with, or else a new pool block (null when
  // the pool has none). Whatever its past, the first bytes the producer copies a record into
  // are all the publish thread reads. The producer hands what is left in its stash back with
  // ReturnRecordBlocks. Any thread.
  char* TakeRecordBlock(std::vector<char*>& stash);
  void ReturnRecordBlocks(std::vector<char*>& stash);
  // True when the trading-time check is off, else whether the time (HHMMSSt) lies in a trading
  // session of one of the requested markets.
  bool Check_Valid_TradeTime(int32_t hhmmsst);
  // The standard symbol last in its request and its request last of all.
  void AdjustStdSymbol();
  // Gives back every entry of m_mapHistoryCache and empties it.
  void ClearHistoryDataCache();

  // --- Request thread, live subscriptions and today's data -------------------------------------
  // The history phase: read history and today's data into the publish queue, subscribe the
  // live codes, then DataProcessorOver and m_bLivePhase = 1. 1 when completed, 0 when it failed
  // or was told to return (the next pass starts it again). Virtual so that a test can play the
  // request thread itself.
  virtual int32_t RunHistoryPhase();
  // Builds the live-subscription groups (one per tick or minute request with codes that have a
  // live part), the minute work blocks and the daily subscriptions. 1, or 0 when told to return.
  int32_t FindSubscribe(const std::vector<tagCPlusSubscribeQuote*>& requests);
  // Brings the live subscriptions in line with the clock: each code is subscribed while its
  // request's window is open at the server's time and unsubscribed when it closes; a group whose
  // codes have all ended gets its end marker and goes. With first set, the codes subscribed now
  // are the ones whose answers the history phase waits for. 1, or 0 when told to return.
  int32_t Subscribe(int32_t first);
  // Fetches the daily bar of the last trade date for every daily subscription once its market
  // has closed; a daily request that has ended gets its end marker.
  void SubscribeHistoryData();
  // Unsubscribes everything: empties m_mapDailySub, every group and m_mapMinuteBuild. False
  // when there was no group.
  bool CancelSubQuoteItem();
  // The latest last trade date over the markets of the requests' codes; 0 when none resolves.
  int32_t GetSubQuoteLastTradeDate(const std::vector<tagCPlusSubscribeQuote*>& requests);
  // The requests whose date range covers that date, in order. 1, or 0 when told to return.
  int32_t FindTodaySubQuote(const std::vector<tagCPlusSubscribeQuote*>& requests,
                            std::vector<tagCPlusSubscribeQuote*>& out);
  // Asks the server for today's data of every code of the requests and waits for each reply
  // (at most kReplyWaitMs each; a time-out is shown in a message box and the next code follows).
  // 1; 0 when told to return; -1 for a null request.
  int32_t RequestTodayData(const std::vector<tagCPlusSubscribeQuote*>& requests);
  // The same for one name (prefix and code) and frequency; -1 when the name does not resolve.
  // Virtual so that a test can stand in for the server.
  virtual int32_t RequestTodayData(const std::string& name, int32_t frequency);
  // Stores the replies that RecvRequestQuote completed into the bar files (on the request
  // thread, so the consumer's thread never rewrites a file) and queues the live daily bars that
  // were waiting for them.
  void StoreReadyReplies();
  // Gives back every group's blocks and empties the vector. 1.
  int32_t ClearSubQuoteItemVector(std::vector<tagSubQuoteItem>& groups);

  // --- Publish thread -----------------------------------------------------------------------
  // Gives back every record of the minute batch; the batch key stays.
  void ClearCurPublishQuoteMinute();
  // How many codes of minute requests should have a bar at that minute (time HHMMSSt).
  int32_t GetCurMinuteQuoteDataCount(int32_t date, int32_t dayKind, int32_t time);
  // Lists into `out` (size bytes, comma-separated, zero-terminated; names that do not fit are
  // left out) the codes that should have a bar at that minute and are missing from the batch
  // (request name and code compared exactly); returns how many are missing.
  int32_t GetLoseMinuteQuoteDataSymbol(int32_t date, int32_t dayKind, int32_t time,
                                       const std::vector<char*>& batch, char* out, int32_t size);
  // Whether the minute (HHMM) closes a bar of `frequency` minutes in the market.
  static bool check_valid_tradetime_from_market_frequency(int32_t market, int32_t frequency,
                                                          int32_t hhmm);
  // Whether the instrument existed on the date: false only when its listing date is known and
  // later than the date.
  static bool check_valid_tradedate_from_stock(int32_t market, const char* code, int32_t date);

  // A reply joined by RecvRequestQuote, waiting for the request thread to store it.
  struct tagReadyReply {
    uint32_t nCommand;        // 0x20026, 0x20027 or 0x20028
    char* pData;              // pool block: the joined data (0x20027: the whole answer body)
    int32_t nLength;
    int32_t nCount;           // daily bars
    int32_t nInfo;            // the first part's tick sequence number or begin date
    char head[40];            // the last part's header (tagAnsMarketData / tagAnsHistorydata)
    uint8_t bLive;            // a live daily answer: queue its bar once stored
  };
  // A converted minute record of the publish thread's minute batch (a pool block) and its
  // conversion result.
  struct tagCurMinuteRecord {
    char* pBlock;
    int32_t nResult;
  };
  // Request name, zero byte, code: the key of the per-request maps of codes.
  static std::string RequestCodeKey(const char* requestName, const std::string& code) {
    std::string key(requestName, strnlen(requestName, 100));
    key.push_back('\0');
    return key + code;
  }

  // --- State, grouped by what guards it -------------------------------------------------------
  // Lock order: m_csSubItem, then m_csQueue; m_csRequest before the quote store's market locks;
  // m_csPublished is never held with another of them. No lock is held while the callback runs.

  // The requests and their settings (m_csRequest): written by the owner between runs (the
  // working copies also by UpdateDataProcessor), read by both threads and the live intake.
  CRITICAL_SECTION m_csRequest;
  std::vector<tagCPlusSubscribeQuote*> m_vecRequest;      // copies as added (m_requestCopies owns)
  std::vector<tagCPlusSubscribeQuote*> m_vecWorkRequest;  // working copies of a run (m_workCopies owns)
  std::map<std::string, tagCPlusSubscribeQuote*> m_mapRequestByName;  // szName -> request
  // "tick_SH600000" -> every request that lists the code with that kind, in the order added.
  std::map<std::string, std::vector<tagCPlusSubscribeQuote*>> m_mapRequestByCode;
  std::vector<int32_t> m_vecMarket;     // distinct markets of all requested codes, ascending
  char m_szStdSymbol[20] = {};          // standard symbol, empty for none
  int32_t m_nStdFrequency = -1;
  int32_t m_nStdDelay = -1;             // pacing delay in ms

  // The queues (m_csQueue).
  CRITICAL_SECTION m_csQueue;
  std::queue<ans_sub_quote_data> m_queuePublish;
  std::queue<ans_sub_quote_data> m_queueHold;             // live records held during history
  std::queue<ans_sub_quote_data>* m_pLiveQueue = nullptr; // where the live intake pushes
  std::vector<tagReadyReply> m_vecReadyReply;             // replies for the request thread
  std::atomic<int32_t> m_bAllPublished{0};                // written under m_csQueue
  std::vector<char*> m_spareBlocks;     // raw-record blocks the publish thread is done with
  int32_t m_nHighWater = 10000;         // elements: a history producer waits from here ...
  int32_t m_nLowWater = 5000;           // ... until the queue is down to here (set while idle)

  // The live subscriptions (m_csSubItem): made and ended by the request thread, used by the
  // live intake and the consumer's answers.
  CRITICAL_SECTION m_csSubItem;
  std::vector<tagSubQuoteItem> m_vecSubItem;              // live-subscription groups
  // Request name, zero byte, code -> the code's work block in that request.
  std::map<std::string, tagMinuteBuild> m_mapMinuteBuild;
  // Request name, zero byte, instrument name -> daily subscription.
  std::map<std::string, tagDailySubItem> m_mapDailySub;
  std::set<std::string> m_setPendingSubscribe;   // "tick_"/"minute_" keys whose first
                                                 //   subscription answer is awaited
  std::atomic<int32_t> m_nPendingSubscribe{0};   // its size, read without the lock

  // The published positions (m_csPublished): written by whoever converts a record.
  CRITICAL_SECTION m_csPublished;
  // Kind prefix, request name, zero byte, code -> newest converted position.
  std::map<std::string, tagPosition> m_mapLastPublished;
  int32_t m_nCurDate = 0;               // position of the last record converted (date,
  int32_t m_nCurTime = 0;               //   time stamp in tenths, day kind)
  int32_t m_nCurDayKind = 0;
  int32_t m_nBeginDate = 0;             // position of the last restart
  int32_t m_nBeginTime = 0;
  int32_t m_nBeginDayKind = 0;
  int32_t m_bRetreat = 0;               // records from the restart position on are updates

  // The consumer's thread alone: the today-reply accumulations.
  char* m_pTickReply = nullptr;         // today-ticks reply accumulation
  int32_t m_nTickReplySize = 0;         // its capacity
  int32_t m_nTickReplyLen = 0;          // bytes used
  int32_t m_nTickReplyInfo = 0;         // the first part's first tick sequence number
  char* m_pDailyReply = nullptr;        // daily reply accumulation
  int32_t m_nDailyReplySize = 0;
  int32_t m_nDailyReplyLen = 0;
  int32_t m_nDailyReplyCount = 0;       // bars so far
  int32_t m_nDailyReplyInfo = 0;        // the first part's begin date

  // The request thread alone while a run goes on (the owner resets them between runs).
  std::map<std::string, int32_t> m_mapTempQuote;   // code keys -> last time read today
  std::map<std::string, tagHistoryCacheItem*> m_mapHistoryCache;  // instrument name -> pool block

  // The publish thread alone while a run goes on: the minute batch (converted records of one
  // minute, its key, the (request, code) pairs expected at that minute and whether each came)
  // and the pacing time.
  std::vector<tagCurMinuteRecord> m_vecCurMinute;
  int32_t m_nCurMinuteDate = 0;
  int32_t m_nCurMinuteDayKind = 0;
  int32_t m_nCurMinuteTime = 0;
  int32_t m_nCurMinuteExpected = 0;
  std::vector<std::pair<std::string, std::string>> m_vecCurMinuteWanted;
  std::vector<uint8_t> m_vecCurMinuteCame;
  int32_t m_nCurMinuteCame = 0;
  bool m_bCurMinuteDelivered = false;   // the batch of the current key went out already
  std::atomic<int64_t> m_nLastPublishCycles{-1};  // monotonic ms of the last paced record, -1 none

  // The owner's thread: the consumer, the threads and their events.
  void* m_pContext = nullptr;
  HWND m_hWnd = nullptr;
  HANDLE m_hReqThread = nullptr;
  HANDLE m_hPublishThread = nullptr;
  HANDLE m_hStopReq = nullptr;          // manual reset: stop the request thread
  HANDLE m_hStopPublish = nullptr;      // manual reset: stop the publish thread
  HANDLE m_hReplyEvent = nullptr;       // auto reset: a today reply was stored
  HANDLE m_hSubscribeEvent = nullptr;   // auto reset: every awaited subscription answer came
  HANDLE m_hDataReady = nullptr;        // manual reset: set while the publish queue holds elements
  HANDLE m_hRunGate = nullptr;          // manual reset: set while not suspended

  // Any thread: flags written by one thread and read by the others, the callback, the count of
  // pool blocks.
  std::atomic<int32_t> m_nMemoryCount{0};   // blocks taken through kel_memory_malloc
  std::atomic<int32_t> m_bStarted{0};
  std::atomic<int32_t> m_bReqThreadIdle{0};   // the request thread idles on a pause request
  std::atomic<int32_t> m_bPublishIdle{0};     // the publish thread idles on a pause request
  std::atomic<int32_t> m_bPauseRequest{0};
  std::atomic<int32_t> m_bLivePhase{0};
  std::atomic<int32_t> m_bPaused{0};
  std::atomic<int32_t> m_bSuspended{0};
  std::atomic<int32_t> m_bNotifyForReqOver{0};
  std::atomic<int32_t> m_bCheckValidTradeTime{0};
  std::atomic<SubQuoteCallbackFcn> m_pfnCallback{nullptr};

 private:
  // What the publish thread knows of one element besides its bytes.
  struct ElementInfo {
    bool known = false;        // its request name is a key of m_mapRequestByName
    bool standard = false;     // it is the standard symbol's element
    int32_t last = 0;          // the callback's last flag for it
    int32_t delay = -1;        // pacing delay in force
    int32_t stdFrequency = -1;
    std::string_view stdSymbol;  // into the publish thread's copy of the settings
  };
  // The publish thread's copy of what it reads of the requests for every element, taken again
  // whenever m_nRequestVersion has moved.
  struct PublishSettings {
    uint32_t version = 0;
    bool valid = false;
    std::vector<std::string> names;  // the requests' names, sorted
    std::string stdSymbol;
    int32_t stdFrequency = -1;
    int32_t delay = -1;
    std::string lastName;            // the name the last element looked up ...
    bool lastKnown = false;          // ... and whether it was known
  };
  // Refreshes m_publishSettings when the requests changed; whether the name is a request's.
  bool KnownRequestName(std::string_view name);
  template <class Record>
  int32_t ConvertRecord(ans_sub_quote_data& element, Record* out);
  // What the publish thread found at the queue's head.
  enum class Taken { kEmpty, kDropped, kTaken };
  Taken TakeElement(ans_sub_quote_data& element, ElementInfo& info);
  // Outcomes of a publish step: go on; the callback returned -2 and the thread ends; the stop
  // abandoned the thread while it was inside the callback, so it ends without touching the
  // processor again.
  static constexpr int32_t kPublishGoOn = 0;
  static constexpr int32_t kPublishEnded = -1;
  static constexpr int32_t kPublishAbandoned = -2;
  int32_t PublishElement(ans_sub_quote_data& element, const ElementInfo& info);
  // The publish loop proper: kPublishGoOn when stopped, else how the last step ended.
  int32_t PublishLoop();
  // What the live intake needs of the request that wants a code, copied under m_csRequest.
  struct LiveRequest {
    char szName[100];
    int32_t nFrequency;
    int32_t nRangeMode;
    int32_t nBeginDayKind, nBeginTime, nEndDayKind, nEndTime;
    int32_t nBeginDate, nEndDate;
    vexoCondition condition;
    // Whether a live record of that trade date lies in the request's date range (a request that
    // ended before it, or begins after it, does not take it).
    bool TakesDate(int32_t date) const {
      return date >= nBeginDate && (nEndDate == 0 || date <= nEndDate);
    }
  };
  // Every request that wants the key's code (kind prefix and name), in the order added.
  std::vector<LiveRequest> FindLiveRequests(const std::string& key);
  // The delivery of a live daily answer once its bars are stored in the daily file: marks the
  // instrument's daily subscriptions done, reads its bar of its market's last trade date, and
  // makes that bar a live element for each daily request that lists the code, takes that date
  // and passes the request's filter: converted into `out` when given (the first such request
  // decides), else queued. 1 for an unknown instrument; 0 when the file has no such bar or no
  // request takes it; else the last DeliverLive result (1 queued, ConvertQuoteData's result).
  int32_t TakeLiveDaily(int32_t market, const char* code, tagAnsCPlusSubQuoteDaily* out);
  // Gives back the today-ticks or the daily reply accumulation and zeroes its sizes.
  void DropReplyAccumulation(bool daily);
  // Joins one part of a today-ticks or daily answer into the accumulation: 0 more parts to
  // come; 1 it was the last part (the joined reply is moved into `ready`); -1 the part was
  // refused (shorter than its header, a length past the answer) and the reply dropped.
  int32_t JoinReplyPart(uint32_t command, const char* body, int32_t length, tagReadyReply& ready);
  // Makes the live element of a raw record (its own pool block, bOver 1) for a request and
  // converts it into `out`, or queues it when `out` is null (1). -1 when the pool has no block.
  template <class Record>
  int32_t DeliverLive(int32_t type, const void* raw, int32_t size, const char* code,
                      const char* requestName, Record* out);
  int32_t PublishMinute(ans_sub_quote_data& element, const ElementInfo& info);
  int32_t DeliverMinuteBatch(const ElementInfo& info);
  int32_t CloseMinuteBatchIncomplete(const ElementInfo& info);
  void StartMinuteBatch(int32_t date, int32_t dayKind, int32_t time);
  void Pace(int32_t delay);
  int32_t Deliver(uint32_t code, char* record, int32_t last);
  void CollectMinuteWanted(int32_t date, int32_t dayKind, int32_t time,
                           std::vector<std::pair<std::string, std::string>>& wanted);
  void CloseThreadPair();
  void WaitThreadEnd(HANDLE& thread, HANDLE stop_event, std::shared_ptr<vexo::ThreadLease>& lease,
                     const char* who);
  void DeleteRequests();
  // Pushes onto the publish queue and marks it ready when it was empty. Require: m_csQueue held.
  void PushPublishLocked(const ans_sub_quote_data& element);
  // Whether the live phase has subscriptions the clock moves (groups or daily subscriptions).
  bool HasLiveSubscriptions();
  // Wakes both threads to look at their state again (pause, restart, stop).
  void WakeThreads();
  // Hands a joined reply to the request thread, which stores it (consumer's thread).
  void QueueReadyReply(const tagReadyReply& ready);

  // One pass of the history phase (request_thread.cpp).
  class HistoryReplay;

  // Owners of the requests that m_vecRequest and m_vecWorkRequest list (m_csRequest).
  std::vector<std::unique_ptr<tagCPlusSubscribeQuote>> m_requestCopies;
  std::vector<std::unique_ptr<tagCPlusSubscribeQuote>> m_workCopies;

  // The threads' leases on this object, one pair per run.
  std::shared_ptr<vexo::ThreadLease> m_reqLease;
  std::shared_ptr<vexo::ThreadLease> m_publishLease;
  HANDLE m_hRequestWake = nullptr;   // auto reset: the request thread has something to look at
  HANDLE m_hPublishWake = nullptr;   // auto reset: the publish thread has something to look at
  HANDLE m_hIdleEvent = nullptr;     // auto reset: a thread reported itself idle, or ended
  HANDLE m_hQueueRoom = nullptr;     // manual reset: a waiting history producer may push again
  bool m_bProducerWaiting = false;   // m_csQueue: a producer waits at the high water mark
  // Set while a stop ends the threads: they check it on every step instead of waiting on
  // their stop events.
  std::atomic<int32_t> m_bStopping{0};
  // Moves (under m_csRequest) whenever the request names or the standard-symbol settings change.
  std::atomic<uint32_t> m_nRequestVersion{0};
  // The publish thread alone: its copy of the request settings, the raw-record blocks it is
  // done with (handed to m_spareBlocks at its next take), and the record it converts a tick or
  // daily bar into for the callback.
  PublishSettings m_publishSettings;
  std::vector<char*> m_publishSpare;
  static constexpr size_t kSpareBlockSlack = 512;
  // Marks the calling thread as this processor's publish thread (or no longer).
  void BecomePublisher(bool on);
  // Moves m_publishSpare into m_spareBlocks. Require: m_csQueue held, the publish thread.
  void HandOverSpareBlocksLocked();
  // Gives back the spare blocks of m_spareBlocks (between runs), and with `publisher` those the
  // publish thread still keeps (once it has gone).
  void ReleaseSpareBlocks(bool publisher);
  alignas(8) char m_publishRecord[vexo::kTickRecordBlock] = {};
  // m_csPublished: the key of the last position looked up (kept to reuse its memory).
  std::string m_publishedKey;
};
