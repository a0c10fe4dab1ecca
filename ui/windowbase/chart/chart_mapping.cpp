// vexoChartBase: the mapping between values, bar positions and pixels.
#include <cmath>

#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"

using vexo::chart::PaneGeometry;
using vexo::chart::to_pixel;

namespace {

// The y of a flat range: the middle of the pane's height when clamped, -1 otherwise.
int flat_pixel(const vexoChartBase& pane, int clamp) {
  // The subtraction runs in 64 bits, so extreme margins cannot overflow an int before clamp_int
  // narrows the result.
  return clamp ? vexo::chart::clamp_int((static_cast<int64_t>(pane.m_height) - pane.m_marginTop - pane.m_marginBottom) / 2)
               : -1;
}

}  // namespace

int vexoChartBase::ValueToPixel(double value, int percent, int clamp) const {
  const PaneGeometry g(*this);
  if (percent) {
    // A zero base or a flat percentage range has no scale: it maps as a flat range.
    if (m_baseValue == 0.0) return flat_pixel(*this, clamp);
    // In percent mode `value` is already a percentage, so the limits are converted rather than the
    // value: base 50 with a range of 45 to 60 gives pMin -10 and pMax 20.
    const double pMax = (m_maxValue - m_baseValue) * 100 / m_baseValue;
    const double pMin = (m_minValue - m_baseValue) * 100 / m_baseValue;
    if (!(pMax != pMin)) return flat_pixel(*this, clamp);
    // Percentages outside the range are pinned to the edge rows whatever `clamp` says; here the
    // flag matters only for a flat range.
    if (value < pMin) return g.bottom - 1;
    if (value > pMax) return g.top;
    return to_pixel(g.bottom - g.height * (value - pMin) / (pMax - pMin));
  }
  if (m_minValue == m_maxValue) return flat_pixel(*this, clamp);
  int y = to_pixel(g.bottom - g.height * (value - m_minValue) / (m_maxValue - m_minValue));
  // Without `clamp` the caller gets rows outside the plot for values out of range. The top limit
  // is applied last, so it wins when the plot is too short for both.
  if (clamp) {
    if (y > g.bottom - 1) y = g.bottom - 1;
    if (y < g.top + 1) y = g.top + 1;
  }
  return y;
}

double vexoChartBase::PixelToValue(int y, double top, double bottom) const {
  const PaneGeometry g(*this);
  // Two nearly equal limits, such as 0 and 0, select the pane's own value range instead of a scale
  // given by the caller.
  if (std::fabs(top - bottom) < 0.001) {
    if (m_minValue > m_maxValue) return 0.0;
    top = m_maxValue;
    bottom = m_minValue;
  }
  if (y >= g.bottom) return bottom;
  if (y < g.top) return top;
  // Rows count downwards, so the value falls from `top`: with g.top 20, height 180 and a scale of
  // 20 to 10, row 110 gives 20 - 90 * 10 / 180 = 15.
  return top - (y - g.top) * (top - bottom) / g.height;
}

int vexoChartBase::PointToBarPrice(const POINT* point, double* barPos, double* price) const {
  const PaneGeometry g(*this);
  const double h = g.height;
  *price = h > 0 ? m_minValue + (m_maxValue - m_minValue) * (h - (point->y - g.top)) / h : m_minValue;
  const double x0 = m_paneKind == kTimePane ? g.left : g.centre(0);
  // The position is rounded half away from zero below, 2.5 to 3 and -2.5 to -3. Neither result is
  // limited to the plot, so a point outside it extrapolates.
  const double pos = g.step > 0 ? (point->x - x0) / g.step : 0.0;
  *barPos = (pos > 0 ? std::trunc(pos + 0.5) : std::trunc(pos - 0.5)) + m_nShowXOffset;
  return 1;
}

void vexoChartBase::SetSelectRect(int x1, int y1, int x2, int y2) {
  m_selectFrom = {x1, y1};
  m_selectTo = {x2, y2};
}
