// The records of the intraday minute chart that cross the wire or its own lists: the head of a
// snapshot-series answer (cmd_marketserial) and an overlay entry (the minute request and its
// answer are the data engine's bar request records). The tables of slots per day and of grid slots that
// every minute chart operation reads live here too.
//
// Ownership: plain records; whoever holds one owns it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/dataengine/bar_request_records.h"
#include "shared/market_records.h"

namespace vexo::minute {

inline constexpr int kMarkets = 17;           // markets with a slot count
inline constexpr int kGridMarkets = 9;        // markets with a row of grid slots
inline constexpr int kGridSlots = 20;         // positions of one grid row
inline constexpr int kDaySlots = 1440;        // bars of a day buffer
inline constexpr int kShowSlots = 14400;      // bars of a show buffer (10 days)
inline constexpr int kMaxDays = 10;
inline constexpr int kMaxOverlays = 5;
inline constexpr int kAuctionSlots = 11;      // opening call auction of SH and SZ
inline constexpr int32_t kSerialCapacity = 4 * 1024 * 1024;  // bytes of one collected series
inline constexpr size_t kMaxPendingTicks = 65536;             // held-back ticks per instrument

}  // namespace vexo::minute

// Slots of one trading day by market number 0 to 16.
extern const int32_t _marketMinutesPerDay[vexo::minute::kMarkets];
// Vertical grid slots of one trading day by market 0 to 8, each row ended by its first 0.
extern const int32_t _minuteGridSlots[vexo::minute::kGridMarkets][vexo::minute::kGridSlots];

#pragma pack(push, 1)
// Head of a cmd_marketserial answer, 722 bytes; the chunk follows.
struct tagAnsMarketSerial {
  uint8_t market;              // 0
  char code[223];              // 1: 8-bit, zero-terminated
  tagMARKETDATABase snapshot;  // 224: base snapshot
  uint8_t recordTail;          // 716: not 0: 4 bytes follow every record
  uint8_t moreChunks;          // 717: not 0 while further chunks follow
  int32_t chunkLength;         // 718: bytes of this chunk
};

// One external signal mark for AddSign, 293 bytes.
struct tagSignEntry {
  uint8_t reserved[14];        // 0: not read by the chart
  int32_t date;                // 14: YYYYMMDD
  int32_t time;                // 18: HHMMSS
  char16_t instrument[10];     // 22: market prefix and code, e.g. SH600000
  uint8_t type;                // 42: mark type
  char text[250];              // 43: 8-bit (GBK), zero-terminated within the field
};

// One overlaid instrument: its key text and a copy of its record, 192 bytes.
struct tagOverlayEntry {
  char key[20];                // 0: "%I64d_%s", zero-padded
  tagStockBaseIndex stock;     // 20
};
#pragma pack(pop)

static_assert(sizeof(tagAnsMarketSerial) == 722);
static_assert(offsetof(tagAnsMarketSerial, snapshot) == 224);
static_assert(offsetof(tagAnsMarketSerial, recordTail) == 716);
static_assert(offsetof(tagAnsMarketSerial, chunkLength) == 718);
static_assert(sizeof(tagOverlayEntry) == 192);
static_assert(sizeof(tagSignEntry) == 293);
static_assert(offsetof(tagSignEntry, instrument) == 22);
static_assert(offsetof(tagSignEntry, text) == 43);
