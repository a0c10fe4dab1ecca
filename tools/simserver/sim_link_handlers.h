// The commands of the link itself: the log-on (cmd_userlogon and the type-3 log-on, refused on
// demand with SimServer::refuse_logon), the heartbeat (cmd_activeping), and the acknowledgement
// of the tick and minute subscriptions (cmd_marketsubscribe, cmd_minutesubscribe).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "tools/simserver/sim_server.h"

namespace sim {

// Registers the log-on, heartbeat and subscription handlers.
void add_link_handlers(SimServer& server);

// The log-on answer (answer_size bytes: 557, or 1242 for the type-3 log-on) to a request body,
// as of the given moment. Error codes: 75 for a body shorter than the 113-byte record, 1 for an
// unknown user, 3 for a wrong password digest; an error answer is all zero but its code.
// `user` receives the accepted user name (empty on an error).
std::string logon_answer(const Options& options, const std::string& request, size_t answer_size,
                         std::time_t now, std::string& user);

}  // namespace sim
