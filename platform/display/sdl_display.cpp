// The SDL2 display: SDL windows that follow the window manager's layout and show its pixels.
#include "platform/display/sdl_display.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/display/clipboard_watch.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "platform/user/activation.h"
#include "platform/user/internal/rect_util.h"

namespace vexo::display {
namespace {

using user::rect_empty;
using user::rect_equal;
using user::rect_height;
using user::rect_intersect;
using user::rect_offset;
using user::rect_union;
using user::rect_width;

void log_sdl_failure(const char* what) {
  debug_output(std::string("display: ") + what + " failed: " + SDL_GetError());
}

std::string title_of(HWND hwnd) {
  WCHAR text[256];
  const int n = GetWindowTextW(hwnd, text, static_cast<int>(std::size(text)));
  return u16_to_utf8(std::u16string_view(text, static_cast<size_t>(n)), OnInvalid::replace).value_or("");
}

// A layered window shows the composed screen; a window with only a region shows its own pixels.
bool composed(const TopLevelView& v) { return v.per_pixel_alpha || v.alpha != 255; }
bool wants_shape(const TopLevelView& v) { return composed(v) || v.has_region; }

Uint32 window_flags(HWND hwnd) {
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  const auto ex = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
  if (ex & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
  if (ex & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  return flags;
}

}  // namespace

std::shared_ptr<SdlDisplay> SdlDisplay::open() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A click on a window of ours that is not active is a click as well as an activation.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Window surfaces as X images: no GL renderer, which would remake each window with a visual
  // of its own (losing its shape) and may change what pixels reach the screen.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log_sdl_failure("SDL_InitSubSystem");
    return nullptr;
  }
  std::shared_ptr<SdlDisplay> display(new SdlDisplay);
  SDL_StartTextInput();
  display->update_monitors();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == "x11") display->clipboard_watch_ = ClipboardWatch::open();
  return display;
}

SdlDisplay::SdlDisplay() : ui_thread_(GetCurrentThreadId()), wake_event_(SDL_RegisterEvents(1)) {}

SdlDisplay::~SdlDisplay() {
  // Back ends live until the process ends; this runs only for one never installed.
  for (auto& [hwnd, s] : shown_) {
    if (s.window) SDL_DestroyWindow(s.window);
  }
  for (auto& [id, c] : system_cursors_) SDL_FreeCursor(c);
  if (colour_cursor_) SDL_FreeCursor(colour_cursor_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlDisplay::update_monitors() {
  std::vector<Monitor> list;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect b, u;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    list.push_back(Monitor{RECT{b.x, b.y, b.x + b.w, b.y + b.h}, RECT{u.x, u.y, u.x + u.w, u.y + u.h}});
  }
  // The monitor at the origin is the primary one.
  std::stable_partition(list.begin(), list.end(), [](const Monitor& m) { return m.rect.left == 0 && m.rect.top == 0; });
  if (!list.empty()) set_monitors(list);
}

void SdlDisplay::layout_changed(const std::vector<TopLevelView>& windows) {
  {
    // One lock over both keeps the mirror and the SDL windows in the same order of layouts.
    std::lock_guard<std::mutex> lock(mu_);
    mirror_.layout_changed(windows);
    pending_layout_ = windows;
    layout_pending_ = true;
  }
  apply_or_wake();
}

void SdlDisplay::present(HWND hwnd, const SurfacePixels& pixels, const RECT& rect) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    mirror_.present(hwnd, pixels, rect);
    auto [it, added] = pending_draws_.emplace(hwnd, rect);
    if (!added) it->second = rect_union(it->second, rect);
  }
  apply_or_wake();
}

void SdlDisplay::cursor_changed(HCURSOR cursor) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    pending_cursor_ = cursor;
    cursor_pending_ = true;
  }
  apply_or_wake();
}

void SdlDisplay::apply_or_wake() {
  if (GetCurrentThreadId() == ui_thread_) {
    apply_pending();
  } else {
    wake();
  }
}

void SdlDisplay::wake() {
  if (wake_posted_.exchange(true)) return;
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

void SdlDisplay::wait_for_events(const std::function<bool()>& woken, DWORD timeout_ms) {
  const Uint64 start = SDL_GetTicks64();
  for (;;) {
    apply_pending();
    settle_focus();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    apply_pending();
    settle_focus();
    if (woken()) return;
    Uint64 left = SDL_MAX_SINT32;
    if (timeout_ms != INFINITE) {
      const Uint64 spent = SDL_GetTicks64() - start;
      if (spent >= timeout_ms) return;
      left = timeout_ms - spent;
    }
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<Uint64>(left, SDL_MAX_SINT32)))) handle(e);
  }
}

void SdlDisplay::apply_pending() {
  bool layout_pending, cursor_pending;
  std::vector<TopLevelView> layout;
  std::map<HWND, RECT> draws;
  HCURSOR cursor;
  std::optional<std::string> clipboard;
  {
    std::lock_guard<std::mutex> lock(mu_);
    layout_pending = layout_pending_;
    layout_pending_ = false;
    layout.swap(pending_layout_);
    draws.swap(pending_draws_);
    cursor_pending = cursor_pending_;
    cursor_pending_ = false;
    cursor = pending_cursor_;
    clipboard.swap(pending_clipboard_);
  }
  if (layout_pending) apply_layout(layout);
  for (const auto& [hwnd, r] : draws) {
    auto it = shown_.find(hwnd);
    if (it == shown_.end() || !it->second.visible) continue;
    sync_title(it->second);  // a new text repaints the window
    if (!composed(it->second.view)) draw(it->second, r);
  }
  // A layered window shows what lies below it too: any change may change it.
  if (layout_pending || !draws.empty()) {
    for (auto& [hwnd, s] : shown_) {
      if (s.visible && composed(s.view)) draw(s, RECT{0, 0, rect_width(s.view.rect), rect_height(s.view.rect)});
    }
  }
  if (cursor_pending) apply_cursor(cursor);
  if (clipboard) apply_clipboard(*clipboard);
  sync_focus();
}

void SdlDisplay::apply_layout(const std::vector<TopLevelView>& layout) {
  std::set<HWND> listed;
  for (const TopLevelView& v : layout) {
    listed.insert(v.hwnd);
    place(v);
  }
  for (auto it = shown_.begin(); it != shown_.end();) {
    Shown& s = it->second;
    if (listed.count(it->first)) {
      ++it;
      continue;
    }
    if (!IsWindow(it->first)) {
      if (s.window) SDL_DestroyWindow(s.window);
      it = shown_.erase(it);
      focus_unsettled_ = true;
      continue;
    }
    if (s.visible && s.window) {
      SDL_HideWindow(s.window);
      focus_unsettled_ = true;
    }
    s.visible = false;
    ++it;
  }
  restack(layout);
}

void SdlDisplay::sync_focus() {
  // Only a change made by the window manager is handed on: a focus the desktop gave one of our
  // windows is on its way to the window manager as an activation (see handle). A window not
  // shown yet gets the focus once it shows.
  const HWND active = GetForegroundWindow();
  if (active == activated_) return;
  auto it = shown_.find(active);
  const bool showing = it != shown_.end() && it->second.visible && it->second.window;
  if (!showing && active) return;
  activated_ = active;
  if (showing && active != focused_) {
    SDL_SetWindowInputFocus(it->second.window);
    focused_ = active;
  }
}

void SdlDisplay::settle_focus() {
  if (!focus_unsettled_) return;
  focus_unsettled_ = false;
  std::set<HWND> shown;
  shown.swap(shown_unsettled_);
  const HWND active = GetForegroundWindow();
  SDL_Window* want = nullptr;  // the active window's, when it shows
  SDL_Window* any = nullptr;   // any shown one, for the X connection
  for (const auto& [hwnd, s] : shown_) {
    if (!s.visible || !s.window) continue;
    any = s.window;
    if (hwnd == active) want = s.window;
  }
  DesktopFocus focus;
  if (any == nullptr || !desktop_focus(any, &focus) || (want && focus.window == x_window_of(want))) return;
  HWND holder = nullptr;
  for (const auto& [hwnd, s] : shown_) {
    if (s.visible && s.window && x_window_of(s.window) == focus.window) holder = hwnd;
  }
  // A window of ours shown without activation, or no window at all. Another window of ours
  // that the desktop gave the keyboard, or another program's window, keeps it: its focus event
  // activates ours, or the user chose the other program.
  const bool mend = holder != nullptr ? shown.count(holder) != 0 : focus.on_no_window;
  if (!mend) return;
  if (want != nullptr) {
    if (give_desktop_focus(want)) focused_ = active;
  } else if (holder != nullptr && release_desktop_focus(any)) {
    focused_ = nullptr;  // no window was active: the keyboard rests on none again
  }
}

SdlDisplay::Shown& SdlDisplay::place(const TopLevelView& v) {
  const int w = std::max<int>(rect_width(v.rect), 1), h = std::max<int>(rect_height(v.rect), 1);
  auto found = shown_.find(v.hwnd);
  if (found == shown_.end()) {
    Shown s;
    s.view = v;
    s.title = title_of(v.hwnd);
    s.window = SDL_CreateWindow(s.title.c_str(), v.rect.left, v.rect.top, w, h, window_flags(v.hwnd));
    if (!s.window) log_sdl_failure("creating a window");
    found = shown_.emplace(v.hwnd, std::move(s)).first;
  }
  Shown& s = found->second;
  if (!s.window) return s;
  const TopLevelView old = s.view;
  s.view = v;
  sync_title(s);
  if (!rect_equal(old.rect, v.rect)) {
    if (rect_width(old.rect) != rect_width(v.rect) || rect_height(old.rect) != rect_height(v.rect)) SDL_SetWindowSize(s.window, w, h);
    SDL_SetWindowPosition(s.window, v.rect.left, v.rect.top);
  }
  reshape(s);
  if (!s.visible) {
    SDL_ShowWindow(s.window);
    s.visible = true;
    if (v.shown_without_activation) {
      focus_unsettled_ = true;
      shown_unsettled_.insert(v.hwnd);
    }
    draw(s, RECT{0, 0, w, h});
  } else if (!rect_equal(old.rect, v.rect)) {
    draw(s, RECT{0, 0, w, h});
  }
  return s;
}

void SdlDisplay::sync_title(Shown& s) {
  if (std::string title = title_of(s.view.hwnd); s.window && title != s.title) {
    s.title = std::move(title);
    SDL_SetWindowTitle(s.window, s.title.c_str());
  }
}

void SdlDisplay::restack(const std::vector<TopLevelView>& layout) {
  std::vector<HWND> order;
  for (const TopLevelView& v : layout) order.push_back(v.hwnd);
  // Raising from the first place where the order differs, bottom to top, leaves the rest in order.
  size_t same = 0;
  while (same < order.size() && same < order_.size() && order[same] == order_[same]) ++same;
  for (size_t i = same; i < order.size(); ++i) {
    auto it = shown_.find(order[i]);
    if (it != shown_.end() && it->second.window) SDL_RaiseWindow(it->second.window);
  }
  order_ = std::move(order);
}

void SdlDisplay::draw(Shown& s, const RECT& area) {
  if (!s.window || !s.visible) return;
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (!surface) return;
  const RECT r = rect_intersect(area, RECT{0, 0, std::min<LONG>(surface->w, rect_width(s.view.rect)),
                                                std::min<LONG>(surface->h, rect_height(s.view.rect))});
  if (rect_empty(r)) return;
  Picture part;
  const bool got = composed(s.view) ? mirror_.screen_part(rect_offset(r, s.view.rect.left, s.view.rect.top), &part)
                                    : mirror_.window_part(s.view.hwnd, r, &part);
  if (!got || part.width != rect_width(r) || part.height != rect_height(r)) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  auto* dst = static_cast<uint8_t*>(surface->pixels) + r.top * surface->pitch + r.left * surface->format->BytesPerPixel;
  SDL_ConvertPixels(part.width, part.height, SDL_PIXELFORMAT_ARGB8888, part.pixels.data(), part.width * 4, surface->format->format, dst,
                    surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect changed{r.left, r.top, rect_width(r), rect_height(r)};
  SDL_UpdateWindowSurfaceRects(s.window, &changed, 1);
  if (composed(s.view)) reshape(s);
}

void SdlDisplay::reshape(Shown& s) {
  const int w = std::max<int>(rect_width(s.view.rect), 1), h = std::max<int>(rect_height(s.view.rect), 1);
  std::vector<uint8_t> mask;
  Picture pic;
  if (!wants_shape(s.view)) {
    // No shape: the whole window shows (an empty mask stands for that).
  } else if (composed(s.view) && mirror_.window_image(s.view.hwnd, &pic) && pic.width == w && pic.height == h) {
    // Where the layered window's own alpha (region and constant alpha applied) leaves anything.
    mask.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = (pic.pixels[i] >> 24) != 0;
  } else {
    mask.assign(static_cast<size_t>(w) * h, 0);
    const std::vector<RECT> parts = s.view.has_region ? s.view.region : std::vector<RECT>{RECT{0, 0, w, h}};
    for (const RECT& part : parts) {
      const RECT r = rect_intersect(part, RECT{0, 0, w, h});
      for (LONG y = r.top; y < r.bottom; ++y) std::fill_n(mask.begin() + y * w + r.left, rect_width(r), 1);
    }
  }
  if (mask == s.shape && s.shape_width == w) return;
  if (set_window_shape(s.window, mask, w, h)) {
    s.shape = std::move(mask);
    s.shape_width = w;
  }
}

std::shared_ptr<Backend> make_sdl() { return SdlDisplay::open(); }

}  // namespace vexo::display
