// Thread queues: posting, sending across threads, retrieval, dispatch, quit and MsgWait.
#include <algorithm>
#include <unordered_map>

#include "platform/kernel/clock.h"
#include "platform/window/internal/window_internal.h"

namespace vexo {

namespace {

// Gives a thread its message queue on first use and moves messages through it. Posts append to the
// queue under its mutex and wake the owner; a send to another thread queues a shared record, and
// the sender sleeps until the owner has run it. GetMessageW and PeekMessageW share next_message,
// which runs sent work first and then looks for one message to return; DispatchMessageW hands that
// message to its window. A waiting sender keeps serving its own sent list, so two threads sending
// to each other do not deadlock.
struct QueueMap {
  std::mutex mu;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> by_thread;
};

QueueMap& queues() {
  static QueueMap* m = new QueueMap;  // used by threads during exit, never destroyed
  return *m;
}

// Ends the queue with its thread: later posts and sends fail, waiting senders are released
// with no result, and the thread's windows die.
void end_queue(const std::shared_ptr<ThreadQueue>& q) {
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard<std::mutex> lock(q->mu);
    // Set under the same lock as the swap: a sender either got in before and is released below, or
    // finds alive false and fails. None is left waiting on a list nobody reads.
    q->alive = false;
    pending.swap(q->sent);
    q->posted.clear();
    q->input.clear();
    q->timers.clear();
  }
  for (auto& s : pending) s->done.set();
  end_thread_windows(*q);
  std::lock_guard<std::mutex> lock(queues().mu);
  queues().by_thread.erase(q->thread_id);
}

// Its destructor runs at thread exit and ends the queue; q stays null in a thread that never asked
// for one.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (q) end_queue(q);
  }
};

thread_local QueueHolder t_queue;

// kRetry means the step changed or found something without yielding a message: run it again
// without sleeping.
enum class Next { kGot, kEmpty, kRetry };

bool take_matching(std::deque<MSG>& list, const MessageFilter& f, bool remove, MSG* out) {
  for (auto it = list.begin(); it != list.end();) {
    // next_message holds q.mu here, so find_window must not lock the queue. Dead entries go even
    // when remove is false.
    if (it->hwnd && !find_window(it->hwnd)) {  // for a window that died since: dropped
      it = list.erase(it);
      continue;
    }
    if (f.matches(it->hwnd, it->message)) {
      *out = *it;
      if (remove) list.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

enum class InputStep { kNone, kGot, kRaw };

// The first input message matching f, or else the first raw event before it, taken out of the
// list (it is turned into a message first, in order, since that may change where later ones
// go). Require: q.mu held.
InputStep take_input(ThreadQueue& q, const MessageFilter& f, bool remove, MSG* msg, RawInput* raw) {
  for (auto it = q.input.begin(); it != q.input.end();) {
    // A raw event ends the scan whatever the filter says, as it has no window or message to test
    // yet. It is erased even for a peek; once cooked, the next pass can step over it.
    if (it->raw) {
      *raw = std::move(*it->raw);
      q.input.erase(it);
      return InputStep::kRaw;
    }
    if (it->msg.hwnd && !find_window(it->msg.hwnd)) {
      it = q.input.erase(it);
      continue;
    }
    if (f.matches(it->msg.hwnd, it->msg.message)) {
      *msg = it->msg;
      if (remove) q.input.erase(it);
      return InputStep::kGot;
    }
    ++it;
  }
  return InputStep::kNone;
}

// Turns a raw event taken from the head of q's input into its message, put back at the head,
// or drops it. Runs with no lock held: the window manager sends messages meanwhile
// (WM_NCHITTEST, activation ...), and a loop nested in those handlers does not meet the event.
void cook_input(ThreadQueue& q, const RawInput& raw) {
  MSG made{};
  auto cook = window_manager_hooks().cook_input;
  if (!cook || !cook(q, raw, &made)) return;
  std::lock_guard<std::mutex> lock(q.mu);
  if (q.alive) q.input.push_front(InputEvent{made, std::nullopt});
}

// One step of retrieval, in the order: sent, posted, input, quit, paint, timers. The wake event
// is reset before anything is looked at, so whatever arrives during the step wakes the wait that
// may follow. kEmpty sets *wait_ms to the time until the next matching timer (INFINITE: none).
Next next_message(ThreadQueue& q, const MessageFilter& f, bool remove, MSG* out, DWORD* wait_ms) {
  q.wake.reset();
  run_sent_messages(q);
  RawInput raw;
  InputStep step;
  {
    std::lock_guard<std::mutex> lock(q.mu);
    if (take_matching(q.posted, f, remove, out)) return Next::kGot;
    step = take_input(q, f, remove, out, &raw);
    if (step == InputStep::kGot) return Next::kGot;
    // Quit is a flag, not a queued message, so matching posted messages and input come out first,
    // and the filter does not apply to it. After PostQuitMessage(3) and then a post, an unfiltered
    // loop gets the post first, then WM_QUIT with wParam 3.
    if (step == InputStep::kNone && q.quit) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, message_time(), {0, 0}};
      if (remove) q.quit = false;
      return Next::kGot;
    }
  }
  if (step == InputStep::kRaw) {
    cook_input(q, raw);
    return Next::kRetry;
  }
  // The hook is called with q.mu released, so it may lock the queue itself.
  if (auto paint = window_manager_hooks().next_paint; paint && paint(q, f, out)) return Next::kGot;
  std::lock_guard<std::mutex> lock(q.mu);
  if (take_due_timer(q, f, remove, out)) return Next::kGot;
  // Work sent since run_sent_messages above would otherwise sit unrun while PeekMessageW reports
  // an empty queue.
  if (!q.sent.empty()) return Next::kRetry;
  *wait_ms = ms_to_next_timer(q, f);
  return Next::kEmpty;
}

std::atomic<MessageWait*> g_message_wait{nullptr};

bool send_to_queue(const std::shared_ptr<ThreadQueue>& q, const std::shared_ptr<SentMessage>& s) {
  {
    std::lock_guard<std::mutex> lock(q->mu);
    if (!q->alive) return false;
    q->sent.push_back(s);
  }
  // The owner may be asleep in either of two places: wait_running_sent watches sent_wake, the
  // message loop watches wake.
  q->sent_wake.set();
  q->wake_up();
  return true;
}

// Sends to a window of another thread of this process; false on time-out or failure.
bool send_cross_thread(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp,
                       DWORD timeout_ms, LRESULT* result) {
  // Shared with the owner's list, because run_sent_messages still touches the record while the
  // sender may already be returning.
  auto s = std::make_shared<SentMessage>();
  s->hwnd = w->hwnd;
  s->msg = msg;
  s->w = wp;
  s->l = lp;
  if (!send_to_queue(w->queue, s)) return false;
  if (!wait_running_sent(s->done, timeout_ms)) {
    {
      // The owner pops under this same lock, so finding the record in the list proves it has not
      // started, and withdrawal and execution cannot both happen. The time-out thus bounds only
      // the wait for the start: with 200 ms, a handler started at 100 ms that takes 3000 ms still
      // completes the send, at about 3100 ms.
      std::lock_guard<std::mutex> lock(w->queue->mu);
      auto& sent = w->queue->sent;
      auto it = std::find(sent.begin(), sent.end(), s);
      if (it != sent.end()) {  // not taken yet: withdrawn
        sent.erase(it);
        return false;
      }
    }
    // The owner is running it right now with our parameters: wait for it to return before
    // they go away.
    wait_running_sent(s->done, INFINITE);
  }
  // Set only after the handler ran; a window that died first, or a thread that ended, releases the
  // sender without it.
  if (!s->delivered) return false;
  *result = s->result;
  return true;
}

bool send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD timeout_ms, LRESULT* result) {
  *result = 0;
  if (is_remote_window(hwnd)) {
    if (msg != WM_COPYDATA) return false;
    return ipc_send_copydata(hwnd, wp, reinterpret_cast<const COPYDATASTRUCT*>(lp), timeout_ms, result);
  }
  auto w = find_window(hwnd);
  if (!w) return false;
  // A window of the calling thread is called directly as a nested call: nothing is queued and
  // timeout_ms does not apply.
  if (w->thread_id == GetCurrentThreadId()) {
    *result = call_window(w, msg, wp, lp);
    return true;
  }
  return send_cross_thread(w, msg, wp, lp, timeout_ms, result);
}

constexpr DWORD kRemoteSendTimeoutMs = 5000;

}  // namespace

void ThreadQueue::wake_up() {
  wake.set();
  // The callers in this file release the queue's mutex before coming here, so woken may lock it.
  if (MessageWait* w = g_message_wait.load()) w->woken(*this);
}

// Only the pointer is stored, and any thread that posts may load it, so the object must outlive
// its last use. Null brings back the plain wait on q.wake.
void set_message_wait(MessageWait* w) { g_message_wait.store(w); }

// Reports no reason for returning: the caller has to look at the queue again, which is also how a
// timer that ended the wait gets noticed.
void wait_for_messages(ThreadQueue& q, DWORD timeout_ms) {
  if (auto idle = window_manager_hooks().idle) idle(q);
  if (MessageWait* w = g_message_wait.load()) {
    w->wait(q, timeout_ms);
    return;
  }
  Waitable* objects[] = {&q.wake};
  wait_for_objects(objects, 1, false, timeout_ms);
}

bool MessageFilter::matches(HWND h, UINT msg) const {
  // The handle value -1 selects only messages without a window; a null filter handle accepts both
  // kinds.
  if (hwnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    if (h != nullptr) return false;
  } else if (hwnd != nullptr && h != hwnd) {
    return false;
  }
  return (min == 0 && max == 0) || (msg >= min && msg <= max);
}

DWORD message_time() { return GetTickCount(); }

// Until a thread has called this, directly or through another function here, queue_of_thread does
// not know it and PostThreadMessageW to it fails.
std::shared_ptr<ThreadQueue> current_queue() {
  if (!t_queue.q) {
    t_queue.q = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    std::lock_guard<std::mutex> lock(queues().mu);
    queues().by_thread[t_queue.q->thread_id] = t_queue.q;
  }
  return t_queue.q;
}

std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(queues().mu);
  auto it = queues().by_thread.find(thread_id);
  return it == queues().by_thread.end() ? nullptr : it->second;
}

bool post_to_queue(const std::shared_ptr<ThreadQueue>& q, const MSG& m) {
  {
    std::lock_guard<std::mutex> lock(q->mu);
    if (!q->alive) return false;
    q->posted.push_back(m);
  }
  q->wake_up();
  return true;
}

// Uses the sent list to run task on the window's thread. The wait has no time-out, so task may
// refer to the caller's locals. False means it did not run: the window or its thread was gone.
bool run_on_window_thread(HWND hwnd, std::function<LRESULT()> task, LRESULT* result) {
  *result = 0;
  auto w = find_window(hwnd);
  if (!w) return false;
  if (w->thread_id == GetCurrentThreadId()) {
    *result = task();
    return true;
  }
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = WM_NULL;
  s->w = 0;
  s->l = 0;
  s->task = std::move(task);
  if (!send_to_queue(w->queue, s)) return false;
  wait_running_sent(s->done, INFINITE);
  if (!s->delivered) return false;
  *result = s->result;
  return true;
}

void run_sent_messages(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(q.mu);
      if (q.sent.empty()) {
        // Reset while the list is seen empty under the lock. Senders push under the lock and set
        // the event afterwards, so a later send cannot lose its wake-up.
        q.sent_wake.reset();
        return;
      }
      s = std::move(q.sent.front());
      q.sent.pop_front();
    }
    // Looked up again because the window may have died while the record was queued. The lock is
    // released by now, so the handler may post, send or retrieve messages itself.
    auto w = find_window(s->hwnd);
    if (w && w->thread_id == q.thread_id) {
      s->result = s->task ? s->task() : call_window(w, s->msg, s->w, s->l);
      s->delivered = true;
    }
    // Comes last and on both paths: the sender reads result and delivered as soon as it wakes.
    s->done.set();
  }
}

bool wait_running_sent(Waitable& done, DWORD timeout_ms) {
  auto q = current_queue();
  Clock* clk = &clock();
  const uint64_t start = clk->tick_ms();
  for (;;) {
    DWORD remaining = INFINITE;
    if (timeout_ms != INFINITE) {
      // Recomputed each round, since serving sent messages takes time too. With a 1000 ms
      // time-out, 300 ms gone leaves 700; 1200 ms gone gives 0 instead of wrapping below zero.
      uint64_t elapsed = clock().tick_ms() - start;
      remaining = elapsed >= timeout_ms ? 0 : static_cast<DWORD>(timeout_ms - elapsed);
    }
    Waitable* objects[] = {&done, &q->sent_wake};
    DWORD r = wait_for_objects(objects, 2, false, remaining);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_OBJECT_0 + 1) {
      run_sent_messages(*q);
      continue;
    }
    return false;
  }
}

}  // namespace vexo

extern "C" {

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  MSG m{hwnd, msg, w, l, vexo::message_time(), {0, 0}};
  if (hwnd == nullptr) return vexo::post_to_queue(vexo::current_queue(), m) ? TRUE : FALSE;
  auto win = vexo::find_window(hwnd);
  if (!win) return FALSE;
  return vexo::post_to_queue(win->queue, m) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM w, LPARAM l) {
  auto q = vexo::queue_of_thread(thread_id);
  if (!q) return FALSE;
  return vexo::post_to_queue(q, MSG{nullptr, msg, w, l, vexo::message_time(), {0, 0}}) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  LRESULT result = 0;
  DWORD timeout = vexo::is_remote_window(hwnd) ? vexo::kRemoteSendTimeoutMs : INFINITE;
  // The success flag is dropped, so a failed send returns 0, just like a handler that answered 0.
  vexo::send_message(hwnd, msg, w, l, timeout, &result);
  return result;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM w, LPARAM l, UINT, UINT timeout_ms,
                            DWORD_PTR* result) {
  LRESULT r = 0;
  bool ok = vexo::send_message(hwnd, msg, w, l, timeout_ms, &r);
  if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
  return ok ? 1 : 0;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (msg == nullptr) return -1;
  auto q = vexo::current_queue();
  const vexo::MessageFilter f{hwnd, min, max};
  for (;;) {
    DWORD wait_ms = INFINITE;
    vexo::Next n = vexo::next_message(*q, f, true, msg, &wait_ms);
    // Tests the message itself, so a WM_QUIT posted with PostMessageW ends the caller's loop as
    // well.
    if (n == vexo::Next::kGot) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (n == vexo::Next::kRetry) continue;
    vexo::wait_for_messages(*q, wait_ms);
  }
}

// Runs the same steps as GetMessageW but never sleeps on an empty queue. Even without PM_REMOVE it
// runs sent messages and cooks raw input; WM_QUIT counts as a found message and gives TRUE.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (msg == nullptr) return FALSE;
  auto q = vexo::current_queue();
  const vexo::MessageFilter f{hwnd, min, max};
  for (;;) {
    DWORD wait_ms = INFINITE;
    vexo::Next n = vexo::next_message(*q, f, (remove & PM_REMOVE) != 0, msg, &wait_ms);
    if (n == vexo::Next::kGot) return TRUE;
    if (n == vexo::Next::kEmpty) return FALSE;
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  if (auto translate = vexo::window_manager_hooks().translate; translate && translate(*msg)) return TRUE;
  WPARAM key = msg->wParam;
  char16_t c = 0;
  if (key >= '0' && key <= '9') {
    c = static_cast<char16_t>(key);
  } else if (key >= 'A' && key <= 'Z') {
    // Letter keys carry the capital's code: 'A' (0x41) becomes 'a' (0x61).
    c = static_cast<char16_t>(key - 'A' + 'a');
  } else if (key == 0x20 || key == 0x0D || key == 0x08 || key == 0x09 || key == 0x1B) {
    c = static_cast<char16_t>(key);
  }
  if (c != 0) {
    // Goes to the end of the posted list, so the character arrives after whatever was posted
    // before it.
    PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c, msg->lParam);
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if ((msg->message == WM_TIMER || msg->message == WM_SYSTIMER) && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // The window may have died between retrieval and dispatch; its callback is then not run.
    if (msg->hwnd && !vexo::find_window(msg->hwnd)) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  auto w = vexo::find_window(msg->hwnd);
  if (!w || w->thread_id != GetCurrentThreadId()) return 0;
  return vexo::call_window(w, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int code) {
  auto q = vexo::current_queue();
  {
    std::lock_guard<std::mutex> lock(q->mu);
    // A second call before WM_QUIT is retrieved only replaces the exit code.
    q->quit = true;
    q->quit_code = code;
  }
  q->wake_up();
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD) {
  // One slot is kept for the queue's own event, which leaves room for MAXIMUM_WAIT_OBJECTS - 1
  // handles.
  if (wait_all || count > MAXIMUM_WAIT_OBJECTS - 1 || (count > 0 && handles == nullptr)) {
    return WAIT_FAILED;
  }
  // Holds a reference to each object for the whole wait, even if its handle is closed meanwhile.
  std::shared_ptr<vexo::Waitable> owned[MAXIMUM_WAIT_OBJECTS];
  vexo::Waitable* objects[MAXIMUM_WAIT_OBJECTS + 1];
  for (DWORD i = 0; i < count; ++i) {
    owned[i] = vexo::handle_lookup_as<vexo::Waitable>(handles[i]);
    if (!owned[i]) return WAIT_FAILED;
    objects[i] = owned[i].get();
  }
  auto q = vexo::current_queue();
  objects[count] = &q->wake;
  const vexo::MessageFilter any{nullptr, 0, 0};
  vexo::Clock* clk = &vexo::clock();
  const uint64_t start = clk->tick_ms();
  auto paint_pending = vexo::window_manager_hooks().paint_pending;
  for (;;) {
    DWORD timer_ms;
    // Must precede the checks: something arriving after them sets the event again and ends the
    // wait below.
    q->wake.reset();
    if (paint_pending && paint_pending(*q)) return WAIT_OBJECT_0 + count;
    {
      std::lock_guard<std::mutex> lock(q->mu);
      timer_ms = vexo::ms_to_next_timer(*q, any);
      // Tests what the queue holds, not what is new, so a message left behind by a peek returns at
      // once. The result is the index after the handles: with two handles, WAIT_OBJECT_0 + 2.
      if (!q->posted.empty() || !q->input.empty() || !q->sent.empty() || q->quit || timer_ms == 0) {
        return WAIT_OBJECT_0 + count;
      }
    }
    if (auto idle = vexo::window_manager_hooks().idle) idle(*q);
    DWORD remaining = INFINITE;
    if (timeout_ms != INFINITE) {
      uint64_t elapsed = vexo::clock().tick_ms() - start;
      remaining = elapsed >= timeout_ms ? 0 : static_cast<DWORD>(timeout_ms - elapsed);
    }
    DWORD r = vexo::wait_for_objects(objects, count + 1, false, std::min(remaining, timer_ms));
    if (r < WAIT_OBJECT_0 + count) return r;
    // Tells the caller's time-out from a timer falling due. Timer in 40 ms, time-out 100: the wait
    // ends at 40 and the loop reports the timer as input. Timer in 100, time-out 40: WAIT_TIMEOUT.
    if (r == WAIT_TIMEOUT && remaining < timer_ms) return WAIT_TIMEOUT;
  }
}

}  // extern "C"
