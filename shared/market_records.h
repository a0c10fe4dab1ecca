// Market numbers and the market-data records that every library passes around: the code-list
// entry of an instrument, the tick snapshot, the minute bar, the daily bar, the item indexes of
// pushed records and ring entries, and the invalid value of indicator series.
//
// The records are byte-packed, little-endian and have the same layout in memory, in the bar
// files and on the wire; the offset of every field is written beside it and checked below.
// Prices are 32-bit integers in units of 10^-decimals, the decimals taken from the instrument
// key (see price_divisor).
//
// Packed fields sit at odd offsets. Read and write them through the record (rec.field,
// rec.wname[i]); never keep a char16_t*, int32_t* or a reference to one, nor loop over a wide
// field with a range-for: that reads a misaligned object. The wide fields have copy helpers.
// GoogleTest's EXPECT_EQ binds references too: compare a copy (EXPECT_EQ(+rec.field, 5)).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/record_io.h"

// Market numbers. The two-letter names are the prefixes of the bar-file folders.
enum enMarketID : int32_t {
  MARKET_SH = 0,   // Shanghai stock exchange
  MARKET_SZ = 1,   // Shenzhen stock exchange
  MARKET_ZJ = 2,   // financial futures exchange
  MARKET_SQ = 3,   // Shanghai futures exchange
  MARKET_DL = 4,   // Dalian commodity exchange
  MARKET_ZZ = 5,   // Zhengzhou commodity exchange
  MARKET_SY = 6,
  MARKET_SG = 7,
  MARKET_TG = 8,
  MARKET_GG = 9,
  MARKET_HO = 10,
  MARKET_JO = 11,
  MARKET_ZO = 12,
  MARKET_SO = 13,
  MARKET_GH = 14,
  MARKET_WH = 15,
  MARKET_QZ = 16,
};

// Type of the host application, held in the exported global __vexo_app_type__. The charts load
// their signal icons from "wskin" (1) or "fskin" (2); the terminal sets 3.
enum enAppType : int32_t {
  APP_TYPE_WSKIN = 1,
  APP_TYPE_FSKIN = 2,
  APP_TYPE_TRADER = 3,
};

namespace vexo {

// Markets 0..16 are named above and have market tables; the cache keeps 30 market slots (0..29),
// and slots 17..29 have neither a prefix nor a trading day.
inline constexpr int32_t kMarketCount = 17;
inline constexpr int32_t kMarketSlots = 30;

// Day kind: first byte of tick and minute records and of the data processor's positions.
enum DayKind : uint8_t {
  DAY_KIND_BEFORE = 1,  // the calendar day before the trade date (night session)
  DAY_KIND_TRADE = 2,   // the trade date
  DAY_KIND_AFTER = 3,   // the calendar day after the trade date
  DAY_KIND_DAILY = 4,   // position of a daily bar
};

// Instrument key: the first 64 bits of tagStockBaseIndex.
//   bits 0-7 market, 8-15 security type, 16-18 price decimals, 55-56 night-session class,
//   57-58 non-zero when the packed code-list record carries a second code (futures);
//   every other bit is kept as the server sent it.
constexpr uint8_t key_market(uint64_t key) { return static_cast<uint8_t>(key & 0xFF); }
constexpr uint8_t key_security_type(uint64_t key) { return static_cast<uint8_t>((key >> 8) & 0xFF); }
constexpr uint8_t key_price_decimals(uint64_t key) { return static_cast<uint8_t>((key >> 16) & 0x7); }
constexpr uint8_t key_night_class(uint64_t key) { return static_cast<uint8_t>((key >> 55) & 0x3); }
constexpr bool key_has_second_code(uint64_t key) { return ((key >> 57) & 0x3) != 0; }
// The key with its market byte replaced (the packed code list does not carry it).
constexpr uint64_t key_with_market(uint64_t key, uint8_t market) {
  return (key & ~uint64_t{0xFF}) | market;
}
constexpr uint64_t make_stock_key(uint8_t market, uint8_t security_type, uint8_t decimals) {
  return uint64_t{market} | (uint64_t{security_type} << 8) | (uint64_t{decimals & 0x7u} << 16);
}
// 10^decimals: an integer price divided by this is the real price.
constexpr int32_t price_divisor(uint8_t decimals) {
  int32_t divisor = 1;
  for (uint8_t i = 0; i < (decimals & 0x7); ++i) divisor *= 10;
  return divisor;
}

// The invalid value: the double whose eight bytes are all 0xF4 (-2.458343745902715e+255). It
// marks a missing number in indicator lines and chart series. The test compares bits, not
// values, so zero, infinities and NaN are all valid numbers.
inline constexpr uint64_t kInvalidBits = 0xF4F4F4F4F4F4F4F4ull;
inline constexpr double kInvalidValue = std::bit_cast<double>(kInvalidBits);
constexpr bool is_invalid_value(double value) { return std::bit_cast<uint64_t>(value) == kInvalidBits; }

// Rings of the cache that hold copies of pushed records; slot 0 is never written.
inline constexpr uint32_t kSnapshotRingSlots = 65536;  // tagMARKETDATABase, slots 1..65535 used
inline constexpr uint32_t kMinuteRingSlots = 10000;    // tagMinuteDataBase, slots 1..9999 used

}  // namespace vexo

#pragma pack(push, 1)

// The 32-bit word that heads a pushed snapshot or minute record:
//   bits 0-2 item kind (1 snapshot, 2 minute bar), bit 3 the decoder's `absolute` flag,
//   bits 4-12 length of the item after this word, bit 13 presence-word form (1 = 32-bit),
//   bits 14-18 market, bits 19-31 position in the market's code list.
struct tagItemIndex {
  uint32_t value;  // 0: the word itself

  constexpr uint32_t kind() const { return value & 0x7; }
  constexpr bool absolute() const { return (value >> 3) & 0x1; }
  constexpr uint32_t length() const { return (value >> 4) & 0x1FF; }
  constexpr bool presence32() const { return (value >> 13) & 0x1; }
  constexpr uint32_t market() const { return (value >> 14) & 0x1F; }
  constexpr uint32_t position() const { return (value >> 19) & 0x1FFF; }

  // Each argument is cut to the width of its field.
  static constexpr tagItemIndex make(uint32_t kind, bool absolute, uint32_t length, bool presence32,
                                     uint32_t market, uint32_t position) {
    return tagItemIndex{(kind & 0x7) | (uint32_t{absolute} << 3) | ((length & 0x1FF) << 4) |
                        (uint32_t{presence32} << 13) | ((market & 0x1F) << 14) |
                        ((position & 0x1FFF) << 19)};
  }
};
static_assert(sizeof(tagItemIndex) == 4);

// The 64-bit item index of a ring entry, built by the cache:
//   bits 0-4 market, bits 5-17 list position, bits 18-33 ring slot; bits 34-63 zero.
struct tagItemIndex2 {
  uint64_t value;  // 0: the index itself

  constexpr uint32_t market() const { return static_cast<uint32_t>(value & 0x1F); }
  constexpr uint32_t position() const { return static_cast<uint32_t>((value >> 5) & 0x1FFF); }
  constexpr uint32_t slot() const { return static_cast<uint32_t>((value >> 18) & 0xFFFF); }

  // Each argument is cut to the width of its field.
  static constexpr tagItemIndex2 make(uint32_t market, uint32_t position, uint32_t slot) {
    return tagItemIndex2{uint64_t{market & 0x1F} | (uint64_t{position & 0x1FFF} << 5) |
                         (uint64_t{slot & 0xFFFF} << 18)};
  }
};
static_assert(sizeof(tagItemIndex2) == 8);

// One instrument of a market's code list, 172 bytes.
struct tagStockBaseIndex {
  uint64_t key;                 // 0: instrument key (market, security type, decimals; see key_*)
  char code[15];                // 8: code, GBK, NUL-terminated
  char code2[15];               // 23: second code (futures) or 15 raw bytes (markets 7, 8, 9, 14, 15)
  char name[21];                // 38: name, GBK, NUL-terminated, at most 20 bytes
  char16_t wcode[15];           // 59: the code widened
  char16_t wname[20];           // 89: the name widened
  uint8_t reserved129[2];       // 129: not used by the packing
  int32_t pre_close;            // 131: reference price (previous close)
  uint8_t custom;               // 135: 1 for an instrument defined by a formula over other codes
  char code3[10];               // 136: third code (futures) or 10 raw bytes (markets 7, 8, 9, 14, 15)
  int32_t pre_settle;           // 146: futures: previous settlement price
  int32_t pre_open_interest;    // 150: futures: previous open interest
  int32_t up_limit;             // 154: futures: upper limit price; markets 0, 1: kept as sent
  int32_t down_limit;           // 158: futures: lower limit price; markets 0, 1: kept as sent
  int32_t multiplier;           // 162: volume multiplier of the contract (markets 0, 1: 1)
  int32_t market_value6;        // 166: futures: a sixth market value, kept; markets 0, 1: 1
  uint16_t list_index;          // 170: position of the record in its market's code list

  constexpr uint8_t market() const { return vexo::key_market(key); }
  constexpr uint8_t security_type() const { return vexo::key_security_type(key); }
  constexpr uint8_t price_decimals() const { return vexo::key_price_decimals(key); }

  // Copies of the wide fields up to their first NUL (or the whole field).
  std::u16string wide_code() const {
    std::u16string text;
    for (std::size_t i = 0; i < 15 && wcode[i] != 0; ++i) text.push_back(wcode[i]);
    return text;
  }
  std::u16string wide_name() const {
    std::u16string text;
    for (std::size_t i = 0; i < 20 && wname[i] != 0; ++i) text.push_back(wname[i]);
    return text;
  }
  // Store at most 14 (code) or 19 (name) characters; the rest of the field is zeroed.
  void set_wide_code(std::u16string_view text) {
    for (std::size_t i = 0; i < 15; ++i) wcode[i] = i < 14 && i < text.size() ? text[i] : u'\0';
  }
  void set_wide_name(std::u16string_view text) {
    for (std::size_t i = 0; i < 20; ++i) wname[i] = i < 19 && i < text.size() ? text[i] : u'\0';
  }
};

// The figures of futures-like instruments that follow the common part of a tick, a minute bar
// and a daily bar (41 bytes). A non-zero flags[0] announces the two texts.
struct tagFutureExtra {
  int32_t open_interest;        // +0: open interest (see each record for the other families)
  uint8_t flags[3];             // +4: three flag bytes
  char text1[15];               // +7: first text, 8-bit
  char text2[15];               // +22: second text, 8-bit
  int32_t text2_value;          // +37: the figure that belongs to the second text
};
static_assert(sizeof(tagFutureExtra) == 41);

// The option family's layout of the same 41 bytes.
struct tagOptionExtra {
  int64_t figure;               // +0: a 64-bit figure kept as sent
  int32_t open_interest;        // +8: open interest
  uint8_t raw[12];              // +12: raw bytes (tick) or text (minute bar) sent with the record
  uint8_t unused[17];           // +24
};
static_assert(sizeof(tagOptionExtra) == 41);

// One market snapshot (tick) of one instrument, 492 bytes. Volumes and amounts are 64-bit.
struct tagMARKETDATABase {
  uint8_t day_kind;             // 0: vexo::DayKind (2 unless the family sends it)
  int32_t time;                 // 1: tenths of a second since midnight
  int32_t pre_close;            // 5: previous close
  int32_t open;                 // 9
  int32_t high;                 // 13
  int32_t low;                  // 17
  int32_t last;                 // 21: last price
  int64_t bid_volume[10];       // 25: level 1 first
  int32_t bid_price[10];        // 105
  int64_t ask_volume[10];       // 145
  int32_t ask_price[10];        // 225
  int32_t further_figure;       // 265: stocks and futures: a further figure, kept as sent
  int64_t volume;               // 269: cumulative volume of the day
  int64_t amount;               // 277: cumulative amount of the day
  int32_t pre_settle;           // 285: futures, commodities, options: previous settlement
  int32_t settle;               // 289: futures, commodities, options: settlement price
  int32_t third_figure;         // 293: futures: a third price; commodities: open interest
  union {
    // 297 futures: open interest at +0; commodities: a price figure at +0 (market 8: the last
    // price before the latest change); stocks: a figure kept as sent at +0.
    tagFutureExtra future;      // 297: +0 297, flags 301, text1 304, text2 319, value 334
    tagOptionExtra option;      // 297: figure 297, open interest 305, raw 309
  };
  int64_t stock_figure64;       // 338: stocks: a figure kept as sent
  int32_t trade_date;           // 346: YYYYMMDD, given by the caller
  uint8_t market;               // 350: market number
  uint8_t side;                 // 351: last trade 0 active buy, 1 active sell, 2 middle/unknown
  uint8_t nature;               // 352: futures, commodities, options: nature of the last trade 0..7
  uint8_t status;               // 353: status flag sent with the snapshot
  uint8_t volume_changed;       // 354: 1 when the cumulative volume changed with the update
  int64_t inner_volume;         // 355: the day's volume traded on the bid side
  int64_t outer_volume;         // 363: the day's volume traded on the ask side
  int64_t current_volume;       // 371: volume of the last change
  int32_t open_interest_change; // 379: change of open interest with the last change
  int32_t average;              // 383: average price with one decimal more than the prices
  uint8_t price_changed;        // 387: 1 when the last price changed with the update
  uint8_t reserved388[100];     // 388: not used by the packing
  int32_t tick_count;           // 488: count of snapshots of the day
};

// One minute bar, 227 bytes.
struct tagMinuteDataBase {
  uint8_t day_kind;             // 0: vexo::DayKind (2 unless the market sends it)
  int32_t time;                 // 1: label of the bar, tenths of a second since midnight
  uint8_t status;               // 5
  int32_t open;                 // 6
  int32_t high;                 // 10
  int32_t low;                  // 14
  int32_t close;                // 18
  int32_t average;              // 22: with one decimal more than the prices
  int64_t volume;               // 26: volume of the minute
  int64_t amount;               // 34: amount of the minute
  int32_t day_high;             // 42: highest price of the day so far (filled by the merge)
  int32_t day_low;              // 46: lowest price of the day so far (filled by the merge)
  int64_t total_volume;         // 50: cumulative volume of the day at this bar
  int64_t total_amount;         // 58: cumulative amount of the day at this bar
  int32_t trade_date;           // 66: YYYYMMDD, given by the caller
  int32_t ref_price;            // 70: previous close, or previous settlement for futures
  int32_t pre_settle;           // 74: futures, commodities, options: previous settlement
  int32_t settle;               // 78: futures, commodities, options: settlement price
  int32_t third_figure;         // 82: the tick's figure at 293
  union {
    tagFutureExtra future;      // 86: open interest 86, flags 90, text1 93, text2 108, value 123
    tagOptionExtra option;      // 86: figure 86, open interest 94, text 98
  };
  uint8_t reserved127[100];     // 127: not used by the packing
};

// One daily bar, 122 bytes, date first. The figures of `future` are those of security
// types 5 to 8.
struct tagHistoryData {
  uint32_t date;                // 0: YYYYMMDD
  uint8_t status;               // 4
  int32_t pre_close;            // 5: previous close
  int32_t open;                 // 9
  int32_t high;                 // 13
  int32_t low;                  // 17
  int32_t close;                // 21
  int32_t further_price;        // 25: a further price of the day, kept as sent
  int32_t pre_settle;           // 29: types 5-8: previous settlement; funds: a second value
  int32_t settle;               // 33: types 5-8: settlement price; funds: the fund's value
  int32_t pre_open_interest;    // 37: types 5-8: previous open interest
  tagFutureExtra future;        // 41: open interest 41, flags 45, text1 48, text2 63, value 78
  int64_t amount;               // 82: amount of the day
  int64_t volume;               // 90: volume of the day
  int64_t total3;               // 98: a further 64-bit total
  int64_t total4;               // 106: a further 64-bit total
  int64_t total5;               // 114: a further 64-bit total
};

#pragma pack(pop)

static_assert(sizeof(tagStockBaseIndex) == 172);
static_assert(offsetof(tagStockBaseIndex, key) == 0);
static_assert(offsetof(tagStockBaseIndex, code) == 8);
static_assert(offsetof(tagStockBaseIndex, code2) == 23);
static_assert(offsetof(tagStockBaseIndex, name) == 38);
static_assert(offsetof(tagStockBaseIndex, wcode) == 59);
static_assert(offsetof(tagStockBaseIndex, wname) == 89);
static_assert(offsetof(tagStockBaseIndex, reserved129) == 129);
static_assert(offsetof(tagStockBaseIndex, pre_close) == 131);
static_assert(offsetof(tagStockBaseIndex, custom) == 135);
static_assert(offsetof(tagStockBaseIndex, code3) == 136);
static_assert(offsetof(tagStockBaseIndex, pre_settle) == 146);
static_assert(offsetof(tagStockBaseIndex, pre_open_interest) == 150);
static_assert(offsetof(tagStockBaseIndex, up_limit) == 154);
static_assert(offsetof(tagStockBaseIndex, down_limit) == 158);
static_assert(offsetof(tagStockBaseIndex, multiplier) == 162);
static_assert(offsetof(tagStockBaseIndex, market_value6) == 166);
static_assert(offsetof(tagStockBaseIndex, list_index) == 170);

static_assert(sizeof(tagMARKETDATABase) == 492);
static_assert(offsetof(tagMARKETDATABase, day_kind) == 0);
static_assert(offsetof(tagMARKETDATABase, time) == 1);
static_assert(offsetof(tagMARKETDATABase, pre_close) == 5);
static_assert(offsetof(tagMARKETDATABase, open) == 9);
static_assert(offsetof(tagMARKETDATABase, high) == 13);
static_assert(offsetof(tagMARKETDATABase, low) == 17);
static_assert(offsetof(tagMARKETDATABase, last) == 21);
static_assert(offsetof(tagMARKETDATABase, bid_volume) == 25);
static_assert(offsetof(tagMARKETDATABase, bid_price) == 105);
static_assert(offsetof(tagMARKETDATABase, ask_volume) == 145);
static_assert(offsetof(tagMARKETDATABase, ask_price) == 225);
static_assert(offsetof(tagMARKETDATABase, further_figure) == 265);
static_assert(offsetof(tagMARKETDATABase, volume) == 269);
static_assert(offsetof(tagMARKETDATABase, amount) == 277);
static_assert(offsetof(tagMARKETDATABase, pre_settle) == 285);
static_assert(offsetof(tagMARKETDATABase, settle) == 289);
static_assert(offsetof(tagMARKETDATABase, third_figure) == 293);
static_assert(offsetof(tagMARKETDATABase, future.open_interest) == 297);
static_assert(offsetof(tagMARKETDATABase, future.flags) == 301);
static_assert(offsetof(tagMARKETDATABase, future.text1) == 304);
static_assert(offsetof(tagMARKETDATABase, future.text2) == 319);
static_assert(offsetof(tagMARKETDATABase, future.text2_value) == 334);
static_assert(offsetof(tagMARKETDATABase, option.figure) == 297);
static_assert(offsetof(tagMARKETDATABase, option.open_interest) == 305);
static_assert(offsetof(tagMARKETDATABase, option.raw) == 309);
static_assert(offsetof(tagMARKETDATABase, stock_figure64) == 338);
static_assert(offsetof(tagMARKETDATABase, trade_date) == 346);
static_assert(offsetof(tagMARKETDATABase, market) == 350);
static_assert(offsetof(tagMARKETDATABase, side) == 351);
static_assert(offsetof(tagMARKETDATABase, nature) == 352);
static_assert(offsetof(tagMARKETDATABase, status) == 353);
static_assert(offsetof(tagMARKETDATABase, volume_changed) == 354);
static_assert(offsetof(tagMARKETDATABase, inner_volume) == 355);
static_assert(offsetof(tagMARKETDATABase, outer_volume) == 363);
static_assert(offsetof(tagMARKETDATABase, current_volume) == 371);
static_assert(offsetof(tagMARKETDATABase, open_interest_change) == 379);
static_assert(offsetof(tagMARKETDATABase, average) == 383);
static_assert(offsetof(tagMARKETDATABase, price_changed) == 387);
static_assert(offsetof(tagMARKETDATABase, reserved388) == 388);
static_assert(offsetof(tagMARKETDATABase, tick_count) == 488);

static_assert(sizeof(tagMinuteDataBase) == 227);
static_assert(offsetof(tagMinuteDataBase, day_kind) == 0);
static_assert(offsetof(tagMinuteDataBase, time) == 1);
static_assert(offsetof(tagMinuteDataBase, status) == 5);
static_assert(offsetof(tagMinuteDataBase, open) == 6);
static_assert(offsetof(tagMinuteDataBase, high) == 10);
static_assert(offsetof(tagMinuteDataBase, low) == 14);
static_assert(offsetof(tagMinuteDataBase, close) == 18);
static_assert(offsetof(tagMinuteDataBase, average) == 22);
static_assert(offsetof(tagMinuteDataBase, volume) == 26);
static_assert(offsetof(tagMinuteDataBase, amount) == 34);
static_assert(offsetof(tagMinuteDataBase, day_high) == 42);
static_assert(offsetof(tagMinuteDataBase, day_low) == 46);
static_assert(offsetof(tagMinuteDataBase, total_volume) == 50);
static_assert(offsetof(tagMinuteDataBase, total_amount) == 58);
static_assert(offsetof(tagMinuteDataBase, trade_date) == 66);
static_assert(offsetof(tagMinuteDataBase, ref_price) == 70);
static_assert(offsetof(tagMinuteDataBase, pre_settle) == 74);
static_assert(offsetof(tagMinuteDataBase, settle) == 78);
static_assert(offsetof(tagMinuteDataBase, third_figure) == 82);
static_assert(offsetof(tagMinuteDataBase, future.open_interest) == 86);
static_assert(offsetof(tagMinuteDataBase, future.flags) == 90);
static_assert(offsetof(tagMinuteDataBase, future.text1) == 93);
static_assert(offsetof(tagMinuteDataBase, future.text2) == 108);
static_assert(offsetof(tagMinuteDataBase, future.text2_value) == 123);
static_assert(offsetof(tagMinuteDataBase, option.figure) == 86);
static_assert(offsetof(tagMinuteDataBase, option.open_interest) == 94);
static_assert(offsetof(tagMinuteDataBase, option.raw) == 98);
static_assert(offsetof(tagMinuteDataBase, reserved127) == 127);

static_assert(sizeof(tagHistoryData) == 122);
static_assert(offsetof(tagHistoryData, date) == 0);
static_assert(offsetof(tagHistoryData, status) == 4);
static_assert(offsetof(tagHistoryData, pre_close) == 5);
static_assert(offsetof(tagHistoryData, open) == 9);
static_assert(offsetof(tagHistoryData, high) == 13);
static_assert(offsetof(tagHistoryData, low) == 17);
static_assert(offsetof(tagHistoryData, close) == 21);
static_assert(offsetof(tagHistoryData, further_price) == 25);
static_assert(offsetof(tagHistoryData, pre_settle) == 29);
static_assert(offsetof(tagHistoryData, settle) == 33);
static_assert(offsetof(tagHistoryData, pre_open_interest) == 37);
static_assert(offsetof(tagHistoryData, future.open_interest) == 41);
static_assert(offsetof(tagHistoryData, future.flags) == 45);
static_assert(offsetof(tagHistoryData, future.text1) == 48);
static_assert(offsetof(tagHistoryData, future.text2) == 63);
static_assert(offsetof(tagHistoryData, future.text2_value) == 78);
static_assert(offsetof(tagHistoryData, amount) == 82);
static_assert(offsetof(tagHistoryData, volume) == 90);
static_assert(offsetof(tagHistoryData, total3) == 98);
static_assert(offsetof(tagHistoryData, total4) == 106);
static_assert(offsetof(tagHistoryData, total5) == 114);
