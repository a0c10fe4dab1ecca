// Records the history chart sends to and reads from the server link, and the small rules on
// daily records its loaders share. Inside the library; the chart's tests use them too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/export.h"
#include "shared/market_records.h"

#pragma pack(push, 1)
// Body of the daily history request (cmd_historydata), 27 bytes.
struct tagReqHistoryData {
  int32_t market;     // 0
  char code[15];      // 4: 8-bit, zero-padded
  int32_t firstDate;  // 19: first date wanted, 0 = all
  int32_t lastDate;   // 23: always 0
};

// Head of a daily history answer packet; the packed daily bars follow it.
struct tagAnsHistorydataHead {
  int32_t market;       // 0
  char code[19];        // 4: zero-terminated
  int32_t date;         // 23: not used
  uint8_t more;         // 27: 1 when further packets of the request follow
  int32_t recordCount;  // 28
  int32_t length;       // 32: bytes of packed bars, 0 = none
};

// Body of the minute history request (cmd_period_minutedata), 54 bytes.
struct tagReqPeriodMinuteData {
  uint8_t market;      // 0
  char code[15];       // 1: 8-bit, zero-padded
  int32_t dates[8];    // 16: trading dates wanted, newest first; unused entries 0
  int32_t count;       // 48: 1 to 8
  uint8_t one;         // 52: 1
  uint8_t zero;        // 53: 0
};
#pragma pack(pop)

static_assert(sizeof(tagReqPeriodMinuteData) == 54);
static_assert(offsetof(tagReqPeriodMinuteData, count) == 48);

static_assert(sizeof(tagReqHistoryData) == 27);
static_assert(offsetof(tagReqHistoryData, firstDate) == 19);
static_assert(sizeof(tagAnsHistorydataHead) == 36);
static_assert(offsetof(tagAnsHistorydataHead, more) == 27);
static_assert(offsetof(tagAnsHistorydataHead, length) == 32);

// Whether a stored or answered daily record is kept: status 0, not the market's last trade date
// (that day's bar always comes from the live snapshot), and traded (security type 11 is kept
// without volume).
VEXO_EXPORT bool history_keeps_daily_record(const tagHistoryData& bar, uint32_t lastTradeDate,
                                            int32_t securityType);
// Appends a bar to `count` bars of a buffer of `capacity`; a full buffer first drops its oldest
// bar, so the newest bars that fit are kept and nothing is written past the buffer.
VEXO_EXPORT void history_append_bounded(tagHistoryData* bars, int32_t& count, int32_t capacity,
                                        const tagHistoryData& bar);
// Trims the leading records of one day of minute bars: before 09:25 on markets 0 and 1, then a
// leading run of status 1; leading bars without an open show their reference price. Moves the
// kept bars to the front and returns their number.
VEXO_EXPORT int32_t history_trim_minute_day(tagMinuteDataBase* day, int32_t count, int32_t market);
