// duHeaderCtrl (type keyword "headerctrl"): the column header of a list control or a tree list.
// A row of captions (duHeaderColumn: caption, icon, sort mark, state), a separator band after
// every column, an optional three-state check box in the first column drawn from a three-frame
// strip, column widths changed by dragging a separator band, and a horizontal scroll offset the
// list control keeps in step with its own. The list control is named by the "listctrl" attribute
// and looked up at each use; width changes are passed to its OnHeaderItemWidth.
//
// Notifications: DUM_HEADERSORT (column, its sort direction flag) on the release of a pressed
// column; DUM_HEADERCKCLICK (new check state, 0) on a press inside the check box.
//
// Ownership: the header owns its columns; the window's control manager owns the header.
// Setters store only; nothing redraws but input. Hosts call the virtual operations directly:
// duPlugin's, then the ones below in this order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/guibase/core/du_plugin.h"

// One column of a header. The size mode and size value are kept as InsertItem got them.
struct duHeaderColumn {
  int32_t size_mode = 0;
  int32_t size_value = 0;
  int32_t width = 0;
  int32_t sorted = 0;
  int32_t sort_direction = 0;
  int32_t state = 1;  // normal 0x1, over 0x2, press 0x4
  std::u16string caption;
  std::u16string icon;
};

class VEXO_EXPORT duHeaderCtrl : public duPlugin {
 public:
  duHeaderCtrl() = default;

  void Destroy() override;
  // "duHeaderCtrl".
  LPCWSTR GetType() override;
  // The hover column returns to normal (redraw).
  void OnMouseLeave(int x, int y) override;
  // A press on the check box toggles it; on a column presses it; on no column (after the
  // pointer was over a separator band) starts a width drag.
  void OnMouseLDown(int x, int y) override;
  // Ends a drag; on a pressed column sorts by it and sends DUM_HEADERSORT.
  void OnMouseLUp(int x, int y) override;
  // Hover and resize-candidate tracking, or the drag.
  void OnMouseMove(int x, int y) override;
  // The size-west-east cursor over a separator band.
  int OnSetCursor() override;
  // Registers the attributes (borderwidth ... listctrl).
  void OnCreate() override;
  void OnInit() override;
  // Own style, then the columns composed on a section as wide as the content, shown from the
  // scroll offset.
  void DrawObject(HDC dc) override;

  // A column at `index` (-1: at the end); width = size value when the mode is 0, else 0.
  // 1; 0 for an index outside -1 and 0..count.
  virtual int InsertItem(int index, LPCWSTR caption, int size_mode, int size_value, LPCWSTR icon);
  virtual int GetCount();
  // Widths + count x sepwidth + 2 x borderwidth; 0 without columns.
  virtual int GetTotalWidth();
  virtual int GetScrollX();
  virtual void SetScrollX(int x);
  virtual int GetCheckState();
  virtual void SetCheckState(int state);
  // 0 out of range.
  virtual int GetItemWidth(int index);
  // Stores the width (a negative width as 0) and tells the list control.
  virtual void SetItemWidth(int index, int width);
  virtual LPCWSTR GetItemText(int index);
  virtual void SetItemText(int index, LPCWSTR text);
  virtual LPCWSTR GetItemIcon(int index);
  virtual void SetItemIcon(int index, LPCWSTR icon);
  virtual int GetSepWidth();
  virtual void SetSepWidth(int width);
  virtual LPCWSTR GetSepImage();
  virtual void SetSepImage(LPCWSTR image);
  virtual LPCWSTR GetListCtrl();
  virtual void SetListCtrl(LPCWSTR name);
  virtual int GetBorderWidth();
  virtual void SetBorderWidth(int width);
  virtual LPCWSTR GetItemStyle();
  virtual void SetItemStyle(LPCWSTR style);
  virtual int GetItemIconX();
  virtual void SetItemIconX(int value);
  virtual int GetItemIconY();
  virtual void SetItemIconY(int value);
  virtual int GetItemIconWidth();
  virtual void SetItemIconWidth(int value);
  virtual int GetItemIconHeight();
  virtual void SetItemIconHeight(int value);
  virtual LPCWSTR GetSortStyle();
  virtual void SetSortStyle(LPCWSTR style);
  virtual int GetSortX();
  virtual void SetSortX(int value);
  virtual int GetSortY();
  virtual void SetSortY(int value);
  virtual int GetSortWidth();
  virtual void SetSortWidth(int value);
  virtual int GetSortHeight();
  virtual void SetSortHeight(int value);
  virtual LPCWSTR GetCheckBoxImage();
  virtual void SetCheckBoxImage(LPCWSTR image);
  virtual int IsShowCheckBox();
  virtual void SetShowCheckBox(int show);
  virtual int GetCheckBoxX();
  virtual void SetCheckBoxX(int value);
  virtual int GetCheckBoxY();
  virtual void SetCheckBoxY(int value);
  virtual int GetCheckBoxWidth();
  virtual void SetCheckBoxWidth(int value);
  virtual int GetCheckBoxHeight();
  virtual void SetCheckBoxHeight(int value);

  // --- Inspection (not part of the virtual interface) ---
  // The column (null out of range), the hover column index (-1) and the resize candidate.
  const duHeaderColumn* column(int index) const;
  int hover_index() const;
  int resize_candidate() const { return resize_candidate_; }
  bool dragging() const { return dragging_ != 0; }

 protected:
  ~duHeaderCtrl() override = default;

 private:
  // What lies under a client point: a column cell, the band after a column, or nothing.
  struct Hit {
    int cell = -1;
    int band = -1;
  };
  Hit HitTest(int x, int y);
  // Content x of a column's left edge.
  int ColumnLeft(int index) const;
  // The list control named by listctrl, or null.
  class duListCtrl* ListCtrl();
  void SetHover(duHeaderColumn* column);
  void TrackHover(int x, int y);
  void Drag(int x);
  void DrawColumn(HDC dc, int index, int left, int height);

  int borderwidth_ = 1;
  WCHAR itemstyle_[DU_NAME_SIZE] = {};
  int itemiconx_ = 0;
  int itemicony_ = 0;
  int itemiconwidth_ = 0;
  int itemiconheight_ = 0;
  WCHAR sortstyle_[DU_NAME_SIZE] = {};
  int sortx_ = 0;
  int sorty_ = 0;
  int sortwidth_ = 0;
  int sortheight_ = 0;
  WCHAR sepimage_[DU_NAME_SIZE] = {};
  int sepwidth_ = 0;
  int showcheckbox_ = 0;
  int checkboxx_ = 0;
  int checkboxy_ = 0;
  int checkboxwidth_ = 0;
  int checkboxheight_ = 0;
  WCHAR checkboximage_[DU_NAME_SIZE] = {};
  WCHAR listctrl_[DU_NAME_SIZE] = {};

  std::vector<std::unique_ptr<duHeaderColumn>> columns_;
  duHeaderColumn* hover_ = nullptr;
  int dragging_ = 0;
  POINT drag_start_ = {0, 0};
  int resize_candidate_ = -1;
  int drag_start_width_ = 0;
  int scroll_x_ = 0;
  int check_state_ = 1;
};
