/*
 * Draws a cross-hair straight onto a pane's window and turns the pane's latest mouse point into a
 * bar index. Refresh first restores the stored picture, then has Draw put the lines on top, so the
 * order of those two steps is what clears the old cross-hair. vexoTrackChartCursor works apart
 * from the class: it compares the new mouse point with the caller's remembered one, updates the
 * bar index, and either flags a repaint or paints the other pane itself.
 */
#include "ui/windowbase/chart/chart_cross_cursor.h"

#include "platform/gdi/draw.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "ui/windowbase/chart/internal/pane_math.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

constexpr COLORREF kDotColor = 0xDBDBDB;
constexpr int kDotWidth = 9;
constexpr POINT kNoPoint = {-1, -1};

}  // namespace

ChartCorssCursor::ChartCorssCursor() : m_dotPen(CreatePen(PS_SOLID, kDotWidth, kDotColor)) {}

ChartCorssCursor::~ChartCorssCursor() {
  if (m_dotPen) DeleteObject(m_dotPen);
}

void ChartCorssCursor::Draw(HDC dc, const POINT* from1, const POINT* to1, const POINT* from2, const POINT* to2, int) {
  if (!m_linePen) return;
  const int oldRop = SetROP2(dc, R2_WHITE);
  HGDIOBJ oldPen = SelectObject(dc, m_linePen);
  m_line1From = m_line1To = m_line2From = m_line2To = kNoPoint;
  if (from1 && to1) {
    MoveToEx(dc, from1->x, from1->y, nullptr);
    LineTo(dc, to1->x, to1->y);
    m_line1From = *from1;
    m_line1To = *to1;
  }
  if (from2 && to2) {
    MoveToEx(dc, from2->x, from2->y, nullptr);
    LineTo(dc, to2->x, to2->y);
    m_line2From = *from2;
    m_line2To = *to2;
  }
  if (oldPen) SelectObject(dc, oldPen);
  SetROP2(dc, oldRop);
}

int ChartCorssCursor::Refresh(vexoChartBase* pane, const POINT* from1, const POINT* to1, const POINT* from2,
                              const POINT* to2, int, const POINT* dot) {
  if (!pane || !pane->m_hWnd) return 0;
  HDC dc = GetDC(pane->m_hWnd);
  if (!dc) return 0;
  if (pane->m_memDC) BitBlt(dc, 0, 0, pane->m_width, pane->m_height, pane->m_memDC, 0, 0, SRCCOPY);
  Draw(dc, from1, to1, from2, to2, 0);
  if (dot && m_dotPen) {
    HGDIOBJ oldPen = SelectObject(dc, m_dotPen);
    // A zero-length line with a wide solid pen leaves a round blot of the pen's width, which makes
    // the dot.
    MoveToEx(dc, dot->x, dot->y, nullptr);
    LineTo(dc, dot->x, dot->y);
    // The old pen goes back so that m_dotPen is not left selected when the destructor deletes it.
    if (oldPen) SelectObject(dc, oldPen);
  }
  return ReleaseDC(pane->m_hWnd, dc);
}

void ChartCorssCursor::EraseOnWnd(vexoChartBase* pane) {
  if (!pane || !pane->m_hWnd) return;
  if (HDC dc = GetDC(pane->m_hWnd)) ReleaseDC(pane->m_hWnd, dc);
}

int vexoTrackChartCursor(vexoChartBase* pane, vexoChartBase* repaintPane, POINT* lastPoint, int* barIndex, int centred,
                         int* needRepaint, int allowOutside) {
  if (!pane || !lastPoint) return -1;
  const POINT m = pane->m_mousePoint;
  if (lastPoint->x == m.x && lastPoint->y == m.y) return -1;
  const int left = pane->m_marginLeft;
  const int top = pane->m_marginTop;
  const int right = pane->m_width - pane->m_marginRight;
  const int bottom = pane->m_height - pane->m_marginBottom;
  const bool inNow = m.x >= left && m.x <= right && m.y >= top && m.y <= bottom;
  // This must be worked out before *lastPoint is overwritten below, or every move would look like
  // one from the new point.
  const bool wasIn = lastPoint->x >= left && lastPoint->x < right && lastPoint->y >= top && lastPoint->y < bottom;
  *lastPoint = m;
  if (barIndex && inNow) {
    // Example: left 50, bar width 6, spacing 2 and mouse x 75 give step 8 and dx 25; centred takes
    // off half the spacing, so the slot is 24 / 8 = 3.0, otherwise 25 / 8 = 3.125. A step of zero
    // or less gives slot 0 instead of a division by zero.
    const double step = pane->m_barWidth + pane->m_barSpacing;
    const double dx = m.x - left;
    const double slot = step > 0 ? (centred ? dx - pane->m_barSpacing / 2 : dx) / step : 0.0;
    const int i = vexo::chart::to_pixel(slot);
    // With no bars the computed slot is stored as it is, because _numData - 1 would be -1.
    if ((i >= 0 && i < pane->_numData) || pane->_numData == 0) {
      *barIndex = i;
    } else {
      *barIndex = allowOutside ? i : pane->_numData - 1;
    }
  }
  // The move that leaves the plot still goes on to the repaint below and keeps *barIndex; a
  // further move outside writes -1 and returns before it.
  if (!inNow && wasIn) {
    ReleaseCapture();
  } else if (inNow && !wasIn) {
    if (SharedCursors.arrow) SetCursor(SharedCursors.arrow);
  } else if (!inNow) {
    if (barIndex) *barIndex = -1;
    return 1;
  }
  if (needRepaint) {
    *needRepaint = 1;
  } else if (repaintPane && repaintPane->m_hWnd) {
    if (HDC dc = GetDC(repaintPane->m_hWnd)) {
      repaintPane->DrawPane(dc);
      ReleaseDC(repaintPane->m_hWnd, dc);
    }
  }
  return 1;
}
