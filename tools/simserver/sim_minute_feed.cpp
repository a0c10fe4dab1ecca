/*
 * Answers minute requests, ending the feed's day at the newest tick the connection has been given.
 * The handler only picks the last slot, turning that tick's time into one with stock_minute_slot,
 * and answer_minute_request does the rest. Slot 252 stands for an unreadable request, another date
 * or a code without served ticks.
 */
#include "tools/simserver/sim_minute_feed.h"

#include <algorithm>
#include <string>

#include "data/dataengine/bar_request_records.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace sim {

int32_t stock_minute_slot(int32_t tenths) {
  const int32_t minute = tenths / 600;
  constexpr int32_t kAuction = 9 * 60 + 15, kOpen = 9 * 60 + 30, kMorningEnd = 11 * 60 + 30;
  constexpr int32_t kAfternoon = 13 * 60, kClose = 15 * 60;
  // 09:24 gives 9, and 09:25 to 09:29 all give 10.
  if (minute < kOpen) return std::clamp(minute - kAuction, 0, 10);
  if (minute <= kMorningEnd) return 11 + (minute - kOpen);
  if (minute < kAfternoon) return 131;
  // 14:59 gives 132 + 119 = 251; later times stop at 252.
  return 132 + (std::min(minute, kClose) - kAfternoon);
}

void add_minute_feed_handler(SimServer& server, const BarOptions& options, std::shared_ptr<LiveFeed> feed) {
  server.add_handler(cmd_minutedata, [options, feed](SimServer& s, Session& session, const Request& request) {
    int32_t last_slot = 252;
    tagReqMinuteData req{};
    if (vexo::read_record(request.body.data(), request.body.data() + request.body.size(), req)) {
      const std::string code(vexo::text_field(req.code));
      const int32_t day = feed_date(*feed);
      const int32_t asked = req.date;
      const int32_t count = feed_tick_count(*feed, session, req.market, code);
      // Date 0 counts as the feed's day.
      if (count > 0 && (asked == 0 || asked == day)) {
        last_slot = stock_minute_slot(generated_tick(code, day, count).time);
      }
    }
    answer_minute_request(options, s, session, request, last_slot);
  });
}

}  // namespace sim
