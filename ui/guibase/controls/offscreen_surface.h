// OffscreenSurface: a zeroed 32-bit top-down section selected into a memory DC for one paint of a
// self-drawn control (header, report view, tree); the control composes on it and blends it onto
// its target with per-pixel alpha. The surface owns its section and DC and frees both.
#pragma once

#include "platform/gdi/dc.h"

namespace vexo::guibase {

class OffscreenSurface {
 public:
  // A width x height surface; ok() is false for an empty size or when the section fails.
  OffscreenSurface(int width, int height);
  ~OffscreenSurface();
  OffscreenSurface(const OffscreenSurface&) = delete;
  OffscreenSurface& operator=(const OffscreenSurface&) = delete;

  bool ok() const { return dc_ != nullptr; }
  HDC dc() const { return dc_; }
  // Copies what `target` shows at (x, y) under the surface into it (a copy blended over nothing).
  void CopyFrom(HDC target, int x, int y);
  // Blends the surface part (src_x, 0, width, height) onto `target` at (x, y), per-pixel alpha.
  void BlendOnto(HDC target, int x, int y, int src_x, int width);

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vexo::guibase
