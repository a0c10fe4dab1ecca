// The data engine's road to the server: every request of the bar requests and the collectors goes
// through socket_request, which hands it to the server link's request queue (vexoSocketRequest).
//
// Until the link library exports its request queue, the sender is a function set here; the
// terminal sets the link's vexoSocketRequest, tests set a sender of their own. Without a sender a
// request fails (0) with a log line.
#pragma once

#include "platform/types.h"
#include "shared/export.h"

namespace vexo::dataengine {

// The shape of vexoSocketRequest: window, command, body, length, flags -> 1 queued / 0 failed.
// The callee copies the body; the caller keeps it.
using SocketRequestFn = int (*)(HWND window, unsigned long command, void* body,
                                unsigned long length, long flags);

// Installs the sender and returns the previous one. Any thread; takes effect for later requests.
VEXO_EXPORT SocketRequestFn set_socket_request(SocketRequestFn sender);

// Queues one request (appended at the queue's tail, replacing nothing): 1, or 0 when there is no
// sender or the sender refused it.
int socket_request(HWND window, unsigned long command, void* body, unsigned long length);

}  // namespace vexo::dataengine
