// tagPreiodCountInfo: the summary of a range of the history chart's shown bars that
// vexoHistoryChart::Period_Count fills (the ends' dates and times, bar count, reference and last
// close, extremes, totals, average price, change, change ratio and amplitude). Prices are in the
// bars' integer scale (currency units x 10^decimals) held as doubles; ratios are fractions.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct tagPreiodCountInfo {
  int32_t isMinute;    // 0: 1 for a minute series
  int32_t startDate;   // 4: YYYYMMDD of the first bar
  int32_t endDate;     // 8
  int32_t startTime;   // 12: minute series: tenths of a second since midnight; daily 0
  int32_t endTime;     // 16
  int32_t barCount;    // 20
  double refClose;     // 24: close before the first bar; the first bar's own at bar 0
  double lastClose;    // 32
  double highest;      // 40
  double lowest;       // 48
  double avgPrice;     // 56: amount / volume x 10^decimals; 0 without volume
  double change;       // 64
  double changeRatio;  // 72: change / refClose; 0 without a reference
  double amplitude;    // 80: (highest - lowest) / lowest; 0 without a lowest price
  int64_t volume;      // 88
  int64_t amount;      // 96
  int32_t decimals;    // 104
};
#pragma pack(pop)

static_assert(sizeof(tagPreiodCountInfo) == 108);
static_assert(offsetof(tagPreiodCountInfo, refClose) == 24);
static_assert(offsetof(tagPreiodCountInfo, volume) == 88);
static_assert(offsetof(tagPreiodCountInfo, decimals) == 104);
