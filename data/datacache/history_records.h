// The daily-history request and the header of each part of its answer, as they travel on the
// wire (little-endian, byte-packed). The quote store sends the request with command 0x20036 for
// its daily price by trade date; the data engine's collectors send the same record with their
// own commands. Header-only: the simulated server uses it too.
//
//   answer part:  | tagAnsHistorydata (36 B) | packed daily bars (length bytes, zip_hisdata) |
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Daily bars of one instrument, 27 bytes.
struct tagReqHistorydata {
  int32_t market;          // 0: market number
  char code[15];           // 4: code, 8-bit text, at most 14 characters
  int32_t begin_date;      // 19: first date wanted, YYYYMMDD; 0 from the earliest
  int32_t end_date;        // 23: last date wanted, YYYYMMDD; 0 up to the latest
};

// Header of one part of a daily answer, 36 bytes, followed by `length` bytes of packed bars.
struct tagAnsHistorydata {
  int32_t market;          // 0: market number
  char code[15];           // 4: code, 8-bit text
  int32_t begin_date;      // 19: first date of the bars
  int32_t end_date;        // 23: not read by the receivers
  uint8_t more;            // 27: not 0 while further parts follow
  int32_t count;           // 28: bars in this part
  uint32_t length;         // 32: bytes of packed bars after the header; 0: no bars
};

#pragma pack(pop)

static_assert(sizeof(tagReqHistorydata) == 27);
static_assert(offsetof(tagReqHistorydata, begin_date) == 19);
static_assert(offsetof(tagReqHistorydata, end_date) == 23);
static_assert(sizeof(tagAnsHistorydata) == 36);
static_assert(offsetof(tagAnsHistorydata, more) == 27);
static_assert(offsetof(tagAnsHistorydata, count) == 28);
static_assert(offsetof(tagAnsHistorydata, length) == 32);
