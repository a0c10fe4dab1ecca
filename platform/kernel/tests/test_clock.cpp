// The replaceable clock: virtual time drives timed waits, tick wrap, local time under TZ,
// SYSTEMTIME and FILETIME conversions.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/wait_probe.h"
#include "platform/testing/waits.h"

namespace {

using vexo::ThreadWait;
using vexo::testing::wait_until;

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { vexo::set_clock(&clock_); }
  void TearDown() override { vexo::set_clock(nullptr); }
  vexo::VirtualClock clock_;
};

using vexo::testing::ProbedThread;

// Waits until the thread is in a timed wait that has not run out.
bool in_timed_wait(const ProbedThread& t) { return vexo::testing::wait_until_waiting(t.id(), true); }

TEST_F(VirtualClockTest, AdvanceWakesATimedWaitOnlyOnceItsDeadlinePasses) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  ProbedThread waiter([&] { result = WaitForSingleObject(e, 500); });
  ASSERT_TRUE(in_timed_wait(waiter));
  clock_.advance(499);
  EXPECT_EQ(waiter.state(), ThreadWait::timed) << "499 virtual ms are not 500";
  EXPECT_EQ(result.load(), 0xDEADu);
  clock_.advance(1);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);

  // Real time does not end a virtual wait, and a signal still does.
  result = 0xDEAD;
  ProbedThread signaled([&] { result = WaitForSingleObject(e, 10); });
  ASSERT_TRUE(in_timed_wait(signaled));
  vexo::RealClock real;
  const uint64_t real_start = real.tick_ms();
  ASSERT_TRUE(wait_until([&] { return real.tick_ms() >= real_start + 20; }));
  EXPECT_EQ(signaled.state(), ThreadWait::timed) << "the wait still runs after 20 real ms";
  EXPECT_EQ(result.load(), 0xDEADu);
  SetEvent(e);
  signaled.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  CloseHandle(e);
}

TEST_F(VirtualClockTest, SleepEndsWhenVirtualTimeHasPassed) {
  std::atomic<bool> woke{false};
  ProbedThread sleeper([&] {
    Sleep(1000);
    woke = true;
  });
  ASSERT_TRUE(in_timed_wait(sleeper));
  for (int i = 0; i < 9; ++i) clock_.advance(100);
  EXPECT_EQ(sleeper.state(), ThreadWait::timed) << "900 of 1000 virtual ms";
  EXPECT_FALSE(woke.load());
  clock_.advance(100);
  sleeper.join();
  EXPECT_TRUE(woke.load());
}

TEST(Clock, TickCountWrapsAt32Bits) {
  vexo::VirtualClock c(0xFFFFFFFFull - 5);
  vexo::set_clock(&c);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFAu);
  c.advance(10);
  EXPECT_EQ(GetTickCount(), 4u);
  EXPECT_EQ(GetTickCount64(), 0x100000004ull);
  vexo::set_clock(nullptr);
  EXPECT_NE(GetTickCount64(), 0x100000004ull) << "back on the real clock";
}

TEST(Clock, LocalTimeFollowsTZ) {
  setenv("TZ", "Asia/Shanghai", 1);  // UTC+8, no daylight saving
  tzset();
  vexo::VirtualClock c(1000, 1704159000123);  // 2024-01-02 01:30:00.123 UTC
  vexo::set_clock(&c);
  SYSTEMTIME local{}, utc{};
  GetLocalTime(&local);
  GetSystemTime(&utc);
  EXPECT_EQ(local.wYear, 2024);
  EXPECT_EQ(local.wMonth, 1);
  EXPECT_EQ(local.wDay, 2);
  EXPECT_EQ(local.wDayOfWeek, 2);  // Tuesday
  EXPECT_EQ(local.wHour, 9);
  EXPECT_EQ(local.wMinute, 30);
  EXPECT_EQ(local.wMilliseconds, 123);
  EXPECT_EQ(utc.wHour, 1);

  SYSTEMTIME close{2024, 12, 0, 31, 23, 59, 59, 999};
  ASSERT_TRUE(c.set_local_time(close));
  c.advance(1);
  GetLocalTime(&local);
  EXPECT_EQ(local.wYear, 2025);
  EXPECT_EQ(local.wMonth, 1);
  EXPECT_EQ(local.wDay, 1);
  EXPECT_EQ(local.wHour, 0);
  EXPECT_EQ(local.wMilliseconds, 0);
  EXPECT_EQ(c.unix_ms(), 1735660800000) << "2025-01-01 00:00 at UTC+8";

  EXPECT_FALSE(c.set_local_time(SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}));
  EXPECT_EQ(c.unix_ms(), 1735660800000) << "a bad date leaves the clock alone";
  vexo::set_clock(nullptr);
}

TEST(Clock, SystemTimeAndFileTimeConversions) {
  struct Case {
    SYSTEMTIME st;
    uint64_t file_time;
    WORD day_of_week;
  };
  const Case cases[] = {
      {{1601, 1, 0, 1, 0, 0, 0, 0}, 0, 1},
      {{1970, 1, 0, 1, 0, 0, 0, 0}, 116444736000000000ull, 4},
      {{1969, 12, 0, 31, 23, 59, 59, 999}, 116444735999990000ull, 3},
      {{2000, 2, 0, 29, 12, 34, 56, 789}, 125963012967890000ull, 2},
      {{2024, 1, 0, 2, 1, 30, 0, 0}, 133486326000000000ull, 2},
  };
  for (const Case& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, c.file_time) << c.st.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.day_of_week);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
  const SYSTEMTIME bad[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0, 0},
      {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 60, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
      {1600, 12, 0, 31, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft{1, 2};
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(ft.dwLowDateTime, 1u);
  }
  FILETIME too_late{0xFFFFFFFFu, 0xFFFFFFFFu};
  SYSTEMTIME out{};
  EXPECT_FALSE(FileTimeToSystemTime(&too_late, &out));
}

}  // namespace
