// duProgress (type keyword "progress"): a bar filled in proportion to a percentage, from the
// left or, with "rightalign", from the right. The position is a float: below 0 nothing is
// filled, above 100 the whole inset rectangle, and any position above 0 shows at least one
// pixel. NaN counts as 0.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store only.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duProgress : public duPlugin {
 public:
  duProgress() = default;

  void Destroy() override;
  // "duProgress".
  LPCWSTR GetType() override;
  // Registers progresspos (float), leftborder, rightborder, topborder, bottomborder (ints),
  // progressstyle (style name) and rightalign (bool).
  void OnCreate() override;
  // Nothing.
  void OnInit() override;
  // The style group over the element, then "progressstyle" over the fill, both normal, no text.
  void DrawObject(HDC dc) override;

  // The position truncated toward zero.
  virtual int GetPos();
  virtual void SetPos(int pos);
  virtual int GetLeftBorder();
  virtual void SetLeftBorder(int border);
  virtual int GetRightBorder();
  virtual void SetRightBorder(int border);
  virtual int GetTopBorder();
  virtual void SetTopBorder(int border);
  virtual int GetBottomBorder();
  virtual void SetBottomBorder(int border);
  virtual LPCWSTR GetProgressStyle();
  // At most 127 characters; null clears.
  virtual void SetProgressStyle(LPCWSTR style);
  virtual float GetPosF();
  virtual void SetPosF(float pos);

  // The filled rectangle inside `bar` (element coordinates) for the position, the four insets
  // and the alignment; empty for a position of 0 or below (NaN counts as 0).
  static RECT FillRect(const RECT& bar, float pos, int left, int right, int top, int bottom, bool right_align);

 protected:
  ~duProgress() override = default;

 private:
  float pos_ = 0;
  int leftborder_ = 0;
  int rightborder_ = 0;
  int topborder_ = 0;
  int bottomborder_ = 0;
  WCHAR progressstyle_[DU_NAME_SIZE] = {};
  int rightalign_ = 0;
};
