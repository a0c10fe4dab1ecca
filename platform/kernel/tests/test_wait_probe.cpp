// thread_wait: a thread's state in the platform's waits, for each kind of wait, and the moment
// a wait stops counting (its objects signalled, its time up on the virtual clock).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/wait_probe.h"
#include "platform/testing/waits.h"

namespace {

using vexo::ThreadWait;
using vexo::testing::wait_until;

using vexo::testing::ProbedThread;

// Waits until the thread's wait state is `state`.
bool reaches(const ProbedThread& t, ThreadWait state) {
  return wait_until([&] { return t.state() == state; });
}

TEST(WaitProbe, AWaitCountsUntilItsObjectsEndIt) {
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {first, second};
  struct Case {
    const char* what;
    std::function<DWORD()> wait;
    ThreadWait state;
    bool second_alone_ends_it;
  } cases[] = {
      {"one event, no time-out", [&] { return WaitForSingleObject(first, INFINITE); }, ThreadWait::blocked, false},
      {"one event, a long time-out", [&] { return WaitForSingleObject(first, 600000); }, ThreadWait::timed, false},
      {"any of two", [&] { return WaitForMultipleObjects(2, both, FALSE, INFINITE); }, ThreadWait::blocked, true},
      {"all of two", [&] { return WaitForMultipleObjects(2, both, TRUE, INFINITE); }, ThreadWait::blocked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEvent(first);
    ResetEvent(second);
    ProbedThread t([&] { c.wait(); });
    ASSERT_TRUE(reaches(t, c.state));
    SetEvent(second);
    if (c.second_alone_ends_it) {
      EXPECT_EQ(t.state(), ThreadWait::running) << "its object is signalled";
    } else {
      EXPECT_EQ(t.state(), c.state);
      SetEvent(first);
    }
    ASSERT_TRUE(wait_until([&] { return t.done(); }));
    EXPECT_EQ(t.state(), ThreadWait::running);
  }
  CloseHandle(first);
  CloseHandle(second);
}

TEST(WaitProbe, AThreadAtATakenCriticalSectionIsLocked) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner enters again without waiting
  {
    ProbedThread t([&] {
      vexo::CriticalSectionLock hold(cs);
    });
    ASSERT_TRUE(reaches(t, ThreadWait::locked));
    LeaveCriticalSection(&cs);
    EXPECT_EQ(t.state(), ThreadWait::locked) << "still held once";
    LeaveCriticalSection(&cs);
    ASSERT_TRUE(wait_until([&] { return t.done(); }));
  }
  DeleteCriticalSection(&cs);
}

TEST(WaitProbe, ATimedWaitEndsWhenTheVirtualClockPassesItsTime) {
  vexo::testing::ScopedVirtualClock clock;
  ProbedThread t([] { Sleep(500); });
  ASSERT_TRUE(reaches(t, ThreadWait::timed));
  clock.advance(499);
  EXPECT_EQ(t.state(), ThreadWait::timed);
  clock.advance(1);
  EXPECT_EQ(t.state(), ThreadWait::running) << "its time is up, though it may not have woken yet";
  ASSERT_TRUE(wait_until([&] { return t.done(); }));
}

TEST(WaitProbe, FindsATimedWaitByTheTickItIsDueAt) {
  vexo::testing::ScopedVirtualClock clock;
  const uint64_t now = clock.tick_ms();
  EXPECT_EQ(vexo::timed_waits_due_at(now + 100), 0u);
  ProbedThread first([] { Sleep(100); });
  ProbedThread second([] { Sleep(250); });
  ASSERT_TRUE(wait_until([&] { return vexo::timed_waits_due_at(now + 100) == 1; }));
  ASSERT_TRUE(wait_until([&] { return vexo::timed_waits_due_at(now + 250) == 1; }));
  clock.advance(100);
  EXPECT_EQ(vexo::timed_waits_due_at(now + 100), 0u) << "its time is up";
  EXPECT_EQ(vexo::timed_waits_due_at(now + 250), 1u);
  clock.advance(150);
  ASSERT_TRUE(wait_until([&] { return first.done() && second.done(); }));
}

TEST(WaitProbe, AThreadNeverSeenWaitingIsRunning) {
  EXPECT_EQ(vexo::thread_wait(GetCurrentThreadId()), ThreadWait::running);
  EXPECT_EQ(vexo::thread_wait(0), ThreadWait::running);
}

}  // namespace
