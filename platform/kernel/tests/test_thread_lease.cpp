// ThreadLease and SharedHandle: what lets an owner stop a thread held in a call it does not
// control and free its own state at once, while the thread ends later without touching it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_lease.h"
#include "testing/held_thread.h"

namespace {

// The owner's state that its thread uses; freed by the owner once it abandoned the thread.
struct Owner {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  vexo::testing::HeldThread* held = nullptr;
  int touched_after_call = 0;
};

DWORD WINAPI held_in_call(void* parameter) {
  auto* owner = static_cast<Owner*>(parameter);
  vexo::testing::HeldThread* held = owner->held;
  if (!vexo::ThreadLease::outside([held] { held->hold(); })) return 2;  // owner gone: not touched
  ++owner->touched_after_call;
  return 1;
}

TEST(ThreadLease, AnAbandonedThreadEndsAfterItsCallWithoutTouchingItsOwner) {
  vexo::testing::HeldThread held;
  auto* owner = new Owner;
  owner->held = &held;
  auto lease = std::make_shared<vexo::ThreadLease>();
  HANDLE thread = vexo::ThreadLease::start(lease, held_in_call, owner, 0);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(held.wait_held());

  EXPECT_FALSE(vexo::stop_thread(thread, owner->stop, 10, "lease test"));
  lease->abandon();  // the thread is inside its call: this does not wait for the call
  CloseHandle(owner->stop);
  delete owner;      // ASan reports any later read of it
  lease.reset();     // the thread keeps its own share

  held.release();
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 2u);
  CloseHandle(thread);
}

// A thread that goes on to a further call after an abandoned one still finds itself abandoned.
TEST(ThreadLease, AnAbandonedLeaseStaysAbandonedThroughLaterCalls) {
  vexo::testing::HeldThread held;
  auto lease = std::make_shared<vexo::ThreadLease>();
  HANDLE thread = vexo::ThreadLease::start(
      lease,
      [](void* p) -> DWORD {
        auto* h = static_cast<vexo::testing::HeldThread*>(p);
        vexo::ThreadLease::outside([h] { h->hold(); });
        const bool kept = vexo::ThreadLease::outside([] {});
        return !kept && vexo::ThreadLease::abandoned_here() ? 2 : 1;
      },
      &held, 0);
  ASSERT_TRUE(held.wait_held());
  lease->abandon();
  held.release();
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 2u);
  CloseHandle(thread);
}

TEST(ThreadLease, AThreadNotAbandonedGoesOnAfterItsCall) {
  vexo::testing::HeldThread held;
  Owner owner;
  owner.held = &held;
  auto lease = std::make_shared<vexo::ThreadLease>();
  HANDLE thread = vexo::ThreadLease::start(lease, held_in_call, &owner, 0);
  ASSERT_TRUE(held.wait_held());
  held.release();
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(owner.touched_after_call, 1);
  CloseHandle(thread);
  CloseHandle(owner.stop);
}

// abandon() takes the lease only once the thread lets go of it: work the thread does holding
// its lease is done before abandon() returns, and the thread then ends after its call.
TEST(ThreadLease, AbandonWaitsForTheThreadsWorkOutsideItsCalls) {
  struct Work {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE working = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE abandoned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> done{false};
  } work;
  auto lease = std::make_shared<vexo::ThreadLease>();
  HANDLE thread = vexo::ThreadLease::start(
      lease,
      [](void* p) -> DWORD {
        auto* w = static_cast<Work*>(p);
        SetEvent(w->working);
        WaitForSingleObject(w->go, INFINITE);  // a wait the stop releases
        w->done = true;
        const HANDLE abandoned = w->abandoned;
        return vexo::ThreadLease::outside([abandoned] { WaitForSingleObject(abandoned, INFINITE); }) ? 1 : 2;
      },
      &work, 0);
  ASSERT_EQ(WaitForSingleObject(work.working, 30000), WAIT_OBJECT_0);
  std::thread owner([&] {
    lease->abandon();
    SetEvent(work.abandoned);
  });
  SetEvent(work.go);
  owner.join();
  EXPECT_TRUE(work.done.load());
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 2u) << "the thread found the lease abandoned after its call";
  CloseHandle(thread);
  for (HANDLE h : {work.go, work.working, work.abandoned}) CloseHandle(h);
}

TEST(ThreadLease, AThreadAbandonedBeforeItRanNeverRunsItsEntry) {
  std::atomic<int> ran{0};
  auto lease = std::make_shared<vexo::ThreadLease>();
  HANDLE thread = vexo::ThreadLease::start(
      lease,
      [](void* p) -> DWORD {
        ++*static_cast<std::atomic<int>*>(p);
        return 1;
      },
      &ran, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  lease->abandon();
  ASSERT_EQ(ResumeThread(thread), 1u);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), 0);
  CloseHandle(thread);
}

TEST(ThreadLease, WithoutALeaseTheCallJustRuns) {
  int calls = 0;
  EXPECT_TRUE(vexo::ThreadLease::outside([&] { ++calls; }));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(vexo::ThreadLease::abandoned_here());
}

// The event stays usable through a share after the owner let go of its own.
TEST(SharedHandle, TheHandleIsClosedWhenTheLastShareGoes) {
  vexo::SharedHandle owner = vexo::share_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_NE(owner, nullptr);
  HANDLE event = owner.get();
  vexo::SharedHandle thread_share = owner;
  owner.reset();
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  thread_share.reset();
  EXPECT_FALSE(SetEvent(event)) << "closed with its last share";
  EXPECT_EQ(vexo::share_handle(nullptr), nullptr);
}

}  // namespace
