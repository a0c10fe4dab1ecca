// One pane per draw type 0 to 24 over a small value table; peer/check_draw_types.py holds the same
// table, computes where each type must put which colour and probes the pictures.
#include <sstream>

#include "ui/windowbase/chart/tests/chart_test_util.h"

namespace {

constexpr double X = -2.458343745902715e+255;  // stands for the invalid marker in the table

// The value table (lines 0 to 3, twelve bars); the same as in check_draw_types.py.
const std::vector<std::vector<double>> kLines = {
    {X, 40, 70, -30, 0, 45, 10, -5, X, 80, 20, 60},
    {10, 20, -20, 30, 15, -10, 25, 5, 10, 20, -15, 10},
    {5, -10, 15, 10, -5, 20, 5, 10, -20, 5, 10, 5},
    {15, 5, 10, -10, 20, 5, -5, 15, 10, -10, 5, 20},
};

// Bars of the main series (draw type 10) and the candle values (draw type 19), open and close
// in the value units: rising, falling, flat after a rise, ...
const double kOpenClose[12][2] = {{10, 30}, {40, 20}, {20, 20}, {25, 50}, {60, 35}, {35, 35},
                                  {-20, 10}, {10, -30}, {0, 20}, {20, 5}, {5, 5}, {5, 25}};

tagZoneRecord zone(double from, double to) {
  tagZoneRecord r{};
  r.segmentFrom = from;
  r.segmentTo = to;
  return r;
}

std::vector<tagZoneRecord> make_zones() {
  std::vector<tagZoneRecord> zones(12);
  zones[2] = zone(-20, 40);  // a segment
  zones[5] = zone(0, 30);    // a stroke reaching back before bar 0: cut at bar 0 along its slope
  zones[5].strokeFlags = 2;
  zones[5].strokeFar = 8;
  zones[5].strokeNear = 1;
  zones[5].strokeFarValue = 80;
  zones[5].strokeNearValue = 10;
  zones[6] = zone(-40, -10);  // its segment is hidden by bar 7's flag
  zones[7] = zone(20, 50);
  zones[7].strokeFlags = 1;
  zones[9] = zone(-60, -50);  // a zone box over bars 6 to 9
  zones[9].zoneFlags = 1;
  zones[9].zoneBack = 3;
  zones[9].zoneTop = 60;
  zones[9].zoneBottom = 20;
  return zones;
}

TEST(ChartDrawTypes, EachTypeDrawsWhereItsGeometrySays) {
  std::vector<double> candles;
  std::vector<tagHistoryData> bars(12);
  for (int i = 0; i < 12; ++i) {
    const double o = kOpenClose[i][0], c = kOpenClose[i][1];
    candles.insert(candles.end(), {o, std::max(o, c) + 8, std::min(o, c) - 8, c});
    bars[i].open = static_cast<int32_t>(o * 100);
    bars[i].close = static_cast<int32_t>(c * 100);
    bars[i].high = bars[i].low = bars[i].open;
  }
  std::vector<tagZoneRecord> zones = make_zones();
  const std::string dir = wb_test::picture_dir();
  for (int type = 0; type <= 24; ++type) {
    vexoChartBase pane;
    chart_test::set_pens(pane);
    chart_test::size_pane(pane, 400, 240);
    pane.m_slotMode = 1;
    pane.m_hGridCount = 0;
    pane.SetZoomLevel(400, 12);  // bar 13, spacing 3
    ASSERT_EQ(pane.AllocLineValues(4, 12, 0, 0), 1);
    for (int k = 0; k < 4; ++k) chart_test::set_line(pane, k, kLines[k]);
    for (int k = 0; k < 12; ++k) pane.m_lineValues[0][k] = kLines[0][k] == X ? chart_test::invalid() : kLines[0][k];
    pane.m_lineCount = 1;
    pane.m_drawTypes[0] = type;
    pane._numData = 12;
    pane.m_minValue = -100;
    pane.m_maxValue = 90;
    pane.m_baseValue = 0;
    pane.m_dailyBars = bars.data();
    pane.m_candleValues = candles.data();
    pane.m_zoneRecords = zones.data();
    for (int i = 0; i < 12; ++i) pane.m_barMarks[i] = i % 3 - 1;
    wb_test::Canvas canvas(400, 240);
    pane.DrawPane(canvas.dc());
    ASSERT_TRUE(canvas.save("chart_type_" + std::to_string(type) + ".png"));
  }
  // A second type-0 line after a type-20 first line: zeros break every polyline of the pane.
  vexoChartBase pane;
  chart_test::set_pens(pane);
  chart_test::size_pane(pane, 400, 240);
  pane.m_slotMode = 1;
  pane.m_hGridCount = 0;
  pane.SetZoomLevel(400, 12);
  ASSERT_EQ(pane.AllocLineValues(2, 12, 0, 0), 1);
  for (int k = 0; k < 12; ++k) pane.m_lineValues[1][k] = kLines[0][k] == X ? chart_test::invalid() : kLines[0][k];
  pane.m_drawTypes[0] = 20;
  pane.m_drawTypes[1] = 0;
  pane._numData = 12;
  pane.m_minValue = -100;
  pane.m_maxValue = 90;
  wb_test::Canvas canvas(400, 240);
  pane.DrawPane(canvas.dc());
  ASSERT_TRUE(canvas.save("chart_type_0_after_20.png"));

  std::ostringstream colours;
  colours << std::hex;
  for (COLORREF c : {pane.m_upColor, pane.m_downColor, pane.m_lineColors[0], pane.m_lineColors[1]}) colours << c << ' ';
  for (int k = 0; k < 4; ++k) colours << pane.m_fillColors[k] << ' ';
  const std::string script = vexo::testing::read_file(vexo::testing::source_dir() +
                                                      "/ui/windowbase/chart/tests/peer/check_draw_types.py");
  EXPECT_EQ(wb_test::python(script, {dir, colours.str()}), "ok\n");
}

}  // namespace
