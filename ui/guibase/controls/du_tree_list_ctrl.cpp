// The tree list's nodes, their rows in the list's row order, expansion and the check states.
#include "ui/guibase/controls/du_tree_list_ctrl.h"

#include <algorithm>
#include <deque>

#include "ui/guibase/controls/du_header_ctrl.h"
#include "ui/guibase/controls/tree_links.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

// Keeps a tree of nodes beside the list's flat row order and makes each structural change in both.
// Host handles first pass through Live or ParentOf, which look them up in nodes_ before a node is
// read. Inserting, deleting and expanding work out a range of row indexes from the links and the
// expanded flags, and in_view records whether a node's row is in that range order. node_of_row_
// leads back from a row to its node for selection and row deletion. Check states live in the row
// items, not in the nodes, and are spread down and then up.
duPlugin* create_tree_list_ctrl() { return new duTreeListCtrl; }

const PluginClassRegistrar kTreeListCtrl({"treelistctrl", create_tree_list_ctrl, nullptr, nullptr});


// The cast gives null when the template's first child is of another type, so callers test the
// result; such a node still works, without boxes.
duTreeListItem* item_of(const duTreeListNode* node) {
  return node != nullptr && node->row != nullptr ? dynamic_cast<duTreeListItem*>(node->row->GetFirstChild()) : nullptr;
}

}  // namespace

duTreeListCtrl::~duTreeListCtrl() {
  // The rows go with the window's elements; only the nodes are freed here.
  std::vector<duTreeListNode*> all;
  // Collected before any delete, because next_in follows the links of the nodes about to be freed.
  // The root is a member and is not in the list.
  for (duTreeListNode* n = root_.first_child; n != nullptr; n = next_in(n, &root_, true)) all.push_back(n);
  for (duTreeListNode* n : all) delete n;
}

void duTreeListCtrl::Destroy() { delete this; }

LPCWSTR duTreeListCtrl::GetType() { return u"duTreeListCtrl"; }

void duTreeListCtrl::OnInit() {
  duListCtrl::OnInit();
  root_ = duTreeListNode{};
  root_.expanded = 1;
  // The root counts as a live node, though Live turns it away; ParentOf is the lookup that accepts
  // it.
  nodes_.insert(&root_);
}

duTreeListNode* duTreeListCtrl::Live(duTreeListNode* node) const {
  return node != nullptr && node != &root_ && nodes_.count(node) != 0 ? node : nullptr;
}

// Used where the root is a valid answer. A null handle means the root here, while Live gives null
// for it, so the choice between the two decides what a host's null does.
duTreeListNode* duTreeListCtrl::ParentOf(duTreeListNode* node) const {
  if (node == nullptr || is_handle(node, TVI_ROOT) || node == &root_) return const_cast<duTreeListNode*>(&root_);
  return Live(node);
}

std::vector<duTreeListNode*> duTreeListCtrl::VisibleDescendants(duTreeListNode* node) const {
  // Nodes whose row someone else deleted have no row to show.
  std::vector<duTreeListNode*> out;
  // Only flags below the node decide what is entered, so ExpandNode can call this after changing
  // the node's own flag. A node without a row is left out, but its children are still visited.
  for (duTreeListNode* at = node->first_child; at != nullptr; at = next_in(at, node, at->expanded != 0)) {
    if (at->row != nullptr) out.push_back(at);
  }
  return out;
}

void duTreeListCtrl::OnChildDelete(duPlugin* child) {
  duListCtrl::OnChildDelete(child);
  auto it = node_of_row_.find(child);
  if (it == node_of_row_.end()) return;
  it->second->row = nullptr;
  it->second->in_view = false;
  node_of_row_.erase(it);
}

// The caller unlinks the node first, so no sibling or parent keeps a pointer to it. Pre-order
// reversed puts descendants first: A(B(D), C) is collected as A B D C and freed as C D B A.
void duTreeListCtrl::FreeSubtree(duTreeListNode* node) {
  std::vector<duTreeListNode*> all{node};
  for (duTreeListNode* at = node->first_child; at != nullptr; at = next_in(at, node, true)) all.push_back(at);
  // Children first.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    duTreeListNode* at = *it;
    if (at->row != nullptr) {
      // The map entry goes before the row does, so OnChildDelete finds nothing to update for a row
      // deleted here.
      node_of_row_.erase(at->row);
      if (selected_row() == at->row) set_selected_row(nullptr);
      DeleteLooseRow(at->row);
    }
    nodes_.erase(at);
    delete at;
  }
}

duTreeListNode* duTreeListCtrl::GetRootNode() { return &root_; }

duTreeListNode* duTreeListCtrl::InsertNode(duTreeListNode* parent_handle, duTreeListNode* position,
                                           LPCWSTR template_name) {
  duTreeListNode* parent = ParentOf(parent_handle);
  if (template_name == nullptr || parent == nullptr) return nullptr;
  duTreeListNode* after = parent->last_child;
  if (is_handle(position, TVI_FIRST) || parent->first_child == nullptr) {
    after = nullptr;
  } else if (!is_handle(position, TVI_LAST) && Live(position) != nullptr && position->parent == parent) {
    after = position;
  }
  auto* node = new duTreeListNode;
  node->level = parent->level + 1;
  link_after(node, parent, after);
  nodes_.insert(node);
  // The parent's in_view already covers all ancestors above it, so no walk up is needed. The root
  // has no row and is tested by itself.
  const bool visible = parent == &root_ || (parent->in_view && parent->expanded != 0);
  if (visible) {
    // Right after the previous sibling's last visible row, or after the parent's row.
    duTreeListNode* before = after;
    while (before != nullptr && before->expanded != 0 && before->last_child != nullptr) before = before->last_child;
    if (before == nullptr && parent != &root_) before = parent;
    // With sibling A at row 3 and its visible children at 4 and 5, the loop stops at the last
    // child and the new row goes to 6. A first child goes right after its parent's row, and a
    // first top-level node to 0.
    const int at = before != nullptr ? IndexOfRow(before->row) + 1 : 0;
    node->row = InsertRow(at, template_name);
    node->in_view = node->row != nullptr;
  } else {
    node->row = CloneRow(template_name);
  }
  // The node was linked and registered before its row existed, so a failed clone undoes both
  // before the node is freed.
  if (node->row == nullptr) {
    unlink(node);
    nodes_.erase(node);
    delete node;
    return nullptr;
  }
  node_of_row_[node->row] = node;
  if (duTreeListItem* item = item_of(node)) {
    item->SetLevel(node->level);
    item->SetExpanded(1);
    item->SetShowCheckBox(1);
    item->SetNode(node);
    // Comes after the setters because the layout reads the level and the check box flag.
    item->UpdateLayout();
  }
  return node;
}

int duTreeListCtrl::DeleteNode(duTreeListNode* handle) {
  duTreeListNode* node = ParentOf(handle);
  if (node == nullptr) return 0;
  if (node == &root_) {
    // Rows leave the row order before FreeSubtree deletes them, so the list holds no pointer to a
    // deleted row.
    RemoveRowsAt(0, GetRowCount());
    while (root_.first_child != nullptr) {
      duTreeListNode* child = root_.first_child;
      unlink(child);
      FreeSubtree(child);
    }
  } else {
    if (node->in_view) {
      // The node's rows are contiguous: at row 4 with three visible descendants, rows 4 to 7 go, a
      // count of 4. A collapsed node takes out its own row only.
      const int count = 1 + (node->expanded != 0 ? static_cast<int>(VisibleDescendants(node).size()) : 0);
      RemoveRowsAt(IndexOfRow(node->row), count);
    }
    unlink(node);
    FreeSubtree(node);
  }
  // The control itself may be gone after the rows are deleted, so no member is touched before this
  // test.
  if (!is_live(this)) return 1;
  UpdateScrollBars();
  Relayout();
  return 1;
}

int duTreeListCtrl::IndexOfNode(duTreeListNode* node) {
  duTreeListNode* live = Live(node);
  return live != nullptr && live->in_view ? IndexOfRow(live->row) : -1;
}

duTreeListNode* duTreeListCtrl::GetNextNode(duTreeListNode* node) {
  duTreeListNode* live = ParentOf(node);
  return live != nullptr ? next_in(live, nullptr, true) : nullptr;
}

duTreeListNode* duTreeListCtrl::GetNextVisibleNode(duTreeListNode* node) {
  duTreeListNode* live = ParentOf(node);
  // The root is entered whatever its flag; a collapsed node's children are skipped.
  return live != nullptr ? next_in(live, nullptr, live == &root_ || live->expanded != 0) : nullptr;
}

void duTreeListCtrl::ExpandNode(duTreeListNode* handle, int expanded) {
  duTreeListNode* node = Live(handle);
  // A node without children keeps its flag, which starts at 1, so children added later show at
  // once.
  if (node == nullptr || node->first_child == nullptr || (node->expanded != 0) == (expanded != 0)) return;
  node->expanded = expanded != 0 ? 1 : 0;
  // For a node inside a collapsed branch only the flag changes; it takes effect when the ancestor
  // opens and VisibleDescendants reads it. Likewise, closing a node leaves the flags below it
  // alone, so reopening restores the same rows.
  if (node->in_view) {
    const int at = IndexOfRow(node->row) + 1;
    const std::vector<duTreeListNode*> descendants = VisibleDescendants(node);
    if (expanded != 0) {
      std::vector<duPlugin*> rows;
      rows.reserve(descendants.size());
      for (duTreeListNode* d : descendants) {
        rows.push_back(d->row);
        d->in_view = true;
      }
      InsertRowsAt(at, rows);
    } else {
      RemoveRowsAt(at, static_cast<int>(descendants.size()));
      for (duTreeListNode* d : descendants) d->in_view = false;
    }
  }
  UpdateScrollBars();
  Relayout();
  if (duTreeListItem* item = item_of(node)) item->SetExpanded(node->expanded);
  Plugin_Redraw(this, 1);
}

duTreeListNode* duTreeListCtrl::GetSelectedNode() {
  // Without a selection the lookup key is null, which is never in the map.
  auto it = node_of_row_.find(selected_row());
  return it != node_of_row_.end() ? it->second : nullptr;
}

int duTreeListCtrl::SelectNode(duTreeListNode* handle) {
  if (handle == &root_ || is_handle(handle, TVI_ROOT)) return 0;
  duTreeListNode* node = handle != nullptr ? Live(handle) : nullptr;
  // A null handle clears the selection, but a stale one is refused and leaves it as it was.
  if (handle != nullptr && node == nullptr) return 0;
  duPlugin* row = node != nullptr ? node->row : nullptr;
  if (row == selected_row()) return 0;
  if (row != nullptr) SetRowState(row, DU_STATE_OVER, true);
  // Changing the row's state may end the control's life, so this is tested before the old
  // selection is read.
  if (!is_live(this)) return 1;
  duPlugin* previous = selected_row();
  if (previous != nullptr) SetRowState(previous, DU_STATE_NORMAL, true);
  set_selected_row(row);
  return 1;
}

duPlugin* duTreeListCtrl::GetNodeRow(duTreeListNode* node) {
  duTreeListNode* live = Live(node);
  return live != nullptr ? live->row : nullptr;
}

int duTreeListCtrl::IsNodeExpanded(duTreeListNode* node) {
  duTreeListNode* live = ParentOf(node);
  return live != nullptr ? live->expanded : 0;
}

// A top-level node's parent is the root, not null; the root itself gives null.
duTreeListNode* duTreeListCtrl::GetNodeParent(duTreeListNode* node) {
  duTreeListNode* live = Live(node);
  return live != nullptr ? live->parent : nullptr;
}

duTreeListNode* duTreeListCtrl::GetNodeNextSibling(duTreeListNode* node) {
  duTreeListNode* live = Live(node);
  return live != nullptr ? live->next_sibling : nullptr;
}

duTreeListNode* duTreeListCtrl::GetNodeFirstChild(duTreeListNode* node) {
  duTreeListNode* live = ParentOf(node);
  return live != nullptr ? live->first_child : nullptr;
}

int duTreeListCtrl::CheckStateOf(duTreeListNode* node) {
  duTreeListItem* item = item_of(Live(node));
  return item != nullptr ? item->GetCheckState() : 0;
}

void duTreeListCtrl::SetItemCheck(duTreeListNode* node, int state) {
  if (duTreeListItem* item = item_of(node)) item->SetCheckState(state);
}

int duTreeListCtrl::StateOfChildren(const duTreeListNode* parent) {
  bool all_checked = true;
  bool all_unchecked = true;
  for (const duTreeListNode* c = parent->first_child; c != nullptr; c = c->next_sibling) {
    duTreeListItem* item = item_of(c);
    // A child without an item counts as unchecked. One child at 3 clears both flags, so mixed
    // carries upward. Both callers pass a parent with at least one child; an empty one would give
    // 2.
    const int state = item != nullptr ? item->GetCheckState() : 1;
    all_checked = all_checked && state == 2;
    all_unchecked = all_unchecked && state == 1;
  }
  return all_checked ? 2 : all_unchecked ? 1 : 3;
}

void duTreeListCtrl::SetNodeCheck(duTreeListNode* handle, int checked, int redraw) {
  duTreeListNode* node = Live(handle);
  if (node == nullptr) return;
  const int state = checked != 0 ? 2 : 1;
  SetItemCheck(node, state);
  for (duTreeListNode* at = node->first_child; at != nullptr; at = next_in(at, node, true)) SetItemCheck(at, state);
  // Nearest ancestor first, since each state is computed from the stored states of direct
  // children. Checking one of two unchecked siblings gives their parent 3, then the grandparent 3,
  // and the header 3 as well.
  for (duTreeListNode* up = node->parent; up != nullptr && up != &root_; up = up->parent) {
    SetItemCheck(up, StateOfChildren(up));
  }
  if (auto* header = dynamic_cast<duHeaderCtrl*>(GetPluginByName(GetHeaderCtrl()))) {
    header->SetCheckState(StateOfChildren(&root_));
    Plugin_Redraw(header, 1);
  }
  if (redraw != 0 && is_live(this)) Plugin_Redraw(this, 1);
}
