// Packed snapshots (ticks): the whole form (decoders ending in _client) and the change form
// (decoders ending in _incre / _incre2) of the four market families, and the short price item.
//
// A packed item:
//
//   leading word (u32) | position (13) | market (5) | form | length (9) | abs | kind (3) |
//                        31........19     18....14    13     12......4    3     2....0
//   presence word      u32 at byte 4 (fields from byte 8), or u64 at byte 4 (fields from 12)
//                      for a stock item whose form bit is 0
//   fields             ZipNumbers and raw bytes in family order, present by their bits
//
// The item's length frames it: a decoder reads nothing past byte 4 + length (nor past `end`),
// and returns 4 + length. An empty item (length 0) changes nothing and returns 4. A negative
// result (zip_result.h) leaves the record exactly as it was: ZIP_E_SHORT when [item, end) is
// shorter than the item, ZIP_E_FORMAT when its fields do not fit its length or a text is longer
// than its field, ZIP_E_MARKET / ZIP_E_POSITION when the leading word addresses a market slot
// or list position that does not exist.
//
// Families by the instrument's market: 0 and 1 stocks, 2 to 6 futures, the others commodities;
// the option decoders fit markets 10 to 12. Every decoder sets the day kind (2 unless the
// family sends it), the trade date (`date`) and the market (from the leading word), and
// derives the average price (383). The change forms also derive 351, 352, 354, 355, 363, 371,
// 379 and 387 as described beside each function.
//
// All functions may be called from any thread; they touch only their arguments.
#pragma once

#include "link/zipunit/zip_result.h"
#include "shared/export.h"
#include "shared/market_records.h"

extern "C" {

// Most bytes a whole-form item written by the encoders below takes (leading word included).
#define ZIP_SNAPSHOT_ITEM_MAX 516
// Bytes of an empty item.
#define ZIP_EMPTY_ITEM 4

// Whole forms. `record` need not be cleared: every field the item carries is set, the others
// keep their values. Status byte: bits 4-7 side (351), bits 2-3 volume flag (354), bits 0-1
// price flag (387).
VEXO_EXPORT int unzip_snapshot_client(int date, const char* item, const char* end,
                                      tagMARKETDATABase* record,
                                      const tagStockBaseIndex* instrument);
VEXO_EXPORT int unzip_future_client(int date, const char* item, const char* end,
                                    tagMARKETDATABase* record,
                                    const tagStockBaseIndex* instrument);
VEXO_EXPORT int unzip_commodity_client(int date, const char* item, const char* end,
                                       tagMARKETDATABase* record,
                                       const tagStockBaseIndex* instrument);
VEXO_EXPORT int unzip_option_client(int date, const char* item, const char* end,
                                    tagMARKETDATABase* record,
                                    const tagStockBaseIndex* instrument);

// Change forms, applied to the stored `record`: each present number is added to its field
// (for stocks with `absolute`, set instead; the time steps still add). Derived fields:
// - 387 = 1 when the last price came (stocks: 0 before 09:30:00.0; other families: 0 when the
//   cumulative volume did not change);
// - 351, the side, from the new last price against bid 1 and ask 1 as they stood before the
//   item's depth; when the cumulative volume came, the traded volume goes to 363 (side 0), 355
//   (side 1) or half to each (side 2), 371 = traded volume, 354 = 1; otherwise the side (and
//   the nature) keep their previous values and 354 = 0;
// - other families, when the volume came: 379 = the change of open interest (futures count a
//   first open interest from the instrument's previous one), 352 = the nature of the trade;
// - 488 + 1 when `count`.
VEXO_EXPORT int unzip_snapshot_incre2(int date, const char* item, const char* end,
                                      tagMARKETDATABase* record,
                                      const tagStockBaseIndex* instrument, bool absolute,
                                      bool count);
VEXO_EXPORT int unzip_future_incre(int date, const char* item, const char* end,
                                   tagMARKETDATABase* record,
                                   const tagStockBaseIndex* instrument, bool count);
VEXO_EXPORT int unzip_commodity_incre(int date, const char* item, const char* end,
                                      tagMARKETDATABase* record,
                                      const tagStockBaseIndex* instrument, bool count);
VEXO_EXPORT int unzip_option_incre(int date, const char* item, const char* end,
                                   tagMARKETDATABase* record,
                                   const tagStockBaseIndex* instrument, bool count);

// The short price item: a status byte (353), the previous close (5), then open, high, low and
// last as differences from the previous close. Returns the bytes consumed or a ZIP_E_* code
// (the record is untouched on error).
VEXO_EXPORT int unzip_marketdata_spohlc(const char* data, const char* end,
                                        tagMARKETDATABase* record);

// Money-flow snapshots are not decoded: returns 0 and reads nothing. Callers step over a
// money-flow item by the length in its leading word, never by this result.
VEXO_EXPORT int unzip_mflow_snapshot();

// Encoders of the whole forms: write the item for list `position` (market from the
// instrument's key) into `out` (room for ZIP_SNAPSHOT_ITEM_MAX bytes) and return its length,
// or ZIP_E_ARGUMENT for a market or position the leading word cannot hold. A field group is
// sent when one of its fields is not 0. The stock encoder always writes the 32-bit form (5
// depth levels); 338 travels as a 32-bit number.
VEXO_EXPORT int zip_snapshot_client(int position, const tagMARKETDATABase* record,
                                    const tagStockBaseIndex* instrument, char* out);
VEXO_EXPORT int zip_future_client(int position, const tagMARKETDATABase* record,
                                  const tagStockBaseIndex* instrument, char* out);
VEXO_EXPORT int zip_commodity_client(int position, const tagMARKETDATABase* record,
                                     const tagStockBaseIndex* instrument, char* out);
VEXO_EXPORT int zip_option_client(int position, const tagMARKETDATABase* record,
                                  const tagStockBaseIndex* instrument, char* out);
// Writes the short price item (at most 41 bytes) and returns its length.
VEXO_EXPORT int zip_marketdata_spohlc(const tagMARKETDATABase* record, char* out);
// Writes the empty item (kind 1, length 0, 32-bit form) and returns 4, or ZIP_E_ARGUMENT.
VEXO_EXPORT int zip_empty_marketdata(int market, int position, char* out);

}  // extern "C"
