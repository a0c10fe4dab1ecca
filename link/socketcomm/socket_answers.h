// Answers of the server on their way to windows, and the body length that goes with each.
//
// The link thread copies the plain body of every answer into a pool block and posts it as
// WM_VEXO_SOCKET_ANSWER (wParam = command, lParam = the block) to the window the answer names,
// or to the main window when it names none. The receiver owns the block. Since the message has
// no room for the body's length, the link records it with the block:
//
//   case WM_VEXO_SOCKET_ANSWER: {
//     void* block = reinterpret_cast<void*>(lParam);
//     int32_t length = vexoSocketAnswerLength(block);   // plain body length, -1 if unknown
//     ... decode at most `length` bytes of block ...
//     vexoSocketAnswerRelease(block);                   // forgets the length, releases the block
//   }
//
// A window receives answers only when it has sent a request through vexoSocketRequest (or is
// the main window): a peer cannot make the link hand a pool block to a window of its choice.
// An answer whose window has gone, or whose post fails, goes back to the pool at once.
//
// Threads: every function may be called from any thread; the records are under one lock.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

// The plain body length of a block received with WM_VEXO_SOCKET_ANSWER, or -1 when the block
// is not an answer of the link waiting for its receiver (already released through
// vexoSocketAnswerRelease, or never an answer). Call it before releasing the block.
VEXO_EXPORT int32_t vexoSocketAnswerLength(const void* block);

// Forgets the recorded length and gives the block back to the pool; sets `block` to null.
// A block released with plain vexo_memory_release instead is fine too: its record is dropped
// when the address comes back as a new answer, or when old records are trimmed.
VEXO_EXPORT void vexoSocketAnswerRelease(void*& block);

namespace vexo {

// Remembers a window that has sent a request (answers naming it may be delivered to it).
VEXO_EXPORT void note_requester(HWND window);

// What became of an answer.
enum class AnswerFate { posted, no_window, not_a_requester, post_failed, no_memory };

// Copies `length` bytes of body into a pool block and posts it to the window the answer names
// (reply) when that window sent a request and lives, or to `main_window` when reply is null.
// Every fate but `posted` leaves no block behind. The link thread calls it.
VEXO_EXPORT AnswerFate deliver_answer(HWND main_window, uint32_t command, const char* body, uint32_t length,
                          HWND reply);

// Posts a message whose lParam is a pool block the receiver releases; releases the block when
// the post fails. Returns whether the message was posted.
bool post_block(HWND window, UINT message, WPARAM wparam, void* block);

// Number of answer lengths on record (tests).
VEXO_EXPORT int answer_records();

}  // namespace vexo
