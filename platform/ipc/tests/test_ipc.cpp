// Windows across processes: a second process (vexo_ipc_peer) is found by title and takes a
// 2,064-byte WM_COPYDATA, answering back to our window; a missing window gives 0 at once; a
// receiver that never runs its loop times out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/ipc/ipc.h"
#include "platform/testing/waits.h"
#include "platform/window/window.h"
#include "testing/peers.h"
#include "testing/support.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// A time-out no send to a process that is gone may come near.
constexpr DWORD kLongTimeoutMs = 60000;

// A running vexo_ipc_peer in `mode` with a window titled `title`.
class Peer : public vexo::testing::ChildProcess {
 public:
  Peer(const std::string& mode, const std::string& title)
      : ChildProcess({vexo::testing::bin_dir() + "/vexo_ipc_peer", mode, title}) {}
  // The next line it printed ("" at its end).
  std::string line() { return read_line(static_cast<int>(vexo::testing::kPatienceMs)).value_or(""); }
};

// The program's own runtime folder, set before any test runs: the process's window listener stays
// for good in the folder of its first top-level window (whichever test made it), and the programs
// of other test runs on the machine stay out of sight.
const std::string& program_runtime_folder() {
  static const vexo::testing::TempDir folder;
  return folder.path();
}
const bool g_ipc_program_folder_set = setenv("XDG_RUNTIME_DIR", program_runtime_folder().c_str(), 1) == 0;

// Each case looks up peers in a fresh folder of its own, then gives the program its folder back.
class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_ipc_program_folder_set);
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override { setenv("XDG_RUNTIME_DIR", program_runtime_folder().c_str(), 1); }
  vexo::testing::TempDir dir_;
};

struct Received {
  WPARAM w = 0;
  ULONG_PTR data = 0;
  std::string bytes;
  bool got = false;
};
Received g_received;

LRESULT CALLBACK receiver_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    g_received = Received{w, cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData), true};
    return 77;
  }
  return DefWindowProcW(h, msg, w, l);
}

TEST_F(IpcTest, FindsAWindowByTitleAndDeliversCopyData) {
  // The peer's answer comes through this process's listener, in the program's folder.
  setenv("XDG_RUNTIME_DIR", program_runtime_folder().c_str(), 1);
  g_received = Received{};
  WNDCLASSW wc{};
  wc.lpfnWndProc = receiver_proc;
  wc.lpszClassName = u"VexoIpcReceiver";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND mine = CreateWindowExW(0, u"VexoIpcReceiver", u"consumer", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

  Peer peer("echo", "download-window");
  ASSERT_EQ(peer.line(), "ready");
  HWND remote = FindWindowW(nullptr, u"DOWNLOAD-window");
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(FindWindowW(u"VexoIpcPeer", u"download-window"), remote) << "same window, same handle";
  EXPECT_EQ(FindWindowW(u"OtherClass", u"download-window"), nullptr);
  EXPECT_TRUE(IsWindow(remote));
  DWORD pid = 0;
  GetWindowThreadProcessId(remote, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(peer.pid()));
  EXPECT_FALSE(PostMessageW(remote, WM_USER, 0, 0)) << "only WM_COPYDATA crosses processes";

  std::string block(2064, '\0');
  uint64_t sum = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<char>(i * 7 + 3);
    sum += static_cast<uint8_t>(block[i]);
  }
  COPYDATASTRUCT cds{0, static_cast<DWORD>(block.size()), block.data()};
  LRESULT r = SendMessageW(remote, WM_COPYDATA, reinterpret_cast<WPARAM>(mine), reinterpret_cast<LPARAM>(&cds));
  EXPECT_EQ(static_cast<uint64_t>(r), (uint64_t{2064} << 32) | sum);

  // The peer answers with a WM_COPYDATA of its own to the window we named in wParam.
  ASSERT_TRUE(vexo::testing::wait_until([] {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    return g_received.got;
  }));
  EXPECT_EQ(g_received.w, 1u);
  EXPECT_EQ(g_received.data, 0x5354u);
  EXPECT_EQ(g_received.bytes, std::string("status", 7));
  EXPECT_EQ(peer.line(), "reply 77");
  EXPECT_EQ(peer.wait(), 0);

  // The peer has ended: its window is gone, and a send fails without waiting for its time-out.
  const auto start = SteadyClock::now();
  DWORD_PTR result = 5;
  EXPECT_EQ(SendMessageTimeoutW(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                kLongTimeoutMs, &result),
            0);
  EXPECT_LT(SteadyClock::now() - start, std::chrono::milliseconds(kLongTimeoutMs)) << "it waited for the time-out";
  EXPECT_EQ(result, 0u);
  EXPECT_FALSE(IsWindow(remote));
  DestroyWindow(mine);
  EXPECT_TRUE(UnregisterClassW(u"VexoIpcReceiver", nullptr));  // classes outlive the test
}

// A process that never runs its message loop still answers lookups of its windows: a missing
// title is a plain "none", a present one is found.
TEST_F(IpcTest, APeerThatNeverRunsItsLoopStillAnswersLookups) {
  Peer peer("hang", "someone-else");
  ASSERT_EQ(peer.line(), "ready");
  EXPECT_EQ(FindWindowW(nullptr, u"历史数据下载"), nullptr);
  EXPECT_NE(FindWindowW(nullptr, u"someone-else"), nullptr);
}

TEST_F(IpcTest, ReceiverThatNeverAnswersTimesOut) {
  Peer peer("hang", "busy-window");
  ASSERT_EQ(peer.line(), "ready");
  HWND remote = FindWindowW(nullptr, u"busy-window");
  ASSERT_NE(remote, nullptr);
  char data[16] = "x";
  COPYDATASTRUCT cds{1, sizeof data, data};
  DWORD_PTR result = 5;
  // Cross-process time-outs run on the real clock: the send gives up only once its time is up.
  const auto start = SteadyClock::now();
  EXPECT_EQ(SendMessageTimeoutW(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 300, &result), 0);
  EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(result, 0u);
}

// A receiver that takes the request late (here: stopped past the sender's time-out before it
// accepts) still has the whole time-out for its window: the send waits for it, and what the window
// took is reported delivered, with its result.
TEST_F(IpcTest, AReceiverSlowToAcceptStillReportsWhatItsWindowTook) {
  Peer peer("echo", "late-window");
  ASSERT_EQ(peer.line(), "ready");
  HWND remote = FindWindowW(nullptr, u"late-window");
  ASSERT_NE(remote, nullptr);
  ASSERT_EQ(kill(peer.pid(), SIGSTOP), 0);
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    return vexo::testing::read_file("/proc/" + std::to_string(peer.pid()) + "/stat").find(") T ") != std::string::npos;
  }));
  constexpr DWORD kTimeoutMs = 2000;
  char data[4] = {1, 2, 3, 4};
  COPYDATASTRUCT cds{9, sizeof data, data};
  DWORD_PTR result = 0;
  LRESULT sent = 0;
  const auto start = SteadyClock::now();
  std::thread sender([&] {
    sent = SendMessageTimeoutW(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, kTimeoutMs, &result);
  });
  // The stall outlasts the sender's time-out; then the receiver runs again.
  vexo::testing::wait_until([&] { return SteadyClock::now() - start > std::chrono::milliseconds(kTimeoutMs + 500); });
  ASSERT_EQ(kill(peer.pid(), SIGCONT), 0);
  sender.join();
  EXPECT_EQ(peer.line(), "reply 0") << "the window took the message";
  EXPECT_NE(sent, 0) << "and the send says so";
  EXPECT_EQ(static_cast<uint64_t>(result), (uint64_t{4} << 32) | 10u);
  EXPECT_EQ(peer.wait(), 0);
}

// A socket that refuses connections is removed by a lookup only when its process has ended: a
// process that has bound its socket and does not listen on it yet (one starting up) keeps it.
TEST_F(IpcTest, ARefusingSocketIsRemovedOnlyOnceItsProcessHasEnded) {
  constexpr const char* kBindOnly =
      "import os, socket, sys\n"
      "s = socket.socket(socket.AF_UNIX)\n"
      "s.bind(os.path.join(sys.argv[1], '%d.sock' % os.getpid()))\n"
      "print(os.getpid(), flush=True)\n"
      "sys.stdin.read()\n";
  const std::string folder = vexo::ipc_folder();
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    bool ended;
    bool kept;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    vexo::testing::ChildProcess binder({vexo::testing::python(), "-c", kBindOnly, folder});
    const std::optional<std::string> pid = binder.read_line(static_cast<int>(vexo::testing::kPatienceMs));
    ASSERT_TRUE(pid);
    const std::string path = folder + "/" + *pid + ".sock";
    if (c.ended) {
      ASSERT_EQ(binder.wait(), 0);
    }
    EXPECT_EQ(FindWindowW(nullptr, u"nobody"), nullptr);
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.kept) << "process ended: " << c.ended;
  }
}

TEST_F(IpcTest, AFolderOthersCanEnterIsNotTrusted) {
  std::string folder = vexo::ipc_folder();
  EXPECT_EQ(folder, dir_.path() + "/vexo-ipc");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  Peer peer("hang", "open-folder");
  ASSERT_EQ(peer.line(), "ready");
  ASSERT_NE(FindWindowW(nullptr, u"open-folder"), nullptr);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(FindWindowW(nullptr, u"open-folder"), nullptr) << "nothing is taken from an open folder";
}

}  // namespace
