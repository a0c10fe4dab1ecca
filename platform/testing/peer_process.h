// Test support for files that several processes write: a second process, started with
// vexo::start_process, that reports its progress as lines through a FIFO the test reads, so a
// test can wait for "the peer has done its k-th write" and kill it right then.
//
// A peer may also serve commands (serve_commands): for each command line the test sends, it
// forks a writer of its own that reports "pid <n>", runs the command, reports "done <exit code>"
// and then waits to be killed; the peer reports "ended" once the test has killed it. A kill then
// costs a fork, not a program start, so a test can kill writers hundreds of times. For tests
// only; one thread uses an object.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/export.h"

namespace vexo::testing {

class VEXO_EXPORT ReportingPeer {
 public:
  // Makes the report FIFO at `fifo_path` and the command FIFO at fifo_path + ".in" (neither may
  // exist) and opens the test's ends.
  explicit ReportingPeer(std::string fifo_path);
  // Kills the peer when it still runs and removes the FIFOs.
  ~ReportingPeer();
  ReportingPeer(const ReportingPeer&) = delete;
  ReportingPeer& operator=(const ReportingPeer&) = delete;

  // The FIFOs' paths, for the peer's arguments.
  const std::string& fifo() const { return fifo_path_; }
  std::string command_fifo() const { return fifo_path_ + ".in"; }

  // Starts `program` (absolute path) with `args`. False when it cannot be started.
  bool start(const std::string& program, const std::vector<std::string>& args);
  // Sends one command line (fields separated by tabs) to a serving peer.
  bool send(const std::vector<std::string>& fields);
  // The next line the peer wrote, without its end. std::nullopt once the peer has ended and
  // everything it wrote was read, or after 60 s without a line (a hung peer).
  std::optional<std::string> next_line();
  // Ends the command FIFO (a serving peer then ends), waits for the peer to end and returns its
  // exit code (128 + signal when it was killed).
  int wait();
  // Ends the peer with SIGKILL, wherever it is.
  void kill();

 private:
  std::string fifo_path_;
  int fd_ = -1;           // reading end of the report FIFO
  int command_fd_ = -1;   // writing end of the command FIFO
  pid_t pid_ = 0;
  bool ended_ = false;
  int exit_code_ = -1;
  std::string buffer_;    // bytes read after the last whole line
};

// Reads the first line of a command sent to a serving peer: the pid of the writer it forked.
// std::nullopt when the line is something else.
VEXO_EXPORT std::optional<pid_t> writer_pid(const std::optional<std::string>& line);

// The peer's side: reads command lines from `command_fifo` until the test closes it. For each it
// forks a writer, which reports "pid <n>" on `report_fd`, then "done <run(fields)>", and waits
// until it is killed; the peer then reports "ended". The peer and its writers are killed when
// the test's thread that started the peer ends. Returns 0 at the end of the commands.
VEXO_EXPORT int serve_commands(const char* command_fifo, int report_fd,
                               const std::function<int(const std::vector<std::string>&)>& run);

// The folder of the running program, where the build puts the peer programs beside the tests.
VEXO_EXPORT std::string own_folder();

}  // namespace vexo::testing
