// The process's clipboard: who has it open, and the block of each format. Text crosses to and
// from the desktop's clipboard through the display port: text put here is offered to the
// desktop, and text another program put there replaces what is here when the clipboard opens.
#include "platform/user/clipboard.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/user/display_port.h"
#include "platform/user/internal/wm.h"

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

DisplayPort* display_port() {
  Globals& g = globals();
  std::lock_guard<std::mutex> lock(g.mu);
  return g.port;
}

// Takes in text the desktop's other programs put on their clipboard since we last looked: it
// replaces every format here, and the clipboard has no owner window of ours.
void take_desktop_text() {
  DisplayPort* port = display_port();
  if (!port) return;
  std::optional<std::u16string> text = port->clipboard_text_from_desktop();
  if (!text) return;
  HGLOBAL block = global_from_text(*text);
  if (!block) return;
  global_set_clipboard_owned(block, true);
  auto& c = clipboard();
  std::vector<HGLOBAL> old;
  {
    std::lock_guard<std::mutex> lock(c.mu);
    for (const auto& [format, held] : c.formats) old.push_back(held);
    c.formats.clear();
    c.formats[CF_UNICODETEXT] = block;
    c.owner = nullptr;
  }
  free_blocks(old);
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
  {
    std::lock_guard<std::mutex> lock(c.mu);
    if (c.open_thread != 0 && c.open_thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    c.open_thread = GetCurrentThreadId();
    c.open_window = owner;
  }
  vexo::user::take_desktop_text();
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
  if (format == CF_UNICODETEXT) {
    // Offered to the desktop up to the block's end or the first terminator.
    std::optional<std::u16string> text = vexo::global_text(data);
    vexo::DisplayPort* port = vexo::user::display_port();
    if (text && port) port->clipboard_text_set(*text);
  }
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
  vexo::user::take_desktop_text();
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
