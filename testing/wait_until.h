// Waiting in a test for something that must happen, in real time: the patience (far beyond what
// a loaded machine needs, so that running out of it means the awaited thing is not coming) and
// the bounded check of a condition that no event announces.
#pragma once

#include <sched.h>
#include <time.h>

#include <cstdint>

namespace vexo::testing {

inline constexpr unsigned kPatienceMs = 60000;

// Checks `done` until it holds or timeout_ms of real time pass: a few yields first, then a
// short sleep between checks. Returns the last result of `done`.
template <class Done>
bool wait_until(Done&& done, unsigned timeout_ms = kPatienceMs) {
  const auto now_ms = [] {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
  };
  const uint64_t end = now_ms() + timeout_ms;
  for (int round = 0;; ++round) {
    if (done()) return true;
    if (now_ms() >= end) return done();
    if (round < 100) {
      sched_yield();
    } else {
      const struct timespec pause{0, 200 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

}  // namespace vexo::testing
