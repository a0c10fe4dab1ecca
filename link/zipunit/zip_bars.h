// Packed minute bars (one item per bar) and daily bars (a packed array), decoded into
// tagMinuteDataBase and tagHistoryData, and the server's side of both formats.
//
// Minute item: leading word (kind 2, form bit 0; see zip_snapshot.h), then
//   minute index, time, reference price R (70), open/high/low/close - R, average - 10 R
//   (not for security type 3), volume, amount, cumulative volume and amount (64-bit),
//   status byte, and by market:
//     2 to 6    74 - R, 78, 82, 86, flag bytes 90-92, texts when 90 != 0 (123 - R with the
//               second text), market 6: day kind
//     7 to 9    74 - R, 78, 82, day kind
//     10 to 12  74 - R, 78, 82, 86 (32-bit number widened), 94, length n, n bytes at 98
//
// Daily bar: date, close C, open/high/low/previous close/25 - C, then by security type:
//   1         33, 29 - 33
//   5 to 8    29 - C, 33 - C, 37, 41 - 37, flag bytes 45-47, texts when 45 != 0 (78 - C with
//             the second text)
//   then amount, volume (64-bit), status byte, three further totals (64-bit).
//
// Decoders never read past `end` nor past an item's own length; see zip_result.h for the
// negative results. All functions may be called from any thread.
#pragma once

#include "link/zipunit/zip_result.h"
#include "shared/export.h"
#include "shared/market_records.h"

extern "C" {

// Most bytes a minute item takes (leading word included) and a packed daily bar takes.
#define ZIP_MINUTE_ITEM_MAX 516
#define ZIP_HISDATA_RECORD_MAX 256

// Decodes the minute item at [item, end) into *bar (which should be zeroed: fields a market
// does not send are left as they are), with the layout of `market` (0 to 29) and
// `security_type`; stores `date` in 66, day kind 2 unless the market sends it, and the bar's
// minute index through `minute_index` (may be null). Returns 4 + the item's length (4 for an
// empty item, which leaves *bar and *minute_index as they are), or a ZIP_E_* code with *bar
// and *minute_index untouched. The minute index is the sender's: callers range-check it
// before using it as a slot.
VEXO_EXPORT int unzip_minutedata(int market, int security_type, tagMinuteDataBase* bar, int date,
                                 int* minute_index, const char* item, const char* end);

// Writes the minute item of *bar for (market, position) into `out` (room for
// ZIP_MINUTE_ITEM_MAX bytes) and returns its length, or ZIP_E_ARGUMENT.
VEXO_EXPORT int zip_minutedata(int market, int position, int security_type, int minute_index,
                               const tagMinuteDataBase* bar, char* out);

// Writes the empty minute item (kind 2, length 0) and returns 4, or ZIP_E_ARGUMENT.
VEXO_EXPORT int zip_empty_minutedata(int market, int position, char* out);

// Require: `bars` has room for `count` bars.
// Clears `count` bars and decodes them in order from [data, end). Returns the number of bars
// decoded: `count` when all were, fewer when the data ended or a bar was malformed (the bars
// from there on stay cleared); 0 at once for a count of 0 or below. When `consumed` is not
// null it receives the bytes of the decoded bars.
VEXO_EXPORT int unzip_hisdata(int security_type, tagHistoryData* bars, int count,
                              const char* data, const char* end, int* consumed);

// Writes `count` packed daily bars into `out` (room for count * ZIP_HISDATA_RECORD_MAX bytes)
// and returns the length.
VEXO_EXPORT int zip_hisdata(int security_type, const tagHistoryData* bars, int count, char* out);

}  // extern "C"
