// History collectors: make sure the bar files hold a list of instruments' daily bars, minute bars
// or ticks for a date range, and fetch what is missing from the server one request at a time
// (the pacing is collector_queue.h).
//
// A minute or tick collector splits its range at the fourth trade date before the market's last
// trade date: missing days from there on are requested (0x20024 / 0x20025, one day per request);
// missing older days are reported in a tagMissingDataBlock for the outside download program. The
// last trade date itself is never collected. A daily collector asks (0x20023) for the bars after
// the last one stored.
//
// Life: a pre-handler thread calls GetInstance, ClearStock/AddStock, SetReqDate and
// RequestAllStockData, waits for a notice, calls vexoClearCollecterByHandler and deletes the
// collector. The scheduler thread runs PushReqToQueue, RequestData and ReceiveData; it reaches a
// collector only after RequestAllStockData has completed its fields. The destructor removes the
// collector from the registry, the pending list and both queues.
//
// Notices (PostMessageW to m_hWnd); the payload belongs to the receiver, who frees it with
// vexoFreeCollectorNotice; when the post fails the sender frees it:
//   WM_VEXO_COLLECTOR_NOTICE 1   done; lParam char16_t[10240] copy of the lost text (new[])
//   WM_VEXO_COLLECTOR_NOTICE 4   missing-data block; lParam a new tagMissingDataBlock
//   WM_VEXO_COLLECTOR_NOTICE 8   network failure (vexoHandleNetException); lParam 0
//   WM_VEXO_COLLECTOR_NOTICE 16  stop waiting (sent by nobody); lParam 0
//   WM_VEXO_DOWNLOAD_PROGRESS 0  lParam char16_t[256] "正在下载%s分钟数据,请稍后...." (new[])
//
// Answers are refused (logged, nothing written, the request still counts as answered) when they
// are shorter than their headers say, hold slots or ticks beyond the day, or do not decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

enum eDataColType : int32_t {
  DATA_COL_DAILY = 1,
  DATA_COL_MINUTE = 2,
  DATA_COL_TICK = 3,
};

// wParam of WM_VEXO_COLLECTOR_NOTICE.
enum eCollectorNotice : int32_t {
  COLLECTOR_NOTICE_DONE = 1,
  COLLECTOR_NOTICE_MISSING = 4,
  COLLECTOR_NOTICE_NET_EXCEPTION = 8,
  COLLECTOR_NOTICE_STOP_WAITING = 16,
};

// Characters of the lost text (and of notice 1's copy).
inline constexpr int kCollectorLostTextChars = 10240;
// Characters of the download-progress text.
inline constexpr int kDownloadProgressChars = 256;

#pragma pack(push, 1)
// The block sent with notice 4 and passed unchanged to the download program, 2,064 bytes.
struct tagMissingDataBlock {
  int32_t m_hWnd;          // 0: window of the collector
  int32_t m_nFrequency;    // 4: 100 daily, 1 minute, 0 tick
  char m_szCodes[1024];    // 8: "SH600000,SZ000001," GBK, NUL-terminated
  int32_t m_nFromDate;     // 1032
  int32_t m_nToDate;       // 1036
  uint8_t m_reserved[1024];  // 1040: zero
};
#pragma pack(pop)
static_assert(sizeof(tagMissingDataBlock) == 2064);
static_assert(offsetof(tagMissingDataBlock, m_szCodes) == 8);
static_assert(offsetof(tagMissingDataBlock, m_nFromDate) == 1032);
static_assert(offsetof(tagMissingDataBlock, m_nToDate) == 1036);
static_assert(offsetof(tagMissingDataBlock, m_reserved) == 1040);

class VEXO_EXPORT vexoDataCollecter {
 public:
  // A collector of the kind for the window (1 daily, 2 minute, 3 tick; null for any other),
  // entered into the registry unless the window already has one. The caller deletes it.
  static vexoDataCollecter* GetInstance(eDataColType type, HWND window);
  // The registered collector of the window, or null (logged).
  static vexoDataCollecter* GetCollecterByHandler(HWND window);

  virtual ~vexoDataCollecter();
  vexoDataCollecter(const vexoDataCollecter&) = delete;
  vexoDataCollecter& operator=(const vexoDataCollecter&) = delete;

  // Looks at the files and sets m_nResult (bits below); returns it. Base: -1.
  virtual int32_t preRequestData();
  // Scheduler: queues one request per missing file (or posts the closing notice).
  virtual void PushReqToQueue();
  // Scheduler: sends a request body (pool block, released here).
  virtual void RequestData(void* request, int32_t length);
  // Scheduler: digests one answer part (pool block of `length` bytes, released here).
  virtual void ReceiveData(intptr_t reply, int32_t length);

  void ClearStock();
  // Appends an instrument by joined name (SH600000).
  void AddStock(const std::u16string& name);
  // Stores the dates; when both are non-zero the smaller becomes the from date.
  void SetReqDate(int32_t from, int32_t to);
  // Decides and starts the collection; see the header comment.
  void RequestAllStockData();
  // recentFrom = the fourth trade date before the market's last trade date; cacheDate =
  // m_nToDate, or the last trade date (isLatest 1) when m_nToDate is 0 or not before it.
  void GetCacheDate(int32_t market, int32_t& recentFrom, int32_t& cacheDate, int32_t& isLatest);

  int32_t m_nFromDate = 0;    // first date wanted (0 none)
  int32_t m_nToDate = 0;      // last date wanted (0 up to the last trade date)
  HWND m_hWnd = nullptr;      // notices and answers go to this window; registry key
  int32_t m_nFrequency = 0;   // 100 daily, 1 minute, 0 tick
  int32_t m_nPending = 0;     // requests queued and not yet answered (scheduler thread)
  int32_t m_nResult = 0;      // 1 nothing missing; 2 requests needed; 4 old days missing
  tagMissingDataBlock m_missingBlock{};
  char16_t m_szLostText[kCollectorLostTextChars] = {};  // " SH600000,20140102" pieces
  std::vector<std::u16string> m_vecStock;  // joined names in the order added

 protected:
  vexoDataCollecter(HWND window, int32_t frequency);

  // The request command of the kind.
  virtual uint32_t command() const = 0;
  // Appends " <name>,<date>" while the lost text holds fewer than 10,000 characters.
  void append_lost(const std::u16string& name, int32_t date);
  void post_done_notice();
  void post_missing_block();
  // After the last reply: notice 4 when old days are missing, else notice 1 when requests were
  // needed.
  void post_closing_notice();
  // Queues a request body (copied into a pool block) and counts it pending.
  void queue_request(const void* body, int32_t length);
  // An answer was digested (or a request could not be sent): one fewer pending, the scheduler
  // released, the closing notice when none is left.
  void answered();
  // Joins an answer part's packed bytes to the accumulation; false when it cannot grow.
  bool accumulate(const char* data, int64_t length);
  void discard_accumulation();

  char* m_pReply = nullptr;       // accumulated packed data of a multi-part answer (pool block)
  int64_t m_nReplySize = 0;       // its capacity
  int64_t m_nReplyLen = 0;        // bytes used
  int64_t m_nReplyCount = 0;      // daily: bars announced so far
  int32_t m_nReplyFromDate = 0;   // daily: begin date of the first part
  bool m_bReplyBroken = false;    // a part was refused: the answer is not written
};

// Daily bars (command 0x20023).
class VEXO_EXPORT vexoDayDataCollecter : public vexoDataCollecter {
 public:
  explicit vexoDayDataCollecter(HWND window) : vexoDataCollecter(window, 100) {}
  int32_t preRequestData() override;
  void PushReqToQueue() override;
  void ReceiveData(intptr_t reply, int32_t length) override;

 protected:
  uint32_t command() const override;
};

// One day's minute bars per request (command 0x20024).
class VEXO_EXPORT vexoMinuteDataCollecter : public vexoDataCollecter {
 public:
  explicit vexoMinuteDataCollecter(HWND window) : vexoDataCollecter(window, 1) {}
  int32_t preRequestData() override;
  void PushReqToQueue() override;
  void ReceiveData(intptr_t reply, int32_t length) override;

 protected:
  uint32_t command() const override;
};

// One day's ticks per request (command 0x20025).
class VEXO_EXPORT vexoMarketDataCollecter : public vexoDataCollecter {
 public:
  explicit vexoMarketDataCollecter(HWND window) : vexoDataCollecter(window, 0) {}
  int32_t preRequestData() override;
  void PushReqToQueue() override;
  void ReceiveData(intptr_t reply, int32_t length) override;

 protected:
  uint32_t command() const override;
};

// Frees the payload of a collector notice or download-progress message (the receiver's duty);
// other messages and lParam 0 are ignored.
VEXO_EXPORT void vexoFreeCollectorNotice(UINT message, WPARAM wParam, LPARAM lParam);
