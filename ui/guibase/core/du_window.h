// duWindow: the root element of every window template (type keywords "duwindow" and
// "vexowindow"). It draws its style group over the whole client area and gives the borderless
// host window the behaviour of a frame: placement on the screen at attach, resizing borders in
// the hit test, dragging by the caption area through the system's move loop, size limits, the
// window region from a region resource, and the switch to a layered window.
//
// Hosts call the virtual operations directly: those of duPlugin, then the ones below in this
// order. Owned by its window's control manager like every element.
#pragma once

#include "platform/user/frame.h"
#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duWindow : public duPlugin {
 public:
  duWindow() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  // A press inside the caption area (caption height > 0, the window not maximised) drags the
  // window: WM_SYSCOMMAND 0xF019 with the screen point, which runs the system's move loop.
  void OnMouseLDown(int x, int y) override;
  // Registers captionheight, minwidth, minheight, maxwidth, maxheight, x, y, bordersize (ints),
  // rgn (region name) and layered (bool).
  void OnCreate() override;
  // Marks the element cached; a layered window gets WS_EX_LAYERED.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  virtual int GetCaptionHeight();
  virtual void SetCaptionHeight(int height);
  virtual int GetMinWidth();
  virtual void SetMinWidth(int width);
  virtual int GetMinHeight();
  virtual void SetMinHeight(int height);
  virtual int GetMaxWidth();
  virtual void SetMaxWidth(int width);
  virtual int GetMaxHeight();
  virtual void SetMaxHeight(int height);
  virtual int GetX();
  virtual void SetX(int x);
  virtual int GetY();
  virtual void SetY(int y);
  virtual int GetBorderSize();
  virtual void SetBorderSize(int size);
  // The region resource's name ("rgn"). (duPlugin's GetRgn/SetRgn keep the element's region
  // handle, so these two carry the name in theirs.)
  virtual LPCWSTR GetRgnName();
  // At most 127 characters; null clears.
  virtual void SetRgnName(LPCWSTR name);
  // Insets of the caption area from the left and right edges, and its top.
  virtual void SetCaptionLeft(int inset);
  virtual void SetCaptionRight(int inset);
  virtual void SetCaptionTop(int top);

  // At attach: the host window to (x, y) in the size of the width and height attributes, each
  // of x and y centred in the work area when -1. Nothing when a size is not positive.
  void PlaceWindow();
  // WM_NCHITTEST for the screen point: the border codes within bordersize pixels of the client
  // edges (corners first), else HTCLIENT; HTCLIENT everywhere when maximised or bordersize is 0.
  LRESULT HitTest(int x, int y);
  // WM_GETMINMAXINFO: minimum tracking size (minwidth, minheight); the maximised size and the
  // maximum tracking size both (maxwidth, maxheight) cut to the work area (0: the work area).
  void GetMinMaxInfo(MINMAXINFO* info);
  // After a size change of a window that is not layered: the region resource's region for the
  // current size becomes the host window's region. Nothing without the resource or a region.
  void ApplyRegion();
  int IsLayered() const { return layered_; }

 protected:
  ~duWindow() override = default;

 private:
  int caption_height_ = 0;
  int caption_left_ = 0;
  int caption_right_ = 0;
  int caption_top_ = 0;
  int min_width_ = 0;
  int min_height_ = 0;
  int max_width_ = 0;
  int max_height_ = 0;
  int x_ = 0;
  int y_ = 0;
  int border_size_ = 0;
  WCHAR rgn_name_[DU_NAME_SIZE] = {};
  int layered_ = 0;
};
