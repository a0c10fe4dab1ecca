// duLEDTimer (type keyword "ledtimer"): a clock that shows the local time as hh:mm:ss with digit
// images, taken from the strip "imagefont" of 12 glyphs of equal width in the order
// "1234567890:-". Each second, while it is visible with its ancestors, its text becomes the
// time and it repaints; a character without a glyph draws the "1" glyph.
//
// Owned by its window's control manager like every element; its timer stops with it. Hosts
// call the virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duLEDTimer : public duPlugin {
 public:
  duLEDTimer() = default;

  // Stops the timer and frees the element.
  void Destroy() override;
  // "duLEDTimer".
  LPCWSTR GetType() override;
  // Its own timer: the text becomes the local time and the element repaints (only while it is
  // visible with its ancestors).
  void OnTimer(UINT id) override;
  // Registers imagefont (image name).
  void OnCreate() override;
  // Starts the timer (1000 ms).
  void OnInit() override;
  // The style group (no text), then each character's glyph from x = 0, blended at the alpha.
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetImageFont();
  // At most 127 characters; null clears.
  virtual void SetImageFont(LPCWSTR image);

  // The glyph of a character in the strip (any character without one: the "1" glyph, 0).
  static int GlyphIndex(char16_t c);

 protected:
  ~duLEDTimer() override = default;

 private:
  WCHAR imagefont_[DU_NAME_SIZE] = {};
  int timer_id_ = 0;
};
