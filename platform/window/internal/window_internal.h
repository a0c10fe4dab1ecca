// Window records and thread queues (internal to libvexoplatform), and the points where the
// window manager (platform/user) and a display back end (platform/display) hook into them.
//
// Locks: one mutex (window_mutex()) guards every Window's fields, the class table and the
// top-level list; each ThreadQueue has its own mutex for its messages and timers. A thread never
// holds one while calling a window procedure or a hook, and never takes window_mutex() while
// holding a queue's mutex.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/internal/waitable.h"
#include "platform/window/window.h"

namespace vexo {

namespace user {
struct WindowState;  // the window manager's part of a window (platform/user)
struct ThreadState;  // the window manager's part of a thread (caret, keys, mouse tracking)
}  // namespace user

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  WNDCLASSEXW wc{};
  int windows = 0;  // live windows of the class
};

// A message sent from another thread, waiting for the owner's loop to run it; or, with a task,
// work that must run on the window's own thread (run_on_window_thread).
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
  std::function<LRESULT()> task;  // when set, run in place of the window procedure
  LRESULT result = 0;    // guarded by the done event's order: written before done.set()
  bool delivered = false;
  Waitable done{true, false};
};

// A timer of SetTimer (message WM_TIMER, wParam = id, lParam = proc), or one of the window
// manager's own (another message with its own parameters: the hover notice, the caret blink),
// whose ids lie at kSystemTimerIdBase and above so that KillTimer never meets them.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  uint64_t due;  // tick_ms of the platform clock
  TIMERPROC proc;
  UINT message = WM_TIMER;
  WPARAM wparam = 0;  // other messages only
  LPARAM lparam = 0;  // other messages only
  bool once = false;  // removed when it fires
};
constexpr UINT_PTR kSystemTimerIdBase = 0xFFFF0000u;

// A pointer or keyboard event from the display (or the test injection), kept raw in the queue of
// the thread that will take it: the window manager decides at retrieval which window it goes to
// and what message it becomes, so that capture and focus changes made by the handling of the
// previous message count.
struct RawInput {
  enum Kind : uint8_t {
    kMouseMove,   // pt: the pointer's new screen position
    kButton,      // pt, button (0 left, 1 right, 2 middle), down
    kWheel,       // pt, value: the wheel delta (WHEEL_DELTA per notch)
    kKey,         // value: the virtual key, down, text: the characters it types
    kChar,        // value: one UTF-16 unit typed without a key
    kMouseExit,   // pt: the pointer left this thread's windows (for WM_MOUSELEAVE)
    kActivate,    // hwnd: the display activated this window
    kExpose,      // hwnd: the display needs this window's pixels again
  };
  Kind kind = kMouseMove;
  POINT pt{};
  int button = 0;
  bool down = false;
  int value = 0;
  HWND hwnd = nullptr;
  std::u16string text;
  DWORD time = 0;  // GetTickCount when it happened
};

// An entry of a thread's input list: a message already made (queue_input, or a raw event the
// window manager has turned into one), or a raw event still to turn.
struct InputEvent {
  MSG msg{};
  std::optional<RawInput> raw;
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD thread_id) : thread_id(thread_id) {}

  const DWORD thread_id;
  std::mutex mu;
  bool alive = true;                                 // false once the thread has ended
  std::deque<MSG> posted;                            // guarded by mu
  std::deque<InputEvent> input;                      // guarded by mu (taken after posted)
  std::deque<std::shared_ptr<SentMessage>> sent;     // guarded by mu
  std::vector<Timer> timers;                         // guarded by mu
  bool quit = false;                                 // guarded by mu
  int quit_code = 0;                                 // guarded by mu
  UINT_PTR next_thread_timer_id = 0x7000;            // guarded by mu
  std::vector<HWND> windows;                         // guarded by window_mutex()
  // Only the owner thread touches these.
  HWND focus = nullptr;
  std::shared_ptr<user::ThreadState> ui;  // made by the window manager on first use
  // Written by the owner thread; the input routing of other threads reads it.
  std::atomic<HWND> capture{nullptr};

  Waitable wake{true, false};       // set when anything arrives (through wake_up())
  Waitable sent_wake{true, false};  // set when a sent message arrives

  // Sets wake and tells an installed MessageWait. Any thread, no lock needed.
  void wake_up();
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
  HICON big_icon = nullptr;    // WM_SETICON ICON_BIG; the window does not own it
  HICON small_icon = nullptr;  // WM_SETICON ICON_SMALL
  std::map<std::u16string, HANDLE> props;  // key: upper-cased name
  RECT rect{};  // window rectangle, relative to the parent's client area (screen for top-level)
  bool destroying = false;
  std::atomic<bool> dead{false};  // WM_NCDESTROY delivered, or the thread ended
  std::shared_ptr<user::WindowState> ui;  // the window manager's part, set at creation
};

std::mutex& window_mutex();

// The class of a name or atom (MAKEINTATOM), or nullptr. Require: window_mutex() held.
WindowClass* find_class(LPCWSTR name);

// The top-level windows of this process in z-order, first = top. Require: window_mutex() held.
std::vector<HWND>& top_level_list();
// The record of a handle, alive or not (for walking parents). Require: nothing.
inline std::shared_ptr<Window> window_record(HWND h) {
  return std::dynamic_pointer_cast<Window>(handle_lookup(h));
}
// Where the window's top-left corner and its client area's top-left corner lie on the screen.
// Require: window_mutex() held.
POINT window_screen_origin(const Window& w);
POINT client_screen_origin(const Window& w);
// The window's client rectangle in its own window coordinates (empty while minimised).
// Require: window_mutex() held.
RECT client_rect_in_window(const Window& w);

// The desktop window (made on first use; it has no thread and no queue of its own, and
// messages to it run the default procedure on the caller's thread).
HWND desktop_window();
bool is_desktop(HWND h);
// Sets the desktop window's rectangle (the primary monitor); the display calls it.
void set_desktop_rect(const RECT& r);

// Message filters of GetMessageW / PeekMessageW.
struct MessageFilter {
  HWND hwnd;  // nullptr: any; (HWND)-1: thread messages only
  UINT min;
  UINT max;
  bool matches(HWND h, UINT msg) const;
};

// What the window manager (platform/user) does at the window layer's turning points. It fills
// these in while the library loads; each runs on the window's own thread with no lock held.
struct WindowManagerHooks {
  // A new window's record is linked (before WM_NCCREATE): set up its part.
  void (*created)(Window& w) = nullptr;
  // DestroyWindow begins (before WM_DESTROY): hide the window, hand the activation on.
  void (*destroying)(const std::shared_ptr<Window>& w) = nullptr;
  // The window has left the tree and the table (after WM_NCDESTROY, or when its thread ended,
  // then on that thread during its exit): release what it holds.
  void (*unlinked)(Window& w) = nullptr;
  // Turns the raw event at the head of the calling thread's input into *out. False drops it
  // (or handed it to another thread's queue).
  bool (*cook_input)(ThreadQueue& q, const RawInput& raw, MSG* out) = nullptr;
  // A WM_PAINT matching f for a window of the calling thread that needs painting.
  bool (*next_paint)(ThreadQueue& q, const MessageFilter& f, MSG* out) = nullptr;
  // Whether a window of the thread needs painting.
  bool (*paint_pending)(ThreadQueue& q) = nullptr;
  // TranslateMessage: true when it handled the message.
  bool (*translate)(const MSG& m) = nullptr;
  // The thread is about to wait for messages: bring what it drew to the screen.
  void (*idle)(ThreadQueue& q) = nullptr;
};
WindowManagerHooks& window_manager_hooks();

// How a thread with an empty queue waits. By default it waits on the queue's wake event; a
// display back end that has to pump its own events on the thread that shows the windows
// installs its own (platform/display).
class MessageWait {
 public:
  virtual ~MessageWait() = default;
  // Blocks the calling thread, the owner of q, until q.wake is set or timeout_ms pass on the
  // platform clock (INFINITE: no limit).
  virtual void wait(ThreadQueue& q, DWORD timeout_ms) = 0;
  // q.wake was set (any thread): a wait of q's thread should return.
  virtual void woken(ThreadQueue& q) = 0;
  // Takes in what input has arrived for q's thread without waiting (PeekMessage found nothing).
  virtual void poll(ThreadQueue&) {}
};
// Installs w (nullptr: the default). The caller keeps it alive while it is installed; install
// before windows exist.
void set_message_wait(MessageWait* w);
// Waits as the installed MessageWait says.
void wait_for_messages(ThreadQueue& q, DWORD timeout_ms);
// Polls as the installed MessageWait says.
void poll_for_messages(ThreadQueue& q);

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

// A one-shot hook of the calling thread: the next window the thread creates is handed to it
// right after its record is linked and before WM_NCCREATE, so that the framework
// (platform/framework) can attach its object and subclass the window in time. Null clears it.
using CreationHook = void (*)(HWND hwnd, void* context);
void set_creation_hook(CreationHook hook, void* context);

// Queue operations (window_message.cpp).
bool post_to_queue(const std::shared_ptr<ThreadQueue>& q, const MSG& m);
// Runs `task` on the thread that owns the window: at once on that thread, else queued as a sent
// message is and run inside the owner's message loop while the caller waits (running messages
// sent to it meanwhile). False, with *result 0, when the window or its thread is gone.
bool run_on_window_thread(HWND hwnd, std::function<LRESULT()> task, LRESULT* result);
// Runs the messages other threads sent to the calling thread.
void run_sent_messages(ThreadQueue& q);
// Waits until `done` is set or timeout_ms pass, running messages sent to the calling thread
// meanwhile. True when done.
bool wait_running_sent(Waitable& done, DWORD timeout_ms);


// Timer operations (window_timer.cpp). Require: q.mu held.
bool take_due_timer(ThreadQueue& q, const MessageFilter& f, bool remove, MSG* out);
// Starts or restarts one of the window manager's own timers (same hwnd and id: replaced).
void set_system_timer(ThreadQueue& q, const Timer& t);
void kill_system_timer(ThreadQueue& q, HWND hwnd, UINT_PTR id);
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
