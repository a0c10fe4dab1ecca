// The minute chart's module side: the price colour, the panes at creation, the x axis for one
// and more days, and the pane layout for module sizes and instrument kinds.
#include <gtest/gtest.h>

#include "ui/windowbase/minute/tests/minute_fixture.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace minute_test {
namespace {

// Checks the values a chart leaves in its two panes and its own fields, not pixels. The fixture
// supplies a live chart window. A test shows an instrument or sets a chart type, then reads the
// pane fields that call filled. Instruments differ mainly by the market and type packed into their
// key, so tests rewrite the key to reach a layout branch. Pane pointers must be read again after
// create_chart, which replaces the chart. The last test counts memory pool blocks across a chart's
// whole life.
TEST(PriceColor, RiseFallAndFlatTakeTheirEnvironmentColours) {
  struct Case {
    int64_t price, reference;
    // An index into uwpEnv, not an RGB value. The cases with zero, negative and extreme prices
    // need a true comparison: INT64_MAX - INT64_MIN overflows, and 0 against -5 is a rise although
    // the price is zero.
    int colour;
  } cases[] = {{1001, 1000, 3}, {999, 1000, 4}, {1000, 1000, 5}, {-1, 0, 4}, {0, -5, 3}, {INT64_MAX, INT64_MIN, 3}};
  for (const Case& c : cases) EXPECT_EQ(vexoGetPriceColor(c.price, c.reference), uwpEnv.color(c.colour)) << c.price;
}

using Layout = MinuteTest;

TEST_F(Layout, CreationMakesBothPanesWithTheirPensAndAStandingCursorPen) {
  vexoChartBase& price = *chart_->m_pPricePane;
  vexoChartBase& volume = *chart_->m_pVolumePane;
  EXPECT_EQ(GetDlgCtrlID(price.m_hWnd), 0x1235);
  EXPECT_EQ(GetDlgCtrlID(volume.m_hWnd), 0x1236);
  EXPECT_EQ(price.m_ownerWnd, chart_wnd_);
  EXPECT_EQ(volume.m_ownerWnd, chart_wnd_);
  EXPECT_EQ(price.m_paneKind, vexoChartBase::kTimePane);
  EXPECT_EQ(price.m_drawTypes[0], 20);
  EXPECT_EQ(volume.m_drawTypes[0], 7);
  EXPECT_EQ(price.m_marginTop, 30);
  EXPECT_EQ(volume.m_marginTop, 0);
  // Colours are COLORREF values with red in the low byte, so 0x00CCFF is red FF, green CC, blue
  // 00. Overlay k draws with line slot 9 + k.
  EXPECT_EQ(price.GetLineColor(6), 0x00CCFFu);   // average
  EXPECT_EQ(price.GetLineColor(7), 0xE1E1E1u);   // price
  EXPECT_EQ(price.GetLineColor(9), 0xE9CC2Au);   // first overlay
  EXPECT_EQ(price.GetLineColor(13), 0x337AFCu);  // fifth overlay
  EXPECT_EQ(volume.GetLineColor(6), 0xE1E1E1u);
  EXPECT_EQ(volume.GetLineColor(7), uwpEnv.color(9));
  EXPECT_EQ(chart_->m_queryInterval, 100);
  EXPECT_EQ(chart_->m_nDays, 0);
  EXPECT_EQ(chart_->m_nSlots, 0);  // no instrument: the axis is not laid out
  LOGPEN pen{};
  ASSERT_NE(chart_->m_whitePen, nullptr);
  GetObjectW(chart_->m_whitePen, sizeof pen, &pen);
  EXPECT_EQ(pen.lopnColor, 0xC1C1C1u);
  // The cross-hair holds the same pen handle as the chart, not a second pen, so the pen must
  // outlive its use there.
  EXPECT_EQ(chart_->m_crossPrice.m_linePen, chart_->m_whitePen);
  EXPECT_EQ(chart_->GetDelayMinuteData(), -1);
}

struct AxisCase {
  const char* name;
  int market;
  int days;
  int slots;
  // First slot of the last day's continuous trading. SH has 11 auction slots before 9:30 on one
  // day only: 11 + 242 = 253 slots, but two days are 242 + 242 = 484 with a lead-in of 242. ZZ has
  // no auction, so three days of 228 give 456.
  int leadIn;
  int separators;
  // Day separators come first, then the last day's columns. With two SH days 242 appears twice, as
  // separator and as the 9:30 column. The step from 101 to 132 is 31 because 11:30 and 13:00 each
  // have a slot.
  std::vector<int> grid;
  std::vector<std::pair<int, std::string>> labels;  // position, text
};

TEST_F(Layout, AxisOfOneAndMoreDaysPlacesLeadInGridAndLabels) {
  const std::vector<AxisCase> cases = {
      {"SH one day", 0, 1, 253, 11, 0, {11, 41, 71, 101, 132, 162, 192, 222},
       {{0, "9:15"}, {11, "9:30"}, {71, "10:30"}, {132, "13:00"}, {192, "14:00"}, {252, "15:00"}}},
      {"SH two days", 0, 2, 484, 242, 1, {242, 242, 272, 302, 332, 363, 393, 423, 453},
       {{0, "2024/1/4"}, {242, "2024/1/5"}, {302, "10:30"}, {363, "13:00"}, {423, "14:00"}, {483, "15:00"}}},
      {"ZZ three days", 5, 3, 684, 456, 2, {228, 456, 486, 516, 531, 562, 593, 623, 653},
       {{0, "2024/1/3"}, {228, "2024/1/4"}, {456, "2024/1/5"}, {516, "10:00"}, {562, "11:00"}, {593, "13:30"},
        {623, "14:00"}, {683, "15:00"}}},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t first = kToday;
    // Steps back days - 1 trade days from kToday, so three days begin on 2024/1/3, the first date
    // label of the ZZ case.
    quote_->GetPreTradeDate(c.market, kToday, first, c.days - 1);
    show(stock(c.market, 0), c.days, first);
    EXPECT_EQ(chart_->m_nSlots, c.slots);
    for (vexoChartBase* pane : {chart_->m_pPricePane, chart_->m_pVolumePane}) {
      EXPECT_EQ(pane->m_dataCount, c.slots);
      EXPECT_EQ(pane->m_splitCount, c.leadIn);
      EXPECT_EQ(pane->m_solidGridCount, c.separators);
      EXPECT_EQ(pane->m_gridByIndex, 1);
      std::vector<int> grid;
      // A zero ends the column list, so slot 0 can't be a grid column; the bound covers a
      // completely filled array.
      for (int k = 0; k < vexoChartBase::kGridIndexSlots && pane->m_gridIndex[k] != 0; ++k) grid.push_back(pane->m_gridIndex[k]);
      EXPECT_EQ(grid, c.grid);
    }
    const vexoChartBase& volume = *chart_->m_pVolumePane;
    std::vector<std::pair<int, std::string>> labels;
    for (int k = 0; k < volume.m_timeLabelCount; ++k) {
      labels.emplace_back(volume.m_timeLabels[k].index, wb_test::utf8(volume.m_timeLabels[k].text));
    }
    EXPECT_EQ(labels, c.labels);
  }
}

struct SizeCase {
  const char* name;
  int width, height;
  uint8_t type;
  int margin, priceHeight, priceRows, volumeRows;
};

TEST_F(Layout, PaneLayoutFollowsModuleSizeAndInstrumentKind) {
  const SizeCase cases[] = {
      {"600 high", 800, 600, 0, 60, 400, 11, 4},
      {"300 high", 800, 300, 0, 60, 200, 7, 3},
      {"below 300 wide", 299, 600, 0, 2, 400, 11, 4},
      {"300 wide", 300, 600, 0, 60, 400, 11, 4},
      {"type 11 takes all but the axis strip", 800, 600, 11, 60, 600 - 14, 11, 3},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    create_chart(c.width, c.height);
    tagStockBaseIndex s = stock(0, 0);
    // Only the type in the key changes; the market stays SH, so every case has 253 slots.
    s.key = vexo::make_stock_key(0, c.type, 2);
    show(s);
    const vexoChartBase& price = *chart_->m_pPricePane;
    const vexoChartBase& volume = *chart_->m_pVolumePane;
    EXPECT_EQ(price.m_marginLeft, c.margin);
    EXPECT_EQ(volume.m_marginRight, c.margin);
    EXPECT_EQ(price.m_height, c.priceHeight);
    EXPECT_EQ(volume.m_height, c.height - c.priceHeight);
    EXPECT_EQ(price.m_hGridCount, c.priceRows);
    EXPECT_EQ(volume.m_hGridCount, c.volumeRows);
    RECT r{};
    GetWindowRect(volume.m_hWnd, &r);
    EXPECT_EQ(r.top, c.priceHeight);
    // 253 slots span 252 steps. At 800 wide with margins of 60 that is 678 / 252, about 2.69.
    const double step = static_cast<double>(c.width - 2 * c.margin - 2) / 252;
    EXPECT_DOUBLE_EQ(price.m_barWidth + price.m_barSpacing, step);
    // Volume bars take two thirds of a step, at most 1. At 800 wide 1.79 is cut to 1; at 300 wide
    // the step is 178 / 252, so the bar is about 0.47.
    EXPECT_DOUBLE_EQ(volume.m_barWidth, std::min(step * 2 / 3, 1.0));
  }
}

TEST_F(Layout, MarketWithoutSlotCountLaysNothingOutAndMarketsWithoutGridRowKeepEvenColumns) {
  tagStockBaseIndex s = stock(0, 0);
  s.key = vexo::make_stock_key(17, 0, 2);
  show(s);
  EXPECT_EQ(chart_->m_nSlots, 0);
  EXPECT_EQ(chart_->m_pPricePane->m_gridByIndex, 0);

  s.key = vexo::make_stock_key(10, 0, 2);
  show(s);
  EXPECT_EQ(chart_->m_nSlots, 257);
  // Market 10 has a slot count but no index columns, so the pane falls back to m_vGridCount evenly
  // spaced ones.
  EXPECT_EQ(chart_->m_pPricePane->m_gridByIndex, 0);
  EXPECT_EQ(chart_->m_pPricePane->m_vGridCount, 7);
}

TEST_F(Layout, ChartTypesSetBackgroundsAndAreaFill) {
  chart_->InitChartType(2);
  for (vexoChartBase* pane : {chart_->m_pPricePane, chart_->m_pVolumePane}) {
    EXPECT_EQ(pane->m_bkColor, 0x29292Au);
    EXPECT_EQ(pane->m_plotColor, 0x29292Au);
    EXPECT_EQ(pane->m_splitColor, 0x29292Au);
  }
  EXPECT_EQ(chart_->m_pPricePane->m_fillLine, 0);
  chart_->InitChartType(1);
  // The fill is read after an environment reset, so it has to hold once the reset has run. Line
  // index 1 is the price line.
  chart_->OnEnvReset();
  EXPECT_EQ(chart_->m_pPricePane->m_fillLine, 1);
  EXPECT_EQ(chart_->m_pPricePane->m_fillLineIndex, 1);
}

}  // namespace
}  // namespace minute_test

namespace minute_test {
namespace {

using Lifetime = MinuteTest;

TEST_F(Lifetime, DestroyingTheChartGivesEveryPoolBlockBack) {
  // Taken while the fixture's first chart is alive, so its decode buffer is part of this count.
  const int64_t before = vexo_memory_blocks_in_use();
  create_chart(800, 600);  // the fixture's first chart is destroyed; a new one holds its decode buffer
  show(stock(0, 0));
  // Today's bars must be on disk before GetMinuteData asks for them.
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  // Bars of an overlay that then leaves the list without its bars being released.
  const tagStockBaseIndex gone = stock(0, 1);
  add_overlay(gone);
  chart_->GetMinuteData(&gone, kYesterday);
  answer(cmd_minutedata, minute_answer(gone, kYesterday, 0, 0, sh_day(kYesterday, 3)));
  drain_requests();
  ASSERT_EQ(chart_->m_mapDayData.count("0_600001"), 1u);
  // Clearing the list directly bypasses DelOverlayStock, so the bars stay in m_mapDayData.
  // Destruction therefore has to free by walking that map, not the overlay list.
  chart_->m_vecOverlay.clear();
  EXPECT_GT(vexo_memory_blocks_in_use(), before);
  DestroyWindow(chart_wnd_);
  chart_wnd_ = nullptr;
  // Lets messages still queued run before the blocks are counted.
  vexo::testing::run_until_idle();
  EXPECT_EQ(vexo_memory_blocks_in_use(), before - 1);  // the first chart's decode buffer went too
}

}  // namespace
}  // namespace minute_test
