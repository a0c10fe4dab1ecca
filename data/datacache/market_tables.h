// The two constant market tables of the cache library, indexed by enMarketID (0 to 16) and shared
// with the data engine and the window library: the two-letter prefix of each market and the
// number of one-minute bars in its trading day.
//
// The prefix names the folders and files of the bar files and heads long instrument names such
// as SH600000. The minutes per day size every per-instrument day of minute bars. Market slots
// 17 to 29 of the quote store have neither: callers ask market_prefix / market_minutes_per_day,
// which answer "none" for them instead of reading past the tables.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/export.h"
#include "shared/market_records.h"

// Two letters and a terminating zero per market.
VEXO_EXPORT extern const char16_t _marketPrefix[vexo::kMarketCount][3];
VEXO_EXPORT extern const int32_t _marketMinutesPerDay[vexo::kMarketCount];

namespace vexo {

// The prefix of a market 0..16 ("SH"), or an empty view for any other number.
inline std::u16string_view market_prefix(int32_t market) {
  if (market < 0 || market >= kMarketCount) return {};
  return std::u16string_view(_marketPrefix[market], 2);
}

// The minute bars of a trading day of a market 0..16, or 0 for any other number.
inline int32_t market_minutes_per_day(int32_t market) {
  if (market < 0 || market >= kMarketCount) return 0;
  return _marketMinutesPerDay[market];
}

// The market 0..16 whose prefix is the first two characters of `name`, or -1 (also for a name
// shorter than two characters). Letters are compared exactly, as the prefixes are written.
inline int32_t market_from_prefix(std::u16string_view name) {
  if (name.size() < 2) return -1;
  for (int32_t market = 0; market < kMarketCount; ++market) {
    if (name[0] == _marketPrefix[market][0] && name[1] == _marketPrefix[market][1]) return market;
  }
  return -1;
}

}  // namespace vexo
