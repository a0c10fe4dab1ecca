// Windows across processes of the same user: FindWindowW over other processes' top-level windows
// and WM_COPYDATA to them (platform/window.h is the interface; this header says how it works).
//
// Each process that creates a top-level window (or sends WM_COPYDATA naming one of its windows
// in wParam) listens on a Unix socket "<pid>.sock" in the folder ipc_folder():
// "$XDG_RUNTIME_DIR/vexo-ipc", or "/tmp/vexo-ipc-<uid>" without XDG_RUNTIME_DIR; the folder is made 0700 and used only when the user owns it and it is not a
// link. Both ends check the peer's credentials (SO_PEERCRED): a peer of another user is refused.
// One connection carries one request and its answer; all integers little-endian.
//
//   request:  magic "VXIP" (u32 0x50495856) | type u32 | body length u32 | body
//   FIND (1):     class length u32 (0xFFFFFFFF: any) | class UTF-16 | title length u32 | title
//                 -> answer: window handle u32 (0: none)
//   COPYDATA (2): target u32 | time-out ms u32 | wParam u64 | wParam-is-window u32 |
//                 dwData u64 | cbData u32 | bytes
//                 -> answer: delivered u32 | result i64
//
// A window of another process is an HWND with bit 31 set that maps to (process id, handle in
// that process). When a WM_COPYDATA's wParam is one of the sender's live windows, the receiver
// gets it as such an HWND, so it can answer with a WM_COPYDATA of its own.
// Limits: a body of at most 16 MiB, strings of at most 1024 characters; a request that breaks
// them is dropped. A listener runs one short-lived thread per connection and hands WM_COPYDATA
// to the window's thread with the sender's time-out.
#pragma once

#include <string>

#include "shared/export.h"

namespace vexo {

// The folder of the sockets (not created by this call).
VEXO_EXPORT std::string ipc_folder();

}  // namespace vexo
