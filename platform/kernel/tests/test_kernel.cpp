// Threads, events, waits, critical sections, handles, interlocked operations, debug output.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/wait_probe.h"
#include "platform/testing/waits.h"

namespace {

using vexo::ThreadWait;
using vexo::testing::kPatienceMs;
using vexo::testing::wait_until;

// Threads that each wait for one event without a time-out and count their releases.
struct Waiters {
  HANDLE event;
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  std::vector<std::atomic<DWORD>> ids;

  Waiters(HANDLE e, int n) : event(e), ids(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      threads.emplace_back([this, i] {
        ids[static_cast<size_t>(i)] = GetCurrentThreadId();
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++released;
      });
    }
  }
  ~Waiters() {
    for (auto& t : threads) t.join();
  }
  // How many of them are blocked in their wait right now.
  int blocked() const {
    int n = 0;
    for (const auto& id : ids) n += id.load() != 0 && vexo::thread_wait(id.load()) == ThreadWait::blocked;
    return n;
  }
  // Every thread has either been released or is blocked in its wait.
  bool settled() const { return released.load() + blocked() == static_cast<int>(threads.size()); }
};

TEST(KernelEvent, AutoResetReleasesExactlyOneWaiterPerSet) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(e, nullptr);
  {
    Waiters w(e, 3);
    ASSERT_TRUE(wait_until([&] { return w.blocked() == 3; }));
    for (int expected = 1; expected <= 3; ++expected) {
      ASSERT_TRUE(SetEvent(e));
      ASSERT_TRUE(wait_until([&] { return w.released.load() >= expected && w.settled(); }));
      EXPECT_EQ(w.released.load(), expected);
    }
  }
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "the last set was taken by its waiter";
  CloseHandle(e);
}

TEST(KernelEvent, ManualResetReleasesAllWaitersAndStaysSet) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    Waiters w(e, 4);
    ASSERT_TRUE(wait_until([&] { return w.blocked() == 4; }));
    ASSERT_TRUE(SetEvent(e));
    ASSERT_TRUE(wait_until([&] { return w.released.load() == 4; }));
  }
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

// On the real clock a timed wait runs its whole time on the platform's tick (how long past it a
// loaded machine takes to wake the thread is not the platform's to promise).
TEST(KernelEvent, InitialStateAndTimedWaitOnTheRealClock) {
  HANDLE set = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(set, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(set, 0), WAIT_TIMEOUT);

  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(set, 80), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - start, 80u) << "the clock counts whole ms";
  CloseHandle(set);
}

TEST(KernelWait, MultipleObjectsAnyAndAll) {
  HANDLE a = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto reset
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);   // manual reset
  HANDLE both[] = {a, b};

  // Any: the first signaled one, by index.
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0) << "lowest index wins";
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT) << "the auto-reset event was taken";

  // All: nothing is taken unless everything can be.
  ResetEvent(b);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a failed wait-all must not take a";

  // All, completed by another thread while waiting.
  SetEvent(a);
  const DWORD waiting = GetCurrentThreadId();
  std::thread setter([&] {
    if (vexo::testing::wait_until_waiting(waiting)) SetEvent(b);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);

  // Bad arguments.
  HANDLE bad[] = {a, reinterpret_cast<HANDLE>(0x1234)};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(KernelHandle, ClosedHandleStaysInvalidAfterItsSlotIsReused) {
  HANDLE old = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const uintptr_t old_value = reinterpret_cast<uintptr_t>(old);
  EXPECT_LE(old_value, 0xFFFFFFFFu) << "handles fit in 32 bits";
  ASSERT_TRUE(CloseHandle(old));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(old));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Churn until a new event lands in the old slot (the low 20 bits of the value).
  bool reused = false;
  std::vector<HANDLE> live;
  for (int i = 0; i < 5000 && !reused; ++i) {
    HANDLE h = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(h, old);
    reused = (reinterpret_cast<uintptr_t>(h) & 0xFFFFF) == (old_value & 0xFFFFF);
    live.push_back(h);
    if (i % 2 == 0) {
      CloseHandle(live.front());
      live.erase(live.begin());
    }
  }
  ASSERT_TRUE(reused);
  EXPECT_FALSE(SetEvent(old));
  EXPECT_EQ(WaitForSingleObject(old, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(old));
  for (HANDLE h : live) EXPECT_TRUE(CloseHandle(h));
}

TEST(KernelCriticalSection, ReentersAndExcludesOtherThreads) {
  static CRITICAL_SECTION cs;  // a global, as the libraries keep theirs
  DeleteCriticalSection(&cs);  // never initialised: harmless
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));

  auto other_try = [] {
    BOOL got = FALSE;
    std::thread t([&] {
      got = TryEnterCriticalSection(&cs);
      if (got) LeaveCriticalSection(&cs);
    });
    t.join();
    return got;
  };
  EXPECT_FALSE(other_try());
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(other_try()) << "still held once";
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(other_try());

  // Mutual exclusion under contention.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 10000; ++j) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
  DeleteCriticalSection(&cs);  // twice: harmless
}

struct StopTarget {
  HANDLE stop;
  HANDLE release;  // set to let a thread that ignores `stop` end
  DWORD seen_thread_id = 0;
};

DWORD WINAPI wait_for_stop(LPVOID p) {
  auto* t = static_cast<StopTarget*>(p);
  t->seen_thread_id = GetCurrentThreadId();
  return WaitForSingleObject(t->stop, INFINITE) == WAIT_OBJECT_0 ? 7 : 1;
}

DWORD WINAPI ignore_stop(LPVOID p) {
  WaitForSingleObject(static_cast<StopTarget*>(p)->release, INFINITE);
  return 3;
}

TEST(KernelThread, SuspendedThreadRunsAfterResumeAndReportsItsExitCode) {
  StopTarget target{CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr};
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, wait_for_stop, &target, CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(t), id);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(ResumeThread(t), 0u);
  SetEvent(target.stop);
  ASSERT_EQ(WaitForSingleObject(t, kPatienceMs), WAIT_OBJECT_0);
  EXPECT_EQ(target.seen_thread_id, id);
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "a thread handle stays signaled";
  EXPECT_TRUE(CloseHandle(t));
  EXPECT_FALSE(GetExitCodeThread(t, &code));
  EXPECT_EQ(ResumeThread(t), static_cast<DWORD>(-1));
  CloseHandle(target.stop);
}

// On the virtual clock the stop's bound never runs out by itself: the stop succeeds only because
// the thread ended on its own.
TEST(KernelThread, StopRequestEndsAThreadBlockedInAWait) {
  vexo::testing::ScopedVirtualClock clock;
  StopTarget target{CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr};
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, wait_for_stop, &target, 0, &id);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(vexo::testing::wait_until_waiting(id));
  EXPECT_TRUE(vexo::stop_thread(t, target.stop, 3000, "test"));
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(target.stop);
}

TEST(KernelThread, StopOfAThreadThatIgnoresItTimesOutAndLogs) {
  std::vector<std::string> lines;
  std::mutex mu;
  auto previous = vexo::set_debug_sink([&](std::string_view s) {
    std::lock_guard<std::mutex> lock(mu);
    lines.emplace_back(s);
  });
  StopTarget target{CreateEventW(nullptr, TRUE, FALSE, nullptr),
                    CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE t = CreateThread(nullptr, 0, ignore_stop, &target, 0, nullptr);
  {
    // The stop runs on a thread of its own while this one moves virtual time: it gives up at
    // exactly its bound.
    vexo::testing::ScopedVirtualClock clock;
    std::atomic<int> stopped{-1};
    vexo::testing::ProbedThread stopper([&] { stopped = vexo::stop_thread(t, target.stop, 100, "collector") ? 1 : 0; });
    ASSERT_TRUE(vexo::testing::wait_until_waiting(stopper.id(), true));
    clock.advance(99);
    EXPECT_EQ(stopper.state(), ThreadWait::timed) << "99 virtual ms are not the bound";
    EXPECT_EQ(stopped.load(), -1);
    clock.advance(1);
    stopper.join();
    EXPECT_EQ(stopped.load(), 0);
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("collector: thread"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("did not stop within 100 ms"), std::string::npos) << lines[0];
  }
  // The detached thread still runs and can end later.
  SetEvent(target.release);
  EXPECT_EQ(WaitForSingleObject(t, kPatienceMs), WAIT_OBJECT_0);
  vexo::set_debug_sink(previous);
  EXPECT_FALSE(vexo::stop_thread(nullptr, target.stop, 100, "bad"));
  CloseHandle(t);
  CloseHandle(target.stop);
  CloseHandle(target.release);
}

TEST(KernelThread, ClosingTheHandleLeavesTheThreadRunning) {
  StopTarget target{CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr};
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Args {
    StopTarget* target;
    HANDLE done;
  } args{&target, done};
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        WaitForSingleObject(a->target->stop, INFINITE);
        SetEvent(a->done);
        return 0;
      },
      &args, 0, nullptr);
  ASSERT_TRUE(CloseHandle(t));
  SetEvent(target.stop);
  EXPECT_EQ(WaitForSingleObject(done, kPatienceMs), WAIT_OBJECT_0);
  CloseHandle(done);
  CloseHandle(target.stop);
}

TEST(KernelInterlocked, OperationsAndContention) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, -4), 9);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 4), 5) << "no swap when the comparand differs";
  EXPECT_EQ(v, 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 5), 5);
  EXPECT_EQ(v, 1);

  int a = 0, b = 0;
  void* volatile p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, nullptr), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
  EXPECT_EQ(p, nullptr);

  volatile LONG counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 10000; ++j) InterlockedIncrement(&counter);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

TEST(KernelDebug, OutputGoesToTheSinkAsUtf8) {
  std::vector<std::string> lines;
  auto previous = vexo::set_debug_sink([&](std::string_view s) { lines.emplace_back(s); });
  OutputDebugStringW(u"行情 ok\n");
  OutputDebugStringA("\xD0\xD0\xC7\xE9");  // 行情 in GBK
  OutputDebugStringW(u"\xD800x");           // lone surrogate
  OutputDebugStringW(nullptr);
  vexo::set_debug_sink(previous);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "行情 ok\n");
  EXPECT_EQ(lines[1], "行情");
  EXPECT_EQ(lines[2], "\xEF\xBF\xBDx");
}

TEST(KernelGuid, RandomVersion4) {
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_EQ(a.Data3 >> 12, 4);
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
  EXPECT_NE(memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(CoCreateGuid(nullptr), E_FAIL);
  EXPECT_NE(GetCurrentProcessId(), 0u);
}

}  // namespace
