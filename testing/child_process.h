// A program a test runs beside itself, with pipes on its standard input and output: the peers of
// the tests (tools/simserver, tinyproxy, dante) are started through it. The object owns the
// process: it is ended (SIGTERM, then SIGKILL) and reaped when the object dies.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vexo::testing {

class ChildProcess {
 public:
  // argv[0] is an absolute path; started without a shell.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The next line of its standard output (without the line end), or nullopt after timeout_ms of
  // real time or at the end of its output.
  std::optional<std::string> read_line(int timeout_ms);
  // Writes a line to its standard input; false when it cannot.
  bool write_line(const std::string& line);

 private:
  pid_t pid_ = -1;
  int in_ = -1;   // its standard input
  int out_ = -1;  // its standard output
  std::string pending_;
};

}  // namespace vexo::testing
