// duStyleBase: one drawing instruction of a style group (an image, a text, a rectangle or a
// line), placed relative to the element's rectangle and tagged with the states it draws in.
// Items are owned by their group once appended (duStyleGroup::AddStyle), by the caller before.
// Hosts call the virtual operations directly, in this order.
#pragma once

#include "platform/gdi/dc.h"
#include "ui/guibase/core/du_object.h"

namespace tinyxml2 {
class XMLElement;
}

class duResManager;

class VEXO_EXPORT duStyleBase : public duObject {
 public:
  LPCWSTR GetType() override;

  // DU_STYLE_IMAGE, DU_STYLE_TEXT, DU_STYLE_RECT or DU_STYLE_LINE.
  virtual int GetStyleType() = 0;
  // Draws the item for an element whose rectangle is `rect` on `dc`, with the element's text
  // and an opacity 0-255.
  virtual void Draw(HDC dc, const RECT* rect, LPCWSTR text, int alpha) = 0;
  // Reads the base attributes (left, top, right, bottom, width, height, state) and returns 1;
  // each item class reads its own after them. A left or top of -9999 means centred.
  virtual int OnCreate(tinyxml2::XMLElement* element);
  virtual int GetLeft();
  virtual void SetLeft(int left);
  virtual int GetTop();
  virtual void SetTop(int top);
  virtual int GetRight();
  virtual void SetRight(int right);
  virtual int GetBottom();
  virtual void SetBottom(int bottom);
  virtual int GetWidth();
  virtual void SetWidth(int width);
  virtual int GetHeight();
  virtual void SetHeight(int height);
  virtual UINT GetState();
  virtual void SetState(UINT state);

  // The item's rectangle inside the element's rectangle `element` (computed in 64 bits and
  // clamped): start from left/top (DU_CENTER: centred by width/height; negative: from the far
  // edge), end at right/bottom offsets from the far edges, a non-zero width or height fixing
  // the size; an empty result in both directions gives the element's rectangle.
  void CalcItemRect(const RECT& element, RECT* out) const;

  // The manager the item finds its images and fonts in (not owned).
  duResManager* GetResManager() const { return res_manager_; }
  void SetResManager(duResManager* manager) { res_manager_ = manager; }

 protected:
  duStyleBase() = default;
  ~duStyleBase() = default;
  // Copies the geometry, the state mask and the manager.
  void CopyBase(const duStyleBase& other);

 private:
  int left_ = 0;
  int top_ = 0;
  int right_ = 0;
  int bottom_ = 0;
  int width_ = 0;
  int height_ = 0;
  UINT state_ = 0x1;
  duResManager* res_manager_ = nullptr;
};

namespace vexo::guibase {

// The grey of a colour: g = (306 red + 601 green + 117 blue) >> 10, as RGB(g, g, g).
COLORREF gray_color(COLORREF color);
// The dash style of a line or border type: "solid" 0, "dash" 1, "dot" 2, "dashdot" 3,
// "dashnotdot" 4 (any case); anything else 0.
int dash_style_of(const char16_t* type);
// A pen width from a skin width taken as unsigned: 0 draws one pixel, and the width is bounded
// (4096) so that a negative one does not ask for a pen of four billion pixels.
float pen_width_of(int width);
// ARGB of an opacity (clamped to 0-255) and a COLORREF.
uint32_t argb_of(int alpha, COLORREF color);

}  // namespace vexo::guibase
