// The client against tools/simserver, directly and through real proxies: log-on, frames of every
// form both ways, and the ends of a session (refused log-on, forced off-line, dropped link,
// silent server), each within its time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "base/memoryfactory/vexo_memory.h"
#include "link/socketcomm/vexo_socket.h"
#include "link_peers.h"
#include "platform/testing/waits.h"
#include "shared/command_codes.h"

namespace {

using linktest::conn_info;
using linktest::logon_record;

// The I/O time-out of the silent-server case, short so that the case is quick.
constexpr DWORD kSilentTimeoutMs = 1000;

// Logs on with send_command as the terminal does; returns the answer's error code, or -1 when
// no answer came.
int32_t log_on(vexoSocket& socket, const std::string& user, const std::string& digest) {
  socket.set_logon(logon_record(user, digest));
  unsigned long command = cmd_userlogon;
  unsigned long length = 0;
  char* answer = socket.send_command(command, &socket.m_logon, sizeof(tagUserLogonRequest),
                                     sizeof(tagUserLogonAnswer), length, nullptr);
  if (answer == nullptr) return -1;
  EXPECT_EQ(command, static_cast<unsigned long>(cmd_userlogon));
  EXPECT_EQ(length, sizeof(tagUserLogonAnswer));
  tagUserLogonAnswer record;
  std::memcpy(&record, answer, sizeof record);
  if (record.error_code == 0) {
    EXPECT_NE(+record.server_version, 0);
    EXPECT_EQ(+record.end_date, vexo::testing::kDemoEndDate);
  }
  return record.error_code;
}

// Waits for the next message (at most the test patience).
struct Message {
  bool arrived = false;
  bool broken = false;
  unsigned long command = 0;
  std::string body;
  HWND window = nullptr;
};
Message next_message(vexoSocket& socket) {
  Message m;
  vexo::testing::wait_until([&] {
    unsigned long length = 0;
    int broken = 0;
    char* body = socket.check_remote_data(m.command, length, m.window, broken);
    m.broken = broken != 0;
    if (body != nullptr) {
      m.arrived = true;
      m.body.assign(body, length);
    }
    return m.arrived || m.broken;
  });
  return m;
}

class SimServerLink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(server_.port(), 0) << "simserver did not start"; }
  bool connect_direct() {
    tagNetConnInfo info = conn_info(PROXY_NONE, server_.port());
    return socket_.connect_server(&info) == 1;
  }

  linktest::SimServer server_;
  vexoSocket socket_;
};

TEST_F(SimServerLink, LogsOnAndExchangesHeartbeatsAndPushedFramesOfEveryForm) {
  ASSERT_TRUE(connect_direct()) << socket_.m_lastError;
  ASSERT_EQ(log_on(socket_, vexo::testing::kDemoUser, vexo::testing::kDemoDigest), 0);

  uint32_t zero = 0;
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x00012345));
  ASSERT_EQ(socket_.post_command(cmd_activeping, &zero, 4, window), 1);
  Message pong = next_message(socket_);
  ASSERT_TRUE(pong.arrived);
  EXPECT_EQ(pong.command, static_cast<unsigned long>(cmd_activeping));
  EXPECT_EQ(pong.body.size(), 264u);  // the heartbeat answer: versions, times, settlement counter
  EXPECT_EQ(pong.window, window);

  struct Push {
    const char* form;
    size_t length;
  } pushes[] = {{"plain", 0}, {"zlib", 0}, {"plain", 3000}, {"zlib", 100000}};
  for (const Push& p : pushes) {
    SCOPED_TRACE(std::string(p.form) + " " + std::to_string(p.length));
    EXPECT_EQ(server_.control("push 0x20003 " + std::string(p.form) + " " + std::to_string(p.length)),
              "ok push 1");
    Message m = next_message(socket_);
    ASSERT_TRUE(m.arrived);
    EXPECT_EQ(m.command, static_cast<unsigned long>(cmd_publishmarket));
    EXPECT_EQ(m.body, linktest::pattern_body(p.length));
  }
}

TEST_F(SimServerLink, RefusedLogOnsCarryTheServersErrorCode) {
  struct Case {
    const char* user;
    std::string digest;
    int32_t code;
  } cases[] = {
      {"test", "00000000000000000000000000000000", 3},           // wrong password
      {"test", vexo::testing::demo_digest_in_lower_case(), 3},  // the digest is upper-case hex
      {"nobody", vexo::testing::kDemoDigest, 1},             // unknown account
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_TRUE(connect_direct());
    EXPECT_EQ(log_on(socket_, c.user, c.digest), c.code);
  }
}

TEST_F(SimServerLink, ForcedOfflineArrivesAsCommandZeroAndFailsAWaitingExchange) {
  ASSERT_TRUE(connect_direct());
  ASSERT_EQ(log_on(socket_, vexo::testing::kDemoUser, vexo::testing::kDemoDigest), 0);
  EXPECT_EQ(server_.control("offline"), "ok offline 1");
  Message m = next_message(socket_);
  ASSERT_TRUE(m.arrived);
  EXPECT_EQ(m.command, 0ul);

  // During the log-on exchanges the forced off-line is no answer: the exchange fails.
  ASSERT_TRUE(connect_direct());
  ASSERT_EQ(log_on(socket_, vexo::testing::kDemoUser, vexo::testing::kDemoDigest), 0);
  EXPECT_EQ(server_.control("offline"), "ok offline 1");
  unsigned long command = 0x20001;  // the code list request of the log-on
  unsigned long length = 0;
  char request[5] = {};
  EXPECT_EQ(socket_.send_command(command, request, 5, 19, length, nullptr), nullptr);
  EXPECT_EQ(command, 0ul);
  EXPECT_EQ(socket_.m_socket, -1);
}

TEST_F(SimServerLink, DroppedAndSilentServersEndTheLinkWithinTheTimeOut) {
  const int64_t blocks = vexo_memory_blocks_in_use();
  ASSERT_TRUE(connect_direct());
  ASSERT_EQ(log_on(socket_, vexo::testing::kDemoUser, vexo::testing::kDemoDigest), 0);
  EXPECT_EQ(server_.control("drop"), "ok drop 1");
  Message m = next_message(socket_);
  EXPECT_TRUE(m.broken);
  EXPECT_EQ(socket_.m_socket, -1);
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);  // both work buffers went back to the pool

  // The link check finds no socket and reconnects (with a short time-out for the silence below).
  socket_.set_io_timeout(kSilentTimeoutMs);
  int reconnected = 0;
  EXPECT_EQ(socket_.check_connect(reconnected), 1);
  EXPECT_EQ(reconnected, 1);
  ASSERT_EQ(log_on(socket_, vexo::testing::kDemoUser, vexo::testing::kDemoDigest), 0);

  // A silent server: the exchange gives up once the socket's time-out (real time, the kernel's)
  // has run out, not before.
  EXPECT_EQ(server_.control("silent"), "ok silent 1");
  const auto start = std::chrono::steady_clock::now();
  unsigned long command = cmd_activeping;
  unsigned long length = 0;
  uint32_t zero = 0;
  EXPECT_EQ(socket_.send_command(command, &zero, 4, 4, length, nullptr), nullptr);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(waited.count(), kSilentTimeoutMs - 50) << "the kernel counts the time-out in ticks";
  EXPECT_EQ(socket_.m_socket, -1);
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
}

// The same log-on and exchanges through each kind of proxy.
struct ProxyCase {
  const char* name;
  uint32_t proxy_type;
};

void PrintTo(const ProxyCase& c, std::ostream* out) { *out << c.name; }

class ProxiedLink : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxiedLink, LogsOnAndExchangesFramesThroughTheProxy) {
  const ProxyCase& c = GetParam();
  linktest::SimServer server;
  ASSERT_NE(server.port(), 0);
  std::unique_ptr<linktest::TestUser> user;
  std::unique_ptr<linktest::Tinyproxy> tinyproxy;
  std::unique_ptr<linktest::Danted> danted;
  uint16_t proxy_port = 0;
  std::string proxy_user, proxy_password;
  if (c.proxy_type == PROXY_HTTP) {
    tinyproxy = std::make_unique<linktest::Tinyproxy>();
    ASSERT_TRUE(tinyproxy->ready()) << "tinyproxy did not start";
    proxy_port = tinyproxy->port();
  } else {
    std::string method = "none";
    if (std::string(c.name) == "socks5_user_password") {
      user = std::make_unique<linktest::TestUser>();
      if (!user->created()) GTEST_SKIP() << "dante's username method needs a system user: run as root";
      method = "username";
      proxy_user = user->name();
      proxy_password = user->password();
    }
    danted = std::make_unique<linktest::Danted>(method);
    ASSERT_TRUE(danted->ready()) << "danted did not start";
    proxy_port = danted->port();
  }

  vexoSocket socket;
  socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
  tagNetConnInfo info = conn_info(c.proxy_type, server.port(), proxy_port, proxy_user, proxy_password);
  ASSERT_EQ(socket.connect_server(&info), 1) << socket.m_lastError;
  ASSERT_EQ(log_on(socket, vexo::testing::kDemoUser, vexo::testing::kDemoDigest), 0);

  uint32_t zero = 0;
  ASSERT_EQ(socket.post_command(cmd_activeping, &zero, 4, nullptr), 1);
  Message pong = next_message(socket);
  ASSERT_TRUE(pong.arrived);
  EXPECT_EQ(pong.command, static_cast<unsigned long>(cmd_activeping));
  for (const char* push : {"push 0x20016 zlib 70000", "push 0x20016 plain 0"}) {
    EXPECT_EQ(server.control(push), "ok push 1");
    Message m = next_message(socket);
    ASSERT_TRUE(m.arrived) << push;
    EXPECT_EQ(m.body.size(), std::string(push).ends_with(" 0") ? 0u : 70000u);
  }
  if (proxy_user.empty()) return;
  // A wrong proxy password is refused by the proxy: the connect fails and says so.
  info = conn_info(c.proxy_type, server.port(), proxy_port, proxy_user, "wrong-password");
  EXPECT_EQ(socket.connect_server(&info), 0);
  EXPECT_EQ(socket.m_socket, -1);
  EXPECT_EQ(std::string(socket.m_lastError), "proxy:127.0.0.1:" + std::to_string(server.port()));
}

INSTANTIATE_TEST_SUITE_P(Proxies, ProxiedLink,
                         ::testing::Values(ProxyCase{"http_connect", PROXY_HTTP},
                                           ProxyCase{"socks4", PROXY_SOCKS4},
                                           ProxyCase{"socks5", PROXY_SOCKS5},
                                           ProxyCase{"socks5_user_password", PROXY_SOCKS5}),
                         [](const ::testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

}  // namespace
