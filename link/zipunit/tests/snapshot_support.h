// Helpers of the snapshot tests: zeroed records, instruments, and calling the decoder of a
// family through one signature.
#pragma once

#include <cstring>
#include <string>

#include "link/zipunit/tests/item_writer.h"
#include "link/zipunit/zip_snapshot.h"

namespace vexo::zipunit::testing {

// Gives the snapshot tests zeroed records and instruments and one call signature for the decoders
// and encoders of all families. A test builds an instrument, encodes a record or takes a
// hand-built item, decodes it and looks for the first differing byte. Records are zeroed as raw
// memory, so padding has a known value and a bytewise comparison is meaningful.
inline tagMARKETDATABase empty_snapshot() {
  tagMARKETDATABase r;
  std::memset(&r, 0, sizeof r);
  return r;
}

inline tagStockBaseIndex instrument_of(int market, int security_type, int decimals,
                                       int multiplier = 1, int pre_open_interest = 0) {
  tagStockBaseIndex s;
  std::memset(&s, 0, sizeof s);
  s.key = vexo::make_stock_key(static_cast<uint8_t>(market), static_cast<uint8_t>(security_type),
                               static_cast<uint8_t>(decimals));
  // The defaults, 1 and 0, leave the average undivided and open interest counting from zero.
  s.multiplier = multiplier;
  s.pre_open_interest = pre_open_interest;
  return s;
}

// Offset of the first byte where two records differ, or -1 when they are equal.
template <class T>
int first_difference(const T& a, const T& b) {
  // Padding takes part in the comparison, so both records should stem from zeroed ones. The offset
  // returned points to the field at fault.
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (x[i] != y[i]) return static_cast<int>(i);
  }
  return -1;
}

// Both pointers reach into the string, so it must outlive the decoder call and stay unchanged
// meanwhile.
inline const char* begin_of(const std::string& s) { return s.data(); }
inline const char* end_of(const std::string& s) { return s.data() + s.size(); }

// The whole-form decoder of a family.
inline int decode_whole(Family f, int date, const std::string& item, tagMARKETDATABase* rec,
                        const tagStockBaseIndex* ins) {
  switch (f) {
    case Family::stock: return unzip_snapshot_client(date, begin_of(item), end_of(item), rec, ins);
    case Family::future: return unzip_future_client(date, begin_of(item), end_of(item), rec, ins);
    case Family::commodity: return unzip_commodity_client(date, begin_of(item), end_of(item), rec, ins);
    case Family::option: return unzip_option_client(date, begin_of(item), end_of(item), rec, ins);
  }
  return 0;
}

// The change-form decoder of a family (`absolute` only for stocks).
inline int decode_change(Family f, int date, const std::string& item, tagMARKETDATABase* rec,
                         const tagStockBaseIndex* ins, bool count, bool absolute = false) {
  switch (f) {
    case Family::stock:
      // Here absolute comes before count, the reverse of this helper's own order. Both are bool,
      // so a swap would compile unnoticed.
      return unzip_snapshot_incre2(date, begin_of(item), end_of(item), rec, ins, absolute, count);
    case Family::future: return unzip_future_incre(date, begin_of(item), end_of(item), rec, ins, count);
    case Family::commodity:
      return unzip_commodity_incre(date, begin_of(item), end_of(item), rec, ins, count);
    case Family::option: return unzip_option_incre(date, begin_of(item), end_of(item), rec, ins, count);
  }
  // Reached only with a value outside the enum; 0 then fails the callers' length checks.
  return 0;
}

// The whole-form encoder of a family.
inline std::string encode_whole(Family f, int position, const tagMARKETDATABase& rec,
                                const tagStockBaseIndex& ins) {
  std::string out(ZIP_SNAPSHOT_ITEM_MAX, '\0');
  int n = 0;
  switch (f) {
    case Family::stock: n = zip_snapshot_client(position, &rec, &ins, out.data()); break;
    case Family::future: n = zip_future_client(position, &rec, &ins, out.data()); break;
    case Family::commodity: n = zip_commodity_client(position, &rec, &ins, out.data()); break;
    case Family::option: n = zip_option_client(position, &rec, &ins, out.data()); break;
  }
  // Cuts the buffer to the written length. An encoder result of 0 or less becomes an empty string,
  // which callers can test for.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

}  // namespace vexo::zipunit::testing
