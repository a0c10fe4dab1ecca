// The SDL2 display's events as the window manager's input: pointer, wheel, keys, typed text,
// activation, close and expose of its windows, and changes of the monitors.
#include <map>

#include "platform/display/sdl_display.h"
#include "platform/text/text.h"
#include "platform/user/activation.h"
#include "platform/user/input.h"

namespace vexo::display {
namespace {

UINT virtual_key(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
  static const std::map<SDL_Keycode, UINT> keys = {
      {SDLK_RETURN, VK_RETURN},    {SDLK_KP_ENTER, VK_RETURN},  {SDLK_ESCAPE, VK_ESCAPE},   {SDLK_BACKSPACE, VK_BACK},
      {SDLK_TAB, VK_TAB},          {SDLK_SPACE, VK_SPACE},      {SDLK_LEFT, VK_LEFT},       {SDLK_RIGHT, VK_RIGHT},
      {SDLK_UP, VK_UP},            {SDLK_DOWN, VK_DOWN},        {SDLK_HOME, VK_HOME},       {SDLK_END, VK_END},
      {SDLK_PAGEUP, VK_PRIOR},     {SDLK_PAGEDOWN, VK_NEXT},    {SDLK_INSERT, VK_INSERT},   {SDLK_DELETE, VK_DELETE},
      {SDLK_LSHIFT, VK_SHIFT},     {SDLK_RSHIFT, VK_SHIFT},     {SDLK_LCTRL, VK_CONTROL},   {SDLK_RCTRL, VK_CONTROL},
      {SDLK_LALT, VK_MENU},        {SDLK_RALT, VK_MENU},        {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
      {SDLK_PAUSE, VK_PAUSE},      {SDLK_KP_0, VK_NUMPAD0},     {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
      {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
      {SDLK_SEMICOLON, VK_OEM_1},  {SDLK_EQUALS, VK_OEM_PLUS},  {SDLK_COMMA, VK_OEM_COMMA}, {SDLK_MINUS, VK_OEM_MINUS},
      {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},     {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_LEFTBRACKET, VK_OEM_4},
      {SDLK_BACKSLASH, VK_OEM_5},  {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
  };
  auto it = keys.find(key);
  return it == keys.end() ? 0 : it->second;
}

// The character a key types that SDL gives no text event for: Enter, Backspace, Tab, Escape,
// and Ctrl with a letter (the control characters 1 to 26).
std::u16string control_text(UINT vk, Uint16 mod) {
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && vk >= 'A' && vk <= 'Z') return std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
  switch (vk) {
    case VK_RETURN: return u"\r";
    case VK_BACK: return u"\b";
    case VK_TAB: return u"\t";
    case VK_ESCAPE: return u"\x1b";
    default: return {};
  }
}

int button_index(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

HWND SdlDisplay::hwnd_of(Uint32 window_id) const {
  SDL_Window* window = SDL_GetWindowFromID(window_id);
  if (!window) return nullptr;
  for (const auto& [hwnd, s] : shown_) {
    if (s.window == window) return hwnd;
  }
  return nullptr;
}

POINT SdlDisplay::screen_point(Uint32 window_id, int x, int y) const {
  auto it = shown_.find(hwnd_of(window_id));
  if (it == shown_.end()) return POINT{x, y};
  return POINT{it->second.view.rect.left + x, it->second.view.rect.top + y};
}

void SdlDisplay::move_pointer(POINT p) {
  if (p.x == pointer_.x && p.y == pointer_.y) return;
  pointer_ = p;
  input_mouse_move(p);
}

void SdlDisplay::handle(const SDL_Event& e) {
  if (e.type == wake_event_) {
    wake_posted_ = false;
    return;
  }
  switch (e.type) {
    case SDL_MOUSEMOTION:
      move_pointer(screen_point(e.motion.windowID, e.motion.x, e.motion.y));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = button_index(e.button.button);
      if (button < 0) return;
      move_pointer(screen_point(e.button.windowID, e.button.x, e.button.y));
      input_button(button, e.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches != 0) input_wheel(notches * WHEEL_DELTA);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const UINT vk = virtual_key(e.key.keysym.sym);
      if (vk == 0) return;
      const bool down = e.type == SDL_KEYDOWN;
      input_key(vk, down, down ? control_text(vk, e.key.keysym.mod) : std::u16string());
      return;
    }
    case SDL_TEXTINPUT:
      if (auto text = utf8_to_u16(e.text.text, OnInvalid::replace)) input_text(*text);
      return;
    case SDL_DISPLAYEVENT:
      update_monitors();
      return;
    case SDL_CLIPBOARDUPDATE:
      clipboard_unread_ = true;
      return;
    case SDL_WINDOWEVENT:
      break;
    default:
      return;
  }
  const HWND hwnd = hwnd_of(e.window.windowID);
  if (!hwnd) return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // SDL queues the event when it reads the desktop's focus change, and the keyboard may
      // have moved on since (a newer window shown and given the focus before this event was
      // handled): activating this window then would undo the newer activation, and the
      // desktop's focus would follow it back. Only the window that has the keyboard now counts.
      if (SDL_GetKeyboardFocus() != SDL_GetWindowFromID(e.window.windowID)) return;
      // SDL gives a window it shows the keyboard when no window manager runs; a window shown
      // without activation is not activated by that (settle_focus gives the keyboard back).
      if (shown_unsettled_.count(hwnd) != 0 && GetForegroundWindow() != hwnd) return;
      focused_ = hwnd;
      if (GetForegroundWindow() != hwnd) input_activate(hwnd);
      return;
    case SDL_WINDOWEVENT_CLOSE:
      input_close(hwnd);
      return;
    case SDL_WINDOWEVENT_EXPOSED:
      input_expose(hwnd);
      return;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      Shown& s = shown_.at(hwnd);
      draw(s, RECT{0, 0, e.window.data1, e.window.data2});
      return;
    }
    default:
      return;
  }
}

}  // namespace vexo::display
