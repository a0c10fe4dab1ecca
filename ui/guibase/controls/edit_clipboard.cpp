/*
 * Exchanges text with the clipboard through a guard object that closes it on every return path
 * once opening has succeeded.
 */
#include "ui/guibase/controls/edit_clipboard.h"

#include "platform/user/clipboard.h"

namespace vexo::guibase {

namespace {

// The clipboard opened for the window, closed when the object dies.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

}  // namespace

bool put_clipboard_text(HWND owner, std::u16string_view text) {
  OpenedClipboard clipboard(owner);
  if (!clipboard.open() || !EmptyClipboard()) return false;
  HGLOBAL block = global_from_text(text);
  if (block == nullptr) return false;
  // On success the system owns the block and it must not be freed here; on failure it still
  // belongs to this function.
  if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    GlobalFree(block);
    return false;
  }
  return true;
}

std::optional<std::u16string> clipboard_text(HWND owner) {
  OpenedClipboard clipboard(owner);
  if (!clipboard.open()) return std::nullopt;
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (block == nullptr) return std::nullopt;
  // The block stays the clipboard's and is not freed. The result is built before the guard closes
  // the clipboard, while the handle is still valid.
  return global_text(static_cast<HGLOBAL>(block));
}

}  // namespace vexo::guibase
