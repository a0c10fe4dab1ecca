// The request queue of the server link: every thread of every library reaches the trading
// server by calling vexoSocketRequest, which copies the request into a queue node; the link
// thread (socket_worker.h) takes one node per pass, sends it and releases it.
//
// A node is one pool block (vexo_memory_malloc):
//
//   +------------+---------+--------+--------+---------------------+-----------+
//   | next node  | command | length | window | body (length bytes) | zero byte |
//   +------------+---------+--------+--------+---------------------+-----------+
//
// The queue is a singly linked list with a head and a tail under its own lock; no other lock is
// taken while it is held. It is built when the library loads and lives until the process ends.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

// Flags of vexoSocketRequest.
inline constexpr int32_t kSocketRequestReplace = 0x1;  // drop unsent requests of the same command and window
inline constexpr int32_t kSocketRequestFront = 0x10;   // queue at the head instead of the tail

// Queues a request for the server: `length` bytes of `body` (copied; the caller keeps its
// buffer) with the command, to be answered to `window` (nullptr: the main window).
// - flags & kSocketRequestReplace: first removes every queued node of the same command and
//   window (the new request replaces older, unsent ones);
// - flags & kSocketRequestFront: the node goes to the head (sent before all waiting ones),
//   else to the tail.
// The window is remembered as a requester: answers naming it are delivered to it while it lives
// (socket_answers.h). Any thread, before or after the link thread starts.
// Returns 1, or 0 when no pool block can be had or body is null with length > 0 (the removal
// of the first step has happened all the same).
VEXO_EXPORT int vexoSocketRequest(HWND window, uint32_t command, const void* body, uint32_t length,
                                  int32_t flags);

namespace vexo {

struct RequestNode {
  RequestNode* next;  // null at the tail
  uint32_t command;   // the command code
  uint32_t length;    // plain body length
  HWND window;        // answer target (0 = main window), the header's reply_hwnd
  // the body follows, then one zero byte

  uint8_t* body() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// A node for a body of `length` bytes (copied from body when not null), or null when the pool
// has no block. Released with release_request.
RequestNode* make_request(uint32_t command, const void* body, uint32_t length, HWND window);
// Exported for the tests of the libraries that queue requests, which read back what was queued.
VEXO_EXPORT void release_request(RequestNode*& node);

// The operations of the queue, each under its lock; nodes in and out are owned by the caller.
void request_push_back(RequestNode* node);
void request_push_front(RequestNode* node);
// The head node, taken off the queue; null when empty. Exported like release_request.
VEXO_EXPORT RequestNode* request_pop_front();
// Releases every node of the command and window; returns how many.
int request_remove(uint32_t command, HWND window);
// Releases every node; returns how many.
int request_clear();
// The number of queued nodes.
int request_count();

}  // namespace vexo
