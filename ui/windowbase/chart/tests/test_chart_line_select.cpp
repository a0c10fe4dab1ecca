// Value-line hit regions and selection in a headless pane: the notices of picking and dropping a
// line, the selection dots, hidden lines, and hit buffers that follow the bars they hold.
#include "ui/windowbase/chart/tests/pane_window_fixture.h"
#include "ui/windowbase/chart/tests/tool_test_util.h"

namespace {

using chart_test::memory_pixel;

using vexo::testing::Mouse;

// Drives one pane with a single rising line through injected clicks and checks which line notices
// its owner gets and what the pane's memory picture shows. Hit points and the hit region come out
// of a paint, so SetUp paints once before any test aims at the line, and a test that changes
// values or bar sizes must repaint before it reads the points again. Clicks take the whole input
// path, while HoverLineAt and SelectLineAt are also called directly.
class ChartLineSelect : public chart_test::PaneWindowTest {
 protected:
  // Line 0 rises from 50 to 249 over 200 bars, 2.5 pixels apart.
  void SetUp() override {
    PaneWindowTest::SetUp();
    create(pane_, 0, 0, 600, 400);
    chart_test::tool_pane(pane_);
    pane_.m_barWidth = 2;
    pane_.m_barSpacing = 0.5;
    pane_.m_drawTypes[0] = 0;
    ASSERT_EQ(pane_.AllocLineValues(1, 200, 0, 0), 1);
    for (int i = 0; i < 200; ++i) pane_.m_lineValues[0][i] = 50 + i;
    pane_.m_lineCount = 1;
    pane_._numData = 200;
    // The range equals the plot height under the default margins, so one value unit is one pixel:
    // bar 100, at value 150, lies 150 pixels above the plot's bottom.
    pane_.m_minValue = 0;
    pane_.m_maxValue = 380;
    repaint();
    settle();
  }
  void repaint() {
    InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
    pump();
  }
  // The index counts hit points, which matches the bar number only while every bar from 0 on has a
  // valid value.
  POINT on_line(int bar) const { return pane_.m_lineSlots[0].hitPoints[bar]; }
  // The pane's origin is at (100, 100) in injected coordinates, hence the offset.
  void click(POINT p) { vexo::testing::inject_click(p.x + 100, p.y + 100); }

  vexoChartBase pane_;
};

TEST_F(ChartLineSelect, PickingAndDroppingALineIsReportedOncePerChange) {
  const WPARAM self = reinterpret_cast<WPARAM>(pane_.m_hWnd);
  ASSERT_NE(pane_.m_lineSlots[0].hitRegion, nullptr);
  click(on_line(100));
  EXPECT_EQ(line_notices(), (std::vector<chart_test::Notice>{{WM_VEXO_PANE_LINE_HOVER, self, 0}}));
  EXPECT_EQ(pane_.m_lineSlots[0].selected, 1);
  click(on_line(120));
  EXPECT_TRUE(line_notices().empty()) << "the same line again";
  // Near x = 300 the line stands at about 145, some 200 pixels lower, so this click hits nothing
  // and drops the selection with index -1.
  click({300, 30});
  EXPECT_EQ(line_notices(), (std::vector<chart_test::Notice>{{WM_VEXO_PANE_LINE_HOVER, self, static_cast<LPARAM>(-1)}}));
  click({300, 30});
  EXPECT_TRUE(line_notices().empty());
}

TEST_F(ChartLineSelect, SelectedLineIsDottedEveryTenthOfItsBars) {
  click(on_line(100));
  pump();
  const uint32_t white = 0xFFFFFF;
  // 200 bars / 10 gives a step of 20, starting at point 1: 1, 21, ... 181. Points 11 and 191 lie
  // between or past the dots.
  for (int j = 1; j <= 181; j += 20) EXPECT_EQ(memory_pixel(pane_, on_line(j)), white) << "point " << j;
  for (int j : {11, 191, 199}) EXPECT_NE(memory_pixel(pane_, on_line(j)), white) << "point " << j;
  pane_.ResetLineSlot(0, false);
  repaint();
  EXPECT_NE(memory_pixel(pane_, on_line(21)), white);
}

TEST_F(ChartLineSelect, HiddenLineIsNeitherHoveredNorClicked) {
  const POINT p = on_line(100);
  EXPECT_EQ(pane_.HoverLineAt(p), 1);
  pane_.m_lineSlots[0].shown = 0;  // its region from the last paint is still there
  EXPECT_EQ(pane_.HoverLineAt(p), 0);
  click(p);
  EXPECT_TRUE(line_notices().empty());
  EXPECT_EQ(pane_.SelectLineAt(p), 0);
}

TEST_F(ChartLineSelect, HitPointsFollowMoreBarsThanTheBufferWasMadeFor) {
  // The buffer was made for 200 bars; the chart now shows 480 without sizing it again.
  pane_.m_dataCount = 20;
  ASSERT_EQ(pane_.AllocLineSlot(0, false), 1);
  EXPECT_EQ(pane_.m_lineSlots[0].hitCapacity, 240);
  pane_.m_barWidth = 0.8;
  pane_.m_barSpacing = 0.2;
  // 480 must stay within the arrays' m_capacity, which is larger than the 200 values asked for in
  // SetUp.
  for (int i = 0; i < 480; ++i) pane_.m_lineValues[0][i] = 50 + i % 200;
  pane_._numData = 480;
  repaint();
  EXPECT_GE(pane_.m_lineSlots[0].hitCapacity, 480);
  // Left edge + spacing + half a bar + 479 steps of 1.0 = 539.6, cut to 539.
  EXPECT_EQ(pane_.m_lineSlots[0].hitPoints[479].x, static_cast<int>(60 + 0.2 + 0.4 + 479 * 1.0));
  // Slots run from 0 to 14 for lines and, with the flag set, from 0 to 4 for overlays; the first
  // index past either end is refused with 0.
  EXPECT_EQ(pane_.AllocLineSlot(15, false), 0);
  EXPECT_EQ(pane_.AllocLineSlot(5, true), 0);
  EXPECT_EQ(pane_.AllocLineSlot(4, true), 1);
  EXPECT_EQ(pane_.m_overlaySlots[4].hitCapacity, 40);
}

TEST_F(ChartLineSelect, LineWithOnlyItsLastValueGetsAShortBand) {
  for (int i = 0; i < 199; ++i) pane_.m_lineValues[0][i] = chart_test::invalid();
  repaint();
  // Invalid bars take no hit point, so bar 199, the only valid one, is point 0. A second point 5
  // pixels right and down gives the region an extent.
  const POINT p = on_line(0);
  EXPECT_EQ(pane_.m_lineSlots[0].hitPoints[1].x, p.x + 5);
  EXPECT_EQ(pane_.m_lineSlots[0].hitPoints[1].y, p.y + 5);
  EXPECT_EQ(pane_.HoverLineAt({p.x + 3, p.y + 3}), 1);
  EXPECT_EQ(pane_.HoverLineAt({p.x + 20, p.y + 20}), 0);
}

}  // namespace
