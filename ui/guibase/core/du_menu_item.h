// duMenuItem (type keyword "menuitem"): one item of a popup menu, a direct child of its duMenu.
// It draws its style group in the normal, over or disabled look with its text, an optional
// icon (a grey copy while disabled) and, for a sub-menu item, an arrow image whose left half is
// the normal look and whose right half the over look. A click on a plain item hides its popup
// window, sends DUM_MENUCLICK to the menu's owner window and closes the whole cascade; an item
// with a "childmenu" opens that sub-menu (window template "window") when the pointer rests on it
// and cannot be disabled.
//
// Owned by its popup window's control manager like every element. The sub-menu pointer is the
// menu open from this item, set by that menu's window and cleared when it closes.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class duMenu;

class VEXO_EXPORT duMenuItem : public duPlugin {
 public:
  duMenuItem() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  // A sub-menu item keeps its flag (it cannot be disabled); any other item stores it.
  void SetDisable(int disable) override;
  // Remembers that the left button went down on the item.
  void OnMouseLDown(int x, int y) override;
  // Nothing while the item's sub-menu is open. After a press on the item: hides its popup
  // window, sends DUM_MENUCLICK to the owner window and closes the cascade from its root.
  void OnMouseLUp(int x, int y) override;
  // Registers window, childmenu, arrow (texts), arrowright (int), icon (text), iconx, icony,
  // iconwidth, iconheight (ints).
  void OnCreate() override;
  void OnInit() override;
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetChildMenu();
  // Texts: at most 127 characters; null empties.
  virtual void SetChildMenu(LPCWSTR name);
  virtual LPCWSTR GetIcon();
  virtual void SetIcon(LPCWSTR name);
  virtual int GetIconX();
  virtual void SetIconX(int x);
  virtual int GetIconY();
  virtual void SetIconY(int y);
  virtual int GetIconWidth();
  virtual void SetIconWidth(int width);
  virtual int GetIconHeight();
  virtual void SetIconHeight(int height);
  // 1 when childmenu is not empty.
  virtual int HasChildMenu();
  // The menu open from this item, or null.
  virtual duMenu* GetSubMenu();
  virtual void SetSubMenu(duMenu* menu);
  virtual LPCWSTR GetWindow();
  virtual void SetWindow(LPCWSTR name);

  // The left button went down on the item and has not come up yet.
  int IsPressed() const { return pressed_; }
  void SetPressed(int pressed) { pressed_ = pressed; }

 protected:
  ~duMenuItem() override = default;

 private:
  // The look the item draws in: over, normal, or disable.
  UINT Look();
  void DrawIcon(HDC dc);
  void DrawArrow(HDC dc, UINT look);

  duMenu* sub_menu_ = nullptr;
  int pressed_ = 0;
  WCHAR window_[DU_NAME_SIZE] = {};
  WCHAR child_menu_[DU_NAME_SIZE] = {};
  WCHAR arrow_[DU_NAME_SIZE] = {};
  int arrow_right_ = 0;
  WCHAR icon_[DU_NAME_SIZE] = {};
  int icon_x_ = 0;
  int icon_y_ = 0;
  int icon_width_ = 0;
  int icon_height_ = 0;
};
