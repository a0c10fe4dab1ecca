// The series requests of the subscription pumps, answered from the generated day of
// sim_bar_handlers.h (ticks 1 .. kTicksPerDay and minute slots 0 .. 252 of the last trade date)
// for SH and SZ codes of the code list; other markets and unknown codes get no answer (a log line).
//
// cmd_marketserial 0x20031, request (224 bytes): u8 market (0), code (1, 15 bytes), int32 serial
// S (16: the first tick count wanted), int32 window count (20), window handles (24). Answered in
// chunks of at most kSerialChunkRecords change records, each answer:
//   0    the 224 request bytes, as sent
//   224  the base snapshot (tagMARKETDATABase, 492 bytes): the tick before S (zeros for S <= 1)
//   716  u8 0 (no 4 bytes after each record)
//   717  u8 1 while more chunks of the series follow, 0 in the last
//   718  int32 byte length of the chunk
//   722  change records (zip_stock_change) of ticks S .. kTicksPerDay, each from the one before
// A serial past the day's last tick gets one answer with an empty chunk.
//
// cmd_minuteserial 0x20032, request (226 bytes): market (0), code (1), int32 first slot wanted
// (16), two zero bytes, int32 window count (22), window handles (26). Answer:
//   0    the 226 request bytes
//   226  int32 number of bars
//   230  int32 byte length of the bars
//   234  minute items (zip_minutedata) of slots first .. 252
// Requests shorter than their record, of market 30 or above or with a code without its
// terminator are dropped with a log line.
#pragma once

#include <cstdint>

#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_live_handlers.h"
#include "tools/simserver/sim_server.h"

namespace sim {

inline constexpr int32_t kSerialChunkRecords = 8;

// Registers the two handlers; `last_trade_date` 0 means today.
void add_serial_handlers(SimServer& server, CodePositions codes, int32_t last_trade_date);

}  // namespace sim
