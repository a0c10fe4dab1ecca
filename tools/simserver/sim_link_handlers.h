// The commands of the link itself: the log-on (cmd_userlogon and the type-3 log-on, refused on
// demand with SimServer::refuse_logon) and the heartbeat (cmd_activeping). The tick and minute
// subscriptions belong to the live feed (sim_live_handlers.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "tools/simserver/sim_server.h"

namespace sim {

// Registers the log-on and heartbeat handlers.
void add_link_handlers(SimServer& server);

// The log-on answer (answer_size bytes: 557, or 1242 for the type-3 log-on) to a request body,
// as of the given moment. Error codes: 75 for a body shorter than the 113-byte record, 1 for an
// unknown user, 3 for a wrong password digest; an error answer is all zero but its code.
// `user` receives the accepted user name (empty on an error).
std::string logon_answer(const Options& options, const std::string& request, size_t answer_size,
                         std::time_t now, std::string& user);

}  // namespace sim
