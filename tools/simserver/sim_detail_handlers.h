// The quote detail panel's requests to the simulated server: the latest snapshots of a code
// (cmd_marketprev100 0x20008) and the statistics of an index (0x2000c), both 16-byte requests:
// u8 market (0x2000c: 0), code (1, NUL-terminated, 15 bytes).
//
// 0x20008 answer, for SH and SZ codes of the code list (others: a log line, no answer):
//   0    the first 15 request bytes
//   15   u8 0 when the first record is a whole snapshot, 1 when every record is a change
//   16   u8 1 when every change record is followed by 4 bytes (zero), else 0
//   17   int32 byte length of the records
//   21   records: the generated ticks 1 .. kTicksPerDay of the last trade date, the first as a
//        whole snapshot (zip_snapshot_client), each later one as the change from the one before
//        (zip_stock_change); in the changes-only form every tick is a change, the first from an
//        empty snapshot.
// 0x2000c answer (63 bytes): byte 0 the request's market, the code at 1 (15 bytes), int32 at 16
//   (1: statistics follow; 0: none, for a code not in the code list), bytes 20-34 zero, int64
//   total bid volume at 35 and total ask volume at 43, int32 rising at 51, falling at 55 and
//   unchanged at 59, over the newest generated tick of every other code of the index's market:
//   a code at or above its previous close adds its day volume to the bids, one below to the
//   asks; rising, falling and unchanged compare the last price with the previous close.
//
// Control commands (one per line): "detail changes on|off" (the changes-only form) and
// "detail gaps on|off" (4 bytes after each change); each answers "ok detail <what> <on|off>".
// Requests shorter than 16 bytes or with a code without its terminator are dropped (a log line).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/simserver/sim_live_handlers.h"
#include "tools/simserver/sim_server.h"

namespace sim {

class DetailDesk;

// Registers the two handlers; `last_trade_date` 0 means today. Before run().
std::shared_ptr<DetailDesk> add_detail_handlers(SimServer& server, CodePositions codes, int32_t last_trade_date);

// Runs a "detail ..." control line; "" for any other line.
std::string detail_control(DetailDesk& desk, const std::string& line);

}  // namespace sim
