// Value-axis and time-axis labels of the history chart.
#include "ui/windowbase/history/history_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/calculation/vexo_calc_formula.h"
#include "base/mathbase/format.h"
#include "platform/text/text.h"

namespace vexo::history {

namespace {

// Labels the two axes of the chart from numbers already stored in a pane. history_value_labels
// takes the pane's range, adjusts it first for range kinds 1 to 4, then writes label values, right
// texts and the grid count. TimeLabelWalk goes bar by bar: daily_bar and minute_bar decide whether
// a bar deserves a mark, and place has the last word on room and spacing. Because it compares each
// bar with remembered earlier ones, bars must arrive in ascending k, after start_pane and
// begin_labels.
constexpr int kMaxTimeLabels = 32;
constexpr COLORREF kLabelColor = RGB(200, 200, 200);
// Indexed with price_decimals() & 7, so the table must keep all eight entries.
constexpr double kPowers[8] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0};

void set_label(vexoChartBase& pane, int j, double value, const char16_t* text) {
  tagPriceLabel& label = pane.m_priceLabels[j];
  label.value = value;
  vexo::swprintf(label.right, std::size(label.right), u"%s", text);
}

// Writes one label per value from slot 0; the caller sets m_priceLabelCount to the same number.
void fixed_labels(vexoChartBase& pane, std::initializer_list<int> values) {
  int j = 0;
  for (int v : values) {
    char16_t text[16];
    vexo::swprintf(text, std::size(text), u"%d", v);
    set_label(pane, j++, v, text);
  }
}

// Divisor x, or 1 when x is 0.
int32_t nz(int32_t x) { return x == 0 ? 1 : x; }

}  // namespace

int32_t history_label_count(int32_t paneHeight) { return paneHeight < 200 ? 3 : (paneHeight < 300 ? 5 : 9); }

void history_value_labels(vexoChartBase& pane, int paneIndex, const tagVexoCalcFormula* formula, bool outside,
                          int overlayCount, const tagStockBaseIndex* instrument, double reference) {
  if (outside || formula == nullptr) return;
  const int32_t before = pane.m_priceLabelCount;
  switch (formula->range_kind) {
    case 1: {
      pane.m_minValue = 0.0;
      const int32_t n = history_label_count(pane.m_height);
      pane.m_hGridCount = n - 1;
      pane.m_priceLabelCount = n;
      for (int j = 0; j < n; ++j) {
        // The top label is the maximum and zero gets none: with n = 5 and a maximum of 1000 the
        // labels are 1000, 800, 600, 400 and 200.
        const double value = (n - j) * pane.m_maxValue / n;
        char16_t text[32];
        vexoFormatString2(text, std::size(text), static_cast<int64_t>(std::trunc(value)));
        set_label(pane, j, value, text);
      }
      return;
    }
    case 2:
      // The range is only widened to hold 0 to 100; a maximum of 130 stays 130.
      if (pane.m_minValue > 0.0) pane.m_minValue = 0.0;
      if (pane.m_maxValue < 100.0) pane.m_maxValue = 100.0;
      pane.m_hGridCount = before - 1;
      pane.m_priceLabelCount = 5;
      fixed_labels(pane, {0, 20, 50, 80, 100});
      return;
    case 3:
      if (pane.m_minValue > -100.0) pane.m_minValue = -100.0;
      if (pane.m_maxValue < 100.0) pane.m_maxValue = 100.0;
      pane.m_hGridCount = before - 1;
      pane.m_priceLabelCount = 3;
      fixed_labels(pane, {-100, 0, 100});
      return;
    case 4: {
      pane.m_priceLabelCount = 1;
      // Makes the range symmetric so that the single 0 label is its midpoint: -3 to 8 becomes -8
      // to 8.
      const double m = std::max(std::fabs(pane.m_maxValue), std::fabs(pane.m_minValue));
      pane.m_maxValue = m;
      pane.m_minValue = -m;
      set_label(pane, 0, 0.0, u"0");
      return;
    }
    default:
      break;
  }
  const int32_t n = history_label_count(pane.m_height);
  pane.m_hGridCount = n - 1;
  pane.m_priceLabelCount = n;
  // Dividing by n leaves the minimum unlabelled: 100 to 110 with n = 5 gives step 2 and labels
  // 110, 108, 106, 104, 102.
  const double step = (pane.m_maxValue - pane.m_minValue) / n;
  const double power = instrument != nullptr ? kPowers[instrument->price_decimals() & 7] : 1.0;
  for (int j = 0; j < n; ++j) {
    const double value = pane.m_maxValue - j * step;
    pane.m_priceLabels[j].value = value;
    char16_t text[32] = {};
    if (paneIndex != 0) {
      // With a step below 1, truncation could give neighbours the same text (2.4 and 2.0 both as
      // 2), hence the two decimals in the other branch.
      if (step >= 1.0) {
        vexoFormatString2(text, std::size(text), static_cast<int64_t>(std::trunc(value)));
      } else {
        vexo::swprintf(text, std::size(text), u"%.2f", value);
      }
    } else if (overlayCount == 0) {
      // FormatPrice receives integer price units: 12.5 with two decimals goes in as 1250.
      FormatPrice(text, std::size(text), static_cast<int64_t>(std::trunc(value * power)), instrument);
    } else if (reference != 0.0) {
      vexo::swprintf(text, std::size(text), u"%.02f%%", (value - reference) / reference * 100.0);
    } else {
      // No percentage can be formed against a zero reference, so the right text stays as it was;
      // the value was already stored above.
      continue;
    }
    set_label(pane, j, value, text);
  }
}

TimeLabelWalk::TimeLabelWalk(int32_t period, int32_t zoomLevel, int32_t showCount)
    : period_(period), zoom_(zoomLevel), showCount_(showCount) {}

void TimeLabelWalk::start_pane(double barPitch) {
  // Whole bars in 70 pixels, rounded down: a pitch of 8 gives 8. A pitch of zero or less gives 0,
  // avoiding the division.
  spacing_ = barPitch > 0.0 ? static_cast<int32_t>(std::trunc(70.0 / barPitch)) : 0;
  lastPosition_ = -spacing_;
}

void TimeLabelWalk::place(vexoChartBase& pane, int32_t k, const char16_t* text) {
  // The strict comparison makes up for the rounding: at pitch 8, a label on bar 3 allows the next
  // on bar 12, 72 pixels on. Right after start_pane the limit is 0, so bar 0 gets no label.
  if (count_ >= kMaxTimeLabels || k <= lastPosition_ + spacing_) return;
  lastPosition_ = k;
  tagTimeLabel& label = pane.m_timeLabels[count_++];
  label.index = k + 1;
  label.color = kLabelColor;
  vexo::swprintf(label.text, std::size(label.text), u"%s", text);
}

void TimeLabelWalk::daily_bar(vexoChartBase& pane, const tagHistoryData& bar, int32_t k) {
  const int32_t y = static_cast<int32_t>(bar.date / 10000);
  const int32_t m = static_cast<int32_t>(bar.date / 100 % 100);
  // Marks the first bar of each year divisible by the divisor. The year is remembered before place
  // is asked, so a mark refused for lack of room is not retried on the year's later bars.
  auto year = [&](int32_t divisor) {
    if (y == lastYear_ || y % nz(divisor) != 0) return;
    lastYear_ = y;
    char16_t text[8];
    vexo::swprintf(text, std::size(text), u"%04d", y);
    place(pane, k, text);
  };
  auto month = [&](int32_t divisor) {
    if (m == lastMonth_ || m % nz(divisor) != 0) return;
    lastMonth_ = m;
    char16_t text[8];
    vexo::swprintf(text, std::size(text), u"%02d", m);
    place(pane, k, text);
  };
  // Larger zoom levels thin the marks, moving from months to years. Some formulas yield 0, which
  // nz turns into every month or year: period 102 at zoom 16 has z = 2, hence year(0).
  switch (period_) {
    case 104: year(8); break;
    case 103: year(4); break;
    case 102: {
      const int32_t z = std::max((zoom_ - 14) / 2 + 1, 0);
      if (z <= 1) {
        month(2 * z + 4);
      } else {
        year(2 * z - 4);
      }
      break;
    }
    case 101: {
      const int32_t z = std::max(zoom_ - 14, 0);
      if (z <= 3) {
        month(2 * z);
      } else {
        year(2 * ((zoom_ - 17) / 2));
      }
      break;
    }
    case 100: {
      const int32_t z = std::max((zoom_ - 15) / 2, 0);
      if (z <= 3) {
        month(2 * z);
      } else {
        year(2 * z - 8);
      }
      break;
    }
    default:
      break;
  }
}

// Tests a bar against the previous bar's minute, hour and day, so a run of bars within one hour or
// day is mostly marked once, at its start.
bool TimeLabelWalk::minute_qualifies(int32_t mm, int32_t hh, int32_t dd) const {
  const int32_t z = zoom_;
  const bool newMinute = mm != lastMinute_;
  const bool newHour = hh != lastHour_;
  const bool newDay = dd != lastDay_;
  switch (period_) {
    case 1:
    case 3:
      if (z <= 15) return newMinute && mm % 8 == 0 && mm != 0;
      if (z == 16) return newMinute && mm % 30 == 0;
      if (z <= 18) return newHour && mm == 0;
      if (z <= 20) return newHour && hh % 2 == 0;
      if (period_ == 1) {
        if (z <= 28) return hh % 5 == 0 && mm == 0;
        if (z <= 32) return newDay;
        return false;
      }
      if (z <= 24) return hh % 5 == 0 && mm == 0;
      if (z <= 28) return newDay;
      if (z <= 32) return newDay && dd % 2 == 0;
      return false;
    case 5:
      if (z <= 16) return newMinute && mm == 0;
      if (z == 17) return newHour && hh % 2 == 0;
      if (z <= 22) return newHour && hh % 5 == 0;
      if (z <= 25) return newDay;
      if (z <= 28) return newDay && dd % 3 == 0;
      if (z <= 32) return newDay && dd % 5 == 0;
      return false;
    case 15:
      if (z <= 17) return newHour && hh % 3 == 0;
      if (z == 18) return newHour && hh % 5 == 0;
      if (z <= 21) return newDay && dd % 2 == 0;
      if (z <= 24) return newDay && dd % 4 == 0;
      return newDay && dd % 9 == 0;
    case 30:
      if (z <= 16) return newHour && hh % 5 == 0;
      if (z <= 18) return newDay;
      if (z <= 20) return newDay && dd % 2 == 0;
      if (z <= 24) return newDay && dd % 5 == 0;
      return newDay && dd % 8 == 0;
    case 60:
    case 120:
    case 180:
    case 240:
      if (z <= 16) return newDay && dd % 2 == 0;
      if (z <= 19) return newDay && dd % 5 == 0;
      return newDay && dd % 8 == 0;
    default:
      return false;
  }
}

void TimeLabelWalk::minute_bar(vexoChartBase& pane, const tagMinuteDataBase& bar, int32_t j, int32_t k) {
  if (period_ == 0) return;
  // Dropping the last digit leaves seconds since midnight: 342000 becomes 34200, which is 09:30.
  const int32_t t = bar.time / 10;
  const int32_t mm = t / 60 % 60;
  const int32_t hh = t / 3600;
  const int32_t dd = bar.trade_date % 100;
  const int32_t month = bar.trade_date % 10000 / 100;
  // The last shown bar qualifies regardless of its time, though place may still refuse it.
  const bool qualifies = minute_qualifies(mm, hh, dd) || j == showCount_ - 1;
  // Updated before the early return, so the next bar is compared with its direct predecessor even
  // when this one gets no label.
  lastMinute_ = mm;
  lastHour_ = hh;
  lastDay_ = dd;
  if (!qualifies) return;
  // Largest zoom level that still shows the time of day; above it the text is a date. The default
  // of -1 gives dates from zoom 0 up.
  int32_t timeUpTo = 0;
  switch (period_) {
    case 1: timeUpTo = 28; break;
    case 3: timeUpTo = 25; break;
    case 5: timeUpTo = 22; break;
    case 15: timeUpTo = 18; break;
    case 30: timeUpTo = 16; break;
    default: timeUpTo = -1; break;
  }
  char16_t text[24];
  if (zoom_ <= timeUpTo) {
    vexo::swprintf(text, std::size(text), u"%02d:%02d", hh, mm);
  } else if (period_ <= 15) {
    vexo::swprintf(text, std::size(text), u"%02d月%02d日", month, dd);
  } else {
    vexo::swprintf(text, std::size(text), u"%02d月%02d", month, dd);
  }
  place(pane, k, text);
}

}  // namespace vexo::history
