/*
 * Keeps tick and minute subscriptions per connection and feeds them with generated data. A list
 * passes through parse_list into on_list, which updates the session's LiveState and answers with
 * the newest record of each code just added; the timer calls on_timer, which moves each code's
 * push count on by one and sends the next records. Records are generated anew from code, date and
 * count, so the counts are the only progress kept. That state has no lock, and a rate change
 * therefore goes through server.call.
 */
#include "tools/simserver/sim_live_handlers.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_field.h"
#include "link/zipunit/zip_snapshot.h"
#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_market_data.h"

namespace sim {

namespace {

constexpr int kMarketSlots = 30;
constexpr uint32_t kPositionLimit = 6000;
constexpr size_t kItemSize = sizeof(tagSubscribeItem);
// The item size is the stride of the list on the wire, so a change in the record's layout or
// packing must stop the build.
static_assert(kItemSize == 31);

using Key = std::pair<int32_t, std::string>;

// What one connection has subscribed, and how far the feed has gone for each code.
struct LiveState {
  // Subscriptions and progress are kept apart: a removal erases from these sets only, so a code
  // added again goes on from its old push count. The sets are ordered, which also fixes the order
  // of records within a push.
  std::set<Key> ticks;
  std::set<Key> minutes;
  std::map<Key, int32_t> tick_pushes;    // pushes sent so far per code
  std::map<Key, int32_t> minute_pushes;
};

LiveState& state_of(Session& session) {
  // Created on the first valid list, so a null live means that the connection never subscribed.
  // The cast below is unchecked and relies on session.live holding nothing but a LiveState.
  if (!session.live) session.live = std::make_shared<LiveState>();
  return *std::static_pointer_cast<LiveState>(session.live);
}

int32_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void put32(std::string& out, size_t at, int32_t value) { std::memcpy(out.data() + at, &value, 4); }

// Appends one ZipNumber.
void put_number(std::string& out, int64_t value) {
  unsigned char buf[ZIP_NUMBER_MAX];
  const int n = zip_int2buffer(value, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// The difference that the decoder adds back with wrapping arithmetic, or the value itself.
int64_t field32(int32_t before, int32_t after, bool absolute) {
  if (absolute) return after;
  // Unsigned subtraction wraps where signed overflow would be undefined: from -2147483648 to
  // 2147483647 the difference is -1, and adding -1 with wrapping gives the new value back.
  return static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before));
}
int64_t field64(int64_t before, int64_t after, bool absolute) {
  if (absolute) return after;
  return static_cast<int64_t>(static_cast<uint64_t>(after) - static_cast<uint64_t>(before));
}

tagStockBaseIndex instrument_of(int32_t market) {
  tagStockBaseIndex ins;
  std::memset(&ins, 0, sizeof ins);
  ins.key = vexo::make_stock_key(static_cast<uint8_t>(market), 1, 2);
  ins.multiplier = 1;
  return ins;
}

// Cuts the items out of a subscription list body; false (with `why`) for a malformed one.
bool parse_list(uint32_t command, std::string body, std::vector<tagSubscribeItem>& items, std::string& why) {
  // Offset of the first item, which depends on the command. The body is taken by value, so the
  // byte appended for a minute list does not touch the request.
  size_t first = 4;
  int32_t n = 0;
  if (command == cmd_minutesubscribe) {
    body.push_back('\0');  // the client's length leaves out the last byte of the list
    first = 5;
    if (body.size() < 5) {
      why = "shorter than its header";
      return false;
    }
    std::memcpy(&n, body.data() + 1, 4);
  } else {
    if (body.size() < 4) {
      why = "shorter than its header";
      return false;
    }
    std::memcpy(&n, body.data(), 4);
  }
  // Dividing the room by the item size avoids multiplying an announced count that may be huge. A
  // tick list of 66 bytes has room for (66 - 4) / 31 = 2 items, so n = 3 is refused.
  if (n < 0 || static_cast<uint64_t>(n) > (body.size() - first) / kItemSize) {
    why = "announces " + std::to_string(n) + " items in " + std::to_string(body.size()) + " bytes";
    return false;
  }
  static const char zeros[kItemSize] = {};
  for (int32_t i = 0; i < n; ++i) {
    const char* at = body.data() + first + static_cast<size_t>(i) * kItemSize;
    if (std::memcmp(at, zeros, kItemSize) == 0) continue;  // a withdrawn item
    tagSubscribeItem item;
    std::memcpy(&item, at, kItemSize);
    // A bad item fails the whole list even when good ones came before it. Those are already in
    // items, so the caller must drop the vector on false.
    if (item.market >= kMarketSlots) {
      why = "item of market " + std::to_string(item.market);
      return false;
    }
    if (std::memchr(item.code, 0, sizeof item.code) == nullptr) {
      why = "code without its terminator";
      return false;
    }
    items.push_back(item);
  }
  return true;
}

}  // namespace

class LiveFeed {
 public:
  explicit LiveFeed(LiveOptions options) : options_(std::move(options)) {}

  // With no fixed date the day is asked for on each call, so it moves on at midnight while the
  // push counts run on.
  int32_t date() const { return options_.last_trade_date != 0 ? options_.last_trade_date : today(); }

  // The list position of a code the feed serves, or nothing (with a log line).
  std::optional<uint32_t> position(const Key& key) const {
    if (key.first > 1) {
      log_line("live feed: market " + std::to_string(key.first) + " is not generated (" + key.second + ")");
      return std::nullopt;
    }
    auto found = options_.codes.find(key);
    if (found == options_.codes.end()) {
      log_line("live feed: " + std::to_string(key.first) + " " + key.second + " is not in the code list");
      return std::nullopt;
    }
    return found->second;
  }

  void on_list(SimServer& server, Session& session, const Request& request) {
    const bool ticks = request.command == cmd_marketsubscribe;
    std::vector<tagSubscribeItem> items;
    std::string why;
    // The list is parsed to its end before any subscription is touched, which is what lets a
    // refused list leave the state unchanged.
    if (!parse_list(request.command, request.body, items, why)) {
      log_line("connection " + std::to_string(session.id) + ": subscription list refused: " + why);
      return;
    }
    LiveState& state = state_of(session);
    std::set<Key>& set = ticks ? state.ticks : state.minutes;
    std::string records;
    int32_t count = 0;
    for (const tagSubscribeItem& item : items) {
      const Key key{item.market, std::string(item.code, strnlen(item.code, sizeof item.code))};
      // Items take effect in list order: a code removed and then added in the same list counts as
      // new and gets an answer record again.
      if (item.operation == SUBSCRIBE_OP_REMOVE) {
        set.erase(key);
        continue;
      }
      if (item.operation != SUBSCRIBE_OP_ADD || key.second.empty()) continue;
      // A code already subscribed is passed over before the lookup, so repeating it in a list or
      // sending the list twice brings no second record.
      if (set.count(key) != 0) continue;
      const std::optional<uint32_t> at = position(key);
      if (!at) continue;
      // The code is subscribed before its record is built; if packing yields nothing, it is
      // missing from this answer and its count but is still pushed later.
      set.insert(key);
      // The first lookup of a code creates its count at 0, so a new code starts with tick
      // kTicksPerDay or slot 252.
      const std::string record = ticks ? tick_record(key, *at, state.tick_pushes[key], true)
                                       : minute_record(key, *at, state.minute_pushes[key]);
      if (record.empty()) continue;
      records += record;
      ++count;
    }
    // The answer goes out even when no record was made, as eight zero bytes, for example after a
    // list of removals only.
    std::string body(8, '\0');
    put32(body, 0, count);
    put32(body, 4, static_cast<int32_t>(records.size()));
    server.reply(session, request.command, body + records, request.reply_hwnd);
  }

  // One pass of the feed: a tick push and a minute push to each connection with subscriptions.
  void on_timer(SimServer& server) {
    server.for_each_session([&](Session& session) {
      // Testing live first keeps state_of from creating an empty state for each connection that
      // never subscribed.
      if (!session.logged_on || !session.live) return;
      LiveState& state = state_of(session);
      push(server, session, state.ticks, state.tick_pushes, true);
      push(server, session, state.minutes, state.minute_pushes, false);
    });
  }

  // Integer division, so a rate of 3 gives 333 ms. The cap kMaxFeedRate of 1000 keeps the result
  // at 1 ms or more; a higher rate would yield 0. A feed that is off gives -1, the same value the
  // timer returns once the feed is gone.
  int interval_ms() const { return options_.feed_rate > 0 ? 1000 / options_.feed_rate : -1; }

  int32_t tick_count(Session& session, const Key& key) const {
    if (options_.feed_rate <= 0 || !session.live) return 0;
    LiveState& state = state_of(session);
    if (state.ticks.count(key) == 0) return 0;
    auto sent = state.tick_pushes.find(key);
    return kTicksPerDay + (sent == state.tick_pushes.end() ? 0 : sent->second);
  }
  void set_rate(int32_t rate) { options_.feed_rate = rate; }

 private:
  void push(SimServer& server, Session& session, const std::set<Key>& set, std::map<Key, int32_t>& pushes,
            bool ticks) {
    std::string records;
    for (const Key& key : set) {
      auto at = options_.codes.find(key);
      if (at == options_.codes.end()) continue;
      int32_t& sent = pushes[key];
      // Tested before the count goes up, so the last push lands on the limit itself: with 538
      // minute pushes sent, 252 + 538 = 790 is below 791 and slot 791 still goes out; with 539 the
      // code is finished.
      const bool more = ticks ? kTicksPerDay + sent < kLastFeedTick : 252 + sent < kLastFeedSlot;
      if (!more) continue;  // the day is over for this code
      // Counted before the record is built, because the k-th push carries record k. The count
      // moves on even if packing yields nothing.
      ++sent;
      records += ticks ? tick_record(key, at->second, sent, false) : minute_record(key, at->second, sent);
    }
    // Nothing is sent when each code has reached its end or the set is empty; the timer itself
    // keeps running.
    if (records.empty()) return;
    std::string body(4, '\0');
    put32(body, 0, static_cast<int32_t>(records.size()));
    server.reply(session, ticks ? cmd_publishmarket : cmd_publishminute, body + records, 0);
  }

  // The tick after `pushed` pushes: whole, or as the change from the one before.
  std::string tick_record(const Key& key, uint32_t position, int32_t pushed, bool whole) const {
    // Read once, so that both ticks of a change belong to the same day even if midnight passes
    // between them.
    const int32_t d = date();
    const tagMARKETDATABase now = generated_tick(key.second, d, kTicksPerDay + pushed);
    if (!whole) {
      // The earlier tick is generated again rather than stored. This matches what the client holds
      // only because each push moves the count by exactly one; pushed is at least 1 here.
      const tagMARKETDATABase before = generated_tick(key.second, d, kTicksPerDay + pushed - 1);
      return zip_stock_change(key.first, static_cast<int>(position), before, now, false);
    }
    const tagStockBaseIndex ins = instrument_of(key.first);
    char item[ZIP_SNAPSHOT_ITEM_MAX];
    const int n = zip_snapshot_client(static_cast<int>(position), &now, &ins, item);
    // A packer result of 0 or less becomes an empty string, which on_list and push leave out.
    return n > 0 ? std::string(item, static_cast<size_t>(n)) : std::string();
  }

  std::string minute_record(const Key& key, uint32_t position, int32_t pushed) const {
    const int32_t slot = 252 + pushed;
    const tagMinuteDataBase bar = generated_minute(key.second, date(), slot);
    const auto listed = options_.security_types.find(key);
    const int32_t type = listed != options_.security_types.end() ? listed->second : 1;
    char item[ZIP_MINUTE_ITEM_MAX];
    const int n = zip_minutedata(key.first, static_cast<int>(position), type, slot, &bar, item);
    return n > 0 ? std::string(item, static_cast<size_t>(n)) : std::string();
  }

  LiveOptions options_;
};

std::optional<CodePositions> load_code_list(const std::string& path, std::string& error) {
  const std::optional<std::vector<CodeEntry>> entries = load_code_entries(path, error);
  if (!entries) return std::nullopt;
  CodePositions codes;
  // If a market and code occur twice, the position of the later entry stands.
  for (const CodeEntry& entry : *entries) codes[{entry.market, entry.code}] = entry.position;
  return codes;
}

std::shared_ptr<LiveFeed> add_live_handlers(SimServer& server, LiveOptions options) {
  auto feed = std::make_shared<LiveFeed>(std::move(options));
  for (uint32_t command : {static_cast<uint32_t>(cmd_marketsubscribe), static_cast<uint32_t>(cmd_minutesubscribe)}) {
    server.add_handler(command, [feed](SimServer& s, Session& session, const Request& request) {
      feed->on_list(s, session, request);
    });
  }
  // The handlers hold the feed by shared pointer, the timer only weakly: the timer does not keep
  // the feed alive and ends with -1 once it is gone. The server is held as a plain pointer and
  // must outlive its timer callback.
  std::weak_ptr<LiveFeed> weak = feed;
  SimServer* serving = &server;
  server.set_timer([weak, serving]() -> int {
    auto live = weak.lock();
    if (!live) return -1;
    live->on_timer(*serving);
    return live->interval_ms();
  });
  // Armed even at rate 0, where the interval is -1; set_feed_rate arms it again when a rate is set
  // later.
  server.arm_timer(feed->interval_ms());
  return feed;
}

int32_t feed_date(const LiveFeed& feed) { return feed.date(); }

int32_t feed_tick_count(const LiveFeed& feed, Session& session, int32_t market, const std::string& code) {
  return feed.tick_count(session, Key{market, code});
}

int set_feed_rate(SimServer& server, LiveFeed& feed, int32_t rate) {
  if (rate < 0 || rate > kMaxFeedRate) return -1;
  // The new rate, the timer and the connection count are handled in one call, so no timer pass
  // falls between the rate change and the new interval.
  return server.call([&server, &feed, rate] {
    feed.set_rate(rate);
    server.arm_timer(feed.interval_ms());
    int count = 0;
    server.for_each_session([&count](Session&) { ++count; });
    return count;
  });
}

std::string live_control(SimServer& server, LiveFeed& feed, const std::string& line) {
  std::istringstream words(line);
  std::string verb, rate_word, extra;
  // A third word lands in extra and makes the line invalid. "feed 0" is refused as well, since
  // only the word off leaves rate at 0.
  words >> verb >> rate_word >> extra;
  const std::string usage = "error usage: feed <records per second, 1 to " + std::to_string(kMaxFeedRate) + "> | feed off";
  if (verb != "feed" || !extra.empty()) return usage;
  long rate = 0;
  if (rate_word != "off") {
    char* end = nullptr;
    rate = std::strtol(rate_word.c_str(), &end, 10);
    // For "12x" strtol stops at the x, so *end is not the terminator; a number too large for long
    // comes back clamped and fails the range test.
    if (rate_word.empty() || *end != '\0' || rate < 1 || rate > kMaxFeedRate) return usage;
  }
  const int count = set_feed_rate(server, feed, static_cast<int32_t>(rate));
  return "ok feed " + std::to_string(count < 0 ? 0 : count);
}

// Packs the changed fields as numbers behind a presence word. The numbers carry no tags, so the
// order of the put_number calls is the wire format: it differs from the order of the bits, and
// moving a block would make the decoder assign values to the wrong fields.
std::string zip_stock_change(int market, int position, const tagMARKETDATABase& before,
                             const tagMARKETDATABase& after, bool absolute) {
  if (market < 0 || market > 1 || position < 0 || static_cast<uint32_t>(position) >= kPositionLimit) return {};
  // Presence bits of the 32-bit form.
  constexpr int kStatus = 31, kLast = 4, kOpen = 2, kHighLow = 3, kStep3s = 0, kStep5s = 1;
  constexpr int kBidVolume = 5, kBidPrice = 10, kAskVolume = 15, kAskPrice = 20;
  constexpr int kFurther = 25, kVolume = 26, kSettle = 27, kThird = 28, kFigure = 29, kFigure64 = 30;
  uint32_t presence = 0;
  std::string fields;
  auto bit = [&presence](int b) { presence |= 1u << b; };

  // The status travels as this bit alone, with no number, and tells that it is nonzero now, not
  // that it changed.
  if (after.status != 0) bit(kStatus);
  if (before.last != after.last) {
    bit(kLast);
    put_number(fields, field32(before.last, after.last, absolute));
  }
  // Fields under one bit travel together: if only open changed, pre_close is sent too, as 0 in
  // difference form or as its value in absolute form.
  if (before.pre_close != after.pre_close || before.open != after.open) {
    bit(kOpen);
    put_number(fields, field32(before.pre_close, after.pre_close, absolute));
    put_number(fields, field32(before.open, after.open, absolute));
  }
  if (before.high != after.high || before.low != after.low) {
    bit(kHighLow);
    put_number(fields, field32(before.high, after.high, absolute));
    put_number(fields, field32(before.low, after.low, absolute));
  }
  const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(after.time) - static_cast<uint32_t>(before.time));
  // Time counts tenths of a second, so 30 is the 3 s step and 50 the 5 s step. With neither bit
  // set the decoder must find a number here, so one is written even for a step of 0.
  if (step == 30) {
    bit(kStep3s);
  } else if (step == 50) {
    bit(kStep5s);
  } else {
    put_number(fields, field32(before.time, after.time, absolute));
  }
  // Each level has one bit per field, counted up from the field's base: a new ask price at level 2
  // sets bit 20 + 2 = 22. On the wire the levels follow one another, each with bid price, ask
  // price, bid volume, ask volume.
  for (int i = 0; i < 5; ++i) {
    if (before.bid_price[i] != after.bid_price[i]) {
      bit(kBidPrice + i);
      put_number(fields, field32(before.bid_price[i], after.bid_price[i], absolute));
    }
    if (before.ask_price[i] != after.ask_price[i]) {
      bit(kAskPrice + i);
      put_number(fields, field32(before.ask_price[i], after.ask_price[i], absolute));
    }
    if (before.bid_volume[i] != after.bid_volume[i]) {
      bit(kBidVolume + i);
      put_number(fields, field64(before.bid_volume[i], after.bid_volume[i], absolute));
    }
    if (before.ask_volume[i] != after.ask_volume[i]) {
      bit(kAskVolume + i);
      put_number(fields, field64(before.ask_volume[i], after.ask_volume[i], absolute));
    }
  }
  if (before.further_figure != after.further_figure) {
    bit(kFurther);
    put_number(fields, field32(before.further_figure, after.further_figure, absolute));
  }
  if (before.volume != after.volume || before.amount != after.amount) {
    bit(kVolume);
    put_number(fields, field64(before.volume, after.volume, absolute));
    put_number(fields, field64(before.amount, after.amount, absolute));
  }
  if (before.pre_settle != after.pre_settle || before.settle != after.settle) {
    bit(kSettle);
    put_number(fields, field32(before.pre_settle, after.pre_settle, absolute));
    put_number(fields, field32(before.settle, after.settle, absolute));
  }
  if (before.third_figure != after.third_figure) {
    bit(kThird);
    put_number(fields, field32(before.third_figure, after.third_figure, absolute));
  }
  const int32_t interest_before = before.future.open_interest, interest_after = after.future.open_interest;
  if (interest_before != interest_after) {
    bit(kFigure);
    put_number(fields, field32(interest_before, interest_after, absolute));
  }
  // The decoder reads this figure as a 32-bit number: only its low 32 bits travel.
  const int32_t figure_before = static_cast<int32_t>(static_cast<uint64_t>(before.stock_figure64));
  const int32_t figure_after = static_cast<int32_t>(static_cast<uint64_t>(after.stock_figure64));
  // Comparing the cut values keeps bit and number in step: a change from 1 to 4294967297 alters
  // only the high half, so nothing is sent.
  if (figure_before != figure_after) {
    bit(kFigure64);
    put_number(fields, field32(figure_before, figure_after, absolute));
  }
  // The length counts the presence word and the numbers but not the leading word, so an item can
  // take 515 bytes in all. Its field has nine bits, hence the limit 0x1FF; a longer item is
  // dropped, not cut.
  const size_t length = 4 + fields.size();
  if (length > 0x1FF) return {};
  const tagItemIndex word = tagItemIndex::make(1, absolute, static_cast<uint32_t>(length), true,
                                               static_cast<uint32_t>(market), static_cast<uint32_t>(position));
  std::string out(8, '\0');
  std::memcpy(out.data(), &word.value, 4);
  // For a tick 3 s later whose last price alone went from 1000 to 1005, with status 0, the
  // presence word is 1 + 16 = 17 and the single number 5 follows.
  std::memcpy(out.data() + 4, &presence, 4);
  return out + fields;
}

}  // namespace sim
