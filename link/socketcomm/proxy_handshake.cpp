#include "link/socketcomm/proxy_handshake.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

#include "link/socketcomm/socket_io.h"
#include "platform/text/text.h"

namespace vexo {

bool valid_connect_host(std::string_view host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

bool http_status_is_success(std::string_view head) {
  // "HTTP/" version, one blank, three digits, then a blank or the end of the line.
  if (head.size() < 12) return false;
  for (size_t i = 0; i < 5; ++i) {
    if (std::toupper(static_cast<unsigned char>(head[i])) != "HTTP/"[i]) return false;
  }
  size_t blank = head.find(' ', 5);
  if (blank == std::string_view::npos || blank + 4 > head.size()) return false;
  std::string_view code = head.substr(blank + 1, 3);
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  if (blank + 4 < head.size()) {
    char after = head[blank + 4];
    if (after != ' ' && after != '\r' && after != '\n') return false;
  }
  return code[0] == '2';
}

bool http_connect_handshake(int fd, const std::string& host, uint16_t port, std::string& reply) {
  reply.clear();
  std::string request = format_a("CONNECT %s:%d HTTP/1.0\r\nUser-Agent:tobrinet/0.1\r\n\r\n",
                                 host.c_str(), static_cast<int>(port));
  if (!send_all(fd, request.data(), request.size())) return false;
  // One byte at a time up to the blank line: the bytes behind it belong to the server.
  while (reply.size() < kHttpProxyReplyMax) {
    char c;
    if (!recv_exact(fd, &c, 1)) return false;
    reply.push_back(c);
    if (reply.ends_with("\r\n\r\n") || reply.ends_with("\n\n")) {
      return http_status_is_success(reply);
    }
  }
  return false;
}

namespace {

bool send_bytes(int fd, const std::string& bytes) { return send_all(fd, bytes.data(), bytes.size()); }

std::string address_and_port(in_addr server, uint16_t port) {
  std::string bytes(6, '\0');
  std::memcpy(bytes.data(), &server.s_addr, 4);  // already in network order
  uint16_t port_be = htons(port);
  std::memcpy(bytes.data() + 4, &port_be, 2);
  return bytes;
}

}  // namespace

bool socks5_handshake(int fd, in_addr server, uint16_t port, std::string_view user,
                      std::string_view password) {
  if (!send_bytes(fd, std::string("\x05\x02\x00\x02", 4))) return false;
  unsigned char choice[2];
  if (!recv_exact(fd, choice, 2) || choice[0] != 5 || (choice[1] != 0 && choice[1] != 2)) {
    return false;
  }
  if (choice[1] == 2) {
    user = user.substr(0, 63);
    password = password.substr(0, 63);
    std::string auth;
    auth.push_back('\x01');
    auth.push_back(static_cast<char>(user.size()));
    auth.append(user);
    auth.push_back(static_cast<char>(password.size()));
    auth.append(password);
    unsigned char status[2];
    if (!send_bytes(fd, auth) || !recv_exact(fd, status, 2) || status[0] != 1 || status[1] != 0) {
      return false;
    }
  }
  if (!send_bytes(fd, std::string("\x05\x01\x00\x01", 4) + address_and_port(server, port))) {
    return false;
  }
  unsigned char head[4];
  if (!recv_exact(fd, head, 4)) return false;
  size_t address_len;
  switch (head[3]) {
    case 1: address_len = 4; break;
    case 4: address_len = 16; break;
    case 3: {
      unsigned char n;
      if (!recv_exact(fd, &n, 1)) return false;
      address_len = n;
      break;
    }
    default: return false;
  }
  unsigned char bound[255 + 2];
  if (!recv_exact(fd, bound, address_len + 2)) return false;
  return head[0] == 5 && head[1] == 0;
}

bool socks4_handshake(int fd, in_addr server, uint16_t port) {
  std::string request("\x04\x01", 2);
  std::string where = address_and_port(server, port);
  request += where.substr(4, 2);  // port first, then the address
  request += where.substr(0, 4);
  request.push_back('\0');        // empty user id
  unsigned char reply[8];
  if (!send_bytes(fd, request) || !recv_exact(fd, reply, 8)) return false;
  return reply[0] == 0 && reply[1] == 0x5A;
}

}  // namespace vexo
