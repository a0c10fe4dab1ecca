// duButton (type keyword "button"): a push button painted by its style group in the looks
// normal, over and press (disable and focus from the effective state), with an icon and a
// status icon drawn over it, a tooltip, an optional cross-fade between looks when the pointer
// enters or leaves, an optional width that follows its text, and an optional grey look while
// disabled. A press and release on it sends DUM_BTNCLICK, the space key too; a double click
// sends DUM_BTNDBCLICK.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store only (no repaint,
// no resize).
#pragma once

#include "ui/guibase/controls/button_family.h"

class VEXO_EXPORT duButton : public duPlugin {
 public:
  duButton() = default;

  void Destroy() override;
  // "duButton".
  LPCWSTR GetType() override;
  // With autosize, the width follows the new text first.
  void SetText(LPCWSTR text) override;
  // The tooltip shows; the look becomes over (faded in from normal with fade on).
  void OnMouseIn(int x, int y) override;
  // The tooltip hides; the look becomes normal (faded from the look it had with fade on).
  void OnMouseLeave(int x, int y) override;
  void OnMouseLDown(int x, int y) override;
  // Back to over; DUM_BTNCLICK when the button was pressed (a release after the pointer left
  // gives none).
  void OnMouseLUp(int x, int y) override;
  // DUM_BTNDBCLICK; the look does not change.
  void OnMouseDbClick(int x, int y) override;
  // Nothing; 0.
  int OnKillFocus(duPlugin* plugin) override;
  int OnSetFocus(duPlugin* plugin) override;
  // The space key sends DUM_BTNCLICK.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  // The fade's steps (button_family.h).
  void OnTimer(UINT id) override;
  // Ends a running fade.
  void OnRedraw() override;
  // Registers autosize, fixleft, fixright, icon, iconx, icony, iconwidth, iconheight, fade,
  // fadeinspeed, fadeoutspeed, tooltip, status_icon, status_iconx, status_icony,
  // status_iconwidth, status_iconheight and graydisable.
  void OnCreate() override;
  // Fade speeds of 0 take 40 and 30, the fade's timer id, the width with autosize.
  void OnInit() override;
  // The style group (the fade's looks while one runs, grey while disabled with graydisable),
  // then the icon, then the status icon, each stretched into its rectangle.
  void DrawObject(HDC dc) override;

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
  // The icon's image name; set keeps at most 127 characters, null clears.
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
  virtual int GetStatusIconX();
  virtual void SetStatusIconX(int x);
  virtual int GetStatusIconY();
  virtual void SetStatusIconY(int y);
  virtual int GetStatusIconWidth();
  virtual void SetStatusIconWidth(int width);
  virtual int GetStatusIconHeight();
  virtual void SetStatusIconHeight(int height);
  // At most 127 characters; null clears.
  virtual LPCWSTR GetStatusIcon();
  virtual void SetStatusIcon(LPCWSTR icon);
  virtual int GetGrayDisable();
  virtual void SetGrayDisable(int gray);

  // The cross-fade's bookkeeping (read-only).
  const vexo::guibase::ButtonFade& fade_state() const { return fade_state_; }

 protected:
  ~duButton() override = default;

 private:
  bool DrawsGray();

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
  WCHAR status_icon_[DU_NAME_SIZE] = {};
  int status_iconx_ = 0;
  int status_icony_ = 0;
  int status_iconwidth_ = 0;
  int status_iconheight_ = 0;
  int graydisable_ = 0;
  vexo::guibase::ButtonFade fade_state_;
};
