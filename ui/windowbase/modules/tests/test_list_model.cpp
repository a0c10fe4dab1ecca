// The grid lists' data model over both classes: row layout and growth, column insertion and
// deletion against a Python model, merges, parent and child rows, fixed rows, deletes and
// inserts in the middle, and random operation sequences that keep the structure sound.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "ui/windowbase/modules/tests/list_test_util.h"

namespace {

using wb_test::AnyGrid;
using wb_test::display_order;
using wb_test::expect_invariants;
using wb_test::set_columns;
using wb_test::text_at;

class GridModel : public ::testing::TestWithParam<bool> {
 protected:
  AnyGrid g = AnyGrid::make(GetParam());
};

INSTANTIATE_TEST_SUITE_P(BothClasses, GridModel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "List" : "vexoListWnd"; });

TEST_P(GridModel, RowSizeAndCellOffsetsFollowTheCapacities) {
  set_columns(g.grid(), {12, 20, 12});
  EXPECT_EQ(g->_rowSize, 387);
  EXPECT_EQ(+g->Column(0, 0)->cellOffset, 37);
  EXPECT_EQ(+g->Column(0, 1)->cellOffset, 143);
  EXPECT_EQ(+g->Column(0, 2)->cellOffset, 281);
  ASSERT_EQ(g.InsertItem(0, 0), 1);
  ASSERT_EQ(g.InsertItem(1, 0), 1);
  // Cell texts are 2-byte aligned for callers that read them as WCHARs.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(reinterpret_cast<uintptr_t>(g->GetItemText(r, c)) % 2, 0u);
  }
  // Once rows exist a capacity change would break every row: it is refused, the rest applies.
  g->SetItemText(1, 1, u"kept text");
  g->SetColumn(0, 1, u"new", 0, 0, 90, 40, FALSE, nullptr, 0, 0, nullptr, 0);
  EXPECT_EQ(+g->Column(0, 1)->capacityBytes, 40);  // still 20 characters
  EXPECT_EQ(g->_rowSize, 387);
  EXPECT_EQ(+g->Column(0, 1)->width, 90);
  EXPECT_EQ(text_at(g.grid(), 1, 1), u"kept text");
}

TEST(GridGrowth, WindowRaisesTheHintAndListTakesItAsItIs) {
  struct Case {
    bool windowless;
    int reserve, grow, hint;
    int first, second;  // capacities after the first and the second growth
  };
  const Case cases[] = {
      {false, 32, 256, 0, 756, 1012},     // hint 0 → 500: 500 + 256, then + 256
      {false, 1024, 256, 0, 1024, 1280},  // the reserve is already above the hint
      {false, 32, 256, 900, 1256, 1512},  // hint 900 → 1000
      {true, 32, 256, 0, 32, 288},        // List: the reserve, then + grow
      {true, 32, 256, 100, 356, 612},     // List: wanted 100 + grow
  };
  for (const Case& c : cases) {
    AnyGrid g = AnyGrid::make(c.windowless);
    set_columns(g.grid(), {4}, 1, c.reserve, c.grow);
    ASSERT_EQ(g.InsertItem(0, c.hint), 1);
    EXPECT_EQ(g->_rowCapacity, c.first) << c.windowless << " " << c.reserve << " " << c.hint;
    while (g->_numRow < c.first) ASSERT_EQ(g.InsertItem(g->_numRow, c.hint), 1);
    ASSERT_EQ(g.InsertItem(g->_numRow, c.hint), 1);
    EXPECT_EQ(g->_rowCapacity, c.second) << c.windowless << " " << c.reserve << " " << c.hint;
  }
}

TEST(GridGrowth, AGrowthThatCannotBeSizedFailsAndKeepsTheRows) {
  vexoListWnd g;
  set_columns(g, {8}, 1, 2, -5);  // a negative growth cannot make room
  ASSERT_EQ(g.InsertItem(0, 0), 1);
  while (g._numRow < g._rowCapacity) ASSERT_EQ(g.InsertItem(g._numRow, 0), 1);
  g.SetItemText(0, 0, u"kept");
  const int rows = g._numRow;
  EXPECT_EQ(g.InsertItem(rows, 0), 0);
  EXPECT_EQ(g._numRow, rows);
  EXPECT_EQ(text_at(g, 0, 0), u"kept");
  List big;
  set_columns(big, {4}, 1, 0x7FFFFFFF, 0);  // 2^31 rows of 112 bytes: past the buffer limit
  EXPECT_EQ(big.InsertItem(0, 0), 0);
  EXPECT_EQ(big._numRow, 0);
  EXPECT_EQ(big._rowCapacity, 0);
}

TEST_P(GridModel, InsertAndDeleteColumnKeepEveryCellAsAPythonModelDoes) {
  std::mt19937 rng(7);
  std::vector<int> caps = {6, 12, 3, 20};
  set_columns(g.grid(), caps);
  const int rows = 40;
  for (int r = 0; r < rows; ++r) ASSERT_EQ(g.InsertItem(r, 0), 1);
  std::ostringstream script;
  script << "import json,sys\nrows=" << rows << "\ncaps=" << "[6,12,3,20]\n";
  script << "cells=[[('r%dc%d'%(r,c)*4)[:caps[c]-1] for c in range(len(caps))] for r in range(rows)]\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 4; ++c) {
      std::string t;
      for (int k = 0; k < 4; ++k) t += "r" + std::to_string(r) + "c" + std::to_string(c);
      g->SetItemText(r, c, wb_test::u16(t).c_str());
    }
  }
  // The same sequence of column changes on both sides.
  for (int step = 0; step < 12; ++step) {
    const int count = g->_numColumn;
    if (step % 3 != 2 || count <= 1) {
      const int at = static_cast<int>(rng() % (count + 1));
      const int cap = 2 + static_cast<int>(rng() % 9);
      ASSERT_EQ(g->InsertColumn(at, cap), 1);
      const int r = step;
      g->SetItemText(r, at, wb_test::u16("new" + std::to_string(step)).c_str());
      script << "caps.insert(" << at << "," << cap << ")\n"
             << "for row in cells: row.insert(" << at << ",'')\n"
             << "cells[" << r << "][" << at << "]=('new" << step << "')[:" << cap << "-1]\n";
    } else {
      const int at = static_cast<int>(rng() % count);
      ASSERT_EQ(g->DeleteColumn(at), 1);
      script << "del caps[" << at << "]\nfor row in cells: del row[" << at << "]\n";
    }
  }
  script << "print(json.dumps({'caps':caps,'cells':cells}))\n";
  const std::string expected = wb_test::python(script.str());
  std::ostringstream got;
  got << "{\"caps\": [";
  for (int c = 0; c < g->_numColumn; ++c) got << (c ? ", " : "") << g->Column(0, c)->capacityBytes / 2;
  got << "], \"cells\": [";
  for (int r = 0; r < rows; ++r) {
    got << (r ? ", " : "") << "[";
    for (int c = 0; c < g->_numColumn; ++c) got << (c ? ", " : "") << "\"" << wb_test::utf8(text_at(g.grid(), r, c)) << "\"";
    got << "]";
  }
  got << "]}\n";
  EXPECT_EQ(got.str(), expected);
  EXPECT_EQ(g->InsertColumn(-1, 4), 0);
  EXPECT_EQ(g->InsertColumn(g->_numColumn + 1, 4), 0);
  EXPECT_EQ(g->InsertColumn(0, 0), 0);
  EXPECT_EQ(g->DeleteColumn(g->_numColumn), 0);
}

TEST_P(GridModel, HeaderMergesAreRefusedWhenTheyCannotHold) {
  set_columns(g.grid(), {4, 4, 4, 4});
  EXPECT_EQ(g->ColumnMerge(0, 0, 1, 0), 0);  // one level
  set_columns(g.grid(), {4, 4, 4, 4}, 3);
  struct Case {
    int level, column, span_columns, span_levels, result;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1},   // origin (0, 0) over columns 0-1, levels 0-1
      {0, 1, 1, 0, 0},   // origin covered
      {1, 1, 1, 0, 0},   // block reaches into the first merge
      {0, 2, -1, 0, 0},  // negative span
      {0, 2, 0, -2, 0},  // negative span
      {0, 3, 1, 0, 0},   // past the columns
      {1, 2, 0, 2, 0},   // past the levels
      {0, 2, 1, 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g->ColumnMerge(c.level, c.column, c.span_columns, c.span_levels), c.result)
        << c.level << "," << c.column << " " << c.span_columns << "," << c.span_levels;
  }
  EXPECT_EQ(+g->Column(1, 1)->coveredColumn, 1);
  EXPECT_EQ(+g->Column(1, 1)->coveredLevel, 1);
  EXPECT_EQ(+g->Column(2, 3)->coveredColumn, 1);
  EXPECT_EQ(+g->Column(2, 3)->coveredLevel, 2);
  EXPECT_EQ(g->ColumnUnMerge(0, 0), 1);
  EXPECT_EQ(+g->Column(1, 1)->coveredColumn, 0);
  EXPECT_EQ(+g->Column(2, 3)->coveredLevel, 2);  // the other merge stays
}

TEST_P(GridModel, DataMergesMarkRowsAndRefuseBadSpans) {
  set_columns(g.grid(), {4, 4, 4});
  for (int r = 0; r < 5; ++r) ASSERT_EQ(g.InsertItem(r, 0), 1);
  EXPECT_EQ(g->DataMerge(1, 0, -1, 1), 0);
  EXPECT_EQ(g->DataMerge(1, 0, 1, -1), 0);
  EXPECT_EQ(g->DataMerge(3, 0, 0, 2), 0);  // past the rows
  EXPECT_EQ(g->DataMerge(1, 2, 1, 0), 0);  // past the columns
  ASSERT_EQ(g->BindParentItem(4), 1);
  EXPECT_EQ(g->DataMerge(3, 0, 0, 1), 0);  // a parent row keeps its kind
  ASSERT_EQ(g->UnBindParentItem(4), 1);
  ASSERT_EQ(g->DataMerge(1, 0, 1, 2), 1);
  for (int r : {1, 2, 3}) EXPECT_EQ(g->RowHead(r)->indexType, __index_type_merged__) << r;
  EXPECT_EQ(+g->CellOf(3, 1)->coveredColumn, 1);
  EXPECT_EQ(+g->CellOf(3, 1)->coveredRow, 2);
  EXPECT_EQ(g->DataMerge(2, 1, 0, 0), 0);  // covered origin
  EXPECT_EQ(g->DataUnMerge(1, 0), 1);
  for (int r : {1, 2, 3}) EXPECT_EQ(g->RowHead(r)->indexType, __index_type_normal__) << r;
  EXPECT_EQ(+g->CellOf(3, 1)->coveredRow, 0);
  // Deleting a row of a merged block removes the merge: no mark points outside the rows.
  ASSERT_EQ(g->DataMerge(0, 1, 1, 2), 1);
  ASSERT_EQ(g->DataMerge(3, 0, 0, 1), 1);
  ASSERT_EQ(g->DeleteItem(0), 1);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(g->RowHead(r)->indexType, __index_type_normal__) << r;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(+g->CellOf(r, c)->coveredRow, 0) << r << "," << c;
  }
  EXPECT_EQ(+g->CellOf(2, 0)->mergeRows, 1);  // the block below moved up whole
  EXPECT_EQ(+g->CellOf(3, 0)->coveredRow, 1);
}

TEST_P(GridModel, ChildrenBindUnderTheirParent) {
  set_columns(g.grid(), {4});
  for (int r = 0; r < 6; ++r) ASSERT_EQ(g.InsertItem(r, 0), 1);
  EXPECT_EQ(g->BindParentItem(6), 0);
  ASSERT_EQ(g->BindParentItem(1), 1);
  EXPECT_EQ(g->BindParentItem(1), 1);  // a parent stays one
  EXPECT_EQ(g->BindChildItem(1, 1), 0);
  EXPECT_EQ(g->BindChildItem(2, 4), 0);  // not a parent
  ASSERT_EQ(g->BindChildItem(1, 4), 1);
  EXPECT_EQ(g->BindChildItem(1, 4), 0);  // already a child
  ASSERT_EQ(g->BindChildItem(1, 5), 1);
  EXPECT_EQ(display_order(g.grid()), (std::vector<int>{0, 1, 5, 4, 2, 3}));  // the later child first
  EXPECT_EQ(g->RowHead(5)->hidden, 2);                                    // collapsed parent
  EXPECT_EQ(g->_numShowRow, 4);
  EXPECT_EQ(g->BindParentItem(2), 0);  // a child cannot be a parent (display position 2 is row 5)
  expect_invariants(g.grid(), "bound");
  ASSERT_EQ(g->UnbindChildItem(5), 1);
  EXPECT_EQ(display_order(g.grid()), (std::vector<int>{0, 1, 4, 2, 3, 5}));
  EXPECT_EQ(g->UnbindChildItem(5), 0);
  ASSERT_EQ(g->UnBindParentItem(1), 1);
  EXPECT_EQ(g->RowHead(4)->indexType, __index_type_normal__);
  EXPECT_EQ(g->_numShowRow, 6);
  expect_invariants(g.grid(), "unbound");
}

TEST_P(GridModel, FixedRowsAreTheLastRowsAndTheSortLeavesThem) {
  set_columns(g.grid(), {8});
  g->SetColumnSortCallBack(0, 0, vexoListWnd_SortByString);
  const char16_t* texts[] = {u"e", u"d", u"c", u"b", u"a"};
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(g.InsertItem(r, 0), 1);
    g->SetItemText(r, 0, texts[r]);
  }
  g->SetFixedRowBottom(-1);
  g->SetFixedRowBottom(6);
  EXPECT_EQ(g->_rowFixedBottom, 0);
  g->SetFixedRowBottom(2);
  EXPECT_EQ(g->_rowFixedBottom, 2);
  EXPECT_EQ(g->RowHead(4)->indexType, __index_type_fixed__);
  EXPECT_EQ(g->RowHead(3)->indexType, __index_type_fixed__);
  g->OnSort(0, 0, vexoListWnd_SortByString, TRUE);
  std::u16string shown;
  for (int p = 0; p < 5; ++p) shown += text_at(g.grid(), p, 0);
  EXPECT_EQ(shown, u"cdeba");
  EXPECT_EQ(g->_numShowRow, 3);
  expect_invariants(g.grid(), "fixed");
}

TEST_P(GridModel, DeletesRenumberTheOrderAndTheFocusFollowsItsRow) {
  set_columns(g.grid(), {8});
  g->SetColumnSortCallBack(0, 0, vexoListWnd_SortByString);
  const char16_t* texts[] = {u"d", u"b", u"e", u"a", u"c"};
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(g.InsertItem(r, 0), 1);
    g->SetItemText(r, 0, texts[r]);
  }
  // A display order that is not the identity: parent "b" with child "a".
  ASSERT_EQ(g->BindParentItem(1), 1);
  ASSERT_EQ(g->BindChildItem(1, 3), 1);  // order: d b a e c
  g->_rowFocus = 4;                       // "c"
  ASSERT_EQ(g->DeleteItem(2), 1);         // "e"
  std::u16string shown;
  for (int p = 0; p < g->_numRow; ++p) shown += text_at(g.grid(), p, 0);
  EXPECT_EQ(shown, u"dbac");
  EXPECT_EQ(text_at(g.grid(), g->_rowFocus, 0), u"c");
  ASSERT_EQ(g->DeleteItem(3), 1);  // "c", the focus row
  EXPECT_EQ(g->_rowFocus, -1);
  ASSERT_EQ(g->DeleteItem(1), 1);  // the parent: its child becomes a normal row
  EXPECT_EQ(g->RowHead(1)->indexType, __index_type_normal__);
  EXPECT_EQ(g->DeleteItem(2), 0);
  expect_invariants(g.grid(), "after deletes");
  g->_rowFocus = 99;  // a caller's value out of range is taken as no focus
  g->OnSort(0, 0, vexoListWnd_SortByString, TRUE);
  EXPECT_EQ(g->_rowFocus, -1);
  // An insert in the middle keeps every entry on its row.
  ASSERT_EQ(g.InsertItem(1, 0), 1);
  g->SetItemText(1, 0, u"new");
  shown.clear();
  for (int p = 0; p < g->_numRow; ++p) shown += text_at(g.grid(), p, 0) + u" ";
  EXPECT_EQ(shown, u"a new d ");  // sorted by the line above
}

TEST(GridModelWindow, DeleteFromIndexKeepsTheFirstRows) {
  vexoListWnd g;
  set_columns(g, {8});
  for (int r = 0; r < 6; ++r) ASSERT_EQ(g.InsertItem(r, 0), 1);
  ASSERT_EQ(g.BindParentItem(0), 1);
  ASSERT_EQ(g.BindChildItem(0, 5), 1);  // order 0 5 1 2 3 4
  g._rowFocus = 2;                       // row 1
  g.DeleteItemFromIndex(3);
  EXPECT_EQ(display_order(g), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(g._rowFocus, 1);
  expect_invariants(g, "kept 3");
  g.DeleteItemFromIndex(0);
  EXPECT_EQ(g._numRow, 0);
  EXPECT_EQ(g._rowFocus, -1);
}

// Random sequences of every structural operation keep the display order a permutation, children
// under their parents and the focus on a row.
TEST_P(GridModel, RandomOperationSequencesKeepTheStructure) {
  set_columns(g.grid(), {6, 6});
  g->SetColumnSortCallBack(0, 0, vexoListWnd_SortByString);
  g->SetColumnSortCallBack(0, 1, vexoListWnd_SortByLong);
  std::mt19937 rng(GetParam() ? 11 : 12);
  auto pick = [&](int n) { return n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0; };
  for (int step = 0; step < 3000; ++step) {
    const int n = g->_numRow;
    switch (rng() % 11) {
      case 0:
      case 1: {
        const int p = pick(n + 1);
        if (g.InsertItem(p, 0)) {
          g->SetItemText(std::min(p, g->_numRow - 1), 0, wb_test::u16(std::to_string(rng() % 50)).c_str());
          g->SetItemText(std::min(p, g->_numRow - 1), 1, wb_test::u16(std::to_string(rng() % 7)).c_str());
        }
        break;
      }
      case 2: g->DeleteItem(pick(n + 1) - 1); break;
      case 3: g->BindParentItem(pick(n)); break;
      case 4: g->BindChildItem(pick(n), pick(n)); break;
      case 5: g->UnbindChildItem(pick(n)); break;
      case 6: g->UnBindParentItem(pick(n)); break;
      case 7: g->SetFixedRowBottom(pick(4) - 1); break;
      case 8: g->OnSort(pick(2), 0, pick(2) ? vexoListWnd_SortByString : vexoListWnd_SortByLong, pick(2)); break;
      case 9: g->OnDoChoose(0, 0, vexoListWnd_ChooseSimple); if (pick(3) == 0) g->OnChoose(0, 0); break;
      case 10:
        g->_rowFocus = pick(n + 1) - 1;
        if (pick(5) == 0) g->ResetDrawdata();
        if (pick(9) == 0 && g.window) g.window->DeleteItemFromIndex(pick(n + 1));
        break;
    }
    expect_invariants(g.grid(), "step " + std::to_string(step));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

namespace {

// Rows 0 … 9 with texts "9" … "0"; rows 2 and 5 filtered out, row 7 a collapsed parent's child.
class GridOffsets : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    set_columns(g.grid(), {4});
    for (int r = 0; r < 10; ++r) {
      ASSERT_EQ(g.InsertItem(r, 0), 1);
      g->SetItemText(r, 0, wb_test::u16(std::to_string(9 - r)).c_str());
    }
    g->ShowRow(2, TRUE);
    g->ShowRow(5, TRUE);
    ASSERT_EQ(g->BindParentItem(6), 1);
    ASSERT_EQ(g->BindChildItem(6, 7), 1);
  }
  AnyGrid g = AnyGrid::make(GetParam());
};

INSTANTIATE_TEST_SUITE_P(BothClasses, GridOffsets, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "List" : "vexoListWnd"; });

TEST_P(GridOffsets, ShownRowsAreCountedAndFoundPastHiddenOnes) {
  EXPECT_EQ(g->_numShowRow, 7);
  EXPECT_EQ(g->GetRowOffset(0), 0);
  EXPECT_EQ(g->GetRowOffset(2), 3);  // position 2 is filtered out
  EXPECT_EQ(g->GetRowOffset(4), 6);
  EXPECT_EQ(g->GetRowOffset(5), 8);  // the collapsed child is skipped
  EXPECT_EQ(g->GetRowOffset(7), 10);
  struct Case {
    int position, direction, expected;
  };
  const Case cases[] = {{2, 1, 1}, {2, -1, 3}, {7, -1, 8}, {7, 0, 6}, {0, 1, 0}, {12, 1, 9}, {-3, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(g->FixRowOffset(c.position, c.direction), c.expected) << c.position << " " << c.direction;
  }
  g->ShowRow(0, TRUE);
  g->ShowRow(1, TRUE);
  EXPECT_EQ(g->FixRowOffset(2, 1), -1);
  EXPECT_EQ(g->IsRowShow(nullptr), 0);
  EXPECT_EQ(g->IsShowRow(2), 0);
  EXPECT_EQ(g->IsShowRow(3), 1);
}

TEST_P(GridOffsets, TheFocusRowBecomesTheLastFullyVisibleRow) {
  g->height = 24 + 22 * 4 + 10;  // four whole rows below the header
  struct Case {
    int row, focus, top;
  };
  const Case cases[] = {{2, 2, 0}, {3, 3, 0}, {6, 6, 3}, {-1, 9, 6}, {40, 9, 6}};
  for (const Case& c : cases) {
    if (g.window) g.window->SetCurIndex(c.row);
    else g.windowless->SetCurIndex(c.row);
    EXPECT_EQ(g->_rowFocus, c.focus) << c.row;
    EXPECT_EQ(g->_rowOffset, c.top) << c.row;
  }
}

TEST_P(GridOffsets, ResetDrawdataReappliesTheSavedSort) {
  g->SetColumnSortCallBack(0, 0, vexoListWnd_SortByLong);
  for (int r = 0; r < 10; ++r) g->SetItemText(r, 0, wb_test::u16(std::to_string(9 - r)).c_str());
  tagListColumn* rec = g->Column(0, 0);
  rec->sortState = 1;
  g->_sortColumn = 0;
  g->_sortLevel = 0;
  g->ResetDrawdata();
  std::u16string shown;
  for (int p = 0; p < 10; ++p) shown += text_at(g.grid(), p, 0);
  EXPECT_EQ(shown, u"0132456789");  // the child "2" stays under its parent "3"
  expect_invariants(g.grid(), "re-sorted");
  // A saved sort that names no record changes nothing.
  g->_sortColumn = 7;
  g->ResetDrawdata();
  shown.clear();
  for (int p = 0; p < 10; ++p) shown += text_at(g.grid(), p, 0);
  EXPECT_EQ(shown, u"0132456789");
}

}  // namespace
