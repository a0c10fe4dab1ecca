// duCheckBox (type keyword "checkbox"): a two-state toggle of the button family. Its look
// follows its state (normal, over, press, and checked, checkedover, checkedpress when checked;
// focus and disable from the effective state), with the push button's icon, tooltip, auto size
// and cross-fade (button_family.h). A click or the space key toggles it and sends DUM_CKCLICK
// with the new checked flag; SetCheck changes it silently.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store only.
#pragma once

#include "ui/guibase/controls/button_family.h"

class VEXO_EXPORT duCheckBox : public duPlugin {
 public:
  duCheckBox() = default;

  void Destroy() override;
  // "duCheckBox".
  LPCWSTR GetType() override;
  // With autosize, the width follows the new text first.
  void SetText(LPCWSTR text) override;
  // Over (checkedover when checked), faded in with fade on; the tooltip shows.
  void OnMouseIn(int x, int y) override;
  // Back to normal (checked when checked); the tooltip hides.
  void OnMouseLeave(int x, int y) override;
  // Press (checkedpress when checked).
  void OnMouseLDown(int x, int y) override;
  // A release after a press toggles the box and sends DUM_CKCLICK (new flag) before the repaint.
  void OnMouseLUp(int x, int y) override;
  // The space key toggles the box and sends DUM_CKCLICK.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnTimer(UINT id) override;
  // Ends a running fade.
  void OnRedraw() override;
  // Registers autosize, fixleft, fixright, icon, iconx, icony, iconwidth, iconheight, fade,
  // fadeinspeed, fadeoutspeed, checked and tooltip.
  void OnCreate() override;
  // Fade defaults and timer, auto size, then the state from "checked".
  void OnInit() override;
  // The style group (the fade's looks while one runs), then the icon.
  void DrawObject(HDC dc) override;

  virtual int GetCheck();
  // Stores the flag and the state (checked or normal); no repaint, no notification.
  virtual void SetCheck(int checked);
  virtual int GetAutoSize();
  virtual void SetAutoSize(int autosize);
  virtual int GetFixLeft();
  virtual void SetFixLeft(int fixleft);
  virtual int GetFixRight();
  virtual void SetFixRight(int fixright);
  virtual int GetIconX();
  virtual void SetIconX(int x);
  virtual int GetIconY();
  virtual void SetIconY(int y);
  virtual int GetIconWidth();
  virtual void SetIconWidth(int width);
  virtual int GetIconHeight();
  virtual void SetIconHeight(int height);
  // At most 127 characters; null clears.
  virtual LPCWSTR GetIcon();
  virtual void SetIcon(LPCWSTR icon);
  virtual int GetFade();
  virtual void SetFade(int fade);
  virtual int GetFadeInSpeed();
  virtual void SetFadeInSpeed(int speed);
  virtual int GetFadeOutSpeed();
  virtual void SetFadeOutSpeed(int speed);
  // At most 127 characters; null clears.
  virtual LPCWSTR GetToolTip();
  virtual void SetToolTip(LPCWSTR tooltip);

  // The cross-fade's bookkeeping (read-only).
  const vexo::guibase::ButtonFade& fade_state() const { return fade_state_; }

 protected:
  ~duCheckBox() override = default;

 private:
  // Repaints the box as the host sees it after a toggle (nothing when the host deleted it).
  void RedrawAfterToggle();

  WCHAR icon_[DU_NAME_SIZE] = {};
  int autosize_ = 0;
  int fixleft_ = 0;
  int fixright_ = 0;
  int iconx_ = 0;
  int icony_ = 0;
  int iconwidth_ = 0;
  int iconheight_ = 0;
  int fade_ = 0;
  int fadeinspeed_ = vexo::guibase::kDefaultFadeInSpeed;
  int fadeoutspeed_ = vexo::guibase::kDefaultFadeOutSpeed;
  WCHAR tooltip_[DU_NAME_SIZE] = {};
  int checked_ = 0;
  vexo::guibase::ButtonFade fade_state_;
};
