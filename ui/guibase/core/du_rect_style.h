// duRectStyle: a style item that fills the item's rectangle and/or outlines it, in colours with
// the element's opacity, the outline in one of the dash types "solid", "dash", "dot",
// "dashdot", "dashnotdot" (any case; anything else is solid). Hosts call the virtual operations
// directly, in this order.
#pragma once

#include <string>

#include "ui/guibase/core/du_style_base.h"

class VEXO_EXPORT duRectStyle final : public duStyleBase {
 public:
  duRectStyle() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetStyleType() override;
  // With fill set, fills the item rectangle with (alpha, fill colour); with border set, outlines
  // it (its last column and row included) with a pen of the border width (0: one pixel) and
  // type. Nothing for a null dc or rect.
  void Draw(HDC dc, const RECT* rect, LPCWSTR text, int alpha) override;
  // The base attributes, then "fillcolor", "bordercolor" (missing: white), "bfill" then "fill",
  // "bborder" then "border" (the later wins), "borderwidth" (missing: 0) and "bordertype".
  int OnCreate(tinyxml2::XMLElement* element) override;

  virtual COLORREF GetFillColor();
  virtual void SetFillColor(COLORREF color);
  virtual COLORREF GetBorderColor();
  virtual void SetBorderColor(COLORREF color);
  virtual int GetFill();
  virtual void SetFill(int fill);
  virtual int GetBorder();
  virtual void SetBorder(int border);
  virtual LPCWSTR GetBorderType();
  // Null empties.
  virtual void SetBorderType(LPCWSTR type);
  virtual int GetBorderWidth();
  virtual void SetBorderWidth(int width);

  // Copies every attribute of `other` (duResManager::CloneStyle).
  void CopyFrom(const duRectStyle& other);

 private:
  ~duRectStyle() = default;

  COLORREF fill_color_ = 0xFFFFFF;
  COLORREF border_color_ = 0;
  int fill_ = 0;
  int border_ = 0;
  int border_width_ = 1;
  std::u16string border_type_;
};
