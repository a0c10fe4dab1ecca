// The one clock of the platform layer. GetTickCount, GetLocalTime, GetSystemTime, window timers
// and every timed wait (WaitForSingleObject, Sleep, GetMessageW while a timer is pending) read the
// current Clock. By default that is the real clock; a test installs a VirtualClock and moves time
// by hand with advance(), which also wakes every timed wait whose deadline has passed.
//
// Threads: clock() and set_clock() may be called from any thread. The caller of set_clock keeps
// the installed clock alive until it installs another (or nullptr, the real clock) again. Install
// a clock before starting threads that wait on it: a wait that sees the clock change restarts its
// time-out on the new clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

namespace vexo {

class VEXO_EXPORT Clock {
 public:
  virtual ~Clock();
  // Milliseconds on a monotonic scale (GetTickCount64); never goes back.
  virtual uint64_t tick_ms() = 0;
  // Wall-clock time: milliseconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t unix_ms() = 0;
  // True when time moves only when the owner says so (advance()). Timed waits then sleep until
  // the clock wakes them instead of watching the real time pass.
  virtual bool is_virtual() const { return false; }
};

// The clock in force.
VEXO_EXPORT Clock& clock();

// Installs `c` as the clock (nullptr: back to the real clock) and wakes every timed wait so that
// it re-reads the time.
VEXO_EXPORT void set_clock(Clock* c);

// Monotonic tick from CLOCK_MONOTONIC, wall time from CLOCK_REALTIME.
class VEXO_EXPORT RealClock : public Clock {
 public:
  uint64_t tick_ms() override;
  int64_t unix_ms() override;
};

// A clock that stands still until advance() moves it. Tick and wall time move together.
class VEXO_EXPORT VirtualClock : public Clock {
 public:
  // start_tick_ms: the first GetTickCount64 value; start_unix_ms: the wall time (UTC ms since
  // 1970), by default 2024-01-02 09:30:00 in Asia/Shanghai (a trading morning).
  explicit VirtualClock(uint64_t start_tick_ms = 1000, int64_t start_unix_ms = 1704159000000);

  uint64_t tick_ms() override { return tick_.load(std::memory_order_acquire); }
  int64_t unix_ms() override { return unix_.load(std::memory_order_acquire); }
  bool is_virtual() const override { return true; }

  // Moves tick and wall time forward by ms and wakes the timed waits (when this clock is in force).
  void advance(uint64_t ms);
  // Sets the wall time to a local time (as TZ reads it); the tick does not move. Returns false for
  // a date that does not exist.
  bool set_local_time(const SYSTEMTIME& local);
  // Sets the wall time to a UTC time; the tick does not move. Returns false for a bad date.
  bool set_system_time(const SYSTEMTIME& utc);

 private:
  std::atomic<uint64_t> tick_;
  std::atomic<int64_t> unix_;
};

// How many timed waits (WaitForSingleObject with a time-out, Sleep ...) are blocked right now. Tests
// use it to advance a virtual clock only once a thread waits on it.
VEXO_EXPORT size_t timed_wait_count();

// Conversions between wall-clock milliseconds and SYSTEMTIME, UTC or local (TZ, localtime_r).
VEXO_EXPORT SYSTEMTIME unix_ms_to_system_time(int64_t unix_ms);
VEXO_EXPORT SYSTEMTIME unix_ms_to_local_time(int64_t unix_ms);
// Return false (and leave *out alone) for a SYSTEMTIME that is not a real date and time.
VEXO_EXPORT bool system_time_to_unix_ms(const SYSTEMTIME& utc, int64_t* out);
VEXO_EXPORT bool local_time_to_unix_ms(const SYSTEMTIME& local, int64_t* out);

}  // namespace vexo
