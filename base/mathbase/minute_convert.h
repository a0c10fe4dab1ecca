// Minute-bar period conversion: one-minute bars of one instrument folded into bars of 3, 5, 10,
// 15, 30, 60, 120, 180 or 240 minutes along each market's sessions (see minute_buckets.h for
// which minutes form one longer bar).
#pragma once

#include <cstdint>

#include "shared/export.h"
#include "shared/market_records.h"

extern "C" {

// Folds `inputCount` one-minute bars (time order, possibly several trading days) of a market
// 0..8 into bars of `period` minutes. Returns the number of finished output bars.
//
//   input           Require: inputCount bars (null or inputCount <= 0: nothing happens, 0).
//                   Time labels are tenths of a second since midnight when `timesInTenths`,
//                   else seconds. A bar that falls in no bucket (a break of a day market, outside
//                   the sessions) is left out.
//   output          the caller's array of `outputCapacity` bars. Nothing is written past it.
//   outputCount     receives the number of output bars written (finished or not).
//   firstBar        in/out, may be null (= false). When true, bars before the first bar that
//                   opens a bucket are left out; it becomes false once a bar was taken.
//
// Two modes:
//   inputCount > 1  a fresh conversion: output bars are written from output[0] on, one per
//                   (trading date, bucket) met in the input, each zeroed before its first bar
//                   is added. The result does not depend on what the output held, so converting
//                   the same input twice gives the same bars. Output bars are consecutive: a
//                   bucket without input bars (a halted instrument) leaves no empty bar. The
//                   last output bar counts as finished only when the last bar taken was its
//                   bucket's last minute; *outputCount includes it either way. When the
//                   capacity runs out the conversion stops there.
//   inputCount == 1 the running bar: output[0] (capacity >= 1) accumulates the bars of one
//                   bucket across calls. It is zeroed first when it holds a bar of another
//                   bucket or another trading date. Returns 1 when this bar closed its bucket,
//                   else 0; *outputCount becomes 1 when the bar was taken. Feeding the same
//                   one-minute bar twice adds its volume and amount twice; the caller feeds
//                   each bar once and zeroes output[0] after a closed bucket.
//
// An output bar: day kind, status, close, average, trading date, the day's running figures, the
// reference price and the tail (bytes 74-126) of its last input bar; the open of its first; the
// highest high and the lowest low; summed volume and amount; labelled with its bucket's end at
// second 59 (tenth 9 when `timesInTenths`).
// Unknown markets or periods, a null input or output, or a capacity of 0: nothing is written,
// *outputCount and *firstBar stay as they were, and the result is 0.
VEXO_EXPORT int convert_minute_frequency(uint32_t market, uint32_t period,
                                         const tagMinuteDataBase* input, int32_t inputCount,
                                         tagMinuteDataBase* output, uint32_t outputCapacity,
                                         uint32_t* outputCount, bool* firstBar,
                                         bool timesInTenths);

}  // extern "C"
