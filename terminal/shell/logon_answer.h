// What the terminal keeps of the log-on answer: the heap copy _logonAnswer with its Base64 block
// decoded, the server's date and time, the trading times and session kinds of the 30 markets, the
// check of the account's end date, and the clearing of the data and cache folders.
//
// Threads: the login worker writes _logonAnswer before the main frame exists; afterwards only the
// main frame's thread replaces it. The server date and time globals are written with atomic
// exchanges; the per-market tables before the threads that read them run.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/kernel.h"
#include "shared/net_records.h"

// The last log-on answer, its block (bytes 308 .. 507) holding the decoded bytes of the Base64
// text (at most 150, the rest zero). Null before the first log-on. Owned here.
extern tagUserLogonAnswer* _logonAnswer;

// Most characters of the Base64 text at 308 and bytes its decoded form keeps.
inline constexpr int32_t kLogonBlockChars = 200;
inline constexpr int32_t kLogonBlockBytes = 150;

// A usable answer: a system version other than 0 and a block length of 0 to 200. An answer that
// is not is taken as no answer.
bool LogonAnswerUsable(const tagUserLogonAnswer& answer);

// Replaces _logonAnswer with a copy of `answer` whose block holds the decoded text.
// Require: LogonAnswerUsable(answer).
void StoreLogonAnswer(const tagUserLogonAnswer& answer);

// True when the account's end date (YYYYMMDD, above 19900101) lies 0, 1 or 2 whole days ahead of
// `now`, counted to 08:00 of that day. A date that has passed, or no end date, gives false.
bool EndDateNear(uint32_t end_date, const SYSTEMTIME& now);

// Stores _vexoServerDate (YYYYMMDD) and _vexoServerTime (HHMMSS) of `server_time` (seconds since
// 1970 UTC) in local time; when it cannot be converted, the current local time is used.
void SetServerDateTime(int32_t server_time);

// Stores each market's trading time (seconds since midnight) as HHMMSS in _vexoMarketTradeTime
// and its session kind in _vexoMarketTMSection: 0 for no time, 1 for markets 6 and 7 after
// 170000, 3 for market 8 before 050000, else 2.
void SetMarketTradeTimes(const int32_t (&seconds)[30]);

// Empties the folders data and cache of the home folder; the folders themselves stay, and so do
// cache\market and cache\minute (emptied).
void ClearDataAndCache();

// The user's text of a server error code: the error table's, or "发现网络问题，编号[%d]，请联系客服！".
std::u16string ServerErrorMessage(int32_t code);
