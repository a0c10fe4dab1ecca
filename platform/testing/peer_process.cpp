#include "platform/testing/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/kernel/process.h"
#include "platform/text/text.h"

namespace vexo::testing {

ReportingPeer::ReportingPeer(std::string fifo_path) : fifo_path_(std::move(fifo_path)) {
  if (::mkfifo(fifo_path_.c_str(), 0600) == 0) {
    // Non-blocking, so the open does not wait for a writer; poll reports a hang-up only after a
    // writer came and went.
    fd_ = ::open(fifo_path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (::mkfifo(command_fifo().c_str(), 0600) == 0) {
    // Read and write: the open does not wait for the peer, and the FIFO stays open for it.
    command_fd_ = ::open(command_fifo().c_str(), O_RDWR | O_CLOEXEC);
  }
}

ReportingPeer::~ReportingPeer() {
  if (pid_ > 0 && !ended_) kill();
  if (fd_ >= 0) ::close(fd_);
  if (command_fd_ >= 0) ::close(command_fd_);
  ::unlink(fifo_path_.c_str());
  ::unlink(command_fifo().c_str());
}

bool ReportingPeer::send(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
  line += '\n';
  return command_fd_ >= 0 && ::write(command_fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

bool ReportingPeer::start(const std::string& program, const std::vector<std::string>& args) {
  if (fd_ < 0) return false;
  std::vector<std::u16string> wide;
  for (const std::string& a : args) wide.push_back(utf8_to_u16(a, OnInvalid::replace).value_or(u""));
  pid_ = start_process(utf8_to_u16(program, OnInvalid::replace).value_or(u""), wide);
  ended_ = false;
  buffer_.clear();
  return pid_ > 0;
}

std::optional<std::string> ReportingPeer::next_line() {
  constexpr int kSliceMs = 50;
  constexpr int kGiveUpMs = 60000;
  for (int waited = 0; waited < kGiveUpMs;) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (fd_ < 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, kSliceMs);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready > 0) {
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) return std::nullopt;  // every writer has closed the FIFO
      continue;
    }
    waited += kSliceMs;
    // Nothing to read: a peer that ended without ever opening the FIFO gives no hang-up.
    if (!ended_ && pid_ > 0 && wait_process(pid_, 0, &exit_code_)) ended_ = true;
    if (ended_ && p.revents == 0) {
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  return std::nullopt;
}

int ReportingPeer::wait() {
  if (command_fd_ >= 0) {
    ::close(command_fd_);
    command_fd_ = -1;
  }
  if (!ended_ && pid_ > 0 && wait_process(pid_, INFINITE, &exit_code_)) ended_ = true;
  return exit_code_;
}

void ReportingPeer::kill() {
  if (pid_ <= 0 || ended_) return;
  terminate_process(pid_);  // SIGKILL, then reaps it
  ended_ = true;
  exit_code_ = 128 + 9;
}

std::optional<pid_t> writer_pid(const std::optional<std::string>& line) {
  if (!line || line->rfind("pid ", 0) != 0) return std::nullopt;
  return static_cast<pid_t>(std::stol(line->substr(4)));
}

int serve_commands(const char* command_fifo, int report_fd,
                   const std::function<int(const std::vector<std::string>&)>& run) {
  // The peer and its writers end with the test that started them, however it ends.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  FILE* commands = std::fopen(command_fifo, "re");
  if (commands == nullptr) return 2;
  const auto report = [report_fd](const std::string& line) {
    const std::string text = line + "\n";
    return ::write(report_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  };
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, commands) != nullptr) {
    std::vector<std::string> fields;
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    const pid_t writer = ::fork();
    if (writer < 0) return 2;
    if (writer == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      std::fclose(commands);
      if (!report("pid " + std::to_string(::getpid()))) std::_Exit(2);
      // A writer never ends by itself: the test kills it, done or not, so its pid cannot name
      // another process when the kill comes.
      report("done " + std::to_string(run(fields)));
      for (;;) ::pause();
    }
    int status = 0;
    while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
    }
    if (!report("ended")) return 2;
  }
  std::fclose(commands);
  return 0;
}

std::string own_folder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string s(path, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

}  // namespace vexo::testing
