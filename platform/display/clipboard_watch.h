// Tells the SDL2 display when a program of the desktop takes the desktop's clipboard. SDL
// reports a change only when it loses the clipboard it held itself; a change between two other
// programs reaches us through the XFixes extension, on an X connection of the watch's own.
//
// Threads: one thread (the display's UI thread) owns a watch and calls changed().
#pragma once

#include <memory>

struct _XDisplay;

namespace vexo::display {

class ClipboardWatch {
 public:
  // Opens the watch on the X display $DISPLAY names. Null when there is no such display or it
  // has no XFixes extension (the reason goes to the debug sink).
  static std::unique_ptr<ClipboardWatch> open();
  ~ClipboardWatch();
  ClipboardWatch(const ClipboardWatch&) = delete;
  ClipboardWatch& operator=(const ClipboardWatch&) = delete;

  // Whether the clipboard's owner changed since the last call (the first call included every
  // change since open). Takes only what the server has already sent: never waits for it.
  bool changed();

 private:
  ClipboardWatch(_XDisplay* display, int event_base) : display_(display), event_base_(event_base) {}

  _XDisplay* const display_;  // the watch's own connection, closed with the watch
  const int event_base_;      // XFixes' first event number on that connection
};

}  // namespace vexo::display
