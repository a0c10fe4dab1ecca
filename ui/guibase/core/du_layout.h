// duLayout (type keyword "layout"): a container that places its visible children itself by its
// "type": in a row left to right or right to left, in a column top to bottom or bottom to top,
// in equal widths or heights, or flowing left to right in wrapping rows (type 0: each child by
// its own anchors). It places them again whenever it is resized, a child is shown or hidden, or
// a child's size changes; with "alwayshot" it tracks the pointer over its whole area (state
// over / normal) from the raw mouse moves of its window.
//
// Placing a child sets its position attributes (and anchors and sizes where the rule says so)
// through its setters and then calls its Resize with the layout's rectangle. Hidden children
// keep their geometry. The layout draws only its own style group. Hosts call the virtual
// operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

// Placement rules of duLayout ("type").
enum duLayoutType : int {
  DU_LAYOUT_NONE = 0,         // every child by its own anchors (also any unknown value)
  DU_LAYOUT_LEFTTORIGHT = 1,
  DU_LAYOUT_RIGHTTOLEFT = 2,
  DU_LAYOUT_TOPTOBOTTOM = 3,
  DU_LAYOUT_BOTTOMTOTOP = 4,
  DU_LAYOUT_EQUALWIDTH = 5,
  DU_LAYOUT_EQUALHEIGHT = 6,
  DU_LAYOUT_FLOW = 7,
};

class VEXO_EXPORT duLayout : public duPlugin {
 public:
  duLayout() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  // Its own rectangle as any element, then its children by the placement rule.
  void Resize(const RECT* parent_rect) override;
  // A live child of this layout shown or hidden, or resized: the children are placed again
  // (after a size change the layout is also redrawn).
  void OnChildShow(duPlugin* child, int visible) override;
  void OnChildSize(duPlugin* child) override;
  // With "alwayshot", while visible: WM_MOUSEMOVE turns the state normal into over when the
  // point enters the layout's rectangle and back when it leaves, redrawing each change. 0.
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  // Registers type, startx, starty, xspace, yspace (ints) and alwayshot (bool).
  void OnCreate() override;
  // Places the children; registers for raw window messages with "alwayshot".
  void OnInit() override;
  void DrawObject(HDC dc) override;

  // The placement rule ("type"). (duObject's GetType names the class, so these carry the rule.)
  virtual int GetLayoutType();
  virtual void SetLayoutType(int type);
  virtual int GetStartX();
  virtual void SetStartX(int x);
  virtual int GetStartY();
  virtual void SetStartY(int y);
  virtual int GetXSpace();
  virtual void SetXSpace(int space);
  virtual int GetYSpace();
  virtual void SetYSpace(int space);
  // Applies the placement rule to the children without placing the layout itself; rule 0 does
  // nothing.
  virtual void Relayout();
  virtual int IsAlwaysHot();
  // Switching on registers the layout for raw window messages, off removes it.
  virtual void SetAlwaysHot(int always_hot);

 protected:
  ~duLayout() override = default;

 private:
  // The rules; each places only visible children, within `area` (the layout's rectangle).
  void PlaceInRow(const RECT& area, bool vertical);
  void PlaceBackwards(const RECT& area, bool vertical);
  void PlaceEqually(const RECT& area, bool vertical);
  void PlaceFlow(const RECT& area);

  int type_ = 0;
  int start_x_ = 0;
  int start_y_ = 0;
  int x_space_ = 0;
  int y_space_ = 0;
  int always_hot_ = 0;
};
