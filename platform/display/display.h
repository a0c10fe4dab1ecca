// The display interface of the platform layer: where the window manager's top-level windows are
// shown and where pointer and keyboard input come from. A back end is a DisplayPort
// (platform/user/display_port.h: it receives the layout of the visible top-level windows, their
// pixels and the pointer shape) that can also give back what it shows, and that may pump its
// own events on the thread that shows the windows.
//
// Back ends: headless (the default without $DISPLAY, and the one tests use: it composes the
// visible windows into a screen image in memory and takes input only from
// vexo::testing::inject_*), and a back end with a real window per top-level window (SDL2, which
// must pump its own events on the UI thread; see Backend::wait_for_events).
//
// Feeding input and requests into the window manager is the same for every back end: the
// input_* functions of display_port.h, from any thread (pointer moves and buttons, wheel, keys,
// text, activation, close and expose of a top-level window), and set_monitors for the screen.
//
// Threads: install() before windows are made; the back end's DisplayPort functions are called
// from the windows' threads (see display_port.h), the image functions from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/display_port.h"
#include "shared/export.h"

namespace vexo::display {

// A picture as a display shows it: width x height 32-bit pixels 0xAARRGGBB (bytes blue, green,
// red, alpha), colours premultiplied by alpha, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class VEXO_EXPORT Backend : public DisplayPort {
 public:
  // "headless", "sdl" ...
  virtual const char* name() const = 0;
  // True when the windows show on a desktop the user sees (the tray then shows its icons as
  // windows of its own, shell/tray.h).
  virtual bool shows_on_desktop() const { return false; }
  // The whole virtual screen as shown (every monitor; pixel (0, 0) is the virtual screen's
  // top-left corner), opaque. False when the back end cannot read it.
  virtual bool screen_image(Picture* out) = 0;
  // A top-level window's picture as the screen shows it, before it is composed with what lies
  // below: its presented pixels, opaque for an ordinary window, with the premultiplied alpha of
  // a layered window times its constant alpha, and transparent (0) outside its window region.
  // False for a window the back end has never been shown.
  virtual bool window_image(HWND hwnd, Picture* out) = 0;

  // A back end that must pump its own events on the thread that shows the windows answers true;
  // the message loops of that thread (the one that installs the back end) then wait in
  // wait_for_events instead of on their queue alone. Only called on that thread.
  virtual bool pumps_events() const { return false; }
  // Blocks the calling thread until woken() turns true or timeout_ms pass (INFINITE: no limit),
  // feeding the display's events into the window manager (input_*) meanwhile. woken() turns
  // true when the thread's queue gets something; wake() is called then, from any thread, so
  // that a wait in progress looks again.
  virtual void wait_for_events(const std::function<bool()>& woken, DWORD timeout_ms);
  virtual void wake() {}
};

// Installs a back end, replacing the previous one: it becomes the window manager's display port
// and, when it pumps events, the message wait of the calling thread (the UI thread). Null goes
// back to the default: $VEXO_DISPLAY "sdl" or "headless" says which; without it, SDL when
// $DISPLAY is set, else headless (and headless when SDL cannot open the display).
VEXO_EXPORT void install(std::shared_ptr<Backend> backend);
// The installed back end (the default is installed while the library loads).
VEXO_EXPORT std::shared_ptr<Backend> current();
// A new headless back end (platform/display/headless.h).
VEXO_EXPORT std::shared_ptr<Backend> make_headless();
// A new SDL2 back end (platform/display/sdl_display.h) on the X display $DISPLAY names; the
// calling thread becomes its UI thread. Null when the display cannot be opened.
VEXO_EXPORT std::shared_ptr<Backend> make_sdl();

}  // namespace vexo::display
