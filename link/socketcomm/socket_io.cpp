#include "link/socketcomm/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace vexo {

// A blocking socket with time-outs returns EAGAIN / EWOULDBLOCK when the time-out runs out:
// that is a failure, never a reason to try again (a silent peer would hold the caller for ever).
// Only an interrupted call is repeated.

bool send_all(int fd, const void* data, size_t n) {
  const char* next = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t sent = ::send(fd, next, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    next += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

bool recv_exact(int fd, void* buffer, size_t n) {
  char* next = static_cast<char*>(buffer);
  while (n > 0) {
    ssize_t got = ::recv(fd, next, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    next += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}


std::optional<in_addr> resolve_ipv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  for (int flags : {AI_NUMERICHOST, 0}) {
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
      in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
      freeaddrinfo(found);
      return address;
    }
  }
  return std::nullopt;
}

bool connect_with_timeout(int fd, in_addr address, uint16_t port, int timeout_ms) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr = address;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd entry{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&entry, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t size = sizeof error;
    connected = ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  return fcntl(fd, F_SETFL, flags) == 0 && connected;
}

}  // namespace vexo
