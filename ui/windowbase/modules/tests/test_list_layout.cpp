// The grid lists' column layout (fixed left columns, horizontal offset, hidden columns, a
// two-level header with merges), the column edges the window grid gives its tracker, the header
// background, and the window-less grid's own rules.
#include <gtest/gtest.h>

#include "ui/windowbase/modules/list_defaults.h"
#include "ui/windowbase/modules/tests/list_test_util.h"

namespace {

using wb_test::set_columns;

struct Edge {
  int left, right;
};

std::vector<Edge> edges(const vexoListGrid& g, int level) {
  std::vector<Edge> out;
  for (int c = 0; c < g._numColumn; ++c) out.push_back({g.Column(level, c)->left, g.Column(level, c)->right});
  return out;
}

bool operator==(const Edge& a, const Edge& b) { return a.left == b.left && a.right == b.right; }

std::vector<ListSizeTracker::SplitLine> lines(const vexoListGrid& g) {
  return std::vector<ListSizeTracker::SplitLine>(g._tracker.lines, g._tracker.lines + g._tracker.lineCount);
}

void set_widths(vexoListGrid& g, const std::vector<int>& widths) {
  for (size_t c = 0; c < widths.size(); ++c) g.SetColumnWide(static_cast<int>(c), widths[c], FALSE);
  g.RecalcLayout();
}

TEST(GridLayout, FixedLeftColumnsOffsetAndHiddenColumns) {
  vexoListWnd g;
  set_columns(g, {4, 4, 4, 4, 4});
  set_widths(g, {50, 50, 50, 50, 50});
  g._colFixedLeft = 2;
  g._colOffset = 1;
  g.ShowColumn(4, TRUE);
  g.RecalcLayout();
  EXPECT_EQ(edges(g, 0), (std::vector<Edge>{{0, 50}, {50, 100}, {0, 0}, {100, 150}, {0, 0}}));
  EXPECT_EQ(g.drawColumn[2], nullptr);
  EXPECT_EQ(g.drawColumn[3], g.Column(0, 3));
  EXPECT_EQ(g.drawColumn[4], nullptr);
  const std::vector<ListSizeTracker::SplitLine> expected = {
      {0, 0x10000, 50, 1, 50, 23}, {0, 0x10001, 100, 1, 100, 23}, {0, 0x10003, 150, 1, 150, 23}};
  EXPECT_EQ(lines(g), expected);
  EXPECT_EQ(g._tracker.fixedLineCount, 3);
  // Out-of-range index fields written by a caller are clamped where they are used.
  g._colFixedLeft = 99;
  g._colOffset = -4;
  g.RecalcLayout();
  EXPECT_EQ(+g.Column(0, 3)->right, 200);
  g._traceColumn = 0;
  g.RecalcLayout();
  EXPECT_EQ(g._tracker.lineCount, 0);
}

TEST(GridLayout, TwoLevelHeaderWithMergesRaisesTheLinesUnderMergedCells) {
  vexoListWnd g;
  set_columns(g, {4, 4, 4, 4}, 2);
  set_widths(g, {40, 50, 60, 70});
  ASSERT_EQ(g.ColumnMerge(0, 1, 1, 0), 1);  // columns 1-2 on level 0
  g.RecalcLayout();
  EXPECT_EQ(edges(g, 0), (std::vector<Edge>{{0, 40}, {40, 150}, {90, 0}, {150, 220}}));
  EXPECT_EQ(edges(g, 1), (std::vector<Edge>{{0, 40}, {40, 90}, {90, 150}, {150, 220}}));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g.drawColumn[c], g.Column(1, c)) << c;
  const std::vector<ListSizeTracker::SplitLine> expected = {
      {0, 0x10000, 40, 1, 40, 23},   {0, 0x10003, 220, 1, 220, 23}, {0, 0x10004, 40, 25, 40, 47},
      {0, 0x10005, 90, 25, 90, 47},  {0, 0x10006, 150, 1, 150, 47}, {0, 0x10007, 220, 25, 220, 47}};
  EXPECT_EQ(lines(g), expected);
  // A cell spanning both levels draws its column from the top level.
  ASSERT_EQ(g.ColumnMerge(0, 3, 0, 1), 1);
  g.RecalcLayout();
  EXPECT_EQ(g.drawColumn[3], g.Column(0, 3));
  EXPECT_EQ(+g.Column(1, 3)->right, 0);
  // A hidden column is laid out on no level.
  g.ShowColumn(0, TRUE);
  g.RecalcLayout();
  EXPECT_EQ(+g.Column(1, 0)->right, 0);
  EXPECT_EQ(g.drawColumn[0], nullptr);
  EXPECT_EQ(+g.Column(1, 1)->left, 0);
}

TEST(GridLayout, ListHasNoTrackerLinesAndIgnoresTheRedrawFlag) {
  List g;
  set_columns(g, {4, 4});
  EXPECT_EQ(g._tracker.capacity, 0);
  EXPECT_EQ(g._tracker.lineCount, 0);
  EXPECT_EQ(g._tracker.OnMouseMove(POINT{80, 5}), 0);
  EXPECT_EQ(g._tracker.OnLButtonDown(POINT{80, 5}), 0);
  g.SetColumnWide(0, 120, FALSE);  // always laid out again
  EXPECT_EQ(+g.Column(0, 1)->left, 120);
  g.SetColumnWide(5, 10, FALSE);
  EXPECT_EQ(+g.Column(0, 1)->left, 120);
}

TEST(GridLayout, HeaderBackgroundRunsFromTheFirstColourToTheSecond) {
  for (bool is_windowless : {false, true}) {
    wb_test::AnyGrid g = wb_test::AnyGrid::make(is_windowless);
    set_columns(g.grid(), {4, 4}, 2);
    g->width = 40;
    g->List_SetCutapartColor(0x0000FF, FALSE);
    g->List_SetTitleColor(0x102030, 0x506070, FALSE);
    int w = 0, h = 0;
    const std::vector<uint32_t> px = wb_test::pixels_of(g->_bmpTitle[0], &w, &h);
    ASSERT_TRUE(vexo::save_bitmap(g->_bmpTitle[0], wb_test::u16(wb_test::picture_dir() + "/list_header_" +
                                                                (is_windowless ? "windowless" : "window") + ".png")));
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 48);
    // The frame is the grid line colour for List, the first header colour for the window grid.
    const uint32_t frame = wb_test::rgb_of(is_windowless ? 0x0000FF : 0x102030);
    EXPECT_EQ(px[0], frame);
    EXPECT_EQ(px[static_cast<size_t>(47 * 40 + 39)], frame);
    EXPECT_EQ(px[static_cast<size_t>(1 * 40 + 5)], wb_test::rgb_of(0x102030));
    EXPECT_EQ(px[static_cast<size_t>(46 * 40 + 5)], wb_test::rgb_of(0x506070));
    // Heights below 1 are refused.
    g->List_SetColumnHeight(0, FALSE);
    g->List_SetDataHeight(0, FALSE);
    g->List_SetDataHeight(-3, TRUE);
    EXPECT_EQ(g->_heightTitle, 24);
    EXPECT_EQ(g->_heightData, 22);
  }
}

TEST(WindowlessGrid, HeightTitleAndGrowthRules) {
  List g;
  EXPECT_EQ(g.List_Create(0x12345, RECT{1, 2, 3, 4}, nullptr, 77), 1);
  set_columns(g, {8});
  for (int r = 0; r < 3; ++r) ASSERT_EQ(g.InsertItem(r, 0), 1);
  EXPECT_EQ(g.height, 24 * 2 + 22 * 3);  // 114
  for (int r = 2; r >= 0; --r) ASSERT_EQ(g.DeleteItem(r), 1);
  EXPECT_EQ(g.height, 114);
  EXPECT_EQ(g.ReMallocRow(0), 0);  // room left: nothing changes
  EXPECT_EQ(g._rowCapacity, 32);
  ASSERT_EQ(g.InsertItem(0, 0), 1);
  EXPECT_EQ(g.InsertItem(2, 0), 0);  // one past the end
  EXPECT_EQ(g.InsertItem(1, 0), 1);  // at the end: appends
  EXPECT_EQ(g._numRow, 2);
  g.SetListTitle(u"0123456789012345678901234");  // 25 characters
  EXPECT_EQ(std::u16string(g._listTitle), u"0123456789012345678");
  g.SetItemText(0, 0, 0x0000FF, 0x00FF00, u"a");
  g.SetItemText(0, 0, 0x0000FF, 0, u"b");
  EXPECT_EQ(+g.CellOf(0, 0)->backColor, 0x00FF00u);
}

TEST(WindowlessGrid, StartsFromItsOwnDefaultsWhichTheSettersNeverChange) {
  const tagListSharedObjects before = vexo::windowbase::list_shared_objects(true);
  vexoListWnd early;  // made before the defaults change: it keeps the old shared pen
  const HPEN old_pen = early._penBorder;
  vexoListWnd_Default_SetBorderColor(0x00FFFF);
  EXPECT_EQ(GetObjectType(old_pen), static_cast<DWORD>(OBJ_PEN));
  EXPECT_TRUE(vexo::windowbase::list_is_shared(old_pen));
  early.List_SetBorderColor(0x0A0B0C, FALSE);  // replaces it without deleting it
  EXPECT_EQ(GetObjectType(old_pen), static_cast<DWORD>(OBJ_PEN));
  vexoListWnd_Default_SetFont(u"宋体", 15);
  vexoListWnd window;
  List windowless;
  EXPECT_EQ(window._penBorder, vexo::windowbase::list_shared_objects(false).penBorder);
  EXPECT_EQ(windowless._penBorder, before.penBorder);
  EXPECT_EQ(windowless._fontData, before.fontData);
  EXPECT_NE(window._fontData, windowless._fontData);
  // A grid replaces a shared object without deleting it; its own one goes with it.
  window.List_SetBorderColor(0x010203, FALSE);
  EXPECT_EQ(GetObjectType(vexo::windowbase::list_shared_objects(false).penBorder), static_cast<DWORD>(OBJ_PEN));
  EXPECT_TRUE(vexo::windowbase::list_is_shared(before.penBorder));
  EXPECT_FALSE(vexo::windowbase::list_is_shared(window._penBorder));
  // The light scroll bar colours of style 1; other styles change nothing.
  window.List_SetScrollbarStyle(2);
  EXPECT_EQ(window._vScroll.arrowColor[0], 0xFAFAFAu);
  window.List_SetScrollbarStyle(1);
  for (const ListScrollBar* bar : {&window._hScroll, &window._vScroll}) {
    EXPECT_EQ(bar->trackFrame[1], 0xE5E1E1u);  // RGB(225,225,229)
    EXPECT_EQ(bar->partFrame[2], 0xB8B3AFu);   // RGB(175,179,184)
    EXPECT_EQ(bar->partTo[0], 0xEFEEEEu);      // RGB(238,238,239)
    EXPECT_EQ(bar->arrowColor[1], 0x8C7268u);  // RGB(104,114,140)
  }
}

}  // namespace

namespace {

class GridWindow : public wb_test::ScreenTest {};

TEST_F(GridWindow, ListCreateMakesAChildTheGridRedrawsAndItsDestructorDestroys) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"GridWindowParent";
  RegisterClassW(&wc);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"GridWindowParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  HWND child = nullptr;
  {
    vexoListWnd grid;
    ASSERT_TRUE(grid.List_Create(WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 0x8801));
    child = grid.m_hWnd;
    EXPECT_EQ(GetParent(child), parent.m_hWnd);
    EXPECT_EQ(grid.GetDlgCtrlID(), 0x8801);
    EXPECT_EQ(grid.InitInstance(2, 1, 32, 256), 1);
    EXPECT_EQ(grid._vScroll.owner, child);
    EXPECT_EQ(grid._hScroll.owner, child);
    vexo::testing::run_until_idle();
    ValidateRect(child, nullptr);
    grid.List_SetBkColor(1, 2, TRUE);
    RECT dirty{};
    EXPECT_TRUE(GetUpdateRect(child, &dirty, FALSE));
  }
  EXPECT_FALSE(IsWindow(child));
}

}  // namespace
