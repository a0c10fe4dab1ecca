// duSplitter (type keyword "splitter"): a draggable bar between two sibling elements of the same
// window (the panes, "firstpluginname" and "secondpluginname"): side by side (the bar moves
// left and right) or, with "vert", stacked (the bar moves up and down). While dragging, an
// inverted 50 % checkerboard ghost of the bar is drawn on the screen; the release moves the bar
// and resizes both panes by rewriting their layout attributes, each pane keeping at least its
// minimum extent ("firstminpixel", "secondminpixel"), and tells the host DUM_SPLITTERMOVED.
// When placed, the bar follows the first pane's edge and the second pane fills the rest.
//
// Along the split axis the extent is the width (height), the start edge the left (top) and the
// end edge the right (bottom). A pane whose anchor along the axis is 1 (percent of the parent)
// gets the rounded percentage of its new pixel extent.
//
// The splitter owns only its fields; the panes are elements of the window. Hosts call the
// virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duSplitter : public duPlugin {
 public:
  duSplitter() = default;

  void Destroy() override;
  // "duSplitter".
  LPCWSTR GetType() override;
  // With both panes and the parent live: the bar to the first pane's end edge and the second
  // pane from the bar to its old end; then the base placement.
  void Resize(const RECT* parent_rect) override;
  // State back to normal, redrawn.
  void OnMouseLeave(int x, int y) override;
  // Starts a drag (capture, state press) when both panes are live.
  void OnMouseLDown(int x, int y) override;
  // Ends a drag: the move by the pointer's travel within the limits. State back to normal and
  // the host window invalidated (which also removes the ghost).
  void OnMouseLUp(int x, int y) override;
  // Over state; while dragging, the ghost follows the pointer within the limits.
  void OnMouseMove(int x, int y) override;
  // Registers firstpluginname, secondpluginname, firstminpixel, secondminpixel and vert.
  void OnCreate() override;
  void OnInit() override;
  // The splitter's style group with its state, text and alpha.
  void DrawObject(HDC dc) override;

  // Moves a side-by-side split by delta = press x - release x (positive: towards the first
  // pane): the first pane's extent, the bar and the second pane change, then DUM_SPLITTERMOVED
  // (first pane, second pane) goes to the host. The host's answer; 0 when a pane or the parent
  // is not live.
  virtual int MoveHorz(int delta);
  // The same for a stacked split.
  virtual int MoveVert(int delta);
  virtual int GetFirstMinPixel();
  virtual void SetFirstMinPixel(int pixels);
  virtual int GetSecondMinPixel();
  virtual void SetSecondMinPixel(int pixels);

  // The ghost drawn on the screen now (client coordinates; empty when none).
  RECT GetGhostRect() const { return ghost_; }

 protected:
  ~duSplitter() override = default;

 private:
  struct Panes {
    duPlugin* first;
    duPlugin* second;
  };
  // Both panes when they are live, else nulls.
  Panes FindPanes();
  int Move(int delta, bool vertical);
  // Inverts the checkerboard over a client rectangle on the screen.
  void InvertGhost(const RECT& ghost);

  WCHAR first_name_[DU_NAME_SIZE] = {};
  WCHAR second_name_[DU_NAME_SIZE] = {};
  int first_min_ = 0;
  int second_min_ = 0;
  int vert_ = 0;
  int dragging_ = 0;
  POINT press_ = {0, 0};         // client point of the press
  RECT ghost_ = {0, 0, 0, 0};
};
