#include "data/dataengine/collector_queue.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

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
  {
    vexo::CriticalSectionLock hold(m_csMessege);
    m_dequeMessege.push_back(message);
  }
  vexo::collector::wake_scheduler();
}

vexoMessege* vexoMessegeQueue::Take(bool& taken) {
  vexo::CriticalSectionLock hold(m_csMessege);
  taken = !m_dequeMessege.empty();
  if (!taken) return nullptr;
  vexoMessege* message = m_dequeMessege.front();
  m_dequeMessege.pop_front();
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
  {
    vexo::CriticalSectionLock hold(m_csMessege);
    dropped.swap(m_dequeMessege);
  }
  for (vexoMessege* message : dropped) delete message;
}

template <class Match>
int vexoMessegeQueue::RemoveIf(Match match) {
  std::deque<vexoMessege*> dropped;
  {
    vexo::CriticalSectionLock hold(m_csMessege);
    auto keep = std::stable_partition(m_dequeMessege.begin(), m_dequeMessege.end(),
                                      [&match](vexoMessege* m) { return m == nullptr || !match(*m); });
    dropped.assign(keep, m_dequeMessege.end());
    m_dequeMessege.erase(keep, m_dequeMessege.end());
  }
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
  vexo::CriticalSectionLock hold(m_csMessege);
  return static_cast<int>(m_dequeMessege.size());
}

void vexoMessegeQueue::SetOwner(HWND window) {
  vexo::CriticalSectionLock hold(m_csMessege);
  m_hWnd = window;
}

HWND vexoMessegeQueue::Owner() {
  vexo::CriticalSectionLock hold(m_csMessege);
  return m_hWnd;
}

vexoMessegeQueue& _req_messege_queue_ = *new vexoMessegeQueue;
vexoMessegeQueue& _recv_messege_queue_ = *new vexoMessegeQueue;

namespace {

// What the scheduler thread of one start waits on, shared by the thread and the scheduler state:
// a thread left running by vexoDataCollecterExit keeps its events and ends at its next check,
// and never takes the events of a scheduler started after it.
struct SchedulerRun {
  vexo::SharedHandle stop;      // manual reset: end the thread
  vexo::SharedHandle ready;     // manual reset: set while no request is outstanding
  vexo::SharedHandle clearing;  // manual reset: set while a clear runs
  vexo::SharedHandle work;      // auto reset: something was queued, released or cleared
  uint64_t clears_before = 0;   // clears that had ended when the scheduler was started

  bool complete() const { return stop && ready && clearing && work; }
};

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
  CRITICAL_SECTION state_lock;     // thread, run, outstanding, clearing count
  CRITICAL_SECTION process_lock;   // held by the scheduler while it processes a message
  std::map<HWND, vexoDataCollecter*> registry;
  std::deque<vexoDataCollecter*> pending;

  HANDLE thread = nullptr;
  std::shared_ptr<SchedulerRun> run;         // the events of the running scheduler
  vexoDataCollecter* outstanding = nullptr;  // collector whose request is outstanding
  DWORD outstanding_since = 0;               // GetTickCount when it was sent
  int clearing = 0;                          // clears running
  uint64_t clears_ended = 0;                 // times the clearing count went back to 0
};

Scheduler& scheduler() {
  static Scheduler* const instance = new Scheduler;
  return *instance;
}

// The running scheduler's events (null when none runs).
std::shared_ptr<SchedulerRun> current_run() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  return s.run;
}

// Tells the scheduler to look at its queues again.
void wake() {
  const std::shared_ptr<SchedulerRun> run = current_run();
  if (run) SetEvent(run->work.get());
}

void begin_clearing() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (s.clearing++ == 0 && s.run) SetEvent(s.run->clearing.get());
}

void end_clearing() {
  Scheduler& s = scheduler();
  {
    vexo::CriticalSectionLock guard(s.state_lock);
    if (--s.clearing != 0) return;
    // Counted even without a scheduler: the pause follows the clear whenever the scheduler
    // looks next, not only when it happened to see the clearing event set.
    ++s.clears_ended;
    if (!s.run) return;
    ResetEvent(s.run->clearing.get());
  }
  wake();
}

uint64_t clears_ended() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  return s.clears_ended;
}

// Gives the outstanding request up when it matches `collecter` (null: whatever it is).
void release_outstanding(vexoDataCollecter* collecter) {
  Scheduler& s = scheduler();
  {
    vexo::CriticalSectionLock guard(s.state_lock);
    if (collecter != nullptr && s.outstanding != collecter) return;
    s.outstanding = nullptr;
    if (s.run) SetEvent(s.run->ready.get());
  }
  wake();
}

bool signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Processes one message of a queue under the processing lock; false when the queue was empty.
bool process_one(vexoMessegeQueue& queue, bool request, const SchedulerRun& run) {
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
    ResetEvent(run.ready.get());
  }
  message->Process();
  delete message;
  return true;
}

// Gives up an outstanding request that has waited kCollectorRequestTimeoutMs; otherwise the ms
// left until that happens (INFINITE when nothing is outstanding).
DWORD give_up_late_request(const SchedulerRun& run) {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (s.outstanding == nullptr) return INFINITE;
  const DWORD waited = GetTickCount() - s.outstanding_since;
  if (waited <= kCollectorRequestTimeoutMs) return kCollectorRequestTimeoutMs - waited + 1;
  write_log(u"vexoDataCollecter: no reply within %d ms, the request is given up",
            static_cast<int>(kCollectorRequestTimeoutMs));
  s.outstanding = nullptr;
  SetEvent(run.ready.get());
  return 0;
}

// Starts the oldest pending collector; false when none waits.
bool start_pending_collector() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock processing(s.process_lock);
  vexo::CriticalSectionLock guard(s.pending_lock);
  if (s.pending.empty()) return false;
  vexoDataCollecter* collecter = s.pending.front();
  s.pending.pop_front();
  if (collecter != nullptr) {
    _req_messege_queue_.SetOwner(collecter->m_hWnd);
    collecter->PushReqToQueue();
  }
  return true;
}

// The scheduler: one reply digested per pass (also while a clear runs); while no clear runs and
// no request is outstanding, one request sent per pass, or else the next pending collector
// started. It waits only when nothing is left to do, for the work event that every queueing,
// release and end of a clear sets; a request is sent no sooner than kCollectorClearPauseMs after
// a clear ended. The clears are counted, so a clear that began and ended while the scheduler
// slept is followed by the pause as well.
DWORD scheduler_thread(LPVOID parameter) {
  const std::shared_ptr<SchedulerRun> run = std::move(*static_cast<std::shared_ptr<SchedulerRun>*>(parameter));
  delete static_cast<std::shared_ptr<SchedulerRun>*>(parameter);
  const HANDLE stop = run->stop.get();
  const HANDLE wake[] = {stop, run->work.get()};
  // Clears that ended before the start need no pause; those after it do, even when they end
  // before this thread first runs.
  uint64_t paused_after = run->clears_before;
  while (!signalled(stop)) {
    const bool digested = process_one(_recv_messege_queue_, false, *run);
    if (signalled(stop)) break;  // a thread that was left running takes no more work
    if (signalled(run->clearing.get())) {
      if (!digested) WaitForMultipleObjects(2, wake, FALSE, INFINITE);
      continue;
    }
    const uint64_t ended = clears_ended();
    if (ended != paused_after) {
      paused_after = ended;
      // Ends early when a new clear begins (or on the stop).
      const HANDLE pause[] = {stop, run->clearing.get()};
      WaitForMultipleObjects(2, pause, FALSE, kCollectorClearPauseMs);
      continue;
    }
    const DWORD give_up_in = give_up_late_request(*run);
    if (!signalled(run->ready.get())) {
      if (!digested) WaitForMultipleObjects(2, wake, FALSE, give_up_in);
      continue;
    }
    if (process_one(_req_messege_queue_, true, *run)) continue;
    if (start_pending_collector() || digested) continue;
    WaitForMultipleObjects(2, wake, FALSE, INFINITE);
  }
  return 0;
}

}  // namespace

int32_t vexoDataCollecterInit() {
  Scheduler& s = scheduler();
  vexo::CriticalSectionLock guard(s.state_lock);
  if (s.thread != nullptr) return 1;
  auto run = std::make_shared<SchedulerRun>();
  run->stop = vexo::share_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  run->ready = vexo::share_handle(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  run->clearing = vexo::share_handle(CreateEventW(nullptr, TRUE, s.clearing > 0, nullptr));
  run->work = vexo::share_handle(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  if (!run->complete()) return 0;
  run->clears_before = s.clears_ended;
  s.outstanding = nullptr;
  auto* parameter = new std::shared_ptr<SchedulerRun>(run);
  s.thread = CreateThread(nullptr, 0, scheduler_thread, parameter, 0, nullptr);
  if (s.thread == nullptr) {
    delete parameter;
    return 0;
  }
  s.run = std::move(run);
  return 1;
}

void vexoDataCollecterExit() {
  Scheduler& s = scheduler();
  HANDLE thread = nullptr;
  std::shared_ptr<SchedulerRun> run;
  {
    vexo::CriticalSectionLock guard(s.state_lock);
    thread = s.thread;
    run = s.run;
  }
  if (thread == nullptr) return;
  // A thread left running keeps its own share of the events and ends at its next check.
  vexo::stop_thread(thread, run->stop.get(), kCollectorExitWaitMs, "collector scheduler");
  CloseHandle(thread);
  vexo::CriticalSectionLock guard(s.state_lock);
  s.thread = nullptr;
  s.run.reset();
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

  // Wait for the window's outstanding request, if any, to be digested or given up: the ready
  // event is set when it is released.
  const DWORD start = GetTickCount();
  for (;;) {
    std::shared_ptr<SchedulerRun> run;
    bool mine = false;
    {
      vexo::CriticalSectionLock guard(s.state_lock);
      run = s.run;
      mine = s.outstanding != nullptr && s.outstanding->m_hWnd == window;
    }
    if (!mine || !run) break;
    const DWORD waited = GetTickCount() - start;
    if (waited > kCollectorRequestTimeoutMs) {
      write_log(u"vexoClearCollecterByHandler: request of HWND[%d] given up",
                static_cast<int>(reinterpret_cast<intptr_t>(window)));
      release_outstanding(nullptr);
      break;
    }
    WaitForSingleObject(run->ready.get(), kCollectorRequestTimeoutMs - waited + 1);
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
  {
    vexo::CriticalSectionLock guard(s.pending_lock);
    s.pending.push_back(collecter);
  }
  wake();
}

void wake_scheduler() { wake(); }

void request_digested(vexoDataCollecter* collecter) { release_outstanding(collecter); }

}  // namespace vexo::collector
