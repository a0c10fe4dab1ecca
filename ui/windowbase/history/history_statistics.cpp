// vexoHistoryChart::Period_Count: the statistics of the range between m_rangeFirst and
// m_rangeLast of the shown series.
#include <algorithm>
#include <cstring>

#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_statistics.h"

namespace {

// The fields of one bar the statistics read, whichever record it came from.
struct RangeBar {
  int32_t date, time;
  double open, high, low, close;
  int64_t volume, amount;
};

// A daily bar has no time of day, so its time is 0 and both record kinds can go through the same
// code.
RangeBar range_bar(const tagHistoryData& b) {
  return {static_cast<int32_t>(b.date), 0, double(b.open), double(b.high), double(b.low), double(b.close), b.volume, b.amount};
}

RangeBar range_bar(const tagMinuteDataBase& b) {
  return {b.trade_date, b.time, double(b.open), double(b.high), double(b.low), double(b.close), b.volume, b.amount};
}

}  // namespace

// The range ends are positions in the window and may come in either order: with m_firstShown 150,
// ends 20 and 5 cover bars 155 to 170, 16 bars. Equal ends leave `info` untouched.
void vexoHistoryChart::Period_Count(tagPreiodCountInfo& info) const {
  if (m_rangeFirst == m_rangeLast) return;
  std::memset(&info, 0, sizeof info);
  int32_t a = m_firstShown + std::min(m_rangeFirst, m_rangeLast);
  int32_t b = m_firstShown + std::max(m_rangeFirst, m_rangeLast);
  // An end past the last bar is pulled back to it. With an empty series both become -1, and the
  // method returns with `info` zeroed.
  if (a >= m_showCount) a = m_showCount - 1;
  if (b >= m_showCount) b = m_showCount - 1;
  const bool minute = m_minuteMode != 0;
  if (a < 0 || b < 0 || (minute ? m_minShow == nullptr : m_dayShow == nullptr)) return;
  const auto at = [&](int32_t i) { return minute ? range_bar(m_minShow[i]) : range_bar(m_dayShow[i]); };
  const RangeBar first = at(a);
  const RangeBar last = at(b);
  info.isMinute = m_minuteMode;
  info.startDate = first.date;
  info.endDate = last.date;
  info.startTime = first.time;
  info.endTime = last.time;
  info.barCount = b - a + 1;
  info.refClose = at(a > 0 ? a - 1 : a).close;
  info.lastClose = last.close;
  info.decimals = m_stock->price_decimals();
  info.highest = first.open;
  info.lowest = first.open;
  for (int32_t i = a; i <= b; ++i) {
    const RangeBar bar = at(i);
    if (bar.high > info.highest) info.highest = bar.high;
    // A lowest of 0 counts as not yet known and gives way to the next low, as when the first bar
    // has no open.
    if (bar.low < info.lowest || info.lowest == 0) info.lowest = bar.low;
    info.volume += bar.volume;
    info.amount += bar.amount;
  }
  // Brings the average into the bars' scale: 123400 / 10000 = 12.34, times 100 = 1234.
  info.avgPrice = info.volume != 0 ? static_cast<double>(info.amount) / static_cast<double>(info.volume) * price_power() : 0.0;
  info.change = info.lastClose - info.refClose;
  // Without a reference or a lowest price the ratio has no meaning: 0.
  info.changeRatio = info.change != 0 && info.refClose != 0 ? info.change / info.refClose : 0.0;
  info.amplitude = info.highest != info.lowest && info.lowest != 0 ? (info.highest - info.lowest) / info.lowest : 0.0;
}
