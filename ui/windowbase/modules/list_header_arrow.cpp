// The sort arrow of a header title.
#include "ui/windowbase/modules/list_header_arrow.h"

#include <string>

namespace vexo::windowbase {

// Strips both arrows from every title of the level and appends one to the clicked column, so
// repeated sorts do not pile arrows up.
void list_mark_sorted_title(vexoListGrid& grid, int level, int column, int ascending) {
  if (!grid.Column(level, column) || level >= grid._numLevel) return;
  for (int c = 0; c < grid._numColumn; ++c) {
    tagListColumn& rec = grid.columns[level][c];
    std::u16string title = list_title(rec);
    std::erase(title, u'↑');
    std::erase(title, u'↓');
    if (c == column) {
      // Two units below the field size leave room for the arrow and a terminating zero.
      title.resize(std::min<size_t>(title.size(), kListTitleChars - 2));
      title += ascending ? u'↓' : u'↑';
    }
    list_set_title(rec, title);
    rec.titleLength = static_cast<int32_t>(title.size());
  }
}

}  // namespace vexo::windowbase
