// Pieces the four snapshot families share (not exported): how a present field is applied, the
// depth of book, and the derived trade statistics of tagMARKETDATABase.
#pragma once

#include <cstdint>

#include "link/zipunit/zip_stream.h"
#include "shared/market_records.h"

namespace vexo::zipunit {

// How a decoded number meets its field: whole forms and absolute changes set it, changes add.
struct Apply {
  bool add = false;
  int32_t operator()(int32_t old, int32_t v) const { return add ? add32(old, v) : v; }
  int64_t wide(int64_t old, int64_t v) const { return add ? add64(old, v) : v; }
};

// Bit numbers of the four depth masks of a presence word; level i uses bit + i.
struct DepthBits {
  int levels;
  int bid_price;
  int ask_price;
  int bid_volume;
  int ask_volume;
};

inline bool has(uint64_t presence, int bit) { return (presence >> bit) & 1; }

// Reads the depth of book: per level, bid price, ask price, bid volume, ask volume.
void read_depth(ZipReader& in, uint64_t presence, const DepthBits& bits, Apply apply,
                tagMARKETDATABase& rec);
// Writes the non-zero depth levels and returns their presence bits.
uint64_t write_depth(ZipWriter& out, const DepthBits& bits, const tagMARKETDATABase& rec);

// Side of the last trade from the last price against bid 1 and ask 1: 0 above their mean (or
// only an ask), 1 below (or only a bid), 2 at the mean or with neither.
uint8_t trade_side(const tagMARKETDATABase& rec);
// Nature of a trade (352) from the open-interest change d, the traded volume v and the side.
uint8_t trade_nature(int64_t d, int64_t v, uint8_t side);
// Books a traded volume by the side: 363 (side 0), 355 (side 1) or half to each (side 2);
// 371 = traded, 354 = 1.
void book_volume(tagMARKETDATABase& rec, int64_t traded);

// amount * 10^decimals * 10 / (volume * multiplier) rounded half up, computed without overflow
// and saturated to 32 bits. Require: volume != 0. A multiplier below 1 counts as 1.
int32_t average_price(int64_t amount, int64_t volume, int decimals, int32_t multiplier);
// price * 10, saturated to 32 bits.
int32_t times_ten(int32_t price);

// The status byte of the whole forms: side, volume flag, price flag.
inline void read_status_byte(uint8_t b, tagMARKETDATABase& rec) {
  rec.side = b >> 4;
  rec.volume_changed = (b >> 2) & 3;
  rec.price_changed = b & 3;
}
inline uint8_t status_byte(const tagMARKETDATABase& rec) {
  return static_cast<uint8_t>(((rec.side & 15) << 4) | ((rec.volume_changed & 3) << 2) |
                              (rec.price_changed & 3));
}

// The whole forms' tail of inner, outer and current volume.
inline void read_volumes(ZipReader& in, tagMARKETDATABase& rec) {
  rec.inner_volume = in.bignumber();
  rec.outer_volume = in.bignumber();
  rec.current_volume = in.bignumber();
}
inline void write_volumes(ZipWriter& out, const tagMARKETDATABase& rec) {
  out.number(rec.inner_volume);
  out.number(rec.outer_volume);
  out.number(rec.current_volume);
}

}  // namespace vexo::zipunit
