// Test support: what a thread is doing in the platform's waits at this moment. A test that must
// act once a thread has reached a wait (a writer held at a lock, a worker idle on its event, a
// timed wait on the virtual clock) asks for that state instead of sleeping a while and hoping the
// thread got there. The answer is a snapshot: the thread may leave the wait right after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

namespace vexo {

enum class ThreadWait {
  // Not blocked in a platform wait, or its wait is about to end (an object it waits for is
  // signalled, or its time-out has run out on the platform clock).
  running,
  // Blocked without a time-out in WaitForSingleObject/WaitForMultipleObjects (INFINITE).
  blocked,
  // Waiting in EnterCriticalSection for a lock another thread holds.
  locked,
  // Blocked in a wait with a time-out (Sleep included) that has not run out yet.
  timed,
};

// The wait state of the thread with the platform id `thread_id` (GetCurrentThreadId of that
// thread, or GetThreadId of its handle).
VEXO_EXPORT ThreadWait thread_wait(DWORD thread_id);

// How many threads are blocked in a timed wait that runs out exactly at `tick_ms` of the
// platform clock (and that no signalled object is about to end). On a virtual clock this finds a
// thread of which the test knows only what it waits for: a worker that has begun its 100 ms
// retry wait at the current time is the one wait due at now + 100.
VEXO_EXPORT size_t timed_waits_due_at(uint64_t tick_ms);

}  // namespace vexo
