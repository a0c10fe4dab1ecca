// Helpers of the chart pane tests: a pane set up the way a chart sets up its panes (pens of
// every slot, margins, size) without a window, and the bars and value tables the pixel tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/calculation/vexo_calc_primitives.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace chart_test {

// Pen colours the tests give the slots, distinct so that a pixel tells which pen drew it.
inline constexpr COLORREF kFrame = RGB(100, 100, 100);
inline constexpr COLORREF kUp = RGB(255, 60, 60);
inline constexpr COLORREF kDown = RGB(60, 220, 60);
inline constexpr COLORREF kFlat = RGB(230, 230, 230);
inline constexpr COLORREF kGrid = RGB(70, 70, 70);
inline constexpr COLORREF kSelect = RGB(250, 250, 0);
inline constexpr COLORREF kLineColor0 = RGB(255, 200, 0);
inline constexpr COLORREF kOverlay0 = RGB(90, 162, 215);
inline constexpr COLORREF kOverlay1 = RGB(201, 84, 180);

// Gives every pen slot a pen as a chart does when its environment is reset.
inline void set_pens(vexoChartBase& pane) {
  pane.SetLinePen(0, kFrame, 1, PS_SOLID);
  pane.SetLinePen(1, kUp, 1, PS_SOLID);
  pane.SetLinePen(2, kDown, 1, PS_SOLID);
  pane.SetLinePen(3, kFlat, 1, PS_SOLID);
  pane.SetLinePen(4, kGrid, 1, PS_DOT);
  pane.SetLinePen(5, kSelect, 1, PS_SOLID);
  for (int i = 0; i < 15; ++i) pane.SetLinePen(6 + i, i == 0 ? kLineColor0 : RGB(40 + 10 * i, 120, 200 - 10 * i), 1, PS_SOLID);
  for (int i = 0; i < 15; ++i) pane.SetLinePen(31 + i, RGB(30 + 50 * (i % 4), 90 + 40 * (i % 3), 160), 1, PS_SOLID);
  pane.SetLinePen(56, kOverlay0, 1, PS_SOLID);
  pane.SetLinePen(57, kOverlay1, 1, PS_SOLID);
  for (int i = 2; i < 15; ++i) pane.SetLinePen(56 + i, RGB(200, 200, 10 * i), 1, PS_SOLID);
}

// A pane of width x height with pens in every slot and the default margins, no window.
inline void size_pane(vexoChartBase& pane, int width, int height) {
  pane.m_width = width;
  pane.m_height = height;
  pane.m_clientRect = {0, 0, width, height};
}

// Fills line `line` with `values` (the rest of the array stays as it is).
inline void set_line(vexoChartBase& pane, int line, const std::vector<double>& values) {
  for (size_t i = 0; i < values.size(); ++i) pane.m_lineValues[line][i] = values[i];
}

inline double invalid() {
  double v;
  vexoCalc_setinvalid(&v, 1);
  return v;
}

}  // namespace chart_test
