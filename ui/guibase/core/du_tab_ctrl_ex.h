// duTabCtrlEx (type keyword "tabctrlex"): a strip of overlapping tabs drawn from one tab image
// of three frames stacked vertically (selected, normal, hovered), each frame stretched across in
// three parts. Each tab shows an icon, a text cut with an ellipsis and a close button. The host
// adds and removes the tabs at run time; clicking a tab selects it, clicking its close button
// removes it. The strip sizes itself: tabs take "normalitemwidth" and narrow so that the strip
// stays within "maxctrlwidth" (0: no limit). A point hits a tab only inside the tab's shape,
// the opaque pixels of the selected frame.
//
// The strip owns its items (duTabItem records); an item names its page element, which it does
// not own. Its GetType stays duPlugin's. It sends no notification of its own. Hosts call the
// virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/guibase/core/du_plugin.h"

// One tab.
struct duTabItem {
  WCHAR text[DU_NAME_SIZE];
  WCHAR page[DU_NAME_SIZE];  // name of the associated page element
  WCHAR icon[DU_NAME_SIZE];  // icon image name
  int close_state;           // close button: 1 normal, 2 over
  int32_t data;              // the host's value
};

class VEXO_EXPORT duTabCtrlEx : public duPlugin {
 public:
  duTabCtrlEx() = default;

  // As when nothing is hit: the hovered tab's close button goes back to normal, no tab hovered.
  void OnMouseLeave(int x, int y) override;
  // On the hovered tab: its close button removes it, elsewhere it becomes the selected tab.
  void OnMouseLDown(int x, int y) override;
  // The tab under the pointer (the selected one first, it lies on top) becomes the hovered one;
  // its close button shows over while the pointer is on it. Redraws when anything changed.
  void OnMouseMove(int x, int y) override;
  // Registers tabimage, left_part, right_part, normalitemwidth, maxctrlwidth, tabspace, iconx,
  // icony, iconwidth, iconheight, closebuttonx, closebuttony, closebuttonwidth,
  // closebuttonheight, closebuttonstyle and font.
  void OnCreate() override;
  // The tab width starts at normalitemwidth; the tab shape is taken from the tab image.
  void OnInit() override;
  // The strip's style group, then the tabs from the last to the first with the selected one on
  // top.
  void DrawObject(HDC dc) override;

  // Frees every item (no resize, no redraw).
  virtual void DeleteAllItems();
  // Appends a tab (null texts stay empty; the page element's name is kept when given) and sizes
  // the strip. The new index.
  virtual int InsertItem(LPCWSTR text, LPCWSTR icon, duPlugin* page);
  // Hides the tab's page element, frees the tab, keeps the selection on the same tab (the tab
  // before it when the selected one goes) and sizes the strip. 0 for an index out of range.
  virtual int RemoveItem(int index);
  virtual int GetItemCount();
  // Items out of range are ignored (getters give null or 0).
  virtual duPlugin* GetItemPage(int index);
  virtual void SetItemPage(int index, duPlugin* page);
  virtual LPCWSTR GetItemIcon(int index);
  virtual void SetItemIcon(int index, LPCWSTR icon);
  virtual LPCWSTR GetItemText(int index);
  virtual void SetItemText(int index, LPCWSTR text);
  virtual int GetItemData(int index);
  virtual void SetItemData(int index, int data);

  // --- Inspection (not part of the virtual interface) ---
  int GetSelected() const { return selected_; }
  int GetHovered() const { return hovered_; }
  int GetTabWidth() const { return tab_width_; }
  // The close button's state of a tab (0 out of range).
  int GetCloseState(int index) const;
  // A tab's rectangle, plugin-relative.
  RECT GetTabRect(int index);

 protected:
  ~duTabCtrlEx() override;

 private:
  int FrameHeight();
  RECT CloseRect(const RECT& tab) const;
  // Whether a point relative to a tab's top-left lies in the tab's shape.
  bool InTabShape(int x, int y) const;
  // Builds the shape mask from the selected frame of the tab image.
  void BuildShape();
  // The tab under a plugin-relative point, or -1.
  int HitTab(int x, int y);
  // Nothing is hovered any more; redraws when something was.
  void ClearHover();
  void DrawTab(HDC dc, int index, int frame);
  bool Valid(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }

  WCHAR tab_image_[DU_NAME_SIZE] = {};
  int left_part_ = 0;
  int right_part_ = 0;
  int normal_item_width_ = 0;
  int max_ctrl_width_ = 0;
  int tab_space_ = 0;
  int icon_x_ = 0;
  int icon_y_ = 0;
  int icon_width_ = 0;
  int icon_height_ = 0;
  int close_x_ = 0;
  int close_y_ = 0;
  int close_width_ = 0;
  int close_height_ = 0;
  WCHAR close_style_[DU_NAME_SIZE] = {};
  WCHAR font_[DU_NAME_SIZE] = {};

  std::vector<duTabItem*> items_;
  int tab_width_ = 0;
  int selected_ = 0;
  int hovered_ = -1;
  // The tab shape: the selected frame's opaque pixels (frame width x frame height, row by row),
  // and the height of their bounding box, which the stretched middle takes.
  std::vector<uint8_t> shape_;
  int shape_width_ = 0;
  int shape_height_ = 0;
  int shape_box_height_ = 0;
};
