// Wire records of the requests for ticks, minute bars and daily bars of one instrument and of
// their answers (commands 0x20004/0x20007/0x20021 of the windows, 0x20023-0x20025 of the
// collectors, 0x20026-0x20028 of the data processor). Byte-packed, little-endian; codes are GBK,
// NUL-terminated within their field. Header-only: the simulated server uses them too.
//
// An answer body is its header followed directly by the packed data:
//   +---------------- header (34 or 36 bytes) ----------------+---- packed records ----+
//   | market | code | date | first seq/slot/date | ... | len  |  len bytes              |
//   +----------------------------------------------------------+------------------------+
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Ticks of one day, 28 bytes.
struct tagReqMarketData {
  uint8_t market;       // 0: enMarketID
  char code[15];        // 1: at most 14 characters
  int32_t date;         // 16: trade date YYYYMMDD
  uint32_t sequence;    // 20: count of the day of the last tick already stored (0: none)
  uint32_t reserved;    // 24: 0
};

// Minute bars of one day, 30 bytes.
struct tagReqMinuteData {
  uint8_t market;       // 0
  char code[15];        // 1
  int32_t date;         // 16: trade date
  int32_t first_slot;   // 20: first minute slot asked for (0: the whole day)
  int32_t reserved24;   // 24: 0
  uint8_t reserved28[2];  // 28: 0
};

// Daily bars, 27 bytes.
struct tagReqHistorydata {
  int32_t market;       // 0
  char code[15];        // 4
  int32_t begin_date;   // 19: first date wanted (0: everything)
  int32_t end_date;     // 23: last date wanted (0: up to the latest)
};

// Header of a ticks answer part, 34 bytes.
struct tagAnsMarketData {
  uint8_t market;       // 0
  char code[15];        // 1
  int32_t date;         // 16: 0 means the market's last trade date
  uint32_t first_sequence;  // 20: count of the day of the first tick in the answer
  uint8_t unused24[4];  // 24
  uint8_t suffix;       // 28: not 0: 4 bytes to skip follow every packed tick
  uint8_t more;         // 29: not 0: more parts follow
  uint32_t length;      // 30: bytes of packed ticks in this part
};

// Header of a minute-bars answer (one part), 34 bytes.
struct tagAnsMinuteData {
  uint8_t market;       // 0
  char code[15];        // 1
  int32_t date;         // 16: 0 means the market's last trade date
  int32_t first_slot;   // 20: minute slot of the first bar
  uint8_t unused24[4];  // 24
  uint8_t open_bar;     // 28: not 0: the last bar is still open (not written to the file)
  uint8_t unused29;     // 29
  uint32_t length;      // 30: bytes of packed bars (0: no data)
};

// Header of a daily-bars answer part, 36 bytes.
struct tagAnsHistorydata {
  int32_t market;       // 0
  char code[15];        // 4
  int32_t begin_date;   // 19: date of the first bar (taken from the first part)
  int32_t end_date;     // 23
  uint8_t more;         // 27: not 0: more parts follow
  int32_t count;        // 28: bars in this part
  uint32_t length;      // 32: bytes of packed bars in this part
};

#pragma pack(pop)

static_assert(sizeof(tagReqMarketData) == 28);
static_assert(offsetof(tagReqMarketData, date) == 16);
static_assert(offsetof(tagReqMarketData, sequence) == 20);
static_assert(sizeof(tagReqMinuteData) == 30);
static_assert(offsetof(tagReqMinuteData, first_slot) == 20);
static_assert(offsetof(tagReqMinuteData, reserved28) == 28);
static_assert(sizeof(tagReqHistorydata) == 27);
static_assert(offsetof(tagReqHistorydata, begin_date) == 19);
static_assert(offsetof(tagReqHistorydata, end_date) == 23);
static_assert(sizeof(tagAnsMarketData) == 34);
static_assert(offsetof(tagAnsMarketData, first_sequence) == 20);
static_assert(offsetof(tagAnsMarketData, suffix) == 28);
static_assert(offsetof(tagAnsMarketData, more) == 29);
static_assert(offsetof(tagAnsMarketData, length) == 30);
static_assert(sizeof(tagAnsMinuteData) == 34);
static_assert(offsetof(tagAnsMinuteData, first_slot) == 20);
static_assert(offsetof(tagAnsMinuteData, open_bar) == 28);
static_assert(offsetof(tagAnsMinuteData, length) == 30);
static_assert(sizeof(tagAnsHistorydata) == 36);
static_assert(offsetof(tagAnsHistorydata, begin_date) == 19);
static_assert(offsetof(tagAnsHistorydata, more) == 27);
static_assert(offsetof(tagAnsHistorydata, count) == 28);
static_assert(offsetof(tagAnsHistorydata, length) == 32);
