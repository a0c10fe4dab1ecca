/*
 * Reads and writes the depth of book and derives trade figures from a record: side, nature, volume
 * by side and average price. A change item needs a fixed order: trade_side once the new last price
 * is in, then read_depth, which overwrites the quotes trade_side compares with, then book_volume,
 * which goes by the side left in the record. The record is the only state these functions share.
 * Prices are worked out in wider integers and clamped to 32 bits.
 */
#include "link/zipunit/zip_snapshot_core.h"

#include <climits>

namespace vexo::zipunit {

void read_depth(ZipReader& in, uint64_t presence, const DepthBits& bits, Apply apply,
                tagMARKETDATABase& rec) {
  // The tests follow the byte order of the item. A clear bit consumes nothing and leaves the field
  // as it was.
  for (int i = 0; i < bits.levels; ++i) {
    if (has(presence, bits.bid_price + i)) rec.bid_price[i] = apply(rec.bid_price[i], in.number());
    if (has(presence, bits.ask_price + i)) rec.ask_price[i] = apply(rec.ask_price[i], in.number());
    if (has(presence, bits.bid_volume + i)) {
      rec.bid_volume[i] = apply.wide(rec.bid_volume[i], in.bignumber());
    }
    if (has(presence, bits.ask_volume + i)) {
      rec.ask_volume[i] = apply.wide(rec.ask_volume[i], in.bignumber());
    }
  }
}

uint64_t write_depth(ZipWriter& out, const DepthBits& bits, const tagMARKETDATABase& rec) {
  uint64_t presence = 0;
  // Must keep the order of read_depth. A zero gets neither a bit nor bytes, so the returned mask
  // has to reach the presence word.
  for (int i = 0; i < bits.levels; ++i) {
    if (rec.bid_price[i] != 0) {
      presence |= uint64_t{1} << (bits.bid_price + i);
      out.number(rec.bid_price[i]);
    }
    if (rec.ask_price[i] != 0) {
      presence |= uint64_t{1} << (bits.ask_price + i);
      out.number(rec.ask_price[i]);
    }
    if (rec.bid_volume[i] != 0) {
      presence |= uint64_t{1} << (bits.bid_volume + i);
      out.number(rec.bid_volume[i]);
    }
    if (rec.ask_volume[i] != 0) {
      presence |= uint64_t{1} << (bits.ask_volume + i);
      out.number(rec.ask_volume[i]);
    }
  }
  return presence;
}

uint8_t trade_side(const tagMARKETDATABase& rec) {
  const int64_t bid = rec.bid_price[0];
  const int64_t ask = rec.ask_price[0];
  if (bid > 0 && ask > 0) {
    // Compare twice the last price with the sum, so the mean needs no rounding.
    const int64_t twice_last = 2 * static_cast<int64_t>(rec.last);
    // With bid 1000 and ask 1003, a last of 1002 gives 2004 > 2003, side 0; 1001 gives 2002, side
    // 1.
    if (twice_last > bid + ask) return 0;
    if (twice_last < bid + ask) return 1;
    return 2;
  }
  if (ask > 0) return 0;
  if (bid > 0) return 1;
  return 2;
}

uint8_t trade_nature(int64_t d, int64_t v, uint8_t side) {
  // Side 2 counts as side 1 here. For d = 5, a volume of 5 gives 2, while a volume of 8 gives 0 or
  // 1 by side.
  if (d > 0) return v <= d ? 2 : (side == 0 ? 0 : 1);
  if (d < 0) return v <= -d ? 6 : (side == 0 ? 4 : 5);
  return side == 0 ? 3 : 7;
}

void book_volume(tagMARKETDATABase& rec, int64_t traded) {
  if (rec.side == 0) {
    rec.outer_volume = add64(rec.outer_volume, traded);
  } else if (rec.side == 1) {
    rec.inner_volume = add64(rec.inner_volume, traded);
  } else {
    // The inner part takes the remainder, so no unit is lost: 7 splits into 3 outer and 4 inner.
    const int64_t half = traded / 2;
    rec.outer_volume = add64(rec.outer_volume, half);
    rec.inner_volume = add64(rec.inner_volume, sub64(traded, half));
  }
  rec.current_volume = traded;
  rec.volume_changed = 1;
}

namespace {

int32_t saturate(__int128 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// floor(a / b) for b > 0.
__int128 floor_div(__int128 a, __int128 b) {
  __int128 q = a / b;
  // Division truncates toward zero, so a negative inexact quotient is one too high: -5 / 2 gives
  // -2, corrected to -3.
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

}  // namespace

int32_t average_price(int64_t amount, int64_t volume, int decimals, int32_t multiplier) {
  static const int64_t kScale[8] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const int64_t scale = kScale[decimals & 7];
  const int64_t units = multiplier > 1 ? multiplier : 1;
  int64_t num = 0;
  int64_t den = 0;
  // Fast path in 64 bits; amounts of many digits at 7 decimals take the 128-bit path.
  if (!__builtin_mul_overflow(amount, scale, &num) && !__builtin_mul_overflow(volume, units, &den) &&
      den > 0 && num >= 0 && num <= INT64_MAX / 2 - den) {
    // The bound on num keeps both sums within 64 bits. For 7 / 2 this is 16 / 4 = 4.
    return saturate((2 * num + den) / (2 * den));
  }
  __int128 n = static_cast<__int128>(amount) * scale;
  __int128 d = static_cast<__int128>(volume) * units;
  // floor_div needs a positive divisor, so the sign moves to n.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Half up: floor(n / d + 1/2) = floor((2n + d) / 2d).
  return saturate(floor_div(2 * n + d, 2 * d));
}

int32_t times_ten(int32_t price) { return saturate(static_cast<__int128>(price) * 10); }

}  // namespace vexo::zipunit
