// duScrollContainer (type keyword "scrollcontainer"): scrolls a child element, the "view", by
// moving it inside the container (its left and top become minus the offsets). Two duScroll bars
// of the same window, found by name, carry the offsets; the wheel scrolls only after a left
// click landed in the container's content (not on a bar), which the container learns from the
// raw window messages.
//
// The container owns only its fields; the view and the bars are elements of the window. Hosts
// call the virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duScrollContainer : public duPlugin {
 public:
  duScrollContainer() = default;

  // Stops receiving the window's messages.
  void Destroy() override;
  // "duScrollContainer".
  LPCWSTR GetType() override;
  // The base placement, then DUM_SCROLLCONTAINERSIZE (width, height) to the host. The bars are
  // not fitted: a host that resizes the container calls UpdateScrollBars.
  void Resize(const RECT* parent_rect) override;
  // Code 0 resets the offset; codes 1-7 move the view to minus the position and redraw.
  void OnVScroll(int code, int position) override;
  void OnHScroll(int code, int position) override;
  // WM_LBUTTONDOWN sets the content-click flag (a click in the container, not on a shown bar);
  // WM_MOUSEWHEEL goes to the shown vertical bar while the flag is set. Always 0.
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  // Registers vertscrollbar, horzscrollbar and view.
  void OnCreate() override;
  // Anchors the view at (0, 0) of the container, fits the bars, hooks the window's messages.
  void OnInit() override;
  // The container's style group.
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetHorzScrollBar();
  virtual LPCWSTR GetVertScrollBar();
  virtual LPCWSTR GetViewName();
  // Fits the bars to the view's size and moves the view by the offsets; 0 when either bar is
  // missing, else 1.
  virtual int UpdateScrollBars();
  // The view element's current width and height; 0 x 0 without it. Nothing for null.
  virtual void GetViewSize(int* width, int* height);
  // Names (at most 127 characters); null clears.
  virtual void SetHorzScrollBar(LPCWSTR name);
  virtual void SetVertScrollBar(LPCWSTR name);
  virtual void SetViewName(LPCWSTR name);

  // Whether the last left click in the window landed in the content.
  int GetContentClicked() const { return content_clicked_; }

 protected:
  ~duScrollContainer() override = default;

 private:
  duPlugin* View();

  WCHAR vert_bar_[DU_NAME_SIZE] = {};
  WCHAR horz_bar_[DU_NAME_SIZE] = {};
  WCHAR view_[DU_NAME_SIZE] = {};
  int horz_shown_ = 0;
  int vert_shown_ = 0;
  int horz_offset_ = 0;
  int vert_offset_ = 0;
  int content_clicked_ = 0;
};
