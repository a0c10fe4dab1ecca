// The history chart's axis labels: the value-axis labels a pane gets from its formula's axis kind
// and range, and the walk over the drawn bars that places the time-axis labels of the bottom
// pane by period and zoom level. Inside the library; the chart's tests use them too.
#pragma once

#include <cstdint>

#include "shared/export.h"
#include "shared/market_records.h"
#include "ui/windowbase/chart/chart_base.h"

struct tagVexoCalcFormula;

namespace vexo::history {

// The main pane's range accumulators of one rebuild: hi and lo in integer price units.
struct RangeAccumulator {
  double hi = 0.0;
  double lo = 1e11;
  double ovUp = 0.0;       // the overlays' largest rise over their first close in the window
  double ovDn = 100000.0;  // and their largest fall, as fractions
};

// Value labels by pane height: below 200 pixels 3, below 300 5, else 9.
VEXO_EXPORT int32_t history_label_count(int32_t paneHeight);

// Adjusts the pane's range to its formula's axis kind and writes its value labels (values and
// right texts) and grid count. An outside indicator (no formula) keeps its labels. Pane 0 writes
// prices (FormatPrice), or percents against `reference` when overlays are drawn.
VEXO_EXPORT void history_value_labels(vexoChartBase& pane, int paneIndex, const tagVexoCalcFormula* formula,
                                      bool outside, int overlayCount, const tagStockBaseIndex* instrument,
                                      double reference);

// The time-axis labels of one rebuild: year and month marks for the daily periods, times of day
// and dates for the minute periods, at most 32, at least a spacing of 70 pixels apart.
class VEXO_EXPORT TimeLabelWalk {
 public:
  TimeLabelWalk(int32_t period, int32_t zoomLevel, int32_t showCount);
  // Before a pane's bars: the spacing in bars from pane 0's bar pitch.
  void start_pane(double barPitch);
  // Before the walk over the last pane's bars: no label yet.
  void begin_labels() { count_ = 0; }
  // Bar at window position k.
  void daily_bar(vexoChartBase& pane, const tagHistoryData& bar, int32_t k);
  void minute_bar(vexoChartBase& pane, const tagMinuteDataBase& bar, int32_t j, int32_t k);
  int32_t count() const { return count_; }

 private:
  void place(vexoChartBase& pane, int32_t k, const char16_t* text);
  bool minute_qualifies(int32_t mm, int32_t hh, int32_t dd) const;

  int32_t period_;
  int32_t zoom_;
  int32_t showCount_;
  int32_t count_ = 0;
  int32_t lastYear_ = -1;
  int32_t lastMonth_ = -1;
  int32_t lastDay_ = -1;
  int32_t lastMinute_ = 0;
  int32_t lastHour_ = 0;
  int32_t spacing_ = 0;
  int32_t lastPosition_ = 0;
};

}  // namespace vexo::history

// A double truncated toward zero into int32, clamped to its range (NaN gives 0).
VEXO_EXPORT int32_t history_clamp_int32(double value);
