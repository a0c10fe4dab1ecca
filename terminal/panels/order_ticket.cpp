// The instrument lookup of a typed code and the reading of the spins' texts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "terminal/panels/order_desk.h"

// Tries market 0, then market 1, and takes the first record whose security_type() is 2 or less; a
// code acceptable in both resolves to market 0. A record of a higher type does not end the search.
// `out` is written only on success.
bool FindOrderInstrument(const char* code, tagStockBaseIndex& out) {
  if (_dataQuote == nullptr || code == nullptr || code[0] == 0) return false;
  for (int32_t market = 0; market <= 1; ++market) {
    tagStockBaseIndex record{};
    if (_dataQuote->GetIndexAnsi(market, code, record) != 1) continue;
    if (record.security_type() <= 2) {
      out = record;
      return true;
    }
  }
  return false;
}

namespace {

// The ASCII form of a spin's text (anything else ends it), leading blanks dropped.
std::string ascii_number(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == u' ' || text[start] == u'\t')) ++start;
  std::string out;
  // Stopping at the first unit of 0x80 or more keeps the cast to char lossless.
  for (size_t i = start; i < text.size() && text[i] < 0x80; ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

}  // namespace

int32_t ParseOrderQuantity(std::u16string_view text) {
  const std::string ascii = ascii_number(text);
  size_t i = 0;
  bool negative = false;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
  int64_t value = 0;
  for (; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) {
    // The cap of 2^32 keeps value * 10 from overflowing however many digits follow, yet lies
    // beyond int32_t, so the clamp still saturates: "99999999999" gives 2147483647.
    value = std::min<int64_t>(value * 10 + (ascii[i] - '0'), int64_t{1} << 32);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t ParseOrderPrice(std::u16string_view text) {
  const std::string ascii = ascii_number(text);
  char* end = nullptr;
  const double value = std::strtod(ascii.c_str(), &end);
  // `end` stays at the start when no number was read; strtod also accepts "inf" and "nan", which
  // isfinite turns into 0.
  if (end == ascii.c_str() || !std::isfinite(value)) return 0;
  // Rounds a positive price to the nearest thousandth: "12.3456" becomes 12345.6, then 12346.1,
  // then 12346.
  const double thousandths = std::trunc(value * 1000 + 0.5);
  // Tested before the cast, since converting a double outside int32_t's range is undefined.
  if (thousandths > std::numeric_limits<int32_t>::max() || thousandths < std::numeric_limits<int32_t>::min()) {
    return 0;
  }
  return static_cast<int32_t>(thousandths);
}
