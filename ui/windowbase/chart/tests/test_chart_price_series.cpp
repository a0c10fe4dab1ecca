// The price series of the three price pane kinds on a 600 x 400 pane with 60 bars (rising,
// falling, and flat after a rise, after a fall and after an equal close), with and without two
// overlays, at zoom levels 0, 15, 19 and 22. The pictures are checked by peer/check_price_series.py,
// which computes every body, wick and tick from the bars with its own arithmetic.
#include <fstream>
#include <sstream>

#include "ui/windowbase/chart/tests/chart_test_util.h"

namespace {

struct Bar {
  int32_t open, high, low, close;
};

// Bar i cycles through: rising, flat above the previous close, falling, flat below the previous
// close, flat at the previous close.
std::vector<Bar> make_bars() {
  std::vector<Bar> bars;
  int32_t previous = 1000;
  for (int i = 0; i < 60; ++i) {
    const int32_t base = 1000 + 10 * i;
    Bar b{};
    switch (i % 5) {
      case 0: b = {base, base + 60, base - 20, base + 40}; break;
      case 1: b = {previous + 15, previous + 40, previous + 5, previous + 15}; break;
      case 2: b = {base + 50, base + 70, base - 15, base + 5}; break;
      case 3: b = {previous - 20, previous - 10, previous - 50, previous - 20}; break;
      default: b = {previous, previous + 20, previous - 5, previous}; break;
    }
    previous = b.close;
    bars.push_back(b);
  }
  return bars;
}

// An overlay's bars carry one decimal more and stand lower on the axis than the main series.
Bar overlay_bar(const Bar& b, int k) {
  auto f = [k](int32_t v) { return (v / 4 + 100 + 200 * k) * 10; };
  return {f(b.open), f(b.high), f(b.low), f(b.close)};
}

class ChartPriceSeries : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(ChartPriceSeries, BodiesWicksAndTicks) {
  const auto [kind, zoom, overlays] = GetParam();
  const std::vector<Bar> bars = make_bars();
  std::vector<tagHistoryData> daily(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    daily[i].open = bars[i].open;
    daily[i].high = bars[i].high;
    daily[i].low = bars[i].low;
    daily[i].close = bars[i].close;
    daily[i].date = 20240101 + static_cast<uint32_t>(i);
  }
  vexoChartBase pane;
  chart_test::set_pens(pane);
  chart_test::size_pane(pane, 600, 400);
  pane.m_paneKind = kind;
  pane.m_slotMode = 1;
  pane.m_hGridCount = 0;
  pane.SetZoomLevel(600, zoom);
  ASSERT_EQ(pane.AllocLineValues(0, 60, overlays ? 2 : 0, overlays ? 2 : 0), 1);
  pane.ClearData();
  pane.m_dailyBars = daily.data();
  pane._numData = 60;
  pane.m_minValue = 3.0;
  pane.m_maxValue = 17.0;
  std::ostringstream csv;
  for (size_t i = 0; i < bars.size(); ++i) {
    csv << -1 << ',' << i << ',' << bars[i].open << ',' << bars[i].high << ',' << bars[i].low << ',' << bars[i].close << '\n';
  }
  for (int k = 0; overlays && k < 2; ++k) {
    for (size_t i = 0; i < bars.size(); ++i) {
      const Bar o = overlay_bar(bars[i], k);
      tagHistoryData& d = pane.m_overlayDaily[k][i];
      d.open = o.open;
      d.high = o.high;
      d.low = o.low;
      d.close = o.close;
      csv << k << ',' << i << ',' << o.open << ',' << o.high << ',' << o.low << ',' << o.close << '\n';
    }
  }
  wb_test::Canvas canvas(600, 400);
  pane.DrawPane(canvas.dc());
  const std::string name = "chart_series_" + std::to_string(kind) + "_z" + std::to_string(zoom) + (overlays ? "_ov" : "");
  const std::string dir = wb_test::picture_dir();
  ASSERT_TRUE(canvas.save(name + ".png"));
  vexo::testing::write_file(dir + "/" + name + ".csv", csv.str());
  std::ostringstream params;
  params << kind << ' ' << pane.m_barWidth << ' ' << pane.m_barSpacing << ' ' << std::hex << chart_test::kUp << ' '
         << chart_test::kDown << ' ' << chart_test::kOverlay0 << ' ' << chart_test::kOverlay1 << ' '
         << pane.m_lineColors[5];
  const std::string script = vexo::testing::read_file(vexo::testing::source_dir() +
                                                      "/ui/windowbase/chart/tests/peer/check_price_series.py");
  const std::string out = wb_test::python(script, {dir + "/" + name + ".png", dir + "/" + name + ".csv", params.str()});
  EXPECT_EQ(out, "ok\n") << name;
}

INSTANTIATE_TEST_SUITE_P(KindsAndZooms, ChartPriceSeries,
                         ::testing::Values(std::tuple{201, 0, false}, std::tuple{201, 15, false}, std::tuple{201, 19, false},
                                           std::tuple{201, 22, false}, std::tuple{202, 0, false}, std::tuple{202, 15, false},
                                           std::tuple{202, 19, false}, std::tuple{202, 22, false}, std::tuple{203, 0, false},
                                           std::tuple{203, 15, false}, std::tuple{203, 19, false}, std::tuple{203, 22, false},
                                           std::tuple{201, 15, true}, std::tuple{202, 15, true}, std::tuple{203, 15, true},
                                           std::tuple{201, 0, true}));

}  // namespace
