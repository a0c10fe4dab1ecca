// The proxy handshakes that open a tunnel to the server on a socket already connected to the
// proxy: HTTP CONNECT, SOCKS5 (RFC 1928, with the user/password method of RFC 1929) and SOCKS4.
// Each reads exactly the proxy's answer, so the first byte left on the socket is the server's.
// Internal to the library; the caller owns the socket and turns a failure into its error text.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// Longest HTTP reply head (status line and headers) the CONNECT handshake reads.
inline constexpr size_t kHttpProxyReplyMax = 4095;

// True when a host can stand in a CONNECT line: not empty, no CR, LF, blank, tab or other
// control character.
bool valid_connect_host(std::string_view host);

// True when the head of an HTTP reply starts with a status line "HTTP/<version> 2xx ...",
// whatever the case of its text.
bool http_status_is_success(std::string_view head);

// Sends "CONNECT host:port HTTP/1.0" and reads the reply up to its blank line. True on a 2xx
// status. `reply` receives the head as read (for the caller's error text).
// Require: valid_connect_host(host).
bool http_connect_handshake(int fd, const std::string& host, uint16_t port, std::string& reply);

// SOCKS5 with the methods "none" and "user/password" offered; user and password are sent when
// the proxy picks the latter (each cut to 63 bytes). `server` is the server's IPv4 address.
bool socks5_handshake(int fd, in_addr server, uint16_t port, std::string_view user,
                      std::string_view password);

// SOCKS4 CONNECT with an empty user id.
bool socks4_handshake(int fd, in_addr server, uint16_t port);

}  // namespace vexo
