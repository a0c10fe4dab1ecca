// A client side of the tests that talk to an in-process simulated server over a real
// connection: it logs the demo user on, sends frames and reads the server's frames back whole.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "testing/demo_account.h"
#include "testing/loopback.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_frame.h"

namespace sim {

class FrameClient {
 public:
  FrameClient() = default;
  ~FrameClient() {
    if (fd_ >= 0) close(fd_);
  }
  FrameClient(const FrameClient&) = delete;
  FrameClient& operator=(const FrameClient&) = delete;

  // Connects to 127.0.0.1:port and logs the demo user on; false when either fails.
  bool log_on(uint16_t port) {
    fd_ = vexo::testing::connect_loopback(port);
    if (fd_ < 0) return false;
    tagUserLogonRequest logon{};
    std::strcpy(logon.user_name, vexo::testing::kDemoUser);
    std::strcpy(logon.password_digest, vexo::testing::kDemoDigest);
    send_frame(cmd_userlogon, std::string(reinterpret_cast<char*>(&logon), sizeof logon), 0);
    auto answer = next_frame();
    return answer && answer->command == static_cast<uint32_t>(cmd_userlogon);
  }

  void send_frame(uint32_t command, const std::string& body, uint32_t window) {
    const std::string bytes = encode_frame(command, body, window, BodyForm::shorter);
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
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

 private:
  int fd_ = -1;
  std::string pending_;
};

}  // namespace sim
