// The server link under load, against tools/simserver on 127.0.0.1:
// - LinkQueueOnly: vexoSocketRequest alone, with the replace flag, so each call also takes the
//   previous node off the queue and releases it (copy, queue, remove, release);
// - LinkRoundTrip/N: N requests queued at once go through the queue, the link thread and the
//   server; the benchmark waits until all N answers have been delivered to a window and
//   handled there. items_per_second counts requests sent, which equals answers delivered.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_memory.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"

extern char** environ;

namespace {

constexpr const char* kDigest = "CC03E747A6AFBBCBF8BE7668ACFEBEE5";

std::string program_folder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string text(path, static_cast<size_t>(n));
  return text.substr(0, text.rfind('/'));
}

// simserver as a child process on a free port.
class Server {
 public:
  Server() {
    char folder[] = "/tmp/vexo-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    const std::string accounts = folder_ + "/accounts.txt";
    FILE* f = std::fopen(accounts.c_str(), "w");
    if (f == nullptr) return;
    std::fprintf(f, "bench %s\n", kDigest);
    std::fclose(f);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    const std::string program = program_folder() + "/simserver";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--accounts"),
                    const_cast<char*>(accounts.c_str()), const_cast<char*>("0"), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    control_ = in[1];
    std::string line;
    char c;
    pollfd entry{out[0], POLLIN, 0};
    while (poll(&entry, 1, 10000) == 1 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::string prefix = "simserver listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) == 0) port_ = static_cast<uint16_t>(std::atoi(line.c_str() + prefix.size()));
  }
  ~Server() {
    if (control_ >= 0) ::close(control_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) {
      std::remove((folder_ + "/accounts.txt").c_str());
      rmdir(folder_.c_str());
    }
  }
  uint16_t port() const { return port_; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  int control_ = -1;
  uint16_t port_ = 0;
};

int g_answers = 0;

LRESULT count_answers(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_VEXO_SOCKET_ANSWER) return DefWindowProcW(hwnd, msg, w, l);
  void* block = reinterpret_cast<void*>(l);
  if (vexoSocketAnswerLength(block) >= 0) ++g_answers;
  vexoSocketAnswerRelease(block);
  return 0;
}

HWND make_window() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = count_answers;
  wc.lpszClassName = u"vexoLinkBenchWnd";
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"vexoLinkBenchWnd", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void BM_LinkQueueOnly(benchmark::State& state) {
  HWND window = make_window();
  const uint8_t body[27] = {};
  for (auto _ : state) {
    vexoSocketRequest(window, cmd_historydata, body, sizeof body, kSocketRequestReplace);
  }
  state.SetItemsProcessed(state.iterations());
  DestroyWindow(window);
}
BENCHMARK(BM_LinkQueueOnly);

void BM_LinkRoundTrip(benchmark::State& state) {
  Server server;
  if (server.port() == 0) {
    state.SkipWithError("simserver did not start");
    return;
  }
  static vexoSocket socket;
  tagNetConnInfo info{};
  std::strcpy(info.server_host, "127.0.0.1");
  info.server_port = server.port();
  tagUserLogonRequest logon{};
  std::strcpy(logon.user_name, "bench");
  std::strcpy(logon.password_digest, kDigest);
  std::strcpy(logon.client_id, "vexotrader");
  logon.logon_type = 4;
  socket.set_logon(logon);
  unsigned long command = cmd_userlogon, length = 0;
  if (socket.connect_server(&info) != 1 ||
      socket.send_command(command, &logon, sizeof logon, sizeof(tagUserLogonAnswer), length, nullptr) == nullptr) {
    std::fprintf(stderr, "log-on failed: %s\n", socket.m_lastError);
    state.SkipWithError("log-on failed");
    return;
  }
  HWND window = make_window();
  vexoMainFrameSocketComm(window);
  vexoSocketInit(&socket);
  const int batch = static_cast<int>(state.range(0));
  const uint8_t ping[4] = {};
  for (auto _ : state) {
    g_answers = 0;
    for (int i = 0; i < batch; ++i) vexoSocketRequest(window, cmd_activeping, ping, sizeof ping, 0);
    MSG m;
    while (g_answers < batch && GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  }
  state.SetItemsProcessed(state.iterations() * batch);
  vexoSocketExit();
  vexoMainFrameSocketComm(nullptr);
  DestroyWindow(window);
}
BENCHMARK(BM_LinkRoundTrip)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
