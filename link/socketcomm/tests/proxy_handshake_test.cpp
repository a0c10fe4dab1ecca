// The proxy handshakes byte for byte against scripted proxies, and a real proxy's refusal.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_memory.h"
#include "link/socketcomm/vexo_socket.h"
#include "link_peers.h"
#include "platform/testing/waits.h"
#include "shared/command_codes.h"

namespace {

using linktest::conn_info;
using linktest::read_bytes;
using linktest::read_head;
using linktest::ScriptedPeer;
using linktest::send_bytes;

// Drives vexoSocket::connect_server against proxies on the loopback and compares the bytes that
// each side receives. A ScriptedPeer plays the proxy in a lambda, which stores what it read in
// strings captured by reference, while the test acts as the client. Those strings are compared
// only after join(), when the lambda has finished writing them. Where a script ends by waiting for
// the client to close, the socket must be closed before the join. Refusals are also checked
// through m_socket, m_lastError and, in one test, the number of memory blocks in use.
constexpr uint16_t kServerPort = 0x1F90;  // 8080, the server behind the proxy

// Gives the port in network byte order, as it stands on the wire: 8080 is 0x1F90 and becomes the
// bytes 1F 90. The length is passed because either byte may be zero.
std::string port_bytes(uint16_t port) {
  uint16_t be = htons(port);
  return std::string(reinterpret_cast<const char*>(&be), 2);
}
// The length is explicit because the address holds zero bytes; without it the string would end
// after 7F.
const std::string kLoopback("\x7f\x00\x00\x01", 4);

std::string frame(uint32_t command, const std::string& body) {
  // packed_len is 0, which marks the body as sent uncompressed; data_len is then also its length
  // on the wire.
  tagNetPacketHead head{command, static_cast<uint32_t>(body.size()), 0, 0};
  return std::string(reinterpret_cast<const char*>(&head), sizeof head) + body;
}

// The status code alone decides: a 200 passes with any text or letter case, and a 502 fails even
// with the text of a success. The code must have exactly three digits, so 2000 is not taken as
// 200, and header lines may end in a bare LF.
TEST(HttpProxy, AcceptsA2xxStatusWhateverItsTextAndKeepsTheFirstFrameWhole) {
  struct Case {
    const char* reply;
    bool connected;
  } cases[] = {
      {"HTTP/1.0 200 Connection established\r\nProxy-agent: scripted\r\n\r\n", true},
      {"HTTP/1.1 200 OK\r\n\r\n", true},
      {"HTTP/1.0 200 connection ESTABLISHED\n\n", true},
      {"http/1.1 204 No Content\r\n\r\n", true},
      {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n", false},
      {"HTTP/1.0 502 Connection established\r\n\r\n", false},
      {"HTTP/1.0 2000 OK\r\n\r\n", false},
      {"SSH-2.0-OpenSSH\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::string request;
    const std::string first_frame = frame(cmd_publishmarket, "first frame");
    ScriptedPeer proxy([&](int fd) {
      // read_head must finish before the reply goes out, so the whole CONNECT request is on record
      // for the comparison at the end.
      request = read_head(fd);
      // The first frame follows the blank line in the same segment.
      send_bytes(fd, std::string(c.reply) + first_frame);
      read_bytes(fd, 1);  // hold the connection until the client closes
    });
    vexoSocket socket;
    socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
    tagNetConnInfo info = conn_info(PROXY_HTTP, kServerPort, proxy.port());
    // Replaces the host set by conn_info. Names under .test are reserved and do not resolve, so
    // the connect can succeed only if the client hands the name to the proxy unresolved.
    std::strcpy(info.server_host, "quotes.example.test");
    EXPECT_EQ(socket.connect_server(&info), c.connected ? 1 : 0);
    if (c.connected) {
      unsigned long command = 0, length = 0;
      HWND window = nullptr;
      int broken = 0;
      char* body = nullptr;
      // check_remote_data returns null until a whole frame is there, so it is polled. A break also
      // ends the wait, which lets a lost link fail at once instead of using up the time.
      vexo::testing::wait_until([&] {
        body = socket.check_remote_data(command, length, window, broken);
        return body != nullptr || broken != 0;
      });
      ASSERT_NE(body, nullptr);
      // The frame arrived right behind the proxy's blank line. A handshake that read past that
      // line and dropped the surplus would lose the start of the header, and this body would never
      // come out.
      EXPECT_EQ(std::string(body, length), "first frame");
    } else {
      EXPECT_EQ(socket.m_socket, -1);
      // The last error holds the proxy's reply up to its blank line, without the frame that
      // followed, and is compared up to 254 characters.
      EXPECT_EQ(std::string(socket.m_lastError), std::string(c.reply).substr(0, 254));
    }
    // The script is still waiting in read_bytes for one more byte; closing the client ends that
    // read, so this has to come before the join.
    socket.close();
    proxy.join();
    // The CONNECT line names the server, not the proxy.
    EXPECT_EQ(request, "CONNECT quotes.example.test:8080 HTTP/1.0\r\nUser-Agent:tobrinet/0.1\r\n\r\n");
  }
}

// The host is copied into the text of the CONNECT line, where a space would end the target early
// and a line break would start a new header. Such a host must fail the connect before any byte is
// sent.
TEST(HttpProxy, RefusesAServerHostThatWouldAddLinesToTheRequest) {
  for (const char* host : {"127.0.0.1\r\nX-Injected: 1", "127.0.0.1 HTTP/1.0", "a\nb", "tab\there", ""}) {
    SCOPED_TRACE(host);
    std::string received;
    // Asks for a single byte, so even the start of a request would show up in received.
    ScriptedPeer proxy([&](int fd) { received = read_bytes(fd, 1); });
    vexoSocket socket;
    socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
    tagNetConnInfo info = conn_info(PROXY_HTTP, kServerPort, proxy.port());
    std::strncpy(info.server_host, host, sizeof info.server_host - 1);
    EXPECT_EQ(socket.connect_server(&info), 0);
    socket.close();
    proxy.join();
    EXPECT_EQ(received, "");  // nothing was sent to the proxy
  }
}

TEST(HttpProxy, ARealProxyAskingForCredentialsEndsTheConnectCleanly) {
  linktest::Tinyproxy proxy(true);
  ASSERT_TRUE(proxy.ready()) << "tinyproxy did not start";
  // Counted before the socket exists and compared while it is still alive, so a failed connect
  // must give back its blocks itself and not leave them to the destructor.
  const int64_t blocks = vexo_memory_blocks_in_use();
  vexoSocket socket;
  socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
  // No server needs to listen on this port, as the proxy refuses before it would connect there.
  tagNetConnInfo info = conn_info(PROXY_HTTP, vexo::testing::free_port(), proxy.port());
  EXPECT_EQ(socket.connect_server(&info), 0);
  EXPECT_EQ(socket.m_socket, -1);
  // Only the 13 characters up to the space after the code are compared; the rest of the text is
  // the proxy's own.
  EXPECT_EQ(std::string(socket.m_lastError).substr(0, 13), "HTTP/1.0 407 ");
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
}

// SOCKS5 runs in steps: the client offers its methods, the proxy picks one, an optional
// user/password exchange follows, and then comes the connect request. A refused choice must stop
// the client before that request.
TEST(Socks5Proxy, NegotiatesTheMethodTheProxyPicks) {
  struct Case {
    const char* what;
    std::string method_reply;
    std::string expected_auth;  // what the proxy must receive as the user/password exchange
    bool connected;
  } cases[] = {
      {"no authentication", std::string("\x05\x00", 2), "", true},
      {"empty user and password", std::string("\x05\x02", 2), std::string("\x01\x00\x00", 3), true},
      {"no acceptable method", std::string("\x05\xFF", 2), "", false},
      {"not a SOCKS5 answer", std::string("\x04\x00", 2), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string greeting, auth, request;
    ScriptedPeer proxy([&](int fd) {
      greeting = read_bytes(fd, 4);
      send_bytes(fd, c.method_reply);
      // Method 2 is user and password. The client sends version 1 and two zero lengths, three
      // bytes in all, and the proxy answers with status 0 for success. For other choices auth
      // stays empty, as the table expects.
      if (c.method_reply == std::string("\x05\x02", 2)) {
        auth = read_bytes(fd, 3);
        send_bytes(fd, std::string("\x01\x00", 2));
      }
      request = read_bytes(fd, 10);
      // After a refused method the client sends no request, so the read comes back short and no
      // reply is sent.
      if (request.size() == 10) {
        // A domain-name bound address, to exercise the variable-length reply.
        send_bytes(fd, std::string("\x05\x00\x00\x03\x04host", 9) + port_bytes(1080));
      }
    });
    vexoSocket socket;
    socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
    tagNetConnInfo info = conn_info(PROXY_SOCKS5, kServerPort, proxy.port());
    EXPECT_EQ(socket.connect_server(&info), c.connected ? 1 : 0);
    socket.close();
    proxy.join();
    // The client offers two methods in each case: 0, no authentication, and 2, user and password.
    EXPECT_EQ(greeting, std::string("\x05\x02\x00\x02", 4));
    EXPECT_EQ(auth, c.expected_auth);
    if (c.connected) {
      EXPECT_EQ(request, std::string("\x05\x01\x00\x01", 4) + kLoopback + port_bytes(kServerPort));
    }
  }
}

// In SOCKS4 the port comes before the address, and a zero byte ends the empty user id: 2 + 2 + 4 +
// 1 = 9 bytes. The reply has 8 bytes, and its second is the status, 0x5A for granted.
TEST(Socks4Proxy, SendsTheConnectRequestAndAcceptsOnlyAGrant) {
  for (uint8_t status : {0x5A, 0x5B}) {
    std::string request;
    ScriptedPeer proxy([&](int fd) {
      request = read_bytes(fd, 9);
      send_bytes(fd, std::string("\x00", 1) + static_cast<char>(status) + std::string(6, '\0'));
    });
    vexoSocket socket;
    socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
    tagNetConnInfo info = conn_info(PROXY_SOCKS4, kServerPort, proxy.port());
    EXPECT_EQ(socket.connect_server(&info), status == 0x5A ? 1 : 0);
    if (status != 0x5A) {
      // 8080 is kServerPort, so a refusal by the proxy names the server that was asked for.
      EXPECT_EQ(std::string(socket.m_lastError), "proxy:127.0.0.1:8080");
    }
    socket.close();
    proxy.join();
    EXPECT_EQ(request, std::string("\x04\x01", 2) + port_bytes(kServerPort) + kLoopback + std::string(1, '\0'));
  }
}

// With several bits set, HTTP wins over SOCKS5, and SOCKS5 wins over SOCKS4.
TEST(ProxyType, TheFirstSetBitChoosesTheHandshake) {
  struct Case {
    uint32_t type;
    std::string first_bytes;  // what the proxy receives first
  } cases[] = {
      {PROXY_HTTP | PROXY_SOCKS5, "CONNECT"},
      {PROXY_SOCKS4 | PROXY_SOCKS5, std::string("\x05\x02\x00\x02", 4)},
      {8, ""},  // bit 3 alone: connect to the proxy address, no handshake
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::string received;
    ScriptedPeer proxy([&](int fd) { received = read_bytes(fd, c.first_bytes.empty() ? 1 : c.first_bytes.size()); });
    vexoSocket socket;
    // The script never answers a handshake, so a short time-out keeps these cases quick.
    socket.set_io_timeout(300);
    tagNetConnInfo info = conn_info(c.type, kServerPort, proxy.port());
    int connected = socket.connect_server(&info);
    proxy.join();
    socket.close();
    EXPECT_EQ(received, c.first_bytes);
    // The other types cannot complete their handshake here, so only the bytes they sent are
    // checked.
    if (c.type == 8) {
      EXPECT_EQ(connected, 1);
    }
  }
}

TEST(Connect, AnUnreachableTargetFailsWithItsAddressInTheLastError) {
  vexoSocket socket;
  socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
  const uint16_t port = vexo::testing::free_port();  // nobody listens there
  tagNetConnInfo info = conn_info(PROXY_NONE, port);
  EXPECT_EQ(socket.connect_server(&info), 0);
  // The prefix "connect:" marks a failed TCP connection, while "proxy:" marks a refusal by a proxy
  // that was reached.
  EXPECT_EQ(std::string(socket.m_lastError), "connect:127.0.0.1:" + std::to_string(port));
  // Behind a proxy the address is the proxy's.
  info = conn_info(PROXY_SOCKS5, kServerPort, port);
  // The same socket object is used again, so a failed connect must leave it fit for another try.
  EXPECT_EQ(socket.connect_server(&info), 0);
  EXPECT_EQ(std::string(socket.m_lastError), "connect:127.0.0.1:" + std::to_string(port));
}

}  // namespace
