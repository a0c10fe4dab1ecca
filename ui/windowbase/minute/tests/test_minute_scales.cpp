// The minute chart's scales: the price range around the reference, its labels, the lines the
// panes draw, and the unusual bars (empty, negative) and instrument kinds.
#include <gtest/gtest.h>

#include "base/calculation/vexo_calc_primitives.h"
#include "ui/windowbase/minute/tests/minute_fixture.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace minute_test {
namespace {

class Scales : public MinuteTest {
 protected:
  // Shows `s` with today's bars from a complete day file.
  void load_today(const tagStockBaseIndex& s, const std::vector<tagMinuteDataBase>& bars) {
    show(s);
    // The file name depends on the market alone, so a stock with any code other than these two
    // would not find its bars.
    write_bars(today_file(s.market() == 0 ? "SH600000" : "SZ000001"), bars);
    chart_->GetMinuteData(chart_->m_pStock, kToday);
    vexo::testing::run_until_idle();
  }
};

TEST_F(Scales, PriceScaleIsSymmetricAroundTheReferenceWithPercentLabels) {
  load_today(stock(0, 0), sh_day(kToday, 253));
  const vexoChartBase& price = *chart_->m_pPricePane;
  EXPECT_EQ(price.m_hGridCount, 11);
  // The widest swing is 30 on a reference of 1000, so the ratio is 0.030 + 0.001 and half the
  // range is 31.
  EXPECT_DOUBLE_EQ(price.m_maxValue, 1031);
  EXPECT_DOUBLE_EQ(price.m_minValue, 969);
  EXPECT_DOUBLE_EQ(price.m_baseValue, 1000);
  ASSERT_EQ(price.m_priceLabelCount, 13);
  struct Row {
    int k;
    const char* left;
    const char* right;
    int colour;
  } rows[] = {{0, "10.31", "3.10%", 3}, {5, "10.05", "0.50%", 3}, {6, "10.00", "0.00%", 5},
              {7, "9.95", "0.50%", 4}, {12, "9.69", "3.10%", 4}};
  // Twelve rows span 62, so row 5 is 1031 - 25.83, rounded to 1005. Percentages carry no sign; the
  // colour tells above, at and below the reference apart.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.k);
    EXPECT_EQ(wb_test::utf8(price.m_priceLabels[r.k].left), r.left);
    EXPECT_EQ(wb_test::utf8(price.m_priceLabels[r.k].right), r.right);
    EXPECT_EQ(price.m_priceLabels[r.k].color, uwpEnv.color(r.colour));
  }
  EXPECT_EQ(chart_->m_nDataCount, 253);
  EXPECT_DOUBLE_EQ(price.m_lineValues[1][12], sh_day(kToday, 253)[12].close);
  EXPECT_DOUBLE_EQ(price.m_lineValues[0][12], sh_day(kToday, 253)[12].average / 10.0);
  const vexoChartBase& volume = *chart_->m_pVolumePane;
  EXPECT_DOUBLE_EQ(volume.m_lineValues[0][20], 120);
  EXPECT_DOUBLE_EQ(volume.m_maxValue, 352);
  EXPECT_EQ(volume.m_priceLabelCount, volume.m_hGridCount + 1);
  EXPECT_EQ(wb_test::utf8(volume.m_priceLabels[0].left), "352");
}

TEST_F(Scales, EmptyAndNegativePricesTakeNoPartInTheScale) {
  std::vector<tagMinuteDataBase> bars = sh_day(kToday, 253);
  // A flat day, so only the slots changed below can move the scale.
  for (tagMinuteDataBase& b : bars) b.close = 1000, b.average = 10000;
  bars[50].close = -1;
  bars[60].close = -5000;
  bars[70].close = 1020;
  load_today(stock(0, 0), bars);
  const vexoChartBase& price = *chart_->m_pPricePane;
  const tagMinuteDataBase* show = chart_->m_mapShowData["0_600000"];
  EXPECT_EQ(+show[50].close, 0);
  EXPECT_EQ(+show[50].average, 0);
  EXPECT_DOUBLE_EQ(price.m_lineValues[1][50], 0);
  EXPECT_DOUBLE_EQ(price.m_lineValues[1][60], 1000);  // the slot before it
  EXPECT_DOUBLE_EQ(price.m_maxValue, 1000 + 21);      // spread 20, ratio 0.021
  // The mark follows the change from the slot before: 1000 to 1020, back to 1000, then unchanged.
  EXPECT_EQ(chart_->m_pVolumePane->m_barMarks[70], 1);
  EXPECT_EQ(chart_->m_pVolumePane->m_barMarks[71], -1);
  EXPECT_EQ(chart_->m_pVolumePane->m_barMarks[72], 0);
}

TEST_F(Scales, IndexGetsAtLeastOnePercentAndNoAverageLine) {
  std::vector<tagMinuteDataBase> bars = sh_day(kToday, 253);
  for (tagMinuteDataBase& b : bars) b.close = 100000, b.ref_price = 100000, b.average = 1000070;
  tagStockBaseIndex index = stock(0, 0);
  index.key = vexo::make_stock_key(0, 3, 2);
  load_today(index, bars);
  const vexoChartBase& price = *chart_->m_pPricePane;
  EXPECT_DOUBLE_EQ(price.m_maxValue, 101000);
  EXPECT_DOUBLE_EQ(price.m_minValue, 99000);
  EXPECT_DOUBLE_EQ(price.m_lineValues[0][100], 100000);  // the price, not the average
}

TEST_F(Scales, NothingToShowDrawsOnlyTheName) {
  show(stock(0, 0));
  // Marks today as loaded although no bars were read.
  chart_->m_mapTodayReady["0_600000"] = 1;
  EXPECT_EQ(chart_->RefreshChartView(1), 1);  // no show buffer at all
  chart_->m_nDataCount = 0;
  wb_test::Canvas canvas(800, 400, 0);
  EXPECT_EQ(chart_->DrawPrice(canvas.dc()), 1);
  chart_->m_nPendingRequests = 1;
  EXPECT_EQ(chart_->RefreshChartView(1), 1);
}

}  // namespace
}  // namespace minute_test

namespace minute_test {
namespace {

using OverlayScales = MinuteTest;

TEST_F(OverlayScales, OverlaysAreMappedOntoTheShownScaleAndOneWithoutReferenceIsNotDrawn) {
  show(stock(0, 0));
  const tagStockBaseIndex second = stock(0, 1);
  const tagStockBaseIndex third = stock(1, 0);
  add_overlay(second);
  add_overlay(third);
  std::vector<tagMinuteDataBase> doubled = sh_day(kToday, 253, 2000);
  for (tagMinuteDataBase& b : doubled) b.close = 2000 + (b.close - 2000) * 3;  // swings of -30 .. +90
  // A reference of 0 leaves nothing to divide by when mapping onto the shown scale.
  std::vector<tagMinuteDataBase> unreferenced = sh_day(kToday, 253, 0);
  for (tagMinuteDataBase& b : unreferenced) b.close = 500;
  write_bars(today_file("SH600001"), doubled);
  write_bars(today_file("SZ000001"), unreferenced);
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(&second, kToday);
  chart_->GetMinuteData(&third, kToday);
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  const vexoChartBase& price = *chart_->m_pPricePane;
  // The widest swing is the overlay's: 90 / 2000 = 4.5 %, plus 0.1 %.
  EXPECT_DOUBLE_EQ(price.m_maxValue, 1046);
  for (int i : {12, 100, 250}) {
    SCOPED_TRACE(i);
    // An overlay keeps its relative move: 2090 against 2000 is drawn at 1045 against 1000, just
    // inside the top of 1046.
    EXPECT_DOUBLE_EQ(price.m_lineValues[3][i], 1000 + 1000.0 * (doubled[i].close - 2000) / 2000);
    // The line holds an invalid marker instead of a price.
    EXPECT_NE(vexoCalc_invalid(price.m_lineValues[4][i]), 0) << price.m_lineValues[4][i];
  }
}

}  // namespace
}  // namespace minute_test
