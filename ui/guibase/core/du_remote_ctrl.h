// duRemoteCtrl (type keyword "remotectrl"): drives two duScroll bars of the same window for a
// real window hosted by a duHwndObj (named by "hwndobj") and reports the bars' positions to the
// host with DUM_REMOTECTRLSCROLL; the host scrolls that window's content itself. The host tells
// the element the content size (SetContentSize) whenever the content changes.
//
// The element owns only its fields; the bars and the hwndobj are elements of the window. Hosts
// call the virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duRemoteCtrl : public duPlugin {
 public:
  duRemoteCtrl() = default;

  void Destroy() override;
  // "duRemoteCtrl".
  LPCWSTR GetType() override;
  // The base placement, then SetContentSize again with the stored size.
  void Resize(const RECT* parent_rect) override;
  // Codes 1-7 take the position and report both positions to the host; code 0 resets.
  void OnVScroll(int code, int position) override;
  void OnHScroll(int code, int position) override;
  // Registers vertscrollbar, horzscrollbar and hwndobj.
  void OnCreate() override;
  void OnInit() override;
  // The element's style group.
  void DrawObject(HDC dc) override;

  // Names (at most 127 characters); null clears.
  virtual LPCWSTR GetHorzScrollBar();
  virtual void SetHorzScrollBar(LPCWSTR name);
  virtual LPCWSTR GetVertScrollBar();
  virtual void SetVertScrollBar(LPCWSTR name);
  virtual LPCWSTR GetHwndObjName();
  virtual void SetHwndObjName(LPCWSTR name);
  virtual int GetContentWidth();
  virtual int GetContentHeight();
  // Stores the size (negative values as 0), fits each existing bar to it against the hosted
  // window's size (range = content, page = window extent, position kept within 0 .. content -
  // window extent; the bar redrawn), and sends DUM_REMOTECTRLSCROLL with both positions; the
  // host's answer.
  virtual LRESULT SetContentSize(int width, int height);

  int GetHorzPos() const { return horz_pos_; }
  int GetVertPos() const { return vert_pos_; }

 protected:
  ~duRemoteCtrl() override = default;

 private:
  // DUM_REMOTECTRLSCROLL with both positions; the host's answer.
  LRESULT Report();

  WCHAR vert_bar_[DU_NAME_SIZE] = {};
  WCHAR horz_bar_[DU_NAME_SIZE] = {};
  WCHAR hwnd_obj_[DU_NAME_SIZE] = {};
  int horz_pos_ = 0;
  int vert_pos_ = 0;
  int content_width_ = 0;
  int content_height_ = 0;
};
