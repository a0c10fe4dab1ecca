/*
 * Carries pushed server answers through two stages of threads. Push queues a node and wakes that
 * queue's applier; the applier pops it, handles the body under the queue's subscribe lock and
 * wakes the matching pump, which then makes a pass. Queue number, lock, applier wake and pump wake
 * share one index, so the three streams run independently of each other. Push also works before
 * Start: nodes simply wait until an applier runs.
 */
#include "terminal/shell/workers.h"

#include <deque>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/com/com.h"
#include "terminal/shell/push_appliers.h"
#include "terminal/shell/subscription_pump.h"

namespace {

constexpr DWORD kWorkerWaitMs = 15;

// The values index threads_, stops_ and kNames, and Start computes wake indexes from the pumps
// being 0, 2 and 4, so a reordering here reaches beyond the start order.
enum Role { kTickPump, kIdle2, kMinutePump, kIdle4, kOrderReturnPump, kTickApplier, kMinuteApplier, kCacheWriter };
// Start order is the role order; stop order below.
constexpr Role kStopOrder[WorkerSet::kThreads] = {kTickPump, kMinutePump, kIdle2, kIdle4,
                                                  kOrderReturnPump, kTickApplier, kMinuteApplier, kCacheWriter};
constexpr const char* kNames[WorkerSet::kThreads] = {
    "TickPumpProc", "IdleWorkerProc", "MinutePumpProc", "IdleWorkerProc",
    "OrderReturnPumpProc", "TickApplierProc", "MinuteApplierProc", "OrderReturnCacheWriterProc"};

// The body goes first because its pointer is read from the node.
void release_node(PushedAnswerNode*& node) {
  vexoSocketAnswerRelease(node->body);
  vexo_memory_release(node);
}

}  // namespace

struct WorkerSet::Shared {
  Shared() { InitializeCriticalSection(&push_lock); }
  // Runs when the last owner lets go, which may be a worker thread, so no other thread can reach
  // the queues and no lock is taken.
  ~Shared() {
    for (auto& queue : queues) {
      for (PushedAnswerNode* node : queue) release_node(node);
    }
    DeleteCriticalSection(&push_lock);
  }
  CRITICAL_SECTION push_lock;                    // m_pushLock: guards the three queues only
  std::deque<PushedAnswerNode*> queues[3];       // tick, minute, order return
  vexo::SharedHandle applier_wake[3];            // set by Push
  vexo::SharedHandle pump_wake[3];               // set by the appliers
  uint32_t frame = 0;                            // the main frame's window
  vexo::shell::PumpIo io;                        // how the pumps reach the server and windows
};

namespace {

struct ThreadArgs {
  std::shared_ptr<WorkerSet::Shared> shared;
  vexo::SharedHandle stop;
  Role role;
};

bool stopped(HANDLE stop) { return WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }

// The result is ignored: callers recheck the stop event and their own work after a wake or a
// timeout alike. Wakes that merge into one set event therefore lose nothing.
void wait_for_work(HANDLE stop, HANDLE wake) {
  HANDLE handles[2] = {stop, wake};
  WaitForMultipleObjects(2, handles, FALSE, kWorkerWaitMs);
}

// A pass follows each wait, even one that timed out, so the pump also works without a wake. The
// stop is tested after the pass: at least one pass runs, then clear on the same thread.
template <class Pump>
void run_pump(ThreadArgs& args, Pump& pump, int queue) {
  HANDLE stop = args.stop.get();
  HANDLE wake = args.shared->pump_wake[queue].get();
  do {
    wait_for_work(stop, wake);
    pump.pass();
  } while (!stopped(stop));
  pump.clear();
}

// Takes nodes back to back and waits only when the queue is empty. A stop is noticed between
// nodes; those left stay queued for the next Start or for the destructor of Shared.
void run_applier(ThreadArgs& args, int queue) {
  WorkerSet::Shared& shared = *args.shared;
  HANDLE stop = args.stop.get();
  CRITICAL_SECTION* locks[3] = {&vexo_hqticksubscribe_cs, &vexo_hqminutesubscribe_cs, &vexo_orderreturnsubscribe_cs};
  while (!stopped(stop)) {
    PushedAnswerNode* node = nullptr;
    {
      // The push lock ends with this block, before the subscribe lock is taken, so Push never
      // waits for a body to be applied.
      vexo::CriticalSectionLock hold(shared.push_lock);
      if (!shared.queues[queue].empty()) {
        node = shared.queues[queue].front();
        shared.queues[queue].pop_front();
      }
    }
    if (node == nullptr) {
      wait_for_work(stop, shared.applier_wake[queue].get());
      continue;
    }
    {
      // The pump pops under the same lock, so it sees the version items only once all are queued.
      vexo::CriticalSectionLock hold(*locks[queue]);
      SetEvent(shared.pump_wake[queue].get());
      const auto* body = static_cast<const uint8_t*>(node->body);
      const auto command = static_cast<uint32_t>(node->command);
      if (queue == WorkerSet::kTickQueue) vexo::shell::ApplyTickBody(command, body, node->length);
      if (queue == WorkerSet::kMinuteQueue) vexo::shell::ApplyMinuteBody(command, body, node->length);
      // Other commands on this queue write nothing, yet they still wake the pump and their nodes
      // are released.
      if (queue == WorkerSet::kOrderReturnQueue && command == 0x10000064) {
        vexo::shell::WriteOrderReturnBody(body, node->length);
      }
    }
    release_node(node);
  }
}

DWORD WINAPI worker_proc(LPVOID parameter) {
  std::unique_ptr<ThreadArgs> args(static_cast<ThreadArgs*>(parameter));
  CoInitialize(nullptr);
  const uint32_t frame = args->shared->frame;
  switch (args->role) {
    case kTickPump: {
      vexo::shell::MarketPump pump(vexo::shell::MarketPump::Kind::tick, frame, args->shared->io);
      run_pump(*args, pump, WorkerSet::kTickQueue);
      break;
    }
    case kMinutePump: {
      vexo::shell::MarketPump pump(vexo::shell::MarketPump::Kind::minute, frame, args->shared->io);
      run_pump(*args, pump, WorkerSet::kMinuteQueue);
      break;
    }
    case kOrderReturnPump: {
      vexo::shell::OrderReturnPump pump(args->shared->io);
      run_pump(*args, pump, WorkerSet::kOrderReturnQueue);
      break;
    }
    case kTickApplier: run_applier(*args, WorkerSet::kTickQueue); break;
    case kMinuteApplier: run_applier(*args, WorkerSet::kMinuteQueue); break;
    case kCacheWriter: run_applier(*args, WorkerSet::kOrderReturnQueue); break;
    // These threads end at once, but their handles keep their slots until Stop.
    case kIdle2:
    case kIdle4: break;
  }
  // Each pump is local to its case, so it is destroyed before COM is closed on this thread.
  CoUninitialize();
  return 0;
}

vexo::SharedHandle new_event(BOOL manual_reset) {
  return vexo::share_handle(CreateEventW(nullptr, manual_reset, FALSE, nullptr));
}

}  // namespace

WorkerSet::WorkerSet() : shared_(std::make_shared<Shared>()) {}

WorkerSet::~WorkerSet() { Stop(); }

// Tests handles, not live threads: a worker that has returned still counts until Stop clears its
// slot. After a Start that failed midway, Stop is thus needed before the next Start.
bool WorkerSet::running() const {
  for (HANDLE thread : threads_) {
    if (thread != nullptr) return true;
  }
  return false;
}

bool WorkerSet::Start(HWND frame, vexo::shell::PumpIo io) {
  if (running()) return false;
  shared_->frame = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame));
  shared_->io = std::move(io);
  for (int role = 0; role < kThreads; ++role) {
    // Roles 0, 2 and 4 give wakes 0, 1 and 2, the queue numbers. Each is made before its thread,
    // which reads the handle once on entry.
    if (role <= kOrderReturnPump && role % 2 == 0) shared_->pump_wake[role / 2] = new_event(FALSE);
    if (role == kTickApplier) {
      for (auto& wake : shared_->applier_wake) wake = new_event(FALSE);
    }
    // Stop events stay set once set: a thread checks its stop after a wait that may have taken it.
    stops_[role] = new_event(TRUE);
    if (!stops_[role]) return false;
    // The new thread owns args and deletes them when it returns; only a failed CreateThread leaves
    // them to be deleted here.
    auto* args = new ThreadArgs{shared_, stops_[role], static_cast<Role>(role)};
    threads_[role] = CreateThread(nullptr, 0, worker_proc, args, 0, nullptr);
    if (threads_[role] == nullptr) {
      delete args;
      return false;
    }
  }
  return true;
}

bool WorkerSet::Stop() {
  bool all = true;
  for (Role role : kStopOrder) {
    if (threads_[role] == nullptr) continue;
    // stop_thread stands left of the && so that it still runs for the remaining threads after one
    // has failed.
    all = vexo::stop_thread(threads_[role], stops_[role].get(), kStopWaitMs, kNames[role]) && all;
    CloseHandle(threads_[role]);
    threads_[role] = nullptr;
    stops_[role].reset();
  }
  return all;
}

bool WorkerSet::Push(Queue queue, uint32_t command, void* body, int32_t length) {
  // The node comes from the pool because release_node returns it there.
  auto* node = reinterpret_cast<PushedAnswerNode*>(vexo_memory_malloc(sizeof(PushedAnswerNode), nullptr));
  if (node == nullptr) {
    vexoSocketAnswerRelease(body);
    return false;
  }
  *node = PushedAnswerNode{static_cast<int32_t>(command), length, body};
  {
    vexo::CriticalSectionLock hold(shared_->push_lock);
    shared_->queues[queue].push_back(node);
  }
  // Before the first Start there is no wake event; the applier looks at its queue before it first
  // waits, so it finds the node anyway.
  if (shared_->applier_wake[queue]) SetEvent(shared_->applier_wake[queue].get());
  return true;
}

// A node already popped by its applier is no longer counted, even while its body is being applied.
size_t WorkerSet::Waiting(Queue queue) const {
  vexo::CriticalSectionLock hold(shared_->push_lock);
  return shared_->queues[queue].size();
}
