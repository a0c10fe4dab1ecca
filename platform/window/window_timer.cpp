// Window and thread timers on the platform clock. A due timer yields one WM_TIMER when its
// thread asks for a message and no posted message is waiting; it then becomes due one interval
// after the time it was due (or after now, when it fell further behind), so timers never pile up.
#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/window/internal/window_internal.h"

namespace vexo {

// Keeps a thread's timers in a list in its queue and turns them into messages only when the thread
// asks. next_message tries take_due_timer last; if nothing is due, ms_to_next_timer bounds the
// sleep and the next pass collects the timer. Functions given a ThreadQueue do not lock it, while
// SetTimer and KillTimer do. System timers share the list, told apart by a message other than
// WM_TIMER.
bool take_due_timer(ThreadQueue& q, const MessageFilter& f, bool remove, MSG* out) {
  const uint64_t now = clock().tick_ms();
  Timer* due = nullptr;
  for (Timer& t : q.timers) {
    if (t.due <= now && f.matches(t.hwnd, t.message) && (!due || t.due < due->due)) due = &t;
  }
  if (!due) return false;
  if (due->message == WM_TIMER) {
    *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now), {0, 0}};
  } else {
    *out = MSG{due->hwnd, due->message, due->wparam, due->lparam, static_cast<DWORD>(now), {0, 0}};
  }
  if (remove && due->once) {
    q.timers.erase(q.timers.begin() + (due - q.timers.data()));
  } else if (remove) {
    // With an interval of 100 and due at 1000, taking it at 1030 gives 1100; taking it at 1250
    // gives 1350. A peek changes nothing.
    due->due += due->elapse;
    if (due->due <= now) due->due = now + due->elapse;
  }
  return true;
}

DWORD ms_to_next_timer(ThreadQueue& q, const MessageFilter& f) {
  const uint64_t now = clock().tick_ms();
  uint64_t best = UINT64_MAX;
  for (const Timer& t : q.timers) {
    if (f.matches(t.hwnd, t.message)) best = std::min(best, t.due);
  }
  if (best == UINT64_MAX) return INFINITE;
  if (best <= now) return 0;
  // Capped one below INFINITE, which would mean that no timer matches.
  return static_cast<DWORD>(std::min<uint64_t>(best - now, INFINITE - 1));
}

void set_system_timer(ThreadQueue& q, const Timer& t) {
  kill_system_timer(q, t.hwnd, t.id);
  q.timers.push_back(t);
}

void kill_system_timer(ThreadQueue& q, HWND hwnd, UINT_PTR id) {
  // A WM_TIMER timer with the same window and id is left alone.
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.message != WM_TIMER; }),
                 q.timers.end());
}

void kill_timers_of(ThreadQueue& q, HWND hwnd) {
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 q.timers.end());
}

}  // namespace vexo

extern "C" {

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  if (hwnd) {
    auto w = vexo::find_window(hwnd);
    if (!w || w->thread_id != GetCurrentThreadId()) return 0;
  }
  auto q = vexo::current_queue();
  // The lower bound also keeps an interval of 0 from being due again at once.
  elapse_ms = std::clamp<UINT>(elapse_ms, USER_TIMER_MINIMUM, 0x7FFFFFFF);
  const uint64_t due = vexo::clock().tick_ms() + elapse_ms;
  std::lock_guard<std::mutex> lock(q->mu);
  for (vexo::Timer& t : q->timers) {
    if (t.hwnd == hwnd && t.id == id && t.message == WM_TIMER && (hwnd || id != 0)) {
      t.elapse = elapse_ms;
      t.due = due;
      t.proc = proc;
      return hwnd && id == 0 ? 1 : id;
    }
  }
  // A thread timer that matched no existing one gets a fresh id, whatever the caller passed.
  if (!hwnd) id = q->next_thread_timer_id++;
  q->timers.push_back(vexo::Timer{hwnd, id, elapse_ms, due, proc, WM_TIMER, 0, 0, false});
  // 0 would read as failure, so window timer 0 reports 1; KillTimer still needs 0.
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<vexo::ThreadQueue> q;
  if (hwnd) {
    auto w = vexo::find_window(hwnd);
    if (!w) return FALSE;
    // The window's own queue, so another thread can stop its timer.
    q = w->queue;
  } else {
    q = vexo::current_queue();
  }
  std::lock_guard<std::mutex> lock(q->mu);
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const vexo::Timer& t) { return t.hwnd == hwnd && t.id == id && t.message == WM_TIMER; });
  if (it == q->timers.end()) return FALSE;
  q->timers.erase(it);
  return TRUE;
}

}  // extern "C"
