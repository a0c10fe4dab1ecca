// Sockets on 127.0.0.1 for tests: a listening socket on a free port (every step checked), a
// blocking connect and a non-blocking one to a port. (A free port and a wait until something
// accepts on a port are in testing/peers.h.)
#pragma once

#include <sys/socket.h>

#include <cstdint>

namespace vexo::testing {

// A TCP socket listening on 127.0.0.1 at a port the system picks; closed when the object dies.
// ok() is false when socket, bind, listen or getsockname failed (then fd() is -1).
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = SOMAXCONN);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint16_t port() const { return port_; }
  // Accepts one connection within timeout_ms of real time; its socket, or -1.
  int accept_one(int timeout_ms);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A blocking TCP connect to 127.0.0.1:port; the connected socket, or -1.
int connect_loopback(uint16_t port);

// A non-blocking TCP connect to 127.0.0.1:port, started: the socket (connected or with its
// connect in progress), or -1 when the connect failed at once.
int start_connect_loopback(uint16_t port);

}  // namespace vexo::testing
