// Daily-bar period conversion: daily bars folded into weekly, monthly, quarterly or yearly bars
// for the history chart.
#pragma once

#include <cstdint>

#include "shared/export.h"
#include "shared/market_records.h"

extern "C" {

// Period codes of convert_daily_frequency.
enum : int32_t {
  DAILY_PERIOD_WEEK = 7,
  DAILY_PERIOD_MONTH = 30,
  DAILY_PERIOD_QUARTER = 90,
  DAILY_PERIOD_YEAR = 365,
};

// Folds `inputCount` daily bars (date order) into one bar per period: 7 weekly, 30 monthly,
// 90 quarterly, 365 yearly; any other code folds every bar into output[0]. Bars dated 0 are
// left out.
//
// A period ends on the Friday of the bar's week (weeks run Sunday to Saturday; a Saturday's
// week ends on the Friday before it, so a Saturday trading day forms a bar of its own), on day
// 31 of the month (YYYYMM31), of the quarter's last month, or on YYYY1231; a bar dated after the
// current period's end starts the next output bar.
//
// An output bar holds: date, close and the figures at 29, 33, 37, 41 of its last day; open and
// previous close of its first day (the first that is not 0); the highest high; the lowest low
// that is not 0 (a day without trades does not drag the low to 0); the summed amount, volume and
// the three further totals. Other bytes are 0: each output bar is zeroed before its first day
// is added, so converting again into the same array gives the same bars.
//
// `output` holds `outputCapacity` bars; nothing is written past it and the conversion stops
// when it is full. `*outputCount` (may be null) is set to the number of output bars written;
// it is left unchanged when no bar was taken.
VEXO_EXPORT void convert_daily_frequency(int32_t period, const tagHistoryData* input,
                                         uint32_t inputCount, tagHistoryData* output,
                                         uint32_t outputCapacity, uint32_t* outputCount);

}  // extern "C"
