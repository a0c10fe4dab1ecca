// Blocking byte transfer on a connected TCP socket whose send and receive time-outs are set
// (SO_SNDTIMEO, SO_RCVTIMEO): the loops under the framing and the proxy handshakes.
// Internal to the library; the caller owns the descriptor.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vexo {

// Sends all n bytes (MSG_NOSIGNAL: a closed peer fails the call, it raises no signal).
// False on any error, a time-out (no progress within the send time-out) included.
bool send_all(int fd, const void* data, size_t n);

// Receives exactly n bytes. False when the peer closes first, on any error, or on a time-out
// (no byte within the receive time-out). n == 0 succeeds at once.
bool recv_exact(int fd, void* buffer, size_t n);

}  // namespace vexo

namespace vexo {

// The IPv4 address of a host: a dotted address is taken as it stands and never looked up by
// name; anything else is resolved (getaddrinfo, first IPv4 address). nullopt when neither works.
std::optional<in_addr> resolve_ipv4(const std::string& host);

// Connects the blocking socket fd to address:port, giving up after timeout_ms.
bool connect_with_timeout(int fd, in_addr address, uint16_t port, int timeout_ms);

}  // namespace vexo
