#include "tools/simserver/sim_bar_handlers.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "data/dataengine/bar_request_records.h"
#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_field.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace sim {

namespace {

constexpr int32_t kMinuteSlots = 253;  // SH and SZ with the call auction

int32_t seed(const std::string& code) {
  int32_t s = 0;
  for (char c : code) s = s * 7 + (c & 0x0F);
  return s % 50;
}

bool weekday(int32_t date) {
  std::tm t{};
  t.tm_year = date / 10000 - 1900;
  t.tm_mon = date / 100 % 100 - 1;
  t.tm_mday = date % 100;
  t.tm_hour = 12;
  if (timegm(&t) == -1) return false;
  return t.tm_wday != 0 && t.tm_wday != 6;
}

int32_t next_day(int32_t date) {
  std::tm t{};
  t.tm_year = date / 10000 - 1900;
  t.tm_mon = date / 100 % 100 - 1;
  t.tm_mday = date % 100 + 1;
  t.tm_hour = 12;
  const time_t when = timegm(&t);
  std::tm out{};
  gmtime_r(&when, &out);
  return (out.tm_year + 1900) * 10000 + (out.tm_mon + 1) * 100 + out.tm_mday;
}

// Tenths of a second since midnight of the last tenth of a slot's minute.
int32_t slot_time(int32_t slot) {
  int32_t hhmm = 0;
  if (slot < 10) {
    hhmm = 915 + slot;
  } else if (slot == 10) {
    hhmm = 925;
  } else if (slot <= 131) {
    const int32_t minutes = 9 * 60 + 30 + (slot - 11);
    hhmm = minutes / 60 * 100 + minutes % 60;
  } else {
    const int32_t minutes = 13 * 60 + (slot - 132);
    hhmm = minutes / 60 * 100 + minutes % 60;
  }
  return ((hhmm / 100) * 3600 + (hhmm % 100) * 60 + 59) * 10 + 9;
}

void put_number(std::string& out, int64_t value) {
  unsigned char buf[ZIP_NUMBER_MAX];
  const int n = zip_int2buffer(value, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// The change item of a stock tick: last price (bit 4), previous close and open (bit 2), the time
// step (bit 0 for 3 s, else a number), volume and amount (bit 26).
std::string stock_change(int32_t market, const tagMARKETDATABase& before, const tagMARKETDATABase& after) {
  uint32_t presence = 0;
  std::string fields;
  if (before.last != after.last) {
    presence |= 1u << 4;
    put_number(fields, int64_t{after.last} - before.last);
  }
  if (before.pre_close != after.pre_close || before.open != after.open) {
    presence |= 1u << 2;
    put_number(fields, int64_t{after.pre_close} - before.pre_close);
    put_number(fields, int64_t{after.open} - before.open);
  }
  if (after.time - before.time == 30) {
    presence |= 1u;
  } else {
    put_number(fields, int64_t{after.time} - before.time);
  }
  if (before.volume != after.volume || before.amount != after.amount) {
    presence |= 1u << 26;
    put_number(fields, after.volume - before.volume);
    put_number(fields, after.amount - before.amount);
  }
  const tagItemIndex word = tagItemIndex::make(1, false, static_cast<uint32_t>(4 + fields.size()), true,
                                               static_cast<uint32_t>(market), 0);
  std::string out(8, '\0');
  std::memcpy(out.data(), &word.value, 4);
  std::memcpy(out.data() + 4, &presence, 4);
  return out + fields;
}

template <class T>
std::string bytes_of(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The options with the last trade date filled in (0 means today's local date).
BarOptions resolved(BarOptions o) {
  if (o.last_trade_date == 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    o.last_trade_date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  }
  return o;
}

bool has_data(const BarOptions& o, int32_t date) {
  return date >= o.history_from && date <= o.last_trade_date && weekday(date);
}

void answer_ticks(const BarOptions& options, SimServer& server, Session& session, const Request& request) {
  const BarOptions o = resolved(options);
  tagReqMarketData req{};
  if (!vexo::read_record(request.body.data(), request.body.data() + request.body.size(), req)) return;
  const std::string code(vexo::text_field(req.code));
  const int32_t asked = req.date;
  const int32_t date = asked == 0 ? o.last_trade_date : asked;
  tagAnsMarketData ans{};
  ans.market = req.market;
  std::memcpy(ans.code, req.code, sizeof ans.code);
  ans.date = req.date;
  std::string items;
  const uint32_t from = req.sequence + 1;
  ans.first_sequence = from;
  if (req.market <= 1 && has_data(o, date)) {
    tagMARKETDATABase before = from > 1 ? generated_tick(code, date, static_cast<int32_t>(from - 1)) : tagMARKETDATABase{};
    for (int32_t n = static_cast<int32_t>(from); n <= kTicksPerDay; ++n) {
      const tagMARKETDATABase after = generated_tick(code, date, n);
      items += stock_change(req.market, before, after);
      before = after;
    }
  }
  ans.length = static_cast<uint32_t>(items.size());
  server.reply(session, request.command, bytes_of(ans) + items, request.reply_hwnd);
}

void answer_minutes(const BarOptions& options, SimServer& server, Session& session, const Request& request,
                    int32_t last_slot) {
  const BarOptions o = resolved(options);
  tagReqMinuteData req{};
  if (!vexo::read_record(request.body.data(), request.body.data() + request.body.size(), req)) return;
  const std::string code(vexo::text_field(req.code));
  const int32_t asked = req.date;
  const int32_t date = asked == 0 ? o.last_trade_date : asked;
  tagAnsMinuteData ans{};
  ans.market = req.market;
  std::memcpy(ans.code, req.code, sizeof ans.code);
  ans.date = req.date;
  ans.open_bar = req.reserved28[0];
  const int32_t first_slot = req.first_slot;
  ans.first_slot = first_slot < 0 ? 0 : first_slot;
  std::string items;
  const int32_t type = packing_type(o, req.market, code);
  if (req.market <= 1 && has_data(o, date)) {
    for (int32_t slot = ans.first_slot; slot < kMinuteSlots && slot <= last_slot; ++slot) {
      const tagMinuteDataBase bar = generated_minute(code, date, slot);
      char item[ZIP_MINUTE_ITEM_MAX];
      const int n = zip_minutedata(req.market, 0, type, slot, &bar, item);
      if (n > 0) items.append(item, static_cast<size_t>(n));
    }
  }
  ans.length = static_cast<uint32_t>(items.size());
  server.reply(session, request.command, bytes_of(ans) + items, request.reply_hwnd);
}

void answer_daily(const BarOptions& options, SimServer& server, Session& session, const Request& request) {
  const BarOptions o = resolved(options);
  tagReqHistorydata req{};
  if (!vexo::read_record(request.body.data(), request.body.data() + request.body.size(), req)) return;
  const std::string code(vexo::text_field(req.code));
  std::vector<tagHistoryData> bars;
  const int32_t asked_end = req.end_date;
  const int32_t end = asked_end == 0 ? o.last_trade_date : asked_end;
  if (req.market >= 0 && req.market <= 1) {
    const int32_t begin = req.begin_date;
    for (int32_t d = std::max(begin, o.history_from); d <= end; d = next_day(d)) {
      if (has_data(o, d)) bars.push_back(generated_daily(code, d));
    }
  }
  const int32_t type = packing_type(o, req.market, code);
  const size_t per = o.daily_part_bars > 0 ? static_cast<size_t>(o.daily_part_bars) : bars.size() + 1;
  size_t at = 0;
  do {
    const size_t n = std::min(per, bars.size() - at);
    std::string items(n * ZIP_HISDATA_RECORD_MAX + 1, '\0');
    items.resize(static_cast<size_t>(zip_hisdata(type, bars.data() + at, static_cast<int>(n), items.data())));
    tagAnsHistorydata ans{};
    ans.market = req.market;
    std::memcpy(ans.code, req.code, sizeof ans.code);
    ans.begin_date = bars.empty() ? 0 : static_cast<int32_t>(bars.front().date);
    ans.end_date = end;
    ans.more = at + n < bars.size() ? 1 : 0;
    ans.count = static_cast<int32_t>(n);
    ans.length = static_cast<uint32_t>(items.size());
    server.reply(session, request.command, bytes_of(ans) + items, request.reply_hwnd);
    at += n;
  } while (at < bars.size());
}

}  // namespace

tagMARKETDATABase generated_tick(const std::string& code, int32_t date, int32_t count) {
  tagMARKETDATABase t{};
  t.day_kind = 2;
  t.time = (9 * 3600 + 30 * 60) * 10 + (count - 1) * 30;
  t.pre_close = 1000 + seed(code);
  t.open = t.pre_close + 1;
  const auto last_of = [&](int32_t k) { return t.pre_close + (k * 7 + date % 13) % 21 - 10; };
  t.last = last_of(count);
  // The day's high and low so far, over the opening price and the last prices up to this tick.
  // The last prices repeat every three ticks: the first three hold every value there is.
  int32_t high = t.open, low = t.open;  // the record is packed: no references to its fields
  for (int32_t k = 1; k <= std::min(count, 3); ++k) {
    high = std::max(high, last_of(k));
    low = std::min(low, last_of(k));
  }
  t.high = high;
  t.low = low;
  t.volume = int64_t{count} * 100;
  t.amount = t.volume * t.last;
  return t;
}

namespace {

// A saw tooth around the reference, its phase set by the code so that two codes' lines differ.
int32_t generated_close(const std::string& code, int32_t date, int32_t slot) {
  return 1000 + seed(code) + (slot * 3 + date % 11 + seed(code) * 5) % 17 - 8;
}

}  // namespace

int32_t packing_type(const BarOptions& options, int32_t market, const std::string& code) {
  const auto listed = options.security_types.find({market, code});
  return listed != options.security_types.end() ? listed->second : 1;
}

tagMinuteDataBase generated_minute(const std::string& code, int32_t date, int32_t slot) {
  tagMinuteDataBase bar{};
  bar.day_kind = 2;
  bar.time = slot_time(slot);
  bar.ref_price = 1000 + seed(code);
  bar.close = generated_close(code, date, slot);
  bar.open = bar.ref_price;
  const int32_t open = bar.open, close = bar.close;
  bar.high = std::max(open, close) + 1;
  bar.low = std::min(open, close) - 1;
  bar.volume = 100 + slot;
  bar.amount = bar.volume * bar.close;
  // The day's average price so far (amount over volume of slots 0 to `slot`), in tenths.
  int64_t amount = 0;
  int64_t volume = 0;
  for (int32_t s = 0; s <= slot; ++s) {
    amount += int64_t{100 + s} * generated_close(code, date, s);
    volume += 100 + s;
  }
  // Slots before the first (tests ask for them to build malformed answers) have no volume yet.
  bar.average = volume > 0 ? static_cast<int32_t>(amount * 10 / volume) : bar.close * 10;
  return bar;
}

tagHistoryData generated_daily(const std::string& code, int32_t date) {
  tagHistoryData bar{};
  bar.date = static_cast<uint32_t>(date);
  bar.pre_close = 1000 + seed(code);
  bar.close = bar.pre_close + date % 19 - 9;
  bar.open = bar.pre_close;
  const int32_t open = bar.open, close = bar.close;
  bar.high = std::max(open, close) + 2;
  bar.low = std::min(open, close) - 2;
  bar.volume = 10000 + date % 1000;
  bar.amount = bar.volume * bar.close;
  return bar;
}

void answer_minute_request(const BarOptions& options, SimServer& server, Session& session, const Request& request,
                           int32_t last_slot) {
  answer_minutes(options, server, session, request, last_slot);
}

void add_bar_handlers(SimServer& server, const BarOptions& options) {
  for (uint32_t command : {cmd_marketdata, cmd_marketdata_collecter, cmd_marketdata_processor}) {
    server.add_handler(command, [options](SimServer& s, Session& session, const Request& r) {
      answer_ticks(options, s, session, r);
    });
  }
  for (uint32_t command : {cmd_minutedata, cmd_minutedata_collecter, cmd_minutedata_processor}) {
    server.add_handler(command, [options](SimServer& s, Session& session, const Request& r) {
      answer_minutes(options, s, session, r, kMinuteSlots - 1);
    });
  }
  // Daily bars for the windows, the collectors, the data processor and the quote store's daily
  // price by trade date (0x20036, the same request record).
  for (uint32_t command : std::initializer_list<uint32_t>{cmd_historydata, cmd_historydata_collecter,
                                                         cmd_historydata_processor, cmd_historydata_bydate}) {
    server.add_handler(command, [options](SimServer& s, Session& session, const Request& r) {
      answer_daily(options, s, session, r);
    });
  }
}

}  // namespace sim
