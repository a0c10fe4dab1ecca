// Pixel probes of the drawing tools: each tool of the table is drawn alone on a 600 x 400 pane
// (bar i at x = 66 + 10 i, price p at y = 386 - p, plot 60 .. 550 x 6 .. 386) and saved;
// peer/check_tool_pixels.py computes from the anchors and its own level, Gann and Fibonacci
// tables where each line must lie and where nothing may be, and probes the pictures.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/region.h"
#include "ui/windowbase/chart/tests/tool_test_util.h"

namespace {

struct PixelCase {
  const char* name;  // picture "chart_tool_<name>.png", the name the peer knows the case by
  int type;
  double bar1, price1, bar2, price2;
};

const PixelCase kCases[] = {
    {"percent_up", DRAW_PERCENT_LINES, 10, 100, 20, 200},
    {"octave_down", DRAW_OCTAVE_LINES, 10, 350, 20, 150},
    {"golden_down", DRAW_GOLDEN_LEVELS, 10, 316, 20, 156},  // the 2.0 level would lie under the plot
    {"golden_up", DRAW_GOLDEN_LEVELS, 10, 250, 20, 330},    // the 1.618 level would reach the top
    {"rectangle", DRAW_RECTANGLE, 10, 100, 20, 200},
    {"rectangle_cut", DRAW_RECTANGLE, -2, 100, 8, 200},  // its left edge lies left of the plot
    {"arc_up_right", DRAW_ARC, 10, 100, 16, 200},
    {"arc_down_left", DRAW_ARC, 16, 200, 10, 100},
    {"arc_down_right", DRAW_ARC, 10, 200, 16, 100},
    {"arc_up_left", DRAW_ARC, 16, 100, 10, 200},
    {"arc_level", DRAW_ARC, 10, 100, 16, 100},
    {"gann_up", DRAW_GANN_FAN, 5, 80, 15, 180},
    {"gann_down", DRAW_GANN_FAN, 5, 300, 15, 200},
    {"speed_up", DRAW_SPEED_LINES, 5, 80, 15, 180},
    {"cycle", DRAW_CYCLE_LINES, 5, 100, 8, 200},
    {"cycle_back", DRAW_CYCLE_LINES, 20, 100, 17, 200},  // the second anchor left of the first
    {"cycle_far_left", DRAW_CYCLE_LINES, -3000, 100, -2997, 200},
    {"cycle_too_close", DRAW_CYCLE_LINES, 5, 100, 5.4, 200},  // 4 pixels apart, under half a slot
    {"fibonacci", DRAW_FIBONACCI_TIME, 2, 100, 30, 200},
};

// Draws `c` alone on a fresh tool pane onto `canvas`; the pane keeps the tool's regions.
void draw_case(vexoChartBase& pane, wb_test::Canvas& canvas, const PixelCase& c) {
  chart_test::tool_pane(pane);
  chart_test::add_tool(pane, c.type, c.bar1, c.price1, c.bar2, c.price2);
  pane.DrawDrawingTools(canvas.dc());
}

TEST(ChartToolPixels, EachToolDrawsWhereItsAnchorsAndTablesSay) {
  const std::string dir = wb_test::picture_dir();
  std::ostringstream cases;
  for (const PixelCase& c : kCases) {
    vexoChartBase pane;
    wb_test::Canvas canvas(600, 400);
    draw_case(pane, canvas, c);
    ASSERT_TRUE(canvas.save(std::string("chart_tool_") + c.name + ".png")) << c.name;
    cases << c.name << ':' << c.type << ':' << c.bar1 << ':' << c.price1 << ':' << c.bar2 << ':' << c.price2 << ' ';
  }
  std::ostringstream colour;
  colour << std::hex << chart_test::make_tool(1, 0, 0, 0, 0).penColor;
  const std::string script = vexo::testing::read_file(vexo::testing::source_dir() +
                                                      "/ui/windowbase/chart/tests/peer/check_tool_pixels.py");
  EXPECT_EQ(wb_test::python(script, {dir, colour.str(), cases.str()}), "ok\n");
}

// The rectangles of a region, as GetRegionData reports them.
std::vector<RECT> region_rects(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  if (size == 0) return {};
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(region, size, data) != size) return {};
  std::vector<RECT> rects(data->rdh.nCount);
  std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(RECT));
  return rects;
}

// Cycle lines whose first anchor lies thousands of slots left of the plot: only the lines from
// the first one at or right of the plot's left edge exist, so the region holds the second
// anchor's band and bands inside the pane, and the places of the lines left of the plot are not
// hit.
TEST(ChartToolPixels, CycleLinesFarLeftOfThePlotKeepTheirRegionInsideThePane) {
  vexoChartBase pane;
  wb_test::Canvas canvas(600, 400);
  const PixelCase far{"far", DRAW_CYCLE_LINES, -3000, 100, -2997, 200};
  draw_case(pane, canvas, far);
  const tagDrawGDI* tool = pane.m_drawings->GetAt(0);
  ASSERT_NE(tool->hRgn, nullptr);
  const int second_anchor = chart_test::px(far.bar2);
  std::vector<RECT> strays;
  for (const RECT& r : region_rects(tool->hRgn)) {
    const bool anchor_band = r.left >= second_anchor - 10 && r.right <= second_anchor + 10;
    const bool in_pane = r.left >= chart_test::kPlotLeft - 10 && r.right <= 600 + 10;
    if (!anchor_band && !in_pane) strays.push_back(r);
  }
  if (!strays.empty()) ADD_FAILURE() << "a band at x " << strays.front().left << ".." << strays.front().right;
  EXPECT_EQ(pane.HitTestTool({66, 200}), 0);   // the first line inside the plot
  EXPECT_EQ(pane.HitTestTool({36, 200}), -1);  // where the line before it would lie
  EXPECT_EQ(pane.HitTestTool({6, 200}), -1);
}

}  // namespace
