// The minute history requests of the K-line chart (cmd_period_minutedata 0x20030): up to eight
// trade dates of one code, newest first, each answered by one minute answer (cmd_minutedata's
// answer record, first minute 0) holding the generated bars of sim_bar_handlers.h packed with
// zip_minutedata. Days before the server's first day of history get an answer of length 0; the
// feed's day, for a connection whose ticks of the code the feed serves, goes up to the minute of
// the newest tick it has been given.
//
// Request (54 bytes): u8 market (0), code (1, 15 bytes), int32 dates[8] (16), int32 count (48,
// 1 to 8), u8 1 (52), u8 0 (53). A request shorter than that, with a count outside 1 to 8 or a
// code without its terminator is dropped with a log line.
//
// Threads: the handler runs on the serving thread, like every handler.
#pragma once

#include <memory>

#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_live_handlers.h"
#include "tools/simserver/sim_server.h"

namespace sim {

// Registers the cmd_period_minutedata handler. After add_live_handlers; `feed` may be null.
void add_period_minute_handler(SimServer& server, const BarOptions& options, std::shared_ptr<LiveFeed> feed);

}  // namespace sim
