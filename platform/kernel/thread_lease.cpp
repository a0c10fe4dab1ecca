// ThreadLease: the thread's start under its lease, and the owner's abandon.
#include "platform/kernel/thread_lease.h"

#include <utility>

namespace vexo {
namespace {

thread_local ThreadLease* t_lease = nullptr;

// What a leased thread starts with; the thread deletes it.
struct LeasedStart {
  std::shared_ptr<ThreadLease> lease;
  LPTHREAD_START_ROUTINE entry;
  void* parameter;
};

}  // namespace

HANDLE ThreadLease::start(std::shared_ptr<ThreadLease> lease, LPTHREAD_START_ROUTINE entry,
                          void* parameter, DWORD flags) {
  if (lease == nullptr || entry == nullptr) return nullptr;
  auto* start = new LeasedStart{std::move(lease), entry, parameter};
  HANDLE thread = CreateThread(nullptr, 0, &ThreadLease::run, start, flags, nullptr);
  if (thread == nullptr) delete start;
  return thread;
}

DWORD WINAPI ThreadLease::run(void* start) {
  LeasedStart s = std::move(*static_cast<LeasedStart*>(start));
  delete static_cast<LeasedStart*>(start);
  ThreadLease& lease = *s.lease;
  if (!lease.take_back()) return 0;  // abandoned before it started
  t_lease = &lease;
  const DWORD code = s.entry(s.parameter);
  t_lease = nullptr;
  if (lease.state_.load() == kHeld) lease.let_go();
  return code;
}

ThreadLease* ThreadLease::current() { return t_lease; }

bool ThreadLease::abandoned_here() { return t_lease != nullptr && t_lease->state_.load() == kAbandoned; }

void ThreadLease::let_go() {
  // An abandoned lease stays abandoned.
  int expected = kHeld;
  if (!state_.compare_exchange_strong(expected, kLetGo)) return;
  // An owner that found the lease held waits for this change (sequentially consistent: either
  // the owner sees kLetGo, or this thread sees the owner waiting).
  if (owners_waiting_.load() != 0) state_.notify_all();
}

bool ThreadLease::take_back() {
  int expected = kLetGo;
  return state_.compare_exchange_strong(expected, kHeld);
}

void ThreadLease::abandon() {
  owners_waiting_.fetch_add(1);
  for (;;) {
    int state = state_.load();
    if (state == kAbandoned) break;
    if (state == kLetGo) {
      if (state_.compare_exchange_strong(state, kAbandoned)) break;
      continue;
    }
    state_.wait(kHeld);
  }
  owners_waiting_.fetch_sub(1);
}

}  // namespace vexo
