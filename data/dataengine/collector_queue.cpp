#include "data/dataengine/collector_queue.h"

#include <algorithm>
#include <map>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/data_collector.h"
#include "platform/window/window.h"
#include "shared/messages.h"

vexoMessege::~vexoMessege() = default;

vexoReqMessege::vexoReqMessege(vexoDataCollecter* collecter, void* request, int32_t length)
    : m_pRequest(request), m_nLength(length) {
  m_pCollecter = collecter;
}

vexoReqMessege::~vexoReqMessege() { vexo_memory_release(m_pRequest); }

void vexoReqMessege::Process() {
  void* request = m_pRequest;
  m_pRequest = nullptr;
  if (m_pCollecter != nullptr) {
    m_pCollecter->RequestData(request, m_nLength);
  } else {
    vexo_memory_release(request);
  }
}

vexoRecvMessege::vexoRecvMessege(vexoDataCollecter* collecter, intptr_t reply, int32_t length)
    : m_lReply(reply), m_nLength(length) {
  m_pCollecter = collecter;
}

vexoRecvMessege::~vexoRecvMessege() {
  void* reply = reinterpret_cast<void*>(m_lReply);
  vexo_memory_release(reply);
}

void vexoRecvMessege::Process() {
  const intptr_t reply = m_lReply;
  m_lReply = 0;
  if (m_pCollecter != nullptr) {
    m_pCollecter->ReceiveData(reply, m_nLength);
  } else {
    void* block = reinterpret_cast<void*>(reply);
    vexo_memory_release(block);
  }
}

vexoMessegeQueue::vexoMessegeQueue() : m_hWnd(nullptr) { InitializeCriticalSection(&m_csMessege); }

vexoMessegeQueue::~vexoMessegeQueue() {
  ClearQueue();
  DeleteCriticalSection(&m_csMessege);
}

void vexoMessegeQueue::Post(vexoMessege* message) {
  EnterCriticalSection(&m_csMessege);
  m_dequeMessege.push_back(message);
  LeaveCriticalSection(&m_csMessege);
}

vexoMessege* vexoMessegeQueue::Take(bool& taken) {
  EnterCriticalSection(&m_csMessege);
  taken = !m_dequeMessege.empty();
  vexoMessege* message = nullptr;
  if (taken) {
    message = m_dequeMessege.front();
    m_dequeMessege.pop_front();
  }
  LeaveCriticalSection(&m_csMessege);
  return message;
}

bool vexoMessegeQueue::ProcessOne() {
  bool taken = false;
  vexoMessege* message = Take(taken);
  if (message != nullptr) {
    message->Process();
    delete message;
  }
  return taken;
}

void vexoMessegeQueue::ClearQueue() {
  std::deque<vexoMessege*> dropped;
  EnterCriticalSection(&m_csMessege);
  dropped.swap(m_dequeMessege);
  LeaveCriticalSection(&m_csMessege);
  for (vexoMessege* message : dropped) delete message;
}

template <class Match>
int vexoMessegeQueue::RemoveIf(Match match) {
  std::deque<vexoMessege*> dropped;
  EnterCriticalSection(&m_csMessege);
  auto keep = std::stable_partition(m_dequeMessege.begin(), m_dequeMessege.end(),
                                    [&match](vexoMessege* m) { return m == nullptr || !match(*m); });
  dropped.assign(keep, m_dequeMessege.end());
  m_dequeMessege.erase(keep, m_dequeMessege.end());
  LeaveCriticalSection(&m_csMessege);
  for (vexoMessege* message : dropped) delete message;
  return static_cast<int>(dropped.size());
}

int vexoMessegeQueue::RemoveByWindow(HWND window) {
  return RemoveIf([window](const vexoMessege& m) {
    return m.m_pCollecter != nullptr && m.m_pCollecter->m_hWnd == window;
  });
}

int vexoMessegeQueue::RemoveByCollector(vexoDataCollecter* collecter) {
  return RemoveIf([collecter](const vexoMessege& m) { return m.m_pCollecter == collecter; });
}

int vexoMessegeQueue::Size() {
  EnterCriticalSection(&m_csMessege);
  const int size = static_cast<int>(m_dequeMessege.size());
  LeaveCriticalSection(&m_csMessege);
  return size;
}

void vexoMessegeQueue::SetOwner(HWND window) {
  EnterCriticalSection(&m_csMessege);
  m_hWnd = window;
  LeaveCriticalSection(&m_csMessege);
}

HWND vexoMessegeQueue::Owner() {
  EnterCriticalSection(&m_csMessege);
  HWND window = m_hWnd;
  LeaveCriticalSection(&m_csMessege);
  return window;
}

vexoMessegeQueue& _req_messege_queue_ = *new vexoMessegeQueue;
vexoMessegeQueue& _recv_messege_queue_ = *new vexoMessegeQueue;

namespace {

// Everything of the scheduler, never destroyed (its thread may outlive static destruction).
struct Scheduler {
  Scheduler() {
    InitializeCriticalSection(&registry_lock);
    InitializeCriticalSection(&pending_lock);
    InitializeCriticalSection(&state_lock);
    InitializeCriticalSection(&process_lock);
  }

  CRITICAL_SECTION registry_lock;  // registry
  CRITICAL_SECTION pending_lock;   // pending
  CRITICAL_SECTION state_lock;     // the events' handles, outstanding, clearing count
  CRITICAL_SECTION process_lock;   // held by the scheduler while it processes a message
  std::map<HWND, vexoDataCollecter*> registry;
  std::deque<vexoDataCollecter*> pending;

  HANDLE thread = nullptr;
  HANDLE stop_event = nullptr;
  HANDLE ready_event = nullptr;     // set while no request is outstanding
  HANDLE clearing_event = nullptr;  // set while a clear runs
  vexoDataCollecter* outstanding = nullptr;  // collector whose request is outstanding
  DWORD outstanding_since = 0;               // GetTickCount when it was sent
  int clearing = 0;                          // clears running
};

Scheduler& scheduler() {
  static Scheduler* const instance = new Scheduler;
  return *instance;
}

void begin_clearing() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (s.clearing++ == 0 && s.clearing_event) SetEvent(s.clearing_event);
}

void end_clearing() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (--s.clearing == 0 && s.clearing_event) ResetEvent(s.clearing_event);
}

// Gives the outstanding request up when it matches `collecter` (null: whatever it is).
void release_outstanding(vexoDataCollecter* collecter) {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (collecter != nullptr && s.outstanding != collecter) return;
  s.outstanding = nullptr;
  if (s.ready_event) SetEvent(s.ready_event);
}

bool signalled(HANDLE event, DWORD timeout_ms) {
  return event != nullptr && WaitForSingleObject(event, timeout_ms) == WAIT_OBJECT_0;
}

// Processes one message of a queue under the processing lock; false when the queue was empty.
bool process_one(vexoMessegeQueue& queue, bool request) {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock processing(s.process_lock);
  bool taken = false;
  vexoMessege* message = queue.Take(taken);
  if (message == nullptr) return taken;
  if (request && message->m_pCollecter != nullptr) {
    // Outstanding before it is sent: a reply digested at once cannot be missed.
    vexo::CriticalSectionLock guard(s.state_lock);
    s.outstanding = message->m_pCollecter;
    s.outstanding_since = GetTickCount();
    ResetEvent(s.ready_event);
  }
  message->Process();
  delete message;
  return true;
}

void give_up_late_request() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (s.outstanding != nullptr && GetTickCount() - s.outstanding_since > kCollectorRequestTimeoutMs) {
    write_log(u"vexoDataCollecter: no reply within %d ms, the request is given up",
              static_cast<int>(kCollectorRequestTimeoutMs));
    s.outstanding = nullptr;
    SetEvent(s.ready_event);
  }
}

void start_pending_collector() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock processing(s.process_lock);
  vexo::CriticalSectionLock guard(s.pending_lock);
  if (s.pending.empty()) return;
  vexoDataCollecter* collecter = s.pending.front();
  s.pending.pop_front();
  if (collecter != nullptr) {
    _req_messege_queue_.SetOwner(collecter->m_hWnd);
    collecter->PushReqToQueue();
  }
}

DWORD scheduler_thread(LPVOID) {
  Scheduler& s = scheduler();
  DWORD clearing_timeout = 0;
  while (true) {
    if (signalled(s.stop_event, 1)) return 0;
    process_one(_recv_messege_queue_, false);
    if (signalled(s.clearing_event, clearing_timeout)) {
      clearing_timeout = 100;
      continue;
    }
    clearing_timeout = 0;
    give_up_late_request();
    if (!signalled(s.ready_event, 1)) continue;
    if (process_one(_req_messege_queue_, true)) continue;
    start_pending_collector();
    if (_recv_messege_queue_.Size() == 0) signalled(s.stop_event, 100);
  }
}

}  // namespace

int32_t vexoDataCollecterInit() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (s.thread != nullptr) return 1;
  s.stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  s.ready_event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  s.clearing_event = CreateEventW(nullptr, TRUE, s.clearing > 0, nullptr);
  if (s.stop_event && s.ready_event && s.clearing_event) {
    s.outstanding = nullptr;
    s.thread = CreateThread(nullptr, 0, scheduler_thread, nullptr, 0, nullptr);
  }
  if (s.thread != nullptr) return 1;
  for (HANDLE* event : {&s.stop_event, &s.ready_event, &s.clearing_event}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
  return 0;
}

void vexoDataCollecterExit() {
  Scheduler& s = scheduler();
  HANDLE thread = nullptr;
  HANDLE stop = nullptr;
  {
    vexo::CriticalSectionLock guard(s.state_lock);
    thread = s.thread;
    stop = s.stop_event;
  }
  if (thread == nullptr) return;
  const bool ended = vexo::stop_thread(thread, stop, 3000, "collector scheduler");
  CloseHandle(thread);
  vexo::CriticalSectionLock guard(s.state_lock);
  s.thread = nullptr;
  if (!ended) return;  // a thread left running keeps its events
  for (HANDLE* event : {&s.stop_event, &s.ready_event, &s.clearing_event}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
}

void vexoPushRecvQueue(vexoDataCollecter* collecter, intptr_t reply, int32_t length) {
  if (collecter == nullptr || reply == 0) {
    void* block = reinterpret_cast<void*>(reply);
    vexo_memory_release(block);
    return;
  }
  _recv_messege_queue_.Post(new vexoRecvMessege(collecter, reply, length));
}

int32_t vexoClearCollecterByHandler(HWND window) {
  Scheduler& s = scheduler();
  begin_clearing();
  {
    vexo::CriticalSectionLock guard(s.pending_lock);
    std::erase_if(s.pending, [window](vexoDataCollecter* c) { return c != nullptr && c->m_hWnd == window; });
  }
  _req_messege_queue_.RemoveByWindow(window);

  // Wait for the window's outstanding request, if any, to be digested or given up.
  const DWORD start = GetTickCount();
  while (true) {
    HANDLE ready = nullptr;
    bool mine = false;
    {
      vexo::CriticalSectionLock guard(s.state_lock);
      ready = s.ready_event;
      mine = s.outstanding != nullptr && s.outstanding->m_hWnd == window;
    }
    if (!mine || ready == nullptr) break;
    if (GetTickCount() - start > kCollectorRequestTimeoutMs) {
      write_log(u"vexoClearCollecterByHandler: request of HWND[%d] given up",
                static_cast<int>(reinterpret_cast<intptr_t>(window)));
      release_outstanding(nullptr);
      break;
    }
    WaitForSingleObject(ready, 10);
  }
  // Replies that arrive after the request was given up must not reach a deleted collector.
  {
    vexo::CriticalSectionLock processing(s.process_lock);
    _recv_messege_queue_.RemoveByWindow(window);
  }
  end_clearing();
  return 1;
}

void vexoHandleNetException() {
  Scheduler& s = scheduler();
  begin_clearing();
  _req_messege_queue_.ClearQueue();
  _recv_messege_queue_.ClearQueue();
  {
    vexo::CriticalSectionLock guard(s.pending_lock);
    s.pending.clear();
  }
  {
    vexo::CriticalSectionLock guard(s.registry_lock);
    for (const auto& [window, collecter] : s.registry) {
      PostMessageW(window, WM_VEXO_COLLECTOR_NOTICE, 8, 0);
    }
  }
  release_outstanding(nullptr);
  end_clearing();
}

namespace vexo::collector {

void register_collector(vexoDataCollecter* collecter) {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.registry_lock);
  s.registry.emplace(collecter->m_hWnd, collecter);
}

void forget_collector(vexoDataCollecter* collecter) {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock processing(s.process_lock);
  {
    vexo::CriticalSectionLock guard(s.registry_lock);
    auto it = s.registry.find(collecter->m_hWnd);
    if (it != s.registry.end() && it->second == collecter) s.registry.erase(it);
  }
  {
    vexo::CriticalSectionLock guard(s.pending_lock);
    std::erase(s.pending, collecter);
  }
  _req_messege_queue_.RemoveByCollector(collecter);
  _recv_messege_queue_.RemoveByCollector(collecter);
  release_outstanding(collecter);
}

vexoDataCollecter* registered_collector(HWND window) {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.registry_lock);
  auto it = s.registry.find(window);
  return it == s.registry.end() ? nullptr : it->second;
}

void add_pending(vexoDataCollecter* collecter) {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.pending_lock);
  s.pending.push_back(collecter);
}

void request_digested(vexoDataCollecter* collecter) { release_outstanding(collecter); }

}  // namespace vexo::collector
