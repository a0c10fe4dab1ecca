/*
 * Turns a pane's margins, sizes and bar widths into pixel edges and steps, and adds small GDI
 * helpers for drawing with them. The geometry is computed once at construction, so it must be
 * built again after the layout changes. PenScope selects a pen for one scope; the line and outline
 * helpers draw with whatever pen is then selected.
 */
#include "ui/windowbase/chart/internal/pane_geometry.h"

#include <algorithm>

#include "ui/windowbase/modules/draw_routines.h"

namespace vexo::chart {

// Width, height and split read members set before them, so the class must declare the edges first.
PaneGeometry::PaneGeometry(const vexoChartBase& pane)
    : left(pane.m_marginLeft),
      right(clamp_int(static_cast<int64_t>(pane.m_width) - pane.m_marginRight)),
      top(clamp_int(static_cast<int64_t>(pane.m_marginTop) + pane.m_captionHeight)),
      bottom(clamp_int(static_cast<int64_t>(pane.m_height) - pane.m_marginBottom)),
      width(clamp_int(static_cast<int64_t>(right) - left)),
      height(clamp_int(static_cast<int64_t>(bottom) - top)),
      barWidth(pane.m_barWidth),
      spacing(pane.m_barSpacing),
      step(pane.m_barWidth + pane.m_barSpacing),
      positions(pane.m_dataCount),
      split(pane.m_dataCount > 1 ? clamp_int(scaled(width, pane.m_splitCount, pane.m_dataCount - 1)) : 0) {}

int PaneGeometry::line_x(int i, bool first) const {
  // Spreads the positions evenly: width 410, bar 10 and 5 positions put them 100 pixels apart. A
  // single position gets no spread, which avoids dividing by zero.
  const double spread = positions > 1 ? (width - barWidth) * i / (positions - 1) : 0.0;
  if (first) return to_pixel(left + barWidth + spread);
  const int x = to_pixel(left + 1 + spread);
  const int limit = to_pixel(right - barWidth - 1);
  return std::min(x, limit);
}

int drawable_values(const vexoChartBase& pane) {
  return std::max(0, std::min(pane._numData, pane.m_capacity));
}

// A null pen leaves the current one selected, and the destructor then restores nothing.
PenScope::PenScope(HDC dc, HPEN pen) : dc_(dc), old_(pen ? SelectObject(dc, pen) : nullptr) {}

PenScope::~PenScope() {
  if (old_) SelectObject(dc_, old_);
}

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void outline(HDC dc, int l, int t, int r, int b) {
  const POINT points[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
  Polyline(dc, points, 5);
}

void fill_between(HDC dc, int l, int r, int y1, int y2, COLORREF color) {
  const RECT rect{l, std::min(y1, y2), r, std::max(y1, y2)};
  vexoFillSolidRect(dc, &rect, color);
}

}  // namespace vexo::chart
