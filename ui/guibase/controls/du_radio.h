// duRadio (type keyword "radio"): a toggle of the button family that belongs to a group, the
// radios with its groupid among its parent's children. Checking one (a click, or SetCheck(1))
// unchecks the others of its group, each of which that was checked sends DUM_RADIOCLICK with 0;
// the clicked one sends DUM_RADIOCLICK with 1. Whether a radio is checked is its state (a
// checked-family state), not a field. It has an icon, a tooltip and auto size, but no fade.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store only.
#pragma once

#include "ui/guibase/controls/button_family.h"

class VEXO_EXPORT duRadio : public duPlugin {
 public:
  duRadio() = default;

  void Destroy() override;
  // "duRadio".
  LPCWSTR GetType() override;
  // With autosize, the width follows the new text first.
  void SetText(LPCWSTR text) override;
  // Over (checkedover when checked); the tooltip shows.
  void OnMouseIn(int x, int y) override;
  // Normal (checked when checked); the tooltip hides.
  void OnMouseLeave(int x, int y) override;
  // Press (checkedpress when checked).
  void OnMouseLDown(int x, int y) override;
  // A release after a press on an unchecked radio checks it (the group rule), then sends
  // DUM_RADIOCLICK with 1.
  void OnMouseLUp(int x, int y) override;
  // Registers autosize, fixleft, fixright, icon, iconx, icony, iconwidth, iconheight, groupid,
  // checked and tooltip.
  void OnCreate() override;
  // SetCheck(1) when "checked" is set (so the last checked radio of a group wins), auto size.
  void OnInit() override;
  // The style group, then the icon.
  void DrawObject(HDC dc) override;

  // 1 when the state is in the checked family.
  virtual int IsChecked();
  // Every radio of the group (this one included) becomes normal; those that were checked are
  // repainted and, except this one, send DUM_RADIOCLICK with 0. Then this radio becomes checked
  // when `checked` is non-zero. Nothing for a radio without a parent.
  virtual void SetCheck(int checked);
  virtual int GetGroupId();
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
  virtual LPCWSTR GetToolTip();
  virtual void SetToolTip(LPCWSTR tooltip);
  virtual int GetAutoSize();
  virtual void SetAutoSize(int autosize);
  virtual int GetFixLeft();
  virtual void SetFixLeft(int fixleft);
  virtual int GetFixRight();
  virtual void SetFixRight(int fixright);
  virtual void SetGroupId(int groupid);

 protected:
  ~duRadio() override = default;

 private:
  int groupid_ = 0;
  int autosize_ = 0;
  int fixleft_ = 0;
  int fixright_ = 0;
  int iconx_ = 0;
  int icony_ = 0;
  int iconwidth_ = 0;
  int iconheight_ = 0;
  WCHAR icon_[DU_NAME_SIZE] = {};
  WCHAR tooltip_[DU_NAME_SIZE] = {};
  int checked_ = 0;  // the "checked" attribute; read by OnInit only
};
