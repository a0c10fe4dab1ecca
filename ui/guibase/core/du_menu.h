// duMenu (type keyword "menu"): the menu of a popup menu window. Its direct children of type
// keyword "menuitem" (duMenuItem) are the items; the menu stacks its visible children top to
// bottom, finds the item under a point and the item that is hot. It draws nothing itself: the
// template's other elements paint the menu's background.
//
// A menu knows the popup window it lives in, the owner window that receives its notifications
// (WM_VEXO_SKIN_EVENT straight to the owner) and the menu whose item opened it (null for the
// root). The popup window's procedure (internal/menu_window_class.h) sets them when it
// attaches; the menu is owned by that window's control manager like every element.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class duMenuItem;

class VEXO_EXPORT duMenu : public duPlugin {
 public:
  duMenu() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  // Registers nothing.
  void OnCreate() override;
  // LayoutItems.
  void OnInit() override;
  // Draws nothing.
  void DrawObject(HDC dc) override;

  // Stacks the visible children: each gets its top at the bottom of the nearest earlier visible
  // sibling (relative to the menu's top; 0 for the first) and vertical anchor 0, and is placed
  // within the menu's rectangle.
  virtual void LayoutItems();
  virtual HWND GetPopupHwnd();
  virtual void SetPopupHwnd(HWND hwnd);
  virtual duMenu* GetParentMenu();
  virtual void SetParentMenu(duMenu* menu);
  virtual HWND GetOwner();
  virtual void SetOwner(HWND owner);
  // The first visible "menuitem" child whose rectangle holds the point (client coordinates of
  // the popup window), or null.
  virtual duMenuItem* ItemFromPoint(POINT point);
  // The open sub-menu of the first visible item that has a childmenu and a live open sub-menu,
  // or null.
  virtual duMenu* GetOpenSubMenu();
  // The first visible item in the over state (0x2), or null.
  virtual duMenuItem* GetHotItem();

 protected:
  ~duMenu() override = default;

 private:
  HWND popup_ = nullptr;
  HWND owner_ = nullptr;
  duMenu* parent_menu_ = nullptr;
};

namespace vexo::guibase {

// The element as a menu item: a live duMenuItem, else null.
duMenuItem* as_menu_item(duPlugin* plugin);
// The element as a menu: a live duMenu, else null.
duMenu* as_menu(duPlugin* plugin);

}  // namespace vexo::guibase
