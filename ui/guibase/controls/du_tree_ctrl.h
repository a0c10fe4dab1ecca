// duTreeCtrl (type keyword "treectrl"): a self-drawn tree of text items with icons, expand boxes
// and indent lines (solid, dash, dot, dashdot, dashnotdot, in the colour's alpha), scrolled
// through duScrollView. Items (duTreeItem) are records owned by the control under a hidden root
// "ROOT"; the operations take the special handles of tree_handles.h. The control tracks the part
// of the hovered row under the pointer (1 none, 3 expand box, 5 icon, 7 text) and passes it with
// its notifications: DUM_TREEITEMCLICK 40 and DUM_TREEITEMRBTNCLICK 42 (item, part),
// DUM_TREEITEMDBCLICK 41 (item, 0), DUM_TREEITEMHOVER 43 (item, part); it can show the hovered
// item's text as a tooltip.
//
// The visible order (pre-order, entering expanded items only) is kept as an array updated on
// each change, with the widest visible item, so a paint, a hit test or a scroll costs the rows
// in view. Trees are walked without recursion. An item handle is used only when it is a live
// item of this control: a handle kept after DeleteItem, or one of another tree, gets the null or
// 0 result.
//
// Ownership: the control owns every item; the window's control manager owns the control. Hosts
// call the virtual operations directly: duScrollView's, then the ones below in this order.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/guibase/controls/tree_handles.h"
#include "ui/guibase/core/du_scroll_view.h"

struct duTreeItem {
  std::u16string text;
  int32_t text_width = 0;  // measured once with the font; 0 = not measured
  std::u16string icon;
  int32_t level = 0;
  int32_t expanded = 1;
  duTreeItem* parent = nullptr;
  duTreeItem* next_sibling = nullptr;
  duTreeItem* first_child = nullptr;
  int32_t data = 0;
  // Bookkeeping of the control.
  duTreeItem* prev_sibling = nullptr;
  duTreeItem* last_child = nullptr;
  bool in_view = false;     // in the visible order
  size_t view_index = 0;    // its place there, when the control's index is current
  int32_t view_width = 0;   // the width counted among the visible widths while in view
};

class VEXO_EXPORT duTreeCtrl : public duScrollView {
 public:
  duTreeCtrl();

  void Destroy() override;
  // "duTreeCtrl".
  LPCWSTR GetType() override;
  void OnMouseLeave(int x, int y) override;
  // A press on the expand box toggles the item; the hovered item (or none) becomes selected and,
  // when there is one, DUM_TREEITEMCLICK.
  void OnMouseLDown(int x, int y) override;
  // The same with DUM_TREEITEMRBTNCLICK.
  void OnMouseRDown(int x, int y) override;
  // DUM_TREEITEMHOVER, then the tooltip when asked for.
  void OnMouseHover(int x, int y) override;
  // The hover item and the hover part.
  void OnMouseMove(int x, int y) override;
  // Selects the hovered item, toggles it when it has children, DUM_TREEITEMDBCLICK.
  void OnMouseDbClick(int x, int y) override;
  // Registers the attributes (itemstyle ... startx), then the scroll view's.
  void OnCreate() override;
  // Background, row looks, indent lines, expand boxes, icons and texts of the rows in view.
  void DrawObject(HDC dc) override;
  // (widest visible item, visible items x itemheight).
  void GetViewSize(int* width, int* height) override;

  virtual duTreeItem* GetRootItem();
  // A new item linked under `parent` (null or TVI_ROOT: the root) at `position` (TVI_FIRST,
  // TVI_LAST or a sibling to follow); null for a parent that is not an item of this tree, or a
  // real parent while the root has no children.
  virtual duTreeItem* InsertItem(LPCWSTR text, LPCWSTR icon, duTreeItem* parent, duTreeItem* position);
  // Frees the item with its subtree (null or TVI_ROOT: every item). 1; 0 for a handle that is
  // not an item of this tree.
  virtual int DeleteItem(duTreeItem* item);
  virtual int HasChildren(duTreeItem* item);
  virtual LPCWSTR GetItemStyle();
  virtual void SetItemStyle(LPCWSTR style);
  virtual LPCWSTR GetIndentStyle();
  virtual void SetIndentStyle(LPCWSTR style);
  virtual LPCWSTR GetFont();
  // Ignored unless a font resource of that name exists; every text is measured again.
  virtual void SetFont(LPCWSTR font);
  virtual int GetIndentWidth();
  virtual void SetIndentWidth(int width);
  virtual int GetIndentHeight();
  virtual void SetIndentHeight(int height);
  virtual int GetItemHeight();
  // Ignored for 0 or less; the bars are fitted again and the control redraws.
  virtual void SetItemHeight(int height);
  virtual int GetIconWidth();
  virtual void SetIconWidth(int width);
  virtual int GetIconHeight();
  virtual void SetIconHeight(int height);
  virtual int GetIndentIconSpace();
  virtual void SetIndentIconSpace(int space);
  virtual int GetIconTextSpace();
  virtual void SetIconTextSpace(int space);
  virtual COLORREF GetTextColor();
  virtual void SetTextColor(COLORREF color);
  virtual int GetHoverPart();
  // Next in full pre-order, ignoring expansion; null after the last.
  virtual duTreeItem* GetNextItem(duTreeItem* item);
  virtual LPCWSTR GetItemText(duTreeItem* item);
  virtual void SetItemText(duTreeItem* item, LPCWSTR text);
  virtual LPCWSTR GetItemIcon(duTreeItem* item);
  virtual void SetItemIcon(duTreeItem* item, LPCWSTR icon);
  // -1 for an item not of this tree.
  virtual int GetItemLevel(duTreeItem* item);
  virtual int IsItemExpanded(duTreeItem* item);
  // Stores a changed flag and fits the bars; no redraw.
  virtual void ExpandItem(duTreeItem* item, int expanded);
  virtual duTreeItem* GetParentItem(duTreeItem* item);
  virtual duTreeItem* GetNextSiblingItem(duTreeItem* item);
  virtual duTreeItem* GetFirstChildItem(duTreeItem* item);
  virtual duTreeItem* GetSelectedItem();
  virtual int DeleteAllItems();
  virtual int GetItemData(duTreeItem* item);
  virtual int SetItemData(duTreeItem* item, int data);
  virtual int IsToolTip();
  virtual void SetToolTip(int tooltip);
  // The item whose row contains the window point, or null.
  virtual duTreeItem* HitTest(POINT point);
  virtual void SetSelectedItem(duTreeItem* item);

  // --- Inspection (not part of the virtual interface) ---
  int GetItemCount() const { return count_; }
  // The visible order, top to bottom.
  const std::vector<duTreeItem*>& visible_order() const { return visible_; }
  duTreeItem* hover_item() const { return hover_; }
  bool tooltip_shown() const { return tooltip_shown_ != 0; }
  // The widest visible item (its width; 0 without items).
  int widest() const { return widths_.empty() ? 0 : *widths_.rbegin(); }

 protected:
  ~duTreeCtrl() override;

 private:
  // The boxes of a row whose top is at `top` (plugin coordinates).
  struct RowBoxes {
    RECT expand;
    RECT icon;
    RECT text;
  };

  // The item itself when it is a live item of this tree (the root included), else null.
  duTreeItem* Live(duTreeItem* item) const;
  // A parent argument: null and TVI_ROOT mean the root.
  duTreeItem* ParentOf(duTreeItem* item) const;
  bool Visible(const duTreeItem* item) const;
  // The place of a visible item in the visible order (refreshing the index as far as needed).
  size_t IndexOf(duTreeItem* item);
  // The visible descendants of an item in visible order (the item's own flag not consulted).
  std::vector<duTreeItem*> VisibleDescendants(duTreeItem* item) const;
  void EnterView(size_t at, const std::vector<duTreeItem*>& items);
  void LeaveView(size_t at, size_t count);
  int ItemWidth(duTreeItem* item);
  int MeasureText(const std::u16string& text);
  int Delta() const;
  int TextLeft(int level) const;
  RowBoxes BoxesOf(const duTreeItem* item, int top);
  void FreeSubtree(duTreeItem* item);
  void Remeasure();
  // Click handling shared by the left and right press.
  void Press(int code);
  void SetHover(duTreeItem* item);
  void HideShownToolTip();
  // Painting parts (tree_ctrl_paint.cpp).
  void DrawRows(HDC dc, size_t first, int first_top, int right, int height);
  void DrawLines(HDC dc, size_t first, size_t last, int first_top, int height);
  void DrawItem(HDC dc, duTreeItem* item, int top);

  std::unique_ptr<duTreeItem> root_;
  duTreeItem* hover_ = nullptr;
  duTreeItem* selected_ = nullptr;
  int count_ = 0;
  WCHAR itemstyle_[DU_NAME_SIZE] = {};
  WCHAR font_[DU_NAME_SIZE] = {};
  WCHAR indentstyle_[DU_NAME_SIZE] = {};
  int itemheight_ = 18;
  int indentwidth_ = 0;
  int indentheight_ = 0;
  int iconwidth_ = 16;
  int iconheight_ = 16;
  int indenticonspace_ = 0;
  int icontextspace_ = 0;
  int btooltip_ = 0;
  COLORREF color_ = 0xFFFFFF;
  int linewidth_ = 1;
  WCHAR linetype_[DU_NAME_SIZE] = {};
  int showline_ = 1;
  int startx_ = 0;
  COLORREF text_color_ = 0;
  int tooltip_shown_ = 0;
  int hover_part_ = 1;

  std::vector<duTreeItem*> visible_;
  size_t indexed_ = 0;                      // visible_[0 .. indexed_) know their view_index
  std::multiset<int> widths_;               // the widths of the visible items
  std::unordered_set<const duTreeItem*> items_;  // the live items, the root included
};
