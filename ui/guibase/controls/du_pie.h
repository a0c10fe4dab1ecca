// duPie (type keyword "pie"): a pie chart of one percentage, drawn anti-aliased in the element's
// rectangle inset by 3 pixels: the whole disc in "colorall", then the share from 12 o'clock
// clockwise in "colorpercent", both opaque. The percentage is clamped to 0..100 for drawing
// (NaN counts as 0). It names itself "duPlugin" (GetType) like the base class.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store only.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duPie : public duPlugin {
 public:
  duPie() = default;

  // Registers percent (float), colorall and colorpercent (colours).
  void OnCreate() override;
  // Nothing.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  virtual float GetPercent();
  virtual void SetPercent(float percent);
  virtual COLORREF GetColorAll();
  virtual void SetColorAll(COLORREF color);
  virtual COLORREF GetColorPercent();
  virtual void SetColorPercent(COLORREF color);

 protected:
  ~duPie() override = default;

 private:
  float percent_ = 0;
  COLORREF colorall_ = 0xFFFFFF;      // RGB(255,255,255)
  COLORREF colorpercent_ = 0x0000FF;  // RGB(255,0,0)
};
