// The server's side of the bar requests: today's ticks (0x20004, 0x20025, 0x20028), minute bars
// of a day (0x20007, 0x20024, 0x20027) and daily bars (0x20021, 0x20023, 0x20026), answered from
// bars generated for any code of SH and SZ (markets 0 and 1).
//
// Generated data: trade dates are the weekdays; a day has kTicksPerDay ticks three seconds apart
// from 09:30:00 and a bar in each of SH's 253 minute slots; prices and volumes follow from the
// code, the date and the position, so every answer for the same request is the same. History
// stops at `history_from`: a request for an earlier day gets an answer without data (daily
// requests get the bars from that date on), which is how "missing on the server" looks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "shared/market_records.h"
#include "tools/simserver/sim_server.h"

namespace sim {

struct BarOptions {
  int32_t last_trade_date = 0;  // the date of 0 in requests and the end of history; 0: today
  int32_t history_from = 20231201;     // the first day the server has data for
  int32_t daily_part_bars = 100;       // daily answers go in parts of at most this many bars
  // Security type of each listed (market, code): minute and daily bars are packed in the form of
  // the type, which the client reads from its own code list. A code listed without its type, or
  // not at all, is packed as a fund (type 1).
  std::map<std::pair<int32_t, std::string>, int32_t> security_types;
};

// The security type whose packing the bars of (market, code) get.
int32_t packing_type(const BarOptions& options, int32_t market, const std::string& code);

inline constexpr int32_t kTicksPerDay = 20;

// Registers the handlers of the nine commands.
void add_bar_handlers(SimServer& server, const BarOptions& options);

// Answers a minute-bars request with the generated bars from its first slot up to `last_slot`
// (252 for the whole day); byte 28 of the request is echoed.
void answer_minute_request(const BarOptions& options, SimServer& server, Session& session, const Request& request,
                           int32_t last_slot);

// The generated tick with count `count` (1 .. kTicksPerDay) of a code and date; its high and low
// are the day's so far.
tagMARKETDATABase generated_tick(const std::string& code, int32_t date, int32_t count);
// The generated minute bar of a slot (0 .. 252) and the generated daily bar of a date.
tagMinuteDataBase generated_minute(const std::string& code, int32_t date, int32_t slot);
tagHistoryData generated_daily(const std::string& code, int32_t date);

}  // namespace sim
