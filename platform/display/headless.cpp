// The headless display: presented window pixels composed into a screen picture in memory.
#include "platform/display/headless.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/internal/gdi_objects.h"
#include "platform/user/internal/rect_util.h"

namespace vexo::display {
namespace {

using user::rect_empty;
using user::rect_height;
using user::rect_intersect;
using user::rect_offset;
using user::rect_union;
using user::rect_width;

constexpr uint32_t kOpaque = 0xFF000000u;
// Opaque from the start, so whatever is blended over the desktop ends with alpha 255 again.
const uint32_t kDesktopPixel = kOpaque | gdi::pixel_of(kDesktopColor);

// Scales all four channels, alpha included, so a premultiplied pixel stays premultiplied. Adding
// 127 before the division rounds to nearest: channel 255 at alpha 128 gives (32640 + 127) / 255 =
// 128.
inline uint32_t scale(uint32_t pixel, uint32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= ((((pixel >> shift) & 0xFF) * alpha + 127) / 255) << shift;
  return out;
}

// Premultiplied source-over: s is added as it is and d fades by what s leaves uncovered. With s
// 0x80400000 over d 0xFF0000FF, keep is 127, blue becomes (255 * 127 + 127) / 255 = 127 and alpha
// 128 + 127 = 255, giving 0xFF40007F.
inline uint32_t over(uint32_t s, uint32_t d) {
  const uint32_t keep = 255 - (s >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = ((s >> shift) & 0xFF) + ((((d >> shift) & 0xFF) * keep + 127) / 255);
    // The clamp matters for pixels whose colour exceeds their alpha: without it the sum could
    // carry into the next channel.
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

// One row of a window laid over the screen.
void lay_row(const TopLevelView& v, const uint32_t* src, uint32_t* dst, int count) {
  // Nothing below can show through here, so the row is overwritten without blending; the source's
  // alpha byte is ignored.
  if (!v.per_pixel_alpha && v.alpha == 255) {
    for (int i = 0; i < count; ++i) dst[i] = src[i] | kOpaque;
    return;
  }
  for (int i = 0; i < count; ++i) {
    // Alpha is forced to 255 before the constant alpha is applied, so an ordinary window's stray
    // alpha byte cannot affect how see-through it is.
    uint32_t s = v.per_pixel_alpha ? src[i] : (src[i] | kOpaque);
    if (v.alpha != 255) s = scale(s, v.alpha);
    dst[i] = over(s, dst[i]);
  }
}

// The parts of a window's rectangle that show (its region's rectangles, or all of it), in
// window coordinates.
std::vector<RECT> shown_parts(const TopLevelView& v) {
  // A region without rectangles yields no parts, so such a window shows nothing, unlike a window
  // that has no region.
  if (v.has_region) return v.region;
  return {RECT{0, 0, rect_width(v.rect), rect_height(v.rect)}};
}

// Regions are compared rectangle by rectangle in order. The same area cut up differently counts as
// a change, which costs only an extra composition.
bool same_view(const TopLevelView& a, const TopLevelView& b) {
  if (a.hwnd != b.hwnd || !user::rect_equal(a.rect, b.rect) || a.per_pixel_alpha != b.per_pixel_alpha ||
      a.alpha != b.alpha || a.has_region != b.has_region || a.region.size() != b.region.size()) {
    return false;
  }
  for (size_t i = 0; i < a.region.size(); ++i) {
    if (!user::rect_equal(a.region[i], b.region[i])) return false;
  }
  return true;
}

RECT virtual_screen_rect() {
  RECT all{0, 0, 0, 0};
  for (const Monitor& m : monitors()) all = rect_union(all, m.rect);
  return all;
}

}  // namespace

HeadlessDisplay::~HeadlessDisplay() {
  if (screen_) DeleteObject(screen_);
}

// Looks the bitmap up each time, so a missing one is remade as well as one whose virtual screen
// has moved or changed size. Remaking deletes the handle screen_bitmap gave out earlier, along
// with anything drawn on it.
bool HeadlessDisplay::ensure_screen() {
  const RECT vs = virtual_screen_rect();
  auto bitmap = gdi::lookup_as<gdi::Bitmap>(screen_);
  if (bitmap && user::rect_equal(vs, virtual_screen_)) return true;
  if (screen_) DeleteObject(screen_);
  screen_ = CreateCompatibleBitmap(nullptr, rect_width(vs), rect_height(vs));
  // Set before compose, which clips to this rectangle and takes its origin from it.
  virtual_screen_ = vs;
  if (!screen_) return false;
  compose(vs);
  return true;
}

// Null for a window outside the current layout. The pointer goes into layout_, so it holds only
// until layout_ is replaced. Require: mu_ held.
const TopLevelView* HeadlessDisplay::view_of(HWND hwnd) const {
  for (const TopLevelView& v : layout_) {
    if (v.hwnd == hwnd) return &v;
  }
  return nullptr;
}

void HeadlessDisplay::compose(const RECT& area) {
  auto bitmap = gdi::lookup_as<gdi::Bitmap>(screen_);
  if (!bitmap) return;
  const gdi::PixelBuffer& p = bitmap->pixels();
  const RECT d = rect_intersect(area, virtual_screen_);
  if (rect_empty(d)) return;
  // Bitmap pixel (0, 0) is the virtual screen's corner, which may be negative: with left at -1920,
  // screen x -1900 is column 20.
  const LONG ox = virtual_screen_.left, oy = virtual_screen_.top;
  for (LONG y = d.top; y < d.bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p.row(y - oy)) + (d.left - ox);
    std::fill(row, row + rect_width(d), kDesktopPixel);
  }
  for (const TopLevelView& v : layout_) {
    auto found = windows_.find(v.hwnd);
    // A window laid out before its first present has no pixels yet, so what lies below it stays
    // visible.
    if (found == windows_.end()) continue;
    const Picture& pic = found->second;
    // The area in window coordinates: for a window at (100, 50), screen area (110, 60)-(150, 80)
    // becomes (10, 10)-(50, 30).
    const RECT in_window = rect_offset(rect_intersect(d, v.rect), -v.rect.left, -v.rect.top);
    for (const RECT& part : shown_parts(v)) {
      // Also clipped to the picture, which can be smaller than the window's rectangle until the
      // window is presented at its new size.
      const RECT r = rect_intersect(rect_intersect(part, in_window), RECT{0, 0, pic.width, pic.height});
      if (rect_empty(r)) continue;
      for (LONG y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = pic.pixels.data() + static_cast<size_t>(y) * pic.width + r.left;
        auto* dst = reinterpret_cast<uint32_t*>(p.row(y + v.rect.top - oy)) + (r.left + v.rect.left - ox);
        lay_row(v, src, dst, rect_width(r));
      }
    }
  }
}

void HeadlessDisplay::layout_changed(const std::vector<TopLevelView>& windows) {
  std::lock_guard<std::mutex> lock(mu_);
  RECT damage{0, 0, 0, 0};
  // A different count or sequence can change which window covers which, so every window in the new
  // layout is then damaged, even one that has not moved.
  bool order_changed = windows.size() != layout_.size();
  for (size_t i = 0; !order_changed && i < windows.size(); ++i) order_changed = windows[i].hwnd != layout_[i].hwnd;
  for (const TopLevelView& v : windows) {
    const TopLevelView* old = view_of(v.hwnd);
    if (!old) {
      damage = rect_union(damage, v.rect);
    } else if (order_changed || !same_view(*old, v)) {
      // Both places need composing: the old one to uncover what was below, the new one to show the
      // window.
      damage = rect_union(rect_union(damage, v.rect), old->rect);
    }
  }
  for (const TopLevelView& old : layout_) {
    const bool kept = std::any_of(windows.begin(), windows.end(), [&](const TopLevelView& v) { return v.hwnd == old.hwnd; });
    if (!kept) damage = rect_union(damage, old.rect);
  }
  // Replaced only after the comparisons above, which read the old views, and before ensure_screen,
  // which may compose the whole screen from it.
  layout_ = windows;
  // Pictures of windows that are gone for good are dropped; hidden ones keep theirs.
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = IsWindow(it->first) ? std::next(it) : windows_.erase(it);
  }
  if (!ensure_screen()) return;
  compose(damage);
}

void HeadlessDisplay::present(HWND hwnd, const SurfacePixels& pixels, const RECT& rect) {
  std::lock_guard<std::mutex> lock(mu_);
  Picture& pic = windows_[hwnd];
  // A new size discards the old pixels. Only rect is copied below, so the rest stays 0 until it is
  // presented.
  if (pic.width != pixels.width || pic.height != pixels.height) {
    pic.width = pixels.width;
    pic.height = pixels.height;
    pic.pixels.assign(static_cast<size_t>(pixels.width) * pixels.height, 0);
  }
  const RECT r = rect_intersect(rect, RECT{0, 0, pixels.width, pixels.height});
  for (LONG y = r.top; y < r.bottom; ++y) {
    std::memcpy(pic.pixels.data() + static_cast<size_t>(y) * pic.width + r.left, pixels.bits + y * pixels.stride + 4 * r.left,
                static_cast<size_t>(rect_width(r)) * 4);
  }
  const TopLevelView* v = view_of(hwnd);
  // The pixels of a window outside the layout are kept; layout_changed composes them once it
  // appears.
  if (!v || !ensure_screen()) return;
  compose(rect_offset(r, v->rect.left, v->rect.top));
}

void HeadlessDisplay::cursor_changed(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(mu_);
  cursor_ = cursor;
}

HBITMAP HeadlessDisplay::screen_bitmap(POINT* origin) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!ensure_screen()) return nullptr;
  // The offset from screen to bitmap coordinates: a virtual screen starting at x -1920 gives 1920.
  // The bitmap stays owned by this display.
  if (origin) *origin = POINT{-virtual_screen_.left, -virtual_screen_.top};
  return screen_;
}

bool HeadlessDisplay::screen_image(Picture* out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!ensure_screen()) return false;
  const gdi::PixelBuffer& p = gdi::lookup_as<gdi::Bitmap>(screen_)->pixels();
  out->width = p.width;
  out->height = p.height;
  out->pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    // A screen DC draws with alpha 0 (as every COLORREF drawing does); the screen is opaque.
    const auto* row = reinterpret_cast<const uint32_t*>(p.row(y));
    uint32_t* out_row = out->pixels.data() + static_cast<size_t>(y) * p.width;
    for (int x = 0; x < p.width; ++x) out_row[x] = row[x] | kOpaque;
  }
  return true;
}

bool HeadlessDisplay::window_part(HWND hwnd, const RECT& r, Picture* out) {
  std::lock_guard<std::mutex> lock(mu_);
  auto found = windows_.find(hwnd);
  if (found == windows_.end()) return false;
  const Picture& pic = found->second;
  // A part that sticks out is refused, not clipped: (90, 0)-(110, 10) of a picture 100 wide
  // intersects to a right edge of 100, which differs from r.
  if (rect_empty(r) || !user::rect_equal(rect_intersect(r, RECT{0, 0, pic.width, pic.height}), r)) return false;
  *out = Picture{rect_width(r), rect_height(r), std::vector<uint32_t>(static_cast<size_t>(rect_width(r)) * rect_height(r))};
  for (LONG y = r.top; y < r.bottom; ++y) {
    const uint32_t* src = pic.pixels.data() + static_cast<size_t>(y) * pic.width + r.left;
    uint32_t* dst = out->pixels.data() + static_cast<size_t>(y - r.top) * out->width;
    // Raw presented pixels: neither the window region nor the constant alpha is applied, unlike in
    // window_image.
    for (int x = 0; x < out->width; ++x) dst[x] = src[x] | kOpaque;
  }
  return true;
}

bool HeadlessDisplay::screen_part(const RECT& r, Picture* out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!ensure_screen()) return false;
  // As in window_part, r must lie wholly inside, here within the virtual screen.
  if (rect_empty(r) || !user::rect_equal(rect_intersect(r, virtual_screen_), r)) return false;
  const gdi::PixelBuffer& p = gdi::lookup_as<gdi::Bitmap>(screen_)->pixels();
  *out = Picture{rect_width(r), rect_height(r), std::vector<uint32_t>(static_cast<size_t>(rect_width(r)) * rect_height(r))};
  for (LONG y = r.top; y < r.bottom; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(p.row(y - virtual_screen_.top)) + (r.left - virtual_screen_.left);
    uint32_t* dst = out->pixels.data() + static_cast<size_t>(y - r.top) * out->width;
    for (int x = 0; x < out->width; ++x) dst[x] = src[x] | kOpaque;
  }
  return true;
}

bool HeadlessDisplay::window_image(HWND hwnd, Picture* out) {
  std::lock_guard<std::mutex> lock(mu_);
  auto found = windows_.find(hwnd);
  if (found == windows_.end()) return false;
  const Picture& pic = found->second;
  TopLevelView v;
  if (const TopLevelView* shown = view_of(hwnd)) v = *shown;
  // v is a copy, so moving it to the picture's own origin leaves layout_ alone. Without a region,
  // shown_parts then covers the whole picture.
  v.rect = RECT{0, 0, pic.width, pic.height};
  *out = Picture{pic.width, pic.height, std::vector<uint32_t>(pic.pixels.size(), 0)};
  // Laid over transparent black, each pixel keeps its own colour and alpha.
  for (const RECT& part : shown_parts(v)) {
    const RECT r = rect_intersect(part, v.rect);
    for (LONG y = r.top; y < r.bottom; ++y) {
      const size_t at = static_cast<size_t>(y) * pic.width + r.left;
      // Source and target share one offset, and pixels outside the region keep their 0. An opaque
      // white pixel at constant alpha 128 comes out as 0x80808080.
      lay_row(v, pic.pixels.data() + at, out->pixels.data() + at, rect_width(r));
    }
  }
  return true;
}

}  // namespace vexo::display
