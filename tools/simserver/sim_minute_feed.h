// Today's minute bars while the live feed runs: a minute request (cmd_minutedata 0x20007) for the
// feed's day from a connection whose ticks of that code the feed serves is answered only up to
// the minute of the newest tick the connection has been given (that bar still open), so the
// client's own tick merge carries the day on from there. Byte 28 of the request is echoed.
// Every other minute request gets the whole generated day as before (sim_bar_handlers.h).
//
// Threads: the handler runs on the serving thread, like every handler.
#pragma once

#include <cstdint>
#include <memory>

#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_live_handlers.h"
#include "tools/simserver/sim_server.h"

namespace sim {

// The SH/SZ minute slot of a time of day in tenths of a second: 0 to 10 the call auction (before
// 09:25 clamped to 0), 11 the 09:30 minute, 131 at 11:30 and through the lunch break, 132 the
// 13:00 minute, 252 from 15:00 on.
int32_t stock_minute_slot(int32_t tenths);

// Registers the cmd_minutedata handler that replaces the one of add_bar_handlers. After
// add_bar_handlers and add_live_handlers.
void add_minute_feed_handler(SimServer& server, const BarOptions& options, std::shared_ptr<LiveFeed> feed);

}  // namespace sim
