// The live feed of the simulated server: tick and minute subscriptions (cmd_marketsubscribe
// 0x20002, cmd_minutesubscribe 0x20015), their answers, and the pushes (cmd_publishmarket
// 0x20003, cmd_publishminute 0x20016) that a steady generated feed sends.
//
// Subscription lists (client to server), items of 31 bytes (tagSubscribeItem):
//   0x20002  int32 n at 0, n items from byte 4;
//   0x20015  one byte 0, int32 n at 1, n items from byte 5. The client's stated length ends one
//            byte before the last item's end; the body is read as if one zero byte followed it.
// Per connection the server keeps the set of subscribed (market, code) of each kind: operation 1
// adds, 0 removes, others are ignored; items of 31 zero bytes are skipped. A body with n < 0,
// more items than it holds, an item of market 30 or above or a code without its terminator is
// refused whole (a log line, no answer, nothing changed).
//
// Answers and pushes. A subscription answer (same command as the list, to the list's window):
//   int32 at 0   number of records
//   int32 at 4   byte length of the records, counted from byte 8 (the records end at 8 + it)
//   records from byte 8
// A push (0x20003 / 0x20016, to the main window): int32 at 0 = byte length of the records,
// counted from byte 4; records from byte 4. Every record is one packed item whose leading word
// (tagItemIndex) names the market, the code's list position and the packed length:
//   0x20002 answer  the full snapshot (zip_snapshot_client) of the code's newest tick
//   0x20003 push    the change from the code's previous tick (zip_stock_change below; decode
//                   with unzip_snapshot_incre2, absolute = the word's bit 3, here 0)
//   0x20015 answer, 0x20016 push  the minute bar (zip_minutedata, minute index = slot), packed
//                   in the form of the code's listed security type (LiveOptions::security_types)
// Only codes a list just added get an answer record; only SH and SZ (markets 0 and 1) codes of
// the code list file are answered and pushed (others: a log line).
//
// The code list (--codes FILE, the format of sim_market_data.h): a code's list position is the
// order of its line among the lines of its market (0, 1, ...).
//
// The generated feed continues today's data of sim_bar_handlers.h on the last trade date D:
// today's tick answers hold ticks 1 .. kTicksPerDay and minute answers slots 0 .. 252. Per
// connection and code (counted from the first subscription, kept across an unsubscription):
//   - the k-th tick push (k = 1, 2, ...) carries generated_tick(code, D, kTicksPerDay + k), as a
//     change from generated_tick(code, D, kTicksPerDay + k - 1): 3 s after the previous one;
//   - the k-th minute push carries generated_minute(code, D, 252 + k), minute index 252 + k;
//   - a subscription answer carries the newest record the connection has of that code: tick
//     kTicksPerDay + p or slot 252 + p, p being the pushes of that code so far.
// Pushes stop at the end of the day (ticks before 24:00:00, slots below kLastFeedSlot).
// With a rate of N (records per second per subscribed code and kind), every 1000 / N ms each
// connection with subscriptions gets one tick push and one minute push holding one record per
// subscribed code. Rate 0 (the default) sends no pushes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shared/market_records.h"
#include "tools/simserver/sim_server.h"

namespace sim {

// The last tick count and minute slot the feed reaches (times before 24:00).
inline constexpr int32_t kLastFeedTick = 17400;
inline constexpr int32_t kLastFeedSlot = 791;
// Highest feed rate accepted.
inline constexpr int32_t kMaxFeedRate = 1000;

// (market, code) -> list position.
using CodePositions = std::map<std::pair<int32_t, std::string>, uint32_t>;

// Reads a code list file; nullopt with `error` for a missing file or a malformed line (market
// outside 0 .. 29, a code longer than 14 bytes, more than 6000 codes in a market).
std::optional<CodePositions> load_code_list(const std::string& path, std::string& error);

struct LiveOptions {
  int32_t last_trade_date = 0;  // the day the feed continues; 0: today
  int32_t feed_rate = 0;        // records per second per code and kind; 0: no pushes
  CodePositions codes;
  // Security type of each (market, code) listed with one: minute bars are packed in the form of
  // the type, which the client reads from its own code list; others are packed as a fund (1).
  std::map<std::pair<int32_t, std::string>, int32_t> security_types;
};

class LiveFeed;

// Registers the subscription handlers and the feed's timer; the returned feed is the handle of
// set_feed_rate / live_control. Before run().
std::shared_ptr<LiveFeed> add_live_handlers(SimServer& server, LiveOptions options);

// The day the feed continues.
int32_t feed_date(const LiveFeed& feed);
// The count of the newest tick the feed has given a code on a connection (kTicksPerDay plus its
// pushes so far), or 0 while the feed is off or the connection has not subscribed the code's
// ticks. On the serving thread.
int32_t feed_tick_count(const LiveFeed& feed, Session& session, int32_t market, const std::string& code);

// Sets the feed rate (0: off, at most kMaxFeedRate) from any thread but the serving one;
// returns the number of connections, or -1 for a rate out of range.
int set_feed_rate(SimServer& server, LiveFeed& feed, int32_t rate);

// The control commands of the feed, one per line: "feed <N>" and "feed off". Answers
// "ok feed <connections>" or "error <reason>".
std::string live_control(SimServer& server, LiveFeed& feed, const std::string& line);

// The change item that turns `before` into `after` for a stock of market 0 or 1 at list
// `position`, in the 32-bit presence form (5 depth levels): numbers are differences, or the new
// values when `absolute` (the word's bit 3); the time uses the 3 s / 5 s step bits when it moved
// by one step. Fields the decoder derives (side, inner/outer/current volume, average, flags,
// count) do not travel. Returns the item, or "" when the market or position cannot be addressed
// or the item would exceed the 511 bytes its leading word can frame.
std::string zip_stock_change(int market, int position, const tagMARKETDATABase& before,
                             const tagMARKETDATABase& after, bool absolute);

}  // namespace sim
