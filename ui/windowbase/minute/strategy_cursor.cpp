// vexoStrategyChart: what follows the mouse and the keyboard cursor over the panes: the price
// boxes over both axes, the time box, the headers redrawn without the series, the cross-hair,
// the candle tooltip, and the jumps to a signal point or a row.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/mathbase/format.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/text/text.h"
#include "platform/user/paint.h"
#include "platform/user/user.h"
#include "ui/windowbase/minute/strategy_chart.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

// A price box reaches this far above and below the cursor row, so it is 20 pixels high with its
// text centred on the row.
constexpr int kPriceBoxHalf = 10;
constexpr int kTimeBoxWidth = 90;
// add_tooltip removes and adds the candle's tool under this one id, so each call replaces the tool
// of the call before.
constexpr UINT_PTR kBarToolId = 1234;
constexpr int kBoxTextColor = 54;

// The plot rectangle of a pane: left and right margins, the header band on top.
RECT plot_of(const vexoChartBase& pane) {
  return RECT{pane.m_marginLeft, pane.m_marginTop + pane.m_captionHeight, pane.m_width - pane.m_marginRight,
              pane.m_height - pane.m_marginBottom};
}

// The x of the centre of bar slot `offset` (counted from the first shown bar).
int bar_centre(const vexoChartBase& pane, int32_t offset) {
  // A slot is a gap followed by a bar. With margin 50, spacing 2 and bar width 6, slot 0 is
  // centred at 55 and slot 3 at 55 + 3 * 8 = 79. The cast comes after the sum, so a fractional
  // step does not pile up rounding errors from bar to bar.
  const double step = pane.m_barSpacing + pane.m_barWidth;
  return static_cast<int>(pane.m_marginLeft + pane.m_barSpacing + pane.m_barWidth / 2 + offset * step);
}

}  // namespace

void vexoStrategyChart::DrawFormulaInfo(HDC dc, vexoChartBase* pane, int, POINT& cursor, int paneIndex) {
  if (!dc || !pane) return;
  draw_price_boxes(dc, pane, cursor, paneIndex);
  if (paneIndex == 0) draw_header(dc, pane);
  draw_formula_values(dc, pane, paneIndex);
}

// The price boxes need the cursor inside the plot, edges included, and show the same value in both
// margins. The time box does not depend on that test, so a cursor point with y = -1 still gets its
// time but no price.
void vexoStrategyChart::draw_price_boxes(HDC dc, vexoChartBase* pane, const POINT& cursor, int paneIndex) {
  const RECT plot = plot_of(*pane);
  // The former pen and brush are kept and put back at the end, so the module's objects do not stay
  // selected in the caller's DC.
  HGDIOBJ oldPen = m_modulePen ? SelectObject(dc, m_modulePen) : nullptr;
  HGDIOBJ oldBrush = m_moduleBrush ? SelectObject(dc, m_moduleBrush) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, uwpEnv.color(kBoxTextColor));
  const auto box = [dc](RECT r, const WCHAR* text) {
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };
  if (cursor.x >= plot.left && cursor.x <= plot.right && cursor.y >= plot.top && cursor.y <= plot.bottom) {
    const double value = pane->PixelToValue(cursor.y, 0.0, 0.0);
    WCHAR text[64] = u"0.00";
    // A value below zero is a value too (bars from the zero line): only a value next to 0
    // prints as 0.
    if (std::fabs(value) > 1e-8) vexoFormatString3(text, 64, value);
    box(RECT{0, cursor.y - kPriceBoxHalf, pane->m_marginLeft, cursor.y + kPriceBoxHalf}, text);
    box(RECT{pane->m_width - pane->m_marginRight, cursor.y - kPriceBoxHalf, pane->m_width - 1, cursor.y + kPriceBoxHalf},
        text);
  }
  WCHAR when[64] = {};
  // The time box is drawn under the last pane only, and just when the lookup succeeds with a
  // non-empty text.
  if (paneIndex == m_paneCount - 1 && GetTimeFromIndex(when) == 1 && when[0]) {
    int x = cursor.x;
    // With a valid bar offset the box snaps to the bar's centre; otherwise it follows the raw
    // mouse x.
    if (m_crossOffset >= 0 && m_crossOffset < pane->_numData) x = bar_centre(*pane, m_crossOffset);
    RECT r{x, pane->m_height - pane->m_marginBottom, x + kTimeBoxWidth, pane->m_height};
    // A box that would run over the right edge flips to the left of x: in a pane 600 wide with x =
    // 540, the right side would be 630, so the box covers 450 to 540 instead.
    if (r.right > pane->m_width) {
      r.left = x - kTimeBoxWidth;
      r.right = x;
    }
    box(r, when);
  }
  if (oldBrush) SelectObject(dc, oldBrush);
  if (oldPen) SelectObject(dc, oldPen);
}

void vexoStrategyChart::DrawAllFormulaInfo() { redraw_margins(false); }

// Each pane is composed in full on a memory bitmap, then just the strips around the plot are
// copied out. The text comes from m_cursorPoints and m_crossOffset, so callers set those first.
void vexoStrategyChart::redraw_margins(bool arbitra) {
  for (int p = 0; p < m_paneCount; ++p) {
    vexoChartBase& pane = m_panes[p];
    const HWND window = pane.GetSafeHwnd();
    if (!window || pane.m_width <= 0 || pane.m_height <= 0) continue;
    HDC target = GetDC(window);
    if (!target) continue;
    HDC mem = CreateCompatibleDC(target);
    // The bitmap is made from the window's DC: a new memory DC holds a monochrome bitmap, and one
    // compatible with that would have no colours.
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(target, pane.m_width, pane.m_height) : nullptr;
    if (!bitmap) {
      if (mem) DeleteDC(mem);
      ReleaseDC(window, target);
      continue;
    }
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    SetBkMode(mem, TRANSPARENT);
    HBRUSH back = CreateSolidBrush(pane.m_bkColor);
    HBRUSH plotBrush = CreateSolidBrush(pane.m_plotColor);
    const RECT whole{0, 0, pane.m_width, pane.m_height};
    const RECT plot = plot_of(pane);
    FillRect(mem, &whole, back);
    FillRect(mem, &plot, plotBrush);
    DeleteObject(back);
    DeleteObject(plotBrush);
    HFONT font = SharedFonts.font(20);  // the font the pane paints with
    HGDIOBJ oldFont = font ? SelectObject(mem, font) : nullptr;
    pane.DrawAxes(mem);
    // In this mode DrawArbitraInfo takes the place of the price boxes, the time box and the header
    // on pane 0; the other panes are drawn as usual.
    if (arbitra && p == 0) {
      DrawArbitraInfo(mem);
      draw_formula_values(mem, &pane, p);
    } else {
      DrawFormulaInfo(mem, &pane, p == 0, m_cursorPoints[p], p);
    }
    if (oldFont) SelectObject(mem, oldFont);
    // Only the margins and the header band: the plotted series stay as they are. The pane's
    // own picture takes the same strips, so the cross-hair drawn over it keeps them.
    const int plotWidth = plot.right - plot.left;
    // For a 600 x 300 pane with margins 50 left, 40 right, 20 bottom and a 20-pixel header, the
    // plot is 50..560 by 20..280. The strips are then x 0..50, the header at y 1..19, x 560..600,
    // and the band at y 280..300. Pixel row 0 and the row just above the plot are left alone.
    const RECT strips[] = {
        {0, 1, pane.m_marginLeft, pane.m_height},
        {plot.left, 1, plot.right, plot.top - 1},
        {plot.right, 1, pane.m_width, pane.m_height},
        {plot.left, plot.bottom, plot.left + plotWidth, pane.m_height},
    };
    for (const RECT& s : strips) {
      if (s.right <= s.left || s.bottom <= s.top) continue;
      BitBlt(target, s.left, s.top, s.right - s.left, s.bottom - s.top, mem, s.left, s.top, SRCCOPY);
      if (pane.m_memDC) BitBlt(pane.m_memDC, s.left, s.top, s.right - s.left, s.bottom - s.top, mem, s.left, s.top, SRCCOPY);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(window, target);
  }
}

// Draws the keyboard cross-hair: a vertical line through the centre of bar m_crossOffset, and a
// horizontal one just when the point lies inside the plot. A point with y = -1 therefore gives the
// vertical line alone.
void vexoStrategyChart::DrawCorssCursor(vexoChartBase* pane, ChartCorssCursor* cursor, int, POINT& point) {
  if (!pane || !cursor || m_crossOffset < 0 || !m_keyCursor) return;
  const RECT plot = plot_of(*pane);
  const int x = bar_centre(*pane, m_crossOffset);
  const POINT vFrom{x, plot.top}, vTo{x, plot.bottom};
  const bool across = point.y > plot.top && point.y <= plot.bottom && point.x > plot.left && point.x < plot.right;
  const POINT hFrom{plot.left, point.y}, hTo{plot.right, point.y};
  cursor->Refresh(pane, &vFrom, &vTo, across ? &hFrom : nullptr, across ? &hTo : nullptr, 1, nullptr);
}

void vexoStrategyChart::DrawAllCorssCursor() {
  for (int p = 0; p < m_paneCount; ++p) {
    vexoChartBase& pane = m_panes[p];
    const HWND window = pane.GetSafeHwnd();
    if (!window) continue;
    if (m_keyCursor) {
      DrawCorssCursor(&pane, &m_cursors[p], 1, m_cursorPoints[p]);
      continue;
    }
    // Without the keyboard cursor the pane's stored picture is copied over the window, which wipes
    // a cross-hair drawn there before.
    if (!pane.m_memDC) continue;
    HDC dc = GetDC(window);
    if (!dc) continue;
    BitBlt(dc, 0, 0, pane.m_width, pane.m_height, pane.m_memDC, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
  }
}

void vexoStrategyChart::add_tooltip(vexoChartBase* pane) {
  if (!pane || m_crossOffset < 0 || !pane->GetSafeHwnd() || !pane->m_barToolTip.GetSafeHwnd() || !m_candles) return;
  // m_candles is indexed by offset * 4, so this bound keeps the read within strategy::kMaxBars
  // candles.
  if (m_crossOffset >= strategy::kMaxBars) return;
  CToolTipControlEx& tip = pane->m_barToolTip;
  tip.Activate(FALSE);
  tip.DelTools(pane, kBarToolId, 4);
  const double* candle = m_candles + static_cast<size_t>(m_crossOffset) * 4;  // open, high, low, close
  // A candle whose high equals its low would give a rectangle without height. The extra 1.0 widens
  // the hover area only; the text below still prints the real high.
  const double high = candle[1] == candle[2] ? candle[1] + 1.0 : candle[1];
  const double step = pane->m_barSpacing + pane->m_barWidth;
  RECT r;
  r.left = static_cast<LONG>(pane->m_marginLeft + pane->m_barSpacing + m_crossOffset * step);
  r.right = static_cast<LONG>(r.left + pane->m_barWidth);
  r.top = pane->ValueToPixel(high, 0, 1);
  r.bottom = pane->ValueToPixel(candle[2], 0, 1);
  std::u16string text;
  const int32_t rows = row_count();
  // m_crossOffset counts from the first shown bar, and a negative m_firstShown counts as 0. When
  // the sum lies past the last row, the tip shows prices without date and time.
  const int64_t at = int64_t{std::max(0, m_firstShown)} + m_crossOffset;
  if (at < rows) {
    const tagStrategyInfo row = m_store->at(static_cast<int32_t>(at));
    text = row_date_text(row) + u" " + row_time_text(row);
  }
  static const char16_t* const kNames[] = {u" \r\n 开盘: ", u" \r\n 最高: ", u" \r\n 最低: ", u" \r\n 收盘: "};
  for (int i = 0; i < 4; ++i) {
    WCHAR value[64];
    vexo::swprintf(value, 64, u"%.2f", candle[i]);
    text += kNames[i];
    text += value;
  }
  tip.AddTool(pane, text.c_str(), &r, kBarToolId);
  tip.Activate(TRUE);
}

// Pages the view by whole screens until `bar` is shown, and tells the caller whether it paged.
// With 100 bars visible and the first at 900, bar 650 takes the steps 800, 700, 600. Giving a
// negative m_firstShown its starting value does not count as a move.
bool vexoStrategyChart::bring_into_view(int32_t bar) {
  const int32_t rows = row_count();
  const int32_t visible = std::max(1, m_visibleCount);
  bool moved = false;
  if (m_firstShown < 0) m_firstShown = std::max(0, rows - visible + 1);
  while (bar < m_firstShown && m_firstShown > 0) {
    m_firstShown = std::max(0, m_firstShown - visible);
    moved = true;
  }
  // The second condition ends the paging once the screen reaches the last row, so a bar beyond the
  // rows cannot loop for ever.
  while (bar >= m_firstShown + visible && m_firstShown + visible < rows) {
    m_firstShown += visible;
    moved = true;
  }
  if (moved) RefreshChartView(0);
  return moved;
}

void vexoStrategyChart::ShowCrossPositionAtSignal(long signal) {
  if (!signal_pane_valid()) return;
  vexoChartBase& pane = m_panes[m_signalPane];
  int32_t bar = -1;
  {
    vexo::CriticalSectionLock hold(pane.m_lock);
    // The bar index is copied out under the lock, because the list may change once the lock is
    // released.
    if (signal < 0 || signal >= pane.m_signalPoints.Count()) return;
    bar = pane.m_signalPoints.At(static_cast<int>(signal))->barIndex;
  }
  // The window moves without the lock: the refresh takes it again.
  if (bring_into_view(bar)) {
    UpdateSignalPoint();
    RefreshChartView(0);
  }
  {
    vexo::CriticalSectionLock hold(pane.m_lock);
    // The list was unlocked while the view moved, so the point is looked up again; its shownPos
    // must match the view as it is now.
    const tagSignalPoint* point = pane.m_signalPoints.At(static_cast<int>(signal));
    if (!point) return;
    m_crossOffset = point->shownPos;
    const POINT at{pane.getx_from_data(point->barIndex), pane.ValueToPixel(point->price, 0, 1)};
    // Only the signal's pane gets a real y. The -1 elsewhere keeps price boxes and horizontal
    // lines out of the other panes.
    for (int p = 0; p < m_paneCount; ++p) m_cursorPoints[p] = POINT{at.x, p == m_signalPane ? at.y : -1};
  }
  // DrawCorssCursor does nothing while this is 0, so it is set before the drawing calls.
  m_keyCursor = 1;
  DrawAllFormulaInfo();
  DrawAllCorssCursor();
}

void vexoStrategyChart::ShowCrossPositionAtPillar(long block, long index) {
  // Block and index become one row number: if strategy::kMaxBars were 1000, block 2 and index 5
  // would be row 2005. The 64-bit product keeps a large block from wrapping round before the range
  // check.
  const int64_t wanted = int64_t{block} * strategy::kMaxBars + index;
  const int32_t rows = row_count();
  if (wanted < 0 || wanted >= rows) return;
  const int32_t bar = static_cast<int32_t>(wanted);
  bring_into_view(bar);
  // Taken after bring_into_view, which may have changed m_firstShown.
  m_crossOffset = bar - m_firstShown;
  // Without a signal pane the bars of pane 0 give the x.
  const vexoChartBase& pane = m_panes[signal_pane_valid() ? m_signalPane : 0];
  const int x = pane.getx_from_data(bar);
  for (int p = 0; p < m_paneCount; ++p) m_cursorPoints[p] = POINT{x, -1};
  m_keyCursor = 1;
  DrawAllFormulaInfo();
  DrawAllCorssCursor();
}
