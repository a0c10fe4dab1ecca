// What the collectors find in the bar files and in their request bodies (not exported).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/dataengine/quote_cache_file.h"

namespace vexo::dataengine {

// The instrument code and dates a request body carries, for the log lines.
struct RequestSummary {
  std::u16string code;
  int32_t date = 0;      // trade date, or the daily begin date
  int32_t end_date = 0;  // daily end date
};
RequestSummary summarize_request(uint32_t command, const void* body, int32_t length);

// The daily file of a joined name: whether bars after its last one are wanted up to `to_date`
// (0: the market's last trade date). Creates the daily folder; takes the daily lock.
struct DailyState {
  bool valid = false;     // the name can name a file
  bool needed = false;    // the last bar is before the target
  uint32_t last_bar = 0;  // date of the last bar, 0 when none
};
DailyState daily_state(const std::u16string& name, int32_t market, int32_t to_date);

// True when the past tick or minute file of the name and date does not exist or is empty (or the
// name cannot name a file). Takes no lock.
bool day_file_missing(BarKind kind, const std::u16string& name, int32_t date);

// The trade dates of the market from `from` to `to`, `to` included when with_end.
std::vector<int32_t> trade_dates(int32_t market, int32_t from, int32_t to, bool with_end);

}  // namespace vexo::dataengine
