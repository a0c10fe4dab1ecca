// Waitable kernel objects and the wait machinery (internal to libvexoplatform).
//
// A Waitable is a signal flag with manual- or auto-reset behaviour: an event is one, a thread is
// a manual-reset one set when the thread ends, a process can be one set when the child exits.
// One mutex (the wait lock) guards every flag and every waiter list; each waiting thread has its
// own condition variable, registered with the objects it waits on and, for a timed wait, with
// the clock's wake list, so set() and VirtualClock::advance() wake exactly the waits concerned.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/kernel.h"

namespace vexo {

struct Waiter;

class Waitable : public KernelObject {
 public:
  Waitable(bool manual_reset, bool initially_signaled)
      : manual_reset_(manual_reset), signaled_(initially_signaled) {}
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

  // Signals the object and wakes its waiters (an auto-reset object releases one of them).
  void set();
  // Clears the signal.
  void reset();
  // The signal at this instant.
  bool is_signaled() const;

 private:
  friend class WaitScope;
  const bool manual_reset_;
  bool signaled_;                  // guarded by the wait lock
  std::vector<Waiter*> waiters_;   // guarded by the wait lock
};

// Waits until one (wait_all false) or every (true) object is signaled, or timeout_ms pass on the
// platform clock (INFINITE: no time-out). Auto-reset objects that end the wait are reset.
// Returns WAIT_OBJECT_0 + index of the object that ended it (WAIT_OBJECT_0 for wait_all), or
// WAIT_TIMEOUT. Require: objects non-empty, every pointer live for the call.
DWORD wait_for_objects(Waitable* const* objects, size_t count, bool wait_all, DWORD timeout_ms);

// Wakes every timed wait so it re-reads the clock (the clock moved or was replaced).
void wake_timed_waiters();

}  // namespace vexo
