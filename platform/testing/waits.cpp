// Test support: bounded waits on conditions and on threads reaching their waits.
#include "platform/testing/waits.h"

#include <sched.h>
#include <time.h>

namespace vexo::testing {

namespace {

// Real time in ms, whatever clock the platform reads.
uint64_t real_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

}  // namespace

bool wait_until(const std::function<bool()>& done, DWORD timeout_ms) {
  const uint64_t end = real_ms() + timeout_ms;
  for (int round = 0;; ++round) {
    if (done()) return true;
    if (real_ms() >= end) return done();
    // A few yields catch what is about to happen; then a short sleep spares the CPU.
    if (round < 100) {
      sched_yield();
    } else {
      const struct timespec pause{0, 200 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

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

ScopedVirtualClock::ScopedVirtualClock(uint64_t start_tick_ms, int64_t start_unix_ms)
    : clock_(start_tick_ms, start_unix_ms) {
  set_clock(&clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() { set_clock(nullptr); }

}  // namespace vexo::testing
