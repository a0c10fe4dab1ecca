// The routines that draw a pane's price series (candlesticks, OHLC bars, close line, for the main
// instrument and the overlays) and its value lines in their 25 draw types, into the pane's memory
// DC during DrawPane. Each selects its own pens and puts the DC's back.
#pragma once

#include "ui/windowbase/chart/chart_base.h"

namespace vexo::chart {

// Prices of one bar record, already divided into the pane's value units.
struct BarPrices {
  double open;
  double high;
  double low;
  double close;
};

// 10^decimals for decimals 0 .. 7 (outside that range the nearest end of the table).
double price_divisor(int decimals);

// Bars of the main series (overlay < 0) or of overlay slot `overlay` that may be read: _numData,
// and for the pane's own overlay arrays no more than their capacity. 0 when the array is null.
int series_bars(const vexoChartBase& pane, int overlay);
// Bar i of that series: false for an empty (all-zero) record.
bool series_bar(const vexoChartBase& pane, int overlay, int i, BarPrices* out);

// Fills the close-line arrays of a close-line pane: line m_lineCount from the main series, line
// m_lineCount + 1 + k from overlay k; only lines of the table and values within the capacity.
void fill_close_lines(vexoChartBase& pane);
// The price series of the pane kind for the main instrument (overlay < 0) or an overlay.
void draw_price_series(vexoChartBase& pane, HDC dc, int overlay);
// The last-close line of the main series (kinds 201 to 203); nothing without bars.
void draw_last_close_line(vexoChartBase& pane, HDC dc);
// Value line `line` in its draw type; returns how many lines the type consumed (at least 1).
int draw_value_line(vexoChartBase& pane, HDC dc, int line);
// A polyline through the run of valid values that starts at the first valid one (draw types 0
// and 20, the close line) in the selected pen; with zero_breaks a value of 0 leaves a gap.
void draw_polyline(const vexoChartBase& pane, HDC dc, const double* values, int count, bool zero_breaks);
// Candlesticks of draw type 19 from m_candleValues (four doubles a bar, not divided).
void draw_value_candles(vexoChartBase& pane, HDC dc, int count);
// Zones of draw type 24 from m_zoneRecords.
void draw_zones(vexoChartBase& pane, HDC dc);

}  // namespace vexo::chart
