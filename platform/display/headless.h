// The headless display: the screen is a 32-bit picture in memory (the virtual screen of the
// window manager's monitors), composed from the visible top-level windows.
//
// Each top-level window has a copy of its presented pixels here. A part of the screen is
// composed by filling it with the desktop colour kDesktopColor, then laying every visible
// top-level window over it from the bottom of the z-order to the top, each within its window
// region, per channel c of each pixel (integer arithmetic):
//   ordinary window         out = window pixel, alpha 255
//   layered, per-pixel      s = pixel, s_c = (s_c * alpha + 127) / 255 (constant alpha < 255)
//   alpha (ULW_ALPHA)       out_c = min(255, s_c + (d_c * (255 - s_a) + 127) / 255)
//   layered, opaque         as above with s_a = 255 before the constant alpha
// where d is the pixel below. Presenting a window composes the part of the screen it changed;
// a change of the layout composes what moved, appeared or went away. A screen DC
// (GetDC(nullptr)) draws on the screen picture itself, which keeps it until those pixels are
// composed again; it is for the UI thread, and reading the screen while another thread draws
// on it is not synchronised.
#pragma once

#include <map>
#include <mutex>

#include "platform/display/display.h"
#include "platform/gdi/dc.h"

namespace vexo::display {

constexpr COLORREF kDesktopColor = RGB(58, 110, 165);

class HeadlessDisplay : public Backend {
 public:
  HeadlessDisplay() = default;
  ~HeadlessDisplay() override;
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  const char* name() const override { return "headless"; }
  void layout_changed(const std::vector<TopLevelView>& windows) override;
  void present(HWND hwnd, const SurfacePixels& pixels, const RECT& rect) override;
  void cursor_changed(HCURSOR cursor) override;
  HBITMAP screen_bitmap(POINT* origin) override;
  bool screen_image(Picture* out) override;
  bool window_image(HWND hwnd, Picture* out) override;

  // The part r (window coordinates, within its picture) of a window's presented pixels, opaque.
  // False for a window never presented or a part outside its picture.
  bool window_part(HWND hwnd, const RECT& r, Picture* out);
  // The part r (screen coordinates, within the virtual screen) of the composed screen, opaque.
  bool screen_part(const RECT& r, Picture* out);

 private:
  // The screen picture at the size of the virtual screen (made or remade, composed whole when
  // it changes). Require: mu_ held.
  bool ensure_screen();
  // Composes the part of the screen in screen coordinates. Require: mu_ held.
  void compose(const RECT& area);
  const TopLevelView* view_of(HWND hwnd) const;

  std::mutex mu_;
  std::vector<TopLevelView> layout_;     // bottom to top; guarded by mu_
  std::map<HWND, Picture> windows_;      // presented pixels; guarded by mu_
  HBITMAP screen_ = nullptr;             // guarded by mu_
  RECT virtual_screen_{};                // guarded by mu_
  HCURSOR cursor_ = nullptr;             // guarded by mu_
};

}  // namespace vexo::display
