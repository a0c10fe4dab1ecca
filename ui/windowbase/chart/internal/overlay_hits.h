// The hit data of one overlay's candlesticks, collected while they are drawn: a point at the
// middle of each drawn bar's high-low span into the overlay slot's hit buffer, and the union of the
// drawn bodies as the slot's hit region, which the pane's click and hover tests read. A picked
// overlay is dotted at some of those points once its bars are drawn.
//
// Used on the pane's UI thread during DrawPane only; the slot keeps what it was given (points and
// region belong to the pane, as for value lines).
#pragma once

#include <vector>

#include "ui/windowbase/chart/chart_base.h"

namespace vexo::chart {

class OverlayHits {
 public:
  // Drops the slot's old region and makes room for a point per bar of a series `bars` long.
  // Collects nothing for a slot outside 0 .. 4, one whose hit testing is off or that is hidden.
  OverlayHits(vexoChartBase& pane, int slot, int bars);
  ~OverlayHits();
  OverlayHits(const OverlayHits&) = delete;
  OverlayHits& operator=(const OverlayHits&) = delete;

  // One drawn bar: its centre column, the rows of its high and low, and its body's rectangle
  // with both edges included (a flat or one-pixel body is still one pixel tall and wide).
  void add(int centre, int yHigh, int yLow, const RECT& body);
  // Makes the hit region of what was added (an empty region when no bar was drawn) and dots the
  // picked overlay on `dc`: every (bars / 10)-th point from point 1 on, among the first
  // bars - 11, at most 11.
  void finish(HDC dc);

 private:
  vexoChartBase& pane_;
  tagLineSlot* slot_;  // null: nothing is collected
  int bars_;           // length of the series drawn
  int stored_ = 0;     // points written to the slot's buffer
  std::vector<HRGN> bodies_;
};

}  // namespace vexo::chart
