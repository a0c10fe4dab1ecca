// The draw types of a pane's value lines (m_drawTypes), dispatched by draw_value_line, and the
// polyline they share with the close line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/calculation/vexo_calc_primitives.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/chart/internal/series_draw.h"

namespace vexo::chart {
namespace {

// Lines each draw type consumes, types 0 to 24.
constexpr int kConsumes[25] = {1, 1, 1, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 2, 1, 1, 1, 1, 1, 1};
// The area polygon's fixed buffer: its points and the two that close it.
constexpr int kAreaPoints = 10240;

bool valid(double v) { return !vexoCalc_invalid(v); }

// Returns n when no value is valid, so loops that run from the result up to n do nothing.
int first_valid(const double* v, int n) {
  int i = 0;
  while (i < n && !valid(v[i])) ++i;
  return i;
}

// End (exclusive) of the run of valid values from `first`.
int run_end(const double* v, int first, int n) {
  int i = first;
  while (i < n && valid(v[i])) ++i;
  return i;
}

// What every routine of a value line needs: the pane, the DC, the geometry, the bars to draw and
// the base line.
struct Line {
  // y0 is the pixel row of the pane's base value, worked out once here; sticks and columns grow up
  // or down from it.
  Line(vexoChartBase& p, HDC d, int index)
      : pane(p), dc(d), g(p), n(drawable_values(p)), index(index), values(p.m_lineValues[index]),
        y0(p.ValueToPixel(p.m_baseValue, 0, 1)) {}
  int y(double v) const { return pane.ValueToPixel(v, 0, 1); }
  int slot_x(int i) const { return to_pixel(g.centre(i)); }
  bool shown() const { return pane.m_lineSlots[index].shown != 0; }
  // k must stay below the number of lines the draw type consumes: draw_value_line has checked just
  // those arrays for null and for the end of m_lineValues.
  const double* line(int k) const { return pane.m_lineValues[index + k]; }

  vexoChartBase& pane;
  HDC dc;
  PaneGeometry g;
  int n;
  int index;
  const double* values;
  int y0;
};

// Tells whether a zero value is a gap in the polyline. The type of the pane's first line decides
// this for its other lines too.
bool zero_breaks(const vexoChartBase& pane) {
  return pane.m_drawTypes[0] == 20 || pane.m_paneKind == vexoChartBase::kCloseLinePane;
}

void draw_line_type(Line& l) {
  PenScope pen(l.dc, l.pane.m_linePens[l.index]);
  // The marker is a level line across the plot at the last bar's value. It does not depend on the
  // line being shown, and it is drawn first so that the polyline lies over it.
  if (l.pane.m_lineSlots[l.index].lastMarker && l.n > 0 && valid(l.values[l.n - 1])) {
    PenScope last(l.dc, l.pane.m_lastLinePen);
    const int y = l.y(l.values[l.n - 1]);
    line(l.dc, l.g.left, y, l.g.right, y);
  }
  if (l.shown()) draw_polyline(l.pane, l.dc, l.values, l.n, zero_breaks(l.pane));
  // BuildLinePoints renews the region that clicks and hovers are tested against and also draws the
  // selection dots of a picked line, so it follows the polyline to keep the dots on top.
  if (l.shown() && l.pane.m_lineSlots[l.index].hitTest) l.pane.BuildLinePoints(l.index, l.dc, l.values, 0);
}

void draw_dots(Line& l) {
  // GDI draws a PS_DOT pen wider than one pixel as solid, so each zero-length line below gives a
  // full 5-pixel dot.
  HPEN dots = CreatePen(PS_DOT, 5, l.pane.m_lineColors[l.index]);
  {
    // The inner block ends this scope before DeleteObject, since a pen must not be deleted while
    // it is selected into a DC.
    PenScope pen(l.dc, dots);
    if (l.shown()) {
      const int first = first_valid(l.values, l.n);
      const int end = run_end(l.values, first, l.n);
      for (int i = first; i < end; ++i) {
        const int x = l.pane.m_slotMode ? l.slot_x(i) : l.g.line_x(i, i == first);
        const int y = l.y(l.values[i]);
        line(l.dc, x, y, x, y);
      }
    }
  }
  DeleteObject(dots);
}

void draw_base_sticks(Line& l) {
  for (int i = first_valid(l.values, l.n); i < l.n; ++i) {
    const double v = l.values[i];
    if (v == l.pane.m_baseValue) continue;
    const int x = l.pane.m_slotMode ? l.slot_x(i) : l.g.p1(i);
    PenScope pen(l.dc, v < l.pane.m_baseValue ? l.pane.m_downPen : l.pane.m_upPen);
    line(l.dc, x, l.y0, x, l.y(v));
  }
}

void draw_base_columns(Line& l) {
  // Half width of a column outside slot mode: 5 lines wide when the pane has more than 6 pixels a
  // bar, else 3. In a pane 600 wide, 99 bars give 594 < 600 and h = 2, while 100 bars give h = 1.
  // 6LL keeps the product from overflowing an int.
  const int h = 6LL * l.n < l.pane.m_width ? 2 : 1;
  for (int i = first_valid(l.values, l.n); i < l.n; ++i) {
    const double v = l.values[i];
    const int y = l.y(v);
    if (l.pane.m_slotMode) {
      fill_between(l.dc, to_pixel(l.g.slot_left(i)), to_pixel(l.g.slot_left(i) + l.g.barWidth), y, l.y0,
                   y <= l.y0 ? l.pane.m_upColor : l.pane.m_downColor);
      continue;
    }
    if (v == l.pane.m_baseValue) continue;
    PenScope pen(l.dc, v > l.pane.m_baseValue ? l.pane.m_upPen : l.pane.m_downPen);
    const int x = l.g.p1(i);
    for (int dx = -h; dx <= h; ++dx) line(l.dc, x + dx, l.y0, x + dx, y);
  }
}

// Stops at the first gap after the first valid value. The pen is chosen by pixel row, so a value
// that lands on the base line's own row takes the up pen.
void draw_up_down_sticks(Line& l) {
  const int first = first_valid(l.values, l.n);
  for (int i = first, end = run_end(l.values, first, l.n); i < end; ++i) {
    const int x = l.pane.m_slotMode ? l.slot_x(i) : l.g.p2(i);
    const int y = l.y(l.values[i]);
    PenScope pen(l.dc, y <= l.y0 ? l.pane.m_upPen : l.pane.m_downPen);
    line(l.dc, x, l.y0, x, y);
  }
}

// Draw types 7 (pens by the bar marks) and 8 (the line's own pen).
void draw_mark_or_pen_sticks(Line& l, bool marks) {
  // The shown flag hides type 8 only; type 7 is drawn whatever the flag says.
  if (!marks && !l.shown()) return;
  const int first = first_valid(l.values, l.n);
  for (int i = first, end = run_end(l.values, first, l.n); i < end; ++i) {
    // m_barMarks is read up to kBarMarkSlots entries, so bars from there on get no stick.
    if (marks && i >= vexoChartBase::kBarMarkSlots) break;
    const int x = l.pane.m_slotMode ? l.slot_x(i) : to_pixel(l.g.left + i * l.g.step);
    HPEN pen = l.pane.m_linePens[l.index];
    if (marks) {
      const int32_t mark = l.pane.m_barMarks[i];
      // Marks of 1 and above take pen 0, -1 and below pen 1, and zero pen 2.
      pen = l.pane.m_markPens[mark >= 1 ? 0 : mark <= -1 ? 1 : 2];
    }
    PenScope scope(l.dc, pen);
    line(l.dc, x, l.y0, x, l.y(l.values[i]));
  }
}

// Splits the range from 0 to the pane's maximum into three bands and picks the pen by the band the
// value falls in. With a maximum of 100 the bands are (0, 33], (33, 66] and (66, 100], so 50 is in
// band 2 and takes m_markPens[1]. The top band takes pen 0, and values of zero or less get no
// stick.
void draw_band_sticks(Line& l) {
  const double top = l.pane.m_maxValue;
  const int first = first_valid(l.values, l.n);
  for (int i = first, end = run_end(l.values, first, l.n); i < end; ++i) {
    const double v = l.values[i];
    for (int k = 1; k <= 3; ++k) {
      const double lo = std::trunc((k - 1) * top / 3);
      const double hi = std::trunc(k * top / 3);
      if (!(lo < v && v <= hi)) continue;
      const int x = l.pane.m_slotMode ? l.slot_x(i) : l.g.p2(i);
      PenScope pen(l.dc, l.pane.m_markPens[3 - k]);
      line(l.dc, x, l.y0, x, l.y(std::fabs(v)));
      break;
    }
  }
}

// Draws each value as a column whose look comes from the bar's prices, not from the value: rising
// bars are outlined in the up pen, falling ones filled and outlined in the down pen. The loop ends
// with the shorter of the values and the price series.
void draw_volume(Line& l) {
  const vexoChartBase& p = l.pane;
  const int bars = std::min(l.n, series_bars(p, -1));
  HPEN previousPen = p.m_upPen;
  bool previousFill = false;
  for (int i = first_valid(l.values, l.n); i < bars; ++i) {
    const double v = l.values[i];
    BarPrices bar{0, 0, 0, 0};
    series_bar(p, -1, i, &bar);
    // A bar without open and close prices is left out before the pen is chosen, so it does not
    // change what the next flat bar inherits.
    if (bar.close == 0 && bar.open == 0) continue;
    // Every bar with prices takes its pen, so a flat bar after a skipped one follows that bar.
    BarPrices before = bar;
    // For bar 0 the previous bar is the bar itself, so a flat first bar keeps the starting choice,
    // the up pen without fill.
    if (i > 0) series_bar(p, -1, i - 1, &before);
    HPEN pen = previousPen;
    bool fill = previousFill;
    // A flat bar is judged by the previous close: open and close 10 after a close of 9 count as
    // rising, after 11 as falling, and after 10 keep the look of the bar before.
    if (bar.close > bar.open || (bar.close == bar.open && bar.close > before.close)) {
      pen = p.m_upPen;
      fill = false;
    } else if (bar.close < bar.open || bar.close < before.close) {
      pen = p.m_downPen;
      fill = true;
    }
    previousPen = pen;
    previousFill = fill;
    if (v == 0) continue;
    const int left = to_pixel(l.g.slot_left(i));
    const int right = to_pixel(l.g.slot_left(i) + l.g.barWidth);
    const int y = l.y(v);
    PenScope scope(l.dc, pen);
    // Below 2 pixels there is no room for an outline with an inside, so the column shrinks to one
    // line at the slot's centre.
    if (l.g.barWidth < 2) {
      line(l.dc, l.slot_x(i), y, l.slot_x(i), l.y0);
      continue;
    }
    if (fill) fill_between(l.dc, left, right, y, l.y0, p.m_downColor);
    outline(l.dc, left, std::min(y, l.y0), right, std::max(y, l.y0));
  }
}

// Draw types 11 (up or down colour by side) and 12 (the first line's colour).
void draw_solid_columns(Line& l, bool plain) {
  const int first = first_valid(l.values, l.n);
  for (int i = first, end = run_end(l.values, first, l.n); i < end; ++i) {
    const double v = l.values[i];
    if (v == 0) continue;
    const int y = l.y(v);
    const COLORREF color = plain ? l.pane.m_lineColors[0] : y <= l.y0 ? l.pane.m_upColor : l.pane.m_downColor;
    fill_between(l.dc, to_pixel(l.g.slot_left(i)), to_pixel(l.g.slot_left(i) + l.g.barWidth), y, l.y0, color);
  }
}

// Fills the space between the curve and the caption's height, then draws the curve over the fill
// in the line's own pen. The point limit keeps room for the two closing points, so bars past it
// are not drawn.
void draw_area_above(Line& l) {
  const int first = first_valid(l.values, l.n);
  std::vector<POINT> points;
  for (int i = first; i < l.n && static_cast<int>(points.size()) < kAreaPoints - 3; ++i) {
    points.push_back({clamp_int(l.g.left + scaled(l.g.width, i, l.g.positions)), l.y(l.values[i])});
  }
  if (points.empty()) return;
  std::vector<POINT> polygon = points;
  // These two points lie at the caption's height over the last and then the first curve point, in
  // that order, so that the outline runs round the area without crossing itself.
  polygon.push_back({points.back().x, l.pane.m_captionHeight});
  polygon.push_back({points.front().x, l.pane.m_captionHeight});
  HBRUSH brush = CreateSolidBrush(0x960096);
  HGDIOBJ oldBrush = SelectObject(l.dc, brush);
  // The null pen keeps the polygon's sides and top from showing as lines; only the curve is
  // stroked afterwards.
  HGDIOBJ oldPen = SelectObject(l.dc, GetStockObject(NULL_PEN));
  const int oldMode = SetPolyFillMode(l.dc, WINDING);
  Polygon(l.dc, polygon.data(), static_cast<int>(polygon.size()));
  SetPolyFillMode(l.dc, oldMode);
  SelectObject(l.dc, oldPen);
  // The old brush must be back in the DC before the new one is deleted.
  SelectObject(l.dc, oldBrush);
  DeleteObject(brush);
  PenScope pen(l.dc, l.pane.m_linePens[l.index]);
  // A polyline needs two points, so a single bar is shown as a 2-pixel dash.
  if (points.size() == 1) {
    line(l.dc, points[0].x, points[0].y, points[0].x + 2, points[0].y);
  } else {
    Polyline(l.dc, points.data(), static_cast<int>(points.size()));
  }
}

// Piles the parts of each bar, positive values upwards and the others downwards, each pile keeping
// its own running total. With base value 0, the parts 5, -2 and 3 cover 0 to 5, 0 to -2 and 5 to
// 8.
void draw_stacked(Line& l, int parts) {
  for (int i = first_valid(l.values, l.n); i < l.n; ++i) {
    const int left = to_pixel(l.g.slot_left(i));
    const int right = to_pixel(l.g.slot_left(i) + l.g.barWidth);
    double up = 0;
    double down = 0;
    const double a = l.line(0)[i];
    fill_between(l.dc, left, right, l.y(a), l.y0, l.pane.m_fillColors[0]);
    (a > 0 ? up : down) = a;
    for (int k = 1; k < parts; ++k) {
      const double v = l.line(k)[i];
      // A reference, so that adding v after the fill moves the pile this part belongs to.
      double& top = v > 0 ? up : down;
      fill_between(l.dc, left, right, l.y(top), l.y(top + v), l.pane.m_fillColors[k]);
      top += v;
    }
  }
}

void draw_grouped(Line& l, int parts) {
  for (int i = first_valid(l.values, l.n); i < l.n; ++i) {
    const double xs = l.g.slot_left(i);
    const int right = to_pixel(xs + l.g.barWidth);
    int from = to_pixel(xs);
    for (int k = 0; k < parts; ++k) {
      // Each part begins one pixel after the one before, and the last ends at the slot's right
      // edge, so rounding cannot change the total width. A slot at 10 with width 9 and three parts
      // gives 10-13, 14-16 and 17-19.
      const int to = k == parts - 1 ? right : to_pixel(xs + (k + 1) * l.g.barWidth / parts);
      fill_between(l.dc, from, to, l.y(l.line(k)[i]), l.y0, l.pane.m_fillColors[k]);
      from = to + 1;
    }
  }
}

void draw_tick_bars(Line& l) {
  PenScope pen(l.dc, l.pane.m_linePens[0]);
  // Length of a tick on either side of the centre: a bar width of 7 gives 3.
  const double half = l.g.barWidth / 2 - 0.5;
  for (int i = 0; i < l.n; ++i) {
    const int c = l.slot_x(i);
    line(l.dc, c, l.y(l.line(2)[i]), c, l.y(l.line(3)[i]));
    const int ya = l.y(l.line(0)[i]);
    line(l.dc, to_pixel(l.g.centre(i) - half), ya, c, ya);
    const int yb = l.y(l.line(1)[i]);
    line(l.dc, c, yb, to_pixel(l.g.centre(i) + half), yb);
  }
}

// Joins two lines bar by bar with sticks, then draws both as polylines over them, the first in the
// up pen and the second in the down pen. When neither has a valid value, nothing is drawn.
void draw_pair_sticks(Line& l) {
  const double* a = l.line(0);
  const double* b = l.line(1);
  int start = 0;
  while (start < l.n && !valid(a[start]) && !valid(b[start])) ++start;
  if (start < l.n) {
    {
      PenScope frame(l.dc, l.pane.m_framePen);
      const int zero = l.y(0.0);
      line(l.dc, l.g.left, zero, l.g.right, zero);
    }
    for (int i = start + 1; i < l.n; ++i) {
      const int ya = l.y(a[i]);
      const int yb = l.y(b[i]);
      // Pixel rows grow downwards, so ya < yb means the first line is the higher one at this bar.
      PenScope pen(l.dc, ya < yb ? l.pane.m_upPen : l.pane.m_downPen);
      line(l.dc, l.slot_x(i), ya, l.slot_x(i), yb);
    }
  }
  {
    PenScope up(l.dc, l.pane.m_upPen);
    draw_polyline(l.pane, l.dc, a, l.n, zero_breaks(l.pane));
  }
  PenScope down(l.dc, l.pane.m_downPen);
  draw_polyline(l.pane, l.dc, b, l.n, zero_breaks(l.pane));
}

// Hangs sticks from a row half the pane's height above the base line; the pen and the lower end
// depend on the row of the bar before. With height 200, y0 150, y 120 and p 130, y is above p, so
// the stick runs from 50 to 120 - 50 = 70 in pen 0.
void draw_step_sticks(Line& l) {
  const int half = l.pane.m_height / 2;
  const int quarter = l.pane.m_height / 4;
  const int top = l.y0 - half;
  const int first = first_valid(l.values, l.n);
  for (int i = first, end = run_end(l.values, first, l.n); i < end; ++i) {
    const int x = l.g.p2(i);
    const int y = l.y(std::fabs(l.values[i]));
    // Bar 0 has no bar before it and is compared with its own value.
    const int p = l.y(l.values[i > 0 ? i - 1 : 0]);
    if (y > p) {
      PenScope pen(l.dc, l.pane.m_markPens[1]);
      line(l.dc, x, top, x, y - half);
    } else if (y == p) {
      PenScope pen(l.dc, l.pane.m_markPens[2]);
      line(l.dc, x, top, x, y);
    } else {
      PenScope pen(l.dc, l.pane.m_markPens[0]);
      line(l.dc, x, top, x, y - quarter);
    }
  }
}

}  // namespace

// Uses the pen already selected into the DC, so callers select theirs first. It draws the first
// run of valid values and stops at the gap after it.
void draw_polyline(const vexoChartBase& pane, HDC dc, const double* values, int count, bool breaks) {
  const PaneGeometry g(pane);
  const int first = first_valid(values, count);
  if (first >= count) return;
  const int end = run_end(values, first, count);
  auto x_of = [&](int i) { return pane.m_slotMode ? to_pixel(g.centre(i)) : g.line_x(i, i == first); };
  auto y_of = [&](double v) { return pane.ValueToPixel(v, 0, 1); };
  // One point alone would only move the pen and leave no mark, so it becomes a 2-pixel dash.
  if (end - first == 1) {
    if (breaks && values[first] == 0) return;
    const int x = x_of(first);
    const int y = y_of(values[first]);
    line(dc, x, y, x + 2, y);
    return;
  }
  // Set while the next point must start a new piece. With breaks, the values 3, 4, 0, 5, 6 give
  // two pieces, 3-4 and 5-6, with no line through the zero.
  bool move = true;
  for (int i = first; i < end; ++i) {
    if (breaks && values[i] == 0) {
      move = true;
      continue;
    }
    if (move) {
      MoveToEx(dc, x_of(i), y_of(values[i]), nullptr);
    } else {
      LineTo(dc, x_of(i), y_of(values[i]));
    }
    move = false;
  }
}

// Returns how many lines the type at this index takes up, also when it draws nothing, so the count
// stays right for a group that cannot be drawn. A type outside 0 to 24 counts as one line.
int draw_value_line(vexoChartBase& pane, HDC dc, int index) {
  const int type = pane.m_drawTypes[index];
  if (type < 0 || type > 24) return 1;
  const int consumes = kConsumes[type];
  // A group that would run past the last line is not drawn, which keeps the reads of m_lineValues
  // inside the array.
  if (index + consumes > vexoChartBase::kMaxLines) return consumes;
  for (int k = 0; k < consumes; ++k) {
    if (!pane.m_lineValues[index + k]) return consumes;
  }
  Line l(pane, dc, index);
  switch (type) {
    case 0:
    case 20: draw_line_type(l); break;
    case 1: draw_dots(l); break;
    case 2: draw_base_sticks(l); break;
    case 3: draw_base_columns(l); break;
    case 4: draw_stacked(l, 3); break;
    case 5: draw_grouped(l, 3); break;
    case 6: draw_up_down_sticks(l); break;
    case 7: draw_mark_or_pen_sticks(l, true); break;
    case 8: draw_mark_or_pen_sticks(l, false); break;
    case 9: draw_band_sticks(l); break;
    case 10: draw_volume(l); break;
    case 11: draw_solid_columns(l, false); break;
    case 12: draw_solid_columns(l, true); break;
    case 13: draw_area_above(l); break;
    case 14: draw_stacked(l, 4); break;
    // The same four-part stack as type 14, with the label column added after the fills.
    case 17:
      draw_stacked(l, 4);
      pane.DrawLabelColumn(dc, l.values);
      break;
    case 15: draw_grouped(l, 4); break;
    case 16: draw_tick_bars(l); break;
    case 18: draw_pair_sticks(l); break;
    case 19:
      if (l.shown()) draw_value_candles(pane, dc, std::max(0, pane._numData));
      break;
    case 21: draw_step_sticks(l); break;
    case 24:
      if (l.shown()) draw_zones(pane, dc);
      break;
    // Types 22 and 23 end here: they draw nothing but still take up one line.
    default: break;
  }
  return consumes;
}

}  // namespace vexo::chart
