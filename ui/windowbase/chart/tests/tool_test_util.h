// Helpers of the drawing-tool tests: a pane whose bars and prices map onto round pixels (bar i at
// x = 66 + 10 i, price p at y = 386 - p) and tools placed on it by bar and price.
#pragma once

#include "ui/windowbase/chart/tests/chart_test_util.h"

namespace chart_test {

inline constexpr int kPlotLeft = 60, kPlotRight = 550, kPlotTop = 6, kPlotBottom = 386;

inline int px(double bar) { return static_cast<int>(66 + 10 * bar); }
inline int py(double price) { return static_cast<int>(386 - price); }

// 600 x 400, default margins, bar 8 + spacing 2, value range 0 .. 380.
inline void tool_pane(vexoChartBase& pane) {
  set_pens(pane);
  size_pane(pane, 600, 400);
  pane.m_slotMode = 1;
  pane.m_hGridCount = 0;
  pane.m_barWidth = 8;
  pane.m_barSpacing = 2;
  pane.m_minValue = 0;
  pane.m_maxValue = 380;
  pane.m_hoverTool = -1;
}

inline tagDrawGDI make_tool(int type, double bar1, double price1, double bar2, double price2, double bar3 = 0,
                            double price3 = 0) {
  tagDrawGDI t;
  t.dwType = type;
  t.lineWidth = 1;
  t.penColor = RGB(255, 255, 0);
  t.xStart = bar1;
  t.yStart = price1;
  t.xEnd = bar2;
  t.yEnd = price2;
  t.xThrid = bar3;
  t.yThrid = price3;
  return t;
}

inline int add_tool(vexoChartBase& pane, int type, double bar1, double price1, double bar2, double price2,
                    double bar3 = 0, double price3 = 0) {
  return pane.m_drawings->AddCopy(make_tool(type, bar1, price1, bar2, price2, bar3, price3));
}

}  // namespace chart_test
