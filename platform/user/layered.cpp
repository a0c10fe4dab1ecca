// Layered windows (UpdateLayeredWindow) and window regions (SetWindowRgn, GetWindowRgn).
#include <cstring>

#include "platform/gdi/internal/gdi_objects.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"
#include "platform/user/paint.h"

namespace vexo::user {
namespace {

// The 32-bit bitmap a DC draws on, or nullptr (dead DC, other depth).
std::shared_ptr<gdi::Bitmap> source_bitmap(HDC src) {
  auto dc = gdi::lookup_as<gdi::DeviceContext>(src);
  if (!dc) return nullptr;
  std::shared_ptr<gdi::Bitmap> b = dc->target();
  return b && b->pixels().bpp == 32 ? b : nullptr;
}

// Copies w x h pixels from `from` at (sx, sy) to the top-left of `to`. Require: both rectangles
// inside their bitmaps.
void copy_pixels(const gdi::PixelBuffer& from, int sx, int sy, const gdi::PixelBuffer& to, int w, int h) {
  for (int y = 0; y < h; ++y) std::memcpy(to.row(y), from.row(sy + y) + 4 * sx, static_cast<size_t>(w) * 4);
}

}  // namespace
}  // namespace vexo::user

extern "C" {

BOOL UpdateLayeredWindow(HWND hwnd, HDC, const POINT* dst, const SIZE* size, HDC src, const POINT* src_point,
                         COLORREF, const BLENDFUNCTION* blend, DWORD flags) {
  using namespace vexo::user;
  auto w = vexo::find_window(hwnd);
  if (!w || !state(*w) || w->parent || w->thread_id != GetCurrentThreadId()) return FALSE;
  RECT rect;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    if (!(w->ex_style & WS_EX_LAYERED)) return FALSE;
    rect = w->rect;
  }
  if ((flags & ULW_COLORKEY) || (blend && blend->BlendOp != AC_SRC_OVER)) return FALSE;
  const int cx = size ? size->cx : rect_width(rect);
  const int cy = size ? size->cy : rect_height(rect);
  const POINT sp = src_point ? *src_point : POINT{0, 0};
  auto source = source_bitmap(src);
  if (!source || cx <= 0 || cy <= 0 || sp.x < 0 || sp.y < 0) return FALSE;
  const vexo::gdi::PixelBuffer& from = source->pixels();
  if (sp.x > from.width - cx || sp.y > from.height - cy) return FALSE;  // nothing read beyond it

  const POINT at = dst ? *dst : POINT{rect.left, rect.top};
  if (at.x != rect.left || at.y != rect.top || cx != rect_width(rect) || cy != rect_height(rect)) {
    place_window(hwnd, nullptr, at.x, at.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE, false);
    if (w->dead) return FALSE;
  }
  auto target = vexo::gdi::lookup_as<vexo::gdi::Bitmap>(ensure_surface(w));
  if (!target || target->pixels().width != cx || target->pixels().height != cy) return FALSE;
  copy_pixels(from, sp.x, sp.y, target->pixels(), cx, cy);

  const bool per_pixel = (flags & ULW_ALPHA) != 0;
  const BYTE alpha = blend ? blend->SourceConstantAlpha : 255;
  bool layout;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    WindowState* st = state(*w);
    layout = !st->layered_image || st->per_pixel_alpha != per_pixel || st->alpha != alpha;
    st->layered_image = true;
    st->per_pixel_alpha = per_pixel;
    st->alpha = alpha;
  }
  present(w, RECT{0, 0, cx, cy});
  if (layout) publish_layout();
  return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  using namespace vexo::user;
  auto w = vexo::find_window(hwnd);
  if (!w || !state(*w)) return 0;
  vexo::gdi::RectList rects;
  if (region) {
    auto taken = std::dynamic_pointer_cast<vexo::gdi::Region>(vexo::gdi::remove(
        region, [](const vexo::gdi::GdiObject& o) { return o.object_type() == OBJ_REGION; }));
    if (!taken) return 0;
    rects = taken->rects;  // the handle is dead from here on; the window holds the pixels
  }
  RECT old;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    WindowState* st = state(*w);
    st->has_region = region != nullptr;
    st->region = std::move(rects);
    old = w->rect;
  }
  if (w->parent) {
    if (auto parent = vexo::find_window(w->parent)) {
      RECT pc;
      {
        std::lock_guard<std::mutex> lock(vexo::window_mutex());
        pc = vexo::client_rect_in_window(*parent);
      }
      vexo::gdi::RectList area(rect_offset(old, -pc.left, -pc.top));
      invalidate(parent, &area, true);
    }
  } else {
    publish_layout();
  }
  if (redraw) {
    invalidate_tree(w, true);
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  }
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  auto w = vexo::find_window(hwnd);
  auto target = vexo::gdi::lookup_as<vexo::gdi::Region>(region);
  if (!w || !vexo::user::state(*w) || !target) return ERROR;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  const vexo::user::WindowState* st = vexo::user::state(*w);
  if (!st->has_region) return ERROR;
  target->rects = st->region;
  return target->rects.kind();
}

}  // extern "C"
