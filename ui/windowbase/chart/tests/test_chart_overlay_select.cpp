// Overlay hit regions and selection in a headless candlestick pane: the bodies of an overlay's
// drawn candles can be picked, gaps and undrawn overlays cannot, the notices of picking and
// dropping an overlay, and the dots of a picked overlay.
#include <functional>

#include "ui/windowbase/chart/tests/pane_window_fixture.h"
#include "ui/windowbase/chart/tests/tool_test_util.h"

namespace {

using chart_test::memory_pixel;

constexpr int kBars = 200;
constexpr uint32_t kWhite = 0xFFFFFF;

class ChartOverlaySelect : public chart_test::PaneWindowTest {
 protected:
  // Two overlays over 200 daily bars, 2.5 pixels apart: overlay 0 rises from 100 with hollow
  // bodies, overlay 1 stays near 255 with filled ones; bars 40 to 44 of overlay 0 are gaps.
  void SetUp() override {
    PaneWindowTest::SetUp();
    create(pane_, 0, 0, 600, 400);
    chart_test::tool_pane(pane_);
    pane_.m_paneKind = vexoChartBase::kCandlePane;
    pane_.m_barWidth = 2;
    pane_.m_barSpacing = 0.5;
    pane_.m_priceDecimals = 0;
    show_both();
    repaint();
    settle();
  }
  void show_both() {
    pane_.m_paneKind = vexoChartBase::kCandlePane;
    pane_.m_overlaySlots[1].shown = 1;
    ASSERT_EQ(pane_.AllocLineValues(0, kBars, 2, 2), 1);
    fill_bars();
    pane_._numData = kBars;
  }
  void fill_bars() {
    for (int i = 0; i < kBars; ++i) {
      if (i < 40 || i > 44) set_bar(0, i, 1000 + 5 * i, 1040 + 5 * i);
      set_bar(1, i, 2600, 2500);
    }
  }
  // Prices carry one more decimal digit in overlay bars.
  void set_bar(int slot, int i, int open, int close) {
    tagHistoryData& bar = pane_.m_overlayDaily[slot][i];
    bar.date = 20240101 + i;
    bar.open = open;
    bar.close = close;
    bar.high = std::max(open, close) + 20;
    bar.low = std::min(open, close) - 20;
  }
  void repaint() {
    InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
    pump();
  }
  // The middle of bar i's body, worked out from the pane's geometry.
  POINT body_of(int slot, int i) const {
    const tagHistoryData& bar = pane_.m_overlayDaily[slot][i];
    const int x = static_cast<int>(pane_.m_marginLeft + 0.5 + 1 + i * 2.5);
    const int y1 = pane_.ValueToPixel(bar.open / 10.0, 0, 1);
    const int y2 = pane_.ValueToPixel(bar.close / 10.0, 0, 1);
    return {x, (y1 + y2) / 2};
  }
  // Where bar 42 of overlay 0 would stand, level with its neighbour bar 39.
  POINT gap() const { return {body_of(0, 42).x, body_of(0, 39).y}; }
  void click(POINT p) { vexo::testing::inject_click(p.x + 100, p.y + 100); }

  vexoChartBase pane_;
};

TEST_F(ChartOverlaySelect, PickingAndDroppingAnOverlayIsReportedOncePerChange) {
  const WPARAM self = reinterpret_cast<WPARAM>(pane_.m_hWnd);
  const LPARAM none = -1;
  struct Step {
    POINT at;
    std::vector<chart_test::Notice> notices;
    int selected0, selected1;
  };
  const Step steps[] = {
      {body_of(0, 100), {{WM_VEXO_PANE_LINE2_HOVER, self, 0}}, 1, 0},
      {body_of(0, 150), {}, 1, 0},  // the same overlay again
      {body_of(1, 20), {{WM_VEXO_PANE_LINE2_HOVER, self, 1}}, 0, 1},
      {{300, 30}, {{WM_VEXO_PANE_LINE2_HOVER, self, none}}, 0, 0},
      {{300, 30}, {}, 0, 0},
      {gap(), {}, 0, 0},
  };
  for (size_t n = 0; n < std::size(steps); ++n) {
    click(steps[n].at);
    EXPECT_EQ(line_notices(), steps[n].notices) << "step " << n;
    EXPECT_EQ(pane_.m_overlaySlots[0].selected, steps[n].selected0) << "step " << n;
    EXPECT_EQ(pane_.m_overlaySlots[1].selected, steps[n].selected1) << "step " << n;
  }
}

TEST_F(ChartOverlaySelect, HitPointsStandAtTheMiddleOfEachDrawnBar) {
  const tagLineSlot& slot = pane_.m_overlaySlots[0];
  // Bars 40 to 44 are not drawn, so point 40 is bar 45's.
  for (int point : {0, 39, 40, 194}) {
    const int bar = point < 40 ? point : point + 5;
    const tagHistoryData& b = pane_.m_overlayDaily[0][bar];
    const int yHigh = pane_.ValueToPixel(b.high / 10.0, 0, 1);
    const int yLow = pane_.ValueToPixel(b.low / 10.0, 0, 1);
    EXPECT_EQ(slot.hitPoints[point].x, body_of(0, bar).x) << "point " << point;
    EXPECT_EQ(slot.hitPoints[point].y, (yHigh + yLow) / 2) << "point " << point;
  }
  for (int bar : {0, 39, 45, 199}) EXPECT_EQ(pane_.HoverLineAt(body_of(0, bar)), 1) << "bar " << bar;
  EXPECT_EQ(pane_.HoverLineAt(gap()), 0);
}

TEST_F(ChartOverlaySelect, PickedOverlayIsDottedEveryTenthOfItsBars) {
  click(body_of(1, 100));
  pump();
  vexo::testing::save_window_png(owner_, wb_test::u16(wb_test::picture_dir() + "/chart_overlay_picked.png"));
  const tagLineSlot& slot = pane_.m_overlaySlots[1];
  for (int j = 1; j <= 181; j += 20) EXPECT_EQ(memory_pixel(pane_, slot.hitPoints[j]), kWhite) << "point " << j;
  for (int j : {11, 191, 199}) EXPECT_NE(memory_pixel(pane_, slot.hitPoints[j]), kWhite) << "point " << j;
  for (int j : {1, 21}) EXPECT_NE(memory_pixel(pane_, pane_.m_overlaySlots[0].hitPoints[j]), kWhite) << "overlay 0, point " << j;
  pane_.ResetLineSlot(1, true);
  repaint();
  EXPECT_NE(memory_pixel(pane_, slot.hitPoints[21]), kWhite);
}

TEST_F(ChartOverlaySelect, OverlaysThatAreNotDrawnCannotBePicked) {
  const POINT on1 = body_of(1, 100);
  const POINT on0 = body_of(0, 100);
  ASSERT_EQ(pane_.HoverLineAt(on1), 1);
  struct Case {
    const char* what;
    std::function<void()> change;  // after which the pane paints again
    int hover0, hover1;
  };
  const Case cases[] = {
      {"overlay 1 hidden", [&] { pane_.m_overlaySlots[1].shown = 0; }, 1, 0},
      {"one overlay left", [&] {
         ASSERT_EQ(pane_.AllocLineValues(0, kBars, 1, 2), 1);
         fill_bars();
       }, 1, 0},
      {"OHLC bars", [&] { pane_.m_paneKind = vexoChartBase::kOhlcPane; }, 0, 0},
      {"a close line", [&] { pane_.m_paneKind = vexoChartBase::kCloseLinePane; }, 0, 0},
  };
  for (const Case& c : cases) {
    show_both();
    repaint();
    c.change();
    repaint();
    EXPECT_EQ(pane_.HoverLineAt(on0), c.hover0) << c.what;
    EXPECT_EQ(pane_.HoverLineAt(on1), c.hover1) << c.what;
    EXPECT_EQ(pane_.SelectLineAt(on1), c.hover1) << c.what;
  }
}

}  // namespace
