/*
 * Opens and keeps the client's TCP link, directly or through an HTTP, SOCKS4 or SOCKS5 proxy.
 * check_connect tests the present socket and, if the flags allow, goes through reconnect to
 * connect_server, which closes the old link and builds a new one from the stored settings.
 * m_infoLock guards the settings and the log-on record; m_socketLock guards the hand-over of the
 * descriptor between the connecting thread and interrupt. An interruption stays in force until
 * resume, and connects fail until then.
 */
#include "link/socketcomm/vexo_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_log.h"
#include "link/socketcomm/proxy_handshake.h"
#include "link/socketcomm/socket_io.h"
#include "platform/text/text.h"

// Allocated and never deleted, so the object stays valid for threads or static destructors that
// still use it while the process exits.
vexoSocket& _mySocket = *new vexoSocket;

namespace {

// The text of an 8-bit field that may lack its terminator.
template <size_t N>
std::string field_text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Keeps the low 16 bits only: 65616 becomes port 80.
uint16_t tcp_port(int32_t port) { return static_cast<uint16_t>(port & 0xFFFF); }

// Quiet (0) or readable (1) within 100 µs counts as a standing connection.
bool socket_stands(int fd) {
  pollfd entry{fd, POLLIN, 0};
  timespec wait{0, 100 * 1000};
  int ready = ppoll(&entry, 1, &wait, nullptr);
  // For a bad descriptor ppoll returns 1 with POLLNVAL set instead of failing, so the count alone
  // doesn't settle it.
  return ready == 0 || (ready == 1 && (entry.revents & POLLNVAL) == 0);
}

}  // namespace

vexoSocket::vexoSocket()
    : m_socket(-1),
      m_info{},
      m_offline(0),
      m_autoconnect(1),
      m_breaksocket(0),
      m_continueConnect(0),
      m_reconnectCredit(3),
      m_logon{},
      m_statusText{},
      m_lastError{},
      m_interrupted(false),
      m_ioTimeoutMs(kSocketIoTimeoutMs),
      m_exchangeCommand(0) {}

vexoSocket::~vexoSocket() { close(); }

void vexoSocket::close() {
  m_packBuffer.Release();
  m_recvBuffer.Release();
  // Closing and resetting to -1 under one lock keeps interrupt from shutting down a descriptor
  // number the system has already given to something else. It also makes a second close harmless.
  std::lock_guard<std::mutex> lock(m_socketLock);
  if (m_socket >= 0) {
    ::close(m_socket);
    m_socket = -1;
  }
}

// Takes ownership of fd in both outcomes: it is stored or closed here. Test and store share one
// lock, so an interruption is either seen now or finds the stored socket to shut down.
bool vexoSocket::adopt_socket(int fd) {
  std::lock_guard<std::mutex> lock(m_socketLock);
  if (m_interrupted) {
    ::close(fd);
    return false;
  }
  m_socket = fd;
  return true;
}

void vexoSocket::interrupt() {
  std::lock_guard<std::mutex> lock(m_socketLock);
  m_interrupted = true;
  // shutdown wakes a call blocked on the socket but leaves the descriptor open; close gives it
  // back later.
  if (m_socket >= 0) shutdown(m_socket, SHUT_RDWR);
}

void vexoSocket::resume() {
  std::lock_guard<std::mutex> lock(m_socketLock);
  m_interrupted = false;
}

void vexoSocket::set_last_error(const char* text) {
  std::strncpy(m_lastError, text, kSocketLastErrorBytes - 1);
  m_lastError[kSocketLastErrorBytes - 1] = '\0';
  // A proxy's reply spans lines: the log gets it on one line.
  std::string line(m_lastError);
  for (char& c : line) {
    // The cast keeps bytes above 0x7F, negative where char is signed, from being blanked as
    // control characters.
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  write_log(u"connect_server failed: %S", line.c_str());
}

// Returns 1 with the link up, or 0 with m_socket at -1 and the reason in m_lastError.
int vexoSocket::connect_server(tagNetConnInfo* settings) {
  close();
  tagNetConnInfo info;
  {
    std::lock_guard<std::mutex> lock(m_infoLock);
    // reconnect passes m_info itself, and memcpy must not copy an object onto itself.
    if (settings != &m_info) std::memcpy(&m_info, settings, sizeof m_info);
    // The local copy lets the slow connect run without the lock; settings changed meanwhile count
    // from the next connect.
    info = m_info;
  }
  const std::string server_host = field_text(info.server_host);
  const int server_port = tcp_port(info.server_port);
  const std::string proxy_fail = vexo::format_a("proxy:%s:%d", server_host.c_str(), server_port);

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    set_last_error("INVALID_SOCKET");
    return 0;
  }
  if (!adopt_socket(fd)) {
    set_last_error("connect:interrupted");
    return 0;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs.
  timeval timeout{static_cast<time_t>(m_ioTimeoutMs / 1000),
                  static_cast<suseconds_t>(m_ioTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

  const uint32_t kind = info.proxy_type & 0xF;
  const std::string target_host = kind == 0 ? server_host : field_text(info.proxy_host);
  const int target_port = tcp_port(kind == 0 ? info.server_port : info.proxy_port);
  std::optional<in_addr> target = vexo::resolve_ipv4(target_host);
  if (!target || !vexo::connect_with_timeout(fd, *target, static_cast<uint16_t>(target_port),
                                             static_cast<int>(m_ioTimeoutMs))) {
    close();
    set_last_error(vexo::format_a("connect:%s:%d", target_host.c_str(), target_port).c_str());
    return 0;
  }
  if ((kind & (PROXY_HTTP | PROXY_SOCKS5 | PROXY_SOCKS4)) == 0) return tunnel_stands();

  bool tunnel = false;
  std::string failure = proxy_fail;
  // The kinds are tested as bits, HTTP first, then SOCKS5, with SOCKS4 as the remainder.
  if (kind & PROXY_HTTP) {
    std::string reply;
    if (!vexo::valid_connect_host(server_host)) {
      // A CR, LF or blank would let the host write further lines into the request.
      failure = "proxy:server host not valid in a CONNECT line";
    } else {
      tunnel = vexo::http_connect_handshake(fd, server_host, static_cast<uint16_t>(server_port), reply);
      // The proxy's own reply, cut to 254 characters, says more than the general text; with no
      // reply that text stays.
      if (!tunnel && !reply.empty()) failure = reply.substr(0, 254);
    }
  } else {
    // An unresolvable server host goes to the proxy as 255.255.255.255, which it refuses.
    in_addr server = vexo::resolve_ipv4(server_host).value_or(in_addr{INADDR_NONE});
    if (kind & PROXY_SOCKS5) {
      tunnel = vexo::socks5_handshake(fd, server, static_cast<uint16_t>(server_port),
                                      field_text(info.proxy_user), field_text(info.proxy_password));
    } else {
      tunnel = vexo::socks4_handshake(fd, server, static_cast<uint16_t>(server_port));
    }
  }
  if (!tunnel) {
    close();
    set_last_error(failure.c_str());
    return 0;
  }
  return tunnel_stands();
}

int vexoSocket::tunnel_stands() {
  {
    // The inner block releases the lock before close, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (!m_interrupted) return 1;
  }
  // A connect the interruption cut short may still have reported success.
  close();
  set_last_error("connect:interrupted");
  return 0;
}

int vexoSocket::reconnect() { return connect_server(&m_info); }

// Returns 1 when the link stands. reconnected is 0 if the old socket still served and 1 if it
// didn't, even when no new connect was allowed; with m_breaksocket set it isn't written.
int vexoSocket::check_connect(int& reconnected) {
  if (m_breaksocket.load()) {
    close();
    return 0;
  }
  reconnected = 0;
  if (m_socket >= 0 && socket_stands(m_socket)) return 1;
  reconnected = 1;
  // Any one of the three permits a connect. The credit is only read here, not used up.
  if (m_autoconnect.load() || m_continueConnect.load() || m_reconnectCredit.load() > 0) {
    return reconnect();
  }
  return 0;
}

void vexoSocket::set_info(tagNetConnInfo* settings) {
  if (settings == nullptr) return;
  std::lock_guard<std::mutex> lock(m_infoLock);
  if (settings != &m_info) std::memcpy(&m_info, settings, sizeof m_info);
}

void vexoSocket::set_logon(const tagUserLogonRequest& logon) {
  std::lock_guard<std::mutex> lock(m_infoLock);
  std::memcpy(&m_logon, &logon, sizeof m_logon);
}

tagUserLogonRequest vexoSocket::get_logon() {
  std::lock_guard<std::mutex> lock(m_infoLock);
  tagUserLogonRequest copy;
  std::memcpy(&copy, &m_logon, sizeof copy);
  return copy;
}

void vexoSocket::set_autoconnect(bool on) { m_autoconnect.store(on ? 1 : 0); }
void vexoSocket::continue_connect(bool on) { m_continueConnect.store(on ? 1 : 0); }
void vexoSocket::set_breaksocket(bool on) { m_breaksocket.store(on ? 1 : 0); }

void vexoSocket::settime(long) {}
void vexoSocket::set_asynchronous_mode(int, int64_t) {}

// A zero socket time-out would mean waiting without limit, so 0 becomes 1 ms. The value takes
// effect at the next connect_server.
void vexoSocket::set_io_timeout(DWORD timeout_ms) { m_ioTimeoutMs = timeout_ms == 0 ? 1 : timeout_ms; }
