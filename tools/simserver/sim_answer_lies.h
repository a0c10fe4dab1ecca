// Lies for the account, trade, daily-bars and tick-series answers, whose handlers know none of
// their own: the control line "lie <command> <kind>" (sim_cache_handlers.h) makes the next answer
// of one of these commands lie in one of the kinds below, bent on its way out
// (SimServer::set_answer_bend).
//
//   cut     the body loses its second half (the status stays): a record runs past the body
//   count   the byte length of the records the body announces grows by 1,000 (money 0x10000052
//           and settlement 0x3000039 at 30, history query 0x3000031 at 22, order-return
//           subscription 0x10000063 its count at 4); other commands send the answer unchanged
//   code    the status code at 0 turns to 7 (an error) while the records still follow
//
// The bytes behind the status (and behind the announced length) are flipped as well, so that
// records a client applies in spite of the lie differ from the book's.
//
// The daily bars of one instrument (0x20021), the tick series (0x20031) and the records of a tick
// or minute subscription (0x20002, 0x20015) lie in kinds of their own (bend_bars_answer).
//
// Commands: 0x10000051 account, 0x10000052 money, 0x10000053 product, 0x10000054 agent,
// 0x3000039 settlement, 0x3000031 history query, 0x10000063 order-return subscription.
//
// The trade answers (order 0x10000061, cancel 0x10000062, cancel-all 0x10000065) lie through
// their handlers (sim_trade_handlers.h), which send the bent answer of an accepted request and
// then keep nothing and push no return. Their kinds: cut (the order answer's 38 bytes down to 19,
// the status of a cancel down to 2 bytes) and code (status 7, the local order reference behind it
// flipped); count does not fit their layout.
#pragma once

#include <cstdint>
#include <string>

#include "tools/simserver/sim_server.h"

namespace sim {

// Bends `body`, the answer of `command`, in the way `kind` names; false (nothing changed) for a
// command outside the list or a kind it does not know.
bool bend_account_answer(uint32_t command, const std::string& kind, std::string& body);

// Bends `body`, the true answer of the trade command `command`, in the way `kind` names; false
// (nothing changed) for another command or a kind that does not fit.
bool bend_trade_answer(uint32_t command, const std::string& kind, std::string& body);

// Bends `body`, one part of a daily-bars answer (0x20021: a 36-byte head with the bar count at 28
// and the packed bars' byte length at 32, then the packed bars), of a tick-series answer (0x20031:
// a 722-byte head with the byte length of the change records at 718, then the records) or of a
// tick or minute subscription's answer (0x20002, 0x20015: count, byte length, then the records):
// "cut" drops the
// second half of what follows the head (the head still announces it all), "count" announces
// 1,000 bars (daily) or bytes (series) more than follow; the subscriptions know no count lie
// (its walker believes the words only up to the body's end). False (nothing changed) for another
// command or kind, or a body shorter than the head.
bool bend_bars_answer(uint32_t command, const std::string& kind, std::string& body);

// Installs the bend on the server. Before run().
void add_answer_lies(SimServer& server);

}  // namespace sim
