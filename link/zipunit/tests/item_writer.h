// Test-side writers of packed snapshot items that the library has no encoder for: the change
// forms of every family and the 64-bit presence form of stocks. They are written from the
// format description independently of the decoders, so a round trip checks both.
#pragma once

#include <cstdint>
#include <string>

#include "shared/market_records.h"

namespace vexo::zipunit::testing {

enum class Family { stock, future, commodity, option };

// Builds one item field by field in the order the caller appends them.
class ItemBuilder {
 public:
  // `presence64`: a stock item with the 64-bit presence word (form bit 0).
  ItemBuilder(int market, int position, bool presence64 = false, uint32_t kind = 1);

  ItemBuilder& bit(int b);
  ItemBuilder& num(int64_t v);
  ItemBuilder& byte(uint8_t b);
  ItemBuilder& raw(const void* data, size_t n);
  // Leading word (with the length of what was appended), presence word, fields.
  std::string bytes() const;

 private:
  int market_;
  int position_;
  bool presence64_;
  uint32_t kind_;
  uint64_t presence_ = 0;
  std::string fields_;
};

// The change item that turns `before` into `after` for the carried fields of `family`
// (numbers as differences, or values when `absolute`). Stocks use the 64-bit form with 10
// levels when `presence64`. The time uses the step bits when the difference is one step.
std::string change_item(Family family, int market, int position, const tagMARKETDATABase& before,
                        const tagMARKETDATABase& after, bool presence64 = false,
                        bool absolute = false);

// The whole stock item in the 64-bit form (10 levels), which the library never writes.
std::string whole_stock_item64(int market, int position, const tagMARKETDATABase& rec);

}  // namespace vexo::zipunit::testing
