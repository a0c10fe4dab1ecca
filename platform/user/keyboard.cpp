// Keyboard input: key events to the focus window as WM_KEY* / WM_SYSKEY* with their flag bits,
// the thread's key state, and the characters TranslateMessage makes of them.
#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

// Scan codes of the keys of a PC keyboard (set 1) and whether they are extended keys.
struct ScanCode {
  BYTE code;
  bool extended;
};

ScanCode scan_code(UINT vk) {
  static const char* const kRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const BYTE kFirst[] = {2, 16, 30, 44};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; kRows[r][i]; ++i) {
      if (static_cast<UINT>(kRows[r][i]) == vk) return ScanCode{static_cast<BYTE>(kFirst[r] + i), false};
    }
  }
  if (vk >= VK_F1 && vk < VK_F1 + 10) return ScanCode{static_cast<BYTE>(59 + vk - VK_F1), false};
  switch (vk) {
    case VK_ESCAPE: return {1, false};
    case VK_BACK: return {14, false};
    case VK_TAB: return {15, false};
    case VK_RETURN: return {28, false};
    case VK_CONTROL: return {29, false};
    case VK_SHIFT: return {42, false};
    case VK_MENU: return {56, false};
    case VK_SPACE: return {57, false};
    case VK_CAPITAL: return {58, false};
    case VK_F1 + 10: return {87, false};
    case VK_F12: return {88, false};
    case VK_HOME: return {71, true};
    case VK_UP: return {72, true};
    case VK_PRIOR: return {73, true};
    case VK_LEFT: return {75, true};
    case VK_RIGHT: return {77, true};
    case VK_END: return {79, true};
    case VK_DOWN: return {80, true};
    case VK_NEXT: return {81, true};
    case VK_INSERT: return {82, true};
    case VK_DELETE: return {83, true};
    default: return {0, false};
  }
}

// Where keys go: the thread's focus window, else its active window (as system keys).
HWND key_target(ThreadQueue& q, bool* has_focus) {
  *has_focus = find_window(q.focus) != nullptr;
  if (*has_focus) return q.focus;
  HWND active = GetForegroundWindow();
  auto w = find_window(active);
  return w && w->queue.get() == &q ? active : nullptr;
}

bool same_message(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time;
}

}  // namespace

bool cook_keyboard(ThreadQueue& q, const RawInput& raw, MSG* out) {
  ThreadState& t = thread_state(q);
  bool has_focus;
  const HWND target = key_target(q, &has_focus);
  if (raw.kind == RawInput::kChar) {
    if (!target) return false;
    *out = MSG{target, WM_CHAR, static_cast<WPARAM>(raw.value & 0xFFFF), 1, raw.time, raw.pt};
    return true;
  }
  const UINT vk = static_cast<UINT>(raw.value) & 0xFF;
  BYTE& state = t.keys[vk];
  const bool was_down = (state & 0x80) != 0;
  const bool alt = (t.keys[VK_MENU] & 0x80) != 0;
  if (raw.down) {
    if (!was_down && (vk == VK_CAPITAL || vk == VK_NUMLOCK)) state ^= 0x01;
    state |= 0x80;
  } else {
    state &= ~0x80;
  }
  if (!target) return false;
  const bool system = alt || vk == VK_MENU || vk == VK_F10 || !has_focus;
  const UINT msg = raw.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  const ScanCode sc = scan_code(vk);
  LPARAM flags = 1 | (static_cast<LPARAM>(sc.code) << 16);
  if (sc.extended) flags |= LPARAM{1} << 24;
  if (t.keys[VK_MENU] & 0x80) flags |= LPARAM{1} << 29;  // Alt held as the key goes down or up
  if (was_down) flags |= LPARAM{1} << 30;
  if (!raw.down) flags |= LPARAM{1} << 31;
  *out = MSG{target, msg, vk, flags, raw.time, raw.pt};
  if (raw.down) t.key_text = ThreadState::KeyText{*out, raw.text};
  return true;
}

bool translate_key(const MSG& m) {
  ThreadState& t = thread_state();
  if (!same_message(m, t.key_text.msg)) return false;
  std::u16string text = std::move(t.key_text.text);
  t.key_text = ThreadState::KeyText{};
  const UINT vk = static_cast<UINT>(m.wParam);
  if (text.empty()) {
    if (vk == VK_RETURN) text = u"\r";
    if (vk == VK_BACK) text = u"\b";
    if (vk == VK_TAB) text = u"\t";
    if (vk == VK_ESCAPE) text = u"\x1b";
    if ((t.keys[VK_CONTROL] & 0x80) && vk >= 'A' && vk <= 'Z') text = std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
  }
  const UINT char_msg = m.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (char16_t unit : text) PostMessageW(m.hwnd, char_msg, unit, m.lParam);
  return true;
}

}  // namespace vexo::user

extern "C" {

SHORT GetKeyState(int vk) {
  const BYTE k = vexo::user::thread_state().keys[vk & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

}  // extern "C"
