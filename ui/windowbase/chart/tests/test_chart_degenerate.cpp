// Panes with field values a chart may leave behind: sizes below the margins, one position, a zero
// percent base, only invalid values, counts beyond the pane's tables. Each must paint without an
// AddressSanitizer or UndefinedBehaviorSanitizer report (the test program aborts on one).
#include "ui/windowbase/chart/tests/chart_test_util.h"

namespace {

// Paints the pane with all its lines in each draw type in turn (and one type past the last),
// the pane kinds taking turns.
void paint_all_types(vexoChartBase& pane, int width, int height) {
  for (int type = 0; type <= 25; ++type) {
    for (int i = 0; i < 15; ++i) pane.m_drawTypes[i] = type;
    pane.m_paneKind = 200 + type % 5;
    wb_test::Canvas canvas(std::max(width, 1), std::max(height, 1));
    pane.DrawPane(canvas.dc());
  }
}

void fill(vexoChartBase& pane, double v) {
  for (int i = 0; i < 15; ++i) {
    for (int k = 0; k < pane.m_capacity; ++k) pane.m_lineValues[i][k] = v;
  }
}

class ChartDegenerate : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_test::set_pens(pane_);
    ASSERT_EQ(pane_.AllocLineValues(15, 40, 2, 2), 1);
    pane_.m_lineCount = 15;
    pane_._numData = 40;
    pane_.m_minValue = -5;
    pane_.m_maxValue = 5;
    bars_.resize(40);
    for (auto& b : bars_) {
      b.open = 100;
      b.high = 300;
      b.low = 50;
      b.close = 200;
    }
    pane_.m_dailyBars = bars_.data();
    pane_.m_candleValues = candles_;
    zones_.resize(40);
    for (auto& z : zones_) {
      z.strokeFlags = 3;
      z.strokeFar = 1 << 30;
      z.strokeNear = 0;
      z.zoneFlags = 1;
      z.zoneBack = 1 << 30;
      z.zoneTop = 1e300;
      z.zoneBottom = -1e300;
    }
    pane_.m_zoneRecords = zones_.data();
  }

  vexoChartBase pane_;
  std::vector<tagHistoryData> bars_;
  std::vector<tagZoneRecord> zones_;
  double candles_[160] = {};
};

TEST_F(ChartDegenerate, SizesBelowTheMarginsAndOnePosition) {
  fill(pane_, 1.0);
  for (auto [w, h] : {std::pair{40, 10}, std::pair{1, 1}, std::pair{110, 20}, std::pair{0, 0}}) {
    chart_test::size_pane(pane_, w, h);
    for (int positions : {1, 0, -3}) {
      pane_.m_dataCount = positions;
      pane_.m_splitCount = 5;
      pane_.m_vGridCount = 3;
      pane_.m_priceLabelRows = 1;
      pane_.m_timeLabelCount = 2;
      paint_all_types(pane_, w, h);
    }
  }
}

TEST_F(ChartDegenerate, FlatAndInvalidValues) {
  chart_test::size_pane(pane_, 300, 200);
  pane_.m_minValue = pane_.m_maxValue = 3;
  pane_.m_priceLabelCount = 1;
  fill(pane_, 3);
  paint_all_types(pane_, 300, 200);
  fill(pane_, chart_test::invalid());
  pane_.m_minValue = 0;
  pane_.m_maxValue = 1;
  paint_all_types(pane_, 300, 200);
  fill(pane_, std::numeric_limits<double>::quiet_NaN());
  paint_all_types(pane_, 300, 200);
  fill(pane_, 1e308);
  pane_.m_minValue = -1e308;
  pane_.m_maxValue = 1e308;
  paint_all_types(pane_, 300, 200);
  // Percent mode with a zero base or a flat range maps as a flat range.
  pane_.m_baseValue = 0;
  EXPECT_EQ(pane_.ValueToPixel(1, 1, 1), (200 - 6 - 14) / 2);
  pane_.m_baseValue = 2;
  pane_.m_minValue = pane_.m_maxValue = 2;
  EXPECT_EQ(pane_.ValueToPixel(1, 1, 0), -1);
}

// Counts beyond the tables: every table is read only within its size.
TEST_F(ChartDegenerate, CountsBeyondTheTables) {
  chart_test::size_pane(pane_, 300, 200);
  fill(pane_, 1.0);
  pane_.m_lineCount = 40;
  pane_.m_overlayCount = 9;
  pane_.m_timeLabelCount = 5000;
  pane_.m_priceLabelCount = 100;
  pane_.m_priceLabelRows = 100;
  pane_.m_solidGridCount = 50;
  pane_.m_gridByIndex = 1;
  pane_._numData = 5000;  // beyond the arrays' 512 values; the chart's bars hold only 40
  pane_.m_dailyBars = nullptr;
  pane_.m_candleValues = nullptr;
  pane_.m_zoneRecords = nullptr;
  paint_all_types(pane_, 300, 200);
  // Price decimals outside the divisor table (10^0 .. 10^7) use its nearest end.
  pane_._numData = 40;
  pane_.m_dailyBars = bars_.data();
  for (int decimals : {-3, 12}) {
    pane_.m_priceDecimals = decimals;
    paint_all_types(pane_, 300, 200);
  }
  // A close-line pane whose formula lines leave no room for the close lines of its overlays.
  pane_.m_lineCount = 14;
  pane_.m_overlayCount = 2;
  pane_.m_paneKind = vexoChartBase::kCloseLinePane;
  wb_test::Canvas canvas(300, 200);
  pane_.DrawPane(canvas.dc());
}

// Draw type 7 colours at most 14,400 bars by their marks and draws no stick past them.
TEST(ChartDegenerateMarks, MarkSticksStopAtTheMarkTable) {
  vexoChartBase pane;
  chart_test::set_pens(pane);
  chart_test::size_pane(pane, 400, 200);
  ASSERT_EQ(pane.AllocLineValues(1, 20000, 0, 0), 1);
  for (int i = 0; i < 20000; ++i) pane.m_lineValues[0][i] = 50;
  pane.m_drawTypes[0] = 7;
  pane.m_slotMode = 1;
  pane.m_barWidth = pane.m_barSpacing = 0.01;  // S = 0.02: bar 14,400 stands at x = 348
  pane._numData = 20000;
  pane.m_minValue = 0;
  pane.m_maxValue = 100;
  pane.m_hGridCount = 0;
  wb_test::Canvas canvas(400, 200);
  pane.DrawPane(canvas.dc());
  canvas.save("chart_mark_sticks_limit.png");
  const uint32_t neutral = wb_test::rgb_of(0xB2B2B2);
  const int mid = (pane.ValueToPixel(0, 0, 1) + pane.ValueToPixel(50, 0, 1)) / 2;
  EXPECT_EQ(canvas.at(300, mid), neutral);   // bar 12,000
  EXPECT_EQ(canvas.at(347, mid), neutral);   // bars up to 14,399
  EXPECT_NE(canvas.at(348, mid), neutral);   // bar 14,400 and later: none
  EXPECT_NE(canvas.at(349, mid), neutral);
}

}  // namespace
