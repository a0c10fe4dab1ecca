// duScrollView (type keyword "scrollview"): a view of a virtual content area scrolled by two
// duScroll bars of the same window, found by name ("vertscrollbar", "horzscrollbar"). By itself
// it shows one image ("image") as content; the list, report and tree controls derive from it and
// replace the content operations (DrawView, GetViewSize, the OnView* input).
//
// Content coordinates = view coordinates + the offsets, which are the bars' positions after the
// last fitting or scroll event. The view owns only its fields; the bars are elements of the
// window (normally its children). Hosts call the virtual operations directly: duPlugin's, then
// the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duScrollView : public duPlugin {
 public:
  duScrollView() = default;

  void Destroy() override;
  // "duScrollView".
  LPCWSTR GetType() override;
  // The base placement, then UpdateScrollBars.
  void Resize(const RECT* parent_rect) override;
  // Mouse input goes to the OnView* operations in content coordinates.
  void OnMouseLDown(int x, int y) override;
  void OnMouseLUp(int x, int y) override;
  void OnMouseRDown(int x, int y) override;
  void OnMouseRUp(int x, int y) override;
  void OnMouseHover(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDbClick(int x, int y) override;
  // To the vertical bar, only while it shows, the view has the focus and the cursor is inside
  // the view.
  void OnMouseWheel(int keys, int delta, int x, int y) override;
  // Debug lines when a bar is shown or hidden.
  void OnChildShow(duPlugin* child, int visible) override;
  // Code 0 resets the offset; codes 1-7 take the position and redraw the view.
  void OnVScroll(int code, int position) override;
  void OnHScroll(int code, int position) override;
  // OnViewSetCursor at the content point; the base cursor when it declines.
  int OnSetCursor() override;
  // Registers vertscrollbar, horzscrollbar and image.
  void OnCreate() override;
  // Fits the bars and caches the view.
  void OnInit() override;
  // The content (DrawView) moved by the offsets and clipped to the view rectangle.
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetHorzScrollBar();
  virtual LPCWSTR GetVertScrollBar();
  // Fits the bars to the content size (GetViewSize); 0 when either bar is missing, else 1.
  virtual int UpdateScrollBars();
  // Draws the content with its origin at content (0, 0): the image at its natural size.
  virtual void DrawView(HDC dc);
  // The content size: the image's; 0 x 0 without it. Nothing for a null out pointer.
  virtual void GetViewSize(int* width, int* height);
  // Mouse input in content coordinates; the base does nothing.
  virtual void OnViewMouseLDown(int x, int y);
  virtual void OnViewMouseLUp(int x, int y);
  virtual void OnViewMouseRDown(int x, int y);
  virtual void OnViewMouseRUp(int x, int y);
  virtual void OnViewMouseHover(int x, int y);
  virtual void OnViewMouseMove(int x, int y);
  virtual void OnViewMouseDbClick(int x, int y);
  // Sets the cursor for a content point; 0 when not handled (the base).
  virtual int OnViewSetCursor(int x, int y);
  // Bar names (at most 127 characters); null clears.
  virtual void SetHorzScrollBar(LPCWSTR name);
  virtual void SetVertScrollBar(LPCWSTR name);

  // The offsets (horizontal in x, vertical in y). Nothing for null.
  void GetScrollOffset(POINT* offset);
  // The view rectangle, plugin-relative: the element's size less the shown bars (never below
  // 0); all zero when either bar is missing. Nothing for null.
  void GetViewRect(RECT* rect);

 protected:
  ~duScrollView() override = default;

 private:
  // The content point of a client point.
  POINT ToContent(int x, int y);

  WCHAR vert_bar_[DU_NAME_SIZE] = {};
  WCHAR horz_bar_[DU_NAME_SIZE] = {};
  WCHAR image_[DU_NAME_SIZE] = {};
  int horz_shown_ = 0;
  int vert_shown_ = 0;
  int horz_offset_ = 0;
  int vert_offset_ = 0;
};
