/*
 * Keeps two process-wide settings for message boxes, the answering hook and the shown flag, and
 * works out a box's buttons and default answer from its type bits. The hook sits behind a mutex
 * and is handed out as a copy, so a caller can run it with the lock released. The flag is a
 * separate atomic, and the button functions read one constant table without locking.
 */
#include "platform/window/messagebox.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/text/text.h"
#include "platform/window/internal/message_box_internal.h"

namespace {

// Allocated once and never freed, so it stays usable while static objects are destroyed at exit.
std::mutex& hook_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<vexo::MessageBoxHook>& current_hook() {
  static auto* hook = new std::shared_ptr<vexo::MessageBoxHook>;
  return *hook;
}

}  // namespace

namespace vexo {

void set_message_box_hook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(hook_mutex());
  current_hook() = hook ? std::make_shared<MessageBoxHook>(std::move(hook)) : nullptr;
}

namespace {

struct Buttons {
  int count;
  int id[3];
};

const Buttons& buttons_of(UINT type) {
  static const Buttons kinds[6] = {
      {1, {IDOK}},          {2, {IDOK, IDCANCEL}},      {3, {IDABORT, IDRETRY, IDIGNORE}},
      {3, {IDYES, IDNO, IDCANCEL}}, {2, {IDYES, IDNO}}, {2, {IDRETRY, IDCANCEL}},
  };
  // The low four bits pick the row; a kind beyond the six rows is treated as MB_OK.
  UINT kind = type & 0xF;
  if (kind > 5) kind = 0;
  return kinds[kind];
}

std::atomic<bool> g_boxes_shown{false};

}  // namespace

int message_box_default_answer(UINT type) {
  const Buttons& b = buttons_of(type);
  // MB_YESNO | MB_DEFBUTTON2 is 0x104: row 4, index 1, so the answer is IDNO.
  int def = static_cast<int>((type >> 8) & 0xF);
  return b.id[def < b.count ? def : 0];  // a default beyond the last button falls back to the first
}

std::vector<int> message_box_buttons(UINT type) {
  const Buttons& b = buttons_of(type);
  return std::vector<int>(b.id, b.id + b.count);
}

void set_message_boxes_shown(bool shown) { g_boxes_shown.store(shown); }

bool message_boxes_shown() { return g_boxes_shown.load(); }

MessageBoxHook current_message_box_hook() {
  std::lock_guard<std::mutex> lock(hook_mutex());
  return current_hook() ? *current_hook() : MessageBoxHook();
}

void log_message_box(const std::u16string& text, const std::u16string& caption) {
  std::string line = "MessageBox [" + u16_to_utf8(caption, OnInvalid::replace).value_or("") + "] " +
                     u16_to_utf8(text, OnInvalid::replace).value_or("") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vexo
