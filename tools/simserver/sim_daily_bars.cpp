#include "tools/simserver/sim_daily_bars.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "data/datacache/history_records.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace sim {

namespace {

// 0 Sunday .. 6 Saturday of a YYYYMMDD date (Sakamoto's method).
int weekday(uint32_t date) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = static_cast<int>(date / 10000);
  const int m = static_cast<int>(date / 100 % 100);
  const int d = static_cast<int>(date % 100);
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

uint32_t next_day(uint32_t date) {
  std::tm t{};
  t.tm_year = static_cast<int>(date / 10000) - 1900;
  t.tm_mon = static_cast<int>(date / 100 % 100) - 1;
  t.tm_mday = static_cast<int>(date % 100) + 1;
  t.tm_hour = 12;
  timegm(&t);  // normalises the day after the end of a month
  return static_cast<uint32_t>((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
}

uint32_t code_hash(int32_t market, const std::string& code) {
  uint32_t h = 2166136261u ^ static_cast<uint32_t>(market);
  for (unsigned char c : code) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

int daily_security_type(int32_t market) { return market == MARKET_SH || market == MARKET_SZ ? 0 : 5; }

tagHistoryData daily_bar(int32_t market, const std::string& code, uint32_t date) {
  const uint32_t seed = code_hash(market, code);
  const uint32_t wave = (seed ^ (date * 2654435761u)) >> 8;
  const int32_t base = 500 + static_cast<int32_t>(seed % 4000);  // 5.00 .. 44.99
  const int32_t close = base + static_cast<int32_t>(wave % 200) - 100;
  tagHistoryData bar;
  std::memset(&bar, 0, sizeof bar);
  bar.date = date;
  bar.pre_close = close - 3;
  bar.open = close - 5;
  bar.high = close + 12;
  bar.low = close - 11;
  bar.close = close;
  bar.volume = 100000 + static_cast<int64_t>(wave % 900000);
  bar.amount = bar.volume * close;
  if (daily_security_type(market) >= 5) {
    bar.pre_settle = close - 2;
    bar.settle = close + 1;
    bar.pre_open_interest = 5000;
    bar.future.open_interest = 5100;
  }
  return bar;
}

std::vector<uint32_t> daily_dates(uint32_t from, uint32_t to, uint32_t last_date) {
  std::vector<uint32_t> dates;
  if (from < kFirstDailyDate) from = kFirstDailyDate;
  if (to == 0 || to > last_date) to = last_date;
  for (uint32_t date = from; date <= to; date = next_day(date)) {
    const int day = weekday(date);
    if (day != 0 && day != 6) dates.push_back(date);
  }
  return dates;
}

std::vector<std::string> daily_answer(const std::string& request, uint32_t last_date) {
  tagReqHistorydata ask;
  if (!vexo::read_record(request.data(), request.data() + request.size(), ask)) return {};
  const std::string code(vexo::text_field(ask.code));
  if (code.empty()) return {};
  const int32_t market = ask.market;
  const std::vector<uint32_t> dates =
      daily_dates(static_cast<uint32_t>(std::max(ask.begin_date, 0)),
                  static_cast<uint32_t>(std::max(ask.end_date, 0)), last_date);
  const int type = daily_security_type(market);

  std::vector<std::string> parts;
  std::size_t at = 0;
  do {
    const std::size_t count = std::min<std::size_t>(kDailyBarsPerPart, dates.size() - at);
    std::vector<tagHistoryData> bars;
    for (std::size_t i = 0; i < count; ++i) bars.push_back(daily_bar(market, code, dates[at + i]));
    std::string packed(count * ZIP_HISDATA_RECORD_MAX, '\0');
    const int length = count == 0 ? 0 : zip_hisdata(type, bars.data(), static_cast<int>(count), packed.data());
    packed.resize(static_cast<std::size_t>(length));

    tagAnsHistorydata head;
    std::memset(&head, 0, sizeof head);
    head.market = market;
    vexo::set_text_field(head.code, code);
    head.begin_date = count == 0 ? 0 : static_cast<int32_t>(dates[at]);
    head.end_date = count == 0 ? 0 : static_cast<int32_t>(dates[at + count - 1]);
    head.more = at + count < dates.size() ? 1 : 0;
    head.count = static_cast<int32_t>(count);
    head.length = static_cast<uint32_t>(packed.size());
    std::string part(reinterpret_cast<const char*>(&head), sizeof head);
    part += packed;
    parts.push_back(std::move(part));
    at += count;
  } while (at < dates.size());
  return parts;
}

void add_daily_handlers(SimServer& server, uint32_t last_date) {
  server.add_handler(cmd_historydata_bydate, [last_date](SimServer& s, Session& session, const Request& request) {
    for (const std::string& part : daily_answer(request.body, last_date)) {
      s.reply(session, cmd_historydata_bydate, part, request.reply_hwnd);
    }
  });
}

}  // namespace sim
