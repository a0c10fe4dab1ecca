// The drawing tools' geometry: extension to the plot border, clipping, the x of a bar position and
// the prices read off lines and channels.
#include <sstream>

#include "ui/windowbase/chart/tests/tool_test_util.h"

namespace {

using chart_test::px;
using chart_test::py;

struct ExtendCase {
  POINT a, b;
  bool clip;
  bool backward;
  POINT expected;
};

TEST(ChartToolGeometry, ExtendMeetsTheBorderInEachDirection) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  // Plot (60, 6) - (550, 386).
  const ExtendCase cases[] = {
      {{100, 200}, {110, 190}, false, false, {550, -250}},  // right-up: only the sides bound
      {{100, 200}, {110, 190}, true, false, {294, 6}},      // right-up: stops at the top
      {{100, 200}, {120, 210}, false, false, {550, 425}},   // right-down
      {{100, 200}, {120, 210}, true, false, {472, 386}},    // right-down: stops at the bottom
      {{300, 200}, {290, 195}, false, false, {60, 80}},     // left-up, inside the room
      {{300, 200}, {290, 195}, true, false, {60, 80}},
      {{300, 200}, {280, 240}, false, false, {60, 680}},    // left-down
      {{300, 200}, {280, 240}, true, false, {207, 386}},
      {{200, 100}, {200, 100}, true, false, {550, 100}},    // a equal to b: the right border
      {{200, 300}, {200, 100}, true, false, {200, 6}},      // vertical upwards
      {{100, -20}, {150, -20}, true, false, {550, -20}},    // horizontal above the plot: its own row
      {{100, 400}, {150, 400}, true, true, {60, 400}},      // horizontal below the plot, backwards
      {{100, 200}, {110, 190}, true, true, {60, 240}},      // backwards from a right-up pair
  };
  for (const ExtendCase& c : cases) {
    const POINT got = c.backward ? pane.ExtendBackward(c.a, c.b, c.clip) : pane.ExtendForward(c.a, c.b, c.clip);
    EXPECT_EQ(got.x, c.expected.x) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y << " clip " << c.clip;
    EXPECT_EQ(got.y, c.expected.y) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y << " clip " << c.clip;
  }
}

struct ClipCase {
  POINT p1, p2;
  POINT e1, e2;
};

TEST(ChartToolGeometry, ClipToPlotCutsOnlyTheEndsBeyondTheBorder) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  const ClipCase cases[] = {
      {{100, 200}, {200, 100}, {100, 200}, {200, 100}},  // inside: unchanged
      {{100, 200}, {400, -100}, {100, 200}, {294, 6}},   // right-up through the top
      {{100, 100}, {0, 50}, {100, 100}, {60, 80}},       // left-up through the left side
      {{20, 0}, {120, 100}, {60, 40}, {120, 100}},       // right-down from beyond the left side
      {{600, 100}, {500, 200}, {550, 150}, {500, 200}},  // left-down from beyond the right side
      {{100, 100}, {700, 100}, {100, 100}, {700, 100}},  // exactly rightwards: left as it is
      {{100, 300}, {100, -50}, {100, 300}, {100, -50}},  // exactly upwards: left as it is
      {{300, 100}, {300, 500}, {300, 100}, {300, 386}},  // exactly downwards: cut at the bottom
  };
  for (const ClipCase& c : cases) {
    POINT a = c.p1, b = c.p2;
    pane.ClipToPlot(&a, &b);
    EXPECT_EQ(std::make_pair(a.x, a.y), std::make_pair(c.e1.x, c.e1.y)) << c.p1.x << "," << c.p1.y;
    EXPECT_EQ(std::make_pair(b.x, b.y), std::make_pair(c.e2.x, c.e2.y)) << c.p2.x << "," << c.p2.y;
  }
}

TEST(ChartToolGeometry, FirstShownBarIsTheFirstSlotCentre) {
  vexoChartBase pane;
  chart_test::size_pane(pane, 600, 300);
  pane.SetZoomLevel(600, 0);  // bar 49, spacing 10
  pane.m_nShowXOffset = 40;
  EXPECT_EQ(pane.getx_from_data(40), 94);       // 60 + 10 + 24.5
  EXPECT_EQ(pane.getx_from_data(41.7), 94 + 59);  // whole bars only
  EXPECT_EQ(pane.getx_from_data(38), -23);        // left of the plot: trunc(94.5 - 118)
  pane.m_paneKind = vexoChartBase::kTimePane;
  EXPECT_EQ(pane.getx_from_data(40), 60);
}

// Prices at columns 0 .. 599 of a segment, a line, a ray, a vertical segment and a channel, each
// compared with linear interpolation through the anchors computed by Python.
TEST(ChartToolGeometry, LineAndChannelPricesAreLinearInterpolation) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  chart_test::add_tool(pane, DRAW_SEGMENT, 4, 100, 20, 180);
  chart_test::add_tool(pane, DRAW_LINE, 4, 100, 20, 180);
  chart_test::add_tool(pane, DRAW_RAY, 4, 100, 20, 180);
  chart_test::add_tool(pane, DRAW_END_DOT_SEGMENT, 10, 50, 10, 300);
  chart_test::add_tool(pane, DRAW_CHANNEL, 2, 100, 12, 150, 15, 120);
  pane.UpdateDrawGDIPoints();
  std::ostringstream got;
  for (int i = 0; i < 4; ++i) {
    for (int x = 0; x < 600; ++x) {
      double price = -1;
      pane.GetLinePriceAt(x, pane.m_drawings->GetAt(i), &price);
      got << price << ' ';
    }
    got << '\n';
  }
  for (int x = 0; x < 600; ++x) {
    double high = -1, low = -1;
    pane.GetChannelPriceAt(x, pane.m_drawings->GetAt(4), &high, &low);
    got << high << ',' << low << ' ';
  }
  got << '\n';
  const std::string script = R"(
import sys
left, right = 60, 550
def px(bar): return int(66 + 10 * bar)
def py(price): return int(386 - price)
def interp(x, b1, p1, b2, p2, lo, hi):
    x1, x2 = px(b1), px(b2)
    if x1 == x2 and x != x1: return 0.0
    if x < lo or x > hi: return 0.0
    if x1 == x2: return float(p1)
    return p1 + (x - x1) / (x2 - x1) * (p2 - p1)
def fmt(v):
    return '%.6g' % v
rows = []
rows.append([interp(x, 4, 100, 20, 180, px(4), px(20)) for x in range(600)])
rows.append([interp(x, 4, 100, 20, 180, left, right) for x in range(600)])
rows.append([interp(x, 4, 100, 20, 180, px(4), right) for x in range(600)])
rows.append([interp(x, 10, 50, 10, 300, px(10), px(10)) for x in range(600)])
out = [' '.join(fmt(v) for v in r) + ' ' for r in rows]
# The channel: the line through anchors 1 and 2, and its parallel through anchor 3 (anchors 1
# and 2 moved by anchor 3 - anchor 2 in bars and prices).
db, dp = 15 - 12, 120 - 150
pairs = []
for x in range(600):
    p = interp(x, 2, 100, 12, 150, left, right)
    q = interp(x, 2 + db, 100 + dp, 12 + db, 150 + dp, left, right)
    pairs.append(fmt(max(p, q)) + ',' + fmt(min(p, q)))
out.append(' '.join(pairs) + ' ')
print('\n'.join(out))
)";
  std::ostringstream normalised;
  std::istringstream lines(got.str());
  std::string line;
  // The C++ side prints through the same %g-like rounding: re-format every number.
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      const size_t comma = word.find(',');
      auto fmt = [](const std::string& v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6g", std::stod(v));
        return std::string(buf);
      };
      normalised << (comma == std::string::npos ? fmt(word) : fmt(word.substr(0, comma)) + "," + fmt(word.substr(comma + 1)))
                 << ' ';
    }
    normalised << '\n';
  }
  EXPECT_EQ(wb_test::python(script), normalised.str());
}

}  // namespace
