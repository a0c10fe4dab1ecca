// Global memory blocks (GlobalAlloc and its family): byte blocks named by a handle, the currency
// of the clipboard (platform/user/clipboard.h).
//
// A block is an object of the kernel handle table (platform/kernel/handles.h), so a freed
// handle stays invalid after its slot is reused. Every block is movable in the Windows sense:
// the handle is not the address; GlobalLock gives the address, valid until the block is freed.
// A block that is locked, or that the clipboard owns, cannot be freed (GlobalFree fails and
// returns the handle), so no address handed out ever dangles. Any thread may use any block; the
// bytes themselves are the caller's to guard.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"
#include "shared/export.h"

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;     // accepted; the block is still reached through GlobalLock
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;  // blocks are always zeroed here
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Largest block GlobalAlloc hands out (256 MiB).
constexpr SIZE_T kGlobalMemoryLimit = SIZE_T{256} << 20;

extern "C" {

// A zeroed block of `bytes` bytes (0 gives an empty block). Null with ERROR_NOT_ENOUGH_MEMORY
// above kGlobalMemoryLimit or when memory runs out, ERROR_INVALID_PARAMETER for unknown flags.
VEXO_EXPORT HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address, counting one lock; null for a bad handle (ERROR_INVALID_HANDLE).
VEXO_EXPORT LPVOID GlobalLock(HGLOBAL block);
// Counts one lock off. TRUE while the block is still locked; FALSE when it is now unlocked
// (last error ERROR_SUCCESS), was not locked (ERROR_NOT_LOCKED) or the handle is bad.
VEXO_EXPORT BOOL GlobalUnlock(HGLOBAL block);
// The block's size in bytes; 0 for a bad handle.
VEXO_EXPORT SIZE_T GlobalSize(HGLOBAL block);
// Frees the block: null on success; the handle itself when it is bad, still locked or owned by
// the clipboard (ERROR_INVALID_HANDLE, ERROR_LOCKED, ERROR_ACCESS_DENIED).
VEXO_EXPORT HGLOBAL GlobalFree(HGLOBAL block);

}  // extern "C"

namespace vexo {

// The UTF-16 text a block holds: its units up to the first NUL, never beyond GlobalSize (an
// odd last byte is ignored). For blocks that come from elsewhere (the clipboard), which may end
// without a terminator. std::nullopt for a bad handle.
VEXO_EXPORT std::optional<std::u16string> global_text(HGLOBAL block);
// A new block holding `text` and its terminator, or null.
VEXO_EXPORT HGLOBAL global_from_text(std::u16string_view text);

// Marks a block as held (or no longer held) by the clipboard; GlobalFree refuses a held block.
// False for a bad handle.
bool global_set_clipboard_owned(HGLOBAL block, bool owned);

}  // namespace vexo
