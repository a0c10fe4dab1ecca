// Test support for waiting on what a test means instead of sleeping a while: a condition that
// comes true, a thread that has reached its wait, a virtual clock that stays installed for a
// scope. Every wait here is bounded in real time by the test patience (testing/wait_until.h,
// which also holds wait_until); running out of it is a test failure, never a result.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/wait_probe.h"
#include "shared/export.h"
#include "testing/wait_until.h"

namespace vexo::testing {

// Waits until the thread (platform id) is blocked in a platform wait: any wait (`timed_only`
// false) or only one with a time-out that has not run out (true), the wait a test advances a
// virtual clock for. False when it does not get there within timeout_ms.
VEXO_EXPORT bool wait_until_waiting(DWORD thread_id, bool timed_only = false, DWORD timeout_ms = kPatienceMs);

// Moves `clock` (the installed clock) on 1 ms at a time until `done` holds, each step only once
// `ready` holds (typically: the threads concerned wait on the clock again), so that every thread
// sees every millisecond. Returns the virtual ms moved before `done` held; more than `limit_ms`
// when it gave up (the limit was reached, or neither `done` nor `ready` came within the test
// patience).
VEXO_EXPORT uint64_t step_until(VirtualClock& clock, const std::function<bool()>& done,
                                const std::function<bool()>& ready, uint64_t limit_ms);

// A thread that runs `body` and hands out its platform id, for thread_wait and the waits above.
// Joined when the object dies (after join() nothing is left to wait for).
class VEXO_EXPORT ProbedThread {
 public:
  explicit ProbedThread(std::function<void()> body);
  ~ProbedThread();
  ProbedThread(const ProbedThread&) = delete;
  ProbedThread& operator=(const ProbedThread&) = delete;

  // The thread's platform id (known once the constructor has returned).
  DWORD id() const { return id_.load(); }
  // The body has returned.
  bool done() const { return done_.load(); }
  ThreadWait state() const { return thread_wait(id()); }
  void join();

 private:
  std::atomic<DWORD> id_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Installs a VirtualClock for the life of the object and puts the real clock back after it.
// Waits that run when the object goes restart their time-outs on the real clock. The clock
// itself outlives the object (it is kept until the process ends), so a thread the test leaves
// running that has just read it never calls into a destroyed clock.
class VEXO_EXPORT ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(uint64_t start_tick_ms = 1000, int64_t start_unix_ms = 1704159000000);
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

  VirtualClock& clock() { return *clock_; }
  void advance(uint64_t ms) { clock_->advance(ms); }
  uint64_t tick_ms() { return clock_->tick_ms(); }

 private:
  VirtualClock* clock_;
};

}  // namespace vexo::testing
