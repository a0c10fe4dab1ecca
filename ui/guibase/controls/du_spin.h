// duSpin (type keyword "spin"): a digits-only edit (duEdit) with two buttons at its right side
// that step its value up or down by an integer or, in decimal mode, a decimal step, rewrite the
// text and report DUM_SPINCHANGE with the stored integer value. Decimal steps are taken in double
// precision from the text as shown and rounded to the decimals shown (1, 3, or else 2), so a
// step is never lost to float rounding; integer steps stop at the int32 limits.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, duEdit's 32, then the ten below in this order.
#pragma once

#include "ui/guibase/controls/du_edit.h"

class VEXO_EXPORT duSpin : public duEdit {
 public:
  duSpin() = default;

  void Destroy() override;
  // "duSpin".
  LPCWSTR GetType() override;
  // In the text area of an editable spin: the edit's press; on a button: its pressed look.
  void OnMouseLDown(int x, int y) override;
  // A release on a pressed button steps; then the edit's release.
  void OnMouseLUp(int x, int y) override;
  // The edit's press in the text area (no word selection); nothing on the buttons.
  void OnMouseDbClick(int x, int y) override;
  // Both buttons back to normal.
  void OnMouseLeave(int x, int y) override;
  void OnCreate() override;
  // Digits only; the formatted value as the text unless the skin gives one; the right border
  // grows by spinleft.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  // The text parsed as a decimal integer (an optional '-', digits up to the first other
  // character; none gives 0; saturated at the int32 limits), stored as the value.
  virtual int GetValue();
  // value = n, the text "%d", DUM_SPINCHANGE.
  virtual void SetValue(int value);
  // The text parsed as a decimal number, stored as the float value.
  virtual float GetFValue();
  // fvalue = x, the text x with the decimals shown, DUM_SPINCHANGE with the integer value.
  virtual void SetFValue(float value);
  virtual int GetInterval();
  virtual void SetInterval(int interval);
  virtual float GetFInterval();
  virtual void SetFInterval(float interval);
  virtual int GetDecimalNums();
  virtual void SetDecimalNums(int decimals);

  // --- Inspection ---
  // The buttons, element-relative.
  RECT UpRect();
  RECT DownRect();
  int up_state() const { return up_state_; }
  int down_state() const { return down_state_; }

 protected:
  ~duSpin() override = default;

 private:
  // One step up (+1) or down (-1).
  void Step(int direction);
  int Decimals() const;
  // Puts the text in as SetValue and SetFValue do and reports the integer value.
  void ShowValueText(const std::u16string& text);
  bool InButton(const RECT& button, int x, int y);

  int value_ = 0;
  float fvalue_ = 0;
  int spinleft_ = 0;
  int spinwidth_ = 0;
  int spintop_ = 0;
  int spinbottom_ = 0;
  WCHAR upstyle_[DU_NAME_SIZE] = {};
  WCHAR downstyle_[DU_NAME_SIZE] = {};
  int bfloat_ = 0;
  int interval_ = 1;
  float finterval_ = 0.01f;
  int decimalnums_ = 2;
  int up_state_ = 1;
  int down_state_ = 1;
};

namespace vexo::guibase {

// The decimal text of `value` with `decimals` places ("%0.*f").
VEXO_EXPORT std::u16string format_decimal(double value, int decimals);
// `text` read as a decimal number the way the spin reads it (leading blanks, sign, digits, one
// point, digits; the rest ignored); 0 for none.
VEXO_EXPORT double parse_decimal(std::u16string_view text);
// One decimal step: `value` + `step`, rounded half away from zero to `decimals` places.
VEXO_EXPORT double decimal_step(double value, double step, int decimals);

}  // namespace vexo::guibase
