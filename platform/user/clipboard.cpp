// The process's clipboard: who has it open, and the block of each format.
#include "platform/user/clipboard.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"

namespace vexo::user {
namespace {

struct Clipboard {
  std::mutex mu;
  DWORD open_thread = 0;            // 0: closed
  HWND open_window = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> formats;  // blocks the clipboard owns
};

Clipboard& clipboard() {
  static auto* c = new Clipboard;  // used by any thread up to the process's end
  return *c;
}

// Frees blocks the clipboard gave up, outside its lock.
void free_blocks(const std::vector<HGLOBAL>& blocks) {
  for (HGLOBAL b : blocks) {
    global_set_clipboard_owned(b, false);
    GlobalFree(b);  // a block a reader still holds locked stays until the process ends
  }
}

bool open_by_caller_locked(const Clipboard& c) {
  if (c.open_thread == GetCurrentThreadId()) return true;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

}  // namespace
}  // namespace vexo::user

using vexo::user::clipboard;

extern "C" {

BOOL OpenClipboard(HWND owner) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.open_thread != 0 && c.open_thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open_thread = GetCurrentThreadId();
  c.open_window = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  auto& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mu);
  if (!vexo::user::open_by_caller_locked(c)) return FALSE;
  c.open_thread = 0;
  c.open_window = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& c = clipboard();
  std::vector<HGLOBAL> old;
  {
    std::lock_guard<std::mutex> lock(c.mu);
    if (!vexo::user::open_by_caller_locked(c)) return FALSE;
    for (const auto& [format, block] : c.formats) old.push_back(block);
    c.formats.clear();
    c.owner = c.open_window;
  }
  vexo::user::free_blocks(old);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  auto& c = clipboard();
  std::vector<HGLOBAL> old;
  {
    std::lock_guard<std::mutex> lock(c.mu);
    if (!vexo::user::open_by_caller_locked(c)) return nullptr;
    if (!data || !vexo::global_set_clipboard_owned(data, true)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    auto it = c.formats.find(format);
    if (it != c.formats.end() && it->second != data) old.push_back(it->second);
    c.formats[format] = data;
  }
  vexo::user::free_blocks(old);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mu);
  if (!vexo::user::open_by_caller_locked(c)) return nullptr;
  auto it = c.formats.find(format);
  return it == c.formats.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mu);
  return c.formats.count(format) ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  auto& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mu);
  return c.owner;
}

}  // extern "C"
