// duListBoxEx (type keyword "listboxex"): a list whose rows are its own child elements of any
// type (every visible child but "scrollbar" ones), stacked top to bottom; hover, press and
// selection are painted behind the rows with an item style group. It reads every raw mouse and
// key message of its window through the message hook. Notifications: DUM_LBEXSELCHANGED,
// DUM_LBEXDBCLICK, DUM_LBEXHOVER, DUM_LBEXCONTENTMENU and DUM_LBEXKEYSELCHANGED. Up and Down move
// the selection and wheel the scroll bar to bring the new row into view (scroll_step.h).
//
// The list owns no rows: they are ordinary elements; its hover, pressed and selected pointers are
// cleared when a row is deleted and checked for liveness before use (hosts may delete rows in
// their handlers). Owned by its window's control manager; only the window's thread uses it.
// Hosts call the virtual operations directly: duPlugin's, then the 12 below in this order. The
// setters store only.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class duScroll;

class VEXO_EXPORT duListBoxEx : public duPlugin {
 public:
  duListBoxEx() = default;

  // Leaves the window's message hook.
  void Destroy() override;
  // "duListBoxEx".
  LPCWSTR GetType() override;
  // Own place, then the rows stacked (narrower by a shown bar, moved up by the scroll offset).
  void Resize(const RECT* parent_rect) override;
  void OnChildShow(duPlugin* child, int visible) override;
  void OnVScroll(int code, int position) override;
  // All mouse and key input (see the .cpp).
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  void OnChildDelete(duPlugin* child) override;
  void OnCreate() override;
  // Bar at 0, the rows stacked, the message hook.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetItemStyle();
  // At most 127 characters; null clears.
  virtual void SetItemStyle(LPCWSTR style);
  virtual duPlugin* GetVertScrollBar();
  virtual duPlugin* GetHoverItem();
  virtual duPlugin* GetSelectedItem();
  virtual duPlugin* GetPressedItem();
  virtual void SetHoverItem(duPlugin* item);
  virtual void SetSelectedItem(duPlugin* item);
  virtual void SetPressedItem(duPlugin* item);
  // Stacks the visible rows from 0, fits the bar to their height, takes its position as the
  // offset, places the list again.
  virtual void RefreshLayout();
  virtual void SetVertScrollBar(LPCWSTR name);
  virtual void SetActive(int active);

  int scroll_offset() const { return offset_; }
  int active() const { return active_; }

 protected:
  ~duListBoxEx() override = default;

 private:
  // Whether the child is a row (visible, not a scroll bar).
  static bool IsRow(duPlugin* child);
  // The rows' total height after stacking them; the bar fitted to it.
  int64_t StackRows();
  duScroll* Bar();
  duPlugin* RowAt(int x, int y);
  bool Inside(int x, int y);
  // A hover item that is no longer live becomes null.
  void DropDeadHover();
  void KeyMove(bool down, LPARAM l);
  void OnMouseMoveMessage(int x, int y);

  WCHAR itemstyle_[DU_NAME_SIZE] = {};
  WCHAR vertscrollbar_[DU_NAME_SIZE] = {};
  int offset_ = 0;
  duPlugin* hover_ = nullptr;
  duPlugin* pressed_ = nullptr;
  duPlugin* selected_ = nullptr;
  int right_pressed_ = 0;
  int active_ = 0;
};
