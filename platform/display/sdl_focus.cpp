// The desktop's keyboard focus of SDL windows on X11, read and set over SDL's own connection.
// SDL_SetWindowInputFocus also raises the window; these leave the stacking order alone.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/display/sdl_display.h"

namespace vexo::display {
namespace {

bool x11_info(SDL_Window* window, SDL_SysWMinfo* info) {
  SDL_VERSION(&info->version);
  return window != nullptr && SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

}  // namespace

unsigned long x_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  return x11_info(window, &info) ? info.info.x11.window : 0;
}

bool desktop_focus(SDL_Window* any, DesktopFocus* out) {
  SDL_SysWMinfo info;
  if (!x11_info(any, &info)) return false;
  Display* display = info.info.x11.display;
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  out->window = focus;
  out->on_no_window = focus == None || focus == PointerRoot || focus == DefaultRootWindow(display);
  return true;
}

bool give_desktop_focus(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, &info) || !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) return false;
  Display* display = info.info.x11.display;
  XSetInputFocus(display, info.info.x11.window, RevertToParent, CurrentTime);
  // The focus events the change causes are read with the events before the next look at them,
  // so that none of an older focus is taken for the newest.
  XSync(display, False);
  return true;
}

bool release_desktop_focus(SDL_Window* any) {
  SDL_SysWMinfo info;
  if (!x11_info(any, &info)) return false;
  Display* display = info.info.x11.display;
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  return true;
}

}  // namespace vexo::display
