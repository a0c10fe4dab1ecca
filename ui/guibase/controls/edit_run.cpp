/*
 * Draws a run by rendering its visible characters into a temporary 32-bit bitmap, repairing the
 * alpha bytes that GDI text leaves behind, and blending the bitmap onto the target. The offsets
 * given by the caller decide both which characters are visible and where each one lands. A
 * separate scope object narrows the target's clip and puts a clip back when it ends.
 */
#include "ui/guibase/controls/edit_run.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/region.h"
#include "ui/guibase/controls/edit_chars.h"
#include "ui/guibase/core/du_services.h"

namespace vexo::guibase {

namespace {

// Alpha 255 marks the ground: GDI text writes an alpha byte of 0 into what it touches.
constexpr uint32_t kUntouched = 0xFF000000u;

// Owns a bitmap and the memory DC it is selected into. The pixels belong to the bitmap, so the
// pointers from begin and end are valid only while this object lives.
class RunBitmap {
 public:
  RunBitmap(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    InitBitmapInfo32(&info, width, height);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    if (bitmap_ != nullptr && dc_ != nullptr) old_ = SelectObject(dc_, bitmap_);
  }
  ~RunBitmap() {
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (dc_ != nullptr) DeleteDC(dc_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  RunBitmap(const RunBitmap&) = delete;
  RunBitmap& operator=(const RunBitmap&) = delete;

  // old_ is set only after both the bitmap and the DC were created and the selection worked, so it
  // stands for all three.
  bool ok() const { return old_ != nullptr && bits_ != nullptr; }
  HDC dc() const { return dc_; }
  uint32_t* begin() const { return bits_; }
  uint32_t* end() const { return bits_ + static_cast<size_t>(width_) * static_cast<size_t>(height_); }

 private:
  int width_;
  int height_;
  HBITMAP bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// COLORREF keeps red in the low byte, while the bitmap's pixels keep blue there, so the channels
// are reordered: RGB(255, 128, 0) becomes 0xFFFF8000.
uint32_t opaque_pixel(COLORREF color) {
  return 0xFF000000u | (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) | GetBValue(color);
}

}  // namespace

void draw_edit_run(HDC dc, HFONT font, const EditRun& run) {
  if (dc == nullptr || run.text.empty() || run.height <= 0) return;
  // The part of the run that can show: whole characters overlapping the visible range.
  size_t first = 0;
  // With x -25, visible_left 0 and offsets 0, 10, 20, 30, the first two characters end at -15 and
  // -5 and are skipped. The third ends at 5, so first is 2 and the bitmap later lands at x -5.
  while (first < run.text.size() && run.x + run.offsets[char_after(run.text, first)] <= run.visible_left) {
    first = char_after(run.text, first);
  }
  size_t last = first;
  while (last < run.text.size() && run.x + run.offsets[last] < run.visible_right) last = char_after(run.text, last);
  if (first == last) return;
  const int64_t left = run.offsets[first];
  const int64_t width64 = run.offsets[last] - left;
  // Characters without any advance can make the width 0, for which there is no bitmap to create.
  if (width64 <= 0 || width64 > 32767) return;
  const int width = static_cast<int>(width64);
  RunBitmap bitmap(width, run.height);
  if (!bitmap.ok()) return;
  std::fill(bitmap.begin(), bitmap.end(), run.selected ? opaque_pixel(run.ground) : kUntouched);
  SelectObject(bitmap.dc(), font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(bitmap.dc(), TRANSPARENT);
  SetTextColor(bitmap.dc(), run.text_color);
  for (size_t i = first; i < last; i = char_after(run.text, i)) {
    const size_t end = char_after(run.text, i);
    const int at = static_cast<int>(run.offsets[i] - left);
    // A surrogate pair gets a single mask character, because the loop steps by whole characters.
    if (run.mask != 0) {
      TextOutW(bitmap.dc(), at, 0, &run.mask, 1);
    } else {
      TextOutW(bitmap.dc(), at, 0, run.text.data() + i, static_cast<UINT>(end - i));
    }
  }
  // Text drawing has cleared alpha where it touched. A selected run becomes opaque throughout;
  // otherwise pixels still at alpha 255 are ground and turn to 0, and the touched ones become
  // opaque. The colour of a clear pixel is zeroed too, as AlphaBlend expects premultiplied
  // colours.
  for (uint32_t* p = bitmap.begin(); p != bitmap.end(); ++p) {
    if (run.selected) {
      *p |= 0xFF000000u;
    } else {
      *p = (*p & 0xFF000000u) == kUntouched ? 0 : (*p | 0xFF000000u);
    }
  }
  const int64_t x = run.x + left;
  AlphaBlend(dc, static_cast<int>(x), run.y, width, run.height, bitmap.dc(), 0, 0, width, run.height,
             BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

ClipToRect::ClipToRect(HDC dc, const RECT& rect) : dc_(dc) {
  GetViewportOrgEx(dc, &origin_);
  had_clip_ = GetClipBox(dc, &before_) != ERROR;
  if (!had_clip_) return;
  const RECT cut{std::max(rect.left, before_.left), std::max(rect.top, before_.top), std::min(rect.right, before_.right),
                 std::min(rect.bottom, before_.bottom)};
  if (cut.left >= cut.right || cut.top >= cut.bottom) return;
  // GetClipBox reports logical coordinates but SelectClipRgn takes device ones, hence the viewport
  // origin: a left edge of 10 with an origin of 100 becomes 110.
  HRGN clip = CreateRectRgn(cut.left + origin_.x, cut.top + origin_.y, cut.right + origin_.x, cut.bottom + origin_.y);
  SelectClipRgn(dc, clip);
  // SelectClipRgn works on a copy of the region, so the handle can be deleted at once.
  DeleteObject(clip);
  visible_ = true;
}

ClipToRect::~ClipToRect() {
  // The clip was replaced only if visible_ is set; otherwise there is nothing to put back.
  if (!visible_) return;
  HRGN restore = CreateRectRgn(before_.left + origin_.x, before_.top + origin_.y, before_.right + origin_.x,
                               before_.bottom + origin_.y);
  SelectClipRgn(dc_, restore);
  DeleteObject(restore);
}

}  // namespace vexo::guibase
