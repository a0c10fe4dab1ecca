// Test support for the thread-stop rule (vexo::stop_thread): hold a thread of the code under test
// inside a call past its owner's bounded stop, run the stop with the virtual clock moved on only
// while the stop waits on it, then release the thread and watch it end on its own, reading its
// CPU time from /proc and from its CPU clock. Header-only: the programs that use it link the
// platform library.
#pragma once

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kernel/clock.h"

namespace vexo::testing {

// Real-time cap of every wait below: a safety net against a hang, never a measured bound.
inline constexpr int kHeldWaitCapMs = 30000;

// A gate that one thread under test blocks in, entered from a hook of the code under test (a
// callback, a message box hook, a clock).
class HeldThread {
 public:
  // On the thread under test: records the thread and blocks until release(). Later calls (after
  // the release) return at once.
  void hold() {
    std::unique_lock<std::mutex> lock(mu_);
    if (released_) return;
    tid_ = static_cast<pid_t>(syscall(SYS_gettid));
    pthread_getcpuclockid(pthread_self(), &cpu_clock_);
    cpu_at_hold_ = read_cpu_ns(CLOCK_THREAD_CPUTIME_ID);
    held_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return released_; });
  }

  // Test thread: waits until a thread is held (true), or the cap ran out.
  bool wait_held() { return wait_held_for(kHeldWaitCapMs); }
  bool wait_held_for(int ms) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return held_; });
  }
  bool is_held() {
    std::lock_guard<std::mutex> lock(mu_);
    return held_;
  }

  // CPU time (ns) the held thread has used since it entered hold(); call only while it is held.
  int64_t cpu_ns_while_held() {
    std::lock_guard<std::mutex> lock(mu_);
    return read_cpu_ns(cpu_clock_) - cpu_at_hold_;
  }

  // Makes the gate ready to hold the next thread that enters it.
  void reset() {
    std::lock_guard<std::mutex> lock(mu_);
    held_ = false;
    released_ = false;
  }

  // Lets the held thread go on.
  void release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }

  // Test thread, after release(): waits until the held thread has ended (its /proc entry is
  // gone). True when it ended; *cpu_ns receives the CPU time it used from release to its last
  // reading.
  bool wait_ended(int64_t* cpu_ns) {
    const std::string stat = "/proc/self/task/" + std::to_string(tid_) + "/stat";
    const int64_t start = proc_cpu_ns(stat);
    int64_t last = start;
    const auto cap = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeldWaitCapMs);
    for (;;) {
      const int64_t now = proc_cpu_ns(stat);
      if (now < 0) break;
      last = now;
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (cpu_ns != nullptr) *cpu_ns = start < 0 ? 0 : last - start;
    return true;
  }

 private:
  static int64_t read_cpu_ns(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return -1;
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
  }

  // utime + stime of a task from its stat line, in ns; -1 once the task has gone.
  static int64_t proc_cpu_ns(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The fields after the command name (which may hold blanks) start after its ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoll(field);
      if (i == 15) stime = std::stoll(field);
    }
    return (utime + stime) * (1000000000LL / sysconf(_SC_CLK_TCK));
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
  bool released_ = false;
  pid_t tid_ = 0;
  clockid_t cpu_clock_{};
  int64_t cpu_at_hold_ = 0;
};

// Whether a thread of this process sleeps right now (state S in its /proc stat line): a thread
// that a wait has just released is runnable (R) until it has run.
inline bool task_sleeping(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// Runs stop() on a helper thread and moves `clock` forward in steps of step_ms, each time only
// while the helper sleeps and more timed waits block than before the stop began (the stop waits
// on the clock, and has seen the last step). Returns how far the clock was moved until stop()
// returned, or -1 when it did not return within the real-time cap. Other threads of the test
// should not start timed waits meanwhile.
inline int64_t advance_until_stopped(VirtualClock& clock, uint64_t step_ms,
                                     const std::function<void()>& stop) {
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::atomic<pid_t> tid{0};
  };
  const size_t before = timed_wait_count();
  auto state = std::make_shared<Done>();
  std::thread stopper([state, stop] {
    state->tid = static_cast<pid_t>(syscall(SYS_gettid));
    stop();
    std::lock_guard<std::mutex> lock(state->mu);
    state->done = true;
    state->cv.notify_all();
  });
  int64_t moved = 0;
  const auto cap = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeldWaitCapMs);
  std::unique_lock<std::mutex> lock(state->mu);
  while (!state->done && std::chrono::steady_clock::now() < cap) {
    const pid_t tid = state->tid.load();
    if (tid != 0 && timed_wait_count() > before && task_sleeping(tid)) {
      lock.unlock();
      clock.advance(step_ms);
      moved += static_cast<int64_t>(step_ms);
      lock.lock();
    }
    state->cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return state->done; });
  }
  const bool stopped = state->done;
  lock.unlock();
  if (stopped) {
    stopper.join();
  } else {
    stopper.detach();  // the test fails; the stop keeps its own state alive
  }
  return stopped ? moved : -1;
}

// Moves `clock` forward in steps of step_ms, each time only once more timed waits block than
// `before` (taken before the code under test started), until `held` holds a thread. True when it
// does within the real-time cap.
inline bool advance_until_held(VirtualClock& clock, uint64_t step_ms, size_t before, HeldThread& held) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeldWaitCapMs);
  while (!held.is_held()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    if (timed_wait_count() > before) clock.advance(step_ms);
    held.wait_held_for(1);
  }
  return true;
}

// A virtual clock whose wall time holds the first thread that reads it after arm(): a thread that
// samples the local time on its first pass (the link's) is held there.
class WallTimeHoldingClock : public VirtualClock {
 public:
  void arm() { armed_.store(true); }
  int64_t unix_ms() override {
    if (armed_.exchange(false)) held.hold();
    return VirtualClock::unix_ms();
  }
  HeldThread held;

 private:
  std::atomic<bool> armed_{false};
};

}  // namespace vexo::testing
