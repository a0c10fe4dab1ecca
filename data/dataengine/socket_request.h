// The data engine's road to the server: every request of the bar requests and the collectors goes
// through socket_request, which hands it to the server link's request queue (vexoSocketRequest).
//
// The sender is the link's vexoSocketRequest; tests put a sender of their own in its place.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

namespace vexo::dataengine {

// The shape of vexoSocketRequest: window, command, body, length, flags -> 1 queued / 0 failed.
// The callee copies the body; the caller keeps it.
using SocketRequestFn = int (*)(HWND window, uint32_t command, const void* body, uint32_t length,
                                int32_t flags);

// Installs the sender (null: the link's vexoSocketRequest again) and returns the previous one. Any thread; takes effect for later requests.
VEXO_EXPORT SocketRequestFn set_socket_request(SocketRequestFn sender);

// Queues one request (appended at the queue's tail, replacing nothing): 1, or 0 when the sender
// refused it (logged).
int socket_request(HWND window, unsigned long command, void* body, unsigned long length);

}  // namespace vexo::dataengine
