// Sibling links of the tree control's items and the tree list's nodes, which share the field
// names parent, first_child, last_child, prev_sibling and next_sibling. Links only: nothing is
// allocated or freed here. Walks are iterative.
#pragma once

#include <type_traits>

namespace vexo::guibase {

// Links `node` (linked to nothing) under `parent` after `after` (a child of `parent`), or first
// when `after` is null.
template <class Node>
void link_after(Node* node, Node* parent, Node* after) {
  node->parent = parent;
  node->prev_sibling = after;
  node->next_sibling = after != nullptr ? after->next_sibling : parent->first_child;
  if (after != nullptr) {
    after->next_sibling = node;
  } else {
    parent->first_child = node;
  }
  if (node->next_sibling != nullptr) {
    node->next_sibling->prev_sibling = node;
  } else {
    parent->last_child = node;
  }
}

// Takes `node` out of its parent's children; its parent link stays.
template <class Node>
void unlink(Node* node) {
  Node* parent = node->parent;
  if (node->prev_sibling != nullptr) {
    node->prev_sibling->next_sibling = node->next_sibling;
  } else {
    parent->first_child = node->next_sibling;
  }
  if (node->next_sibling != nullptr) {
    node->next_sibling->prev_sibling = node->prev_sibling;
  } else {
    parent->last_child = node->prev_sibling;
  }
  node->prev_sibling = node->next_sibling = nullptr;
}

// The next node in pre-order inside the subtree of `top` (null: the whole tree), entering the
// node's children when `enter`; null after the last.
template <class Node>
Node* next_in(Node* node, const std::type_identity_t<Node>* top, bool enter) {
  if (enter && node->first_child != nullptr) return node->first_child;
  for (Node* at = node; at != nullptr && at != top; at = at->parent) {
    if (at->next_sibling != nullptr) return at->next_sibling;
  }
  return nullptr;
}

}  // namespace vexo::guibase
