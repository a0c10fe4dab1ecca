// Text formatting of counts, amounts, ratios and prices for the lists, charts and panels, with
// the Chinese units 万 (ten thousand) and 亿 (hundred million).
//
// Every formatter writes a zero-terminated UTF-16 text into the caller's buffer of `size`
// WCHARs (terminator included) and returns the buffer. A text that does not fit is never
// written in part: the buffer then holds the empty text (nothing at all when size is 0).
// Numbers are written with "." as the decimal point whatever the process locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

struct tagStockBaseIndex;

// A count: below 10,000 the integer ("9999"), below 10,000,000 "%.02f万" of value / 10,000,
// otherwise "%.02f亿" of value / 100,000,000. A negative value is written as "-" and the
// magnitude (INT64_MIN included).
VEXO_EXPORT WCHAR* vexoFormatString2(WCHAR* buffer, size_t size, int64_t value);

// A magnitude with units, chosen by |value|: below 0.001 "%.04f", below 0.1 "%.03f", below
// 10,000 "%.02f", below 10,000,000 "%.02f万", otherwise "%.04f亿". A negative value gets "-"
// in front; 0 and NaN get no sign. Infinities and NaN print as "inf" and "nan" in the 亿 form.
VEXO_EXPORT WCHAR* vexoFormatString3(WCHAR* buffer, size_t size, double value);

// As vexoFormatString3, but the form is chosen by `reference` itself (not its magnitude, so a
// negative reference always chooses "%.04f") and prints |value| in it; this keeps the figures of
// one column in one unit.
VEXO_EXPORT WCHAR* vexoFormatString4(WCHAR* buffer, size_t size, double value, double reference);

// An integer price in units of 10^-n, n being the instrument's price decimals (bits 16-18 of its
// key): n = 0 prints the integer, n = 1..5 prints price / 10^n with n decimals. A null instrument
// or decimals above 5 leave the buffer untouched.
VEXO_EXPORT WCHAR* FormatPrice(WCHAR* buffer, size_t size, int64_t price,
                               const tagStockBaseIndex* instrument);
