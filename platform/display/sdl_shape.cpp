// The shape of an SDL window on X11: the SHAPE extension's rectangles, one per run of showing
// pixels in a row, for both what is drawn and where the pointer is taken.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "platform/display/sdl_display.h"

namespace vexo::display {

bool set_window_shape(SDL_Window* window, const std::vector<uint8_t>& mask, int w, int h) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  if (mask.empty()) {
    XShapeCombineMask(display, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
    XShapeCombineMask(display, xwindow, ShapeInput, 0, 0, None, ShapeSet);
    XFlush(display);
    return true;
  }
  std::vector<XRectangle> runs;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = mask.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && row[x]) ++x;
      runs.push_back(XRectangle{static_cast<short>(start), static_cast<short>(y), static_cast<unsigned short>(x - start), 1});
    }
  }
  for (int kind : {ShapeBounding, ShapeInput}) {
    XShapeCombineRectangles(display, xwindow, kind, 0, 0, runs.data(), static_cast<int>(runs.size()), ShapeSet, YXBanded);
  }
  XFlush(display);
  return true;
}

}  // namespace vexo::display
