// Price series of a pane: candlesticks (kind 201 and draw type 19), OHLC bars (202) and the close
// line (203), for the main instrument and the overlays, and the last-close line.
#include <algorithm>
#include <cstring>
#include <functional>

#include "base/calculation/vexo_calc_primitives.h"
#include "ui/windowbase/chart/internal/overlay_hits.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/chart/internal/series_draw.h"

namespace vexo::chart {
namespace {

bool all_zero(const void* record, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i]) return false;
  }
  return true;
}

template <class Bar>
bool read_bar(const Bar* bars, int i, double divisor, BarPrices* out) {
  const Bar& bar = bars[i];
  if (all_zero(&bar, sizeof bar)) return false;
  *out = {bar.open / divisor, bar.high / divisor, bar.low / divisor, bar.close / divisor};
  return true;
}

// The bar i of a series, for the candle and OHLC routines; false: skip it.
using BarSource = std::function<bool(int i, BarPrices* out)>;

struct SeriesPens {
  HPEN up;
  HPEN down;
  COLORREF fill;
  bool overlay;  // one pen for every bar
};

// The pen of bar i: up when it rose, down when it fell; a flat bar follows the previous bar's
// close (the first compares with itself), and keeps the previous bar's pen when that was equal.
HPEN bar_pen(const SeriesPens& pens, const BarPrices& bar, double previousClose, HPEN previousPen) {
  if (pens.overlay) return pens.up;
  if (bar.close > bar.open) return pens.up;
  if (bar.close < bar.open) return pens.down;
  if (bar.close > previousClose) return pens.up;
  if (bar.close < previousClose) return pens.down;
  return previousPen;
}

// Where one bar stands: its body's left and right columns and its centre column.
struct BarColumns {
  int left;
  int right;
  int centre;
};

template <class Y>
void draw_candle(HDC dc, const BarPrices& bar, const BarColumns& x, bool thin, COLORREF fill, Y y) {
  const int c = x.centre;
  if (bar.close > bar.open) {
    if (bar.high > bar.close) line(dc, c, y(bar.high), c, y(bar.close));
    if (thin) {
      line(dc, c, y(bar.close), c, y(bar.open));
    } else {
      outline(dc, x.left, y(bar.close), x.right, y(bar.open));  // a rising body is hollow
    }
    if (bar.open > bar.low) line(dc, c, y(bar.open), c, y(bar.low));
  } else if (bar.close < bar.open) {
    if (bar.high > bar.open) line(dc, c, y(bar.high), c, y(bar.open));
    if (thin) {
      line(dc, c, y(bar.open), c, y(bar.close));
    } else {
      fill_between(dc, x.left, x.right, y(bar.open), y(bar.close), fill);
    }
    if (bar.close > bar.low) line(dc, c, y(bar.close), c, y(bar.low));
  } else {
    if (bar.high > bar.open) line(dc, c, y(bar.high), c, y(bar.open));
    line(dc, x.left, y(bar.open), x.right, y(bar.open));
    if (bar.open > bar.low) line(dc, c, y(bar.open), c, y(bar.low));
  }
}

// High to low at the centre, the close ticked to the left and the open to the right.
template <class Y>
void draw_ohlc_bar(HDC dc, const BarPrices& bar, const BarColumns& x, Y y) {
  line(dc, x.centre, y(bar.high), x.centre, y(bar.low));
  line(dc, x.left, y(bar.close), x.centre, y(bar.close));
  line(dc, x.centre, y(bar.open), x.right, y(bar.open));
}

// The rectangle of a candle's body as drawn, both edges included: a thin body is its centre
// column, a flat one its open row.
template <class Y>
RECT candle_body(const BarPrices& bar, const BarColumns& x, bool thin, Y y) {
  const int top = std::min(y(bar.open), y(bar.close));
  const int bottom = std::max(y(bar.open), y(bar.close));
  if (thin && bar.close != bar.open) return RECT{x.centre, top, x.centre, bottom};
  return RECT{x.left, top, x.right, bottom};
}

// Candlesticks (candles set) or OHLC bars of `count` bars from `source`; `hits`, when given,
// collects the drawn candles of an overlay.
void draw_bars(vexoChartBase& pane, HDC dc, int count, const BarSource& source, const SeriesPens& pens, bool candles,
               OverlayHits* hits = nullptr) {
  const PaneGeometry g(pane);
  auto y = [&](double v) { return pane.ValueToPixel(v, 0, 1); };
  HPEN previousPen = pens.up;
  double previousClose = 0;
  bool havePrevious = false;
  for (int i = 0; i < count; ++i) {
    BarPrices bar;
    if (!source(i, &bar)) {
      havePrevious = false;
      continue;
    }
    const BarColumns x{to_pixel(g.slot_left(i)), to_pixel(g.slot_left(i) + g.barWidth), to_pixel(g.centre(i))};
    HPEN pen = bar_pen(pens, bar, havePrevious ? previousClose : bar.close, previousPen);
    PenScope scope(dc, pen);
    if (candles) {
      draw_candle(dc, bar, x, g.barWidth < 2, pens.fill, y);
      if (hits) hits->add(x.centre, y(bar.high), y(bar.low), candle_body(bar, x, g.barWidth < 2, y));
    } else {
      draw_ohlc_bar(dc, bar, x, y);
    }
    previousPen = pen;
    previousClose = bar.close;
    havePrevious = true;
  }
}

}  // namespace

double price_divisor(int decimals) {
  static constexpr double kDivisors[8] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  return kDivisors[decimals < 0 ? 0 : decimals > 7 ? 7 : decimals];
}

int series_bars(const vexoChartBase& pane, int overlay) {
  const bool daily = pane.m_dataKind != vexoChartBase::kMinuteData;
  if (overlay < 0) {
    const void* bars = daily ? static_cast<const void*>(pane.m_dailyBars) : pane.m_minuteBars;
    return bars ? std::max(0, pane._numData) : 0;
  }
  if (overlay >= vexoChartBase::kMaxOverlays) return 0;
  const void* bars = daily ? static_cast<const void*>(pane.m_overlayDaily[overlay]) : pane.m_overlayMinute[overlay];
  return bars ? drawable_values(pane) : 0;
}

bool series_bar(const vexoChartBase& pane, int overlay, int i, BarPrices* out) {
  const bool daily = pane.m_dataKind != vexoChartBase::kMinuteData;
  const double divisor = price_divisor(pane.m_priceDecimals) * (overlay < 0 ? 1 : 10);
  if (overlay < 0) {
    return daily ? read_bar(pane.m_dailyBars, i, divisor, out) : read_bar(pane.m_minuteBars, i, divisor, out);
  }
  return daily ? read_bar(pane.m_overlayDaily[overlay], i, divisor, out)
               : read_bar(pane.m_overlayMinute[overlay], i, divisor, out);
}

void fill_close_lines(vexoChartBase& pane) {
  const int lineCount = std::max(0, pane.m_lineCount);
  const int overlays = std::clamp(pane.m_overlayCount, 0, vexoChartBase::kMaxOverlays);
  for (int k = -1; k < overlays; ++k) {
    const int64_t line = static_cast<int64_t>(lineCount) + 1 + k;
    if (line >= vexoChartBase::kMaxLines || !pane.m_lineValues[line]) continue;
    double* values = pane.m_lineValues[line];
    vexoCalc_setinvalid(values, pane.m_capacity);
    const int n = std::min(series_bars(pane, k), pane.m_capacity);
    for (int i = 0; i < n; ++i) {
      BarPrices bar{0, 0, 0, 0};
      series_bar(pane, k, i, &bar);
      values[i] = bar.close;
    }
  }
}

void draw_price_series(vexoChartBase& pane, HDC dc, int overlay) {
  SeriesPens pens{pane.m_upPen, pane.m_downPen, pane.m_downColor, false};
  if (overlay >= 0) pens = {pane.m_overlayPens[overlay], pane.m_overlayPens[overlay], pane.m_overlayColors[overlay], true};
  const int count = series_bars(pane, overlay);
  const BarSource source = [&](int i, BarPrices* out) { return series_bar(pane, overlay, i, out); };
  if (pane.m_paneKind == vexoChartBase::kCandlePane) {
    if (overlay < 0) {
      draw_bars(pane, dc, count, source, pens, true);
      return;
    }
    OverlayHits hits(pane, overlay, count);
    draw_bars(pane, dc, count, source, pens, true, &hits);
    hits.finish(dc);
  } else if (pane.m_paneKind == vexoChartBase::kOhlcPane) {
    draw_bars(pane, dc, count, source, pens, false);
  } else if (pane.m_paneKind == vexoChartBase::kCloseLinePane) {
    const int64_t line = static_cast<int64_t>(std::max(0, pane.m_lineCount)) + 1 + overlay;
    if (line >= vexoChartBase::kMaxLines || !pane.m_lineValues[line]) return;
    PenScope scope(dc, overlay < 0 ? pane.m_linePens[5] : pane.m_overlayPens[overlay]);
    draw_polyline(pane, dc, pane.m_lineValues[line], std::min(count, pane.m_capacity), true);
  }
}

void draw_value_candles(vexoChartBase& pane, HDC dc, int count) {
  if (!pane.m_candleValues) return;
  const double* v = pane.m_candleValues;
  const BarSource source = [v](int i, BarPrices* out) {
    if (all_zero(v + 4 * static_cast<size_t>(i), 4 * sizeof(double))) return false;
    *out = {v[4 * i], v[4 * i + 1], v[4 * i + 2], v[4 * i + 3]};
    return true;
  };
  draw_bars(pane, dc, count, source, {pane.m_upPen, pane.m_downPen, pane.m_downColor, false}, true);
}

void draw_last_close_line(vexoChartBase& pane, HDC dc) {
  const int n = series_bars(pane, -1);
  BarPrices bar;
  if (n < 1 || !series_bar(pane, -1, n - 1, &bar)) return;
  const PaneGeometry g(pane);
  PenScope scope(dc, pane.m_lastLinePen);
  const int y = pane.ValueToPixel(bar.close, 0, 1);
  line(dc, g.left, y, g.right, y);
}

}  // namespace vexo::chart
