// Small helpers of the data processor's files (not exported): the key prefix and queue kind of a
// request's frequency, the names of a code list, and the instrument behind a name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/quote_condition.h"
#include "platform/text/text.h"
#include "shared/market_records.h"
#include "shared/record_io.h"

namespace vexo::dataengine {

// A daily bar's position: its date, day kind DAY_KIND_DAILY and the last tenth of a second of
// the day (23:59:59.9), so that it sorts after every intraday record of its date.
inline constexpr int32_t kDailyTime = 863999;

// "tick_" for frequency 0, "daily_" for 100, "minute_" for every other value.
inline const char* key_prefix_of_frequency(int32_t frequency) {
  return frequency == 0 ? "tick_" : frequency == 100 ? "daily_" : "minute_";
}

// Queue element kind of a frequency: 0 ticks, 2 daily bars, 1 minutes.
inline int32_t kind_of_frequency(int32_t frequency) {
  return frequency == 0 ? 0 : frequency == 100 ? 2 : 1;
}

// The distinct names of a comma-separated code list field (read up to its terminator or end).
template <std::size_t N>
std::vector<std::string> split_names(const char (&codes)[N]) {
  std::string list(vexo::text_field(codes));
  std::vector<std::string> names;
  vexoGetStockNameFromCode(names, list.data());
  return names;
}

// The instrument of a prefixed name (SH600000, GBK), the name widened to at most 20 characters.
inline bool resolve_name(std::string_view name, tagStockBaseIndex& out) {
  if (name.empty()) return false;
  // Codes are ASCII, for which GBK and the wide form agree byte for byte: the lookup by name is
  // done here without the two conversions vexoGetStockByName makes (it is on every record's
  // path).
  constexpr std::size_t kNameBytes = 20;
  if (name.size() <= kNameBytes &&
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    char16_t wide[kNameBytes];
    std::copy(name.begin(), name.end(), wide);
    const int32_t market = vexo::market_from_prefix(std::u16string_view(wide, name.size()));
    if (market < 0 || _dataQuote == nullptr || name.size() <= 2) return false;
    char code[kNameBytes + 1] = {};
    std::copy(name.begin() + 2, name.end(), code);
    return _dataQuote->GetIndexAnsi(market, code, out) == 1;
  }
  const auto wide = vexo::gbk_to_u16(name);
  if (!wide || wide->empty()) return false;
  return vexoGetStockByName(std::u16string_view(*wide).substr(0, 20), out) == 1;
}

// The canonical name of an instrument: its market's prefix and its code (SH600000), or empty
// for a market without a prefix.
inline std::string instrument_name(const tagStockBaseIndex& instrument) {
  const std::u16string_view prefix = vexo::market_prefix(instrument.market());
  if (prefix.empty()) return {};
  std::string name(prefix.begin(), prefix.end());
  name.append(vexo::text_field(instrument.code));
  return name;
}

}  // namespace vexo::dataengine
