// The simulated server inside a test process: the demo account, the log-on and heartbeat
// handlers plus what the test adds, listening on a free port of 127.0.0.1 and served by a thread
// of its own from start() until the object dies.
#pragma once

#include <cstdint>
#include <thread>
#include <utility>

#include "testing/demo_account.h"
#include "tools/simserver/sim_link_handlers.h"
#include "tools/simserver/sim_server.h"

namespace sim {

// Server options with the demo account alone.
inline Options demo_options() {
  Options options;
  options.accounts[vexo::testing::kDemoUser] = Account{vexo::testing::kDemoDigest, vexo::testing::kDemoEndDate};
  return options;
}

class InProcessServer {
 public:
  explicit InProcessServer(Options options = demo_options()) : server_(std::move(options)) {
    add_link_handlers(server_);
  }
  ~InProcessServer() {
    server_.stop();
    if (serving_.joinable()) serving_.join();
  }
  InProcessServer(const InProcessServer&) = delete;
  InProcessServer& operator=(const InProcessServer&) = delete;

  // The server, for adding handlers before start() and for its controls afterwards.
  SimServer& server() { return server_; }
  uint16_t port() const { return server_.port(); }

  // Listens and starts serving; false when it cannot listen.
  bool start() {
    if (!server_.listen(0)) return false;
    serving_ = std::thread([this] { server_.run(); });
    return true;
  }

 private:
  SimServer server_;
  std::thread serving_;
};

}  // namespace sim
