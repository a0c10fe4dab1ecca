// The layout containers: where each rule places the children of the "layouts" window, and
// the placement again after a child is hidden, resized, or the rule's settings change.
#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "ui/guibase/core/du_grid_layout.h"
#include "ui/guibase/core/du_layout.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/element_test_util.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

namespace {

class LayoutContainers : public element_test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    hwnd_ = attach(u"layouts");
  }
  // The element's rectangle in window client coordinates.
  std::vector<LONG> rect(const char16_t* name) {
    RECT r{};
    Plugin_GetRect(element(hwnd_, name), &r);
    return {r.left, r.top, r.right, r.bottom};
  }

  HWND hwnd_ = nullptr;
};

using guibase_test::Rect;

TEST_F(LayoutContainers, RulesPlaceTheChildren) {
  struct Case {
    const char16_t* name;
    Rect expected;
    const char* why;
  } cases[] = {
      // left to right, startx 5, xspace 3, 20 wide: lefts 5, 28, 51; tops their own
      {u"lr1", {5, 2, 25, 12}, "startx"},
      {u"lr2", {28, 0, 48, 10}, "previous right + xspace"},
      {u"lr3", {51, 0, 71, 10}, ""},
      // equal widths of 100: 34, 33, 33
      {u"eq1", {0, 40, 34, 50}, "the first takes the rest pixel"},
      {u"eq2", {34, 40, 67, 50}, ""},
      {u"eq3", {67, 40, 100, 50}, ""},
      // right to left in (150, 0, 250, 30), startx 4, xspace 3
      {u"rl3", {231, 0, 246, 10}, "the last child's right edge 4 inside"},
      {u"rl2", {218, 0, 228, 10}, ""},
      {u"rl1", {195, 0, 215, 10}, ""},
      // top to bottom from (150, 40), starty 2, yspace 1
      {u"tb1", {150, 42, 160, 52}, ""},
      {u"tb2", {150, 53, 160, 73}, ""},
      // bottom to top in (210, 40, 260, 140)
      {u"bt2", {210, 118, 220, 138}, ""},
      {u"bt1", {210, 107, 220, 117}, ""},
      // equal heights of 50, starty 1, yspace 2: 45 / 3
      {u"eh1", {270, 41, 280, 56}, ""},
      {u"eh2", {270, 58, 280, 73}, ""},
      {u"eh3", {270, 75, 280, 90}, ""},
      // flow in (0, 80, 100, 200), startx 2, starty 3, xspace 4, yspace 5
      {u"f1", {2, 83, 42, 93}, ""},
      {u"f2", {46, 83, 86, 103}, ""},
      {u"f3", {2, 108, 42, 118}, "wraps under the tallest of the row + yspace"},
      {u"f4", {46, 108, 76, 116}, ""},
      {u"f5", {2, 123, 92, 133}, "wraps again"},
      // grid of 4 cells, 3 children, 120 wide: the first 110 wide on its own row, then 0 and 60
      {u"g1", {150, 150, 260, 170}, ""},
      {u"g2", {150, 175, 200, 195}, ""},
      {u"g3", {210, 175, 260, 195}, ""},
      // more children than maxcount: left as the template placed them
      {u"o1", {287, 158, 337, 178}, ""},
      {u"o3", {291, 210, 341, 230}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rect(c.name), c.expected) << vexo::u16_to_utf8(c.name).value() << " " << c.why;
}

TEST_F(LayoutContainers, HidingAChildMovesTheOthersUp) {
  ASSERT_EQ(Plugin_SetVisible(element(hwnd_, u"lr2"), 0), 1);
  EXPECT_EQ(rect(u"lr3"), (Rect{28, 0, 48, 10}));
  EXPECT_EQ(rect(u"lr2"), (Rect{28, 0, 48, 10})) << "a hidden child keeps its place";
  ASSERT_EQ(Plugin_SetVisible(element(hwnd_, u"eq1"), 0), 1);
  EXPECT_EQ(rect(u"eq2"), (Rect{0, 40, 50, 50}));
  EXPECT_EQ(rect(u"eq3"), (Rect{50, 40, 100, 50}));
  ASSERT_EQ(Plugin_SetVisible(element(hwnd_, u"f2"), 0), 1);
  EXPECT_EQ(rect(u"f3"), (Rect{46, 83, 86, 93})) << "now fits the first row";
}

TEST_F(LayoutContainers, AChildsNewSizeReplacesItsSiblings) {
  duPlugin* lr1 = element(hwnd_, u"lr1");
  lr1->SetWidth(30);
  EXPECT_EQ(Plugin_Resize(lr1, nullptr), 1);
  EXPECT_EQ(rect(u"lr2"), (Rect{38, 0, 58, 10}));
  EXPECT_EQ(Plugin_Resize(lr1, nullptr), 0) << "unchanged";
}

TEST_F(LayoutContainers, SettersStoreAndRelayoutApplies) {
  auto* lr = static_cast<duLayout*>(element(hwnd_, u"lr"));
  EXPECT_EQ(lr->GetLayoutType(), DU_LAYOUT_LEFTTORIGHT);
  lr->SetStartX(10);
  lr->SetXSpace(0);
  EXPECT_EQ(rect(u"lr2"), (Rect{28, 0, 48, 10})) << "setters only store";
  lr->Relayout();
  EXPECT_EQ(rect(u"lr1"), (Rect{10, 2, 30, 12}));
  EXPECT_EQ(rect(u"lr2"), (Rect{30, 0, 50, 10}));
  lr->SetLayoutType(DU_LAYOUT_NONE);
  element(hwnd_, u"lr2")->SetLeft(70);
  lr->Relayout();
  EXPECT_EQ(rect(u"lr2"), (Rect{30, 0, 50, 10})) << "rule 0: Relayout does nothing";
  lr->Resize(nullptr);
  EXPECT_EQ(rect(u"lr2"), (Rect{70, 0, 90, 10})) << "rule 0: each child by its own anchors";
  EXPECT_EQ(vexo::u16_to_utf8(lr->GetType()).value(), "duLayout");

  auto* grid = static_cast<duGridLayout*>(element(hwnd_, u"grid"));
  EXPECT_EQ(vexo::u16_to_utf8(grid->GetType()).value(), "duPlugin");
  EXPECT_EQ(grid->GetMaxCount(), 4);
  grid->SetItemWidth(30);
  grid->SetXSpace(5);
  grid->Arrange();
  EXPECT_EQ(rect(u"g1"), (Rect{150, 150, 215, 170}));
  EXPECT_EQ(rect(u"g2"), (Rect{150, 175, 200, 195})) << "cells keep their own width";
  EXPECT_EQ(rect(u"g3"), (Rect{185, 175, 235, 195}));
}

}  // namespace
