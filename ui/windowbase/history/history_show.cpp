// The shown series and indicators: ResetData turns the source bars into the window each pane
// draws (formula lines, value range, axis labels) and paints; RefreshChart recomputes one pane.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/calculation/vexo_calc_formula.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "base/mathbase/market_session.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/history/history_axis.h"
#include "ui/windowbase/history/history_chart.h"

using namespace vexo::history;

namespace {

// 10 to the power of d, d from 0 to 7.
constexpr double kPowers[8] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0};

// Maps a formula line's style to the draw type the pane uses. A style outside 1 to 3 falls back to
// 0, the type fill_outside_lines gives to an outside indicator's lines.
int32_t draw_type_of_style(int32_t style) {
  switch (style) {
    case 1: return 10;
    case 2: return 2;
    case 3: return 18;
    default: return 0;
  }
}

// Compares without regard to ASCII case. A shorter name stops the loop at its own terminator, so
// nothing past it is read, and the test of name[6] refuses longer ones: "Income" matches,
// "INCOME2" does not.
bool is_income(const tagVexoCalcFormula* formula) {
  if (formula == nullptr) return false;
  const char16_t* name = formula->name;
  const char16_t* income = u"INCOME";
  for (int n = 0; income[n] != 0; ++n) {
    const char16_t c = name[n] >= u'a' && name[n] <= u'z' ? static_cast<char16_t>(name[n] - 32) : name[n];
    if (c != income[n]) return false;
  }
  return name[6] == 0;
}

}  // namespace

// Converts to int32_t without an out-of-range cast, which C++ leaves undefined. NaN gives 0,
// values at or beyond the limits give the limit, and the rest lose their fraction towards zero:
// 12.9 gives 12, -12.9 gives -12.
int32_t history_clamp_int32(double value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Factor between the bars' integer prices and currency units, 100 for two decimals. The mask keeps
// the index inside the eight entries of kPowers whatever the instrument reports.
double vexoHistoryChart::price_power() const { return kPowers[m_stock->price_decimals() & 7]; }

int32_t vexoHistoryChart::period_value() const { return PeriodTable[std::clamp(m_periodIndex, 0, kPeriodRows - 1)]; }

// Computes over the whole shown series, not just the visible part, so values at the window's left
// edge have their history behind them. The result lands in m_formulaOut, which all panes share: a
// caller must copy its window out before the next pane runs.
void vexoHistoryChart::run_formula(int i) {
  const tagVexoCalcFormula* formula = m_paneFormula[i];
  if (formula == nullptr || m_showCount <= 0) return;
  if (is_income(formula)) {
    // INCOME has no computation of its own: its pane shows gaps, never another pane's values.
    for (double* line : m_formulaOut) vexoCalc_setinvalid(line, m_showCount);
    return;
  }
  const int32_t decimals = m_stock->price_decimals();
  const int32_t type = m_stock->security_type();
  if (m_minuteMode != 0) {
    vexoCalc_CalcFormula_minute(formula, m_showCount, m_minShow, m_formulaOut, decimals, type, nullptr);
  } else {
    vexoCalc_CalcFormula(formula, m_showCount, m_dayShow, m_formulaOut, decimals, type, nullptr);
  }
}

// A negative m_firstShown asks for the newest bars: with 250 bars and room for 100 it becomes 150,
// and 100 bars are visible. Otherwise the position is kept and the visible count shrinks to what
// remains to its right.
void vexoHistoryChart::place_window() {
  if (m_firstShown < 0) m_firstShown = std::max(m_showCount - m_barsFit, 0);
  m_visibleCount = std::min(m_barsFit, m_showCount);
  m_visibleCount = std::min(m_visibleCount, m_showCount - m_firstShown);
  m_firstShown = std::max(std::min(m_firstShown, m_showCount - 1), 0);
}

// Puts date and time into one number that sorts by date first. Minute times are tenths of a second
// since midnight, at most 864000, so they stay below the factor of 1000000 and cannot spill into
// the date.
int64_t vexoHistoryChart::first_bar_stamp() const {
  if (m_showCount <= 0) return 0;
  if (m_minuteMode != 0) return static_cast<int64_t>(m_minShow[0].trade_date) * 1000000 + m_minShow[0].time;
  return static_cast<int64_t>(m_dayShow[0].date) * 1000000;
}

// Close of the leftmost visible bar in integer scale, the base of the overlay percentages. 0
// stands for no such bar, and main_range then skips the overlay scaling.
int32_t vexoHistoryChart::first_close() const {
  if (m_showCount <= 0 || m_firstShown < 0 || m_firstShown >= m_showCount) return 0;
  return m_minuteMode != 0 ? m_minShow[m_firstShown].close : m_dayShow[m_firstShown].close;
}

// A nonzero reSource first rebuilds the shown series from the source bars; zero lays out the
// present series again. Then the window is placed, older minutes or a pending jump are dealt with,
// and the panes are filled and drawn. The early returns leave the panes unfilled in that pass.
void vexoHistoryChart::ResetData(int32_t reSource, int32_t withCross) {
  if (m_stock->code[0] == 0) return;
  if (m_minuteMode != 0 && m_minuteMultiple > 15 && m_busyNoticeSent != 0) {
    PostMessageW(m_notifyHwnd, WM_VEXO_CHART_BUSY, 1, 2);
  }
  m_busyNoticeSent = 0;
  vexo::CriticalSectionLock data(m_dataLock);
  bool grewAtFront = false;
  if (reSource != 0) {
    // The drawings' bar positions refer to the series before the rebuild.
    save_pending_drawings();
    const int32_t old = m_showCount;
    const int64_t firstBefore = first_bar_stamp();
    {
      // The posting threads read m_showCount and the shown bars under this lock, so the rebuild
      // must hold it for the bars and the count to change together.
      vexo::CriticalSectionLock show(m_showLock);
      if (m_minuteMode != 0) {
        SourceToShowData(m_stock, m_minSrc, m_minShow, m_minSrcCount, m_showCount);
      } else {
        SourceToShowData(m_stock, m_daySrc, m_dayShow, m_daySrcCount, m_showCount);
      }
    }
    // Older bars came in before the first one (a day or a packet of history).
    grewAtFront = old > 0 && m_showCount > old && first_bar_stamp() < firstBefore;
    // The same count or one bar more is taken as a live update, and just the newest bar goes to
    // the outside indicators. Larger changes are left to the full posting at the end.
    if (m_showCount > 0 && (m_showCount == old || m_showCount == old + 1)) {
      if (m_minuteMode != 0) {
        PostAllSubscribeData(m_minShow[m_showCount - 1], m_showCount - 1);
      } else {
        PostAllSubscribeData(m_dayShow[m_showCount - 1], m_showCount - 1);
      }
    }
  }
  if (reSource != 0) rebuild_overlays();
  const int32_t period = period_value();
  // Nothing to draw and the period is unchanged: the price labels are emptied and the panes
  // redrawn. m_lastShowCount keeps its earlier value on this path.
  if (m_showCount < 1 && m_lastPeriodValue == period) {
    for (int i = 0; i < m_paneCount; ++i) {
      vexoChartBase& pane = m_panes[i];
      if (pane.GetSafeHwnd() == nullptr || !pane.IsWindowVisible()) continue;
      const int32_t n = history_label_count(pane.m_height);
      pane.m_priceLabelCount = n;
      pane.m_hGridCount = n - 1;
      for (int j = 0; j < n; ++j) pane.m_priceLabels[j].right[0] = 0;
    }
    DrawAllChart(withCross);
    return;
  }
  // Decided before the remembered count and period are overwritten below. Growing from 240 to 241
  // bars is covered by the live update; from 240 to 480, or a new period, needs the whole history
  // posted again.
  const bool changed = m_showCount > 0 && reSource != 0 &&
                       (m_showCount - m_lastShowCount > 1 || m_lastPeriodValue != period);
  // The window keeps its bars when the series grew at its front, wherever it stands: older
  // bars put before it would otherwise slide the view back in time.
  if (m_showCount != m_lastShowCount && m_lastShowCount != 0 && m_lastPeriodValue == period &&
      (m_firstShown <= 0 || grewAtFront) && m_showCount > m_barsFit) {
    // With 100 older bars put in front, a window starting at 0 must start at 100 to show the same
    // bars. The drag anchors move by the same amount, so a drag under way goes on from the bars it
    // began with.
    const int32_t delta = m_showCount - m_lastShowCount;
    m_firstShown += delta;
    m_dragStartFirst += delta;
    m_dragLastFirst += delta;
    if (delta > 1) m_firstShownShift += delta;
  }
  // The saved drawings are read again only for a series rebuilt from source.
  if (reSource != 0) reload_drawings();
  // Stored only now because the tests above compare against the values of the pass before.
  m_lastPeriodValue = period;
  m_lastShowCount = m_showCount;
  place_window();
  // A minute window standing at the very first bar asks for an older day. If a request did go out,
  // this pass ends without filling or drawing.
  if (m_firstShown == 0 && m_minuteMode != 0 && m_strategyMode == 0 && m_minSrcCount > 0 && ask_older_minutes()) return;
  // The jump moves m_firstShown, so it has to come before the panes are filled. A false return
  // ends the pass without drawing.
  if (m_jumpPending != 0 && !jump_to_date(withCross)) return;

  RangeAccumulator range;
  TimeLabelWalk walk(period, m_zoomLevel, m_showCount);
  // The range and the label walk are shared by the loop. Pane 0 goes first and the last pane
  // collects the time labels.
  for (int i = 0; i < m_paneCount; ++i) fill_pane(i, range, walk, i + 1 == m_paneCount);
  m_panes[0].m_signMarks.clear();
  if (m_minuteMode != 0 && m_visibleCount > 0) AddSign(m_minShow + m_firstShown, m_visibleCount);
  DrawAllChart(withCross);
  // Left to the end, so the window is placed and the panes are filled before the posting threads
  // start.
  if (changed) PostAllHistoryData();
}

// Asks for the trading day before m_minDateLimit, for the main series and the overlays that lack
// it. With checkOverlays it first requires that all of them already reach back to the limit, so
// one day is completed before the next is asked for. Returns true when a request was counted.
bool vexoHistoryChart::ask_older_minutes(bool checkOverlays) {
  if (m_minBufferFull != 0) return false;
  if (checkOverlays) {
    if (m_minOldestDate > m_minDateLimit) return false;
    for (const auto& [setKey, entry] : m_overlayIndex) {
      if (entry.minOldestDate > m_minDateLimit) return false;
    }
  }
  // The day must lie strictly before the limit and not before m_minFirstDate, which ends the walk
  // back at the oldest day wanted.
  const int32_t day = getPreTradeDate(m_stock->market(), m_minDateLimit);
  if (day < 0 || day < m_minFirstDate || day >= m_minDateLimit) return false;
  const std::size_t before = m_requestCount;
  if (m_minOldestDate > m_minFirstDate) GetMinuteData_history(m_stock, day);
  for (auto& [setKey, entry] : m_overlayIndex) {
    if (entry.minOldestDate > day) GetMinuteData_history(&entry.instrument, day);
  }
  // The request counter, not the calls themselves, tells whether anything was asked for.
  return m_requestCount != before;
}

// Moves the window to the bar of m_jumpDate and m_jumpTime. False tells ResetData to stop this
// pass; withCross is a reference so that a successful jump also turns the cross on for the drawing
// that follows.
bool vexoHistoryChart::jump_to_date(int32_t& withCross) {
  if (m_minuteMode == 0 || m_minSrcCount < 1) return false;
  if (m_minSrc[m_minSrcCount - 1].trade_date < m_jumpDate) m_jumpPending = 0;
  // The series does not reach back to the target yet. m_jumpPending stays set on both returns
  // here, so a later ResetData tries again once older bars are in.
  if (m_minSrc[0].trade_date > m_jumpDate) {
    if (m_minDateLimit == m_minOldestDate && ask_older_minutes(false)) return false;
    return true;
  }
  // The target is searched in the shown series, whose bars a multi-minute period merges: the
  // first shown bar of the date at or after the minute.
  const int32_t wanted = m_jumpTime / 100;
  int32_t found = -1;
  for (int32_t i = 0; i < m_showCount; ++i) {
    const tagMinuteDataBase& bar = m_minShow[i];
    if (bar.trade_date != m_jumpDate) continue;
    if (timestamp_to_himmss(bar.time / 10) / 100 >= wanted) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    // Centres the target where possible. With room for 100 bars, bar 300 gives a window from 250
    // and the cursor at 50; bar 30 has too few bars before it, so the window starts at 0 and the
    // cursor stands at 30.
    const int32_t half = m_barsFit / 2;
    if (found > half) {
      m_firstShown = found - half;
      m_cursorIndex = half;
    } else {
      m_firstShown = 0;
      m_cursorIndex = found;
    }
    // The visible count was worked out for the position before the jump and must follow the new
    // one.
    place_visible();
    withCross = 1;
    m_cursorMode = 1;
    m_keyCursor = 1;
  }
  // Cleared even when no bar matched, so an unmatched target is not searched for again on each
  // pass.
  m_jumpPending = 0;
  return true;
}

// Recomputes the visible count alone, leaving m_firstShown as the jump set it, and floors it at 0.
void vexoHistoryChart::place_visible() {
  m_visibleCount = std::max(std::min({m_barsFit, m_showCount, m_showCount - m_firstShown}), 0);
}

// Fills one pane for the current window: allocate its line slots, compute, copy the visible
// values, then derive range, labels and signal positions. Pane 0 also feeds `range` with its lines
// and overlays; `last` marks the pane that carries the time labels.
void vexoHistoryChart::fill_pane(int i, RangeAccumulator& range, TimeLabelWalk& walk, bool last) {
  vexoChartBase& pane = m_panes[i];
  const tagVexoCalcFormula* formula = m_paneFormula[i];
  // An outside indicator sizes and fills its lines through the bridge; without one it has none.
  const int32_t lineCount = formula != nullptr ? std::clamp(formula->line_count, 0, kVexoCalcMaxLines) : 0;
  if (formula != nullptr) {
    for (int k = lineCount - 1; k >= 0; --k) pane.m_drawTypes[k] = draw_type_of_style(formula->lines[k].style);
  }
  // The main pane also gets a slot for each overlay, whichever indicator it shows.
  const int32_t overlays = i == 0 ? static_cast<int32_t>(m_overlayIndex.size()) : 0;
  if (formula != nullptr) {
    pane.AllocLineValues(lineCount, std::max(m_visibleCount, 1), overlays, overlays);
  } else {
    fill_outside_lines(i, pane, overlays);
  }
  if (i == 0 && formula != nullptr) {
    for (int k = 0; k < lineCount; ++k) pane.m_lineSlots[k].shown = m_lineSelectable != 0 ? 1 : 0;
  }
  pane.SetZoomLevel(m_width, m_zoomLevel);
  pane.m_priceDecimals = m_stock->price_decimals();
  walk.start_pane(m_panes[0].m_barWidth + m_panes[0].m_barSpacing);
  const double power = price_power();
  if (m_visibleCount > 0) {
    run_formula(i);
    if (m_minuteMode != 0) {
      // The pane points into the shown series instead of holding a copy, so its bar 0 is the first
      // visible bar. The pointer has to be set again when the window moves.
      pane.m_minuteBars = m_minShow + m_firstShown;
    } else {
      pane.m_dailyBars = m_dayShow + m_firstShown;
    }
    if (i == 0) fill_overlay_series(range);
    if (formula != nullptr) {
      for (int k = lineCount - 1; k >= 0; --k) {
        // Takes this pane's window out of the shared result before the next run_formula overwrites
        // it: with m_firstShown 150 and 100 visible bars, values 150 to 249.
        std::memcpy(pane.m_lineValues[k], m_formulaOut[k] + m_firstShown,
                    sizeof(double) * static_cast<std::size_t>(m_visibleCount));
        if (i != 0) continue;
        // Every drawn bar's value counts, the last one included.
        for (int32_t x = m_firstShown; x < m_firstShown + m_visibleCount; ++x) {
          const double value = m_formulaOut[k][x];
          if (vexoCalc_invalid(value) != 0) continue;
          // Line values are in currency units while the range is in the bars' integer scale: 12.34
          // with two decimals counts as 1234. Gaps and values of 0 or less do not widen the range.
          const double v = value * power;
          if (v <= 0) continue;
          const int32_t vInt = history_clamp_int32(v);
          range.hi = std::max(range.hi, static_cast<double>(vInt));
          range.lo = std::min(range.lo, static_cast<double>(vInt));
        }
      }
    }
  }
  int32_t j = m_firstShown;
  int32_t k = 0;
  walk.begin_labels();
  for (; j < m_showCount && k < m_visibleCount; ++j, ++k) {
    const int32_t high = m_minuteMode != 0 ? m_minShow[j].high : m_dayShow[j].high;
    const int32_t low = m_minuteMode != 0 ? m_minShow[j].low : m_dayShow[j].low;
    range.hi = std::max(range.hi, static_cast<double>(high));
    // A low of 0 means no price here; taking it would stretch the axis down to zero.
    if (low < range.lo && low > 0) range.lo = low;
    if (last) {
      if (m_minuteMode != 0) {
        walk.minute_bar(pane, m_minShow[j], j, k);
      } else {
        walk.daily_bar(pane, m_dayShow[j], k);
      }
    }
  }
  pane.m_gridByIndex = 1;
  pane.m_timeLabelCount = last ? walk.count() : 0;
  pane.m_maxValue = 0.0;
  pane.m_minValue = 1e14;
  pane._numData = k;
  for (int line = 0; line < pane.m_lineCount; ++line) pane.CalcValueRange(line, k, 1, 0, 0);
  // For pane 0 this replaces the range the lines just produced with one that also covers bars and
  // overlays, and it must come before the labels are made.
  if (i == 0) main_range(range);
  history_value_labels(pane, i, formula, formula == nullptr, overlays, m_stock,
                       static_cast<double>(first_close()) / power);
  for (int n = 0; n < std::min(pane.m_priceLabelCount, vexoChartBase::kPriceLabelSlots); ++n) {
    pane.m_priceLabels[n].color = RGB(200, 200, 200);
  }
  pane.m_nShowXOffset = m_firstShown;
  // Signal points keep their bar index, so their position on screen is worked out anew for each
  // window.
  place_signal_points(pane);
  m_paneCursorDirty[i] = 1;
}

// Sets the main pane's value range in currency units from the integer extremes gathered in
// `range`.
void vexoHistoryChart::main_range(RangeAccumulator& range) {
  vexoChartBase& pane = m_panes[0];
  pane.m_maxValue = 0.0;
  pane.m_minValue = 1e14;
  const double power = price_power();
  // With overlays the range spans the largest rise and fall of any series over its first close.
  const double c = first_close();
  if (!m_overlayIndex.empty() && c != 0) {
    // Example: a first close of 1000 with extremes 1100 and 950 gives +0.10 and -0.05. If an
    // overlay rose by 0.25, the top becomes 1250, so both series fit on one percentage scale.
    range.ovUp = std::max(range.ovUp, (range.hi - c) / c);
    range.ovDn = std::min(range.ovDn, (range.lo - c) / c);
    range.hi = std::trunc(c * range.ovUp + c);
    range.lo = std::trunc(c * range.ovDn + c);
  }
  // Leaves a tenth of the span free above and below: 1100 and 1000 with two decimals give a margin
  // of 0.1, hence 11.1 and 9.9.
  const double margin = (range.hi - range.lo) * 0.1 / power;
  const double top = range.hi / power + margin;
  const double bottom = range.lo / power - margin;
  const char* name = m_paneFormulaName[0].name;
  // With the starting values 0 and 1e14 both branches give the same range for ordinary positive
  // prices; the second additionally keeps the top from falling below 0.
  if (name[0] == ' ' || std::strcmp(name, "MFMA") == 0) {
    pane.m_minValue = bottom;
    pane.m_maxValue = top;
  } else {
    pane.m_minValue = std::min(pane.m_minValue, bottom);
    pane.m_maxValue = std::max(pane.m_maxValue, top);
  }
  // A flat series would leave a range of zero height. 10 becomes 9.8 to 10.2; the minimum is
  // computed first because the next line overwrites the maximum it is derived from.
  if (pane.m_maxValue == pane.m_minValue) {
    pane.m_minValue = 0.98 * pane.m_maxValue;
    pane.m_maxValue = 1.02 * pane.m_maxValue;
  }
}

void vexoHistoryChart::RefreshChart(int pane) {
  if (pane < 0 || pane >= kPaneCount) return;
  // The panes belong to the UI thread: a call from any other thread runs there.
  if (m_hWnd != nullptr && GetWindowThreadProcessId(m_hWnd, nullptr) != GetCurrentThreadId()) {
    // Posted, not sent, so a posting thread does not wait for the window thread.
    PostMessageW(m_hWnd, kRefreshChartMessage, static_cast<WPARAM>(pane), 0);
    return;
  }
  vexo::CriticalSectionLock data(m_dataLock);
  // Negative means the window has not been placed yet, so there is no visible part to compute.
  if (m_firstShown < 0) return;
  vexoChartBase& target = m_panes[pane];
  // Copied out first and added again after ClearData, because the engine delivers a point once and
  // would not repeat it for a refresh.
  const std::vector<tagSignalPoint> points = outside_signal_points(pane);
  target.ClearData();
  for (const tagSignalPoint& point : points) target.AddSignalPoint(&point);
  if (pane == 0) {
    // The main pane draws the bars and the overlays over its lines: it is filled as a rebuild
    // fills it, so its overlays and its price range stay.
    RangeAccumulator range;
    TimeLabelWalk walk(period_value(), m_zoomLevel, m_showCount);
    // The time labels are collected here only when the main pane is also the last one.
    fill_pane(0, range, walk, m_paneCount == 1);
    if (target.GetSafeHwnd() != nullptr) InvalidateRect(target.GetSafeHwnd(), nullptr, TRUE);
    return;
  }
  const tagVexoCalcFormula* formula = m_paneFormula[pane];
  const int32_t lineCount = formula != nullptr ? std::clamp(formula->line_count, 0, kVexoCalcMaxLines) : 0;
  if (formula != nullptr) {
    target.AllocLineValues(lineCount, std::max(m_visibleCount, 1), 0, 0);
  } else {
    fill_outside_lines(pane, target, 0);
  }
  target.SetZoomLevel(m_width, m_zoomLevel);
  target.m_priceDecimals = m_stock->price_decimals();
  if (m_visibleCount > 0 && formula != nullptr) {
    run_formula(pane);
    if (m_minuteMode != 0) {
      target.m_minuteBars = m_minShow + m_firstShown;
    } else {
      target.m_dailyBars = m_dayShow + m_firstShown;
    }
    for (int k = lineCount - 1; k >= 0; --k) {
      std::memcpy(target.m_lineValues[k], m_formulaOut[k] + m_firstShown,
                  sizeof(double) * static_cast<std::size_t>(m_visibleCount));
      target.m_drawTypes[k] = draw_type_of_style(formula->lines[k].style);
    }
  }
  // Ranges the lines over the visible bars before the value labels are made from the pane.
  for (int line = 0; line < target.m_lineCount; ++line) target.CalcValueRange(line, m_visibleCount, 1, 0, 0);
  history_value_labels(target, pane, formula, formula == nullptr, 0, m_stock,
                       static_cast<double>(first_close()) / price_power());
  place_signal_points(target);
  if (target.GetSafeHwnd() != nullptr) InvalidateRect(target.GetSafeHwnd(), nullptr, TRUE);
}
