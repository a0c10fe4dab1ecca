// Records of the history chart's strategy data bridge and outside indicators: the bar records
// handed to the engine's callback (pool blocks the callee releases), the outside-indicator
// record, the value lines of an indicator, the sign records and the saved-drawing bookkeeping.
//
// Ownership: a posted bar record belongs to the callback's callee from the call on. The value
// lines own their arrays. Everything else is a plain value kept by the chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/windowbase/minute/strategy_records.h"

struct tagDrawGDI;

#pragma pack(push, 1)
// One shown minute bar as the engine receives it (kind 1), 213 bytes. Prices in units.
struct tagHisMinuteRecord {
  char name[100];        // 0: indicator name, zero-terminated
  char symbol[20];       // 100: market prefix and code ("SH600000"), zero-terminated
  int32_t date;          // 120
  int32_t zero;          // 124
  int32_t time;          // 128: the bar's time field x 10 + 9
  double refPrice;       // 132
  double open;           // 140
  double high;           // 148
  double low;            // 156
  double close;          // 164
  double avgPrice;       // 172: the bar's average (one decimal more than its prices)
  int64_t volume;        // 180
  int64_t totalAmount;   // 188
  int64_t totalVolume;   // 196
  int64_t amount;        // 204
  uint8_t flag;          // 212: the bar's status byte
};

// One shown daily bar as the engine receives it (kind 2), 189 bytes.
struct tagHisDailyRecord {
  char name[100];        // 0
  char symbol[20];       // 100
  int32_t date;          // 120
  double preClose;       // 124
  double open;           // 132
  double high;           // 140
  double low;            // 148
  double close;          // 156
  double extraPrice;     // 164: the bar's further price
  int64_t volume;        // 172
  int64_t amount;        // 180
  uint8_t flag;          // 188
};

// One sign of the sign list that AddSign turns into a mark of the main pane.
struct tagSignRecord {
  int32_t date;          // 0: YYYYMMDD
  int32_t time;          // 4: HHMMSS
  char symbol[20];       // 8: market prefix and code, zero-terminated
  uint8_t type;          // 28: kind of mark
  char text[250];        // 29: GBK text of the mark
};
#pragma pack(pop)

static_assert(sizeof(tagHisMinuteRecord) == 213);
static_assert(offsetof(tagHisMinuteRecord, time) == 128);
static_assert(offsetof(tagHisMinuteRecord, avgPrice) == 172);
static_assert(offsetof(tagHisMinuteRecord, flag) == 212);
static_assert(sizeof(tagHisDailyRecord) == 189);
static_assert(offsetof(tagHisDailyRecord, extraPrice) == 164);
static_assert(offsetof(tagHisDailyRecord, flag) == 188);
static_assert(sizeof(tagStrategyValueProp) == 30);

namespace vexo::history {

inline constexpr int kMaxOutsideLines = 15;
inline constexpr int kMinuteRecordKind = 1;
inline constexpr int kDailyRecordKind = 2;

// The engine's callback: context, indicator name, kind (1 minute, 2 daily), the record block's
// address and the flag 1. The callee owns the block (vexo_memory_release). Its result is ignored.
using BridgeCallback = int32_t (*)(void* context, const char* name, uint32_t kind, intptr_t record, int32_t flag);

// An outside indicator of the chart (m_indicators).
struct OutsideIndicator {
  tagStrategyValueProp props[kMaxOutsideLines] = {};
  uint32_t propCount = 0;        // declared lines, at most 15
  int32_t priceIndex = 0;        // the answer value that prices the signal points
  int32_t pane = 0;              // the pane that shows it
  uint8_t active = 0;            // 1 while answers are taken
  uint8_t awaitingAnswers = 0;   // 1 from a history posting's start until all its records are answered
};

// The value lines of an outside indicator (m_strategyLines): line k holds its value per shown
// bar (minute capacity); absent lines are null.
struct StrategyLines {
  std::unique_ptr<double[]> lines[kMaxOutsideLines];
  int32_t count = 0;
};

// A drawing whose anchors lie on bars the shown series does not hold: the stored date and time
// of each such anchor, written back as long as the anchor stays where the reader placed it.
struct KeptAnchors {
  const tagDrawGDI* record = nullptr;
  bool missing[3] = {};
  double x[3] = {};
  int32_t date[3] = {};
  int32_t time[3] = {};
};

// What the drawing list was last read from or saved as: the file and period it belongs to and a
// copy of the saved fields of each drawing, so a change the pane made is seen before a reload.
struct PaintState {
  std::u16string file;
  int32_t period = -1;
  std::vector<std::vector<uint8_t>> saved;
  std::vector<KeptAnchors> kept;
};

// The saved fields of a drawing as bytes: type, period, pen, anchors and text.
std::vector<uint8_t> drawing_fingerprint(const tagDrawGDI& drawing);

}  // namespace vexo::history
