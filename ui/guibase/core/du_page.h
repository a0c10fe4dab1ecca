// duPage (type keyword "page"): a pager strip of a left arrow, one numbered button per page and
// a right arrow. It holds no content: it keeps which page is current and tells the host with
// DUM_PAGECHANGED (previous page or -1, new page; 0-based) when the user picks a page with a
// button or an arrow. It sizes itself to its buttons (AutoSize).
//
// Each button has a skin state: 1 normal, 2 over, 4 press, 256 checked (the current page), 1024
// checked and over, 2048 checked and pressed; the current page is the first button of state 256
// or more. Owned by its window's control manager like every element; hosts call the virtual
// operations directly, those of duPlugin and then the ones below in this order.
#pragma once

#include <vector>

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duPage : public duPlugin {
 public:
  duPage() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  // Arrows back to normal and the hot button to its resting state; redraw on a change.
  void OnMouseLeave(int x, int y) override;
  // An arrow or the hot button under the pointer goes to its pressed state; redraw on a change.
  void OnMouseLDown(int x, int y) override;
  // A pressed arrow turns the page (PrevPage / NextPage); a pressed button becomes the current
  // page (DUM_PAGECHANGED), the current page pressed again only returns to checked.
  void OnMouseLUp(int x, int y) override;
  // Hot-tracks the arrows and buttons; redraw on a change.
  void OnMouseMove(int x, int y) override;
  // Over an arrow or a button the element's own cursor; elsewhere on the strip the arrow.
  int OnSetCursor() override;
  // Registers total, page, arrowwidth, arrowheight, arrowbuttonspace, buttonwidth, buttonheight,
  // buttonspace (ints), leftarrowstyle, rightarrowstyle, buttonstyle (style names).
  void OnCreate() override;
  // Builds the buttons (no page current) and sizes the strip.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  // ceiling(total / page); 0 when either is 0 (or below).
  virtual int GetPageCount();
  // The first checked button, or -1.
  virtual int GetCurPage();
  // Makes button n the current page and sends DUM_PAGECHANGED (previous or -1, n), also when n
  // was current already; ignored unless 0 <= n < the number of buttons. No redraw.
  virtual void SetCurPage(int n);
  virtual int GetTotal();
  // Rebuilds the buttons: no page is current afterwards.
  virtual void SetTotal(int total);
  virtual int GetPage();
  // Ignores a negative value; else rebuilds the buttons.
  virtual void SetPage(int page);
  // The size setters store and then AutoSize.
  virtual int GetArrowWidth();
  virtual void SetArrowWidth(int width);
  virtual int GetArrowHeight();
  virtual void SetArrowHeight(int height);
  virtual int GetArrowButtonSpace();
  virtual void SetArrowButtonSpace(int space);
  virtual int GetButtonWidth();
  virtual void SetButtonWidth(int width);
  virtual int GetButtonHeight();
  virtual void SetButtonHeight(int height);
  virtual int GetButtonSpace();
  virtual void SetButtonSpace(int space);
  virtual LPCWSTR GetLeftArrowStyle();
  // Style names: at most 127 characters; null clears.
  virtual void SetLeftArrowStyle(LPCWSTR style);
  virtual LPCWSTR GetRightArrowStyle();
  virtual void SetRightArrowStyle(LPCWSTR style);
  virtual LPCWSTR GetButtonStyle();
  virtual void SetButtonStyle(LPCWSTR style);
  // The page before the current one (the last page when none is current); 0 with nothing
  // changed on the first page, else 1. Redraws when `redraw` is set.
  virtual int PrevPage(int redraw);
  // The page after the current one (the first when none is current); 0 with nothing changed on
  // the last page, else 1.
  virtual int NextPage(int redraw);

  // Geometry inside the element (element-relative): the arrows and button i.
  RECT LeftArrowRect();
  RECT RightArrowRect();
  RECT ButtonRect(int index);
  // The button's state (-1 outside 0..count-1) and the number of buttons.
  int GetButtonState(int index) const;
  int GetButtonCount() const { return static_cast<int>(buttons_.size()); }

 protected:
  ~duPage() override = default;

 private:
  // One state per page (none when page is 0), then AutoSize.
  void RebuildButtons();
  // Anchors 0, the width and height the arrows and buttons need, then Resize(null).
  void AutoSize();
  // The button under the element-relative point, or -1.
  int ButtonAt(int x, int y);
  // The hot button back to 256 when checked, else 1; no hot button afterwards. True on a change.
  bool CoolHotButton();
  // Makes `to` the current page in place of `from` and tells the host.
  void Turn(int from, int to);
  POINT Relative(int x, int y);

  int total_ = 0;
  int page_ = 0;
  int arrow_width_ = 0;
  int arrow_height_ = 0;
  int arrow_button_space_ = 0;
  int button_width_ = 0;
  int button_height_ = 0;
  int button_space_ = 0;
  WCHAR left_arrow_style_[DU_NAME_SIZE] = {};
  WCHAR right_arrow_style_[DU_NAME_SIZE] = {};
  WCHAR button_style_[DU_NAME_SIZE] = {};
  int left_state_ = 1;
  int right_state_ = 1;
  std::vector<int> buttons_;  // one skin state per page button
  int hot_ = -1;              // the hot button, or -1
};
