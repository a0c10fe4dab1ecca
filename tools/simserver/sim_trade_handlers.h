// The trading side of the simulated server: orders, cancels and cancel-all of the logged-on
// user, answered and followed by order returns (0x10000064 pushes on the requesting connection).
//
//   0x10000061  order        request: tagOrderRequest (292 bytes, shared/trade_requests.h)
//               answer: int32 status (0), int32 local order reference (4), int32 detail (34);
//               38 bytes
//   0x10000062  cancel       request: tagCancelOrderRequest (249); answer: int32 status
//   0x10000065  cancel-all   request: tagCancelAllRequest (329), count 1 to 20; answer: status
//
// Every request's enciphered text is Base64-decoded and deciphered with the terminal's cipher and
// must equal the text formatted from its plain fields and the log-on answer's agent code and
// date (sim_link_handlers.h); the account id must be the logged-on user's. A request of the wrong
// size is answered with status 75, a text or account that does not match with 79, a cancel-all
// count outside 1..20 with 75.
//
// An accepted order gets server order id 5001, 5002, ... and is pushed as a kind-1 return with
// status 3 (not filled) and its order number "W<id>". A cancel of an open order pushes kind 2
// with status 6; of a finished or unknown one kind 4 with status 13, the failure flag and the
// reason "该委托已成交或已撤销". Cancel-all pushes one such return per id.
//
// "lie <command> <kind>" (sim_answer_lies.h) makes the answer of the next accepted request of the
// command lie; that request is then kept no further.
//
// Return versions start at 100001, above the scripted day's (sim_account_book.h).
//
// Control lines (standard input of the program):
//   refuse_order <status> [<detail>]   the next order is answered with that status (95 and 96
//       carry the detail number at byte 34) and not kept
//   reject_order <reason...>           the next order is answered 0 and pushed as a kind-1
//       return with status 12, the failure flag and "：<reason>" (the terminal puts a kind-1
//       reason right after the status name)
//   fill <server id> <quantity> <price> fills part of an open order: a kind-3 trade (price x
//       1000) and a kind-2 change with status 4 (part) or 5 (whole)
//   fail_cancel <reason...>            the next cancel of an open order fails: kind 4 with
//       status 13, the flag and the reason
//   trade_log                          answers "ok trade_log <n>": the requests logged so far
// Each answers "ok <verb> ..." or "error <reason>". Every trade request is logged (its command,
// its bytes and its deciphered text) to the file given to add_trade_handlers, one line each:
// "<command hex> <bytes hex> <deciphered text>".
#pragma once

#include <memory>
#include <string>

#include "tools/simserver/sim_account_book.h"
#include "tools/simserver/sim_server.h"

namespace sim {

class TradeDesk;

// One logged trade request.
struct TradeLogEntry {
  uint32_t command = 0;
  std::string bytes;
  std::string deciphered;
};

// Registers the trade handlers over `books` (the account ids of the users); `log_path` ("" =
// none) receives the request log. Before run().
std::shared_ptr<TradeDesk> add_trade_handlers(SimServer& server, const AccountBooks& books,
                                              const std::string& log_path = "");

// Runs one control line of the trade desk from any thread but the serving one; "" when the line
// is not one of its commands.
std::string trade_control(SimServer& server, TradeDesk& desk, const std::string& line);

// The requests logged so far (any thread but the serving one, while it serves).
std::vector<TradeLogEntry> trade_log(SimServer& server, TradeDesk& desk);

}  // namespace sim
