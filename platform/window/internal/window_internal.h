// Window records and thread queues (internal to libvexoplatform).
//
// Locks: one mutex (window_mutex()) guards every Window's fields, the class table and the
// top-level list; each ThreadQueue has its own mutex for its messages and timers. A thread never
// holds one while calling a window procedure, and never takes window_mutex() while holding a
// queue's mutex.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/internal/waitable.h"
#include "platform/window/window.h"

namespace vexo {

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  WNDCLASSEXW wc{};
  int windows = 0;  // live windows of the class
};

// A message sent from another thread, waiting for the owner's loop to run it.
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
  LRESULT result = 0;    // guarded by the done event's order: written before done.set()
  bool delivered = false;
  Waitable done{true, false};
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  uint64_t due;  // tick_ms of the platform clock
  TIMERPROC proc;
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD thread_id) : thread_id(thread_id) {}

  const DWORD thread_id;
  std::mutex mu;
  bool alive = true;                                 // false once the thread has ended
  std::deque<MSG> posted;                            // guarded by mu
  std::deque<MSG> input;                             // guarded by mu (test input, after posted)
  std::deque<std::shared_ptr<SentMessage>> sent;     // guarded by mu
  std::vector<Timer> timers;                         // guarded by mu
  bool quit = false;                                 // guarded by mu
  int quit_code = 0;                                 // guarded by mu
  UINT_PTR next_thread_timer_id = 0x7000;            // guarded by mu
  std::vector<HWND> windows;                         // guarded by window_mutex()
  // Only the owner thread touches these.
  HWND focus = nullptr;
  HWND capture = nullptr;

  Waitable wake{true, false};       // set when anything arrives
  Waitable sent_wake{true, false};  // set when a sent message arrives
};

struct Window : KernelObject {
  bool closed_by_close_handle() const override { return false; }

  // Fixed at creation.
  HWND hwnd = nullptr;
  DWORD thread_id = 0;
  std::shared_ptr<ThreadQueue> queue;
  WindowClass* cls = nullptr;  // classes are never freed while a window uses them

  // Guarded by window_mutex().
  WNDPROC proc = nullptr;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // other windows
  std::vector<HWND> children;  // z-order, first = top
  DWORD style = 0;
  DWORD ex_style = 0;
  LONG_PTR id = 0;
  LONG_PTR user_data = 0;
  HINSTANCE instance = nullptr;
  std::vector<unsigned char> extra;
  std::u16string text;
  std::map<std::u16string, HANDLE> props;  // key: upper-cased name
  RECT rect{};  // relative to the parent's client area (screen for top-level windows)
  bool destroying = false;
  std::atomic<bool> dead{false};  // WM_NCDESTROY delivered, or the thread ended
};

std::mutex& window_mutex();

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> current_queue();
// The queue of a thread id, or nullptr.
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id);

// The live window of a handle (of this process), or nullptr.
std::shared_ptr<Window> find_window(HWND hwnd);

// Calls the window's current procedure on the calling thread (the owner). 0 for a dead window.
LRESULT call_window(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp);

// Kills the windows of an ended thread without messages (window_create.cpp).
void end_thread_windows(ThreadQueue& q);

// Queue operations (window_message.cpp).
bool post_to_queue(const std::shared_ptr<ThreadQueue>& q, const MSG& m);
// Runs the messages other threads sent to the calling thread.
void run_sent_messages(ThreadQueue& q);
// Waits until `done` is set or timeout_ms pass, running messages sent to the calling thread
// meanwhile. True when done.
bool wait_running_sent(Waitable& done, DWORD timeout_ms);

// Message filters of GetMessageW / PeekMessageW.
struct MessageFilter {
  HWND hwnd;  // nullptr: any; (HWND)-1: thread messages only
  UINT min;
  UINT max;
  bool matches(HWND h, UINT msg) const;
};

// Timer operations (window_timer.cpp). Require: q.mu held.
bool take_due_timer(ThreadQueue& q, const MessageFilter& f, bool remove, MSG* out);
// ms until the next matching timer of q is due (0: one is due now), INFINITE when none.
DWORD ms_to_next_timer(ThreadQueue& q, const MessageFilter& f);
void kill_timers_of(ThreadQueue& q, HWND hwnd);

// Cross-process part (ipc.cpp).
bool is_remote_window(HWND hwnd);
// The process of a window of another process; false for any other handle.
bool remote_window_process(HWND hwnd, DWORD* pid);
// A top-level window of another process whose class and title match, or nullptr.
HWND ipc_find_window(LPCWSTR class_name, LPCWSTR window_name);
// Delivers WM_COPYDATA to a window of another process within timeout_ms of real time.
bool ipc_send_copydata(HWND hwnd, WPARAM w, const COPYDATASTRUCT* cds, DWORD timeout_ms,
                       LRESULT* result);
// This process's top-level window matching class and title (null: any), or nullptr.
HWND find_local_window(const std::u16string* class_name, const std::u16string* window_name);
// Starts this process's listener (once) so that other processes find its top-level windows.
void ipc_ensure_listening();

// Upper-cases ASCII letters (names of classes, properties, window titles compare this way).
std::u16string fold_case(std::u16string_view s);

// Message-time helpers.
DWORD message_time();

}  // namespace vexo
