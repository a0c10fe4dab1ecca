// The plot geometry of a chart pane at paint time and the three kinds of x position its draw
// routines use (bar slots, and two proportional spreads over the pane's positions), plus the
// small drawing helpers they share.
//
// Every function here is safe for any field values the chart may have written: divisions by a
// count below one put every position at the first one, and doubles become pixels through
// to_pixel.
#pragma once

#include "ui/windowbase/chart/chart_base.h"
#include "platform/gdi/draw.h"
#include "ui/windowbase/chart/internal/pane_math.h"

namespace vexo::chart {

struct PaneGeometry {
  explicit PaneGeometry(const vexoChartBase& pane);

  int left;         // plot left: the left margin
  int right;        // plot right: width - right margin
  int top;          // T: top margin + caption band
  int bottom;       // B: height - bottom margin
  int width;        // W = right - left
  int height;       // H = B - T
  double barWidth;
  double spacing;
  double step;      // S = bar width + spacing
  int positions;    // N = m_dataCount
  int split;        // plot width left of the split line: W * m_splitCount / (N - 1), 0 for N <= 1

  // Slot of bar i: its body's left edge and its centre C(i).
  double slot_left(int i) const { return left + spacing + i * step; }
  double centre(int i) const { return left + spacing + barWidth / 2 + i * step; }
  // P1(i) = left + W * i / N + 1 and P2(i) = left + (W - 2) * i / (N - 1) + 1, in integers.
  int p1(int i) const { return clamp_int(left + scaled(width, i, positions) + 1); }
  int p2(int i) const { return clamp_int(left + scaled(width - 2, i, positions - 1) + 1); }
  // x of point i of a polyline in proportional positions: the first point drawn stands a bar
  // width in, the others one pixel in and no further right than a bar width before the plot's end.
  int line_x(int i, bool first) const;
};

// Bars of a value array that may be read: _numData, within the array's capacity.
int drawable_values(const vexoChartBase& pane);

// Selects a pen for the life of the object (a null pen selects nothing) and puts back the old one.
class PenScope {
 public:
  PenScope(HDC dc, HPEN pen);
  ~PenScope();
  PenScope(const PenScope&) = delete;
  PenScope& operator=(const PenScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A line from (x1, y1) to (x2, y2) in the selected pen (the end pixel of a thin pen excluded).
void line(HDC dc, int x1, int y1, int x2, int y2);
// The outline of the rectangle with corners (l, t) and (r, b), both edges included.
void outline(HDC dc, int l, int t, int r, int b);
// Fills the columns l .. r-1 and rows between y1 and y2 (either order, the larger excluded).
void fill_between(HDC dc, int l, int r, int y1, int y2, COLORREF color);

}  // namespace vexo::chart
