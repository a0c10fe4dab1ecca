// The clipboard of the platform layer: one per process, holding one global memory block
// (platform/kernel/global_memory.h) per format.
//
// Protocol as on Windows: a thread opens the clipboard (OpenClipboard), empties it to become its
// writer (EmptyClipboard), hands blocks over (SetClipboardData: the clipboard owns them from
// then on, and frees them when they are replaced or emptied; GlobalFree of such a block fails),
// reads blocks it may lock and copy but not keep (GetClipboardData), and closes it
// (CloseClipboard). Only one thread has it open at a time. Data on the clipboard is outside
// input: read text with vexo::global_text, which stops at the block's end.
#pragma once

#include "platform/kernel/global_memory.h"
#include "platform/window/window.h"
#include "shared/export.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

extern "C" {

// Opens the clipboard for the calling thread, on behalf of `owner` (may be null). FALSE
// (ERROR_ACCESS_DENIED) while another thread has it open; TRUE when this thread has it already.
VEXO_EXPORT BOOL OpenClipboard(HWND owner);
// Closes it. FALSE when the calling thread has not opened it.
VEXO_EXPORT BOOL CloseClipboard();
// Frees every block and makes the opener's window the clipboard's owner. FALSE when the calling
// thread has not opened it.
VEXO_EXPORT BOOL EmptyClipboard();
// Puts `data` (a global block; the clipboard owns it from now on) under `format`, freeing the
// block it replaces. Returns `data`; null when the clipboard is not open for the calling thread
// (ERROR_CLIPBOARD_NOT_OPEN), or `data` is null or not a global block (ERROR_INVALID_HANDLE).
VEXO_EXPORT HANDLE SetClipboardData(UINT format, HANDLE data);
// The block under `format`, still the clipboard's; null when there is none or the clipboard is
// not open for the calling thread.
VEXO_EXPORT HANDLE GetClipboardData(UINT format);
// Whether a block is there under `format` (the clipboard need not be open).
VEXO_EXPORT BOOL IsClipboardFormatAvailable(UINT format);
// The window of the last EmptyClipboard, or null.
VEXO_EXPORT HWND GetClipboardOwner();

}  // extern "C"
