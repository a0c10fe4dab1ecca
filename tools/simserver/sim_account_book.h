// The account book of the simulated server: for each user, the records its account answers carry
// (account, product and agent information, money and positions, yesterday's settlement, history
// queries) and the scripted trading day its order returns replay. Read from a text file, UTF-8,
// one item per line, words separated by blanks:
//
//   # comment
//   [<user name>]                          the lines below belong to this user
//   account <id> <holder> <product> <end date YYYYMMDD>
//   risk <kind 0..4> <warning line> <liquidation line> <A> <B> <C> <reserved money>
//   ratios <single main> <single SME> <single ChiNext> <board main> <board SME> <board ChiNext>
//                                          position ratios in percent (absent: all 0)
//   money_mark <date> <sequence>           last money change of the account record
//   phone <telephone>
//   fees <Shanghai rate> <Shenzhen rate> <minimum rate>      per million
//   agent <agent code> <buy stopped 0|1>
//   rules <comma-separated code patterns>  the product's code rules ("-": none)
//   money <total assets> <cash balance>
//   position <market> <code> <quantity> <cost price>
//   settlement <market> <code> <first quantity> <second quantity> <frozen amount>
//   history_order <date> <time> <market> <code> <side> <quantity> <price> <filled> <average> <status>
//   history_trade <date> <time> <market> <code> <side> <quantity> <price> <amount> <commission>
//   statement <date> <operation> <market> <code> <side> <quantity> <price> <amount>
//   placed <local ref> <market> <code> <side> <quantity> <price> <status> [<reason>...]
//   changed <server id> <market> <code> <side> <quantity> <price> <status> <filled> <average> [<reason>...]
//   trade <server id> <market> <code> <side> <quantity> <price x 1000>
//   cancel <server id> <status> [<reason>...]
//   money_change <operation> <amount> <date> <sequence>
//
// The last five lines are the day's order returns, in order (kinds 1 to 5). The k-th return of
// the day (k = 1, 2, ...) has version kFirstReturnVersion + k - 1; a placed order's server id is
// its number among the day's placed orders (1, 2, ...). A reason (the rest of the line) marks an
// order or cancel as failed and travels at byte 226 of the return's body.
// Texts are converted to GBK and must fit their fields; numbers are checked for their range.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/account_records.h"

namespace sim {

inline constexpr int32_t kFirstReturnVersion = 1001;

struct AccountBook {
  tagAccountInfo account{};
  tagProductInfo product{};
  tagAgentInfo agent{};
  double total_assets = 0;
  double cash = 0;
  std::vector<tagPositionEntry> positions;
  std::vector<tagSettlementRecord> settlement;
  std::vector<tagQueryOrderRecord> history_orders;
  std::vector<tagQueryTradeRecord> history_trades;
  std::vector<tagStatementRecord> statement;
  std::vector<std::string> day;  // the order returns, whole records as pushed
};

using AccountBooks = std::map<std::string, AccountBook>;  // by user name

// Reads a book file. nullopt when it cannot be read or a line is malformed (`error` names the
// file and line).
std::optional<AccountBooks> load_account_books(const std::string& path, std::string& error);

}  // namespace sim
