// The commands of the link itself: the log-on (cmd_userlogon and the type-3 log-on, refused on
// demand with SimServer::refuse_logon) and the heartbeat (cmd_activeping). The tick and minute
// subscriptions belong to the live feed (sim_live_handlers.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "tools/simserver/sim_server.h"

namespace sim {

// The agent code and the date of the trade identifiers the log-on answer carries; the trade
// desk checks the enciphered texts of trade requests against them.
inline constexpr char kTradeIdPrefix[] = "SIM";
inline constexpr int32_t kTradeIdDate = 102030;

// Registers the log-on and heartbeat handlers.
void add_link_handlers(SimServer& server);

// The log-on answer (answer_size bytes: 557, or 1242 for the type-3 log-on) to a request body,
// as of the given moment. Error codes: 75 for a body shorter than the 113-byte record, 1 for an
// unknown user, 3 for a wrong password digest; an error answer is all zero but its code and the
// program version.
// `user` receives the accepted user name (empty on an error). An accepted log-on carries the
// versions of the options (program, updater, cache, each market's code list: today * 100 + its
// running number), the trading time of every market (now), the agent code "SIM", the Base64
// text of kLogonBlock, the account's end date, the server time and the order stamp 102030.
// The lie "block" (SimServer::set_lie of cmd_userlogon) announces a block of 300 characters.
// The bytes whose Base64 text the log-on answer carries.
inline constexpr char kLogonBlock[] = "simulated server block";

// The code-list version of a market on a date: date * 100 + the market's running number.
int32_t market_version(const Options& options, int market, int32_t date);

// YYYYMMDD of a moment in local time.
int32_t local_date(std::time_t now);

std::string logon_answer(const Options& options, const std::string& request, size_t answer_size,
                         std::time_t now, std::string& user);

// The heartbeat answer, 264 bytes, as of the given moment:
//   0    uint32 program version
//   4    int32[30] code-list version of each market (market_version of today)
//   124  uint32[30] trading time of each market, seconds since local midnight (now)
//   244  12 bytes zero
//   256  int32 server time, seconds since 1970
//   260  int32 settlement counter
// The lie "short" (SimServer::set_lie of cmd_activeping) cuts the answer to 200 bytes.
inline constexpr size_t kHeartbeatAnswerSize = 264;
std::string heartbeat_answer(const Options& options, std::time_t now);

}  // namespace sim
