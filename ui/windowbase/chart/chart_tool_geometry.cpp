// vexoChartBase: the geometry of the drawing tools: extension of a line to the plot border, the
// clipping of a segment to the plot, the hit band of a segment, the pixel x of a bar position and
// the prices read off drawn lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/region.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"

using vexo::chart::PaneGeometry;
using vexo::chart::to_pixel;

POINT vexoChartBase::ExtendForward(POINT a, POINT b, bool clip) const {
  const PaneGeometry g(*this);
  const bool right = b.x >= a.x;
  const bool up = b.y <= a.y;
  const double dx = std::abs(static_cast<double>(b.x) - a.x);
  const double dy = std::abs(static_cast<double>(b.y) - a.y);
  double X = right ? static_cast<double>(g.right) - a.x : static_cast<double>(a.x) - g.left;
  double Y = std::trunc(dy * X / (dx == 0 ? 1.0 : dx));
  // A horizontal line has no vertical room to run out of: its border point stays on the
  // anchor's row even when the anchor lies above or below the plot.
  if (clip && dy != 0) {
    const double R = up ? static_cast<double>(a.y) - g.top : static_cast<double>(g.bottom) - a.y;
    if (Y > R) {
      Y = R;
      X = std::trunc(dx * Y / dy);
    }
  }
  return POINT{to_pixel(a.x + (right ? X : -X)), to_pixel(a.y + (up ? -Y : Y))};
}

POINT vexoChartBase::ExtendBackward(POINT a, POINT b, bool clip) const {
  const POINT mirrored{vexo::chart::clamp_int(2LL * a.x - b.x), vexo::chart::clamp_int(2LL * a.y - b.y)};
  return ExtendForward(a, mirrored, clip);
}

void vexoChartBase::ClipToPlot(POINT* p1, POINT* p2) const {
  const POINT f = ExtendForward(*p1, *p2, true);
  const POINT k = ExtendBackward(*p1, *p2, true);
  int sx;  // direction of p2 from p1: +1 right, -1 left
  int sy;  // +1 down, -1 up
  if (p2->x > p1->x && p2->y < p1->y) {
    sx = 1, sy = -1;
  } else if (p2->x < p1->x && p2->y < p1->y) {
    sx = -1, sy = -1;
  } else if (p2->x > p1->x && p2->y > p1->y) {
    sx = 1, sy = 1;
  } else if (p1->x >= p2->x && p1->y <= p2->y) {
    sx = -1, sy = 1;
  } else {
    return;  // exactly rightwards or exactly upwards
  }
  auto beyond = [](POINT p, POINT border, int dirx, int diry) {
    return (dirx > 0 ? p.x >= border.x : p.x <= border.x) && (diry > 0 ? p.y >= border.y : p.y <= border.y);
  };
  if (beyond(*p2, f, sx, sy)) *p2 = f;
  if (beyond(*p1, k, -sx, -sy)) *p1 = k;
}

HRGN vexoChartBase::MakeHitBand(POINT p, POINT q) {
  const double dx = static_cast<double>(q.x) - p.x;
  const double dy = static_cast<double>(q.y) - p.y;
  const double length = std::trunc(std::sqrt(dx * dx + dy * dy));
  POINT o{10, 10};
  if (length != 0) o = POINT{to_pixel(-10 * dy / length), to_pixel(10 * dx / length)};
  const POINT band[4] = {{p.x - o.x, p.y - o.y}, {q.x - o.x, q.y - o.y}, {q.x + o.x, q.y + o.y}, {p.x + o.x, p.y + o.y}};
  return CreatePolygonRgn(band, 4, ALTERNATE);
}

int vexoChartBase::getx_from_data(double position) const {
  const double i = std::trunc(position - m_nShowXOffset);
  const double x0 = m_paneKind == kTimePane ? m_marginLeft : m_marginLeft + m_barSpacing + m_barWidth / 2;
  return to_pixel(i * (m_barWidth + m_barSpacing) + x0);
}

void vexoChartBase::GetLinePriceAt(double x, tagDrawGDI* tool, double* price) const {
  *price = 0;
  if (!tool) return;
  const POINT p1 = tool->ptStart;
  const POINT p2 = tool->ptEnd;
  POINT a;
  POINT b;
  switch (tool->dwType) {
    case DRAW_SEGMENT:
    case DRAW_END_DOT_SEGMENT:
      a = p1, b = p2;
      break;
    case DRAW_LINE:
      a = ExtendForward(p1, p2, false), b = ExtendBackward(p1, p2, false);
      break;
    case DRAW_RAY:
      a = p1, b = ExtendForward(p1, p2, false);
      break;
    default:
      return;
  }
  if (p1.x == p2.x && x != p1.x) return;
  if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) return;
  if (p1.x == p2.x || p1.y == p2.y) {
    *price = tool->yStart;
    return;
  }
  *price = tool->yStart + (x - p1.x) / (static_cast<double>(p2.x) - p1.x) * (tool->yEnd - tool->yStart);
}

void vexoChartBase::GetChannelPriceAt(double x, tagDrawGDI* tool, double* high, double* low) const {
  *high = *low = 0;
  if (!tool) return;
  tagDrawGDI line(*tool);
  line.dwType = DRAW_LINE;
  double p = 0;
  GetLinePriceAt(x, &line, &p);
  // The parallel line through anchor 3: both anchors move by anchor 3 - anchor 2, in pixels and
  // in (bar, price), each delta taken from the original anchor 2.
  const int dx = tool->ptThird.x - tool->ptEnd.x;
  const int dy = tool->ptThird.y - tool->ptEnd.y;
  line.ptStart = POINT{tool->ptStart.x + dx, tool->ptStart.y + dy};
  line.ptEnd = POINT{tool->ptEnd.x + dx, tool->ptEnd.y + dy};
  line.xStart = tool->xStart + (tool->xThrid - tool->xEnd);
  line.yStart = tool->yStart + (tool->yThrid - tool->yEnd);
  line.xEnd = tool->xThrid;
  line.yEnd = tool->yThrid;
  double q = 0;
  GetLinePriceAt(x, &line, &q);
  *high = std::max(p, q);
  *low = std::min(p, q);
}
