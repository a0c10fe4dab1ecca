// Merge of live snapshots into the one-minute bars of an instrument's trading day, so that a
// chart or the data engine can build today's minute bars from the stream of ticks.
#pragma once

#include <cstdint>

#include "shared/export.h"
#include "shared/market_records.h"

extern "C" {

// Bar array kinds of merge_minute_data_from_market.
enum : int32_t {
  MINUTE_ARRAY_COMPACT = 0,  // records holding the first bytes of a tagMinuteDataBase
  MINUTE_ARRAY_FULL = 1,     // tagMinuteDataBase records
};

// Folds one snapshot into the minute bars of its trading day and returns the snapshot's minute
// slot (whether or not a bar was written), or -1.
//
//   kind            1 full bars (227 bytes); 0 compact bars of the market: 74 bytes for markets
//                   0 and 1, 127 for 2 to 6, 110 for 10 to 12, 86 for 7, 8, 9, 14, 15, handled
//                   as full bars for the bytes they hold; any other kind only computes the slot
//                   (and *barComplete) and writes nothing.
//   withCallAuction markets 0 and 1: the auction minutes 09:15-09:25 have slots of their own.
//   bars            the caller's array of `barCapacity` records of the kind's size, indexed by
//                   slot; a record whose time label (bytes 1-4) is 0 is empty. The function
//                   writes slots up to the returned one only; a slot at or past the capacity
//                   gives -1 and writes nothing.
//   snapshot        time (tenths since midnight), prices, cumulative volume and amount, date,
//                   status, average and the market's tail fields are read.
//   instrument      the market (key byte 0), the night-session class (key bits 55-56), and for
//                   futures-type markets the previous settlement (146) and open interest (150).
//   secondsThreshold when not 0, a snapshot at or after this second of its minute counts for
//                   the next slot. `reserved` is ignored (callers pass the cache's minute window).
//   barComplete     may be null; false on entry, true when the snapshot closes its bar (the
//                   last minute of a session) or lies in a break or after the close.
//
// Empty slots before the snapshot's are filled first: slot 0 from reference values (previous
// close, or the previous settlement for futures), every later slot as a flat copy of the one
// before (open = high = low = close = the previous close, no volume), labelled minute by minute
// with the jumps over the market's breaks. A snapshot outside the sessions stops there (in a
// break or after the close the slot itself is filled too). Otherwise the slot's bar takes the
// snapshot: open (first), high and low (by the last price and new highs and lows of the day),
// close, average, the day's running figures, the market's tail fields, and the minute's volume
// and amount as the cumulative figures less those of the slot before.
//
// -1, nothing written: null snapshot or instrument; a time before 00:00 or from 24:00; market
// 13 or above 15; markets 6, 7, 8, 9, 15 with a day kind their sessions do not have (only 1 and
// 2 for 6 and 7, 2 and 3 for 8, 9, 15).
VEXO_EXPORT int32_t merge_minute_data_from_market(int32_t kind, bool withCallAuction, void* bars,
                                                  uint32_t barCapacity,
                                                  const tagMARKETDATABase* snapshot,
                                                  const tagStockBaseIndex* instrument,
                                                  int32_t secondsThreshold, int32_t reserved,
                                                  bool* barComplete);

}  // extern "C"
