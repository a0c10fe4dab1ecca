// The pointer shape as the X server shows it, read with XFixes. Kept apart from the tests: the
// X11 headers define macros (None, Bool, Status ...) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "platform/display/xvfb/xvfb_session.h"

namespace vexo::xvfb {

ShownCursor shown_cursor() {
  settle();
  ShownCursor shown;
  static Display* x = XOpenDisplay(nullptr);  // kept for the process, like the display's own
  int event_base = 0, error_base = 0;
  if (!x || !XFixesQueryExtension(x, &event_base, &error_base)) return shown;
  XFixesCursorImage* image = XFixesGetCursorImage(x);
  if (!image) return shown;
  shown.width = image->width;
  shown.height = image->height;
  shown.xhot = image->xhot;
  shown.yhot = image->yhot;
  const size_t n = static_cast<size_t>(image->width) * image->height;
  shown.pixels.reserve(n);
  for (size_t i = 0; i < n; ++i) shown.pixels.push_back(static_cast<uint32_t>(image->pixels[i]));
  XFree(image);
  return shown;
}

}  // namespace vexo::xvfb
