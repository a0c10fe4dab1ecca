/*
 * Builds packed snapshot items by comparing two records, or one record with zeros. ItemBuilder
 * gathers presence bits and field bytes separately, and bytes() joins them behind the leading word
 * once the length is known. Nothing ties a bit to its numbers, so the helpers must append fields
 * in exactly the order a decoder reads them, whatever the order of the bits. change_item picks the
 * layout for the family, and a shared Diff decides whether numbers go out as differences or as
 * plain values.
 */
#include "link/zipunit/tests/item_writer.h"

#include <cstring>

#include "link/zipunit/zip_field.h"

namespace vexo::zipunit::testing {

ItemBuilder::ItemBuilder(int market, int position, bool presence64, uint32_t kind)
    : market_(market), position_(position), presence64_(presence64), kind_(kind) {}

// Marks presence only and appends nothing. The 64-bit one is needed because the wide stock form
// uses bits above 31, such as 51.
ItemBuilder& ItemBuilder::bit(int b) {
  presence_ |= uint64_t{1} << b;
  return *this;
}

ItemBuilder& ItemBuilder::num(int64_t v) {
  unsigned char buf[ZIP_NUMBER_MAX];
  const int n = zip_int2buffer(v, buf);
  fields_.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  return *this;
}

ItemBuilder& ItemBuilder::byte(uint8_t b) {
  fields_.push_back(static_cast<char>(b));
  return *this;
}

// Copies the bytes as they are, with no length in front, so the reader must know the size from the
// format.
ItemBuilder& ItemBuilder::raw(const void* data, size_t n) {
  fields_.append(static_cast<const char*>(data), n);
  return *this;
}

// The length counts the presence word and the fields but not the leading four bytes: one bit
// without fields in the 32-bit form gives length 4 and eight bytes in all.
std::string ItemBuilder::bytes() const {
  const size_t presence_size = presence64_ ? 8 : 4;
  const uint32_t length = static_cast<uint32_t>(presence_size + fields_.size());
  const tagItemIndex word = tagItemIndex::make(kind_, false, length, !presence64_,
                                               static_cast<uint32_t>(market_),
                                               static_cast<uint32_t>(position_));
  std::string out(4 + presence_size, '\0');
  std::memcpy(out.data(), &word.value, 4);
  // In the short form only the low four bytes are copied, so bits above 31 would be lost. Taking
  // them from the front of the integer relies on a little-endian host.
  std::memcpy(out.data() + 4, &presence_, presence_size);
  return out + fields_;
}

namespace {

// Subtracts as unsigned because a signed difference between extreme values would overflow, which
// is undefined; unsigned arithmetic wraps, and adding the difference back with the same wrap
// restores the value.
struct Diff {
  bool absolute;
  int64_t operator()(int64_t after, int64_t before) const {
    return absolute ? after
                    : static_cast<int64_t>(static_cast<uint64_t>(after) - static_cast<uint64_t>(before));
  }
  // Wraps at 32 bits, so going from INT32_MAX to INT32_MIN is written as 1 rather than as a large
  // negative number.
  int64_t narrow(int32_t after, int32_t before) const {
    return absolute ? after
                    : static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before));
  }
};

// Each position is the first bit of a run of `levels` bits, and level i uses that bit plus i.
struct DepthLayout {
  int levels, bid_price, ask_price, bid_volume, ask_volume;
};

// The bits are grouped by field but the numbers are interleaved by level: bid price, ask price,
// bid volume, ask volume, then the next level. Prices wrap at 32 bits, while volumes keep the
// 64-bit difference.
void depth(ItemBuilder& b, const DepthLayout& d, const tagMARKETDATABase& x,
           const tagMARKETDATABase& y, Diff diff) {
  for (int i = 0; i < d.levels; ++i) {
    if (x.bid_price[i] != y.bid_price[i]) b.bit(d.bid_price + i).num(diff.narrow(y.bid_price[i], x.bid_price[i]));
    if (x.ask_price[i] != y.ask_price[i]) b.bit(d.ask_price + i).num(diff.narrow(y.ask_price[i], x.ask_price[i]));
    if (x.bid_volume[i] != y.bid_volume[i]) b.bit(d.bid_volume + i).num(diff(y.bid_volume[i], x.bid_volume[i]));
    if (x.ask_volume[i] != y.ask_volume[i]) b.bit(d.ask_volume + i).num(diff(y.ask_volume[i], x.ask_volume[i]));
  }
}

void time_field(ItemBuilder& b, const tagMARKETDATABase& x, const tagMARKETDATABase& y,
                Diff diff, int32_t step0, int32_t step1) {
  // Widened first so that the subtraction cannot overflow. A difference equal to one of the two
  // steps is sent as a bit alone, also when `absolute` is set. Otherwise a number follows with no
  // bit to announce it, even if the time did not change.
  const int64_t step = static_cast<int64_t>(y.time) - x.time;
  if (step == step0) {
    b.bit(0);
  } else if (step == step1) {
    b.bit(1);
  } else {
    b.num(diff.narrow(y.time, x.time));
  }
}

// One bit covers both values, so a change in either writes both; the unchanged one goes out as 0,
// or as its value when absolute. Arguments come as before and after of the first value, then of
// the second.
void pair(ItemBuilder& b, int bit, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Diff diff) {
  if (x1 != y1 || x2 != y2) b.bit(bit).num(diff.narrow(y1, x1)).num(diff.narrow(y2, x2));
}

std::string stock_change(int market, int position, const tagMARKETDATABase& x,
                         const tagMARKETDATABase& y, bool form64, Diff diff) {
  // Ten levels take 40 bits (5 to 44) where five take 20 (5 to 24), so every bit after the depth
  // moves up by 20.
  const int base = form64 ? 20 : 0;
  ItemBuilder b(market, position, form64);
  // The status has no number: the bit is the new state itself and is not compared with the old
  // one.
  if (y.status) b.bit(31 + base);
  if (x.last != y.last) b.bit(4).num(diff.narrow(y.last, x.last));
  pair(b, 2, x.pre_close, y.pre_close, x.open, y.open, diff);
  pair(b, 3, x.high, y.high, x.low, y.low, diff);
  time_field(b, x, y, diff, 30, 50);
  depth(b, form64 ? DepthLayout{10, 15, 35, 5, 25} : DepthLayout{5, 10, 20, 5, 15}, x, y, diff);
  if (x.further_figure != y.further_figure) b.bit(25 + base).num(diff.narrow(y.further_figure, x.further_figure));
  if (x.volume != y.volume || x.amount != y.amount) {
    b.bit(26 + base).num(diff(y.volume, x.volume)).num(diff(y.amount, x.amount));
  }
  pair(b, 27 + base, x.pre_settle, y.pre_settle, x.settle, y.settle, diff);
  if (x.third_figure != y.third_figure) b.bit(28 + base).num(diff.narrow(y.third_figure, x.third_figure));
  if (x.future.open_interest != y.future.open_interest) {
    b.bit(29 + base).num(diff.narrow(y.future.open_interest, x.future.open_interest));
  }
  if (x.stock_figure64 != y.stock_figure64) {
    // Only the low 32 bits of the result are written, so a difference of 2^32 + 5 goes out as 5.
    b.bit(30 + base).num(static_cast<int32_t>(diff(y.stock_figure64, x.stock_figure64)));
  }
  return b.bytes();
}

// Bits common to the futures-like families up to the depth of book.
void futures_head(ItemBuilder& b, const tagMARKETDATABase& x, const tagMARKETDATABase& y,
                  Family family, Diff diff) {
  if (family != Family::commodity && y.status) b.bit(29);
  if (family == Family::commodity) {
    // Commodities share bit 5 between the last price and the open interest, which is why their
    // case in change_item does not write open interest again.
    if (x.last != y.last || x.future.open_interest != y.future.open_interest) {
      b.bit(5).num(diff.narrow(y.last, x.last)).num(diff.narrow(y.future.open_interest, x.future.open_interest));
    }
  } else if (x.last != y.last) {
    b.bit(5).num(diff.narrow(y.last, x.last));
  }
  pair(b, 2, x.pre_close, y.pre_close, x.open, y.open, diff);
  if (family == Family::future) {
    // Futures put a third number under bit 3, where the other families have two.
    if (x.pre_settle != y.pre_settle || x.settle != y.settle || x.third_figure != y.third_figure) {
      b.bit(3).num(diff.narrow(y.pre_settle, x.pre_settle)).num(diff.narrow(y.settle, x.settle));
      b.num(diff.narrow(y.third_figure, x.third_figure));
    }
  } else {
    pair(b, 3, x.pre_settle, y.pre_settle, x.settle, y.settle, diff);
  }
  pair(b, 4, x.high, y.high, x.low, y.low, diff);
  time_field(b, x, y, diff, 5, 10);
  // This layout fills bits 6 to 25, so the family-specific fields start at 26.
  depth(b, DepthLayout{5, 11, 21, 6, 16}, x, y, diff);
}

void totals(ItemBuilder& b, int bit, const tagMARKETDATABase& x, const tagMARKETDATABase& y, Diff diff) {
  if (x.volume != y.volume || x.amount != y.amount) {
    b.bit(bit).num(diff(y.volume, x.volume)).num(diff(y.amount, x.amount));
  }
}

}  // namespace

std::string change_item(Family family, int market, int position, const tagMARKETDATABase& before,
                        const tagMARKETDATABase& after, bool presence64, bool absolute) {
  const Diff diff{absolute};
  // Stocks leave here with their own layout; `presence64` has no effect on the other families,
  // whose builder stays in the 32-bit form.
  if (family == Family::stock) return stock_change(market, position, before, after, presence64, diff);
  const tagMARKETDATABase& x = before;
  const tagMARKETDATABase& y = after;
  ItemBuilder b(market, position);
  futures_head(b, x, y, family, diff);
  switch (family) {
    case Family::future:
      if (x.further_figure != y.further_figure) b.bit(26).num(diff.narrow(y.further_figure, x.further_figure));
      totals(b, 27, x, y, diff);
      if (x.future.open_interest != y.future.open_interest) {
        b.bit(28).num(diff.narrow(y.future.open_interest, x.future.open_interest));
      }
      // Compares 33 bytes starting at `flags`, which relies on the two texts following it
      // directly. A change in any of them sends all three whole.
      if (std::memcmp(x.future.flags, y.future.flags, 3 + 15 + 15) != 0) {
        b.bit(30).raw(y.future.flags, 3).raw(y.future.text1, 15).raw(y.future.text2, 15);
      }
      // No bit announces this number. Its presence depends on the new text2, so it must come after
      // the texts and is written even when the difference is 0.
      if (y.future.text2[0] != 0) b.num(diff.narrow(y.future.text2_value, x.future.text2_value));
      if (market == 6) b.byte(y.day_kind);
      break;
    case Family::commodity:
      totals(b, 26, x, y, diff);
      if (x.third_figure != y.third_figure) b.bit(27).num(diff.narrow(y.third_figure, x.third_figure));
      // Written for every commodity item, whereas futures and options carry this byte only in
      // market 6.
      b.byte(y.day_kind);
      break;
    case Family::option:
      if (x.third_figure != y.third_figure || x.option.figure != y.option.figure) {
        b.bit(26).num(diff.narrow(y.third_figure, x.third_figure)).num(diff(y.option.figure, x.option.figure));
      }
      if (x.option.open_interest != y.option.open_interest) {
        b.bit(27).num(diff.narrow(y.option.open_interest, x.option.open_interest));
      }
      totals(b, 28, x, y, diff);
      // The status bit set in futures_head also announces these bytes, which are sent whole and
      // never as a difference.
      if (y.status) b.raw(y.option.raw, sizeof y.option.raw);
      if (market == 6) b.byte(y.day_kind);
      break;
    // Stocks have already returned above; the label only keeps the switch complete over the enum.
    case Family::stock:
      break;
  }
  return b.bytes();
}

std::string whole_stock_item64(int market, int position, const tagMARKETDATABase& rec) {
  tagMARKETDATABase zero;
  std::memset(&zero, 0, sizeof zero);
  // With a zero record as the starting point, a set bit means a non-zero value, and all numbers
  // are the values themselves.
  ItemBuilder b(market, position, true);
  const Diff diff{true};
  if (rec.status) b.bit(51);
  if (rec.last) b.bit(4).num(rec.last);
  pair(b, 2, 0, rec.pre_close, 0, rec.open, diff);
  pair(b, 3, 0, rec.high, 0, rec.low, diff);
  // The time is always a number here, so bits 0 and 1 stay clear.
  b.num(rec.time);
  depth(b, DepthLayout{10, 15, 35, 5, 25}, zero, rec, diff);
  if (rec.further_figure) b.bit(45).num(rec.further_figure);
  if (rec.volume || rec.amount) b.bit(46).num(rec.volume).num(rec.amount);
  pair(b, 47, 0, rec.pre_settle, 0, rec.settle, diff);
  if (rec.third_figure) b.bit(48).num(rec.third_figure);
  if (rec.future.open_interest) b.bit(49).num(rec.future.open_interest);
  if (rec.stock_figure64) b.bit(50).num(static_cast<int32_t>(rec.stock_figure64));
  // Packs three small values into one byte: side 1, volume_changed 2 and price_changed 1 give 16 +
  // 8 + 1 = 0x19. This byte and the four numbers after it have no presence bits and are written
  // even when zero.
  b.byte(static_cast<uint8_t>((rec.side << 4) | (rec.volume_changed << 2) | rec.price_changed));
  b.num(rec.inner_volume).num(rec.outer_volume).num(rec.current_volume);
  b.num(rec.tick_count);
  return b.bytes();
}

}  // namespace vexo::zipunit::testing
