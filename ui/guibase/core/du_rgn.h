// duRgn: the region resource of a skin, the outline a skin window gives itself: a rectangle
// with arc corners ("roundrect"), the same with square lower corners ("halfroundrect"), or the
// opaque pixels of a style group's image ("style") mapped to the window's size by the image
// item's paint mode. The resource owns its mask (the image's opaque pixels at the image's own
// size); every GetRegion hands out a new region the caller owns. Hosts call the virtual
// operations directly, in this order.
#pragma once

#include "platform/gdi/dc.h"
#include "ui/guibase/core/du_res_base.h"

class VEXO_EXPORT duRgn final : public duResBase {
 public:
  duRgn() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetResType() override;
  // Reads "roundx", "roundy", "type" and "style". 1; 0 for a null element.
  int OnCreate(tinyxml2::XMLElement* element) override;

  virtual LPCWSTR GetShape();
  // At most 127 characters; null empties.
  virtual void SetShape(LPCWSTR shape);
  virtual int GetRoundX();
  virtual void SetRoundX(int round_x);
  virtual int GetRoundY();
  virtual void SetRoundY(int round_y);
  virtual LPCWSTR GetStyle();
  // At most 127 characters; null empties.
  virtual void SetStyle(LPCWSTR style);
  // A new region for a window of width x height by the shape (compared without regard to case),
  // owned by the caller; null for another shape or when it cannot be built.
  virtual HRGN GetRegion(int width, int height);

 private:
  ~duRgn();
  // The outline of the style group's first normal image item, mapped by its paint mode.
  HRGN StyleRegion(int width, int height);

  WCHAR shape_[DU_NAME_SIZE] = {};
  int round_x_ = 0;
  int round_y_ = 0;
  WCHAR style_[DU_NAME_SIZE] = {};
  HRGN mask_ = nullptr;  // opaque pixels of the image, built on demand
  int mask_width_ = 0;
  int mask_height_ = 0;
};

namespace vexo::guibase {

// The region of the pixels whose alpha byte is above 0 of a width x height premultiplied
// top-down picture, built from each row's runs. Null for an empty picture.
HRGN region_from_alpha(const BYTE* pixels, int width, int height);

// Maps one coordinate of a mask `size` long with near part `a` and far part `b` to a target
// `target` long: coordinates up to a stay, those from size - b on move by target - size, those
// between scale by (target - b - a) / (size - b - a), truncated toward zero.
LONG map_band_coordinate(LONG v, int a, int b, int size, int target);

}  // namespace vexo::guibase
