// The link thread end to end: requests through the queue (order and flags), answers routed to
// windows with their length, the reconnection and re-log-on against tools/simserver with the
// main window's messages in order and the heartbeat after them, the ends of the thread (refused
// re-log-on, forced off-line) and vexoSocketExit while the thread is blocked.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/memoryfactory/vexo_memory.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "link_peers.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/wait_probe.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"

namespace {

using linktest::conn_info;

// What a test window saw, in order.
struct Seen {
  UINT message = 0;
  WPARAM code = 0;          // wParam of a notice, command of an answer
  std::u16string text;      // notice text
  int32_t error = -1;       // error code of a log-on answer
  int32_t length = -2;      // recorded length of an answer
  std::string body;         // answer body
  uint8_t offline = 0;      // the socket's forced-off-line flag when a notice was handled
};

vexoSocket* g_watched = nullptr;  // the socket whose flag the notices read (test thread only)
// What the main window's handler of WM_VEXO_RECONNECT_REQUEST does (test thread only).
std::function<void(vexoSocket*)> g_on_reconnect_request;

LRESULT record(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  auto* seen = reinterpret_cast<std::vector<Seen>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  Seen s;
  s.message = msg;
  switch (msg) {
    case WM_VEXO_STATUS_NOTICE: {
      void* block = reinterpret_cast<void*>(l);
      s.code = w;
      s.text = static_cast<const char16_t*>(block);
      s.offline = g_watched ? g_watched->m_offline.load() : 0;
      break;
    }
    case WM_VEXO_RELOGIN_DONE:
      std::memcpy(&s.error, reinterpret_cast<const void*>(w), sizeof s.error);
      break;
    case WM_VEXO_RESUBSCRIBE_QUOTES:
      std::memcpy(&s.error, reinterpret_cast<const void*>(l), sizeof s.error);
      break;
    case WM_VEXO_RESUBSCRIBE_ORDER_RETURNS:
      break;
    case WM_VEXO_RECONNECT_REQUEST:
      if (g_on_reconnect_request) g_on_reconnect_request(reinterpret_cast<vexoSocket*>(w));
      break;
    case WM_VEXO_SOCKET_ANSWER: {
      void* block = reinterpret_cast<void*>(l);
      s.code = w;
      s.length = vexoSocketAnswerLength(block);
      if (s.length > 0) s.body.assign(static_cast<const char*>(block), static_cast<size_t>(s.length));
      vexoSocketAnswerRelease(block);
      EXPECT_EQ(block, nullptr);
      break;
    }
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
  if (seen) seen->push_back(std::move(s));
  return 0;
}

// A window of the test thread that records what it is sent.
class TestWindow {
 public:
  TestWindow() {
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = record;
      wc.lpszClassName = u"vexoLinkTestWnd";
      return RegisterClassW(&wc);
    }();
    EXPECT_NE(atom, 0);
    hwnd_ = CreateWindowExW(0, u"vexoLinkTestWnd", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen_));
  }
  ~TestWindow() { destroy(); }
  void destroy() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  HWND hwnd() const { return hwnd_; }
  uint32_t value() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)); }
  const std::vector<Seen>& seen() const { return seen_; }
  // What it saw apart from answers (the notices and the re-log-on messages).
  std::vector<Seen> link_messages() const {
    std::vector<Seen> out;
    for (const Seen& s : seen_) {
      if (s.message != WM_VEXO_SOCKET_ANSWER) out.push_back(s);
    }
    return out;
  }
  int answers(uint32_t command) const {
    int n = 0;
    for (const Seen& s : seen_) n += s.message == WM_VEXO_SOCKET_ANSWER && s.code == command;
    return n;
  }

 private:
  HWND hwnd_ = nullptr;
  std::vector<Seen> seen_;
};

// Runs the test thread's messages until `done` holds (at most the test patience).
template <class Pred>
bool pump_until(Pred done) {
  return vexo::testing::wait_until([&] {
    vexo::testing::run_until_idle();
    return done();
  });
}

// The retry delay of the tests (ms of the platform clock); unlike the worker's 100 ms slices of
// its reconnect request, so that a retry wait is known by the time it is due.
constexpr uint32_t kRetryMs = 250;

// On a virtual clock: waits until a thread (the link thread) has begun a retry wait at the
// current time, or `done` holds; true when the retry wait was found.
template <class Pred>
bool retry_wait_begun(Pred done) {
  const uint64_t due = vexo::clock().tick_ms() + kRetryMs;
  pump_until([&] { return vexo::timed_waits_due_at(due) > 0 || done(); });
  return vexo::timed_waits_due_at(due) > 0;
}

constexpr char16_t kWorkerEnded[] = u" socket 正常关闭\n";

// Collects the debug output (the worker's trace and its closing line).
class DebugLines {
 public:
  DebugLines() {
    old_ = vexo::set_debug_sink([this](std::string_view text) {
      std::lock_guard<std::mutex> hold(lock_);
      lines_.emplace_back(text);
    });
  }
  ~DebugLines() { vexo::set_debug_sink(old_); }
  bool has(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& line : lines_) {
      if (line == text) return true;
    }
    return false;
  }
  bool worker_ended() { return has(*vexo::u16_to_utf8(kWorkerEnded)); }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
  vexo::DebugSink old_;
};

// One frame as a peer reads it.
struct PeerFrame {
  uint32_t command = 0;
  uint32_t reply_hwnd = 0;
  std::string body;
  bool ok = false;
};

// The next frame that is not a heartbeat (the worker sends one whenever the minute changes).
PeerFrame read_request(int fd);

PeerFrame read_frame(int fd) {
  PeerFrame f;
  std::string head = linktest::read_bytes(fd, sizeof(tagNetPacketHead));
  if (head.size() != sizeof(tagNetPacketHead)) return f;
  tagNetPacketHead h;
  std::memcpy(&h, head.data(), sizeof h);
  f.command = h.command;
  f.reply_hwnd = h.reply_hwnd;
  std::string wire = linktest::read_bytes(fd, h.packed_len ? h.packed_len : h.data_len);
  if (h.packed_len == 0) {
    f.body = wire;
  } else {
    f.body.assign(h.data_len, '\0');
    uLongf size = h.data_len;
    if (uncompress(reinterpret_cast<Bytef*>(f.body.data()), &size,
                   reinterpret_cast<const Bytef*>(wire.data()), wire.size()) != Z_OK || size != h.data_len) {
      return f;
    }
  }
  f.ok = true;
  return f;
}

PeerFrame read_request(int fd) {
  for (;;) {
    PeerFrame f = read_frame(fd);
    if (!f.ok || f.command != cmd_activeping) return f;
  }
}

std::string frame(uint32_t command, const std::string& body, uint32_t reply_hwnd) {
  tagNetPacketHead h{command, static_cast<uint32_t>(body.size()), 0, reply_hwnd};
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  return bytes + body;
}

// A link thread stopped while a send failed has put the node back at the head of the
// library-wide queue, as every failed request goes back (a heartbeat too, such as the one due
// right after a re-log-on); the next case's thread would send it first. Each case starts with
// the queue empty. No link thread runs while it is emptied.
void empty_request_queue() {
  while (vexo::RequestNode* node = vexo::request_pop_front()) vexo::release_request(node);
}

class LinkWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    empty_request_queue();
    vexo::set_link_retry_delay(kRetryMs);
    vexoMainFrameSocketComm(main_.hwnd());
    g_watched = &socket_;
  }
  void TearDown() override {
    vexoSocketExit();
    empty_request_queue();
    vexo::testing::run_until_idle();
    vexoMainFrameSocketComm(nullptr);
    g_watched = nullptr;
    vexo::set_link_retry_delay(3000);
  }
  bool connect_to(uint16_t port) {
    tagNetConnInfo info = conn_info(PROXY_NONE, port);
    return socket_.connect_server(&info) == 1;
  }
  // Logs on as the terminal does before it starts the link thread.
  bool log_on(uint16_t port) {
    if (!connect_to(port)) return false;
    socket_.set_logon(linktest::logon_record(vexo::testing::kDemoUser, vexo::testing::kDemoDigest));
    tagUserLogonRequest logon = socket_.get_logon();
    logon.logon_type = vexo::kLogonTypeTerminal;
    socket_.set_logon(logon);
    unsigned long command = cmd_userlogon;
    unsigned long length = 0;
    char* answer = socket_.send_command(command, &logon, sizeof logon, sizeof(tagUserLogonAnswer), length, nullptr);
    int32_t code = -1;
    if (answer != nullptr) std::memcpy(&code, answer, sizeof code);
    return code == 0;
  }

  DebugLines debug_;
  TestWindow main_;
  vexoSocket socket_;
};

// Requests queued before the worker runs go out in queue order: flag 1 replaces the unsent
// requests of the same command and window, flag 0x10 puts a request in front.
TEST_F(LinkWorker, QueueFlagsDecideWhatGoesOutAndInWhichOrder) {
  TestWindow a, b;
  std::vector<PeerFrame> got;
  linktest::ScriptedPeer peer([&got](int fd) {
    for (int i = 0; i < 5; ++i) got.push_back(read_request(fd));
  });
  struct Step {
    HWND window;
    uint32_t command;
    const char* body;
    int32_t flags;
  } steps[] = {
      {a.hwnd(), cmd_historydata, "1", 0},
      {a.hwnd(), cmd_historydata, "2", 0},
      {a.hwnd(), cmd_minutedata, "3", 0},
      {a.hwnd(), cmd_historydata, "4", kSocketRequestReplace},   // replaces 1 and 2
      {a.hwnd(), cmd_marketdata, "5", kSocketRequestFront},
      {a.hwnd(), cmd_marketdata, "6", kSocketRequestFront},      // newest first
      {b.hwnd(), cmd_minutedata, "7", kSocketRequestReplace},    // another window: 3 stays
  };
  for (const Step& s : steps) {
    ASSERT_EQ(vexoSocketRequest(s.window, s.command, s.body, 1, s.flags), 1);
  }
  ASSERT_TRUE(connect_to(peer.port()));
  ASSERT_EQ(vexoSocketInit(&socket_), 1);
  peer.join();
  std::vector<std::string> order;
  for (const PeerFrame& f : got) {
    ASSERT_TRUE(f.ok);
    order.push_back(f.body);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"6", "5", "3", "4", "7"}));
  EXPECT_EQ(got[0].reply_hwnd, a.value());
  EXPECT_EQ(got[4].reply_hwnd, b.value());
  EXPECT_EQ(got[4].command, static_cast<uint32_t>(cmd_minutedata));
}

// Answers go to the window that asked, with their length; an answer for a destroyed window
// goes back to the pool; one naming a window that never asked, or naming no window while no
// main window is set, is dropped.
TEST_F(LinkWorker, AnswersReachOnlyWindowsThatAskedAndDeadOnesCostNoBlock) {
  TestWindow asker, gone, stranger;
  const uint32_t stranger_value = stranger.value();
  std::atomic<bool> finish{false};
  linktest::ScriptedPeer peer([&](int fd) {
    for (int i = 0; i < 3; ++i) {
      PeerFrame f = read_request(fd);
      if (!f.ok) return;
      if (i == 2) {
        linktest::send_bytes(fd, frame(cmd_historydata, "pushed", stranger_value));
        linktest::send_bytes(fd, frame(cmd_marketdata_nohwnd, "for the main window", 0));
      }
      linktest::send_bytes(fd, frame(f.command, "answer " + f.body, f.reply_hwnd));
    }
    // The link stays up until the test has counted.
    vexo::testing::wait_until([&] { return finish.load(); });
  });
  ASSERT_TRUE(connect_to(peer.port()));
  ASSERT_EQ(vexoSocketInit(&socket_), 1);

  // Warm up: the work buffers reach their size.
  ASSERT_EQ(vexoSocketRequest(asker.hwnd(), cmd_historydata, "w", 1, 0), 1);
  ASSERT_TRUE(pump_until([&] { return asker.answers(cmd_historydata) == 1; }));
  const int64_t blocks = vexo_memory_blocks_in_use();

  ASSERT_EQ(vexoSocketRequest(gone.hwnd(), cmd_historydata, "g", 1, 0), 1);
  gone.destroy();
  vexoMainFrameSocketComm(nullptr);  // an answer without a window then has nowhere to go
  ASSERT_EQ(vexoSocketRequest(asker.hwnd(), cmd_minutedata, "abc", 3, 0), 1);
  // The link thread handles the frames in the order they came: once the last answer is here,
  // the one for the destroyed window and the two nobody asked for have been dealt with.
  ASSERT_TRUE(pump_until([&] { return asker.answers(cmd_minutedata) == 1; }));
  const int64_t blocks_after = vexo_memory_blocks_in_use();
  finish = true;

  const Seen& last = asker.seen().back();
  EXPECT_EQ(last.length, 10);
  EXPECT_EQ(last.body, "answer abc");
  EXPECT_EQ(asker.seen().size(), 2u);
  EXPECT_TRUE(stranger.seen().empty()) << "a window that never asked got an answer";
  EXPECT_TRUE(main_.seen().empty());
  EXPECT_EQ(blocks_after, blocks) << "an answer's block was not returned";
}

// The server drops the link: the main window hears of the loss, the re-log-on and the
// resubscriptions in this order, and a heartbeat reaches the server right after.
TEST_F(LinkWorker, DroppedLinkReconnectsLogsOnAgainAndSendsAHeartbeat) {
  linktest::SimServer server;
  ASSERT_NE(server.port(), 0);
  ASSERT_TRUE(log_on(server.port()));
  ASSERT_EQ(vexoSocketInit(&socket_), 1);
  const int64_t uploaded = _uploadBytes.load();
  ASSERT_EQ(server.control("drop"), "ok drop 1");

  ASSERT_TRUE(pump_until([&] { return main_.link_messages().size() >= 5; }));
  // The heartbeat is answered to the main window (no window in its header).
  ASSERT_TRUE(pump_until([&] { return main_.answers(cmd_activeping) >= 1; }))
      << "no heartbeat answer after the re-log-on";
  std::vector<Seen> seen = main_.link_messages();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].message, WM_VEXO_STATUS_NOTICE);
  EXPECT_EQ(seen[0].code, static_cast<WPARAM>(VEXO_STATUS_LINK_LOST));
  EXPECT_EQ(seen[0].text, u"连接中断，请检查网络设置！");
  EXPECT_EQ(seen[1].message, WM_VEXO_RELOGIN_DONE);
  EXPECT_EQ(seen[1].error, 0);
  EXPECT_EQ(seen[2].message, WM_VEXO_STATUS_NOTICE);
  EXPECT_EQ(seen[2].code, static_cast<WPARAM>(VEXO_STATUS_LOGIN_RESULT));
  EXPECT_EQ(seen[2].text, u"用户重新登录成功。");
  EXPECT_EQ(seen[3].message, WM_VEXO_RESUBSCRIBE_QUOTES);
  EXPECT_EQ(seen[3].error, 0);
  EXPECT_EQ(seen[4].message, WM_VEXO_RESUBSCRIBE_ORDER_RETURNS);
  EXPECT_GE(_uploadBytes.load() - uploaded, 4);
  EXPECT_EQ(server.control("connections"), "ok connections 1");
  EXPECT_EQ(socket_.m_reconnectCredit.load(), 3);
}

// The status notices are the link's own copies: a main window that reads them and frees
// nothing (as every window but the test's does) leaves no pool block behind, neither for the
// lost link nor for the re-log-on, and each text stays readable when the message is handled.
TEST_F(LinkWorker, StatusNoticesLeaveNothingForTheWindowToFree) {
  vexo::testing::ScopedVirtualClock clock;
  tagNetConnInfo closed = conn_info(PROXY_NONE, vexo::testing::free_port());
  socket_.set_info(&closed);
  const int64_t blocks = vexo_memory_blocks_in_use();
  ASSERT_EQ(vexoSocketInit(&socket_), 1);
  ASSERT_TRUE(retry_wait_begun([] { return false; }));
  vexoSocketExit();
  vexo::testing::run_until_idle();
  std::vector<Seen> seen = main_.link_messages();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].message, WM_VEXO_STATUS_NOTICE);
  EXPECT_EQ(seen[0].text, u"连接中断，请检查网络设置！");
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
}

// A link that cannot reconnect asks the main window every third failed check; the settings its
// handler stores are used by the next reconnect. With autoconnect off and no credit left the
// link does not try at all until the user agrees (continue-connect). The retry waits run on a
// virtual clock that moves one retry delay each time the link thread has begun its wait, so the
// test counts the failed checks.
TEST_F(LinkWorker, ReconnectRequestAndContinueConnectSteerTheReconnection) {
  vexo::testing::ScopedVirtualClock clock;
  linktest::SimServer server;
  ASSERT_NE(server.port(), 0);
  tagNetConnInfo good = conn_info(PROXY_NONE, server.port());
  tagNetConnInfo closed = conn_info(PROXY_NONE, vexo::testing::free_port());
  tagUserLogonRequest logon = linktest::logon_record(vexo::testing::kDemoUser, vexo::testing::kDemoDigest);
  logon.logon_type = vexo::kLogonTypeTerminal;
  const std::vector<UINT> relogon = {WM_VEXO_RELOGIN_DONE, WM_VEXO_STATUS_NOTICE,
                                     WM_VEXO_RESUBSCRIBE_QUOTES, WM_VEXO_RESUBSCRIBE_ORDER_RETURNS};
  auto messages = [this] {
    std::vector<UINT> out;
    for (const Seen& s : main_.link_messages()) out.push_back(s.message);
    return out;
  };

  // Autoconnect on: three failed checks, then the request; its handler points at the server.
  socket_.set_info(&closed);
  socket_.set_logon(logon);
  int requests = 0;
  g_on_reconnect_request = [&](vexoSocket* socket) {
    ++requests;
    socket->set_info(&good);
  };
  ASSERT_EQ(vexoSocketInit(&socket_), 1);
  int failed_checks = 0;
  while (requests == 0 && retry_wait_begun([&] { return requests != 0; })) {
    ++failed_checks;
    clock.advance(kRetryMs);
  }
  EXPECT_EQ(failed_checks, 3) << "the request comes after the third failed check";
  ASSERT_TRUE(pump_until([&] { return main_.link_messages().size() >= 6; }));
  std::vector<UINT> expected = {WM_VEXO_STATUS_NOTICE, WM_VEXO_RECONNECT_REQUEST};
  expected.insert(expected.end(), relogon.begin(), relogon.end());
  EXPECT_EQ(messages(), expected);
  EXPECT_EQ(requests, 1);
  vexoSocketExit();
  vexo::testing::run_until_idle();
  // The server sees the closed connection in its own time; the count below must start from none.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return server.control("connections") == "ok connections 0"; }));

  // Autoconnect off, no credit: no attempt and no request until continue-connect, however many
  // checks pass.
  TestWindow quiet;
  vexoMainFrameSocketComm(quiet.hwnd());
  socket_.close();
  socket_.set_autoconnect(false);
  socket_.m_reconnectCredit.store(0);
  ASSERT_EQ(vexoSocketInit(&socket_), 1);
  for (int check = 0; check < 5; ++check) {
    ASSERT_TRUE(retry_wait_begun([] { return false; })) << "check " << check;
    clock.advance(kRetryMs);
  }
  ASSERT_TRUE(retry_wait_begun([] { return false; }));
  vexo::testing::run_until_idle();
  ASSERT_EQ(quiet.link_messages().size(), 1u);  // the lost-link notice, nothing more
  EXPECT_EQ(server.control("connections"), "ok connections 0");
  socket_.continue_connect(true);
  clock.advance(kRetryMs);
  ASSERT_TRUE(pump_until([&] { return quiet.link_messages().size() >= 5; }));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(socket_.m_continueConnect.load(), 0) << "cleared by the successful re-log-on";
  EXPECT_EQ(socket_.m_reconnectCredit.load(), 3);
  g_on_reconnect_request = nullptr;
  // The link thread reads the clock until it ends: end it before the virtual clock goes.
  vexoSocketExit();
}

// With the queue empty and the link up, one heartbeat goes out after each change of the local
// minute (a virtual clock moves the minute), and nothing else. A request queued after each step
// marks how far the thread has got: what it sent before the marker is all it sent until then.
TEST_F(LinkWorker, AHeartbeatGoesOutWhenTheLocalMinuteChanges) {
  vexo::testing::ScopedVirtualClock clock;
  TestWindow marker_window;
  std::mutex lock;
  std::vector<PeerFrame> got;
  std::atomic<bool> finish{false};
  linktest::ScriptedPeer peer([&](int fd) {
    while (!finish.load()) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 20) != 1) continue;
      PeerFrame f = read_frame(fd);
      if (!f.ok) return;
      std::lock_guard<std::mutex> hold(lock);
      got.push_back(f);
    }
  });
  auto frames = [&] {
    std::lock_guard<std::mutex> hold(lock);
    return got;
  };
  // Queues a marker and returns the commands sent up to and including it.
  auto sent_until_marker = [&](const std::string& name) {
    const size_t before = frames().size();
    EXPECT_EQ(vexoSocketRequest(marker_window.hwnd(), cmd_historydata, name.data(), static_cast<int32_t>(name.size()), 0), 1);
    EXPECT_TRUE(vexo::testing::wait_until([&] {
      const std::vector<PeerFrame> now = frames();
      return now.size() > before && now.back().body == name;
    })) << "the marker " << name << " did not come";
    std::vector<uint32_t> commands;
    for (const PeerFrame& f : frames()) commands.push_back(f.command);
    return commands;
  };
  ASSERT_TRUE(connect_to(peer.port()));
  ASSERT_EQ(vexoSocketInit(&socket_), 1);
  EXPECT_EQ(sent_until_marker("m0"), (std::vector<uint32_t>{cmd_historydata})) << "sent something within the minute";
  for (size_t minute = 1; minute <= 2; ++minute) {
    SCOPED_TRACE(minute);
    const size_t before = frames().size();
    clock.advance(60 * 1000);
    ASSERT_TRUE(vexo::testing::wait_until([&] { return frames().size() > before; })) << "no heartbeat";
    const PeerFrame heartbeat = frames().back();
    EXPECT_EQ(heartbeat.command, static_cast<uint32_t>(cmd_activeping));
    EXPECT_EQ(heartbeat.body, std::string(4, '\0'));
    EXPECT_EQ(heartbeat.reply_hwnd, 0u);
    const std::vector<uint32_t> sent = sent_until_marker("m" + std::to_string(minute));
    ASSERT_EQ(sent.size(), before + 2) << "more than one heartbeat";
  }
  finish = true;
  vexoSocketExit();
}

// The two ends of the thread: a refused re-log-on and a forced off-line, each with its notice.
TEST_F(LinkWorker, RefusedReLogOnAndForcedOfflineEndTheThread) {
  struct Case {
    const char* what;
    std::vector<std::string> controls;
    std::vector<std::pair<WPARAM, std::u16string>> notices;
    uint8_t offline;
  } cases[] = {
      {"refused re-log-on",
       {"refuse 6", "drop"},
       {{VEXO_STATUS_LINK_LOST, u"连接中断，请检查网络设置！"},
        {VEXO_STATUS_LOGIN_RESULT, u" 用户重新登录失败，您的帐号被禁用，请联系客服！"}},
       0},
      {"forced off-line", {"offline"}, {{VEXO_STATUS_LINK_LOST, u"您被迫下线，请重新登录！"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow main;
    vexoMainFrameSocketComm(main.hwnd());
    DebugLines debug;
    vexoSocket socket;
    g_watched = &socket;
    linktest::SimServer server;
    ASSERT_NE(server.port(), 0);
    tagNetConnInfo info = conn_info(PROXY_NONE, server.port());
    ASSERT_EQ(socket.connect_server(&info), 1);
    tagUserLogonRequest logon = linktest::logon_record(vexo::testing::kDemoUser, vexo::testing::kDemoDigest);
    logon.logon_type = vexo::kLogonTypeTerminal;
    socket.set_logon(logon);
    unsigned long command = cmd_userlogon, length = 0;
    ASSERT_NE(socket.send_command(command, &logon, sizeof logon, sizeof(tagUserLogonAnswer), length, nullptr), nullptr);
    ASSERT_EQ(vexoSocketInit(&socket), 1);
    for (const std::string& line : c.controls) ASSERT_EQ(server.control(line).rfind("ok", 0), 0u) << line;

    ASSERT_TRUE(pump_until([&] { return debug.worker_ended(); })) << "the thread did not end";
    vexo::testing::run_until_idle();
    std::vector<Seen> seen = main.link_messages();
    ASSERT_EQ(seen.size(), c.notices.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].message, WM_VEXO_STATUS_NOTICE);
      EXPECT_EQ(seen[i].code, c.notices[i].first);
      EXPECT_EQ(seen[i].text, c.notices[i].second);
    }
    EXPECT_EQ(seen.back().offline, c.offline) << "the flag is set before the notice";
    EXPECT_EQ(socket.m_socket, -1);
    vexoSocketExit();
    vexo::testing::run_until_idle();
    vexoMainFrameSocketComm(main_.hwnd());
    g_watched = &socket_;
  }
}

// A listening socket whose accept queue is full: a connect to it stays pending.
class FullListener {
 public:
  FullListener() {
    if (!listener_.ok()) return;
    // Fill the queue until a connect stays pending.
    for (int i = 0; i < 8 && !blocked_; ++i) {
      const int fd = vexo::testing::start_connect_loopback(listener_.port());
      if (fd < 0) return;
      fillers_.push_back(fd);
      pollfd entry{fd, POLLOUT, 0};
      blocked_ = poll(&entry, 1, 300) == 0;
    }
  }
  ~FullListener() {
    for (int fd : fillers_) ::close(fd);
  }
  uint16_t port() const { return listener_.port(); }
  bool blocked() const { return blocked_; }

 private:
  vexo::testing::LoopbackListener listener_{0};
  bool blocked_ = false;
  std::vector<int> fillers_;
};

// The number of sockets of this machine whose connect to 127.0.0.1:port is still pending
// (state SYN_SENT in /proc/net/tcp).
int connecting_to(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  char remote[16];
  std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
  int n = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, peer, state;
    fields >> slot >> local >> peer >> state;
    n += peer == remote && state == "02";
  }
  return n;
}

// vexoSocketExit ends a thread that is blocked in connect or in a proxy's silence by shutting
// the socket down. The blocked calls would give up only after a time-out far beyond the test's
// patience, and the exit's own bound runs on a virtual clock that does not move: the exit
// returns only because the thread ended.
TEST_F(LinkWorker, ExitReleasesAThreadBlockedInConnectOrInAProxyHandshake) {
  constexpr DWORD kBlockedCallTimeoutMs = 10 * 60 * 1000;
  FullListener full;
  ASSERT_TRUE(full.blocked()) << "could not fill the accept queue";
  std::atomic<bool> proxy_asked{false};
  linktest::ScriptedPeer silent_proxy([&](int fd) {
    linktest::read_head(fd);
    proxy_asked = true;
    linktest::read_bytes(fd, 1 << 20);
  });
  const int pending_before = connecting_to(full.port());
  struct Case {
    const char* what;
    tagNetConnInfo info;
    std::function<bool()> blocked;  // the thread is inside the blocking call
  } cases[] = {
      {"connect", conn_info(PROXY_NONE, full.port()),
       [&] { return connecting_to(full.port()) > pending_before; }},
      {"silent HTTP proxy", conn_info(PROXY_HTTP, 9, silent_proxy.port()), [&] { return proxy_asked.load(); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugLines debug;
    vexoSocket socket;  // never connected: the first link check connects
    socket.set_info(&c.info);
    socket.set_io_timeout(kBlockedCallTimeoutMs);
    ASSERT_EQ(vexoSocketInit(&socket), 1);
    ASSERT_TRUE(vexo::testing::wait_until(c.blocked)) << "the thread did not get into the call";
    {
      vexo::testing::ScopedVirtualClock clock;
      std::atomic<bool> exited{false};
      std::atomic<bool> reported_ended{false};
      std::thread exit([&] {
        reported_ended = vexoSocketExit();
        exited = true;
      });
      const bool released = vexo::testing::wait_until([&] { return exited.load(); });
      EXPECT_TRUE(released) << "the exit waits for the blocked call";
      if (!released) clock.advance(kSocketExitWaitMs);  // the exit gives up and leaves the thread
      exit.join();
      EXPECT_TRUE(reported_ended.load()) << "the exit reports the thread it ended as running";
    }
    EXPECT_TRUE(debug.worker_ended()) << "the thread was left running";
    // The socket serves a new log-on afterwards.
    linktest::ScriptedPeer next_server([](int) {});
    tagNetConnInfo open = conn_info(PROXY_NONE, next_server.port());
    EXPECT_EQ(socket.connect_server(&open), 1) << socket.m_lastError;
    socket.close();
  }
}

}  // namespace
