// vexoQuoteData: the per-market trade calendar and the calendar-day arithmetic.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/quote_store.h"
#include "shared/civil_date.h"

using vexo::datacache::MarketSlot;

namespace {

// The day count of a real date YYYYMMDD from 1900 to 9999, or false.
bool date_to_days(int32_t date, int64_t& days) {
  const int32_t y = date / 10000;
  const int32_t m = date / 100 % 100;
  const int32_t d = date % 100;
  static constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  if (d > kMonthDays[m - 1] + (m == 2 && vexo::is_leap_year(y) ? 1 : 0)) return false;
  days = vexo::days_from_civil(y, m, d);
  return true;
}

// The calendar of a market: its dates and count (an empty calendar for a market outside 0..29).
struct Calendar {
  const int32_t* dates = nullptr;
  int32_t count = 0;
  int32_t first() const { return dates[0]; }
  int32_t last() const { return dates[count - 1]; }
};

Calendar calendar_of(vexoQuoteData::Store& store, int32_t market) {
  const MarketSlot* slot = store.market(market);
  if (slot == nullptr) return {};
  return Calendar{slot->calendar.data(), slot->calendar_count};
}

// Require: count > 0 and first() <= date <= last(). The index of the latest day at or before
// the date.
int32_t index_at_or_before(const Calendar& c, int32_t date) {
  return static_cast<int32_t>(std::upper_bound(c.dates, c.dates + c.count, date) - c.dates) - 1;
}

int32_t clamp_index(const Calendar& c, int64_t i) {
  return static_cast<int32_t>(std::clamp<int64_t>(i, 0, c.count - 1));
}

}  // namespace

void vexoQuoteData::AddTradeDate(int32_t market, int32_t count, const int32_t* dates) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr) return;
  std::vector<int32_t> sorted;
  if (dates != nullptr && count > 0) sorted.assign(dates, dates + count);
  sorted.erase(std::remove_if(sorted.begin(), sorted.end(), [](int32_t d) { return d <= 0; }), sorted.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.size() > static_cast<std::size_t>(vexo::kMaxTradeDates)) {
    write_log(u"AddTradeDate: market %d, %d dates, the earliest %d left out", market,
              static_cast<int32_t>(sorted.size()), static_cast<int32_t>(sorted.size()) - vexo::kMaxTradeDates);
    sorted.erase(sorted.begin(), sorted.end() - vexo::kMaxTradeDates);
  }
  slot->calendar.fill(0);
  std::copy(sorted.begin(), sorted.end(), slot->calendar.begin());
  slot->calendar_count = static_cast<int32_t>(sorted.size());
}

int32_t vexoQuoteData::BinSearch(int32_t market, int32_t date, int32_t mode) {
  const Calendar c = calendar_of(*m_store, market);
  if (c.count == 0) return -1;
  if (date < c.first() || date > c.last()) return -2;
  int32_t low = 0;
  int32_t high = c.count - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    if (c.dates[middle] == date) return middle;
    if (c.dates[middle] > date) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  if (mode == 1) return std::min(low, c.count - 1);
  if (mode == 0) return std::max(high, 0);
  return -1;
}

int32_t vexoQuoteData::GetLatestTradeDate(int32_t market, int32_t date, int32_t& out, int32_t mode) {
  const int32_t i = BinSearch(market, date, mode);
  if (i < 0) return 0;
  out = calendar_of(*m_store, market).dates[i];
  return 1;
}

// Both walks count from the nearest trading day on the near side of the date; when the date is
// no trading day, that day is the first step. Dates beyond either end of the calendar lie one
// step outside it, and results are clamped to its first and last day.
void vexoQuoteData::GetPreTradeDate(int32_t market, int32_t date, int32_t& out, int32_t n) {
  const Calendar c = calendar_of(*m_store, market);
  if (c.count == 0) {
    out = 0;
    return;
  }
  int64_t i;         // the latest trading day at or before the date (-1: none)
  bool trades = false;
  if (date < c.first()) {
    i = -1;
  } else if (date > c.last()) {
    i = c.count - 1;
  } else {
    i = index_at_or_before(c, date);
    trades = c.dates[i] == date;
  }
  const int64_t steps = trades ? n : std::max<int64_t>(int64_t{n} - 1, 0);
  out = c.dates[clamp_index(c, i - steps)];
}

void vexoQuoteData::GetNextTradeDate(int32_t market, int32_t date, int32_t& out, int32_t n) {
  const Calendar c = calendar_of(*m_store, market);
  if (c.count == 0) {
    out = 0;
    return;
  }
  int64_t i;         // the earliest trading day at or after the date (count: none)
  bool trades = false;
  if (date < c.first()) {
    i = 0;
  } else if (date > c.last()) {
    i = c.count;
  } else {
    const int32_t before = index_at_or_before(c, date);
    trades = c.dates[before] == date;
    i = trades ? before : before + 1;
  }
  const int64_t steps = trades ? n : std::max<int64_t>(int64_t{n} - 1, 0);
  out = c.dates[clamp_index(c, i + steps)];
}

int32_t vexoQuoteData::GetNumBetweenDate(int32_t market, int32_t from, int32_t to, int32_t& out,
                                         int32_t mode) {
  const int32_t a = BinSearch(market, from, -1);
  const int32_t b = BinSearch(market, to, 1);
  if (a < 0 || b < 0) return 0;
  const int32_t d = std::abs(b - a);
  switch (mode) {
    case 0:
      out = d + 1;
      return 1;
    case 1:
      out = d;
      return 1;
    case 2: {
      int64_t first = 0;
      int64_t second = 0;
      if (!date_to_days(from, first) || !date_to_days(to, second)) return 0;
      const int64_t apart = first > second ? first - second : second - first;
      out = static_cast<int32_t>(std::max<int64_t>(apart - 1, 0));
      return 1;
    }
    default:
      return 0;
  }
}

void vexoQuoteData::GetTradeDate(int32_t market, int32_t from, int32_t to, int32_t* out, int32_t capacity,
                                 int32_t& count, int32_t with_end) {
  count = 0;
  const Calendar c = calendar_of(*m_store, market);
  if (c.count == 0 || out == nullptr || capacity <= 0) return;
  if (from > to || from > c.last() || to < c.first()) return;
  // The first day at or after `from` and the last day at or before `to`.
  const int32_t start = from <= c.first() ? 0 : index_at_or_before(c, from - 1) + 1;
  const int32_t end = to >= c.last() ? c.count - 1 : index_at_or_before(c, to);
  for (int32_t i = start; i < end && count < capacity; ++i) out[count++] = c.dates[i];
  if (with_end != 0 && start <= end && count < capacity) out[count++] = c.dates[end];
}

int32_t vexoQuoteData::getPreNaturalDay(int32_t date, int32_t n) {
  if (date == 0) return 19800101;
  int64_t days = 0;
  if (!date_to_days(date, days)) return 0;
  const int64_t result = vexo::civil_from_days(days - n);
  if (result < 10000 || result > 99991231) return 0;
  return static_cast<int32_t>(result);
}

bool vexoQuoteData::CheckTradingDate(int32_t, int32_t) { return false; }

int32_t vexoQuoteData::GetTradeDaysByLongSymbol(std::u16string_view, int32_t, int32_t) { return -1; }

int32_t vexoQuoteData::GetFirstDateByLongSymbol(std::u16string_view) { return 19900102; }

int32_t vexoQuoteData::GetLastDateByLongSymbol(std::u16string_view) { return -1; }

double vexoQuoteData::GetPriceReturnByLongSymbol(std::u16string_view, int32_t) { return vexo::kInvalidValue; }
