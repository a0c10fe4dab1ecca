// The record filter of the bar files' callers (vexoCondition, also embedded in the data
// processor's subscription record) and two small text helpers of code lists.
//
// A condition has three terms; a term names a value of the record (nField) and a comparison
// (nOperator) against one or two bounds. Any thread may call these; they touch only their
// arguments and, for the price divisor, the cache's code list (vexoGetStockByName).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/export.h"
#include "shared/market_records.h"

// nField values; any other value switches the term off.
enum vexoConditionField : int32_t {
  CONDITION_PRICE = 1,         // the price / 10^decimals
  CONDITION_VWAP = 2,          // the average price
  CONDITION_VOLUME = 3,
  CONDITION_VALUE = 4,         // the amount
  CONDITION_PRICE_RETURN = 5,  // (price - reference price) / reference price
};

// nOperator values; any other value makes the term false.
//   1 value >= b1, 2 value > b1, 3 value <= b1, 4 value < b1, 5 value == b1,
//   6 the smaller bound < value < the larger bound.

#pragma pack(push, 1)
struct vexoConditionTerm {
  int32_t nField;     // 0
  int32_t nOperator;  // 4
  double dBound1;     // 8
  double dBound2;     // 16
};

// 76 bytes.
struct vexoCondition {
  vexoConditionTerm term[3];  // 0, 24, 48
  int32_t bMatchAll;          // 72: not 0: every active term must hold; 0: one suffices
};
#pragma pack(pop)
static_assert(sizeof(vexoConditionTerm) == 24);
static_assert(sizeof(vexoCondition) == 76);
static_assert(offsetof(vexoCondition, bMatchAll) == 72);

// 1 when the value satisfies the operator (table above), else 0; a value that is not a number
// satisfies nothing.
VEXO_EXPORT int CompareConditionValue(double value, int op, double bound1, double bound2);

// 1 when the record satisfies the condition, else 0. `name` is the joined name (SH600000, GBK)
// that gives the price decimals. With bMatchAll, every active term must hold; without, one
// active term suffices; a condition without an active term gives 0. A reference price of 0 makes
// the price return not a number (the term is false), as does an average over a volume of 0.
VEXO_EXPORT int vexoFilterCondition(vexoCondition* condition, tagMARKETDATABase* record, char* name);
VEXO_EXPORT int vexoFilterCondition(vexoCondition* condition, tagMinuteDataBase* record, char* name);
VEXO_EXPORT int vexoFilterCondition(vexoCondition* condition, tagHistoryData* record, char* name);

// Removes every blank (0x20) of the text in place; returns the text.
VEXO_EXPORT char* vexoTrimSpan(char* text);

// Splits a comma-separated list into names with blanks removed, each name once (first
// occurrence kept, order kept, empty pieces skipped); returns the number of names. A null list
// gives 0 and leaves `names` untouched.
VEXO_EXPORT int vexoGetStockNameFromCode(std::vector<std::string>& names, char* list);
