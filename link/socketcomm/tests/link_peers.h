// The peers the link tests talk to, each started on 127.0.0.1 with a free port and ended when
// its object dies: the simulated trading server (tools/simserver), tinyproxy (HTTP CONNECT, from
// testing/peers.h), dante (SOCKS4, SOCKS5) and a scripted peer thread for byte-exact handshake
// cases.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/socketcomm/tests/demo_logon.h"
#include "shared/net_records.h"
#include "testing/loopback.h"
#include "testing/peers.h"
#include "testing/simserver_child.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace linktest {

// The I/O time-out of a test's link to a peer that does answer: long, so that a loaded machine
// never runs into it.
inline constexpr DWORD kPeerIoTimeoutMs = vexo::testing::kPatienceMs;

// tools/simserver with the demo account and a second account "trader" (another digest).
class SimServer : public vexo::testing::SimServerChild {
 public:
  SimServer() : SimServerChild({}, "trader 0123456789ABCDEF0123456789ABCDEF\n") {}
};

using vexo::testing::Tinyproxy;

// danted on a free port with the socks method "none" or "username".
class Danted {
 public:
  explicit Danted(const std::string& method);
  uint16_t port() const { return port_; }
  bool ready() const { return ready_; }

 private:
  vexo::testing::TempDir dir_;
  std::optional<vexo::testing::ChildProcess> process_;
  uint16_t port_ = 0;
  bool ready_ = false;
};

// A system user with a random password for dante's username method; needs root. Removed when
// the object dies. The password goes to chpasswd on its standard input, never on a command line.
class TestUser {
 public:
  TestUser();
  ~TestUser();
  bool created() const { return created_; }
  const std::string& name() const { return name_; }
  const std::string& password() const { return password_; }

 private:
  std::string name_;
  std::string password_;
  bool created_ = false;
};

// One connection accepted on 127.0.0.1 and handed to a script on a thread of its own.
class ScriptedPeer {
 public:
  using Script = std::function<void(int fd)>;
  explicit ScriptedPeer(Script script);
  ~ScriptedPeer();  // closes the connection after the script ends
  uint16_t port() const { return listener_.port(); }
  // Waits for the script to end.
  void join();

 private:
  vexo::testing::LoopbackListener listener_{1};
  std::thread thread_;
};

// Helpers for scripts: read exactly n bytes (or what comes before close / 2 s of silence),
// read up to a blank line, send all.
std::string read_bytes(int fd, size_t n);
std::string read_head(int fd);
void send_bytes(int fd, const std::string& bytes);

// Connection settings of a direct link or through a proxy.
tagNetConnInfo conn_info(uint32_t proxy_type, uint16_t server_port, uint16_t proxy_port = 0,
                         const std::string& user = "", const std::string& password = "",
                         const std::string& server_host = "127.0.0.1");
// The body simserver's push sends: byte i is (i * 31 + 7) mod 256.
std::string pattern_body(size_t length);

}  // namespace linktest
