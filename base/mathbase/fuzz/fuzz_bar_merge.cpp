// Fuzz target: snapshots and bars from arbitrary bytes through the snapshot merge, the minute
// and daily period conversions and the session lookups. Nothing may read or write outside the
// arrays it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/mathbase/daily_convert.h"
#include "base/mathbase/market_session.h"
#include "base/mathbase/minute_convert.h"
#include "base/mathbase/snapshot_merge.h"
#include "shared/record_io.h"

namespace {

// The first nine periods have bucket tables. 7 has none, so it drives convert_minute_frequency
// into its early return of 0.
constexpr uint32_t kPeriods[] = {3, 5, 10, 15, 30, 60, 120, 180, 240, 7};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Eight header bytes pick the parameters; this check keeps data[0] to data[7] and the pointer
  // data + 8 in range.
  if (size < 8) return 0;
  const uint8_t kind = data[0] % 3;
  // Codes 9 to 17 have no sessions or minute tables and reach the rejection paths.
  const uint8_t market = data[1] % 18;
  const bool auction = data[2] & 1;
  // 0 turns the seconds rule off; 60 is above any second, so it never moves a slot.
  const int32_t threshold = data[3] % 61;
  // Can be 0: bytes 6 and 64 give 1600, which wraps to an empty array.
  const uint32_t capacity = (uint32_t{data[4]} << 8 | data[5]) % 1600;
  const uint32_t period = kPeriods[data[6] % 10];
  const int32_t dailyPeriod = (data[7] & 1) ? 7 : 30;
  const uint8_t* rest = data + 8;
  const uint8_t* end = data + size;

  tagStockBaseIndex instrument;
  std::memset(&instrument, 0, sizeof instrument);
  instrument.key = market | (static_cast<uint64_t>(data[2] >> 1) << 55);
  instrument.pre_settle = data[3];

  tagMARKETDATABase snapshot;
  std::memset(&snapshot, 0, sizeof snapshot);
  if (vexo::read_record(rest, end, snapshot)) rest += sizeof snapshot;

  // Full bars are the widest records; compact arrays use fewer bytes per slot.
  std::vector<tagMinuteDataBase> bars(capacity);
  bool complete = false;
  merge_minute_data_from_market(kind, auction, bars.data(), capacity, &snapshot, &instrument,
                                threshold, 59, &complete);
  // Read as tenths, 600 is one minute; the second merge works on the array the first one left.
  snapshot.time += 600;
  merge_minute_data_from_market(kind, auction, bars.data(), capacity, &snapshot, &instrument,
                                threshold, 59, &complete);

  get_minute_index_from_timestamp(auction, market, snapshot.time, threshold, 59, data[3] % 3);
  // Here the same number is read as HHMMSSt, not as tenths.
  check_valid_tradetime_from_market(market, snapshot.time);

  std::vector<tagMinuteDataBase> minutes;
  tagMinuteDataBase minute;
  while (vexo::read_record(rest, end, minute)) {
    minutes.push_back(minute);
    rest += sizeof minute;
  }
  // At most 63 slots, so longer inputs can fill the output and stop the conversion early.
  std::vector<tagMinuteDataBase> converted(capacity % 64);
  uint32_t count = 0;
  bool first = data[2] & 2;
  convert_minute_frequency(market, period, minutes.data(), static_cast<int32_t>(minutes.size()),
                           converted.data(), static_cast<uint32_t>(converted.size()), &count,
                           &first, data[7] & 2);

  std::vector<tagHistoryData> days;
  // Starts again at data + 8, so the daily records reuse the bytes already read as snapshot and
  // minute bars.
  for (const uint8_t* p = data + 8; p + sizeof(tagHistoryData) <= end;
       p += sizeof(tagHistoryData)) {
    tagHistoryData day;
    std::memcpy(&day, p, sizeof day);
    days.push_back(day);
  }
  std::vector<tagHistoryData> periods(capacity % 32);
  convert_daily_frequency(dailyPeriod, days.data(), static_cast<uint32_t>(days.size()),
                          periods.data(), static_cast<uint32_t>(periods.size()), &count);
  return 0;
}
