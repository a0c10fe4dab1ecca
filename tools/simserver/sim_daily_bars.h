// Daily bars of the simulated server: made-up but stable bars of any instrument on every weekday
// up to a last trade date, served for the quote store's daily request by trade date
// (cmd_historydata_bydate, 0x20036).
//
// A bar depends only on the market, the code and its date, so two requests for overlapping
// ranges get the same bars. Bars are packed as stocks (security type 0) in markets 0 and 1 and as
// futures (type 5, with a settlement price) elsewhere; the client unpacks them with the type of
// its own code list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/market_records.h"
#include "tools/simserver/sim_server.h"

namespace sim {

// Bars per answer part; a longer answer comes in several parts.
inline constexpr int kDailyBarsPerPart = 400;
// The first date the server has bars for.
inline constexpr uint32_t kFirstDailyDate = 20150105;

// The security type the bars of a market are packed as.
int daily_security_type(int32_t market);

// The bar of an instrument on a weekday (prices in hundredths).
tagHistoryData daily_bar(int32_t market, const std::string& code, uint32_t date);

// The weekdays from `from` (kFirstDailyDate when earlier or 0) to `to` (0 or later than
// `last_date`: last_date), in order.
std::vector<uint32_t> daily_dates(uint32_t from, uint32_t to, uint32_t last_date);

// The answer parts (tagAnsHistorydata and packed bars each) to a 27-byte tagReqHistorydata body;
// one part without bars for an empty range; none for a body too short or a code that is empty.
std::vector<std::string> daily_answer(const std::string& request, uint32_t last_date);

// Registers the handler of cmd_historydata_bydate: every part of the answer is sent to the
// requesting window, in order.
void add_daily_handlers(SimServer& server, uint32_t last_date);

}  // namespace sim
