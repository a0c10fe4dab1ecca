// Threads: detached POSIX threads whose handle is a manual-reset Waitable set when the thread's
// function returns. Thread ids are our own small numbers, handed out once per thread.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/kernel/internal/waitable.h"

namespace vexo {
namespace {

std::atomic<DWORD> g_next_thread_id{1};

DWORD new_thread_id() { return g_next_thread_id.fetch_add(1, std::memory_order_relaxed); }

thread_local DWORD t_thread_id = 0;

class Thread : public Waitable {
 public:
  Thread(LPTHREAD_START_ROUTINE start, LPVOID parameter, SIZE_T stack_size)
      : Waitable(true, false), start_(start), parameter_(parameter), stack_size_(stack_size),
        id_(new_thread_id()) {}

  DWORD id() const { return id_; }

  // Starts the POSIX thread once; returns the suspend count before the call (1 when this call
  // started it, 0 when it already ran), or (DWORD)-1 when the thread cannot be created.
  DWORD start(const std::shared_ptr<Thread>& self) {
    std::lock_guard<std::mutex> lock(mu_);
    if (started_) return 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    size_t default_size = 0;
    pthread_attr_getstacksize(&attr, &default_size);
    if (stack_size_ > default_size) pthread_attr_setstacksize(&attr, stack_size_);
    auto* arg = new std::shared_ptr<Thread>(self);
    pthread_t tid;
    int rc = pthread_create(&tid, &attr, &Thread::main, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
      delete arg;
      return static_cast<DWORD>(-1);
    }
    started_ = true;
    return 1;
  }

  bool exit_code(DWORD* out) {
    std::lock_guard<std::mutex> lock(mu_);
    *out = finished_ ? exit_code_ : STILL_ACTIVE;
    return true;
  }

 private:
  static void* main(void* arg) {
    std::shared_ptr<Thread> self = std::move(*static_cast<std::shared_ptr<Thread>*>(arg));
    delete static_cast<std::shared_ptr<Thread>*>(arg);
    t_thread_id = self->id_;
    DWORD code = self->start_(self->parameter_);
    {
      std::lock_guard<std::mutex> lock(self->mu_);
      self->exit_code_ = code;
      self->finished_ = true;
    }
    self->set();
    return nullptr;
  }

  const LPTHREAD_START_ROUTINE start_;
  LPVOID const parameter_;
  const SIZE_T stack_size_;
  const DWORD id_;
  std::mutex mu_;
  bool started_ = false;   // guarded by mu_
  bool finished_ = false;  // guarded by mu_
  DWORD exit_code_ = 0;    // guarded by mu_
};

}  // namespace

bool stop_thread(HANDLE thread, HANDLE stop_event, DWORD timeout_ms, const char* who) {
  auto t = handle_lookup_as<Thread>(thread);
  if (!t) return false;
  if (stop_event != nullptr) SetEvent(stop_event);
  Waitable* objects[] = {t.get()};
  if (wait_for_objects(objects, 1, false, timeout_ms) == WAIT_OBJECT_0) return true;
  char line[256];
  snprintf(line, sizeof line, "%s: thread %u did not stop within %u ms, left running\n",
           who ? who : "vexo", t->id(), timeout_ms);
  debug_output(line);
  return false;
}

SharedHandle share_handle(HANDLE handle) {
  if (handle == nullptr) return nullptr;
  return SharedHandle(handle, [](HANDLE h) { CloseHandle(h); });
}

}  // namespace vexo

extern "C" {

HANDLE CreateThread(const void*, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, DWORD* thread_id) {
  if (start == nullptr) return nullptr;
  auto thread = std::make_shared<vexo::Thread>(start, parameter, stack_size);
  HANDLE h = vexo::handle_insert(thread);
  if (h == nullptr) return nullptr;
  if (!(flags & CREATE_SUSPENDED) && thread->start(thread) == static_cast<DWORD>(-1)) {
    vexo::handle_remove(h);
    return nullptr;
  }
  if (thread_id) *thread_id = thread->id();
  return h;
}

DWORD ResumeThread(HANDLE thread) {
  auto t = vexo::handle_lookup_as<vexo::Thread>(thread);
  if (!t) return static_cast<DWORD>(-1);
  return t->start(t);
}

DWORD GetCurrentThreadId() {
  if (vexo::t_thread_id == 0) vexo::t_thread_id = vexo::new_thread_id();
  return vexo::t_thread_id;
}

DWORD GetThreadId(HANDLE thread) {
  auto t = vexo::handle_lookup_as<vexo::Thread>(thread);
  return t ? t->id() : 0;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) {
  auto t = vexo::handle_lookup_as<vexo::Thread>(thread);
  if (!t || exit_code == nullptr) return FALSE;
  t->exit_code(exit_code);
  return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

}  // extern "C"
