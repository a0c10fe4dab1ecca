// tools/simserver as a child process of a test: started on a free port of 127.0.0.1 with an
// accounts file that holds the demo user (and any further lines the test gives) and the test's
// own arguments; its standard input takes control lines ("silent", "feed 20", "drop" ...). The
// server is ended when the object dies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/peers.h"
#include "testing/support.h"

namespace vexo::testing {

class SimServerChild {
 public:
  // `args` come before the port argument (0); `more_accounts` are further lines of the accounts
  // file.
  explicit SimServerChild(const std::vector<std::string>& args = {}, const std::string& more_accounts = "");
  SimServerChild(const SimServerChild&) = delete;
  SimServerChild& operator=(const SimServerChild&) = delete;

  // The port it listens on; 0 when it did not come up.
  uint16_t port() const { return port_; }
  // Writes a control line without waiting for its answer.
  bool send(const std::string& line);
  // Writes a control line and returns its answer line ("" when none came).
  std::string control(const std::string& line);

 private:
  TempDir dir_;
  std::optional<ChildProcess> process_;
  uint16_t port_ = 0;
};

}  // namespace vexo::testing
