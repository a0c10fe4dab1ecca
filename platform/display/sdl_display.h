// The SDL2 display: one borderless SDL window per visible top-level window, at its place on the
// screen, showing its presented pixels; SDL's events become the window manager's input.
//
// Pixels: a headless display (headless.h) inside keeps every presented picture and composes
// the screen as the headless back end does, so screen_image, window_image and screen DCs answer
// alike under both back ends. An ordinary window shows its own pixels. A layered window, or one
// with a window region, is shaped (X11 SHAPE extension): it shows where its pixels have alpha above 0
// within its region, and there it shows the composed screen (its pixels laid over the windows
// below it and the desktop colour), since the X server's windows carry no alpha of their own.
//
// Keyboard: the desktop's keyboard follows the window manager's activation. A window shown
// without activation does not keep it, though SDL gives it to every window it shows when no
// window manager runs, and a keyboard left on no window when its window went goes to the active
// window (settle_focus).
//
// Threads: SDL is used only on the thread that made the display (the UI thread; it also pumps
// the events, see Backend::wait_for_events). The DisplayPort calls from other threads record
// what changed under the lock and wake the UI thread, which applies it before it next waits; on
// the UI thread they apply at once.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "shared/export.h"

namespace vexo::display {

class ClipboardWatch;

// How many times the SDL2 displays of the process have asked the desktop for its clipboard text
// (each ask is a round trip to the program holding the clipboard). For tests.
VEXO_EXPORT uint64_t desktop_clipboard_reads();

// Gives an SDL window on X11 the shape of a mask of w x h (1 = shows; empty: the whole window),
// for drawing and for the pointer. False when the window is not an X11 window.
bool set_window_shape(SDL_Window* window, const std::vector<uint8_t>& mask, int w, int h);

// The X window of an SDL window, 0 when it is not an X11 window.
unsigned long x_window_of(SDL_Window* window);
// Where the desktop's keyboard rests, read over the X connection of `any` (an SDL window of the
// display). False when that is not an X11 window.
struct DesktopFocus {
  unsigned long window = 0;   // the X window, or None or PointerRoot
  bool on_no_window = false;  // None, PointerRoot or the root window: no window of a program
};
bool desktop_focus(SDL_Window* any, DesktopFocus* out);
// Gives the desktop's keyboard to a shown SDL window on X11 without raising it, and waits until
// the X server has done it. False when it is not a shown X11 window.
bool give_desktop_focus(SDL_Window* window);
// Leaves the desktop's keyboard to no window (the X server's default, PointerRoot), over the X
// connection of `any`, and waits until the X server has done it.
bool release_desktop_focus(SDL_Window* any);

class SdlDisplay : public Backend {
 public:
  // Opens SDL's video on the calling thread, which becomes the UI thread, and sets the window
  // manager's monitors from SDL's displays. Null when there is no display to open (the reason
  // goes to the debug sink).
  static std::shared_ptr<SdlDisplay> open();
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  const char* name() const override { return "sdl"; }
  bool shows_on_desktop() const override { return true; }
  void layout_changed(const std::vector<TopLevelView>& windows) override;
  void present(HWND hwnd, const SurfacePixels& pixels, const RECT& rect) override;
  void cursor_changed(HCURSOR cursor) override;
  HBITMAP screen_bitmap(POINT* origin) override { return mirror_.screen_bitmap(origin); }
  void clipboard_text_set(const std::u16string& text) override;
  std::optional<std::u16string> clipboard_text_from_desktop() override;
  bool screen_image(Picture* out) override { return mirror_.screen_image(out); }
  bool window_image(HWND hwnd, Picture* out) override { return mirror_.window_image(hwnd, out); }
  bool pumps_events() const override { return true; }
  void wait_for_events(const std::function<bool()>& woken, DWORD timeout_ms) override;
  void wake() override;

 private:
  // A top-level window's SDL window.
  struct Shown {
    SDL_Window* window = nullptr;
    TopLevelView view;       // as last applied
    std::string title;       // the SDL window's title
    std::vector<uint8_t> shape;  // the shape last given, 1 = shows (empty: none, all shows)
    int shape_width = 0;
    bool visible = false;
  };

  SdlDisplay();

  // Applies the recorded layout, pixels and cursor to the SDL windows. UI thread only.
  void apply_pending();
  // What was recorded is applied at once on the UI thread, else the UI thread is woken for it.
  void apply_or_wake();
  void apply_layout(const std::vector<TopLevelView>& layout);
  // Makes, moves or remakes the SDL window of a view. UI thread only.
  Shown& place(const TopLevelView& v);
  // Copies the part `r` (window coordinates) of a window's pixels to its SDL window, and the
  // shape of a layered window. UI thread only.
  void draw(Shown& s, const RECT& r);
  void reshape(Shown& s);
  // The title the desktop shows (task bar, window lists) follows the window's text.
  void sync_title(Shown& s);
  void restack(const std::vector<TopLevelView>& layout);
  // Gives the desktop's keyboard to the SDL window of the window the window manager activated.
  void sync_focus();
  // After windows were shown or hidden: a window shown without activation does not keep the
  // desktop's keyboard (SDL gives it to each window it shows when no window manager runs), and
  // a keyboard left on no window (its window hidden) goes to the active window. Runs before the
  // events are looked at, once the window manager has activated what it shows with activation.
  void settle_focus();
  void apply_cursor(HCURSOR cursor);
  // Puts text on the desktop's clipboard. UI thread only.
  void apply_clipboard(const std::string& utf8);
  // Whether the desktop's clipboard may hold other text than when it was last asked (and marks
  // it asked). UI thread only.
  bool desktop_clipboard_changed();
  void update_monitors();

  // Turns one SDL event into input of the window manager. UI thread only.
  void handle(const SDL_Event& e);
  HWND hwnd_of(Uint32 window_id) const;
  // The screen point of a point in an SDL window.
  POINT screen_point(Uint32 window_id, int x, int y) const;
  void move_pointer(POINT p);

  HeadlessDisplay mirror_;
  const DWORD ui_thread_;
  const Uint32 wake_event_;

  std::mutex mu_;                            // taken before the mirror's own lock
  bool layout_pending_ = false;              // guarded by mu_
  std::vector<TopLevelView> pending_layout_; // guarded by mu_
  std::map<HWND, RECT> pending_draws_;       // window coordinates; guarded by mu_
  bool cursor_pending_ = false;              // guarded by mu_
  HCURSOR pending_cursor_ = nullptr;         // guarded by mu_
  std::optional<std::string> pending_clipboard_;  // UTF-8; guarded by mu_
  std::string clipboard_known_;              // the desktop's text as last set or taken; guarded by mu_
  std::atomic<bool> wake_posted_{false};

  // UI thread only.
  std::map<HWND, Shown> shown_;
  std::vector<HWND> order_;                  // bottom to top, as last stacked
  HWND focused_ = nullptr;                   // the window whose SDL window has the desktop's focus
  HWND activated_ = nullptr;                 // the window manager's active window when last looked
  bool focus_unsettled_ = false;             // windows were shown or hidden since settle_focus
  std::set<HWND> shown_unsettled_;           // the windows shown without activation since settle_focus
  POINT pointer_{-1, -1};
  std::map<int, SDL_Cursor*> system_cursors_;
  SDL_Cursor* colour_cursor_ = nullptr;
  // Asking the desktop for its clipboard text is an X round trip and waits for the program that
  // holds it (up to a second for one that does not answer): it is asked on the first use, and
  // again only once SDL (SDL_CLIPBOARDUPDATE) or the watch reports a change.
  bool clipboard_unread_ = true;
  std::unique_ptr<ClipboardWatch> clipboard_watch_;  // null: changes cannot be seen, ask each time
};

}  // namespace vexo::display
