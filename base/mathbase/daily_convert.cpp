#include "base/mathbase/daily_convert.h"

#include <cstring>

#include "shared/civil_date.h"

namespace {

// By value: the record fields are packed and may not be bound to references.
int32_t larger(int32_t a, int32_t b) { return a > b ? a : b; }
// Sums of 64-bit totals wrap instead of overflowing: the totals come from files and the wire.
int64_t wrapping_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// The Friday of the date's week, weeks running Sunday to Saturday: Sunday to Friday give the
// Friday on or after the date, a Saturday the day before it. A date whose month is not 1..12
// is its own week end.
uint32_t week_end(uint32_t date) {
  const int64_t y = date / 10000;
  const int64_t m = date / 100 % 100;
  const int64_t d = date % 100;
  if (m < 1 || m > 12) return date;
  const int64_t days = vexo::days_from_civil(y, m, d);
  const int64_t weekday = ((days + 4) % 7 + 7) % 7;  // 0 Sunday .. 6 Saturday
  return static_cast<uint32_t>(vexo::civil_from_days(weekday == 6 ? days - 1 : days + (5 - weekday)));
}

// The last date of the period that holds `date`, or 0 for a code without periods.
uint32_t period_end(int32_t period, uint32_t date) {
  const uint32_t year = date / 10000;
  const uint32_t month = date / 100 % 100;
  switch (period) {
    case DAILY_PERIOD_WEEK:
      return week_end(date);
    case DAILY_PERIOD_MONTH:
      return date / 100 * 100 + 31;
    case DAILY_PERIOD_QUARTER:
      return year * 10000 + ((month + 2) / 3 * 3) * 100 + 31;
    case DAILY_PERIOD_YEAR:
      return year * 10000 + 1231;
    default:
      return 0;
  }
}

void add_day(tagHistoryData& out, const tagHistoryData& in) {
  out.date = in.date;
  if (out.pre_close == 0) out.pre_close = in.pre_close;
  if (out.open == 0) out.open = in.open;
  out.high = larger(out.high, in.high);
  if (in.low != 0 && (out.low == 0 || out.low > in.low)) out.low = in.low;
  out.close = in.close;
  out.pre_settle = in.pre_settle;
  out.settle = in.settle;
  out.pre_open_interest = in.pre_open_interest;
  out.future.open_interest = in.future.open_interest;
  out.amount = wrapping_add(out.amount, in.amount);
  out.volume = wrapping_add(out.volume, in.volume);
  out.total3 = wrapping_add(out.total3, in.total3);
  out.total4 = wrapping_add(out.total4, in.total4);
  out.total5 = wrapping_add(out.total5, in.total5);
}

}  // namespace

extern "C" void convert_daily_frequency(int32_t period, const tagHistoryData* input,
                                        uint32_t inputCount, tagHistoryData* output,
                                        uint32_t outputCapacity, uint32_t* outputCount) {
  if (input == nullptr || output == nullptr) return;
  uint32_t written = 0;  // output bars started
  uint32_t end = 0;      // last date of the current output bar's period; 0 = not known yet
  for (uint32_t i = 0; i < inputCount; ++i) {
    const tagHistoryData& day = input[i];
    if (day.date == 0) continue;
    const bool newBar = written == 0 || (end != 0 && day.date > end);
    if (newBar) {
      if (written == outputCapacity) break;
      std::memset(&output[written], 0, sizeof *output);
      ++written;
      end = period_end(period, day.date);
    }
    add_day(output[written - 1], day);
    if (outputCount != nullptr) *outputCount = written;
  }
}
