// Support for the test programs that show SDL2 windows on the shared Xvfb server: opening the
// display once per process, running the message loop until a condition holds, driving the
// pointer and keyboard with xdotool, and a log of the messages windows receive.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user.h"

namespace vexo::xvfb {

// Points $DISPLAY at the shared server ($VEXO_XVFB_DIR/display) and installs the SDL2 display on
// the calling thread, once per process. The display, or null (the reason on stderr).
std::shared_ptr<display::Backend> open_display();

// Runs the calling thread's message loop until `done` holds, or gives up after 15 s without it.
// Returns done().
bool pump_until(const std::function<bool()>& done);
// Runs the message loop until the display has taken in everything the server has sent by now.
void settle();

// Runs xdotool with the arguments; true when it exits with 0.
bool xdotool(const std::vector<std::string>& args);

// The pointer shape the X server shows now, read with XFixes over a connection of our own (as
// another program of the desktop would see it): size, hot spot and premultiplied ARGB pixels.
// All zero when it cannot be read.
struct ShownCursor {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<uint32_t> pixels;
  bool operator==(const ShownCursor& o) const = default;
};
ShownCursor shown_cursor();

// One message as a window procedure received it.
struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool operator==(const Logged& o) const { return hwnd == o.hwnd && msg == o.msg && w == o.w && l == o.l; }
};
std::ostream& operator<<(std::ostream& os, const Logged& m);

// Windows of the class "VexoXvfbLog": each is painted in the colour given at creation and logs
// the messages the test is about (pointer buttons and moves in the client area, keys,
// characters, activation, system commands, close, and messages from WM_USER on). WM_CLOSE is
// logged and does not destroy the window. A popup may have an owner.
HWND make_logging_window(const std::u16string& title, DWORD style, const RECT& rect, COLORREF colour, DWORD ex_style = 0,
                         HWND owner = nullptr);
// The log since the last clear, only messages whose number `keep` accepts.
std::vector<Logged> logged(const std::function<bool(UINT)>& keep);
void clear_log();

}  // namespace vexo::xvfb
