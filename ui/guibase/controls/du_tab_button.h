// duTabButton (type keyword "tabbutton"): one tab of a strip made of plain elements. The tab
// buttons among one parent's children form the strip; each names in "tabpage" another element
// of its window, its page. Clicking an unselected tab first asks the host (DUM_TBBSELECTED with
// 1; a non-zero answer refuses), then the selected sibling gives up the selection (DUM_TBBSELECTED
// with 0) and hides its page, and the clicked tab shows its page. The selected tab uses the
// checked looks (checked, checkedover, checkedpress); otherwise it looks like a push button,
// with an icon, a tooltip, the cross-fade and auto size at start.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store only.
#pragma once

#include "ui/guibase/controls/button_family.h"

class VEXO_EXPORT duTabButton : public duPlugin {
 public:
  duTabButton() = default;

  void Destroy() override;
  // "duTabButton".
  LPCWSTR GetType() override;
  // Over (checkedover when selected), faded with fade on; the tooltip shows.
  void OnMouseIn(int x, int y) override;
  // Normal (checked when selected), faded from the hover look with fade on; the tooltip hides.
  void OnMouseLeave(int x, int y) override;
  // Press (checkedpress when selected).
  void OnMouseLDown(int x, int y) override;
  // On an unselected tab: the selection change above. A host that deletes tabs or destroys the
  // window in its handler ends nothing half way: the remaining live tabs give up the selection
  // and the clicked tab, when still live, is selected.
  void OnMouseLUp(int x, int y) override;
  void OnTimer(UINT id) override;
  // Ends a running fade.
  void OnRedraw() override;
  // Registers autosize, fixleft, fixright, icon, iconx, icony, iconwidth, iconheight, tabpage,
  // selected, fade, fadeinspeed, fadeoutspeed and tooltip.
  void OnCreate() override;
  // Fade defaults and timer, auto size, then, when the page exists: a selected tab takes the
  // checked look and shows its page, an unselected one hides its page.
  void OnInit() override;
  // The style group (the fade's looks while one runs), then the icon.
  void DrawObject(HDC dc) override;

  virtual int IsSelected();
  // Selects this tab without asking the host or telling anyone: the sibling tabs lose the
  // selection and hide their pages, this one shows its page. 0 (nothing changed) without a
  // live parent, else 1. Nothing is repainted.
  virtual int Select(int unused);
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
  virtual LPCWSTR GetToolTip();
  virtual void SetToolTip(LPCWSTR tooltip);
  // The page's element name; changing it shows or hides nothing.
  virtual LPCWSTR GetTabPage();
  virtual void SetTabPage(LPCWSTR page);

  // The cross-fade's bookkeeping (read-only).
  const vexo::guibase::ButtonFade& fade_state() const { return fade_state_; }

 protected:
  ~duTabButton() override = default;

 private:
  // The selected flag, showing or hiding the page with it when it changes.
  void SetSelectedFlag(int selected);
  // The live page element, or null.
  duPlugin* Page();

  WCHAR icon_[DU_NAME_SIZE] = {};
  WCHAR tabpage_[DU_NAME_SIZE] = {};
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
  int selected_ = 0;
  vexo::guibase::ButtonFade fade_state_;
};
