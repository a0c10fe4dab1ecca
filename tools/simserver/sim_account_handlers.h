// The account side of the simulated server, answered from the account book (sim_account_book.h)
// of the logged-on user:
//
//   0x10000051  account information   request: agent code (13), user name (13)
//               answer: int32 status, tagAccountInfo (4)
//   0x10000052  money and positions   request as 0x10000051
//               answer: int32 status, the 26 request bytes (4), int32 money-record length (30),
//               tagMoneyRecord (34) with its tagPositionEntry records
//   0x10000053  product information   request: product code (13); answer: status, tagProductInfo (4)
//   0x10000054  agent information     request: agent code (13); answer: status, tagAgentInfo (4)
//   0x3000039   yesterday's settlement   request as 0x10000051
//               answer: status, account id (17), int32 byte length (30), tagSettlementRecord (34)
//   0x3000031   history query         request: account id (13), int32 kind 0..2 (13),
//               int32 from date (17), int32 to date (21)
//               answer: status, int32 kind (17), int32 byte length (22), the rows dated from .. to (26)
//   0x10000063  order-return subscription   request: int32 n, n tagSubscribeOrderItem (26 bytes)
//               answer: int32 status, int32 subscribed (4), int32 cancelled (8), then per
//               subscribed key its text (13) and int32 order-return version (so the first
//               version sits at byte 25): the version of the newest return released so far,
//               or the day's first version when none was
// A request for another user than the logged-on one, or for a product or agent the book does not
// hold, is answered with status 1 and no record. Items 0 of 0x10000063 (operation 1, key = the
// user) subscribe the connection to the user's order returns and replay every return released
// so far; operation 0 ends it. A list whose n does not fit its body is answered with status 1.
//
// Order returns (0x10000064 pushes: int32 byte length of the records at 0, records from 4) follow
// the book's scripted day: control lines release its returns, and each subscribed connection
// gets the newly released ones of its user at once.
//
// Control lines (standard input of the program):
//   notice <kind> [<offset>=<int32>...]  push the account notice 0x10000035 to every logged-on
//       connection. Payload by kind: 2 the byte 2 and the product record; 4 15 zero bytes and
//       the account record; 6, 7 the agent record; 24 the account id at 13; others 68 zero
//       bytes. Each <offset>=<value> then writes an int32 at that payload offset (the payload
//       grows to hold it). Answers "ok notice <connections>".
//   returns <n> | returns all            release the next n (or every remaining) returns of the
//       day. Answers "ok returns <connections pushed to>".
#pragma once

#include <memory>
#include <string>

#include "tools/simserver/sim_account_book.h"
#include "tools/simserver/sim_server.h"

namespace sim {

class AccountDesk;

// Registers the account handlers over `books`; the returned desk is the handle of
// account_control. Before run().
std::shared_ptr<AccountDesk> add_account_handlers(SimServer& server, AccountBooks books);

// Runs one control line of the account desk from any thread but the serving one; "" when the
// line is not one of its commands.
std::string account_control(SimServer& server, AccountDesk& desk, const std::string& line);

}  // namespace sim
