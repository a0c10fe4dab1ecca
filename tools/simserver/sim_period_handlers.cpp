/*
 * Splits a request for several dates of one code into single-day minute requests, each passed to
 * answer_minute_request in the order the dates were sent. A malformed request is dropped before
 * anything is answered. With a live feed, the feed's day stops at the connection's newest tick;
 * without one, each day runs to the last slot.
 */
#include "tools/simserver/sim_period_handlers.h"

#include <cstring>
#include <string>

#include "data/dataengine/bar_request_records.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"
#include "tools/simserver/sim_minute_feed.h"

namespace sim {

namespace {

constexpr size_t kRequestSize = 54;
constexpr int32_t kMaxDates = 8;
constexpr int32_t kWholeDay = 252;

}  // namespace

void add_period_minute_handler(SimServer& server, const BarOptions& options, std::shared_ptr<LiveFeed> feed) {
  server.add_handler(cmd_period_minutedata, [options, feed](SimServer& s, Session& session, const Request& request) {
    const std::string& body = request.body;
    int32_t count = 0;
    if (body.size() >= kRequestSize) std::memcpy(&count, body.data() + 48, 4);
    // The terminator must lie within the 15 code bytes, as the string built from body.data() + 1
    // below reads up to it.
    if (body.size() < kRequestSize || count < 1 || count > kMaxDates || std::memchr(body.data() + 1, 0, 15) == nullptr) {
      log_line("connection " + std::to_string(session.id) + ": period minute request dropped");
      return;
    }
    const std::string code(body.data() + 1);
    for (int32_t i = 0; i < count; ++i) {
      int32_t date = 0;
      // The eighth date occupies bytes 44 to 47, right before the count at 48, which is why
      // kMaxDates bounds the loop.
      std::memcpy(&date, body.data() + 16 + 4 * i, 4);
      tagReqMinuteData one{};
      one.market = static_cast<uint8_t>(body[0]);
      std::memcpy(one.code, body.data() + 1, 15);
      one.date = date;
      int32_t last_slot = kWholeDay;
      if (feed) {
        const int32_t day = feed_date(*feed);
        const int32_t ticks = feed_tick_count(*feed, session, one.market, code);
        if (ticks > 0 && (date == 0 || date == day)) last_slot = stock_minute_slot(generated_tick(code, day, ticks).time);
      }
      Request each;
      each.command = request.command;
      each.reply_hwnd = request.reply_hwnd;
      each.body.assign(reinterpret_cast<const char*>(&one), sizeof one);
      answer_minute_request(options, s, session, each, last_slot);
    }
  });
}

}  // namespace sim
