#include "ui/guibase/core/draw_text_alpha.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_services.h"

namespace {

constexpr UINT kCenter = 0x1;
constexpr UINT kRight = 0x2;
constexpr UINT kVCenter = 0x4;
constexpr UINT kBottom = 0x8;
constexpr UINT kSingleLine = 0x20;

// A section selected into its own memory DC, given back when the object dies.
class SectionDc {
 public:
  SectionDc(int width, int height, WORD bits_per_pixel) {
    BITMAPINFO info{};
    InitBitmapInfo32(&info, width, height);
    info.bmiHeader.biBitCount = bits_per_pixel;
    void* pixels = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits_ = static_cast<BYTE*>(pixels);
    dc_ = CreateCompatibleDC(nullptr);
    if (bitmap_ != nullptr && dc_ != nullptr) old_ = SelectObject(dc_, bitmap_);
    stride_ = bits_per_pixel == 32 ? width * 4 : (width * 3 + 3) / 4 * 4;
  }
  ~SectionDc() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (dc_ != nullptr) DeleteDC(dc_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  SectionDc(const SectionDc&) = delete;
  SectionDc& operator=(const SectionDc&) = delete;

  bool ok() const { return old_ != nullptr; }
  HDC dc() const { return dc_; }
  BYTE* row(int y) const { return bits_ + static_cast<size_t>(stride_) * static_cast<size_t>(y); }

 private:
  HBITMAP bitmap_ = nullptr;
  BYTE* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int stride_ = 0;
};

// Copies the 32-bit pixels of dc's bitmap under the logical area (x, y, w, h) into `section`;
// pixels outside the clip box or the bitmap, and every pixel of a bitmap that is not 32 bits,
// stay 0.
void copy_under(HDC dc, int x, int y, int w, int h, const SectionDc& section) {
  DIBSECTION dib{};
  POINT origin{};
  RECT clip{};
  if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof dib, &dib) != sizeof dib ||
      dib.dsBm.bmBitsPixel != 32 || dib.dsBm.bmBits == nullptr || !GetViewportOrgEx(dc, &origin) ||
      GetClipBox(dc, &clip) == ERROR) {
    return;
  }
  const bool bottom_up = dib.dsBmih.biHeight > 0;
  const auto* bits = static_cast<const BYTE*>(dib.dsBm.bmBits);
  for (int j = 0; j < h; ++j) {
    const int ly = y + j;
    const int64_t dy = int64_t{ly} + origin.y;
    if (ly < clip.top || ly >= clip.bottom || dy < 0 || dy >= dib.dsBm.bmHeight) continue;
    const int64_t src_row = bottom_up ? dib.dsBm.bmHeight - 1 - dy : dy;
    for (int i = 0; i < w; ++i) {
      const int lx = x + i;
      const int64_t dx = int64_t{lx} + origin.x;
      if (lx < clip.left || lx >= clip.right || dx < 0 || dx >= dib.dsBm.bmWidth) continue;
      std::memcpy(section.row(j) + i * 4, bits + src_row * dib.dsBm.bmWidthBytes + dx * 4, 4);
    }
  }
}

}  // namespace

int DrawTextAlpha(HDC dc, duFont* font, COLORREF color, LPCWSTR text, int len, const RECT* rect,
                  UINT flags, int) {
  RECT clip{};
  if (dc == nullptr || text == nullptr || len <= 0 || rect == nullptr || GetClipBox(dc, &clip) == ERROR ||
      std::max(clip.left, rect->left) >= std::min(clip.right, rect->right) ||
      std::max(clip.top, rect->top) >= std::min(clip.bottom, rect->bottom)) {
    return 0;
  }
  HGDIOBJ font_handle = font != nullptr && font->GetHFont() != nullptr
                            ? static_cast<HGDIOBJ>(font->GetHFont())
                            : GetStockObject(DEFAULT_GUI_FONT);
  const bool single_line = (flags & kSingleLine) != 0;
  const int64_t rect_w = int64_t{rect->right} - rect->left;
  const int64_t rect_h = int64_t{rect->bottom} - rect->top;

  // The measured size of the text, cut to the rectangle.
  RECT measured = single_line ? RECT{0, 0, 0, 0} : *rect;
  {
    SectionDc probe(1, 1, 32);
    if (!probe.ok()) return 0;
    SelectObject(probe.dc(), font_handle);
    DrawTextW(probe.dc(), text, len, &measured,
              DT_CALCRECT | (single_line ? DT_SINGLELINE : DT_WORDBREAK));
  }
  const int w = static_cast<int>(std::min<int64_t>(int64_t{measured.right} - measured.left, rect_w));
  const int h = static_cast<int>(std::min<int64_t>(int64_t{measured.bottom} - measured.top, rect_h));
  if (w <= 0 || h <= 0) return 1;
  int x = rect->left;
  if ((flags & kCenter) != 0) {
    x = static_cast<int>(rect->left + (rect_w - w) / 2);
  } else if ((flags & kRight) != 0) {
    x = rect->right - w;
  }
  int y = rect->top;
  if ((flags & kVCenter) != 0) {
    y = static_cast<int>(rect->top + (rect_h - h) / 2);
  } else if ((flags & kBottom) != 0) {
    y = rect->bottom - h;
  }

  // The pixels under the area, the text drawn on a 24-bit copy, its colours put back.
  SectionDc pixels(w, h, 32);
  SectionDc colours(w, h, 24);
  if (!pixels.ok() || !colours.ok()) return 0;
  copy_under(dc, x, y, w, h, pixels);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) std::memcpy(colours.row(j) + i * 3, pixels.row(j) + i * 4, 3);
  }
  SelectObject(colours.dc(), font_handle);
  SetBkMode(colours.dc(), TRANSPARENT);
  SetTextColor(colours.dc(), color);
  RECT area{0, 0, w, h};
  UINT format = single_line ? (DT_SINGLELINE | DT_END_ELLIPSIS) : DT_WORDBREAK;
  if (!single_line && (flags & kCenter) != 0) format |= DT_CENTER;
  if (!single_line && (flags & kRight) != 0) format |= DT_RIGHT;
  DrawTextW(colours.dc(), text, len, &area, format);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) std::memcpy(pixels.row(j) + i * 4, colours.row(j) + i * 3, 3);
  }

  TRIVERTEX corners[2] = {{x, y, 0, 0, 0, 0}, {x + w, y + h, 0, 0, 0, 0}};
  GRADIENT_RECT mesh{0, 1};
  GradientFill(dc, corners, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
  AlphaBlend(dc, x, y, w, h, pixels.dc(), 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  return 1;
}
