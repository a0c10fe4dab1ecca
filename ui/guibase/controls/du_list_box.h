// duListBox (type keyword "listbox"): an owner-drawn list of text rows of one fixed height, each
// with an optional icon, painted through one style group, with an optional child scroll bar and a
// hover highlight that can fade in (30 ms steps of 10 alpha). In hover-selection mode (set by the
// combo box on its drop-down list) the current selection is the hover item. Notifications:
// DUM_LBSELCHANGED on a left press that changes the selection, DUM_LBHOVER, DUM_LBRBUTTONDOWN,
// DUM_LBLBUTTONDBCLICK; keyboard moves are not notified.
//
// The list owns its items (freed when deleted or with the list); hover and selected always name
// items of the list or are null. Owned by its window's control manager; only the window's
// thread uses it. Hosts call the virtual operations directly: duPlugin's, then the 23 below in
// this order. Setters store only (no redraw, no notification).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/guibase/core/du_plugin.h"

class duScroll;

// One row of a list box.
struct duListBoxItem {
  int iconx = 0;
  int icony = 0;
  int iconwidth = 0;
  int iconheight = 0;
  std::u16string icon;  // image resource name
  std::u16string text;
  int disable = 0;
};

class VEXO_EXPORT duListBox : public duPlugin {
 public:
  duListBox();

  void Destroy() override;
  // "duListBox".
  LPCWSTR GetType() override;
  // duPlugin's placement, then UpdateScrollBar.
  void Resize(const RECT* parent_rect) override;
  void OnMouseLeave(int x, int y) override;
  // The row under the point (none: as with nothing hovered) becomes the selection when it
  // differs; DUM_LBSELCHANGED (previous, new).
  void OnMouseLDown(int x, int y) override;
  void OnMouseRDown(int x, int y) override;
  void OnMouseHover(int x, int y) override;
  // The first enabled row under the point other than the hover row becomes the hover row.
  void OnMouseMove(int x, int y) override;
  void OnMouseDbClick(int x, int y) override;
  // To the scroll bar while it is shown.
  void OnMouseWheel(int keys, int delta, int x, int y) override;
  // Up and Down move the selection (clamped; with none both pick row 0) and scroll it to the top.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  // The fade: +10 alpha per tick up to 255.
  void OnTimer(UINT id) override;
  void OnVScroll(int code, int position) override;
  void OnCreate() override;
  // The fade timer's id; the scroll bar fitted.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  // 1. Fits the bar (the plugin named by vertscrollbar) to count x itemheight: 1; 0 without it.
  virtual int UpdateScrollBar();
  // 2. The selected (in hover-selection mode the hover) item's index, -1 for none.
  virtual int GetCurSel();
  // 3. The item, or null outside 0..count-1 (nothing changes then).
  virtual duListBoxItem* SetCurSel(int index);
  // 4.
  virtual int GetCount();
  // 5. -1 appends; 0 outside -1..count. Icon fields from the list's attributes.
  virtual int InsertItem(int index, LPCWSTR text, LPCWSTR icon);
  // 6. 0 out of range; a hover or selected item deleted leaves that field null.
  virtual int DeleteItem(int index);
  // 7. UpdateScrollBar's result.
  virtual int DeleteAllItems();
  // 8-21. Getters give null (texts), the list's attribute (icon geometry) or 0 (disable) out of
  // range; setters 0 out of range, null texts store empty.
  virtual LPCWSTR GetItemText(int index);
  virtual int SetItemText(int index, LPCWSTR text);
  virtual LPCWSTR GetItemIcon(int index);
  virtual int SetItemIcon(int index, LPCWSTR icon);
  virtual int GetItemIconX(int index);
  virtual int SetItemIconX(int index, int value);
  virtual int GetItemIconY(int index);
  virtual int SetItemIconY(int index, int value);
  virtual int GetItemIconWidth(int index);
  virtual int SetItemIconWidth(int index, int value);
  virtual int GetItemIconHeight(int index);
  virtual int SetItemIconHeight(int index, int value);
  virtual int IsItemDisable(int index);
  // A disabled hover item stops being the hover item.
  virtual int SetItemDisable(int index, int flag);
  // 22, 23.
  virtual duPlugin* GetVertScrollBar();
  virtual void SetVertScrollBar(LPCWSTR name);

  // Hover-selection mode (no attribute: the combo box sets it on its drop-down list).
  void SetHoverSelection(int on) { hover_selection_ = on; }
  // --- Inspection ---
  int HoverIndex() const { return IndexOf(hover_); }
  int scroll_offset() const { return offset_; }
  int fade_alpha() const { return fade_alpha_; }

 protected:
  ~duListBox() override;

 private:
  int IndexOf(const duListBoxItem* item) const;
  duListBoxItem* At(int index) const;
  // The row under a window point (hit width less a shown bar), or null.
  duListBoxItem* RowAt(int x, int y);
  void StartFade();
  duScroll* Bar();

  WCHAR vertscrollbar_[DU_NAME_SIZE] = {};
  int itemheight_ = 0;
  WCHAR itemstyle_[DU_NAME_SIZE] = {};
  int itemiconx_ = 0;
  int itemicony_ = 0;
  int itemiconwidth_ = 0;
  int itemiconheight_ = 0;
  int fade_ = 0;

  int offset_ = 0;       // pixels of content hidden above the top edge
  int bar_shown_ = 0;
  duListBoxItem* hover_ = nullptr;
  duListBoxItem* selected_ = nullptr;
  std::vector<std::unique_ptr<duListBoxItem>> items_;
  int hover_selection_ = 0;
  int fade_alpha_ = 255;
  int fade_timer_id_ = 0;
};
