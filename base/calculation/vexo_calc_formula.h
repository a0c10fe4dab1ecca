// The indicator formula table and its evaluation.
//
// The library holds a fixed table of 31 entries (a blank entry 0 and 30 technical indicators).
// Each entry names its indicator, describes its output lines and parameters, tells the chart
// how to range and offer it, and points to the computation that fills its lines. The table is
// static data owned by the library: the lookup functions hand out pointers into it that stay
// valid for the life of the process, and nothing ever changes it. A caller that wants other
// parameter values evaluates its own copy of an entry.
//
// Lines are series of doubles in the caller's ten line arrays; missing values hold the invalid
// value (vexoCalc_invalid). Every function may run on any thread; evaluations of different line
// arrays may run at the same time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/export.h"
#include "shared/market_records.h"

// Number of entries of the table, entry 0 included.
inline constexpr int32_t kVexoCalcFormulaCount = 31;
// Number of line arrays an evaluation receives; the entry's lines come first, the rest are
// work space and keep intermediate values afterwards.
inline constexpr int32_t kVexoCalcLineArrays = 10;
// Most lines and parameters an entry has.
inline constexpr int32_t kVexoCalcMaxLines = 6;
inline constexpr int32_t kVexoCalcMaxParams = 6;

struct tagVexoCalcFormula;

// Hands a computation an extra series by number; passed through unchanged, no built-in
// computation calls it (the history chart passes null).
typedef double* (*vexoCalcFetchFunction)(void* context, int32_t id);

// A computation: fills the entry's lines from `count` bars, oldest first. `kind` 0 reads
// `bars` as tagHistoryData, 1 as tagMinuteDataBase; any other kind reads no bar. `lines` points
// to ten arrays of at least `count` doubles, already filled with the invalid value. `decimals`
// (0..7) is the instrument's number of price decimals; `security_type` and `fetch` are passed
// through for computations that need them.
typedef void (*vexoCalcFunction)(int32_t kind, const tagVexoCalcFormula* entry, int32_t count,
                                 const void* bars, double** lines, int32_t decimals,
                                 int32_t security_type, vexoCalcFetchFunction fetch);

#pragma pack(push, 1)

// One output line of an entry.
struct tagVexoCalcFormulaLine {
  char16_t name[32];  // label, NUL-terminated; a "%d" is filled by the chart with the value of
                      // the parameter of the same position
  int32_t style;      // 0 ordinary line, 1 raw VOL / AMO bars, 2 MACD bars and the INCOME line
};

// One parameter of an entry.
struct tagVexoCalcFormulaParam {
  char16_t name[32];      // label, NUL-terminated
  int32_t value;          // the number the computation uses
  int32_t minimum;        // bounds offered for editing
  int32_t maximum;
  int32_t default_value;  // equals value in every built-in entry
};

// One table entry. In memory only; unused line and parameter slots are zero.
struct tagVexoCalcFormula {
  char16_t name[32];                                  // keyword, matched ignoring case
  char16_t description[32];                           // display name
  int32_t line_count;                                 // 0..6
  tagVexoCalcFormulaLine lines[kVexoCalcMaxLines];
  int32_t param_count;                                // 0..6
  tagVexoCalcFormulaParam params[kVexoCalcMaxParams];
  int32_t pane_flag;   // 1 when the chart offers the entry for its indicator panes
  int32_t range_kind;  // 0 most, 1 VOL and AMO (lower end 0), 2 KDJ and RSI (0..100 when empty)
  vexoCalcFunction calc;                              // null for INCOME
};

#pragma pack(pop)

static_assert(sizeof(tagVexoCalcFormulaLine) == 68);
static_assert(sizeof(tagVexoCalcFormulaParam) == 80);
static_assert(offsetof(tagVexoCalcFormula, line_count) == 128);
static_assert(offsetof(tagVexoCalcFormula, param_count) == 540);
static_assert(offsetof(tagVexoCalcFormula, pane_flag) == 1024);
static_assert(offsetof(tagVexoCalcFormula, calc) == 1032);

// Returns entry 0 of the table (the table is an array of `count` entries) and stores the entry
// count, 31, in `count`. A caller listing indicators skips entry 0 itself.
VEXO_EXPORT const tagVexoCalcFormula* vexoCalc_GetFormulaCount(int32_t& count);

// The first entry, from entry 0 on, whose name equals `name` ignoring the case of ASCII
// letters; null when none does or `name` is null.
VEXO_EXPORT const tagVexoCalcFormula* vexoCalc_GetFormula(const char16_t* name);

// Evaluates `entry` over `count` daily bars into lines[0..9] (each at least `count` doubles).
// count <= 0 leaves the arrays untouched. Otherwise all ten arrays are filled with the invalid
// value and the entry's computation (when it has one) fills its lines. The lines stay invalid
// when `decimals` is outside 0..7 or one of the entry's parameters is below 1 (parameters are
// edited by the user and may come from user files).
VEXO_EXPORT void vexoCalc_CalcFormula(const tagVexoCalcFormula* entry, int32_t count,
                                      const tagHistoryData* bars, double** lines, int32_t decimals,
                                      int32_t security_type, vexoCalcFetchFunction fetch);

// The same over `count` minute bars.
VEXO_EXPORT void vexoCalc_CalcFormula_minute(const tagVexoCalcFormula* entry, int32_t count,
                                             const tagMinuteDataBase* bars, double** lines,
                                             int32_t decimals, int32_t security_type,
                                             vexoCalcFetchFunction fetch);

// Upper end of a value range over the entry's lines (at most 6) between bar indexes `from` and
// `to` inclusive, with a 1 % margin. The range is clamped first: from < 0 becomes 0, to <= from
// becomes from + 1, to beyond the last bar becomes the last bar; a range left empty (from > to)
// holds no value. Without a valid value the result is 100 for range kinds 2 and 3, else 1.
VEXO_EXPORT double vexoCalc_CalcMaxdata(const tagVexoCalcFormula* entry, int32_t count,
                                        double** lines, int32_t from, int32_t to);

// Lower end of the same range: 0 for range kind 1 and when no value is valid, else the minimum
// with a 1 % margin.
VEXO_EXPORT double vexoCalc_CalcMindata(const tagVexoCalcFormula* entry, int32_t count,
                                        double** lines, int32_t from, int32_t to);
