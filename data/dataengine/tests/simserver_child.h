// tools/simserver as a child process of a test: started on a free port with the accounts file of
// the demo user and the test's arguments, its standard input open for control lines ("feed 20",
// "drop" ...), killed when the object goes. link_to() logs the test's link on as the demo user
// and starts the link thread.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "shared/record_io.h"
#include "testing/support.h"

namespace vexo::dataengine::test {

class SimServerChild {
 public:
  SimServerChild(const std::string& folder, const std::vector<std::string>& extra) {
    const std::string accounts = folder + "/accounts.txt";
    vexo::testing::write_file(accounts, std::string("test ") + kDigest + " 20991231\n");
    std::vector<std::string> args = {vexo::testing::bin_dir() + "/simserver", "--accounts", accounts};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("0");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    const std::optional<std::string> first = read_line(10000);  // "... listening on 127.0.0.1:<port>"
    if (first && first->rfind(':') != std::string::npos) {
      port_ = static_cast<uint16_t>(std::stoi(first->substr(first->rfind(':') + 1)));
    }
  }
  ~SimServerChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  SimServerChild(const SimServerChild&) = delete;
  SimServerChild& operator=(const SimServerChild&) = delete;

  uint16_t port() const { return port_; }

  // Writes one control line to the server's standard input.
  bool send(const std::string& line) {
    const std::string text = line + "\n";
    return in_ >= 0 && write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Connects `socket` to the server, logs on as the demo user and starts the link thread.
  bool link_to(vexoSocket& socket) {
    tagNetConnInfo info{};
    set_text_field(info.server_host, "127.0.0.1");
    info.server_port = port_;
    if (socket.connect_server(&info) != 1) return false;
    tagUserLogonRequest logon{};
    set_text_field(logon.user_name, "test");
    set_text_field(logon.password_digest, kDigest);
    logon.logon_type = kLogonTypeTerminal;
    socket.set_logon(logon);
    unsigned long command = cmd_userlogon;
    unsigned long length = 0;
    if (socket.send_command(command, &logon, sizeof logon, sizeof(tagUserLogonAnswer), length, nullptr) == nullptr) {
      return false;
    }
    return vexoSocketInit(&socket) == 1;
  }

 private:
  static constexpr const char* kDigest = "CC03E747A6AFBBCBF8BE7668ACFEBEE5";

  std::optional<std::string> read_line(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{out_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char buf[256];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  uint16_t port_ = 0;
  std::string pending_;
};

}  // namespace vexo::dataengine::test
