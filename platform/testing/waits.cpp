// Test support: bounded waits on conditions and on threads reaching their waits.
#include "platform/testing/waits.h"

#include "platform/kernel/kernel.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vexo::testing {

bool wait_until_waiting(DWORD thread_id, bool timed_only, DWORD timeout_ms) {
  return wait_until(
      [&] {
        const ThreadWait state = thread_wait(thread_id);
        return timed_only ? state == ThreadWait::timed : state != ThreadWait::running;
      },
      timeout_ms);
}

uint64_t step_until(VirtualClock& clock, const std::function<bool()>& done,
                    const std::function<bool()>& ready, uint64_t limit_ms) {
  for (uint64_t moved = 0; moved <= limit_ms; ++moved) {
    if (!wait_until([&] { return done() || ready(); })) return limit_ms + 1;
    if (done()) return moved;
    clock.advance(1);
  }
  return limit_ms + 1;
}

ProbedThread::ProbedThread(std::function<void()> body)
    : thread_([this, body = std::move(body)] {
        id_ = GetCurrentThreadId();
        body();
        done_ = true;
      }) {
  wait_until([this] { return id_.load() != 0; });
}

ProbedThread::~ProbedThread() { join(); }

void ProbedThread::join() {
  if (thread_.joinable()) thread_.join();
}

namespace {

// Every clock a ScopedVirtualClock installed, kept until the process ends.
VirtualClock* keep_clock(std::unique_ptr<VirtualClock> clock) {
  static std::mutex lock;
  static std::vector<std::unique_ptr<VirtualClock>> kept;
  std::lock_guard<std::mutex> hold(lock);
  kept.push_back(std::move(clock));
  return kept.back().get();
}

}  // namespace

ScopedVirtualClock::ScopedVirtualClock(uint64_t start_tick_ms, int64_t start_unix_ms)
    : clock_(keep_clock(std::make_unique<VirtualClock>(start_tick_ms, start_unix_ms))) {
  set_clock(clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() { set_clock(nullptr); }

}  // namespace vexo::testing
