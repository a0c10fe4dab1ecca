// The history chart's number texts of its captions and bar tooltip: prices with the instrument's
// decimals, counts with the units 万 and 亿. Internal to the chart; header-only.
#pragma once

#include <cstdint>
#include <string>

#include "base/mathbase/format.h"
#include "shared/market_records.h"

namespace vexo::history {

// FormatPrice of an integer price with `instrument`'s decimals.
inline std::u16string price_text(int64_t price, const tagStockBaseIndex& instrument) {
  WCHAR buffer[64] = {};
  FormatPrice(buffer, 64, price, &instrument);
  return buffer;
}

// vexoFormatString2 of a volume or amount.
inline std::u16string count_text(int64_t value) {
  WCHAR buffer[64] = {};
  vexoFormatString2(buffer, 64, value);
  return buffer;
}

}  // namespace vexo::history
