// The sort arrow of a header title, shared by the grid list window and the multi-grid host: after
// a header click every title of the level loses its "↑" and "↓" and the clicked one gets "↓"
// (ascending) or "↑" (descending) appended, within the title field.
#pragma once

#include "ui/windowbase/modules/list_grid.h"

namespace vexo::windowbase {

// Marks `column` of `level` as sorted with `ascending` (1) or descending (0); the title lengths
// follow. Nothing for a level or column out of range.
void list_mark_sorted_title(vexoListGrid& grid, int level, int column, int ascending);

}  // namespace vexo::windowbase
