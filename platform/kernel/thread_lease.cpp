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
  std::lock_guard<std::mutex> hold(s.lease->mu_);
  if (s.lease->abandoned_) return 0;
  t_lease = s.lease.get();
  const DWORD code = s.entry(s.parameter);
  t_lease = nullptr;
  return code;
}

ThreadLease* ThreadLease::current() { return t_lease; }

bool ThreadLease::abandoned_here() { return t_lease != nullptr && t_lease->abandoned_; }

void ThreadLease::abandon() {
  std::lock_guard<std::mutex> hold(mu_);
  abandoned_ = true;
}

}  // namespace vexo
