// duTreeListCtrl (type keyword "treelistctrl"): the list control as a multi-column tree. Each
// node (duTreeListNode) owns one row cloned from a row template; the list's row order holds
// exactly the rows of the nodes in visible order (pre-order, entering expanded nodes), and the
// rows of the other nodes are hidden child elements of the control outside the row order.
// Tri-state check boxes (1 unchecked, 2 checked, 3 mixed) go down a checked node's subtree and
// up to its ancestors and the header's box: a parent is 2 when all its children are 2, 1 when
// all are 1, else 3.
//
// duTreeListItem (type keyword "treelistitem") is the first child of every row template: it
// draws the node's expand box and check box (from a three-frame strip), indents the row's next
// cell by the node's level, and turns clicks on the boxes into ExpandNode and SetNodeCheck.
//
// Node handles are used only when they are live nodes of this control: a handle kept after
// DeleteNode, or one of another tree list, gets the null or 0 result. No notifications of their
// own: selection and double clicks are the list control's.
//
// Ownership: the control owns its nodes (the root embedded); rows are child elements of the
// control, owned by the window's control manager. Hosts call the virtual operations directly:
// duListCtrl's, then the ones below in this order; duTreeListItem: duPlugin's, then its own.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/guibase/controls/du_list_ctrl.h"
#include "ui/guibase/controls/tree_handles.h"

struct duTreeListNode {
  duPlugin* row = nullptr;
  int32_t level = 0;
  int32_t expanded = 1;
  duTreeListNode* parent = nullptr;
  duTreeListNode* next_sibling = nullptr;
  duTreeListNode* first_child = nullptr;
  // Bookkeeping of the control.
  duTreeListNode* prev_sibling = nullptr;
  duTreeListNode* last_child = nullptr;
  bool in_view = false;  // its row is in the row order
};

class VEXO_EXPORT duTreeListCtrl : public duListCtrl {
 public:
  duTreeListCtrl() = default;

  void Destroy() override;
  // "duTreeListCtrl".
  LPCWSTR GetType() override;
  // The list control's OnInit; the root is empty again.
  void OnInit() override;
  // A row deleted by someone else: its node stays, without a row.
  void OnChildDelete(duPlugin* child) override;

  virtual duTreeListNode* GetRootNode();
  // A node under `parent` (null or TVI_ROOT: the root) at `position` (TVI_FIRST, TVI_LAST or a
  // sibling to follow, last when it is not one), with a row cloned from the template; null for
  // a null template name, a parent that is not a node of this control, or a failed clone.
  virtual duTreeListNode* InsertNode(duTreeListNode* parent, duTreeListNode* position, LPCWSTR template_name);
  // Frees the node with its subtree and rows (null or TVI_ROOT: every node). 1; 0 for a handle
  // that is not a node of this control.
  virtual int DeleteNode(duTreeListNode* node);
  // Its place in the visible order, -1 when not visible.
  virtual int IndexOfNode(duTreeListNode* node);
  // Next in full pre-order, ignoring expansion.
  virtual duTreeListNode* GetNextNode(duTreeListNode* node);
  // Opens or closes a node with children: its visible descendants' rows enter or leave the row
  // order after its row; the list is laid out again and redrawn.
  virtual void ExpandNode(duTreeListNode* node, int expanded);
  virtual duTreeListNode* GetNextVisibleNode(duTreeListNode* node);
  virtual duTreeListNode* GetSelectedNode();
  // 0 for the root, a foreign handle, or the row already selected; else the row shows over and
  // becomes the selected row (null for a null node); 1.
  virtual int SelectNode(duTreeListNode* node);
  virtual duPlugin* GetNodeRow(duTreeListNode* node);
  virtual int IsNodeExpanded(duTreeListNode* node);
  virtual duTreeListNode* GetNodeParent(duTreeListNode* node);
  virtual duTreeListNode* GetNodeNextSibling(duTreeListNode* node);
  virtual duTreeListNode* GetNodeFirstChild(duTreeListNode* node);
  // Checks (2) or unchecks (1) the node and its whole subtree, then fixes its ancestors and the
  // header's box; redraws when asked.
  virtual void SetNodeCheck(duTreeListNode* node, int checked, int redraw);

  // --- Inspection (not part of the virtual interface) ---
  // The check state of a node's item (0 without an item).
  int CheckStateOf(duTreeListNode* node);

 protected:
  ~duTreeListCtrl() override;

 private:
  duTreeListNode* Live(duTreeListNode* node) const;
  duTreeListNode* ParentOf(duTreeListNode* node) const;
  std::vector<duTreeListNode*> VisibleDescendants(duTreeListNode* node) const;
  // Frees the subtree's nodes and rows (the rows out of the row order already).
  void FreeSubtree(duTreeListNode* node);
  void SetItemCheck(duTreeListNode* node, int state);
  // 2 when all children are 2, 1 when all are 1, else 3.
  int StateOfChildren(const duTreeListNode* parent);

  duTreeListNode root_;
  std::unordered_set<const duTreeListNode*> nodes_;       // the live nodes, the root included
  std::unordered_map<const duPlugin*, duTreeListNode*> node_of_row_;
};

class VEXO_EXPORT duTreeListItem : public duPlugin {
 public:
  duTreeListItem() = default;

  void Destroy() override;
  // "duTreeListItem".
  LPCWSTR GetType() override;
  // Registers indentx ... expandspace.
  void OnCreate() override;
  void OnInit() override;
  // The expand box (when the node has children) and the check box.
  void DrawObject(HDC dc) override;
  // On the expand box of a node with children: ExpandNode; on the shown check box: the state
  // flips between checked and unchecked and SetNodeCheck runs.
  void OnMouseLDown(int x, int y) override;

  virtual int GetLevel();
  virtual void SetLevel(int level);
  virtual int IsExpanded();
  virtual void SetExpanded(int expanded);
  virtual int IsShowCheckBox();
  virtual void SetShowCheckBox(int show);
  virtual int GetCheckState();
  virtual void SetCheckState(int state);
  virtual duTreeListNode* GetNode();
  virtual void SetNode(duTreeListNode* node);
  // The item's first child moves right past the expand box (and the check box when shown).
  virtual void UpdateLayout();

 protected:
  ~duTreeListItem() override = default;

 private:
  RECT ExpandBox();
  RECT CheckBox();
  int GetHeightOfRect();

  int indentx_ = 0;
  WCHAR indentstyle_[DU_NAME_SIZE] = {};
  int indentwidth_ = 0;
  int indentheight_ = 0;
  WCHAR checkboximage_[DU_NAME_SIZE] = {};
  int checkboxwidth_ = 0;
  int checkboxheight_ = 0;
  int indentspace_ = 0;
  int checkboxspace_ = 0;
  int expandspace_ = 0;
  int level_ = 0;
  int expanded_ = 0;
  int show_check_box_ = 0;
  int check_state_ = 1;
  duTreeListNode* node_ = nullptr;
};
