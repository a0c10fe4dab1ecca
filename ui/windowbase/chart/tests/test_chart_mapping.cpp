// Mapping between values, bar positions and pixels on a 600 x 400 pane with the default margins
// (plot 60 .. 550 wide, T = 6, B = 386, H = 380).
#include <climits>

#include "ui/windowbase/chart/tests/chart_test_util.h"

namespace {

class ChartMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_test::size_pane(pane_, 600, 400);
    pane_.SetZoomLevel(600, 0);
    pane_.m_minValue = 10;
    pane_.m_maxValue = 20;
  }
  vexoChartBase pane_;
};

TEST_F(ChartMapping, ValueToPixel) {
  struct Case {
    double value;
    int clamp;
    int y;
  };
  const Case cases[] = {
      {20, 1, 7},      // maximum: T + 1 with clamp
      {20, 0, 6},      // T without
      {10, 1, 385},    // minimum: B - 1 with clamp
      {10, 0, 386},    // B without
      {15, 0, 196},    // 386 - 380 * 0.5
      {12.5, 1, 291},  // 386 - 95
      {1e300, 1, 7},   {-1e300, 1, 385},
      {1e300, 0, INT_MIN},  // beyond the int range: its end, no undefined conversion
      {-1e300, 0, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(pane_.ValueToPixel(c.value, 0, c.clamp), c.y) << c.value << " " << c.clamp;
  // A flat range: the middle of the pane's height with clamp, -1 without.
  pane_.m_maxValue = 10;
  EXPECT_EQ(pane_.ValueToPixel(10, 0, 1), 190);
  EXPECT_EQ(pane_.ValueToPixel(99, 0, 0), -1);
}

TEST_F(ChartMapping, PercentMode) {
  pane_.m_baseValue = 10;  // percentages 0 .. 100
  EXPECT_EQ(pane_.ValueToPixel(50, 1, 1), 196);
  EXPECT_EQ(pane_.ValueToPixel(-1, 1, 1), 385);  // below: B - 1
  EXPECT_EQ(pane_.ValueToPixel(101, 1, 1), 6);   // above: T
  // A zero base or a flat percentage range maps as a flat range, without dividing by zero.
  pane_.m_baseValue = 0;
  EXPECT_EQ(pane_.ValueToPixel(50, 1, 1), 190);
  EXPECT_EQ(pane_.ValueToPixel(50, 1, 0), -1);
  pane_.m_baseValue = 10;
  pane_.m_maxValue = pane_.m_minValue;
  EXPECT_EQ(pane_.ValueToPixel(0, 1, 1), 190);
}

TEST_F(ChartMapping, PixelToValue) {
  struct Case {
    int y;
    double top, bottom, value;
  };
  const Case cases[] = {
      {6, 0, 0, 20},      {196, 0, 0, 15},    {386, 0, 0, 10},    {5, 0, 0, 20},  {500, 0, 0, 10},
      {196, 300, 100, 200}, {6, 300, 100, 300}, {0, 300, 100, 300}, {386, 300, 100, 100},
      {291, 1.0005, 1.0, 12.5},  // closer than 0.001: the pane's own range
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(pane_.PixelToValue(c.y, c.top, c.bottom), c.value) << c.y;
  pane_.m_minValue = 30;  // minimum above maximum (a cleared pane): 0
  EXPECT_EQ(pane_.PixelToValue(100, 0, 0), 0.0);
}

TEST_F(ChartMapping, PointToBarPrice) {
  // Zoom 0: width 49, spacing 10, S = 59, C(0) = 60 + 10 + 24.5 = 94.5.
  pane_.m_nShowXOffset = 100;
  struct Case {
    int x;
    double bar;
  };
  const Case cases[] = {
      {295, 103},  // C(3) + 0.4 S = 295.1
      {59, 99},    // C(0) - 0.6 S = 59.1: -1 + offset
      {94, 100}, {123, 100}, {124, 101}, {64, 99}, {65, 99}, {66, 100},  // halves away from zero
  };
  for (const Case& c : cases) {
    POINT p{c.x, 196};
    double bar = 0, price = 0;
    EXPECT_EQ(pane_.PointToBarPrice(&p, &bar, &price), 1);
    EXPECT_EQ(bar, c.bar) << c.x;
    EXPECT_DOUBLE_EQ(price, 15);
  }
  // The time-proportional pane counts from the plot's left edge.
  pane_.m_paneKind = vexoChartBase::kTimePane;
  POINT p{60 + 59 * 2, 6};
  double bar = 0, price = 0;
  pane_.PointToBarPrice(&p, &bar, &price);
  EXPECT_EQ(bar, 102);
  EXPECT_DOUBLE_EQ(price, 20);
}

// A pane no taller than its margins and a zero bar step map without dividing by zero.
TEST_F(ChartMapping, DegenerateGeometry) {
  chart_test::size_pane(pane_, 40, 10);
  pane_.m_barWidth = 0;
  pane_.m_barSpacing = 0;
  POINT p{5, 5};
  double bar = -1, price = -1;
  pane_.PointToBarPrice(&p, &bar, &price);
  EXPECT_EQ(bar, 0);
  EXPECT_EQ(price, 10);
  pane_.ValueToPixel(15, 0, 1);
  pane_.PixelToValue(3, 0, 0);
}

}  // namespace
