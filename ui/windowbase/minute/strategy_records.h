// The records of the strategy chart: the result row a strategy engine hands the chart (and the
// record of its block files "<folder>\<n>.cache"), the description of one output value, the
// statistics records filled into the embedder's vectors, the drawdown figure, and the fixed
// colour and pane-layout tables.
//
// All records are packed and little-endian; their layout is a file and embedder format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/dc.h"

#pragma pack(push, 1)
// One result row of a strategy run. 181 bytes.
struct tagStrategyInfo {
  int32_t date;          // 0: YYYYMMDD
  int32_t time;          // 4: HHMMSS x 10 + tenths of a second (930155 is 09:30:15.5)
  int32_t kind;          // 8: 0 tick, 1 minute, 2 daily
  double dayMoney;       // 12: the money the day statistics accumulate
  double fund;           // 20: the account fund (fund line, CSV column, default signal price)
  uint8_t engine[32];    // 28: engine data, kept unchanged
  double values[15];     // 60: the run's output values
  uint8_t engineTail;    // 180: engine data, kept unchanged
};

// How one output value is shown. 30 bytes.
struct tagStrategyValueProp {
  char name[10];         // 0: GBK text, zero-terminated within the field
  int32_t visible;       // 10: initial shown flag of the line
  int32_t decimals;      // 14: digits after the point in the header text (1 .. 9)
  int32_t pane;          // 18: pane 0 .. 6
  int32_t style;         // 22: 0 line, 1 draw type 1, 2 bars from zero, 3 candle group, 4 order group
  COLORREF colour;       // 26: 0 = the line colour table's entry
};

// Day statistics: where each day's money began and ended. 20 bytes.
struct day_stock_money {
  int32_t date;          // 0
  double beginMoney;     // 4
  double endMoney;       // 12
};

// One bar of the money chart. 12 bytes.
struct pillor_stock_money {
  int32_t date;          // 0
  double money;          // 4
};

// Daily performance: begin money from the day money, end money from the fund. 56 bytes.
struct daily_proformance {
  int32_t date;          // 0
  double beginMoney;     // 4
  double endMoney;       // 12
  double profit;         // 20: end - begin
  uint8_t reserved[28];  // 28: zero
};
#pragma pack(pop)

// The fund's largest fall from its running peak: in money and as a fraction of that peak.
struct tagDrawdownInfo {
  double money = 0.0;
  double percent = 0.0;
};

static_assert(sizeof(tagStrategyInfo) == 181);
static_assert(offsetof(tagStrategyInfo, kind) == 8);
static_assert(offsetof(tagStrategyInfo, dayMoney) == 12);
static_assert(offsetof(tagStrategyInfo, fund) == 20);
static_assert(offsetof(tagStrategyInfo, engine) == 28);
static_assert(offsetof(tagStrategyInfo, values) == 60);
static_assert(offsetof(tagStrategyInfo, engineTail) == 180);
static_assert(sizeof(tagStrategyValueProp) == 30);
static_assert(offsetof(tagStrategyValueProp, visible) == 10);
static_assert(offsetof(tagStrategyValueProp, decimals) == 14);
static_assert(offsetof(tagStrategyValueProp, pane) == 18);
static_assert(offsetof(tagStrategyValueProp, style) == 22);
static_assert(offsetof(tagStrategyValueProp, colour) == 26);
static_assert(sizeof(day_stock_money) == 20);
static_assert(sizeof(pillor_stock_money) == 12);
static_assert(sizeof(daily_proformance) == 56);
static_assert(offsetof(daily_proformance, profit) == 20);

namespace strategy {

inline constexpr int kPanes = 7;
inline constexpr int kMaxValues = 15;
inline constexpr int kMaxBars = 2000;          // bars of one visible window; candle and order buffers
inline constexpr int kCandleBytes = 32;
inline constexpr int kOrderBytes = 62;
inline constexpr int kAxisStrip = 26;          // pixels above the panes

// Line colour table: entry 0 is the fund line's default; value property v takes entry v + 1.
inline constexpr COLORREF kLineColors[11] = {0xE6B936, 0xE1E1E1, 0x351AA1, 0x29A846, 0x035200, 0x2849D6,
                                            0x97C390, 0x65C252, 0x57CDCF, 0x65AC6B, 0xD7A25A};

// The colour of table entry `index`; indices past the table wrap around it.
inline COLORREF line_color(int index) { return kLineColors[(index < 0 ? 0 : index) % 11]; }

// Cumulative bottom edge of each pane in percent, by pane count (row count - 1).
inline constexpr int32_t kPaneLayout[kPanes][kPanes] = {
    {100, 0, 0, 0, 0, 0, 0},          {70, 100, 0, 0, 0, 0, 0},         {60, 80, 100, 0, 0, 0, 0},
    {50, 70, 85, 100, 0, 0, 0},       {40, 55, 70, 85, 100, 0, 0},      {35, 50, 64, 78, 90, 100, 0},
    {28, 40, 52, 64, 76, 88, 100}};

}  // namespace strategy
