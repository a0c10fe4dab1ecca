// The meeting point of the window manager and a display (platform/display): what the window
// manager tells the display (the screen layout of the top-level windows, their pixels, the
// pointer shape) and what the display feeds into the window manager (the monitors, pointer and
// keyboard input, activation, close and expose requests of the display's own windows).
//
// Threads: the window manager calls the installed port from the thread that owns the window
// concerned (present), or from any thread (layout_changed, cursor_changed), never holding a lock
// of its own. The input functions may be called from any thread; each event goes to the queue of
// the thread whose window it concerns and is turned into messages when that thread retrieves it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/export.h"

namespace vexo {

// A monitor: its rectangle and work area (the rectangle less the task bar), in screen
// coordinates. The first monitor of a list is the primary one, whose top-left is (0, 0).
struct Monitor {
  RECT rect;
  RECT work;
};

// A visible top-level window as the screen shows it.
struct TopLevelView {
  HWND hwnd = nullptr;
  RECT rect{};                // on the screen, frame included
  bool per_pixel_alpha = false;  // layered with ULW_ALPHA: pixels carry premultiplied alpha
  BYTE alpha = 255;           // constant alpha of a layered window (255 for the others)
  bool has_region = false;    // SetWindowRgn: only the region's pixels show
  std::vector<RECT> region;   // the region's rectangles in window coordinates
  // Its last show does not activate it (SW_SHOWNA, SW_SHOWNOACTIVATE, SWP_SHOWWINDOW with
  // SWP_NOACTIVATE): where it appears it must not take the desktop's keyboard.
  bool shown_without_activation = false;
};

// A view of a window surface's pixels: 32-bit premultiplied blue, green, red, alpha, rows
// top-down. Valid only during the call it is passed to.
struct SurfacePixels {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  // bytes per row
};

class VEXO_EXPORT DisplayPort {
 public:
  virtual ~DisplayPort() = default;
  // The visible top-level windows changed (shown, hidden, moved, sized, re-ordered, minimised,
  // given a region or an alpha, destroyed): `windows` from the bottom to the top.
  virtual void layout_changed(const std::vector<TopLevelView>& windows) = 0;
  // The pixels of a top-level window changed within `rect` (window coordinates, inside the
  // surface); `pixels` is its whole surface, which the port copies what it needs from.
  virtual void present(HWND hwnd, const SurfacePixels& pixels, const RECT& rect) = 0;
  // The pointer shape changed (nullptr: none).
  virtual void cursor_changed(HCURSOR cursor) = 0;
  // The bitmap a screen DC (GetDC(nullptr)) draws on, and the bitmap pixel of the screen point
  // (0, 0) in *origin; null when the display has no such bitmap. What is drawn there stays until
  // a window over it is presented again. The port keeps the bitmap for its own life.
  virtual HBITMAP screen_bitmap(POINT* origin) = 0;

  // The clipboard bridge to the desktop's (platform/user/clipboard.h). A port without a desktop
  // keeps both empty. Called from the thread that uses the clipboard, outside every lock of the
  // window manager.
  // The process's clipboard now holds this text, for the desktop's other programs to paste.
  virtual void clipboard_text_set(const std::u16string& text) { (void)text; }
  // Text another program of the desktop put on its clipboard since the last call or
  // clipboard_text_set, or nullopt when nothing changed (or the port cannot tell from this thread).
  virtual std::optional<std::u16string> clipboard_text_from_desktop() { return std::nullopt; }
};

// Installs the port (nullptr: none; the window manager then keeps its pictures to itself). The
// caller keeps it alive while installed. Installing tells it the current layout at once.
VEXO_EXPORT void set_display_port(DisplayPort* port);

// Sets the monitors (at least one; the first is primary). The work areas serve
// SystemParametersInfoW(SPI_GETWORKAREA), maximising and MonitorFromPoint. Without a call there
// is one 1920 x 1080 monitor with the work area 1920 x 1040. False for an empty list or an
// empty rectangle.
VEXO_EXPORT bool set_monitors(const std::vector<Monitor>& monitors);
VEXO_EXPORT std::vector<Monitor> monitors();

// --- Input from the display ------------------------------------------------------------------

// The pointer moved to a screen point. Goes to the window under it (or the thread's capture
// holder), as WM_MOUSEMOVE or WM_NCMOUSEMOVE, with WM_NCHITTEST and WM_SETCURSOR before it and
// WM_MOUSELEAVE for a tracked window it left.
VEXO_EXPORT void input_mouse_move(POINT screen);
// A button (0 left, 1 right, 2 middle) went down or up at the pointer's position: activation
// (WM_MOUSEACTIVATE), double clicks by CS_DBLCLKS and GetDoubleClickTime, client or non-client
// messages.
VEXO_EXPORT void input_button(int button, bool down);
// The wheel turned by delta (WHEEL_DELTA per notch, positive away from the user): WM_MOUSEWHEEL
// to the focus window (else the active window) of the foreground thread, screen coordinates.
VEXO_EXPORT void input_wheel(int delta);
// A key went down or up: WM_KEYDOWN/KEYUP (WM_SYSKEYDOWN/SYSKEYUP with Alt held, or F10) to the
// focus window of the foreground thread (the active window when none has the focus, as
// WM_SYS*). `text` is what the key types; TranslateMessage turns it into WM_CHAR.
VEXO_EXPORT void input_key(UINT vk, bool down, std::u16string_view text);
// Text typed without a key (an input method): one WM_CHAR per UTF-16 unit to the focus window.
VEXO_EXPORT void input_text(std::u16string_view text);
// The display's own window of a top-level window was activated by the user: it becomes the
// active window (WA_ACTIVE).
VEXO_EXPORT void input_activate(HWND hwnd);
// The user asked to close a top-level window: WM_SYSCOMMAND with SC_CLOSE is posted to it.
VEXO_EXPORT void input_close(HWND hwnd);
// The display lost a top-level window's pixels: the window's thread presents its surface again.
VEXO_EXPORT void input_expose(HWND hwnd);

}  // namespace vexo
