// The replaceable clock and conversions between wall-clock milliseconds and SYSTEMTIME.
#include "platform/kernel/clock.h"

#include <time.h>

#include "platform/kernel/internal/waitable.h"
#include "shared/civil_date.h"

namespace vexo {
namespace {

std::atomic<Clock*> g_clock{nullptr};

// Threads may read the clock while the process exits, so the real clock is never destroyed.
Clock& real_clock() {
  static Clock* c = new RealClock;
  return *c;
}

bool valid(const SYSTEMTIME& st) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12) return false;
  unsigned days = kDays[st.wMonth - 1] + (st.wMonth == 2 && vexo::is_leap_year(st.wYear) ? 1 : 0);
  return st.wDay >= 1 && st.wDay <= days && st.wHour < 24 && st.wMinute < 60 &&
         st.wSecond < 60 && st.wMilliseconds < 1000;
}

SYSTEMTIME from_tm(const struct tm& t, int64_t ms) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

Clock::~Clock() = default;

Clock& clock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : real_clock();
}

void set_clock(Clock* c) {
  g_clock.store(c, std::memory_order_release);
  wake_timed_waiters();
}

uint64_t RealClock::tick_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

int64_t RealClock::unix_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

VirtualClock::VirtualClock(uint64_t start_tick_ms, int64_t start_unix_ms)
    : tick_(start_tick_ms), unix_(start_unix_ms) {}

void VirtualClock::advance(uint64_t ms) {
  tick_.fetch_add(ms, std::memory_order_acq_rel);
  unix_.fetch_add(static_cast<int64_t>(ms), std::memory_order_acq_rel);
  if (&clock() == this) wake_timed_waiters();
}

bool VirtualClock::set_local_time(const SYSTEMTIME& local) {
  int64_t ms;
  if (!local_time_to_unix_ms(local, &ms)) return false;
  unix_.store(ms, std::memory_order_release);
  return true;
}

bool VirtualClock::set_system_time(const SYSTEMTIME& utc) {
  int64_t ms;
  if (!system_time_to_unix_ms(utc, &ms)) return false;
  unix_.store(ms, std::memory_order_release);
  return true;
}

SYSTEMTIME unix_ms_to_system_time(int64_t unix_ms) {
  time_t secs = static_cast<time_t>(floor_div(unix_ms, 1000));
  struct tm t {};
  gmtime_r(&secs, &t);
  return from_tm(t, unix_ms - static_cast<int64_t>(secs) * 1000);
}

SYSTEMTIME unix_ms_to_local_time(int64_t unix_ms) {
  time_t secs = static_cast<time_t>(floor_div(unix_ms, 1000));
  struct tm t {};
  localtime_r(&secs, &t);
  return from_tm(t, unix_ms - static_cast<int64_t>(secs) * 1000);
}

bool system_time_to_unix_ms(const SYSTEMTIME& utc, int64_t* out) {
  if (!valid(utc)) return false;
  int64_t days = vexo::days_from_civil(utc.wYear, utc.wMonth, utc.wDay);
  *out = ((days * 24 + utc.wHour) * 60 + utc.wMinute) * 60000 + utc.wSecond * 1000 +
         utc.wMilliseconds;
  return true;
}

bool local_time_to_unix_ms(const SYSTEMTIME& local, int64_t* out) {
  if (!valid(local)) return false;
  struct tm t {};
  t.tm_year = local.wYear - 1900;
  t.tm_mon = local.wMonth - 1;
  t.tm_mday = local.wDay;
  t.tm_hour = local.wHour;
  t.tm_min = local.wMinute;
  t.tm_sec = local.wSecond;
  t.tm_isdst = -1;
  time_t secs = mktime(&t);
  // mktime normalises a time skipped by a clock change; such a time does not exist.
  if (t.tm_hour != local.wHour || t.tm_min != local.wMinute || t.tm_mday != local.wDay) return false;
  *out = static_cast<int64_t>(secs) * 1000 + local.wMilliseconds;
  return true;
}

}  // namespace vexo
