// The window manager's state (internal to libvexoplatform): its part of each window and of each
// thread, the process-wide input state, and the operations the files of platform/user share.
//
// Locks: a WindowState is guarded by window_mutex(), like the Window it belongs to, except the
// fields marked "owner thread", which only the window's own thread touches. A ThreadState
// belongs to its thread alone. Globals has its own mutex, held only to read or write its fields
// (never while taking window_mutex() or calling a procedure, a hook or the display port).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/internal/rect_list.h"
#include "platform/gdi/region.h"
#include "platform/user/display_port.h"
#include "platform/window/internal/window_internal.h"

namespace vexo::user {

struct WindowState {
  gdi::RectList update;         // client coordinates: what the next WM_PAINT repaints
  bool erase = false;           // WM_ERASEBKGND is due at the next BeginPaint
  bool has_region = false;      // SetWindowRgn gave it a region (owned, freed once)
  gdi::RectList region;         // window coordinates
  RECT normal{};                // the rectangle SW_RESTORE returns to (as Window::rect)
  bool maximize_on_restore = false;  // minimised from the maximised state
  HWND last_focus = nullptr;    // the focus to give back when the window is activated again
  bool layered_image = false;   // layered: UpdateLayeredWindow gave it a picture
  bool per_pixel_alpha = false; // layered: the last UpdateLayeredWindow had ULW_ALPHA
  BYTE alpha = 255;             // layered: its constant alpha
  bool shown_without_activation = false;  // top-level: its last show does not activate it
  // Owner thread:
  HBITMAP surface = nullptr;    // top-level windows: the picture of the whole window
  std::vector<HDC> dcs;         // DCs of GetDC, GetWindowDC and BeginPaint not given back yet
};

// The caret of a thread (one at a time).
struct Caret {
  HWND hwnd = nullptr;       // none when null
  HBITMAP shape = nullptr;   // the caller's bitmap, or null: a solid block
  int width = 0;
  int height = 0;
  POINT pos{};               // client coordinates of hwnd
  int hide_count = 1;        // shown when 0
  bool drawn = false;        // its pixels are inverted on the surface right now
  int paint_hold = 0;        // hidden while windows of its surface paint
};

struct ThreadState {
  BYTE keys[256]{};             // GetKeyState: bit 7 down, bit 0 toggled, as of the last message
  HWND mouse_window = nullptr;  // where the last mouse message went
  bool mouse_nonclient = false;
  struct Click {
    HWND hwnd = nullptr;
    int button = -1;
    DWORD time = 0;
    POINT pt{};
    bool nonclient = false;
  } last_click;                 // the press a second one may complete to a double click
  struct Tracking {
    HWND hwnd = nullptr;
    bool hover = false;
    bool leave = false;
    DWORD hover_ms = 0;
    RECT hover_rect{};          // screen: leaving it restarts the hover time
  } track;                      // TrackMouseEvent
  struct KeyText {
    MSG msg{};
    std::u16string text;
  } key_text;                   // what the last key-down typed, for TranslateMessage
  Caret caret;
};

struct Globals {
  std::mutex mu;
  HWND foreground = nullptr;      // the active window
  POINT cursor_pos{960, 540};     // the pointer, screen coordinates
  HCURSOR cursor = nullptr;
  BYTE async_keys[256]{};         // bit 7: down now
  HWND pointer_window = nullptr;  // the top-level window the pointer was routed to last
  std::weak_ptr<ThreadQueue> key_queue;  // the thread keys went to last (keeps its key state
                                         // true while no window is active)
  std::vector<Monitor> monitors;
  DisplayPort* port = nullptr;
};
Globals& globals();

// The part of a live window; nullptr for a window the window manager does not know (the
// desktop). Require: window_mutex() held to touch non-owner fields.
inline WindowState* state(const Window& w) { return w.ui.get(); }
// The calling thread's part (made on first use).
ThreadState& thread_state();
ThreadState& thread_state(ThreadQueue& q);

// The top-level window of a window (itself for a top-level one). Require: window_mutex() held.
std::shared_ptr<Window> top_level_of_locked(const Window& w);
std::shared_ptr<Window> top_level_of(const std::shared_ptr<Window>& w);
// Whether the window and all its ancestors have WS_VISIBLE. Require: window_mutex() held.
bool visible_locked(const Window& w);
// Where the window's top-left corner lies on its top-level window's surface.
// Require: window_mutex() held.
POINT surface_offset_locked(const Window& w);

// --- Painting (paint.cpp, surface.cpp) ---------------------------------------------------------

// Adds to the window's update region: `area` in client coordinates (null: the whole client
// area), cut to the client area; children under it follow unless the window has
// WS_CLIPCHILDREN. Wakes the window's thread.
void invalidate(const std::shared_ptr<Window>& w, const gdi::RectList* area, bool erase);
// Invalidates a window's whole client area and those of all its descendants.
void invalidate_tree(const std::shared_ptr<Window>& w, bool erase);
// Removes `area` (client coordinates; null: all) from the update region.
void validate(Window& w, const gdi::RectList* area);
// The pixels of the window's surface that drawing on the window reaches: its client area (or
// the whole window) less what its ancestors, covering siblings (WS_CLIPSIBLINGS) and children
// (WS_CLIPCHILDREN) take, within window regions; surface coordinates. Require: window_mutex().
gdi::RectList drawable_area_locked(const Window& w, bool client);
// The top-level window's surface at its current size (made or resized, keeping the pixels that
// still fit). Owner thread. Null for a window of no size.
HBITMAP ensure_surface(const std::shared_ptr<Window>& top);
// A DC on the window's surface (client or whole window) limited to `clip` (surface
// coordinates; null: the drawable area), recorded with the window until released.
HDC surface_dc(const std::shared_ptr<Window>& w, bool client, const gdi::RectList* clip);
// Gives a DC of surface_dc back; false when it is not one of the window's.
bool release_surface_dc(Window& w, HDC dc);
// Shows the top-level window's surface within `rect` (window coordinates) on the display.
// Owner thread.
void present(const std::shared_ptr<Window>& top, const RECT& rect);
// Tells the display port the layout of the visible top-level windows.
void publish_layout();
// Frees what the window's painting holds (surface, DCs). Owner thread, at unlink.
void release_painting(Window& w);

// --- Frames (frame.cpp) ------------------------------------------------------------------------

// Draws the window's non-client frame (nothing for a window without one) and presents it: in
// the active look when `active` is 1, the inactive one when 0, as the window is when -1.
void paint_frame(const std::shared_ptr<Window>& w, int active = -1);
// The hit code of a screen point by the window's frame (DefWindowProcW's WM_NCHITTEST).
LRESULT frame_hit_test(HWND hwnd, POINT screen);

// --- Activation (activation.cpp) ---------------------------------------------------------------

// Makes `top` (a top-level window, or null) the active window: WM_NCACTIVATE and WM_ACTIVATE
// (WA_INACTIVE) to the old one, to the top of the z-order, WM_NCACTIVATE and WM_ACTIVATE (how)
// to the new one. Returns the old one.
HWND activate(HWND top, WORD how);
// The window is going away from the screen (hidden, minimised, destroyed): when it holds the
// activation, it passes to its owner or the next window in z-order that can take it.
void pass_activation_on(HWND leaving);
bool is_active(HWND top);
// The focus to give a window that is being activated: the one it had, else itself.
HWND focus_to_restore(HWND top);

// --- Z-order and placement (window_pos.cpp, window_state.cpp) ---------------------------------

// Moves a top-level window in z-order after `insert_after` (HWND_TOP ...), keeping bands and
// owned windows above their owners (the owners come along unless SWP_NOOWNERZORDER). True
// when the order changed.
bool restack_top_level(HWND hwnd, HWND insert_after, UINT flags);
// SetWindowPos; `state_changed` (minimised, maximised, restored) makes WM_WINDOWPOSCHANGED go
// with WM_SIZE and WM_MOVE even when the rectangle stays.
BOOL place_window(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags, bool state_changed);
// ShowWindow; `activation_follows`: the caller activates the window right after a command that
// does not (SetWindowPos's SWP_SHOWWINDOW without SWP_NOACTIVATE), which the display is told.
BOOL show_window(HWND hwnd, int cmd, bool activation_follows);
// The work area of the monitor nearest to the window.
RECT work_area_of(HWND hwnd);
// The window's size limits (WM_GETMINMAXINFO with the defaults filled in).
struct SizeLimits {
  POINT max_size;
  POINT max_position;  // relative to the work area
  POINT min_track;
  POINT max_track;
};
SizeLimits size_limits(HWND hwnd);

// --- System commands (syscommand.cpp) ----------------------------------------------------------

// DefWindowProcW's WM_SYSCOMMAND, and the pressed caption box of WM_NCLBUTTONDOWN.
LRESULT system_command(HWND hwnd, WPARAM command, LPARAM point);
void track_caption_box(HWND hwnd, LRESULT hit);

// --- Caret (caret.cpp) ---------------------------------------------------------------------------

// Hides the calling thread's caret while a window of `top`'s surface paints, and shows it again.
void caret_paint_begin(HWND top);
void caret_paint_end(HWND top);
// The caret's window died: the caret goes with it.
void caret_window_gone(HWND hwnd);

// --- Input (input_route.cpp, mouse_track.cpp, keyboard.cpp) ----------------------------------

// The window under a screen point for input: the deepest visible, enabled window whose rect and
// region hold it, skipping windows of the calling thread that answer WM_NCHITTEST with
// HTTRANSPARENT; *hit gets the hit code (HTNOWHERE over no window). Require: no lock held.
HWND window_for_point(POINT screen, LRESULT* hit, bool send_hit_test);
// The MK_* flags of the thread's key state.
WPARAM mouse_key_flags(const ThreadState& t);
// Mouse tracking of TrackMouseEvent: the pointer moved onto `hwnd` (hit code `hit`) at `pt`.
void track_mouse_moved(ThreadState& t, HWND hwnd, LRESULT hit, POINT pt);
// The pointer left every window of the thread.
void track_mouse_exited(ThreadState& t);
// A window died: tracking and click memory of it end.
void input_window_gone(ThreadState& t, HWND hwnd);
// A request of the display about a window (activate, expose) for the window's thread.
void request_for_window(HWND hwnd, RawInput::Kind kind);
// The window layer's hooks: turning a raw event into a message, WM_PAINT, TranslateMessage.
bool cook_input_event(ThreadQueue& q, const RawInput& raw, MSG* out);
bool cook_keyboard(ThreadQueue& q, const RawInput& raw, MSG* out);
bool next_paint_message(ThreadQueue& q, const MessageFilter& f, MSG* out);
bool paint_pending_for(ThreadQueue& q);
bool translate_key(const MSG& m);

// --- Hooks (wm.cpp) -------------------------------------------------------------------------------

// Registers the window manager with the window layer (done while the library loads).
void install_hooks();

}  // namespace vexo::user
