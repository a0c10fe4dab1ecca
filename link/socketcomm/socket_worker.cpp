#include "link/socketcomm/socket_worker.h"

#include <poll.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "base/memoryfactory/vexo_log.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_texts.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"

std::atomic<int64_t> _uploadBytes{0};
std::atomic<int64_t> _downloadBytes{0};

namespace {

constexpr uint16_t kPassStart = 100;       // the first pass checks the link
constexpr uint16_t kPassesPerCheck = 10;   // the check runs when the counter passes this
constexpr uint16_t kMinuteNone = 200;      // no minute remembered yet
constexpr uint16_t kMinuteForce = 100;     // a heartbeat goes out on the next pass
constexpr int kFailuresPerRequest = 3;     // failed checks per WM_VEXO_RECONNECT_REQUEST
constexpr int32_t kReconnectCredit = 3;
constexpr UINT kReconnectSendSliceMs = 100;  // the stop event is tested between slices
constexpr int kIdleWaitMs = 1;
constexpr size_t kLogonCopies = 8;
constexpr size_t kNoticeCopies = 16;

std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<uint32_t> g_retryMs{3000};

// The worker started last and its stop event, owned by the controlling thread. The worker holds
// the stop event too: one left running by vexoSocketExit still finds it set.
struct Control {
  std::mutex lock;
  HANDLE thread = nullptr;
  vexo::SharedHandle stop;
  vexoSocket* socket = nullptr;
};
Control& control() {
  static Control* c = new Control;
  return *c;
}

// Copies of the log-on answers of the re-log-ons, owned by the library so that a posted
// pointer stays readable after the thread ends; a copy is reused only kLogonCopies re-log-ons
// later.
struct LogonCopies {
  alignas(8) char slot[kLogonCopies][vexo::kUserLogonLongAnswerSize];
  std::atomic<size_t> next{0};
};
LogonCopies& logon_copies() {
  static LogonCopies* c = new LogonCopies{};
  return *c;
}

// Copies of the status texts posted with WM_VEXO_STATUS_NOTICE, owned by the library like the
// log-on answers: a notice the window never handles (or one still queued when the window goes)
// leaves nothing behind, and a copy is reused only kNoticeCopies notices later.
struct NoticeCopies {
  char16_t slot[kNoticeCopies][kSocketStatusTextChars];
  std::atomic<size_t> next{0};
};
NoticeCopies& notice_copies() {
  static NoticeCopies* c = new NoticeCopies{};
  return *c;
}

struct WorkerArgs {
  vexoSocket* socket;
  vexo::SharedHandle stop;
};

bool stop_set(HANDLE stop) { return WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }

// Waits the retry delay unless told to stop.
void retry_wait(HANDLE stop) { WaitForSingleObject(stop, g_retryMs.load()); }

void post_main(UINT message, WPARAM w, LPARAM l) {
  HWND main = g_mainWindow.load();
  if (main != nullptr) PostMessageW(main, message, w, l);
}

// Writes the status text into the socket and posts the library's copy of it to the main window.
void notice(vexoSocket& socket, uint32_t code, const std::u16string& text) {
  const size_t chars = std::min<size_t>(text.size(), kSocketStatusTextChars - 1);
  std::memcpy(socket.m_statusText, text.data(), chars * sizeof(char16_t));
  socket.m_statusText[chars] = u'\0';
  NoticeCopies& copies = notice_copies();
  char16_t* copy = copies.slot[copies.next.fetch_add(1) % kNoticeCopies];
  std::memcpy(copy, socket.m_statusText, (chars + 1) * sizeof(char16_t));
  post_main(WM_VEXO_STATUS_NOTICE, code, reinterpret_cast<LPARAM>(copy));
}

std::u16string error_text(unsigned code) {
  char16_t buffer[kServerErrorTextChars] = {};
  return GetServerErrorText(code, buffer);
}

// Sends the reconnect request and waits for its handler, unless the worker is told to stop.
void send_reconnect_request(vexoSocket& socket, HANDLE stop) {
  for (;;) {
    HWND main = g_mainWindow.load();
    if (main == nullptr || !IsWindow(main) || stop_set(stop)) return;
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(main, WM_VEXO_RECONNECT_REQUEST, reinterpret_cast<WPARAM>(&socket), 0,
                            SMTO_NORMAL, kReconnectSendSliceMs, &result)) {
      return;
    }
  }
}

// State of the link check that lives across passes.
struct LinkState {
  bool up = true;     // the link was up at the last check (the lost notice goes out once)
  int failures = 0;   // failed checks since the last reconnect request
};

enum class Step { go_on, end_pass, end_thread };

// Logs on again after a reconnect with the record kept in the socket.
Step relogon(vexoSocket& socket, LinkState& state, uint16_t& minute, HANDLE stop) {
  tagUserLogonRequest logon = socket.get_logon();
  const bool long_type = logon.logon_type == vexo::kLogonTypeLong;
  unsigned long command = long_type ? static_cast<unsigned long>(cmd_userlogon_long)
                                     : static_cast<unsigned long>(cmd_userlogon);
  const unsigned long expected = long_type ? vexo::kUserLogonLongAnswerSize : sizeof(tagUserLogonAnswer);
  unsigned long answer_length = 0;
  char* answer = socket.send_command(command, &logon, sizeof logon, expected, answer_length, nullptr);
  if (answer == nullptr) {
    notice(socket, VEXO_STATUS_LINK_LOST, u" 用户重新登录失败，没有返回通讯包");
    state.up = false;
    retry_wait(stop);
    return Step::end_pass;
  }
  int32_t code = 0;
  std::memcpy(&code, answer, sizeof code);
  if (code != 0) {
    socket.close();
    notice(socket, VEXO_STATUS_LOGIN_RESULT,
           vexo::format(u" 用户重新登录失败，%s", error_text(static_cast<unsigned>(code)).c_str()));
    return Step::end_thread;
  }
  LogonCopies& copies = logon_copies();
  char* copy = copies.slot[copies.next.fetch_add(1) % kLogonCopies];
  std::memcpy(copy, answer, expected);
  post_main(WM_VEXO_RELOGIN_DONE, reinterpret_cast<WPARAM>(copy), 0);
  notice(socket, VEXO_STATUS_LOGIN_RESULT, u"用户重新登录成功。");
  post_main(WM_VEXO_RESUBSCRIBE_QUOTES, 0, reinterpret_cast<LPARAM>(copy));
  post_main(WM_VEXO_RESUBSCRIBE_ORDER_RETURNS, 0, 0);
  minute = kMinuteForce;
  state.up = true;
  state.failures = 0;
  socket.continue_connect(false);
  socket.m_reconnectCredit.store(kReconnectCredit);
  return Step::go_on;
}

// The link check: reconnection, re-log-on and their notices.
Step check_link(vexoSocket& socket, LinkState& state, uint16_t& minute, HANDLE stop) {
  int reconnected = 0;
  const int ok = socket.check_connect(reconnected);
  if ((!ok || reconnected) && state.up) {
    notice(socket, VEXO_STATUS_LINK_LOST, error_text(vexo::kServerErrorLinkLost));
    state.up = false;
  }
  if (!ok) {
    retry_wait(stop);
    if (socket.m_autoconnect.load() || socket.m_continueConnect.load()) {
      if (++state.failures >= kFailuresPerRequest) {
        state.failures = 0;
        send_reconnect_request(socket, stop);
      }
    }
    // The terminal may take the credit meanwhile (the user declined to reconnect): a credit it
    // set to 0 stays 0.
    int32_t credit = socket.m_reconnectCredit.load();
    while (credit != 0 && !socket.m_reconnectCredit.compare_exchange_weak(credit, credit - 1)) {}
    return Step::end_pass;
  }
  if (!reconnected) return Step::go_on;
  return relogon(socket, state, minute, stop);
}

void forced_offline(vexoSocket& socket) {
  socket.close();
  socket.m_offline.store(1);
  notice(socket, VEXO_STATUS_LINK_LOST, error_text(vexo::kServerErrorForcedOffline));
}

// Waits up to 1 ms for incoming data (nothing to send).
void idle_wait(vexoSocket& socket) {
  if (socket.m_socket < 0) return;
  pollfd entry{socket.m_socket, POLLIN, 0};
  poll(&entry, 1, kIdleWaitMs);
}

void trace_sent(uint32_t command, uint32_t length) {
  char16_t name[kCommandNameChars] = {};
  GetCommandName(command, name);
  OutputDebugStringW(vexo::format(u"post_command-%s,%d\r\n", name, static_cast<int>(length)).c_str());
}

DWORD SocketWorker(LPVOID parameter) {
  const WorkerArgs args = std::move(*static_cast<WorkerArgs*>(parameter));
  delete static_cast<WorkerArgs*>(parameter);
  vexoSocket& socket = *args.socket;
  const HANDLE stop = args.stop.get();
  uint16_t pass = kPassStart;
  uint16_t minute = kMinuteNone;
  SYSTEMTIME sampled{};
  LinkState state;
  for (;;) {
    if (stop_set(stop)) break;
    if (++pass > kPassesPerCheck) {
      GetLocalTime(&sampled);
      Step step = check_link(socket, state, minute, stop);
      if (step == Step::end_thread) break;
      if (step == Step::end_pass) continue;
      pass = 0;
    }

    unsigned long command = 0;
    unsigned long length = 0;
    HWND reply = nullptr;
    int broken = 0;
    char* body = socket.check_remote_data(command, length, reply, broken);
    if (body != nullptr) {
      _downloadBytes.fetch_add(static_cast<int64_t>(length));
      if (command == 0) {
        forced_offline(socket);
        break;
      }
      vexo::deliver_answer(g_mainWindow.load(), static_cast<uint32_t>(command), body,
                           static_cast<uint32_t>(length), reply);
    }
    if (broken) {
      pass = kPassStart;
      continue;
    }

    vexo::RequestNode* node = nullptr;
    if (minute == kMinuteNone) minute = sampled.wMinute;
    if (minute == sampled.wMinute) {
      node = vexo::request_pop_front();
      if (node == nullptr) {
        idle_wait(socket);
        continue;
      }
    } else {
      minute = sampled.wMinute;
      const uint8_t zero[4] = {};
      node = vexo::make_request(cmd_activeping, zero, sizeof zero, nullptr);
      if (node == nullptr) continue;
    }
    if (socket.post_command(node->command, node->body(), node->length, node->window) == 1) {
      _uploadBytes.fetch_add(node->length);
      trace_sent(node->command, node->length);
      vexo::release_request(node);
    } else {
      pass = kPassStart;
      vexo::request_push_front(node);
    }
  }
  socket.close();
  OutputDebugStringW(u" socket 正常关闭\n");
  return 0;
}

}  // namespace

void vexoMainFrameSocketComm(HWND window) { g_mainWindow.store(window); }

int vexoSocketInit(vexoSocket* socket) {
  if (socket == nullptr) return 0;
  Control& c = control();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.thread != nullptr) {
    if (WaitForSingleObject(c.thread, 0) != WAIT_OBJECT_0) return 0;
    // The last worker ended by itself (forced off-line, refused re-log-on).
    CloseHandle(c.thread);
    c.thread = nullptr;
    c.stop.reset();
  }
  vexo::SharedHandle stop = vexo::share_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (stop == nullptr) return 0;
  socket->resume();
  auto* args = new WorkerArgs{socket, stop};
  HANDLE thread = CreateThread(nullptr, 0, SocketWorker, args, 0, nullptr);
  if (thread == nullptr) {
    delete args;
    return 0;
  }
  c.thread = thread;
  c.stop = std::move(stop);
  c.socket = socket;
  return 1;
}

bool vexoSocketExit() {
  Control& c = control();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.thread == nullptr) return true;
  SetEvent(c.stop.get());
  c.socket->interrupt();
  // A thread left running keeps the socket shut and its stop event set, and ends at its next
  // check; one that ended gives the socket back for a new log-on.
  const bool ended = vexo::stop_thread(c.thread, c.stop.get(), kSocketExitWaitMs, "SocketWorker");
  if (ended) c.socket->resume();
  CloseHandle(c.thread);
  c.thread = nullptr;
  c.stop.reset();
  c.socket = nullptr;
  return ended;
}

namespace vexo {

void set_link_retry_delay(uint32_t ms) { g_retryMs.store(ms); }

}  // namespace vexo
