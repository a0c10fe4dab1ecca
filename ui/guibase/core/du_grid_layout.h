// duGridLayout (type keyword "gridlayout"): a one-shot arrangement of fixed-size cells in rows,
// applied at initialisation when "grid" is true, or on request (Arrange). With maxcount cells
// and fewer children, the first maxcount - count children take a whole row each (two cells and
// the gap); the rest fill the rows cell by cell. Resizing does not arrange again.
//
// Its GetType stays duPlugin's. Hosts call the virtual operations directly: duPlugin's, then the
// ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duGridLayout : public duPlugin {
 public:
  duGridLayout() = default;

  void Destroy() override;
  // Registers grid (bool), startx, starty, xspace, yspace, maxcount, itemwidth, itemheight (ints).
  void OnCreate() override;
  // Arrange when "grid" is true.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  virtual int IsGrid();
  virtual void SetGrid(int grid);
  virtual int GetStartX();
  virtual void SetStartX(int x);
  virtual int GetStartY();
  virtual void SetStartY(int y);
  virtual int GetXSpace();
  virtual void SetXSpace(int space);
  virtual int GetYSpace();
  virtual void SetYSpace(int space);
  virtual int GetMaxCount();
  virtual int GetItemWidth();
  virtual void SetItemWidth(int width);
  virtual int GetItemHeight();
  virtual void SetItemHeight(int height);
  // Sets every child's left and top (and the width of the row-filling ones), then places the
  // grid layout and its children (Resize(null)). Nothing when there are more children than
  // maxcount.
  virtual void Arrange();

 protected:
  ~duGridLayout() override = default;

 private:
  int grid_ = 0;
  int start_x_ = 0;
  int start_y_ = 0;
  int x_space_ = 0;
  int y_space_ = 0;
  int max_count_ = 0;
  int item_width_ = 0;
  int item_height_ = 0;
};
