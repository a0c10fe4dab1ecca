// The link thread SocketWorker and its controls: after log-on the terminal hands the connected
// socket object to the thread (vexoSocketInit); from then on no other thread touches the
// connection. Each pass of the thread:
//   1. ends the thread when the stop event is set;
//   2. on the first pass and then every eleventh, samples the local time and checks the link:
//      reconnects when the flags and the reconnect credit allow, logs on again with the record
//      kept in the socket object, and tells the main window what happened (below);
//   3. reads one incoming message and posts it as WM_VEXO_SOCKET_ANSWER (socket_answers.h);
//      a message of command 0 means the server forced the user off-line: the thread ends;
//   4. sends a heartbeat (cmd_activeping, 4 zero bytes) when the local minute has changed since
//      the last one, else one queued request (request_queue.h); a failed send puts the request
//      back at the head and checks the link at once. With nothing to send it waits up to 1 ms
//      for incoming data.
//
// Messages to the main window (vexoMainFrameSocketComm), all posted (the thread never waits on
// the window's thread except for WM_VEXO_RECONNECT_REQUEST, and gives that up when told to stop):
//   WM_VEXO_STATUS_NOTICE (VEXO_STATUS_LINK_LOST or VEXO_STATUS_LOGIN_RESULT, text): lParam is a
//     copy of the wide, NUL-terminated status text that the library owns: it stays readable
//     until sixteen more notices have gone out; the receiver neither keeps nor frees it (a
//     window that ignores the notice loses nothing). The text is also left in the socket's
//     m_statusText.
//   WM_VEXO_RECONNECT_REQUEST (socket object, 0): sent every third failed link check while
//     autoconnect or continue-connect is set; the handler may call set_info / continue_connect.
//   WM_VEXO_RELOGIN_DONE (log-on answer, 0), then the success notice,
//   WM_VEXO_RESUBSCRIBE_QUOTES (0, log-on answer) and WM_VEXO_RESUBSCRIBE_ORDER_RETURNS (0, 0)
//     after a successful re-log-on. The log-on answer (557 bytes, 1242 for the type-3 log-on) is
//     a copy the library owns: it stays readable, also after the thread ends, until eight more
//     re-log-ons have happened; the receiver neither keeps nor frees it.
// The order after a lost link: the lost-link notice (once per outage, also when the first
// reconnect succeeds), WM_VEXO_RELOGIN_DONE, the success notice, WM_VEXO_RESUBSCRIBE_QUOTES,
// WM_VEXO_RESUBSCRIBE_ORDER_RETURNS; a heartbeat goes out on the next pass.
// A refused re-log-on (" 用户重新登录失败，%s", VEXO_STATUS_LOGIN_RESULT) and a forced off-line
// (m_offline set first, then "您被迫下线，请重新登录！", VEXO_STATUS_LINK_LOST) end the thread.
//
// Threads: vexoSocketInit and vexoSocketExit are called by one controlling thread (the
// terminal's UI thread); vexoMainFrameSocketComm and vexoSocketRequest by any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "link/socketcomm/vexo_socket.h"
#include "platform/types.h"
#include "shared/export.h"

// Bytes the link thread moved: plain lengths of the requests it sent from the queue (heartbeats
// included) and of every message it read (the forced off-line included).
VEXO_EXPORT extern std::atomic<int64_t> _uploadBytes;
VEXO_EXPORT extern std::atomic<int64_t> _downloadBytes;

// Sets the main window: it receives answers that name no window, the status notices and the
// re-log-on messages. nullptr until set.
VEXO_EXPORT void vexoMainFrameSocketComm(HWND window);

// Starts SocketWorker on `socket` (in the terminal always _mySocket, connected and logged on).
// 1, or 0 when socket is null, a worker still runs, or the event or the thread cannot be made.
// The socket must outlive the worker, also one left running by vexoSocketExit (_mySocket lives
// for the whole process).
VEXO_EXPORT int vexoSocketInit(vexoSocket* socket);

// Stops the worker: sets its stop event, shuts its connection down (which releases a connect,
// a send or a read it is blocked in), waits up to kSocketExitWaitMs for it to end, and lets go
// of the handles. A worker that does not end in time (held in a name lookup, say) is left
// running detached and a line is logged: it keeps its stop event, set, and ends at its next
// check, and its socket stays shut until a new vexoSocketInit. Safe when no worker was started.
// The socket stays usable for a new vexoSocketInit. True when no worker runs any more (none was
// started, or it ended within the wait); false when one was left running: whatever it may still
// use must then stay alive.
VEXO_EXPORT bool vexoSocketExit();

inline constexpr uint32_t kSocketExitWaitMs = 3000;

namespace vexo {

// The wait after a failed link check or a re-log-on without answer, in ms of the platform
// clock (3000 by default). Tests shorten it; set it while no worker runs.
VEXO_EXPORT void set_link_retry_delay(uint32_t ms);

}  // namespace vexo
