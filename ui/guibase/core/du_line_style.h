// duLineStyle: a style item that draws one line between two points of the item's rectangle
// (negative coordinates count from its right and bottom edges) in a colour with the element's
// opacity, a width and a dash type as duRectStyle's. Hosts call the virtual operations directly,
// in this order.
#pragma once

#include <string>

#include "ui/guibase/core/du_style_base.h"

class VEXO_EXPORT duLineStyle final : public duStyleBase {
 public:
  duLineStyle() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetStyleType() override;
  // The line from the start point to the end point, each (px, py) placed at
  // (px + (px < 0 ? I.right : I.left), py + (py < 0 ? I.bottom : I.top)) of the item rectangle
  // I, both ends included, width 0 drawing one pixel. Nothing for a null dc or rect.
  void Draw(HDC dc, const RECT* rect, LPCWSTR text, int alpha) override;
  // The base attributes, then "color" (missing: white), "linewidth" (missing: 0), "linetype",
  // "startpoint" and "endpoint" ("(%d,%d)").
  int OnCreate(tinyxml2::XMLElement* element) override;

  virtual COLORREF GetColor();
  virtual void SetColor(COLORREF color);
  virtual int GetLineWidth();
  virtual void SetLineWidth(int width);
  virtual LPCWSTR GetLineType();
  // Null sets "solid".
  virtual void SetLineType(LPCWSTR type);
  // Copies the start point into *point; 0 for a null pointer, else 1.
  virtual int GetStartPoint(POINT* point);
  // Null sets (0, 0).
  virtual void SetStartPoint(const POINT* point);
  virtual int GetEndPoint(POINT* point);
  virtual void SetEndPoint(const POINT* point);

  // Copies every attribute of `other` (duResManager::CloneStyle).
  void CopyFrom(const duLineStyle& other);

 private:
  ~duLineStyle() = default;

  COLORREF color_ = 0;
  int line_width_ = 1;
  std::u16string line_type_;
  POINT start_{0, 0};
  POINT end_{0, 0};
};
