// Helpers of the grid list tests: grids of both classes set up alike, the display order, and the
// structural invariants every operation keeps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/windowbase/modules/list_grid.h"
#include "ui/windowbase/modules/list_wnd.h"
#include "ui/windowbase/modules/list_windowless.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace wb_test {

// A grid of either class, without a window.
struct AnyGrid {
  std::unique_ptr<vexoListWnd> window;
  std::unique_ptr<List> windowless;

  static AnyGrid make(bool is_windowless) {
    AnyGrid g;
    if (is_windowless) g.windowless = std::make_unique<List>();
    else g.window = std::make_unique<vexoListWnd>();
    return g;
  }
  vexoListGrid& grid() { return window ? static_cast<vexoListGrid&>(*window) : *windowless; }
  vexoListGrid* operator->() { return &grid(); }
  int InsertItem(int position, int reserve) {
    return window ? window->InsertItem(position, reserve) : windowless->InsertItem(position, reserve);
  }
};

// Columns of the given capacities on one level: text columns titled "c<k>", 80 pixels wide.
inline void set_columns(vexoListGrid& g, const std::vector<int>& capacities, int levels = 1, int reserve = 32,
                        int grow = 256) {
  ASSERT_EQ(g.InitInstance(static_cast<int>(capacities.size()), levels, reserve, grow), 1);
  for (size_t c = 0; c < capacities.size(); ++c) {
    const std::u16string title = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + c));
    g.SetColumn(0, static_cast<int>(c), title.c_str(), 0xFFFFFF, 0, 80, capacities[c], TRUE, nullptr, 0,
                static_cast<int>(c), nullptr, 0);
  }
}

inline std::vector<int> display_order(const vexoListGrid& g) {
  return std::vector<int>(g._rowIndex, g._rowIndex + g._numRow);
}

// The display order is a permutation of the rows, every child sits under a parent row that
// comes before it with only its siblings in between, the fixed count matches the fixed rows,
// and the focus is a row or -1.
inline void expect_invariants(const vexoListGrid& g, const std::string& where) {
  std::vector<int> order = display_order(g);
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < g._numRow; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], i) << where << ": not a permutation";
  int fixed = 0;
  for (int p = 0; p < g._numRow; ++p) {
    const tagListDIndex* head = g.RowAt(p);
    fixed += head->indexType == __index_type_fixed__;
    if (head->indexType != __index_type_child__) continue;
    const tagListDIndex* parent = g.RowHead(head->parent);
    ASSERT_NE(parent, nullptr) << where << ": child at " << p << " without parent";
    EXPECT_EQ(parent->indexType, __index_type_parent__) << where << ": child at " << p;
    int q = p - 1;
    while (q >= 0 && g.RowAt(q)->indexType == __index_type_child__ && g.RowAt(q)->parent == head->parent) --q;
    ASSERT_GE(q, 0) << where << ": child at " << p << " first in order";
    EXPECT_EQ(g._rowIndex[q], +head->parent) << where << ": child at " << p << " not under its parent";
  }
  EXPECT_EQ(fixed, g._rowFixedBottom) << where;
  EXPECT_TRUE(g._rowFocus == -1 || (g._rowFocus >= 0 && g._rowFocus < g._numRow)) << where << ": focus " << g._rowFocus;
}

inline std::u16string text_at(const vexoListGrid& g, int row, int column) {
  const WCHAR* t = g.GetItemText(row, column);
  return t ? std::u16string(t) : std::u16string();
}

}  // namespace wb_test
