// vexoDataPreHandle: the request pre-handler of one consumer window. Before a window reads history
// through the data processor, its pre-handler makes sure every bar file the window's requests will
// read is on disk: it runs the history collectors for the requested range, fetches today's data,
// turns a request given as a number of bars into a begin position, has custom codes computed,
// and then posts WM_VEXO_PREHANDLE_REPORT (wParam 0, lParam 0) to the window.
//
// Reports to the window (WM_VEXO_PREHANDLE_REPORT):
//   wParam 0                       the batch is ready (bar-count requests carry their begin)
//   wParam new char16_t[100]       "%s 合约不存在" for an instrument the code list lacks; the
//                                  window frees it with delete[]; nothing after it is prepared
//
// Threads: the pre-handler's own thread runs the batch, one instrument step at a time, and waits
// for each step's answer. The window's thread calls every public operation and passes every
// WM_VEXO_SOCKET_ANSWER, WM_VEXO_COLLECTOR_NOTICE and WM_COPYDATA it receives to OnReceive, which
// releases the step that is waiting only for the answer that step asked for (a late answer of an
// earlier, timed-out step is stored but releases nothing). Requests are added before
// StartPreHandle and not touched by the window while the thread runs. The thread holds a
// ThreadLease on this object and lets go of it only inside the message box of a timed-out wait
// and the collector clear, so the destructor never waits for either.
//
// Hand-over of old history (collector notice 4): the missing-data block goes by WM_COPYDATA to the
// outside download program's window ("历史数据下载", class kDownloadWindowClass), only to one of
// the user's own processes that runs the download program; the program answers with a WM_COPYDATA
// whose dwData is kDownloadDoneData when the files are written (kDownloadFailedData when it could
// not fetch them, logged), which ends the waiting step.
// Every wait is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/dataengine/custom_code_manager.h"
#include "data/dataengine/data_processor.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_lease.h"
#include "platform/types.h"
#include "shared/export.h"
#include "shared/market_records.h"

namespace vexo {
// Title and class of the download program's window.
inline constexpr char16_t kDownloadWindowTitle[] = u"历史数据下载";
inline constexpr char16_t kDownloadWindowClass[] = u"vexoDataDownloadWnd";
// The download program's file name.
inline constexpr char16_t kDownloadProgram[] = u"vexoDataDownload";
// dwData of the block sent to the download program, and of its answer once the files are there.
inline constexpr ULONG_PTR kMissingBlockData = 0;
inline constexpr ULONG_PTR kDownloadDoneData = 1;
// dwData of the download program's answer when it could not fetch every asked day.
inline constexpr ULONG_PTR kDownloadFailedData = 2;
// Characters of the "合约不存在" report.
inline constexpr int32_t kPreHandleReportChars = 100;
}  // namespace vexo

#pragma pack(push, 1)
// Simple requests given with AddReqQuote.
struct tagReqQuoteArray {
  int32_t nCount;  // entries used (at most 1000)
  struct Entry {
    int32_t nFrequency;  // as tagCPlusSubscribeQuote::nFrequency
    char szName[20];     // market prefix and code
    int32_t nBeginDate;
    int32_t nEndDate;
  } entries[1000];
};
#pragma pack(pop)
static_assert(sizeof(tagReqQuoteArray) == 4 + 1000 * 32);

class VEXO_EXPORT vexoDataPreHandle {
 public:
  // Time limits of the waits (ms): a collector step (the download program's answer after a
  // hand-over falls within it), today's answer, the download program taking the block, the
  // thread's end.
  static constexpr DWORD kHistoryWaitMs = 120000;
  static constexpr DWORD kTodayWaitMs = 10000;
  static constexpr DWORD kCopyDataWaitMs = 5000;
  static constexpr DWORD kStopWaitMs = 5000;

  explicit vexoDataPreHandle(HWND window);
  // Stops the custom computation and the thread: sets the exit and reply events and waits up to
  // kStopWaitMs. A thread still held then (in a message box or a collector clear) is left
  // running and ends by itself without touching this object or the batch's requests again.
  // Closes the events and deletes the requests made from the simple array.
  virtual ~vexoDataPreHandle();
  vexoDataPreHandle(const vexoDataPreHandle&) = delete;
  vexoDataPreHandle& operator=(const vexoDataPreHandle&) = delete;

  // Copies the simple requests (a count above 1000 is cut to 1000). 1; 0 for null.
  int32_t AddReqQuote(const tagReqQuoteArray* requests);
  // Normalises the request in place and adds the caller's pointer to the batch; the request must
  // stay alive while the pre-handler lives, and receives the begin position of a bar-count
  // request. 1; 0 for null.
  int32_t AddSubQuote(tagCPlusSubscribeQuote* request);
  // Starts the batch's thread over every request added so far: 0 started or already running
  // (nothing done), -1 when the thread cannot be created. A batch that has ended can be started
  // again.
  int32_t StartPreHandle();
  // The window's forwarding entry (window thread). 1 handled; -1 network failure or stop: the
  // window deletes its pre-handler; -2 the missing-data block was handed over (or was null); -3
  // the download program's window was not found.
  int32_t OnReceive(uint32_t message, WPARAM wParam, LPARAM lParam);
  // 0: every time counts as a trading time when bars are counted; else the markets' hours.
  void SetCheckValidTradeTime(int32_t on) { m_bCheckValidTradeTime.store(on); }
  HWND Window() const { return m_hWnd; }
  // True while the batch's thread runs.
  bool IsRunning() const { return m_bRunning.load(); }

 protected:
  int32_t IsExit();
  bool Check_Valid_TradeTime(int32_t hhmmsst);
  void ConvertReqQuote2SubQuote();
  void DataPreHandle();
  int32_t ReqDataByDate(tagStockBaseIndex& instrument, int32_t frequency, int32_t date,
                        const std::string& names);
  int32_t GetFromDateAndTimeByBarnum(tagStockBaseIndex& instrument, int32_t frequency,
                                     int32_t barNum, int32_t backDays, int32_t endDate,
                                     int32_t endDayKind, int32_t endTime, int32_t& date,
                                     int32_t& dayKind, int32_t& time, const std::string& names);

 private:
  // What the waiting step accepts as its answer.
  enum Awaited : int32_t { AWAIT_NONE = 0, AWAIT_COLLECTOR = 1, AWAIT_TODAY = 2, AWAIT_DOWNLOAD = 3 };
  static DWORD WINAPI ThreadProc(void* self);
  // Runs one collector step for `names` of `frequency` over [from, to]; waits (bounded) for it.
  void CollectHistory(const std::vector<std::string>& names, int32_t frequency, int32_t from, int32_t to);
  // Requests today's data of the instrument and waits for it (bounded).
  void RequestToday(tagStockBaseIndex& instrument, int32_t frequency);
  // Arms the wait for `what`, then waits up to `ms` for it or the exit event. True when answered.
  bool WaitFor(Awaited what, DWORD ms);
  void Arm(Awaited what);
  // Releases the step when it awaits `what` (window thread).
  void Answer(Awaited what);
  // Posts the "合约不存在" report for `name`.
  void ReportMissing(const std::string& name);
  // Hands a missing-data block to the download program: -2 sent, -3 no window found.
  int32_t HandOver(const void* block);
  // The download program's window, or null: found under its title and class, in one of the
  // user's processes running the download program.
  static HWND FindDownloadWindow();

  HWND m_hWnd;                          // the consumer window
  HANDLE m_hReplyEvent;                 // auto reset: the awaited answer arrived
  std::vector<tagCPlusSubscribeQuote*> m_vecRequest;  // the batch (callers' and own requests)
  HANDLE m_hThread;                     // the batch's thread, null when none
  HANDLE m_hExitEvent;                  // manual reset: end the batch
  std::vector<char> m_tickReply;        // today's ticks answer, joined (window thread)
  int32_t m_nTickReplyInfo;             // first part's first sequence
  std::vector<char> m_dailyReply;       // daily answer, joined (window thread)
  int32_t m_nDailyReplyCount;           // bars so far
  int32_t m_nDailyReplyInfo;            // first part's begin date
  std::unique_ptr<tagReqQuoteArray> m_reqArray;  // simple requests
  std::vector<std::unique_ptr<tagCPlusSubscribeQuote>> m_vecOwnRequest;  // made from m_reqArray
  std::atomic<int32_t> m_bCheckValidTradeTime;
  std::vector<uint32_t> m_vecMarket;    // markets of the requests' codes, ascending
  vexoCustomManager m_customManager;
  std::atomic<int32_t> m_nAwaited;      // Awaited of the waiting step
  std::atomic<bool> m_bRunning;
  CRITICAL_SECTION m_csThread;          // guards m_hThread between StartPreHandle and the thread
  std::shared_ptr<vexo::ThreadLease> m_lease;  // the batch thread's hold on this object
};

// The library-wide registry: at most one pre-handler per window. Any thread.
// Creates and registers the window's pre-handler; null for a null window or one that has one.
VEXO_EXPORT vexoDataPreHandle* vexoCreateDataPreHandle(HWND window);
// The window's pre-handler or null.
VEXO_EXPORT vexoDataPreHandle* vexoGetDataPreHandle(HWND window);
// Removes and deletes the window's pre-handler: 1, or 0 when it had none. Not from the
// pre-handler's own thread.
VEXO_EXPORT int32_t vexoCleanDataPreHandle(HWND window);
// The registry lock lives from library load; Init is a no-op kept for callers, Exit deletes every
// registered pre-handler.
VEXO_EXPORT void vexoDataPreHandleInit();
VEXO_EXPORT void vexoDataPreHandleExit();
