// The records a data processor hands to its consumer's callback: one tick, one minute bar or one
// daily bar of one instrument, with the request's name, the prefixed code, the position in time
// and the prices divided by the instrument's price scale (10^decimals of its key).
//
// The records live only in memory (never in files or on the wire) and are byte-packed. The
// publish thread passes each one in a zeroed pool block of the record's size plus 100 spare
// bytes (kTickRecordBlock, kMinuteRecordBlock, kDailyRecordBlock) that it gives back when the
// callback returns; the consumer copies what it keeps. A caller that converts a pushed record
// directly supplies its own zeroed block of at least the record's size.
//
// Fields marked (F) are filled only for security types 5 to 8 (futures-like families) and stay
// zero otherwise. An empty record (what an end marker converts to) has szName set and every other
// field zero.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// From a tagMARKETDATABase snapshot (the raw byte offsets are those of market_records.h).
struct tagAnsCPlusSubQuoteTick {
  char szName[100];           // 0: request name, zero-terminated
  char szCode[20];            // 100: market prefix and code (SH600000)
  int32_t nDate;              // 120: trade date YYYYMMDD (raw 346)
  int32_t nDayKind;           // 124: day kind (raw 0)
  int32_t nTime;              // 128: HHMMSSt of the raw time stamp (raw 1)
  double dPrice[5];           // 132: previous close, open, high, low, last (raw 5, 9, 13, 17, 21)
  double dPriceTenths;        // 172: average price (raw 383, one decimal more)
  int32_t nDepthVolume1[5];   // 180: low 32 bits of the five best bid volumes (raw 25)
  double dDepthPrice1[5];     // 200: five best bid prices (raw 105)
  int32_t nDepthVolume2[5];   // 240: low 32 bits of the five best ask volumes (raw 145)
  double dDepthPrice2[5];     // 260: five best ask prices (raw 225)
  int64_t llExtra1;           // 300: volume of the last change (raw 371) when raw 354 is set
  int64_t llExtra2[2];        // 308: day's volume and amount (raw 269, 277)
  int32_t nExtra1;            // 324: side of the last trade (raw 351)
  int64_t llExtra3[2];        // 328: inner and outer volume (raw 355, 363)
  uint8_t cExtra1;            // 344: status (raw 353)
  int32_t nExtra2;            // 345: (F) raw 293
  int32_t nExtra3;            // 349: (F) raw 297
  double dExtra1;             // 353: (F) previous settlement (raw 285)
  uint8_t cExtra2[3];         // 361: (F) flag bytes (raw 301..303)
  char szExtra1[20];          // 364: (F) first text (raw 304)
  char szExtra2[20];          // 384: (F) second text (raw 319)
  double dExtra2;             // 404: (F) figure of the second text (raw 334)
};

// From a tagMinuteDataBase bar.
struct tagAnsCPlusSubQuoteMinute {
  char szName[100];           // 0: request name
  char szCode[20];            // 100: market prefix and code
  int32_t nDate;              // 120: trade date (raw 66)
  int32_t nDayKind;           // 124: day kind (raw 0)
  int32_t nTime;              // 128: HHMMSSt of the bar's time stamp (raw 1)
  double dPrice[5];           // 132: reference, open, high, low, close (raw 70, 6, 10, 14, 18)
  double dPriceTenths;        // 172: average price (raw 22, one decimal more)
  int64_t llValue[4];         // 180: volume, total amount, total volume, amount (raw 26, 58, 50, 34)
  uint8_t cExtra1;            // 212: status (raw 5)
  int32_t nExtra2;            // 213: (F) raw 82
  int32_t nExtra3;            // 217: (F) raw 86
  double dExtra1;             // 221: (F) previous settlement (raw 74)
  uint8_t cExtra2[3];         // 229: (F) raw 90..92
  char szExtra1[20];          // 232: (F) raw 93
  char szExtra2[20];          // 252: (F) raw 108
  double dExtra2;             // 272: (F) raw 123
};

// From a tagHistoryData bar.
struct tagAnsCPlusSubQuoteDaily {
  char szName[100];           // 0: request name
  char szCode[20];            // 100: market prefix and code
  int32_t nDate;              // 120: date (raw 0)
  double dPrice[6];           // 124: raw 5, 9, 13, 17, 21, 25
  int64_t llValue[2];         // 172: volume, amount (raw 90, 82)
  uint8_t cExtra1;            // 188: status (raw 4)
  int32_t nExtra2;            // 189: (F) raw 37
  int32_t nExtra3;            // 193: (F) raw 41
  double dExtra1;             // 197: (F) raw 29
  uint8_t cExtra2[3];         // 205: (F) raw 45..47
  char szExtra1[20];          // 208: (F) raw 48
  char szExtra2[20];          // 228: (F) raw 63
  double dExtra2;             // 248: (F) raw 78
};

#pragma pack(pop)

static_assert(sizeof(tagAnsCPlusSubQuoteTick) == 412);
static_assert(offsetof(tagAnsCPlusSubQuoteTick, nDate) == 120);
static_assert(offsetof(tagAnsCPlusSubQuoteTick, dPrice) == 132);
static_assert(offsetof(tagAnsCPlusSubQuoteTick, nDepthVolume1) == 180);
static_assert(offsetof(tagAnsCPlusSubQuoteTick, llExtra1) == 300);
static_assert(offsetof(tagAnsCPlusSubQuoteTick, cExtra1) == 344);
static_assert(offsetof(tagAnsCPlusSubQuoteTick, szExtra1) == 364);
static_assert(offsetof(tagAnsCPlusSubQuoteTick, dExtra2) == 404);
static_assert(sizeof(tagAnsCPlusSubQuoteMinute) == 280);
static_assert(offsetof(tagAnsCPlusSubQuoteMinute, llValue) == 180);
static_assert(offsetof(tagAnsCPlusSubQuoteMinute, szExtra1) == 232);
static_assert(offsetof(tagAnsCPlusSubQuoteMinute, dExtra2) == 272);
static_assert(sizeof(tagAnsCPlusSubQuoteDaily) == 256);
static_assert(offsetof(tagAnsCPlusSubQuoteDaily, dPrice) == 124);
static_assert(offsetof(tagAnsCPlusSubQuoteDaily, llValue) == 172);
static_assert(offsetof(tagAnsCPlusSubQuoteDaily, dExtra2) == 248);

namespace vexo {

// Pool blocks the publish thread hands the records in: the record and 100 spare bytes.
inline constexpr int32_t kTickRecordBlock = 512;
inline constexpr int32_t kMinuteRecordBlock = 380;
inline constexpr int32_t kDailyRecordBlock = 356;

// The record kinds of a callback's code (bits 0 to 15) and the re-delivery bit.
inline constexpr uint32_t kSubQuoteTick = 0;
inline constexpr uint32_t kSubQuoteMinute = 1;
inline constexpr uint32_t kSubQuoteDaily = 2;
inline constexpr uint32_t kSubQuoteUpdateBit = 0x10000;

}  // namespace vexo
