// A logged-on client of the simulated server for tests: one blocking loopback connection that
// sends request frames and reads the frames the server sends back, within the test patience.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "testing/demo_account.h"
#include "testing/loopback.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_frame.h"

namespace sim {

class SimClient {
 public:
  // Connects to 127.0.0.1:port and logs on as the demo user; ok() tells whether both worked.
  explicit SimClient(uint16_t port) : fd_(vexo::testing::connect_loopback(port)) {
    if (fd_ < 0) return;
    tagUserLogonRequest logon{};
    std::strcpy(logon.user_name, vexo::testing::kDemoUser);
    std::strcpy(logon.password_digest, vexo::testing::kDemoDigest);
    send(cmd_userlogon, std::string(reinterpret_cast<char*>(&logon), sizeof logon));
    const std::optional<Frame> answer = next_of(cmd_userlogon);
    logged_on_ = answer && answer->body.size() >= 4 && answer->body.substr(0, 4) == std::string(4, '\0');
  }
  ~SimClient() {
    if (fd_ >= 0) close(fd_);
  }
  SimClient(const SimClient&) = delete;
  SimClient& operator=(const SimClient&) = delete;

  bool ok() const { return logged_on_; }

  void send(uint32_t command, const std::string& body, uint32_t window = 0) {
    const std::string bytes = encode_frame(command, body, window, BodyForm::shorter);
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // The next whole frame (nothing when none comes within the test patience).
  std::optional<Frame> next_frame() {
    for (;;) {
      Frame frame;
      std::string why;
      if (take_frame(pending_, frame, why) == TakeResult::frame) return frame;
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(vexo::testing::kPatienceMs)) != 1) return std::nullopt;
      char chunk[4096];
      const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return std::nullopt;
      pending_.append(chunk, static_cast<size_t>(got));
    }
  }
  // The next frame of the command, skipping others.
  std::optional<Frame> next_of(uint32_t command) {
    for (;;) {
      std::optional<Frame> frame = next_frame();
      if (!frame || frame->command == command) return frame;
    }
  }

 private:
  int fd_ = -1;
  bool logged_on_ = false;
  std::string pending_;
};

}  // namespace sim
