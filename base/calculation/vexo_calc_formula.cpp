// Evaluation of a formula entry over daily or minute bars, and the value range of its lines.
#include "base/calculation/vexo_calc_formula.h"

#include <algorithm>

#include "base/calculation/vexo_calc_primitives.h"
#include "base/calculation/vexo_calc_series.h"

namespace {

using vexo::calc::is_invalid;

// Shared by the daily and minute entry points. The bars arrive untyped, so kind is the only thing
// telling the computation which record layout to read.
void evaluate(const tagVexoCalcFormula* entry, int32_t count, int32_t kind, const void* bars,
              double** lines, int32_t decimals, int32_t security_type,
              vexoCalcFetchFunction fetch) {
  if (count <= 0) return;
  // All ten arrays are reset, not just the entry's own lines, because computations leave early
  // bars unwritten and rely on them being invalid. OBV, for example, starts at bar 1 and never
  // writes bar 0; leftovers from an earlier evaluation would enter its average as numbers.
  for (int32_t k = 0; k < kVexoCalcLineArrays; ++k) vexoCalc_setinvalid(lines[k], count);
  if (entry != nullptr && entry->calc != nullptr) {
    entry->calc(kind, entry, count, bars, lines, decimals, security_type, fetch);
  }
}

enum class End { kUpper, kLower };

// The extreme of the entry's lines over [from, to] after clamping, or the invalid value when
// the range holds no valid value.
template <End end>
double extreme(const tagVexoCalcFormula* entry, int32_t count, double** lines, int32_t from,
               int32_t to) {
  // Invalid doubles as "nothing found yet": the first valid value replaces it, and it is what
  // remains when there is none.
  double e = vexo::calc::invalid_value();
  if (entry == nullptr) return e;
  if (from < 0) from = 0;
  // Widening a one-bar range must not overflow when from is INT32_MAX. It also has to precede the
  // clamp below: with 6 bars, 5..5 becomes 5..6 and then 5..5 again, while 10..10 ends as 10..5
  // and the loop reads nothing.
  if (to <= from) to = from == INT32_MAX ? from : from + 1;
  if (to >= count) to = count - 1;
  // The entry may be a caller's edited copy, so its count is bounded before it indexes the line
  // arrays.
  const int32_t line_count = std::clamp(entry->line_count, 0, kVexoCalcMaxLines);
  for (int32_t k = 0; k < line_count; ++k) {
    const double* line = lines[k];
    for (int32_t i = from; i <= to; ++i) {
      const double v = line[i];
      if (is_invalid(v)) continue;
      if (is_invalid(e)) {
        e = v;
      } else {
        e = end == End::kUpper ? std::max(e, v) : std::min(e, v);
      }
    }
  }
  return e;
}

}  // namespace

void vexoCalc_CalcFormula(const tagVexoCalcFormula* entry, int32_t count,
                          const tagHistoryData* bars, double** lines, int32_t decimals,
                          int32_t security_type, vexoCalcFetchFunction fetch) {
  evaluate(entry, count, 0, bars, lines, decimals, security_type, fetch);
}

void vexoCalc_CalcFormula_minute(const tagVexoCalcFormula* entry, int32_t count,
                                 const tagMinuteDataBase* bars, double** lines, int32_t decimals,
                                 int32_t security_type, vexoCalcFetchFunction fetch) {
  evaluate(entry, count, 1, bars, lines, decimals, security_type, fetch);
}

double vexoCalc_CalcMaxdata(const tagVexoCalcFormula* entry, int32_t count, double** lines,
                            int32_t from, int32_t to) {
  const double e = extreme<End::kUpper>(entry, count, lines, from, to);
  if (is_invalid(e)) {
    const int32_t kind = entry != nullptr ? entry->range_kind : 0;
    return kind == 2 || kind == 3 ? 100 : 1;
  }
  // The factor depends on the sign so that the margin points upward: 200 becomes 202 and -200
  // becomes -198. Zero gets no margin.
  return e > 0 ? e * 1.01 : e * 0.99;
}

double vexoCalc_CalcMindata(const tagVexoCalcFormula* entry, int32_t count, double** lines,
                            int32_t from, int32_t to) {
  if (entry != nullptr && entry->range_kind == 1) return 0;
  const double e = extreme<End::kLower>(entry, count, lines, from, to);
  if (is_invalid(e)) return 0;
  // Mirror image of the upper end: 200 becomes 198 and -200 becomes -202.
  return e > 0 ? e * 0.99 : e * 1.01;
}
