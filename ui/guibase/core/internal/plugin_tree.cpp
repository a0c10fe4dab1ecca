#include "ui/guibase/core/internal/plugin_tree.h"

#include "ui/guibase/core/du_plugin.h"

namespace vexo::guibase {

void append_child(duPlugin* parent, duPlugin* child) {
  insert_child_after(parent, child, parent->GetLastChild());
}

void insert_child_after(duPlugin* parent, duPlugin* child, duPlugin* after) {
  duPlugin* next = after != nullptr ? after->GetNextSibling() : parent->GetFirstChild();
  child->SetParent(parent);
  child->SetPrevSibling(after);
  child->SetNextSibling(next);
  if (after != nullptr) {
    after->SetNextSibling(child);
  } else {
    parent->SetFirstChild(child);
  }
  if (next != nullptr) {
    next->SetPrevSibling(child);
  } else {
    parent->SetLastChild(child);
  }
}

void unlink_from_siblings(duPlugin* plugin) {
  duPlugin* parent = plugin->GetParent();
  duPlugin* prev = plugin->GetPrevSibling();
  duPlugin* next = plugin->GetNextSibling();
  if (prev != nullptr) prev->SetNextSibling(next);
  if (next != nullptr) next->SetPrevSibling(prev);
  if (parent != nullptr) {
    if (parent->GetFirstChild() == plugin) parent->SetFirstChild(next);
    if (parent->GetLastChild() == plugin) parent->SetLastChild(prev);
  }
  plugin->SetPrevSibling(nullptr);
  plugin->SetNextSibling(nullptr);
}

std::vector<duPlugin*> subtree_breadth_first(duPlugin* root) {
  std::vector<duPlugin*> out;
  if (root == nullptr) return out;
  out.push_back(root);
  for (size_t i = 0; i < out.size(); ++i) {
    for (duPlugin* child = out[i]->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      out.push_back(child);
    }
  }
  return out;
}

bool in_subtree(duPlugin* root, duPlugin* plugin) {
  for (duPlugin* p = plugin; p != nullptr; p = p->GetParent()) {
    if (p == root) return true;
  }
  return false;
}

}  // namespace vexo::guibase
