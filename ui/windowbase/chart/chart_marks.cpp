// vexoChartBase: the signal marks (badges with a tip each), the vertical label column of draw
// type 17 and the filled area under one value line.
#include <algorithm>
#include <string>
#include <vector>

#include "base/calculation/vexo_calc_primitives.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/modules/library_start.h"

using vexo::chart::PaneGeometry;
using vexo::chart::to_pixel;

namespace {

// Icons are placed 11 pixels up and left of the mark, which puts the middle pixel of 23 on the
// mark itself.
constexpr int kMarkSize = 23;

// Copies `text` into a field of N characters, cut so that the terminator fits.
template <size_t N>
void copy_field(char16_t (&field)[N], const char16_t* text) {
  // A null `text` leaves the field empty. With N = 32 at most 31 characters are copied, so index n
  // is still inside the field for the terminator.
  size_t n = 0;
  while (text && n + 1 < N && text[n]) {
    field[n] = text[n];
    ++n;
  }
  field[n] = 0;
}

// The scan is bounded by N, so a field filled to its last character is read without running past
// it.
template <size_t N>
std::u16string field_text(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::u16string(field, n);
}

bool valid(double v) { return !vexoCalc_invalid(v); }

}  // namespace

// Only records the mark; it appears at the next DrawSignMarks. The type is stored unchecked, and
// one outside 1 to 3 is skipped there.
void vexoChartBase::AddSignMark(int barIndex, double price, int type, const char16_t* title, const char16_t* label,
                                const char16_t* text) {
  tagSignMark mark{};
  mark.type = type;
  mark.barIndex = barIndex;
  mark.price = price;
  mark.shown = 1;
  copy_field(mark.title, title);
  copy_field(mark.label, label);
  copy_field(mark.text, text);
  m_signMarks.push_back(mark);
}

void vexoChartBase::DrawSignMarks(HDC dc) {
  // Tips are rebuilt on each paint because their rectangles follow the bars. Clearing comes before
  // the empty-data return, so a pane that lost its data keeps no old tips.
  m_tipDialog.ClearTips();
  if (_numData == 0) return;
  const double step = m_barSpacing + m_barWidth;
  for (const tagSignMark& mark : m_signMarks) {
    if (mark.type < 1 || mark.type > 3) continue;
    // Slot mode aims at the middle of the bar's body, the other mode at plain multiples of the
    // step. With margin 10, spacing 2, width 6 and index 3 that is 10 + 24 + 2 + 3 = 39 against
    // 34.
    const int x = m_slotMode ? to_pixel(m_marginLeft + mark.barIndex * step + m_barSpacing + m_barWidth / 2)
                             : to_pixel(m_marginLeft + mark.barIndex * step);
    // Clamping keeps a mark whose price is outside the value range visible at the plot's edge.
    const int y = ValueToPixel(mark.price, 0, 1);
    // The type check above keeps this index within 0 to 2. A missing icon skips only the drawing;
    // the tip is still added.
    if (HICON icon = SharedImages.chartIcons[mark.type - 1]) {
      DrawIconEx(dc, x - 11, y - 11, icon, kMarkSize, kMarkSize, 0, nullptr, DI_NORMAL);
    }
    m_tipDialog.AddTip(RECT{x - 11, y - 11, x + 11, y + 11}, field_text(mark.title), field_text(mark.label),
                       field_text(mark.text));
  }
}

// `values` only decides where the column starts: the texts come from m_timeLabels, and the first
// one stands at the first valid value.
void vexoChartBase::DrawLabelColumn(HDC dc, const double* values) {
  if (!values) return;
  // The loop below indexes m_timeLabels by k, so the count must not exceed kTimeLabelSlots.
  const int n = std::min({vexo::chart::drawable_values(*this), 64, kTimeLabelSlots});
  double x = m_marginLeft + m_barSpacing;
  for (int i = 0; i < n && !valid(values[i]); ++i) x += m_barSpacing + m_barWidth;
  HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
  SetTextColor(dc, m_toolColor);
  SetBkMode(dc, TRANSPARENT);
  // An empty first label suppresses the whole column; an empty later one only leaves its own bar
  // blank.
  if (m_timeLabels[0].text[0]) {
    double xb = to_pixel(x);
    for (int k = 0; k < n; ++k, xb += m_barSpacing + m_barWidth) {
      const char16_t* text = m_timeLabels[k].text;
      int length = 0;
      while (length < 48 && text[length]) ++length;
      if (length == 0) continue;
      SIZE extent{};
      GetTextExtentPoint32W(dc, text, length, &extent);
      // The average character width centres the column in the bar: 30 pixels for 5 characters
      // gives 6, so a bar 10 wide indents by 2. Empty texts were skipped above, which keeps the
      // divisor above zero.
      const int w = extent.cx / length;
      const double dx = (m_barWidth - w) / 2;
      // Characters are stacked one per row in the bottom margin, with 2 pixels between rows, until
      // the text ends or a row would start below the pane.
      for (int c = 0, y = m_height - m_marginBottom; c < length && y < m_height; ++c, y += extent.cy + 2) {
        TextOutW(dc, to_pixel(xb + dx), y, text + c, 1);
      }
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// The outline runs level from the left margin to the first valid value, follows the line, then
// drops to the bottom and returns to the margin. It ends at the first invalid value after that
// start, so values beyond a gap are not filled.
void vexoChartBase::DrawAreaFill(HDC dc, const double* values, int percentMode) {
  if (!values) return;
  const PaneGeometry g(*this);
  const int n = vexo::chart::drawable_values(*this);
  int first = 0;
  while (first < n && !valid(values[first])) ++first;
  if (first >= n) return;
  std::vector<POINT> outline;
  // The three extra points are the start at the left margin and the two bottom corners.
  outline.reserve(static_cast<size_t>(n) + 3);
  const int y0 = ValueToPixel(values[first], percentMode, 1);
  const bool only_last = first == n - 1;
  int last_x;
  if (m_slotMode) {
    double x = g.centre(first);
    outline.push_back({m_marginLeft, y0 + 1});
    // A lone value in the last position would have no width past its centre, so the level edge is
    // drawn 2 pixels longer.
    outline.push_back({to_pixel(only_last ? x + 2 : x), y0 + 1});
    last_x = to_pixel(x);
    for (int i = first + 1; i < n && valid(values[i]); ++i) {
      x += m_barSpacing + m_barWidth;
      last_x = to_pixel(x);
      outline.push_back({last_x, ValueToPixel(values[i], percentMode, 1)});
    }
  } else {
    const double span = g.width - m_barWidth;
    // Values are spread over the full m_dataCount, not just those present: with a span of 300 and
    // 101 points, index 50 lies 150 pixels in. The minimum of 1 avoids dividing by zero for a
    // single point.
    const double divisor = m_dataCount > 1 ? m_dataCount - 1 : 1;
    const int cap = to_pixel(m_width - m_marginRight - m_barWidth - 1);
    const int x_first = to_pixel(m_marginLeft + m_barWidth + span * first / divisor);
    outline.push_back({m_marginLeft, y0 + 1});
    outline.push_back({only_last ? x_first + 2 : x_first, y0 + 1});
    last_x = x_first;
    for (int i = first + 1; i < n && valid(values[i]); ++i) {
      last_x = std::min(cap, to_pixel(m_marginLeft + 1 + span * i / divisor));
      outline.push_back({last_x, ValueToPixel(values[i], percentMode, 1)});
    }
  }
  // Takes over the widened x, so that the right edge drops vertically.
  if (only_last) last_x = outline.back().x;
  outline.push_back({last_x, g.bottom});
  outline.push_back({m_marginLeft, g.bottom});
  HPEN pen = CreatePen(PS_SOLID, 1, m_fillColor);
  HBRUSH brush = CreateSolidBrush(m_fillColor);
  HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
  HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
  Polygon(dc, outline.data(), static_cast<int>(outline.size()));
  // The previous objects go back first, because GDI must not delete a pen or brush that is still
  // selected into a device context.
  if (oldPen) SelectObject(dc, oldPen);
  if (oldBrush) SelectObject(dc, oldBrush);
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
}
