// ThreadLease: how an owner stops a thread that uses the owner's own state and may be held inside
// a call the owner does not control (a consumer's callback, a message box), and then frees that
// state at once (the stop rule at vexo::stop_thread in kernel.h).
//
// The thread holds its lease for as long as it runs and lets go of it only around such a call
// (ThreadLease::outside). When stop_thread gives up on the thread, its owner abandons the lease:
// abandon() takes it, which waits at most until the thread is inside such a call (or has ended),
// never for the call itself, and marks it. The thread, back from the call, finds the mark and
// returns straight to its entry without touching its owner again; the owner frees its state as
// soon as abandon() returns. The lease itself is shared by the owner and the thread.
//
// While it holds its lease a thread blocks only in waits that its stop releases (its stop event,
// an event the stop sets) or that are bounded, so abandon() never waits long. The lease is an
// atomic state (held, let go, abandoned) that abandon() waits on.
#pragma once

#include <atomic>
#include <memory>

#include "platform/kernel/kernel.h"
#include "shared/export.h"

namespace vexo {

class VEXO_EXPORT ThreadLease {
 public:
  ThreadLease() = default;
  ThreadLease(const ThreadLease&) = delete;
  ThreadLease& operator=(const ThreadLease&) = delete;

  // Starts entry(parameter) on a new thread (CreateThread with `flags`, CREATE_SUSPENDED
  // included) that holds `lease` while entry runs. A lease abandoned before the thread got to run
  // means entry never runs. The thread handle, or nullptr when no thread could be made. (A
  // thread created suspended and never resumed keeps its small start record.)
  static HANDLE start(std::shared_ptr<ThreadLease> lease, LPTHREAD_START_ROUTINE entry,
                      void* parameter, DWORD flags);

  // Thread side: runs call() with the calling thread's lease let go and takes it back. False
  // when the owner abandoned the thread meanwhile: the caller then returns towards its entry
  // without touching its owner. A thread without a lease just runs call() (true). Costs two
  // atomic operations, so a thread may let go around every call of a consumer's callback.
  template <class Call>
  static bool outside(Call&& call) {
    ThreadLease* lease = current();
    if (lease == nullptr) {
      call();
      return true;
    }
    lease->let_go();
    call();
    return lease->take_back();
  }
  // True when the calling thread holds a lease its owner abandoned.
  static bool abandoned_here();

  // Owner side, once stop_thread gave up on the thread: waits until the thread is inside an
  // outside() call or has ended, and marks the lease so that the thread ends there.
  void abandon();

 private:
  // kHeld: the thread uses its owner's state; kLetGo: it does not (inside outside(), before it
  // started, after it ended); kAbandoned: the owner has gone.
  enum State : int { kHeld, kLetGo, kAbandoned };

  static ThreadLease* current();
  static DWORD WINAPI run(void* start);
  void let_go();
  bool take_back();

  std::atomic<int> state_{kLetGo};
  std::atomic<int> owners_waiting_{0};  // abandon() calls waiting for the thread to let go
};

}  // namespace vexo
