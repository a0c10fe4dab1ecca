// Messages and timers: sends across threads into nested loops, posting rules, thread end,
// quit, MsgWait, and timers on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/window/tests/window_test_util.h"
#include "platform/window/window.h"

namespace {

using vexo::testing::kPatienceMs;
using vexo::testing::wait_until;
using window_test::Log;
using window_test::make_window;

constexpr UINT kEnterNested = WM_USER + 1;
constexpr UINT kLeaveNested = WM_USER + 2;
constexpr UINT kAsk = WM_USER + 3;

struct NestedState {
  std::atomic<bool> in_nested{false};
  std::atomic<DWORD> answered_on{0};
  std::atomic<bool> answered_while_nested{false};
};
NestedState g_nested;

LRESULT CALLBACK nested_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kEnterNested) {
    g_nested.in_nested = true;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) && m.message != kLeaveNested) DispatchMessageW(&m);
    g_nested.in_nested = false;
    return 0;
  }
  if (msg == kAsk) {
    g_nested.answered_on = GetCurrentThreadId();
    g_nested.answered_while_nested = g_nested.in_nested.load();
    return static_cast<LRESULT>(w * 2);
  }
  return DefWindowProcW(h, msg, w, l);
}

TEST(WindowSend, AnsweredOnTheOwnerThreadInsideANestedLoop) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = nested_proc;
  wc.lpszClassName = u"VexoNested";
  static const ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  std::atomic<HWND> window{nullptr};
  std::atomic<DWORD> owner_id{0};
  std::thread owner([&] {
    owner_id = GetCurrentThreadId();
    window = CreateWindowExW(0, u"VexoNested", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    DestroyWindow(window);
  });
  ASSERT_TRUE(wait_until([&] { return window.load() != nullptr; }));
  HWND h = window.load();
  ASSERT_TRUE(PostMessageW(h, kEnterNested, 0, 0));
  ASSERT_TRUE(wait_until([] { return g_nested.in_nested.load(); }));

  EXPECT_EQ(SendMessageW(h, kAsk, 21, 0), 42);
  EXPECT_EQ(g_nested.answered_on.load(), owner_id.load());
  EXPECT_TRUE(g_nested.answered_while_nested.load());
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutW(h, kAsk, 5, 0, SMTO_NORMAL, kPatienceMs, &result), 0);
  EXPECT_EQ(result, 10u);

  PostMessageW(h, kLeaveNested, 0, 0);
  PostThreadMessageW(owner_id, WM_QUIT, 0, 0);
  owner.join();
  EXPECT_FALSE(IsWindow(h));
}

// A thread blocked in SendMessageW runs the messages sent to it meanwhile: the other thread's
// window calls back into this thread's window before it answers.
TEST(WindowSend, SenderRunsCallsBackWhileItWaits) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == kAsk) return static_cast<LRESULT>(w + 1);
    if (msg == kEnterNested) return SendMessageW(reinterpret_cast<HWND>(l), kAsk, w, 0) * 10;
    return DefWindowProcW(h, msg, w, l);
  };
  wc.lpszClassName = u"VexoCallBack";
  static const ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  HWND mine = CreateWindowExW(0, u"VexoCallBack", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread other([&] {
    HWND theirs = CreateWindowExW(0, u"VexoCallBack", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    result = SendMessageW(mine, kEnterNested, 4, reinterpret_cast<LPARAM>(theirs));
    DestroyWindow(theirs);
    done = true;
  });
  while (!done.load()) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&m);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  other.join();
  EXPECT_EQ(result.load(), 50);
  DestroyWindow(mine);
}

TEST(WindowPost, FifoFiltersAndPeek) {
  HWND a = make_window();
  HWND b = make_window();
  for (UINT i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageW(i % 2 ? b : a, WM_USER + i, i, 0));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1) << "window filter";
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 4, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 3) << "range filter";
  std::vector<UINT> rest;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) rest.push_back(m.message);
  EXPECT_EQ(rest, (std::vector<UINT>{WM_USER, WM_USER + 2, WM_USER + 4}));

  // Messages posted to a window that dies before they are read are dropped with it.
  PostMessageW(a, WM_USER + 9, 0, 0);
  DestroyWindow(a);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
  DestroyWindow(b);
}

TEST(WindowPost, QuitComesAfterPostedMessages) {
  HWND h = make_window();
  PostMessageW(h, WM_USER, 0, 0);
  PostQuitMessage(3);
  PostMessageW(h, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(h);
}

TEST(WindowThread, WindowsOfAnEndedThreadRefuseMessages) {
  HWND orphan = nullptr;
  DWORD ended_id = 0;
  std::thread([&] {
    orphan = make_window();
    ended_id = GetCurrentThreadId();
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  }).join();
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_FALSE(PostMessageW(orphan, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageW(orphan, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostThreadMessageW(ended_id, WM_USER, 0, 0));
  EXPECT_FALSE(PostThreadMessageW(0xFFFFFF, WM_USER, 0, 0));
}

TEST(WindowThread, SenderIsReleasedWhenTheOwnerEndsOrTimesOut) {
  std::atomic<HWND> window{nullptr};
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread owner([&] {
    window = make_window();
    WaitForSingleObject(go, INFINITE);  // never runs its loop
  });
  ASSERT_TRUE(wait_until([&] { return window.load() != nullptr; }));
  {
    // The send with a time-out runs beside this thread, which moves virtual time: it gives up
    // at exactly its time-out.
    vexo::testing::ScopedVirtualClock clock;
    std::atomic<int> sent{-1};
    DWORD_PTR result = 99;
    vexo::testing::ProbedThread timed_sender(
        [&] { sent = static_cast<int>(SendMessageTimeoutW(window, WM_USER, 0, 0, SMTO_NORMAL, 100, &result)); });
    ASSERT_TRUE(vexo::testing::wait_until_waiting(timed_sender.id(), true));
    clock.advance(99);
    EXPECT_EQ(timed_sender.state(), vexo::ThreadWait::timed) << "99 of 100 ms";
    clock.advance(1);
    timed_sender.join();
    EXPECT_EQ(sent.load(), 0);
    EXPECT_EQ(result, 0u);
  }

  std::atomic<bool> returned{false};
  vexo::testing::ProbedThread sender([&] {
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
    returned = true;
  });
  ASSERT_TRUE(vexo::testing::wait_until_waiting(sender.id()));
  EXPECT_FALSE(returned.load());
  SetEvent(go);
  owner.join();
  sender.join();
  EXPECT_TRUE(returned.load());
  CloseHandle(go);
}

TEST(WindowWait, MsgWaitForMultipleObjects) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  DWORD me = GetCurrentThreadId();
  std::thread poster([me] {
    if (vexo::testing::wait_until_waiting(me)) PostThreadMessageW(me, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, kPatienceMs, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
  CloseHandle(e);
}

class VirtualTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::set_clock(&clock_);
    Log::get().take();
  }
  void TearDown() override { vexo::set_clock(nullptr); }
  vexo::VirtualClock clock_;
};

TEST_F(VirtualTimers, HundredMsTimerFiresTenTimesPerSecondAfterPostedMessages) {
  HWND h = make_window();
  ASSERT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
  PostMessageW(h, WM_USER, 0, 0);
  PostMessageW(h, WM_USER + 1, 0, 0);
  clock_.advance(100);  // one timer is due while the posted messages wait
  vexo::testing::run_until_idle();
  EXPECT_EQ(Log::get().of(h, {WM_USER, WM_USER + 1, WM_TIMER}),
            (std::vector<UINT>{WM_USER, WM_USER + 1, WM_TIMER}));

  Log::get().take();
  vexo::testing::advance_and_run(clock_, 1000);
  EXPECT_EQ(Log::get().of(h, {WM_TIMER}).size(), 10u);

  // One WM_TIMER at a time: a timer that fell far behind does not pile up.
  Log::get().take();
  clock_.advance(950);
  vexo::testing::run_until_idle();
  EXPECT_EQ(Log::get().of(h, {WM_TIMER}).size(), 1u);
  DestroyWindow(h);
}

TEST_F(VirtualTimers, SameIdRestartsKillStopsDestroyEnds) {
  HWND h = make_window();
  SetTimer(h, 1, 100, nullptr);
  vexo::testing::advance_and_run(clock_, 60);
  SetTimer(h, 1, 100, nullptr);  // restarted: next due 100 ms from now
  vexo::testing::advance_and_run(clock_, 90);
  EXPECT_TRUE(Log::get().of(h, {WM_TIMER}).empty());
  vexo::testing::advance_and_run(clock_, 10);
  EXPECT_EQ(Log::get().of(h, {WM_TIMER}).size(), 1u);

  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
  Log::get().take();
  vexo::testing::advance_and_run(clock_, 500);
  EXPECT_TRUE(Log::get().of(h, {WM_TIMER}).empty());

  SetTimer(h, 2, 100, nullptr);
  DestroyWindow(h);
  vexo::testing::advance_and_run(clock_, 500);
  EXPECT_TRUE(Log::get().of(h, {WM_TIMER}).empty());
}

TEST_F(VirtualTimers, TimerProcAndThreadTimers) {
  static int calls = 0;
  calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER) ++calls;
  });
  ASSERT_NE(id, 0u);
  vexo::testing::advance_and_run(clock_, 200);
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(VirtualTimers, ABlockedGetMessageWakesWhenVirtualTimePasses) {
  std::atomic<int> timers{0};
  std::atomic<bool> ready{false};
  vexo::testing::ProbedThread loop([&] {
    HWND h = make_window();
    SetTimer(h, 1, 100, nullptr);
    ready = true;
    MSG m;
    while (timers < 3 && GetMessageW(&m, nullptr, 0, 0)) {
      if (m.message == WM_TIMER) ++timers;
    }
    DestroyWindow(h);
  });
  ASSERT_TRUE(wait_until([&] { return ready.load(); }));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(vexo::testing::wait_until_waiting(loop.id(), true));
    EXPECT_EQ(timers.load(), i);
    clock_.advance(100);
    ASSERT_TRUE(wait_until([&] { return timers.load() != i; }));
  }
  loop.join();
  EXPECT_EQ(timers.load(), 3);
}

TEST(WindowInput, QueuedInputComesAfterPostedMessages) {
  HWND h = make_window();
  ASSERT_TRUE(vexo::testing::queue_input(h, WM_KEYDOWN, 'A', 0));
  PostMessageW(h, WM_USER, 0, 0);
  Log::get().take();
  vexo::testing::run_until_idle();
  EXPECT_EQ(Log::get().of(h, {WM_USER, WM_KEYDOWN, WM_CHAR}),
            (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_CHAR}));
  DestroyWindow(h);
  EXPECT_FALSE(vexo::testing::queue_input(h, WM_KEYDOWN, 'A', 0));
}

}  // namespace
