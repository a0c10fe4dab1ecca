// Painting of the control manager: the full paint into the window bitmap, the repaint of one
// element (what lies below it, the element, what lies above it, within its visible rectangle),
// layered output through UpdateLayeredWindow, and the caret the engine draws into a layered
// window, where the system caret cannot show.
#include <algorithm>
#include <cstring>

#include "platform/gdi/region.h"
#include "platform/user/user.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_zorder_list.h"

using vexo::guibase::is_live;
using vexo::guibase::visible_rect_of;
using vexo::guibase::visible_with_ancestors;

namespace {

// Per-pixel alpha with a constant alpha of 255, which leaves the pixels' own alpha unchanged; the
// colours must be premultiplied.
constexpr BLENDFUNCTION kSourceAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
constexpr uint32_t kCaretPixel = 0xFF000000u;  // opaque black

// Rectangles that don't meet give an inverted result, which is_empty catches: {0,0,10,10} with
// {20,0,30,10} gives left 20 and right 10.
RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool is_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A zeroed top-down 32-bit section of width x height, or null.
HBITMAP make_section(int width, int height, void** bits) {
  BITMAPINFO info;
  if (!InitBitmapInfo32(&info, width, height)) return nullptr;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// A memory DC with `bitmap` selected for the life of the object.
class SectionDc {
 public:
  explicit SectionDc(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
    // The DC's first bitmap is kept so the destructor can put it back. A bitmap can be selected
    // into one DC at a time and can't be deleted while selected, so the section is free for other
    // uses once this object ends.
    if (dc_ != nullptr) old_ = SelectObject(dc_, bitmap);
  }
  ~SectionDc() {
    if (dc_ == nullptr) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  SectionDc(const SectionDc&) = delete;
  SectionDc& operator=(const SectionDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// Sets the pixels of `rect` (clipped to the bitmap) of a width-pixel-wide section to `value`.
void fill_pixels(void* bits, int width, int height, const RECT& rect, uint32_t value) {
  const RECT r = intersect(rect, RECT{0, 0, width, height});
  if (is_empty(r)) return;
  for (LONG y = r.top; y < r.bottom; ++y) {
    uint32_t* row = static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * width;
    std::fill(row + r.left, row + r.right, value);
  }
}

}  // namespace

// Keeps the section on an exact size match, otherwise replaces it and loses its pixels. On failure
// both sizes become 0, so the next call tries again. No SectionDc may hold the bitmap during the
// call.
bool duCtrlManager::EnsureSection(HBITMAP* bitmap, void** bits, int* width, int* height, int need_width,
                                  int need_height) {
  if (*bitmap != nullptr && *width == need_width && *height == need_height) return true;
  if (*bitmap != nullptr) DeleteObject(*bitmap);
  *bitmap = make_section(need_width, need_height, bits);
  *width = *bitmap != nullptr ? need_width : 0;
  *height = *bitmap != nullptr ? need_height : 0;
  return *bitmap != nullptr;
}

// `clip` is in client coordinates, and `origin` is the client point that lands on the bitmap's top
// left pixel. With origin (100,50), a clip of {120,60,180,90} becomes the region {20,10,80,40},
// and a plugin at (110,55) draws with its own (0,0) at (10,5).
void duCtrlManager::DrawPlugin(HDC dc, duPlugin* plugin, const RECT& clip, POINT origin) {
  if (dc == nullptr || plugin == nullptr || is_empty(clip)) return;
  HRGN region = CreateRectRgn(clip.left - origin.x, clip.top - origin.y, clip.right - origin.x, clip.bottom - origin.y);
  // The clip region is in device units and ignores the viewport origin, which is why `origin` was
  // subtracted by hand. The DC takes a copy, so the region is still ours to delete.
  SelectClipRgn(dc, region);
  RECT rect;
  plugin->GetRect(&rect);
  POINT old{0, 0};
  SetViewportOrgEx(dc, rect.left - origin.x, rect.top - origin.y, &old);
  plugin->DrawObject(dc);
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
  SelectClipRgn(dc, nullptr);
  DeleteObject(region);
}

void duCtrlManager::PresentLayered(HDC screen, HDC source) {
  RECT window;
  GetWindowRect(hwnd_, &window);
  POINT position{window.left, window.top};
  SIZE size{window.right - window.left, window.bottom - window.top};
  POINT origin{0, 0};
  UpdateLayeredWindow(hwnd_, screen, &position, &size, source, &origin, 0, &kSourceAlpha, ULW_ALPHA);
}

// Setting a timer whose id is already running replaces it, so the blink period starts over.
void duCtrlManager::RestartCaretTimer() { SetTimer(hwnd_, caret_timer_id_, GetCaretBlinkTime(), nullptr); }

void duCtrlManager::FullPaint(HDC dc) {
  if (dc == nullptr || zorder_ == nullptr) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // The bitmap of the same size is reused: cleared, it is what a new section would be.
  const bool reused = window_bitmap_ != nullptr && window_width_ == width && window_height_ == height;
  if (!EnsureSection(&window_bitmap_, &window_bits_, &window_width_, &window_height_, width, height)) return;
  // Only a reused section needs clearing, since a new one is already zero; without this,
  // translucent elements would blend over the last picture.
  if (reused) std::memset(window_bits_, 0, static_cast<size_t>(width) * height * 4);
  SectionDc memory(window_bitmap_);
  // Going bottom up lets higher elements paint over lower ones.
  zorder_->ForEachShownBottomUp([&](duPlugin* plugin) {
    if (is_live(plugin) && visible_with_ancestors(plugin)) DrawPlugin(memory.get(), plugin, visible_rect_of(plugin));
  });
  if (IsLayered()) {
    KillTimer(hwnd_, caret_timer_id_);
    PresentLayered(dc, memory.get());
    caret_drawn_ = 0;  // the picture just shown has no caret
    RestartCaretTimer();
  } else {
    BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
  }
}

int duCtrlManager::RedrawElement(duPlugin* plugin) {
  if (!is_live(plugin) || zorder_ == nullptr) return 0;
  const RECT visible = visible_rect_of(plugin);
  if (is_empty(visible)) return 0;
  const bool layered = IsLayered();
  // Layered output patches the window bitmap, which doesn't exist before the first FullPaint.
  if (layered && window_bitmap_ == nullptr) return 0;
  const int width = visible.right - visible.left;
  const int height = visible.bottom - visible.top;
  // One scratch surface, grown as needed; its part in use is cleared, so the rectangle shown is
  // what a fresh transparent section would give.
  if (scratch_width_ < width || scratch_height_ < height) {
    // Each side grows on its own and never shrinks here: a 200x50 surface asked for 100x80 becomes
    // 200x80.
    if (!EnsureSection(&scratch_, &scratch_bits_, &scratch_width_, &scratch_height_,
                       std::max(width, scratch_width_), std::max(height, scratch_height_))) {
      return 0;
    }
  }
  fill_pixels(scratch_bits_, scratch_width_, scratch_height_, RECT{0, 0, width, height}, 0);
  SectionDc memory(scratch_);
  const POINT origin{visible.left, visible.top};
  // Neighbours are cut to the rectangle being repainted; DrawPlugin skips those whose overlap is
  // empty.
  auto draw = [&](duPlugin* p) { DrawPlugin(memory.get(), p, intersect(visible_rect_of(p), visible), origin); };
  duRedrawLayer below;
  zorder_->CollectBelow(&below, plugin, visible);
  below.ForEachBottomUp(draw);
  // A hidden element is left out while its neighbours are still drawn, so the repaint wipes it off
  // the screen.
  if (visible_with_ancestors(plugin)) draw(plugin);
  duRedrawLayer above;
  zorder_->CollectAbove(&above, plugin, visible);
  above.ForEachBottomUp(draw);

  if (layered) {
    // The rectangle of the window bitmap becomes the fresh one (cleared, then the fresh pixels
    // blended over transparent black: a copy).
    const RECT target = intersect(visible, RECT{0, 0, window_width_, window_height_});
    // The two bitmaps differ in origin and row length. With visible at (-5,50), client row 52
    // starts at column 0 and is read from scratch row 2, column 5.
    for (LONG y = target.top; y < target.bottom; ++y) {
      const uint32_t* from = static_cast<const uint32_t*>(scratch_bits_) +
                             static_cast<size_t>(y - visible.top) * scratch_width_ + (target.left - visible.left);
      uint32_t* to = static_cast<uint32_t*>(window_bits_) + static_cast<size_t>(y) * window_width_ + target.left;
      std::memcpy(to, from, static_cast<size_t>(target.right - target.left) * 4);
    }
    HDC window_dc = GetDC(hwnd_);
    {
      SectionDc window_memory(window_bitmap_);
      PresentLayered(window_dc, window_memory.get());
    }
    ReleaseDC(hwnd_, window_dc);
    caret_drawn_ = 0;
  } else {
    ::HideCaret(hwnd_);
    // The system caret is hidden around the copy, because drawing over a visible one would leave
    // traces when it next blinks.
    HDC window_dc = GetDC(hwnd_);
    BitBlt(window_dc, visible.left, visible.top, width, height, memory.get(), 0, 0, SRCCOPY);
    ReleaseDC(hwnd_, window_dc);
    ::ShowCaret(hwnd_);
  }
  return 1;
}

int duCtrlManager::CreateCaret(int width, int height) {
  if (!IsLayered()) return ::CreateCaret(hwnd_, nullptr, width, height);
  if (caret_bitmap_ != nullptr) DeleteObject(caret_bitmap_);
  caret_bitmap_ = nullptr;
  caret_width_ = caret_height_ = 0;
  void* bits = nullptr;
  // The sizes are still 0 here, so an empty size or a failed section leaves no caret at all.
  if (width <= 0 || height <= 0 || (caret_bitmap_ = make_section(width, height, &bits)) == nullptr) return 0;
  caret_width_ = width;
  caret_height_ = height;
  fill_pixels(bits, width, height, RECT{0, 0, width, height}, kCaretPixel);
  return 1;
}

int duCtrlManager::DestroyCaret() {
  if (!IsLayered()) return ::DestroyCaret();
  if (caret_bitmap_ != nullptr) DeleteObject(caret_bitmap_);
  // The null bitmap makes CaretBlink and SetCaretPos do nothing until the next CreateCaret.
  caret_bitmap_ = nullptr;
  return 1;
}

int duCtrlManager::ShowCaret() {
  if (!IsLayered()) return ::ShowCaret(hwnd_);
  RestartCaretTimer();
  return 1;
}

int duCtrlManager::HideCaret() {
  if (!IsLayered()) return ::HideCaret(hwnd_);
  KillTimer(hwnd_, caret_timer_id_);
  return 1;
}

int duCtrlManager::SetCaretPos(int x, int y) {
  if (!IsLayered()) return ::SetCaretPos(x, y);
  if (caret_bitmap_ == nullptr) return 0;
  caret_x_ = x;
  caret_y_ = y;
  // Marking the caret as not drawn makes CaretBlink take its drawing branch. That branch starts
  // from the caret-free window bitmap, so the caret vanishes from its old place in the same step.
  caret_drawn_ = 0;
  CaretBlink();
  return 1;
}

// Toggles the caret on each timer tick. The caret never enters window_bitmap_: presenting that
// bitmap alone erases it, and showing it takes a temporary copy.
void duCtrlManager::CaretBlink() {
  if (!IsLayered()) {
    KillTimer(hwnd_, caret_timer_id_);
    return;
  }
  // During a size or move loop the blink pauses, and the timer keeps running for afterwards.
  if (in_size_move_ != 0 || window_bitmap_ == nullptr || caret_bitmap_ == nullptr) return;
  if (caret_drawn_ != 0) {
    SectionDc window_memory(window_bitmap_);
    PresentLayered(nullptr, window_memory.get());
    caret_drawn_ = 0;
    return;
  }
  void* bits = nullptr;
  HBITMAP composed = make_section(window_width_, window_height_, &bits);
  if (composed == nullptr) return;
  std::memcpy(bits, window_bits_, static_cast<size_t>(window_width_) * window_height_ * 4);
  {
    SectionDc target(composed);
    SectionDc caret(caret_bitmap_);
    AlphaBlend(target.get(), caret_x_, caret_y_, caret_width_, caret_height_, caret.get(), 0, 0, caret_width_,
               caret_height_, kSourceAlpha);
    PresentLayered(nullptr, target.get());
  }
  // Both DCs ended with the block above; the bitmap couldn't be deleted while one still held it.
  DeleteObject(composed);
  caret_drawn_ = 1;
}
