// Waitable objects, events, waits on the platform clock, Sleep and critical sections.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/kernel/clock.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/internal/waitable.h"
#include "platform/kernel/wait_probe.h"

namespace vexo {

struct Waiter {
  std::condition_variable cv;
};

namespace {

// One blocked wait as thread_wait() reports it. The wait keeps clock and start up to date when
// the clock is replaced. A contended critical section is a wait with no objects and no time-out
// (a timed wait always has an object: Sleep waits on one nobody sets).
struct BlockedWait {
  DWORD thread_id = 0;
  Waitable* const* objects = nullptr;
  size_t count = 0;
  bool wait_all = false;
  DWORD timeout_ms = INFINITE;
  Clock* clock = nullptr;
  uint64_t start = 0;
};

// The wait lock, the list of timed waits and every blocked wait; never destroyed, threads may
// wait during exit.
struct WaitState {
  std::mutex mu;
  std::vector<Waiter*> timed;
  std::vector<BlockedWait*> blocked;
};

WaitState& state() {
  static WaitState* s = new WaitState;
  return *s;
}

template <class T>
void erase_one(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Lists a blocked wait for thread_wait() for the life of the object.
// Require: the wait lock is held whenever the object is made or destroyed.
class BlockedScope {
 public:
  explicit BlockedScope(const BlockedWait& wait) : wait_(wait) {
    wait_.thread_id = GetCurrentThreadId();
    state().blocked.push_back(&wait_);
  }
  ~BlockedScope() { erase_one(state().blocked, &wait_); }
  BlockedScope(const BlockedScope&) = delete;
  BlockedScope& operator=(const BlockedScope&) = delete;

  BlockedWait& wait() { return wait_; }

 private:
  BlockedWait wait_;
};

}  // namespace

// Registers a waiter with its objects (and the timed list) for the life of one wait.
// Require: the wait lock is held for the whole life of the scope.
class WaitScope {
 public:
  WaitScope(Waitable* const* objects, size_t count, bool timed)
      : objects_(objects), count_(count), timed_(timed) {
    for (size_t i = 0; i < count_; ++i) objects_[i]->waiters_.push_back(&waiter_);
    if (timed_) state().timed.push_back(&waiter_);
  }
  ~WaitScope() {
    for (size_t i = 0; i < count_; ++i) erase_one(objects_[i]->waiters_, &waiter_);
    if (timed_) erase_one(state().timed, &waiter_);
  }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

  Waiter& waiter() { return waiter_; }

  static bool signaled(const Waitable* w) { return w->signaled_; }
  static void take(Waitable* w) {
    if (!w->manual_reset_) w->signaled_ = false;
  }

 private:
  Waitable* const* objects_;
  size_t count_;
  bool timed_;
  Waiter waiter_;
};

void Waitable::set() {
  std::lock_guard<std::mutex> lock(state().mu);
  signaled_ = true;
  for (Waiter* w : waiters_) w->cv.notify_one();
}

void Waitable::reset() {
  std::lock_guard<std::mutex> lock(state().mu);
  signaled_ = false;
}

bool Waitable::is_signaled() const {
  std::lock_guard<std::mutex> lock(state().mu);
  return signaled_;
}

size_t timed_wait_count() {
  std::lock_guard<std::mutex> lock(state().mu);
  return state().timed.size();
}

void wake_timed_waiters() {
  std::lock_guard<std::mutex> lock(state().mu);
  for (Waiter* w : state().timed) w->cv.notify_one();
}

namespace {

// Whether the objects of a wait would end it now. Require: the wait lock is held.
bool objects_end_wait(const BlockedWait& w) {
  if (w.count == 0) return false;
  size_t signaled = 0;
  for (size_t i = 0; i < w.count; ++i) signaled += WaitScope::signaled(w.objects[i]) ? 1 : 0;
  return w.wait_all ? signaled == w.count : signaled > 0;
}

}  // namespace

ThreadWait thread_wait(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(state().mu);
  for (const BlockedWait* w : state().blocked) {
    if (w->thread_id != thread_id) continue;
    if (w->count == 0 && w->timeout_ms == INFINITE) return ThreadWait::locked;
    if (objects_end_wait(*w)) return ThreadWait::running;
    if (w->timeout_ms == INFINITE) return ThreadWait::blocked;
    // A wait whose clock was replaced starts its time-out again on the new one when it wakes
    // (the old clock may be gone: it is not read).
    if (w->clock != &clock()) return ThreadWait::timed;
    const uint64_t elapsed = w->clock->tick_ms() - w->start;
    return elapsed >= w->timeout_ms ? ThreadWait::running : ThreadWait::timed;
  }
  return ThreadWait::running;
}

size_t timed_waits_due_at(uint64_t tick_ms) {
  std::lock_guard<std::mutex> lock(state().mu);
  size_t n = 0;
  for (const BlockedWait* w : state().blocked) {
    if (w->timeout_ms == INFINITE || w->clock != &clock() || objects_end_wait(*w)) continue;
    if (w->start + w->timeout_ms == tick_ms && w->clock->tick_ms() < tick_ms) ++n;
  }
  return n;
}

namespace {

// The index of the object that ends the wait (taking it), or -1.
long try_take(Waitable* const* objects, size_t count, bool wait_all) {
  if (wait_all) {
    for (size_t i = 0; i < count; ++i) {
      if (!WaitScope::signaled(objects[i])) return -1;
    }
    for (size_t i = 0; i < count; ++i) WaitScope::take(objects[i]);
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    if (WaitScope::signaled(objects[i])) {
      WaitScope::take(objects[i]);
      return static_cast<long>(i);
    }
  }
  return -1;
}

}  // namespace

DWORD wait_for_objects(Waitable* const* objects, size_t count, bool wait_all, DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(state().mu);
  long taken = try_take(objects, count, wait_all);
  if (taken >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(taken);
  if (timeout_ms == 0) return WAIT_TIMEOUT;

  const bool timed = timeout_ms != INFINITE;
  Clock* clk = &clock();
  uint64_t start = clk->tick_ms();
  WaitScope scope(objects, count, timed);
  BlockedScope listed(BlockedWait{0, objects, count, wait_all, timeout_ms, clk, start});
  for (;;) {
    if (timed) {
      Clock* now_clock = &clock();
      if (now_clock != clk) {  // the clock was replaced: the time-out starts again on the new one
        clk = now_clock;
        start = clk->tick_ms();
        listed.wait().clock = clk;
        listed.wait().start = start;
      }
      uint64_t elapsed = clk->tick_ms() - start;
      if (elapsed >= timeout_ms) return WAIT_TIMEOUT;
      if (clk->is_virtual()) {
        scope.waiter().cv.wait(lock);
      } else {
        scope.waiter().cv.wait_for(lock, std::chrono::milliseconds(timeout_ms - elapsed));
      }
    } else {
      scope.waiter().cv.wait(lock);
    }
    taken = try_take(objects, count, wait_all);
    if (taken >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(taken);
  }
}

namespace {

class Event : public Waitable {
 public:
  using Waitable::Waitable;
};

HANDLE create_event(BOOL manual_reset, BOOL initial_state) {
  return handle_insert(std::make_shared<Event>(manual_reset != FALSE, initial_state != FALSE));
}

pthread_mutex_t* mutex_of(CRITICAL_SECTION* cs) { return reinterpret_cast<pthread_mutex_t*>(cs->lock); }

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::lock));
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

}  // namespace
}  // namespace vexo

using vexo::Waitable;

extern "C" {

HANDLE CreateEventW(const void*, BOOL manual_reset, BOOL initial_state, LPCWSTR) {
  return vexo::create_event(manual_reset, initial_state);
}

HANDLE CreateEventA(const void*, BOOL manual_reset, BOOL initial_state, LPCSTR) {
  return vexo::create_event(manual_reset, initial_state);
}

BOOL SetEvent(HANDLE event) {
  auto e = vexo::handle_lookup_as<vexo::Event>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  e->set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = vexo::handle_lookup_as<vexo::Event>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  e->reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return WaitForMultipleObjects(1, &handle, FALSE, timeout_ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<Waitable> owned[MAXIMUM_WAIT_OBJECTS];
  Waitable* objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    owned[i] = vexo::handle_lookup_as<Waitable>(handles[i]);
    if (!owned[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects[i] = owned[i].get();
  }
  return vexo::wait_for_objects(objects, count, wait_all != FALSE, timeout_ms);
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  // A wait on an event nobody sets: ends by its time-out on the platform clock.
  Waitable never(true, false);
  Waitable* objects[] = {&never};
  vexo::wait_for_objects(objects, 1, false, ms);
}

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(vexo::mutex_of(cs), &attr);
  pthread_mutexattr_destroy(&attr);
  cs->initialized = 1;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  if (cs == nullptr || cs->initialized != 1) return;
  pthread_mutex_destroy(vexo::mutex_of(cs));
  cs->initialized = 0;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
  if (pthread_mutex_trylock(vexo::mutex_of(cs)) == 0) return;
  // Taken by another thread: the wait is listed for thread_wait() while it lasts.
  std::optional<vexo::BlockedScope> listed;
  {
    std::lock_guard<std::mutex> lock(vexo::state().mu);
    listed.emplace(vexo::BlockedWait{});
  }
  pthread_mutex_lock(vexo::mutex_of(cs));
  std::lock_guard<std::mutex> lock(vexo::state().mu);
  listed.reset();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
  return pthread_mutex_trylock(vexo::mutex_of(cs)) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_unlock(vexo::mutex_of(cs)); }

}  // extern "C"
