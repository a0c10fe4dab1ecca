// vexoStrategyChart: the visible window of rows, how the rows reach the panes (fund line, value
// lines, candles, order records, time labels), each pane's value range, and the signal points
// that follow the window.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/text/text.h"
#include "platform/user/user.h"
#include "shared/messages.h"
#include "ui/windowbase/minute/strategy_chart.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

// One refresh turns stored rows into painted panes in a fixed order: it picks the first row and
// the row count, sizes the line buffers, loads that window, copies rows into per-pane arrays, then
// computes value ranges and paints. The later steps read what the earlier ones left in the
// members, so the order matters. Bar 0 of those arrays is row m_firstShown, and signal points are
// shifted by the same amount. In replay, m_replayPos limits how many rows count as shown.
constexpr int32_t kDirectPaintZoom = 22;
constexpr int kMaxTimeLabels = 32;

// A double as an integer for the truncating casts of the packing: saturated to int32, NaN 0.
int32_t to_int(double v) {
  // NaN must be caught before the clamp, which would pass it through to a cast with undefined
  // behaviour.
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The 62-byte order record of twelve consecutive values.
tagZoneRecord pack_order(const double* v) {
  tagZoneRecord r;
  std::memset(&r, 0, sizeof r);
  r.segmentFrom = v[0];
  r.segmentTo = v[1];
  // Only the lowest bit of each value counts: v[2] gives bit 0 and v[3] bit 1, so 1 and 1 pack to
  // 3, while a 2 packs as 0.
  r.strokeFlags = static_cast<uint8_t>((to_int(v[2]) & 1) | ((to_int(v[3]) & 1) << 1));
  r.strokeFar = to_int(v[4]);
  r.strokeNear = to_int(v[5]);
  r.strokeFarValue = v[6];
  r.strokeNearValue = v[7];
  r.zoneFlags = static_cast<uint8_t>(to_int(v[8]) & 1);
  r.zoneTop = v[9];
  r.zoneBottom = v[10];
  r.zoneBack = to_int(v[11]);
  return r;
}

}  // namespace

int32_t vexoStrategyChart::ClampVisibleCount(int32_t count) { return std::clamp(count, 1, strategy::kMaxBars); }

int vexoStrategyChart::RefreshChartView(int) {
  if (m_width == 0) return 0;
  const int32_t rows = m_store ? m_store->Length() : 0;
  // Outside replay the position follows the row count, so every row counts as shown.
  if (!m_replayFlag) m_replayPos = rows;
  const int32_t shown = std::min(m_replayPos, rows);
  m_visibleCount = ClampVisibleCount(m_visibleCount);
  // The window of visible rows.
  if (m_visibleCount < shown && shown != m_prevShownCount) m_firstShown = -1;
  if (m_visibleCount >= shown) m_firstShown = 0;
  // The latest rows are placed one slot short of the full width: 100 shown rows with 40 visible
  // start at row 61, fill bars 0 to 38 and leave the last bar free.
  if (m_firstShown < 0) m_firstShown = std::max(0, shown - m_visibleCount + 1);
  int32_t n = shown - m_firstShown;
  // A start too near the end is pulled back: with the same numbers, a start at row 90 leaves 10
  // rows and becomes 61.
  if (n < m_visibleCount) m_firstShown = std::max(0, shown - m_visibleCount + 1);
  if (m_firstShown + n <= shown) n = m_visibleCount;
  n = std::min(n, shown);
  m_prevFirstShown = m_firstShown;
  m_prevShownCount = shown;
  m_prevCrossOffset = m_crossOffset;
  // The buffers hold at least one bar, even for an empty store.
  const int32_t bars = std::max(1, std::min(n, shown));
  for (int p = 0; p < m_paneCount; ++p) m_panes[p].AllocLineValues(std::max(1, m_paneLineCount[p]), bars, 0, 0);
  if (m_store && !m_store->LoadShowData(m_firstShown, std::min(n, shown))) return -1;
  // The count fitted to the zoom comes after n is fixed, so this pass still copies the old number
  // of rows; signal points and the next refresh use the new one.
  m_visibleCount = ClampVisibleCount(m_panes[0].SetZoomLevel(m_width, m_zoomLevel));
  for (int p = 0; p < m_paneCount; ++p) m_panes[p].m_timeLabelCount = 0;

  const vexoChartBase& first = m_panes[0];
  // Labels are kept more than k bars apart, k being the bars that fit in 100 units of width: at 8
  // per bar k is 12, so after a label at bar 0 the next can stand at bar 13.
  const int k = static_cast<int>(100.0 / (first.m_barWidth + first.m_barSpacing));
  int32_t lastKey = -1, lastLabel = -1000000, labelYear = -1, labels = 0;
  int b = 0;
  for (int32_t j = m_firstShown; j < shown && b < n && b < strategy::kMaxBars; ++j, ++b) {
    const tagStrategyInfo row = m_store->at(j);
    if (m_fundSlot == 0 && m_fundPane >= 0 && m_fundPane < m_paneCount && m_panes[m_fundPane].m_lineValues[0]) {
      m_panes[m_fundPane].m_lineValues[0][b] = row.fund;
    }
    for (int v = 0; v < m_propCount; ++v) {
      const int s = m_lineSlot[v];
      const int p = m_props[v].pane;
      const int index = value_index(v);
      if (s < 0 || index < 0 || p >= m_paneCount) continue;
      if (m_props[v].style == 3 && m_candles) {
        double* candle = m_candles + static_cast<size_t>(b) * 4;
        // The first two values are swapped on the way: row values a, b, c, d become b, a, c, d.
        candle[0] = row.values[index + 1];
        candle[1] = row.values[index];
        candle[2] = row.values[index + 2];
        candle[3] = row.values[index + 3];
      } else if (m_props[v].style == 4 && m_orderRecords) {
        m_orderRecords[b] = pack_order(row.values + index);
      } else if (m_panes[p].m_lineValues[s]) {
        m_panes[p].m_lineValues[s][b] = row.values[index];
      }
    }
    // A label belongs to a change of this key. For 20240315, kind 2 gives 202403, one label a
    // month; kinds 0 and 1 give 315, one a day; other kinds get none.
    const int32_t key = row.kind == 2 ? row.date / 100 : row.kind == 0 || row.kind == 1 ? row.date % 10000 : -1;
    if (key < 0 || key == lastKey) continue;
    // The key is stored before the spacing test, so a day or month whose first bar is too close
    // gets no label on its later bars either.
    lastKey = key;
    if (labels >= kMaxTimeLabels || b <= lastLabel + k) continue;
    const int year = row.date / 10000, month = row.date / 100 % 100, day = row.date % 100;
    WCHAR text[48];
    // The year is written only when it differs from the last placed label: 2024-03-15, then 03-18.
    if (year == labelYear) {
      vexo::swprintf(text, 48, u"%02d-%02d", month, day);
    } else {
      vexo::swprintf(text, 48, u"%02d-%02d-%02d", year, month, day);
    }
    labelYear = year;
    lastLabel = b;
    for (int p = 0; p < m_paneCount; ++p) {
      tagTimeLabel& label = m_panes[p].m_timeLabels[labels];
      label.index = b + 1;
      label.color = uwpEnv.color(0);
      lstrcpynW(label.text, text, 48);
      m_panes[p].m_timeLabelCount = labels + 1;
    }
    ++labels;
  }
  for (int p = 0; p < m_paneCount; ++p) {
    m_panes[p].CalcValueRange(0, b, 0, 0, 0);
    // HandleData comes second so that its range is the one drawn. With b at 0 it returns early and
    // leaves the pane's range and labels alone.
    HandleData(p, b);
  }
  if (rows > 0) {
    m_panes[0].m_nShowXOffset = m_firstShown;
    UpdateSignalPoint();
  }
  DrawAllChart();
  return 0;
}

void vexoStrategyChart::HandleData(int p, int n) {
  if (n <= 0 || p < 0 || p >= strategy::kPanes) return;
  vexoChartBase& pane = m_panes[p];
  bool haveRange = false, symmetric = false;
  double high = 0.0, low = 0.0;
  const int lines = std::min(std::max(1, m_paneLineCount[p]), vexoChartBase::kMaxLines);
  for (int s = 0; s < lines; ++s) {
    const int type = pane.m_drawTypes[s];
    symmetric = symmetric || type == 8;
    double lineHigh = 0.0, lineLow = 0.0;
    for (int b = 0; b < n && b < strategy::kMaxBars; ++b) {
      double h, l;
      if (type == 19 && m_candles) {
        const double* c = m_candles + static_cast<size_t>(b) * 4;
        h = std::max({c[0], c[1], c[2], c[3]});
        l = std::min({c[0], c[1], c[2], c[3]});
      } else if (type == 24 && m_orderRecords) {
        // The unary plus makes temporaries, because std::max and std::min take references and
        // fields of a packed record cannot bind to them.
        h = std::max(+m_orderRecords[b].segmentFrom, +m_orderRecords[b].segmentTo);
        l = std::min(+m_orderRecords[b].segmentFrom, +m_orderRecords[b].segmentTo);
      } else if (pane.m_lineValues[s] && b < pane.m_capacity) {
        h = l = pane.m_lineValues[s][b];
      } else {
        continue;
      }
      // A range of 0 to 0 counts as not started, so leading zeros are dropped: 0, 0, 12, 15 gives
      // 12 to 15, but 12, 0, 15 gives 0 to 15.
      if (lineHigh == lineLow && lineHigh == 0.0) {
        lineHigh = h;
        lineLow = l;
      } else {
        lineHigh = std::max(lineHigh, h);
        lineLow = std::min(lineLow, l);
      }
    }
    if (!haveRange) {
      high = lineHigh;
      low = lineLow;
      haveRange = true;
    } else {
      high = std::max(high, lineHigh);
      low = std::min(low, lineLow);
    }
  }
  if (symmetric) {
    // Zero stays in the middle: a high of 3 and a low of -5 give -5 to 5.
    const double m = std::max(high > 0 ? high : 0.0, low < 0 ? -low : 0.0);
    pane.m_maxValue = m;
    pane.m_minValue = -m;
    pane.m_baseValue = 0.0;
  } else {
    // A fifteenth of the span is added at both ends: 100 to 130 becomes 98 to 132 with base 115.
    const double pad = std::fabs((high - low) / 15);
    pane.m_maxValue = high + pad;
    pane.m_minValue = low - pad;
    pane.m_baseValue = (high + low) / 2;
  }
  // g intervals need g + 1 labels, capped to the slots. Three grid lines over 98 to 132 give 132,
  // 123.5, 115, 106.5 and 98, the middle one in the flat colour.
  const int g = std::min(pane.m_hGridCount + 1, vexoChartBase::kPriceLabelSlots - 1);
  const double step = (pane.m_maxValue - pane.m_minValue) / g;
  for (int i = 0; i <= g; ++i) {
    tagPriceLabel& label = pane.m_priceLabels[i];
    label.value = pane.m_maxValue - i * step;
    label.color = i < g / 2 ? uwpEnv.colorUp : i == g / 2 ? uwpEnv.colorFlat : uwpEnv.colorDown;
    if (std::fabs(label.value) < 10000) {
      vexo::swprintf(label.left, 32, u"%.2f", label.value);
    } else {
      vexo::swprintf(label.left, 32, u"%d", to_int(label.value));
    }
    lstrcpynW(label.right, label.left, 16);
  }
  pane.m_priceLabelCount = g + 1;
}

void vexoStrategyChart::DrawAllChart() {
  for (int p = 0; p < m_paneCount; ++p) {
    vexoChartBase& pane = m_panes[p];
    const HWND window = pane.GetSafeHwnd();
    if (!window) continue;
    if (!pane.IsWindowVisible()) pane.ShowWindow(SW_SHOW);
    // Above this zoom the pane is only invalidated and drawn by its own paint handling; at or
    // below it the drawing happens here.
    if (m_zoomLevel > kDirectPaintZoom) {
      InvalidateRect(window, nullptr, TRUE);
      continue;
    }
    HDC dc = GetDC(window);
    PAINTSTRUCT ps;
    // BeginPaint clears the pending update region, while the drawing uses the GetDC context, which
    // is not clipped to that region.
    BeginPaint(window, &ps);
    pane.DrawPane(dc);  // the header and price boxes come with its WM_VEXO_CHILD_PAINT_END
    EndPaint(window, &ps);
    ReleaseDC(window, dc);
    DrawCorssCursor(&pane, &m_cursors[p], 1, m_cursorPoints[p]);
  }
  if (m_hWnd) PostMessageW(m_hWnd, WM_VEXO_CHILD_PAINTED, reinterpret_cast<WPARAM>(m_hWnd), 1);
}

int vexoStrategyChart::UpdateSignalPoint() {
  if (!signal_pane_valid()) return 0;
  vexoChartBase& pane = m_panes[m_signalPane];
  vexo::CriticalSectionLock hold(pane.m_lock);
  for (int i = 0; i < pane.m_signalPoints.Count(); ++i) {
    tagSignalPoint* point = pane.m_signalPoints.At(i);
    // The subtraction is done in 64 bits so that extreme indexes cannot overflow. With first row
    // 61 and 40 visible, index 70 maps to 9 and index 101 is hidden.
    const int64_t d = int64_t{point->barIndex} - m_firstShown;
    if (d >= 0 && d < m_visibleCount) {
      point->shownPos = static_cast<int32_t>(d);
      point->shown = 1;
    } else {
      // A hidden point keeps its old shownPos, so shown must be tested before the position is
      // used.
      point->shown = 0;
    }
    // Replay also hides points at or past the replay position, even inside the window.
    if (m_replayFlag && point->barIndex >= m_replayPos) point->shown = 0;
  }
  return 1;
}
