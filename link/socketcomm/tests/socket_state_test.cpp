// The state of the socket object that other threads reach: the settings and log-on record
// behind their lock, the flags, and the link check that follows them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "link/socketcomm/vexo_socket.h"
#include "link_peers.h"

namespace {

TEST(SocketState, StartsClosedWithTheDefaultFlags) {
  EXPECT_EQ(_mySocket.m_socket, -1);
  EXPECT_EQ(_mySocket.m_autoconnect.load(), 1);
  EXPECT_EQ(_mySocket.m_breaksocket.load(), 0);
  EXPECT_EQ(_mySocket.m_continueConnect.load(), 0);
  EXPECT_EQ(_mySocket.m_offline.load(), 0);
  EXPECT_EQ(_mySocket.m_reconnectCredit.load(), 3);
}

TEST(SocketState, TheLinkCheckFollowsTheFlagsAndTheCredit) {
  linktest::ScriptedPeer server([](int fd) { linktest::read_bytes(fd, 1); });
  vexoSocket socket;
  socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
  tagNetConnInfo info = linktest::conn_info(PROXY_NONE, server.port());
  socket.set_info(&info);

  // No reconnect allowed: reports the failure without trying.
  socket.set_autoconnect(false);
  socket.m_reconnectCredit = 0;
  int reconnected = 7;
  EXPECT_EQ(socket.check_connect(reconnected), 0);
  EXPECT_EQ(reconnected, 1);
  EXPECT_EQ(socket.m_socket, -1);

  // The user's consent allows it, with the settings that set_info stored.
  socket.continue_connect(true);
  EXPECT_EQ(socket.check_connect(reconnected), 1);
  EXPECT_EQ(reconnected, 1);
  EXPECT_GE(socket.m_socket, 0);
  EXPECT_EQ(socket.check_connect(reconnected), 1);
  EXPECT_EQ(reconnected, 0);

  // breaksocket keeps the link down and leaves the out-flag alone.
  socket.set_breaksocket(true);
  reconnected = 7;
  EXPECT_EQ(socket.check_connect(reconnected), 0);
  EXPECT_EQ(reconnected, 7);
  EXPECT_EQ(socket.m_socket, -1);
}

// Run under ThreadSanitizer: set_info and set_logon from one thread while another reconnects
// and reads the record, as the terminal's UI thread and the link thread do.
TEST(SocketState, SettingsAndLogOnRecordChangeSafelyWhileTheLinkReconnects) {
  const uint16_t port = vexo::testing::free_port();  // nothing listens: every connect fails fast
  vexoSocket socket;
  socket.set_io_timeout(200);
  tagNetConnInfo first = linktest::conn_info(PROXY_NONE, port);
  socket.set_info(&first);
  std::atomic<bool> done{false};
  std::thread ui([&] {
    tagNetConnInfo other = linktest::conn_info(PROXY_NONE, port, 0, "", "", "localhost");
    tagUserLogonRequest logon = linktest::logon_record(vexo::testing::kDemoUser, vexo::testing::kDemoDigest);
    for (int i = 0; !done; ++i) {
      socket.set_info(i % 2 ? &first : &other);
      socket.set_logon(logon);
      socket.continue_connect(i % 2 == 0);
    }
  });
  int reconnected = 0;
  for (int i = 0; i < 200; ++i) {
    socket.check_connect(reconnected);
    tagUserLogonRequest copy = socket.get_logon();
    ASSERT_TRUE(copy.user_name[0] == '\0' || std::strcmp(copy.user_name, "test") == 0);
  }
  done = true;
  ui.join();
  std::string host(socket.m_info.server_host);
  EXPECT_TRUE(host == "127.0.0.1" || host == "localhost");
}

}  // namespace
