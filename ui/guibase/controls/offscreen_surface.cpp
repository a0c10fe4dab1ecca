/*
 * Gives a control a bitmap to compose on and moves pixels between it and a target DC with
 * AlphaBlend. The constructor stores the DC only after the section exists, so a failed surface
 * turns both blend calls into no-ops. A control normally takes in the background first, draws on
 * dc(), then blends the result back.
 */
#include "ui/guibase/controls/offscreen_surface.h"

#include "platform/gdi/draw.h"
#include "ui/guibase/core/du_services.h"

namespace vexo::guibase {

namespace {

// Constant alpha 255 leaves the blending to each pixel's own alpha, which AlphaBlend expects
// premultiplied into the colours.
constexpr BLENDFUNCTION kPerPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

}  // namespace

OffscreenSurface::OffscreenSurface(int width, int height) {
  BITMAPINFO info;
  if (width <= 0 || height <= 0 || !InitBitmapInfo32(&info, width, height)) return;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_ == nullptr) return;
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) return;
  old_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
}

OffscreenSurface::~OffscreenSurface() {
  if (dc_ != nullptr) {
    // A bitmap cannot be deleted while it is selected into a DC, so the old object goes back in
    // first.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

void OffscreenSurface::CopyFrom(HDC target, int x, int y) {
  if (dc_ == nullptr || target == nullptr) return;
  AlphaBlend(dc_, 0, 0, width_, height_, target, x, y, width_, height_, kPerPixel);
}

void OffscreenSurface::BlendOnto(HDC target, int x, int y, int src_x, int width) {
  if (dc_ == nullptr || target == nullptr || width <= 0) return;
  AlphaBlend(target, x, y, width, height_, dc_, src_x, 0, width, height_, kPerPixel);
}

}  // namespace vexo::guibase
