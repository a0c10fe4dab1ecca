// Links of the element tree: siblings doubly linked, a parent's first and last child matching
// its child chain. These helpers change links only (no layers, names or painting).
#pragma once

#include <vector>

class duPlugin;

namespace vexo::guibase {

// Makes `child` (linked to nothing) the last child of `parent`.
void append_child(duPlugin* parent, duPlugin* child);
// Links `child` under `parent` after `after` (a child of `parent`), or as the first child when
// `after` is null.
void insert_child_after(duPlugin* parent, duPlugin* child, duPlugin* after);
// Takes the element out of its sibling chain; its parent's first or last child moves on when it
// was that child. The parent link stays.
void unlink_from_siblings(duPlugin* plugin);
// The subtree under `root` (root first), breadth-first, children first to last.
std::vector<duPlugin*> subtree_breadth_first(duPlugin* root);
// Whether `plugin` is `root` or lies under it.
bool in_subtree(duPlugin* root, duPlugin* plugin);

}  // namespace vexo::guibase
