// The pacing of the history collectors (data_collector.h): a queue of requests to send, a queue
// of replies to digest, one scheduler thread that drains both, the list of collectors waiting for
// their turn and the registry that finds the collector of a window. Process-wide: one of each.
//
// Rule: at most one collector request is outstanding. The scheduler marks a request outstanding
// (and resets the ready event) before it sends it, under the scheduler's state lock; the
// collector that digests the final reply of that request releases it (request_digested). A
// request that gets no reply within kCollectorRequestTimeoutMs is given up (logged), so a lost
// reply never holds back the other windows, and every wait here is bounded.
//
// The scheduler waits for work on an event that every Post, every collector queued for its turn,
// every release of the outstanding request and the end of every clear set: it neither polls nor
// sleeps while there is work.
//
// Threads: the scheduler thread runs every Process (RequestData, ReceiveData, PushReqToQueue);
// pre-handler threads create collectors, start them and clear them; windows' threads push
// replies; the terminal's UI thread starts and stops the scheduler and reports network failures.
// Lock order: the processing lock before the pending lock before a queue lock; the registry lock
// and the pending lock are never held together.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "shared/export.h"

class vexoDataCollecter;

// How long an outstanding collector request may wait for its reply before it is given up.
inline constexpr DWORD kCollectorRequestTimeoutMs = 30000;
// How long vexoDataCollecterExit waits for the scheduler thread to end.
inline constexpr DWORD kCollectorExitWaitMs = 3000;
// After every clear (vexoClearCollecterByHandler, vexoHandleNetException) the scheduler sends no
// request and starts no collector for this long, measured on the platform clock from the clear's
// end, whether or not it was awake while the clear ran.
inline constexpr DWORD kCollectorClearPauseMs = 100;

// A queued message for a collector. A message that is deleted without having been processed
// frees what it carries (the request body or the reply buffer).
class VEXO_EXPORT vexoMessege {
 public:
  vexoMessege() : m_pCollecter(nullptr) {}
  virtual ~vexoMessege();
  vexoMessege(const vexoMessege&) = delete;
  vexoMessege& operator=(const vexoMessege&) = delete;
  virtual void Process() {}

  vexoDataCollecter* m_pCollecter;  // the collector the message is for
};

// A request to send. Owns `request`, a pool block, until Process hands it to the collector's
// RequestData (which sends and releases it).
class VEXO_EXPORT vexoReqMessege : public vexoMessege {
 public:
  vexoReqMessege(vexoDataCollecter* collecter, void* request, int32_t length);
  ~vexoReqMessege() override;
  void Process() override;

  void* m_pRequest;    // the request body (pool block), null once handed over
  int32_t m_nLength;   // its length in bytes
};

// A reply to digest. Owns the answer body `reply` (a pool block of `length` bytes taken from
// WM_VEXO_SOCKET_ANSWER) until Process hands it to the collector's ReceiveData.
class VEXO_EXPORT vexoRecvMessege : public vexoMessege {
 public:
  vexoRecvMessege(vexoDataCollecter* collecter, intptr_t reply, int32_t length);
  ~vexoRecvMessege() override;
  void Process() override;

  intptr_t m_lReply;   // the answer body, 0 once handed over
  int32_t m_nLength;   // its length in bytes
};

// A locked FIFO of messages; the queue owns them.
class VEXO_EXPORT vexoMessegeQueue {
 public:
  vexoMessegeQueue();
  // Deletes the queued messages (each frees what it carries) and the lock.
  ~vexoMessegeQueue();
  vexoMessegeQueue(const vexoMessegeQueue&) = delete;
  vexoMessegeQueue& operator=(const vexoMessegeQueue&) = delete;

  // Appends a message (null is kept and later removed without effect).
  void Post(vexoMessege* message);
  // Takes the oldest entry under the lock; outside it processes and deletes a message. False
  // when the queue was empty.
  bool ProcessOne();
  // Removes and deletes every message without processing it (each frees what it carries).
  void ClearQueue();
  // Removes and deletes the messages for collectors of `window`; returns how many.
  int RemoveByWindow(HWND window);
  // Removes and deletes the messages for `collecter`; returns how many.
  int RemoveByCollector(vexoDataCollecter* collecter);
  // The oldest entry taken off the queue (null when empty); the caller owns it.
  vexoMessege* Take(bool& taken);
  int Size();

  // The window whose collector filled the request queue last (set by the scheduler).
  void SetOwner(HWND window);
  HWND Owner();

 private:
  template <class Match>
  int RemoveIf(Match match);

  HWND m_hWnd;
  std::deque<vexoMessege*> m_dequeMessege;
  CRITICAL_SECTION m_csMessege;
};

// The two queues, alive from library load to process exit (never destroyed: the scheduler may
// still run then).
VEXO_EXPORT extern vexoMessegeQueue& _req_messege_queue_;
VEXO_EXPORT extern vexoMessegeQueue& _recv_messege_queue_;

// Creates the stop, ready (on), clearing and work events and starts the scheduler thread. 1, or
// 0 when an event or the thread cannot be created (nothing is left running). A second call while
// the scheduler runs returns 1 and changes nothing.
VEXO_EXPORT int32_t vexoDataCollecterInit();
// Stops the scheduler (bounded wait of kCollectorExitWaitMs) and lets go of its events. A thread
// that does not end in time keeps its own events, set to stop, and ends at its next check; a
// scheduler started later has events of its own.
VEXO_EXPORT void vexoDataCollecterExit();
// Queues a reply (answer body of `length` bytes, a pool block the queue now owns) for the
// collector. A null collector or reply releases the body at once.
VEXO_EXPORT void vexoPushRecvQueue(vexoDataCollecter* collecter, intptr_t reply, int32_t length);
// Drops the window's pending collector and queued requests, waits (at most
// kCollectorRequestTimeoutMs) until no request of the window is outstanding, then drops the
// window's queued replies. 1.
VEXO_EXPORT int32_t vexoClearCollecterByHandler(HWND window);
// Drops all queued collector work, posts WM_VEXO_COLLECTOR_NOTICE (wParam 8, lParam 0) to the
// window of every registered collector and releases the scheduler.
VEXO_EXPORT void vexoHandleNetException();

namespace vexo::collector {

// Registry: enters the collector unless its window already has one (the first stays).
void register_collector(vexoDataCollecter* collecter);
// Removes the collector from the registry (if it is the registered one), the pending list and
// both queues, and waits until the scheduler is not processing a message. Called by the
// collector's destructor.
void forget_collector(vexoDataCollecter* collecter);
// The registered collector of a window, or null.
vexoDataCollecter* registered_collector(HWND window);
// Appends the collector to the pending list.
void add_pending(vexoDataCollecter* collecter);
// Tells the scheduler that a message was queued (every Post does).
void wake_scheduler();
// The collector digested the final reply of its request (or could not send it): when it holds
// the outstanding request, the scheduler is released.
void request_digested(vexoDataCollecter* collecter);

}  // namespace vexo::collector
