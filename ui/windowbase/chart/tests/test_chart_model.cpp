// The pane's data model: value arrays and their growth, the zoom table, the pen slots, the value
// range and the session labels.
#include <cstring>

#include "ui/windowbase/chart/internal/pane_memory.h"
#include "ui/windowbase/chart/tests/chart_test_util.h"

namespace {

using chart_test::invalid;

// Stops at the first value vexoCalc_invalid does not accept. With n of 0 it returns true without
// reading v.
bool all_invalid(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!vexoCalc_invalid(v[i])) return false;
  }
  return true;
}

TEST(ChartModel, ValueArraysGrowInStepsOf512AndNeverShrink) {
  vexoChartBase pane;
  // 600 positions need two steps of 512, hence a capacity of 1024.
  ASSERT_EQ(pane.AllocLineValues(3, 600, 0, 0), 1);
  EXPECT_EQ(pane.m_capacity, 1024);
  EXPECT_EQ(pane.m_lineCount, 3);
  EXPECT_EQ(pane.m_dataCount, 600);
  // The whole capacity is checked, not just the 600 counted positions: the spare tail has to be
  // marked invalid too.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(all_invalid(pane.m_lineValues[i], 1024)) << i;
  // Lines beyond the count exist but are not touched (zero-filled at allocation).
  EXPECT_EQ(pane.m_lineValues[3][0], 0.0);
  // Kept to show that 700 positions, which still fit in 1024, are served by the same array and not
  // by a new one.
  double* first = pane.m_lineValues[0];
  ASSERT_EQ(pane.AllocLineValues(3, 700, 0, 0), 1);
  EXPECT_EQ(pane.m_capacity, 1024);
  EXPECT_EQ(pane.m_lineValues[0], first);
  EXPECT_EQ(pane.m_dataCount, 700);
  // One position more than 1024 takes a third step, 3 * 512 = 1536. The request for 10 that
  // follows leaves it there.
  ASSERT_EQ(pane.AllocLineValues(1, 1025, 0, 0), 1);
  EXPECT_EQ(pane.m_capacity, 1536);
  ASSERT_EQ(pane.AllocLineValues(1, 10, 0, 0), 1);
  EXPECT_EQ(pane.m_capacity, 1536);
}

TEST(ChartModel, AllocationRefusesCountsBeyondTheTables) {
  struct Case {
    int lines, positions, overlays, allocated;
  };
  // Refused are 0 or -5 positions, 16 or -1 lines, 6 overlays, 6 allocated slots even with no
  // overlay in use, and -1 overlays.
  const Case cases[] = {{3, 0, 0, 0}, {3, -5, 0, 0}, {16, 600, 0, 0}, {-1, 600, 0, 0},
                        {3, 600, 6, 6}, {3, 600, 0, 6}, {3, 600, -1, 0}};
  for (const Case& c : cases) {
    vexoChartBase pane;
    // None of 2, 300, 1 and 2 occurs in the matching column of the table, so a refused call that
    // stored even one of its arguments would show below.
    ASSERT_EQ(pane.AllocLineValues(2, 300, 1, 2), 1);
    double* line0 = pane.m_lineValues[0];
    EXPECT_EQ(pane.AllocLineValues(c.lines, c.positions, c.overlays, c.allocated), 0) << c.lines << " " << c.positions;
    EXPECT_EQ(pane.m_capacity, 512);
    EXPECT_EQ(pane.m_lineCount, 2);
    EXPECT_EQ(pane.m_dataCount, 300);
    EXPECT_EQ(pane.m_overlayCount, 1);
    EXPECT_EQ(pane.m_overlayAllocated, 2);
    EXPECT_EQ(pane.m_lineValues[0], line0);
  }
}

// A failure half-way through a growth leaves every array, the capacity and the counts as they
// were, whichever allocation fails.
TEST(ChartModel, FailedGrowthKeepsThePaneWhole) {
  // The number of allocations that succeed before one fails. Even 18 has to fail, so the growth
  // takes at least 19, which agrees with fifteen line arrays plus a daily and a minute array for
  // each of two overlays.
  for (int successes : {0, 1, 7, 14, 15, 16, 17, 18}) {
    vexoChartBase pane;
    chart_test::set_pens(pane);
    chart_test::size_pane(pane, 300, 200);
    ASSERT_EQ(pane.AllocLineValues(2, 400, 2, 2), 1);
    double* lines[15];
    // This copies the fifteen array pointers, not the values, so the later memcmp finds an array
    // that was swapped, including those beyond the line count of 2.
    std::memcpy(lines, pane.m_lineValues, sizeof lines);
    tagHistoryData* daily0 = pane.m_overlayDaily[0];
    chart_test::set_line(pane, 0, {1.0, 2.0, 3.0});
    vexoChartFailAllocationsAfter(successes);
    const int result = pane.AllocLineValues(2, 5000, 2, 2);
    // Failing is switched off before anything else runs, because the canvas and the painting below
    // may allocate as well.
    vexoChartFailAllocationsAfter(-1);
    EXPECT_EQ(result, 0) << successes;
    EXPECT_EQ(pane.m_capacity, 512) << successes;
    EXPECT_EQ(pane.m_dataCount, 400);
    EXPECT_EQ(std::memcmp(lines, pane.m_lineValues, sizeof lines), 0) << successes;
    EXPECT_EQ(pane.m_overlayDaily[0], daily0);
    EXPECT_EQ(pane.m_lineValues[0][2], 3.0);
    // Still paintable: ASan reports any read past the kept arrays.
    pane.m_paneKind = vexoChartBase::kCloseLinePane;
    pane.m_lineCount = 2;
    // 5000 positions against arrays of 512: the painting has to limit its reads by the capacity
    // and cannot rely on this count.
    pane._numData = 5000;
    pane.m_minValue = 0;
    pane.m_maxValue = 10;
    wb_test::Canvas canvas(300, 200);
    pane.DrawPane(canvas.dc());
  }
}

// Overlay slots beyond a smaller overlay count lose their arrays when the capacity grows, so no
// slot keeps an array shorter than the capacity.
TEST(ChartModel, OverlaySlotsBeyondTheCountAreFreedWhenRemade) {
  vexoChartBase pane;
  ASSERT_EQ(pane.AllocLineValues(1, 100, 3, 3), 1);
  ASSERT_NE(pane.m_overlayMinute[2], nullptr);
  // 2000 positions raise the capacity from 512 to 2048, which forces the arrays to be remade with
  // one slot in use instead of three.
  ASSERT_EQ(pane.AllocLineValues(1, 2000, 1, 1), 1);
  EXPECT_NE(pane.m_overlayDaily[0], nullptr);
  EXPECT_EQ(pane.m_overlayDaily[2], nullptr);
  EXPECT_EQ(pane.m_overlayMinute[2], nullptr);
  // Clearing a slot that has no arrays is accepted and returns 1.
  EXPECT_EQ(pane.ClearOverlayData(2), 1);
  // 2047 is the last element of the capacity and lies beyond the 2000 counted positions, so
  // clearing has to cover the whole array.
  pane.m_overlayDaily[0][2047].close = 5;
  pane.ClearOverlayData(0);
  const int32_t close = pane.m_overlayDaily[0][2047].close;
  EXPECT_EQ(close, 0);
}

TEST(ChartModel, ZoomLevels) {
  vexoChartBase pane;
  struct Step {
    int level;
    double width, spacing;
    // The values agree with (488 - spacing) / (width + spacing) cut to a whole number: at level
    // 19, 486.6 / 3.2 = 152.06 gives 152.
    int fits;  // bars in a 600-pixel pane
  };
  // Rows of the table; beyond 45 each level up doubles and a level down halves; a negative level
  // takes row 0.
  const Step steps[] = {{-1, 49, 10, 8},           {0, 49, 10, 8},       {19, 1.8, 1.4, 152},
                        {45, 0.00008, 0.00006, 3485713}, {46, 0.00016, 0.00012, 1742856},
                        {47, 0.00032, 0.00024, 871428},  {48, 0.00064, 0.00048, 435713},
                        {47, 0.00032, 0.00024, 871428},  {-7, 49, 10, 8}};
  // The order matters because levels past 45 build on the level before: 46 is twice the 0.00008 of
  // 45, and 47 is reached once from 46 by doubling and once from 48 by halving.
  for (const Step& s : steps) {
    const int fits = pane.SetZoomLevel(600, s.level);
    EXPECT_DOUBLE_EQ(pane.m_barWidth, s.width) << s.level;
    EXPECT_DOUBLE_EQ(pane.m_barSpacing, s.spacing) << s.level;
    // The level is stored as given, so -1 stays -1 although row 0 supplies the sizes.
    EXPECT_EQ(pane.m_zoomLevel, s.level);
    EXPECT_EQ(fits, s.fits) << s.level;
  }
}

TEST(ChartModel, PenSlots) {
  vexoChartBase pane;
  EXPECT_EQ(pane.GetLineColor(6), CLR_INVALID);
  pane.SetLinePen(6, 0x123456, 1, PS_SOLID);
  pane.SetLinePen(20, 0x000001, 2, PS_DASH);
  pane.SetLinePen(56, 0x654321, 1, PS_SOLID);
  pane.SetLinePen(70, 0x000002, 1, PS_SOLID);
  // Slots 33 and 1 hold no line pen: they set m_fillColors[2] and m_upColor, and GetLineColor
  // still gives CLR_INVALID for 33.
  pane.SetLinePen(33, 0x0000FF, 1, PS_SOLID);
  pane.SetLinePen(1, 0x0000EE, 1, PS_SOLID);
  pane.SetLinePen(99, 0x111111, 1, PS_SOLID);
  const struct {
    int slot;
    COLORREF color;
  } cases[] = {{6, 0x123456}, {20, 0x000001}, {56, 0x654321}, {70, 0x000002}, {7, CLR_INVALID},
               {21, CLR_INVALID}, {33, CLR_INVALID}, {55, CLR_INVALID}, {71, CLR_INVALID}, {0, CLR_INVALID}};
  for (const auto& c : cases) EXPECT_EQ(pane.GetLineColor(c.slot), c.color) << c.slot;
  EXPECT_EQ(pane.m_fillColors[2], 0x0000FFu);
  EXPECT_EQ(pane.m_upColor, 0x0000EEu);
  LOGPEN pen{};
  // Line pens are stored from slot 6 on, so slot 20 is entry 20 - 6 = 14.
  ASSERT_EQ(GetObjectW(pane.m_linePens[14], sizeof pen, &pen), static_cast<int>(sizeof pen));
  EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(pen.lopnWidth.x, 2);
  // A replaced pen is deleted.
  HPEN before = pane.m_linePens[0];
  pane.SetLinePen(6, 0x222222, 1, PS_SOLID);
  // GetObjectType gives 0 for a handle that is no longer valid. It is asked before the next pen is
  // set, since GDI can reuse handle values.
  EXPECT_EQ(GetObjectType(before), 0u);
  // Slot 4 makes three pens from one call: a dotted grid pen, a second grid pen with its own
  // colour instead of 0x333333, and a middle line pen of width 2 although 1 is passed.
  pane.SetLinePen(4, 0x333333, 1, PS_SOLID);
  ASSERT_EQ(GetObjectW(pane.m_gridPen, sizeof pen, &pen), static_cast<int>(sizeof pen));
  EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_DOT));
  ASSERT_EQ(GetObjectW(pane.m_gridPen2, sizeof pen, &pen), static_cast<int>(sizeof pen));
  EXPECT_EQ(pen.lopnColor, 0x6E645Au);
  ASSERT_EQ(GetObjectW(pane.m_midLinePen, sizeof pen, &pen), static_cast<int>(sizeof pen));
  EXPECT_EQ(pen.lopnWidth.x, 2);
  EXPECT_EQ(pen.lopnColor, 0x333333u);
}

TEST(ChartModel, ValueRangeFillsGapsAfterTheFirstValue) {
  const double X = invalid();
  const std::vector<double> line = {X, X, 5, 7, X, X, -3, X};
  struct Case {
    int zeroFill, keepInvalid;
    std::vector<double> want;
  };
  // With neither flag a gap repeats the value before it, zeroFill puts 0 there and keepInvalid
  // leaves it. The two leading gaps stay invalid in all three rows.
  const Case cases[] = {{0, 0, {X, X, 5, 7, 7, 7, -3, -3}},
                        {1, 0, {X, X, 5, 7, 0, 0, -3, 0}},
                        {0, 1, {X, X, 5, 7, X, X, -3, X}}};
  for (const Case& c : cases) {
    vexoChartBase pane;
    ASSERT_EQ(pane.AllocLineValues(1, 8, 0, 0), 1);
    pane.ClearData();
    chart_test::set_line(pane, 0, line);
    pane.CalcValueRange(0, 8, 1, c.zeroFill, c.keepInvalid);
    EXPECT_EQ(pane._numData, 8);
    for (int i = 0; i < 8; ++i) {
      // Comparing bytes requires an invalid value to come through bit for bit and works even for
      // one that does not equal itself.
      EXPECT_EQ(std::memcmp(&pane.m_lineValues[0][i], &c.want[i], sizeof(double)), 0) << i;
    }
    // All three rows give the same range: invalid values do not count, and the zeros filled in lie
    // between -3 and 7.
    EXPECT_EQ(pane.m_maxValue, 7);
    EXPECT_EQ(pane.m_minValue, -3);
  }
  // Without merge the range stays; only negative values keep 0 as the top.
  vexoChartBase pane;
  ASSERT_EQ(pane.AllocLineValues(1, 8, 0, 0), 1);
  pane.ClearData();
  chart_test::set_line(pane, 0, {-4, -2});
  pane.CalcValueRange(0, 2, 0, 0, 0);
  EXPECT_EQ(pane.m_maxValue, 0);
  // 1e9 is the minimum the pane held before the scan. The merging call below lowers it to -4,
  // while the maximum stays at 0 because -2 is smaller.
  EXPECT_EQ(pane.m_minValue, 1e9);
  pane.CalcValueRange(0, 2, 1, 0, 0);
  EXPECT_EQ(pane.m_maxValue, 0);
  EXPECT_EQ(pane.m_minValue, -4);
  // A count beyond the arrays scans only the arrays.
  pane.CalcValueRange(0, 100000, 1, 0, 0);
  // The count is stored uncut although the arrays hold 512, so code that loops to _numData needs
  // its own limit.
  EXPECT_EQ(pane._numData, 100000);
}

TEST(ChartModel, SessionAxisLabels) {
  vexoChartBase pane;
  pane.LoadSessionAxis(7, 0x00C8C8C8);
  ASSERT_EQ(pane.m_timeLabelCount, 11);
  EXPECT_EQ(pane.m_timeLabels[7].index, 421);
  EXPECT_EQ(std::u16string(pane.m_timeLabels[10].text), u"15:30");
  EXPECT_EQ(pane.m_timeLabels[10].color, 0x00C8C8C8u);
  // Six labels replace eleven, so entries 6 to 10 would still show market 7 if loading did not
  // clear them.
  pane.LoadSessionAxis(1, 0x1);
  ASSERT_EQ(pane.m_timeLabelCount, 6);
  EXPECT_EQ(std::u16string(pane.m_timeLabels[1].text), u"9:30");
  EXPECT_EQ(pane.m_timeLabels[1].index, 11);
  EXPECT_EQ(pane.m_timeLabels[6].index, 0);  // the rest cleared
  pane.LoadSessionAxis(8, 0x1);
  EXPECT_EQ(pane.m_timeLabelCount, 12);
  EXPECT_EQ(std::u16string(pane.m_timeLabels[9].text), u"00:00");
  // An unknown market empties the table instead of leaving the twelve labels of market 8.
  for (int market : {9, -1, 100}) {
    pane.LoadSessionAxis(market, 0x1);
    EXPECT_EQ(pane.m_timeLabelCount, 0);
    EXPECT_EQ(pane.m_timeLabels[0].text[0], 0);
  }
}

TEST(ChartModel, KInfoIndexOnlyInCandlePanes) {
  vexoChartBase pane;
  // Ignored: the pane is not yet a candle pane and the dialog is not enabled. Both change before
  // the second call.
  pane.UpdateKInfoDialog(12, u"x", -1);
  EXPECT_EQ(pane.m_kInfoIndex, -1);
  pane.m_paneKind = vexoChartBase::kCandlePane;
  pane.EnableKInfoDialog(1);
  pane.UpdateKInfoDialog(12, u"x", -1);
  pane.HideKInfoDialog();
  // Hiding the dialog does not reset the index.
  EXPECT_EQ(pane.m_kInfoIndex, 12);
}

}  // namespace
