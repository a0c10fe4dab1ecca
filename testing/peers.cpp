#include "testing/peers.h"

#include "testing/loopback.h"
#include "testing/wait_until.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace vexo::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int in_pipe[2], out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  in_ = in_pipe[1];
  out_ = out_pipe[0];
}

ChildProcess::~ChildProcess() {
  close_input();
  if (out_ >= 0) ::close(out_);
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    usleep(10 * 1000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::optional<std::string> ChildProcess::read_line(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd entry{out_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[512];
    ssize_t got = read(out_, chunk, sizeof chunk);
    if (got <= 0) return std::nullopt;
    pending_.append(chunk, static_cast<size_t>(got));
  }
}

std::string ChildProcess::read_rest() {
  std::string all;
  all.swap(pending_);
  char chunk[4096];
  ssize_t got;
  while (out_ >= 0 && (got = read(out_, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<size_t>(got));
  return all;
}

bool ChildProcess::write(const std::string& bytes) {
  size_t done = 0;
  while (in_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close_input();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return in_ >= 0;
}

void ChildProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

int ChildProcess::wait() {
  close_input();
  if (pid_ <= 0) return -1;
  int status = 0;
  const pid_t ended = waitpid(pid_, &status, 0);
  pid_ = -1;
  return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint16_t free_port() {
  LoopbackListener probe(1);
  return probe.port();
}

bool wait_for_port(uint16_t port, int timeout_ms) {
  return wait_until(
      [port] {
        const int fd = connect_loopback(port);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
      },
      static_cast<unsigned>(timeout_ms));
}

Tinyproxy::Tinyproxy(bool basic_auth) {
  port_ = free_port();
  std::string conf = "Port " + std::to_string(port_) +
                     "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nMaxClients 20\nLogLevel Info\n";
  if (geteuid() == 0) conf += "User nobody\nGroup nogroup\n";
  if (basic_auth) conf += "BasicAuth proxyuser proxy-secret\n";
  write_file(dir_.file("tinyproxy.conf"), conf);
  process_.emplace(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", dir_.file("tinyproxy.conf")});
  ready_ = process_->running() && wait_for_port(port_, static_cast<int>(kPatienceMs));
}

}  // namespace vexo::testing
