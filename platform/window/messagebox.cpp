#include "platform/window/messagebox.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/text/text.h"

namespace {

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

int message_box_default_answer(UINT type) {
  struct Buttons {
    int count;
    int id[3];
  };
  static const Buttons kinds[6] = {
      {1, {IDOK}},          {2, {IDOK, IDCANCEL}},      {3, {IDABORT, IDRETRY, IDIGNORE}},
      {3, {IDYES, IDNO, IDCANCEL}}, {2, {IDYES, IDNO}}, {2, {IDRETRY, IDCANCEL}},
  };
  UINT kind = type & 0xF;
  if (kind > 5) kind = 0;
  int def = static_cast<int>((type >> 8) & 0xF);
  const Buttons& b = kinds[kind];
  return b.id[def < b.count ? def : 0];  // a default beyond the last button falls back to the first
}

}  // namespace vexo

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::u16string t = text ? text : u"";
  std::u16string c = caption ? caption : u"";
  std::shared_ptr<vexo::MessageBoxHook> hook;
  {
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook = current_hook();
  }
  if (hook) return (*hook)(owner, t, c, type);
  std::string line = "MessageBox [" + vexo::u16_to_utf8(c, vexo::OnInvalid::replace).value_or("") +
                     "] " + vexo::u16_to_utf8(t, vexo::OnInvalid::replace).value_or("") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return vexo::message_box_default_answer(type);
}
