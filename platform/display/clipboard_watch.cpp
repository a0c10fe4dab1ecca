// The clipboard watch: XFixes reports each new owner of the CLIPBOARD selection (another
// program copying, its owner window going away, its connection closing) as an event on the
// watch's connection, which changed() drains without a round trip.
#include "platform/display/clipboard_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "platform/kernel/kernel.h"

namespace vexo::display {

std::unique_ptr<ClipboardWatch> ClipboardWatch::open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    debug_output("display: the clipboard watch cannot open the X display");
    return nullptr;
  }
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    debug_output("display: the X display has no XFixes: the clipboard watch is off");
    XCloseDisplay(display);
    return nullptr;
  }
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboard,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  // The selection is in place once the server has answered: changes from now on are seen.
  XSync(display, False);
  return std::unique_ptr<ClipboardWatch>(new ClipboardWatch(display, event_base));
}

ClipboardWatch::~ClipboardWatch() { XCloseDisplay(display_); }

bool ClipboardWatch::changed() {
  bool changed = false;
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type == event_base_ + XFixesSelectionNotify) changed = true;
  }
  return changed;
}

}  // namespace vexo::display
