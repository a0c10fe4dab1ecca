// Outside programs the tests talk to: a child process with pipes on its standard input and
// output, free ports on 127.0.0.1, and tinyproxy started on one of them with a configuration the
// test writes. Each peer ends (and is reaped) when its object dies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/support.h"

namespace vexo::testing {

// A program running with pipes on its standard input and output; killed (SIGTERM, then SIGKILL)
// and reaped when the object dies.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The next line of its standard output (without the line end), or nullopt after timeout_ms of
  // real time or at the end of its output.
  std::optional<std::string> read_line(int timeout_ms);
  // Everything it writes to its standard output from here to the end (what read_line has not
  // taken yet included).
  std::string read_rest();
  // Writes bytes (a line with its end) to its standard input; false when it cannot.
  bool write(const std::string& bytes);
  bool write_line(const std::string& line) { return write(line + "\n"); }
  // Closes its standard input (a program reading it sees the end).
  void close_input();
  // Closes its standard input and waits until it ends by itself: its exit code, or -1 when it
  // was killed or never started. The object then has no process left to end.
  int wait();

 private:
  pid_t pid_ = -1;
  int in_ = -1;   // its standard input
  int out_ = -1;  // its standard output
  std::string pending_;
};

// A port of 127.0.0.1 that was free a moment ago (0 when none could be had).
uint16_t free_port();
// True once something accepts on 127.0.0.1:port (tried until timeout_ms of real time).
bool wait_for_port(uint16_t port, int timeout_ms);

// tinyproxy on a free port; with `basic_auth` it asks for credentials (answers 407 without).
class Tinyproxy {
 public:
  explicit Tinyproxy(bool basic_auth = false);
  uint16_t port() const { return port_; }
  bool ready() const { return ready_; }

 private:
  TempDir dir_;
  std::optional<ChildProcess> process_;
  uint16_t port_ = 0;
  bool ready_ = false;
};

}  // namespace vexo::testing
