// The invalid value and the array primitives of the indicator library.
//
// A series is a caller-owned array of `count` doubles, index 0 the oldest. A value is invalid
// (not yet available, or not computable) when its eight bytes equal the invalid pattern; every
// other bit pattern, NaN and infinities included, is a number. Leading invalid values mark the
// start of a series; the first valid index f is the smallest index holding a valid value, or
// `count` when there is none. Unless a function says otherwise, only leading invalid values
// are skipped: from f on every value is used as a number.
//
// No primitive allocates memory or checks a pointer. Require: every array holds at least
// `count` elements (count <= 0 touches nothing). Any period, including 0, negative values and
// periods longer than the series, is accepted: no primitive reads or writes outside
// [0, count). Output and input may be the same array only where a function says "in place".
// The functions keep no state and may run on any thread at once on different arrays.
#pragma once

#include <cstdint>

#include "shared/export.h"

// 1 when `value` is exactly the invalid pattern (a bit comparison), else 0.
VEXO_EXPORT int32_t vexoCalc_invalid(double value);

// Fills array[0 .. n-1] with the invalid value; n <= 0 does nothing.
VEXO_EXPORT void vexoCalc_setinvalid(double* array, int32_t n);

// Simple moving average over n values, in place. Result: x[i] = mean(x[i-n+1 .. i]) for
// i >= f+n-1, every earlier position invalid. When n < 1 or fewer than n valid values exist
// (count < f + n) the whole array becomes invalid.
VEXO_EXPORT void vexoCalc_MA(double* x, int32_t count, int32_t n);

// Weighted recurrence: out[f] = x[f], out[i] = (m*x[i] + (n-m)*out[i-1]) / n. The output is
// all invalid when n < 1, m >= n or x holds no valid value.
VEXO_EXPORT void vexoCalc_SMA(double* out, const double* x, int32_t count, int32_t n, int32_t m);

// Recurrence with weight 1, in place: x[i] = (x[i] + (n-1)*x[i-1]) / n for i > f, seeded with
// x[f]. With n < 1 the whole array becomes invalid.
VEXO_EXPORT void vexoCalc_SMA2(double* x, int32_t count, int32_t n);

// Exponential recurrence from index 0, in place: x[i] = (2*x[i] + (n-1)*x[i-1]) / (n+1), x[0]
// kept as the seed. Invalid values are not recognised: the caller passes a series valid from
// index 0. Nothing happens when n < 1.
VEXO_EXPORT void vexoCalc_EMA(double* x, int32_t count, int32_t n);

// Exponential recurrence seeded with the first valid value: out[f] = x[f], then as EMA. The
// output is all invalid when n < 1 or fewer than n valid values exist.
VEXO_EXPORT void vexoCalc_EXPMA(double* out, const double* x, int32_t count, int32_t n);

// In place: MA over n, then the exponential recurrence over the averages, seeded with the first
// average. Nothing happens when n < 1.
VEXO_EXPORT void vexoCalc_EXPMEMA(double* x, int32_t count, int32_t n);

// Element-wise out[i] = a[i] op b[i] from the first index at which both inputs are valid;
// earlier positions are invalid. out may be a or b.
VEXO_EXPORT void vexoCalc_ADD(double* out, const double* a, const double* b, int32_t count);
VEXO_EXPORT void vexoCalc_SUB(double* out, const double* a, const double* b, int32_t count);
VEXO_EXPORT void vexoCalc_MUL(double* out, const double* a, const double* b, int32_t count);

// Multiplies every value from the first valid index on by `factor`, in place.
VEXO_EXPORT void vexoCalc_MUL2(double* x, double factor, int32_t count);

// Element-wise a[i] / b[i] from the first index at which both inputs are valid. A divisor with
// |b[i]| < 1e-6 repeats the previous output (which is still invalid at that first index).
// out may be a or b.
VEXO_EXPORT void vexoCalc_DIV(double* out, const double* a, const double* b, int32_t count);

// Rolling count of non-zero flags among the last n positions, counting only from `start`
// (partial counts during the first n positions from start); positions before start are
// invalid. n < 1 means n = count; a start below 0 counts as 0.
VEXO_EXPORT void vexoCalc_COUNT(double* out, const int32_t* flags, int32_t count, int32_t start,
                                int32_t n);

// Rolling sum over n values from the first valid index, partial sums during the first n
// positions. n < 1 or n > count means n = count (a cumulative sum).
VEXO_EXPORT void vexoCalc_SUM(double* out, const double* x, int32_t count, int32_t n);

// Rolling maximum / minimum over the window [i-n+1, i], written for i >= f+n-1 (so n = 1 gives
// out = x from f). n < 1 means n = count, and n = count gives the running extreme from f.
// n > count leaves the output invalid.
VEXO_EXPORT void vexoCalc_HHV(double* out, const double* x, int32_t count, int32_t n);
VEXO_EXPORT void vexoCalc_LLV(double* out, const double* x, int32_t count, int32_t n);

// The value n positions back: out[i] = x[i-n] for i >= f and i >= n; earlier positions repeat
// the previous output, and out[0] = x[0] when x is valid from index 0. With n <= 0 a series
// valid from index 0 becomes its first value everywhere. All invalid when x has no valid value.
VEXO_EXPORT void vexoCalc_REF(double* out, const double* x, int32_t count, int32_t n);

// Rolling population standard deviation (divisor n) over n values, written from f+n-1 on.
// All invalid when n < 1 or fewer than n valid values exist.
VEXO_EXPORT void vexoCalc_STD(double* out, const double* x, int32_t count, int32_t n);
