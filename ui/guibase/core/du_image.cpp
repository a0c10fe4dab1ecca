#include "ui/guibase/core/du_image.h"

#include <cstring>

#include "platform/gdi/icon.h"
#include "platform/gdi/image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_services.h"

void duImage::Destroy() { delete this; }

duImage::~duImage() { Clear(); }

LPCWSTR duImage::GetType() { return u"duImage"; }

int duImage::GetResType() { return DU_RES_IMAGE; }

HBITMAP duImage::make_section(int width, int height, BYTE** bits) {
  BITMAPINFO info{};
  if (!InitBitmapInfo32(&info, width, height)) return nullptr;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = bitmap != nullptr ? static_cast<BYTE*>(pixels) : nullptr;
  return bitmap;
}

void duImage::Clear() {
  if (frame_count_ >= 2) {
    for (HBITMAP frame : frame_bitmaps_) DeleteObject(frame);
  } else if (bitmap_ != nullptr) {
    DeleteObject(bitmap_);
  }
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = 0;
  height_ = 0;
  frame_count_ = 0;
  frame_bitmaps_.clear();
  frame_bits_.clear();
  frame_delays_.clear();
  recolor_cache_.clear();
  recolor_cache_.shrink_to_fit();
}

int duImage::CreateBlank(int width, int height) {
  Clear();
  if (width <= 0 || height <= 0) return 0;
  bitmap_ = make_section(width, height, &bits_);
  if (bitmap_ == nullptr) return 0;
  width_ = width;
  height_ = height;
  return 1;
}

void* duImage::GetBits() { return bits_; }
HBITMAP duImage::GetHBitmap() { return bitmap_; }
int duImage::GetWidth() { return width_; }
int duImage::GetHeight() { return height_; }
int duImage::GetFrameCount() { return frame_count_; }

HBITMAP duImage::GetFrameBitmap(int index) {
  if (frame_count_ < 2 || index < 0 || index >= frame_count_) return nullptr;
  return frame_bitmaps_[static_cast<size_t>(index)];
}

void* duImage::GetFrameBits(int index) {
  if (frame_count_ < 2 || index < 0 || index >= frame_count_) return nullptr;
  return frame_bits_[static_cast<size_t>(index)];
}

int duImage::GetFrameDelay(int index) {
  if (frame_count_ < 2 || index < 0 || index >= frame_count_) return 0;
  return frame_delays_[static_cast<size_t>(index)];
}

void duImage::Reserved() {}

LPCWSTR duImage::GetFileName() { return file_name_; }

void duImage::SetFileName(LPCWSTR name) { duCopyName(file_name_, DU_NAME_SIZE, name); }

duImage* duImage::CreateGrayCopy() {
  duResManager* manager = GetResManager();
  if (manager == nullptr || bits_ == nullptr) return nullptr;
  auto* copy = static_cast<duImage*>(manager->CreateResObj(MakeRandomName().c_str(), DU_RES_IMAGE));
  if (copy == nullptr) return nullptr;
  if (!copy->CreateBlank(width_, height_)) {
    copy->Destroy();
    return nullptr;
  }
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = bits_ + i * 4;
    BYTE* q = copy->bits_ + i * 4;
    const BYTE g = static_cast<BYTE>((306 * p[2] + 601 * p[1] + 117 * p[0]) >> 10);
    q[0] = q[1] = q[2] = g;
    q[3] = p[3];
  }
  return copy;
}

duImage* duImage::CreateScaledCopy(int width, int height) {
  duResManager* manager = GetResManager();
  if (width <= 0 || height <= 0 || manager == nullptr || bits_ == nullptr) return nullptr;
  std::vector<uint8_t> scaled;
  if (!vexo::scale_image(bits_, width_, height_, width, height, &scaled)) return nullptr;
  auto* copy = static_cast<duImage*>(manager->CreateResObj(MakeRandomName().c_str(), DU_RES_IMAGE));
  if (copy == nullptr) return nullptr;
  if (!copy->CreateBlank(width, height)) {
    copy->Destroy();
    return nullptr;
  }
  std::memcpy(copy->bits_, scaled.data(), scaled.size());
  return copy;
}

int duImage::LoadFromIcon(HICON icon) {
  Clear();
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return 0;
  int ok = 0;
  DIBSECTION section{};
  if (GetObjectW(info.hbmColor, sizeof section, &section) == sizeof section &&
      section.dsBm.bmBitsPixel == 32 && CreateBlank(section.dsBm.bmWidth, section.dsBm.bmHeight)) {
    // The colour bitmap is premultiplied 32-bit; rows are copied top-down whatever its order.
    const bool bottom_up = section.dsBmih.biHeight > 0;
    const auto* src = static_cast<const BYTE*>(section.dsBm.bmBits);
    const size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
      const int from = bottom_up ? height_ - 1 - y : y;
      std::memcpy(bits_ + row * static_cast<size_t>(y),
                  src + static_cast<size_t>(section.dsBm.bmWidthBytes) * static_cast<size_t>(from), row);
    }
    ok = 1;
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return ok;
}
