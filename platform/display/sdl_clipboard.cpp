// The SDL2 display's bridge to the desktop's clipboard: text the process puts on its clipboard
// is offered to the desktop's other programs, and text they put there is handed back once.
//
// SDL's clipboard belongs to the UI thread (it answers the X server's requests for our text
// while that thread pumps events), so text set on another thread waits for the UI thread, and
// only the UI thread looks at what the desktop holds. It looks only when the desktop's clipboard
// may have changed: every look is a round trip to the program holding it.
#include <atomic>
#include <utility>

#include "platform/display/clipboard_watch.h"
#include "platform/display/sdl_display.h"
#include "platform/text/text.h"

namespace vexo::display {
namespace {

std::atomic<uint64_t> desktop_reads{0};

}  // namespace

void SdlDisplay::clipboard_text_set(const std::u16string& text) {
  const std::string utf8 = u16_to_utf8(text, OnInvalid::replace).value_or("");
  {
    std::lock_guard<std::mutex> lock(mu_);
    pending_clipboard_ = utf8;
    clipboard_known_ = utf8;
  }
  apply_or_wake();
}

void SdlDisplay::apply_clipboard(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }

std::optional<std::u16string> SdlDisplay::clipboard_text_from_desktop() {
  if (GetCurrentThreadId() != ui_thread_) return std::nullopt;
  std::optional<std::string> own;  // our own text first, so it is not taken for the desktop's
  {
    std::lock_guard<std::mutex> lock(mu_);
    own.swap(pending_clipboard_);
  }
  if (own) apply_clipboard(*own);
  if (!desktop_clipboard_changed()) return std::nullopt;
  ++desktop_reads;
  char* raw = SDL_GetClipboardText();  // "" when the desktop holds no text
  if (!raw) return std::nullopt;
  std::string text(raw);
  SDL_free(raw);
  if (text.empty()) return std::nullopt;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (text == clipboard_known_) return std::nullopt;
    clipboard_known_ = text;
  }
  return utf8_to_u16(text, OnInvalid::replace);
}

bool SdlDisplay::desktop_clipboard_changed() {
  if (!clipboard_watch_) return true;
  if (clipboard_watch_->changed()) clipboard_unread_ = true;
  return std::exchange(clipboard_unread_, false);
}

uint64_t desktop_clipboard_reads() { return desktop_reads.load(); }

}  // namespace vexo::display
