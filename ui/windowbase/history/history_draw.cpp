// Painting the history chart's panes and drawing its cross-hair over their pictures.
#include <algorithm>
#include <cmath>

#include "platform/user/paint.h"
#include "ui/windowbase/history/history_chart.h"

using namespace vexo::history;

namespace {

// Above this zoom level the bars are narrower than 0.9 pixels and the panes paint on WM_PAINT.
constexpr int32_t kDirectPaintZoom = 22;

}  // namespace

// Repaints every visible pane. Up to the zoom limit a pane is drawn at once and its cross-hair
// follows; beyond it the pane is only invalidated, and on_painted restores the cross-hair later.
void vexoHistoryChart::DrawAllChart(int withCross) {
  for (int i = 0; i < m_paneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    const HWND window = pane.GetSafeHwnd();
    if (window == nullptr || !pane.IsWindowVisible()) continue;
    m_paneCursorDirty[i] = 1;
    if (m_zoomLevel > kDirectPaintZoom) {
      InvalidateRect(window, nullptr, TRUE);
      continue;
    }
    HDC dc = GetDC(window);
    PAINTSTRUCT ps;
    // Validates the window's update region, so a pending WM_PAINT does not repeat the work.
    // Drawing goes to the DC from GetDC because the one from BeginPaint is clipped to that region.
    BeginPaint(window, &ps);
    pane.DrawPane(dc);
    EndPaint(window, &ps);
    ReleaseDC(window, dc);
    if (withCross != 0) DrawCorssCursor(&pane, &m_crossCursor[i], i == 0, m_crossPoint[i]);
  }
}

// Draws the cross-hair in each pane, or, when the cursor mode is off, copies the stored picture
// back over it to erase the lines.
void vexoHistoryChart::DrawAllCorssCursor() {
  for (int i = 0; i < m_paneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    if (m_cursorMode != 0) {
      DrawCorssCursor(&pane, &m_crossCursor[i], i == 0, m_crossPoint[i]);
      continue;
    }
    const HWND window = pane.GetSafeHwnd();
    if (window == nullptr || pane.m_memDC == nullptr) continue;
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, pane.m_width, pane.m_height, pane.m_memDC, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
  }
}

void vexoHistoryChart::DrawCorssCursor(vexoChartBase* pane, ChartCorssCursor* cursor, int isMainPane, POINT& point) {
  if (m_cursorIndex < 0 || m_cursorMode == 0) return;
  int32_t y = point.y;
  if (m_keyCursor != 0 && isMainPane != 0 && m_showCount > 0) {
    // Under key control the line follows the close of the cursor bar; the clamp keeps the index
    // inside the loaded bars.
    const int32_t bar = std::clamp(m_firstShown + m_cursorIndex, 0, m_showCount - 1);
    const int32_t close = m_minuteMode != 0 ? m_minShow[bar].close : m_dayShow[bar].close;
    y = pane->ValueToPixel(static_cast<double>(close) / price_power(), 0, 1);
  }
  const int32_t top = pane->m_marginTop + pane->m_captionHeight;
  const int32_t bottom = pane->m_height - pane->m_marginBottom;
  const int32_t left = pane->m_marginLeft;
  const int32_t right = pane->m_width - pane->m_marginRight;
  const double pitch = pane->m_barWidth + pane->m_barSpacing;
  // The middle of the bar's column: margin 50, spacing 2, width 6 and index 10 give 50 + 2 + 3 +
  // 80 = 135.
  const int32_t x = static_cast<int32_t>(pane->m_marginLeft + pane->m_barSpacing + pane->m_barWidth / 2 +
                                         m_cursorIndex * pitch);
  POINT vFrom{x, top};
  POINT vTo{x, bottom};
  POINT hFrom{left, y};
  POINT hTo{right, y};
  // Outside the plot area the horizontal line collapses to a point off the pane. on_track_cursor
  // sets y to -1 in the other panes, so they show just the vertical line.
  if (y <= top || y > bottom || point.x <= left || point.x >= right) {
    hFrom = POINT{-1, -1};
    hTo = POINT{-1, -1};
  }
  cursor->Refresh(pane, &vFrom, &vTo, &hFrom, &hTo, 1, nullptr);
}
