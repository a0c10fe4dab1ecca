// duImageStyle: a style item that draws part of an image resource into the item's rectangle by
// a paint mode: "normal", "tile", "stretch", "stretchvert", "stretchhorz" or "stretchpartall"
// (any case). Hosts call the virtual operations directly, in this order.
#pragma once

#include <string>

#include "ui/guibase/core/du_style_base.h"

class VEXO_EXPORT duImageStyle final : public duStyleBase {
 public:
  duImageStyle() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetStyleType() override;
  // Draws the source rectangle (select*, or the whole image when a side is not positive) of the
  // image named by the picture file into the item rectangle by the paint mode. Nothing for a
  // null dc or rect, alpha 0, an unknown image or an unknown mode.
  void Draw(HDC dc, const RECT* rect, LPCWSTR text, int alpha) override;
  // The base attributes, then "left_part", "right_part", "top_part", "bottom_part",
  // "selectleft", "selecttop", "selectwidth", "selectheight", "picfile" and "paintmode".
  int OnCreate(tinyxml2::XMLElement* element) override;

  virtual int GetLeftPart();
  virtual void SetLeftPart(int part);
  virtual int GetTopPart();
  virtual void SetTopPart(int part);
  virtual int GetRightPart();
  virtual void SetRightPart(int part);
  virtual int GetBottomPart();
  virtual void SetBottomPart(int part);
  virtual int GetSelectLeft();
  virtual void SetSelectLeft(int value);
  virtual int GetSelectTop();
  virtual void SetSelectTop(int value);
  virtual int GetSelectWidth();
  virtual void SetSelectWidth(int value);
  virtual int GetSelectHeight();
  virtual void SetSelectHeight(int value);
  virtual LPCWSTR GetPicFile();
  // Null empties.
  virtual void SetPicFile(LPCWSTR name);
  virtual LPCWSTR GetPaintMode();
  // Null empties.
  virtual void SetPaintMode(LPCWSTR mode);

  // Copies every attribute of `other` (duResManager::CloneStyle).
  void CopyFrom(const duImageStyle& other);

 private:
  ~duImageStyle() = default;

  int left_part_ = 0;
  int right_part_ = 0;
  int top_part_ = 0;
  int bottom_part_ = 0;
  int select_left_ = 0;
  int select_top_ = 0;
  int select_width_ = 0;
  int select_height_ = 0;
  std::u16string pic_file_;
  std::u16string paint_mode_;
};
