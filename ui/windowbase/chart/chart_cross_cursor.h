// ChartCorssCursor: the cross-hair a chart draws over one of its panes without repainting it, and
// vexoTrackChartCursor, which turns a pane's last mouse position into the bar under the mouse.
//
// A pane keeps its finished picture in its memory DC after each paint (vexoChartBase::DrawPane);
// Refresh copies that picture onto the pane's window and draws the two cross-hair lines (and an
// optional dot) over the copy, so each Refresh removes the previous cross-hair.
//
// Ownership: the chart owns its cursor objects and the line pen it gives with SetPen; the cursor
// owns only its dot pen. Threads: the UI thread of the chart and its panes.
#pragma once

#include "platform/gdi/dc.h"
#include "shared/export.h"
#include "ui/windowbase/chart/chart_base.h"

class VEXO_EXPORT ChartCorssCursor {
 public:
  // No line pen yet, the 9-pixel 0xDBDBDB dot pen made, no line drawn.
  ChartCorssCursor();
  virtual ~ChartCorssCursor();
  ChartCorssCursor(const ChartCorssCursor&) = delete;
  ChartCorssCursor& operator=(const ChartCorssCursor&) = delete;

  // Draws the lines from1-to1 and from2-to2 (each when both its points are given) in the line
  // pen with the white mix mode: every pixel the pen touches turns white, whatever its colour.
  // Remembers the drawn end points ((-1, -1) for a line not drawn). Nothing without a line pen.
  // `unused` changes nothing.
  virtual void Draw(HDC dc, const POINT* from1, const POINT* to1, const POINT* from2, const POINT* to2,
                    int unused = 0);
  // Copies the pane's last picture onto its window at (0, 0), draws the lines over it and, when
  // `dot` is given, a 9-pixel dot there. Returns ReleaseDC's result; 0 without a pane window.
  // `flag` is not used.
  virtual int Refresh(vexoChartBase* pane, const POINT* from1, const POINT* to1, const POINT* from2,
                      const POINT* to2, int flag, const POINT* dot);

  // The line pen (the chart keeps ownership and may change it).
  void SetPen(HPEN pen) { m_linePen = pen; }
  // Takes and gives back the pane window's DC; no visible effect.
  void EraseOnWnd(vexoChartBase* pane);

  HPEN m_linePen = nullptr;
  HPEN m_dotPen = nullptr;
  POINT m_line1From = {-1, -1};
  POINT m_line1To = {-1, -1};
  POINT m_line2From = {-1, -1};
  POINT m_line2To = {-1, -1};
};

// For a pane's mouse-move notice: compares the pane's m_mousePoint with *lastPoint (the chart's
// remembered point for the pane). Unchanged: returns -1 and changes nothing. Otherwise
// *lastPoint takes the new point, *barIndex (when given and the mouse is in the plot rectangle)
// the bar under the mouse relative to the first shown bar (beyond the bars: _numData - 1, or the
// computed slot with allowOutside), the capture is released on leaving the plot and the arrow set
// on entering it; a move that stays outside sets *barIndex (when given) to -1 and returns 1.
// Otherwise *needRepaint = 1 when given, else repaintPane (when not null) is painted onto its
// window at once; returns 1.
VEXO_EXPORT int vexoTrackChartCursor(vexoChartBase* pane, vexoChartBase* repaintPane, POINT* lastPoint,
                                     int* barIndex, int centred, int* needRepaint, int allowOutside);
