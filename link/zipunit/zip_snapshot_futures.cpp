// Snapshots of the futures-like families, all with a 32-bit presence word and 5 depth levels
// (masks: bid prices 11-15, ask prices 21-25, bid volumes 6-10, ask volumes 16-20).
//
// Common bits: last price 5, previous close and open 2, high and low 4; the time is a number
// in the whole form, in the change form bit 0 adds 0.5 s, else bit 1 adds 1 s, else a number.
//
// futures (2-6)    353 = bit 29; bit 3: 285, 289, 293; bit 26: 265; bit 27: volume, amount;
//                  bit 28: open interest (297).
//                  whole: status byte, 3 volumes, 379, nature, 301-303, texts when 301 != 0,
//                  market 6: day kind, count.
//                  change: bit 30: 301-303 and both texts raw; 334 when the second text is set;
//                  market 6: day kind.
// commodities      bit 5 also carries 297; bit 3: 285, 289; bit 26: volume, amount; bit 27:
//                  open interest (293). whole: status byte, 3 volumes, 379, nature, day kind,
//                  count. change: day kind. Market 8 keeps the last price before a change in 297.
// options (10-12)  353 = bit 29; bit 3: 285, 289; bit 26: 293 and the 64-bit figure at 297;
//                  bit 27: open interest (305); bit 28: volume, amount; 12 raw bytes (309)
//                  always in the whole form, with bit 29 in the change form. whole: status
//                  byte, 3 volumes, 379, nature, market 6: day kind, count. change: market 6:
//                  day kind.
#include <cstring>

#include "link/zipunit/zip_item.h"
#include "link/zipunit/zip_snapshot.h"
#include "link/zipunit/zip_snapshot_core.h"

namespace vexo::zipunit {
namespace {

// The depth masks fill bits 6 to 25 without overlap, which leaves bits 0 to 5 and 26 to 30 for the
// other fields.
constexpr DepthBits kDepth{5, 11, 21, 6, 16};
// Bits 26 to 28 carry different fields by family: bit 27 is volume and amount for futures, but
// open interest for commodities and options.
constexpr int kTimeStepHalf = 0, kTimeStep1s = 1, kOpen = 2, kSettle = 3, kHighLow = 4,
              kLast = 5, kBit26 = 26, kBit27 = 27, kBit28 = 28, kBit29 = 29, kBit30 = 30;
// Futures and option items carry a day kind byte only for this market; commodity items carry it
// whatever the market.
constexpr int kNightMarket = 6;

// The family fixes both the byte order and the meaning of shared offsets: 297 is open interest for
// futures, a number sent with the last price for commodities, and a 64-bit figure for options.
enum class Family { future, commodity, option };

// What the common part of a change item reported for the derived fields.
struct Seen {
  // Set when the last price was sent, even if its value did not move; a real move shows only by
  // comparing with old_last.
  bool last = false;
  bool volume = false;
  bool open_interest = false;
  // The old values hold the record as it stood before the item, because the fields are overwritten
  // in place while reading.
  int32_t old_last = 0;
  int32_t old_open_interest = 0;
  int64_t old_volume = 0;
  uint8_t old_side = 0;
  uint8_t old_nature = 0;
};

// For commodities the open interest sits in third_figure, not in future.open_interest. Old and new
// values both come through here, so their difference compares the same field.
int32_t open_interest(const tagMARKETDATABase& rec, Family family) {
  switch (family) {
    case Family::future: return rec.future.open_interest;
    case Family::commodity: return rec.third_figure;
    case Family::option: return rec.option.open_interest;
  }
  return 0;
}

uint64_t read_presence(ZipReader& in) {
  uint32_t w = 0;
  in.raw(&w, 4);
  return w;
}

// Fields of every family up to and including the depth of book.
void read_head(ZipReader& in, uint64_t w, Family family, bool whole, Apply apply,
               tagMARKETDATABase& rec, Seen& seen) {
  // Must run before the first field is applied; otherwise the differences taken in derive_change
  // would come out as 0.
  seen.old_side = rec.side;
  seen.old_nature = rec.nature;
  seen.old_volume = rec.volume;
  seen.old_last = rec.last;
  seen.old_open_interest = open_interest(rec, family);
  // The bit is the value itself, not a presence mark: a clear bit resets status to 0, in the
  // change form too.
  if (family != Family::commodity) rec.status = has(w, kBit29) ? 1 : 0;
  seen.last = has(w, kLast);
  if (seen.last) {
    rec.last = apply(rec.last, in.number());
    if (family == Family::commodity) rec.future.open_interest = apply(rec.future.open_interest, in.number());
  }
  // Must stay after the last price and before read_depth. With last 1005 against old quotes 1000
  // and 1004 the side is 0; if the item moves them to 1005 and 1009, comparing later would give 1.
  // The result is provisional until derive_change knows whether volume came.
  if (!whole) rec.side = trade_side(rec);
  if (has(w, kOpen)) {
    rec.pre_close = apply(rec.pre_close, in.number());
    rec.open = apply(rec.open, in.number());
  }
  if (has(w, kSettle)) {
    rec.pre_settle = apply(rec.pre_settle, in.number());
    rec.settle = apply(rec.settle, in.number());
    if (family == Family::future) rec.third_figure = apply(rec.third_figure, in.number());
  }
  if (has(w, kHighLow)) {
    rec.high = apply(rec.high, in.number());
    rec.low = apply(rec.low, in.number());
  }
  // The whole form has a time number whatever bits 0 and 1 say.
  if (whole) {
    rec.time = in.number();
  } else if (has(w, kTimeStepHalf)) {
    // Time counts tenths of a second, so half a second adds 5. Bit 0 wins if both step bits are
    // set, and with either one no time number is read.
    rec.time = add32(rec.time, 5);
  } else if (has(w, kTimeStep1s)) {
    rec.time = add32(rec.time, 10);
  } else {
    rec.time = apply(rec.time, in.number());
  }
  read_depth(in, w, kDepth, apply, rec);
}

void read_totals(ZipReader& in, Apply apply, tagMARKETDATABase& rec, Seen& seen) {
  // Marks that the totals were sent, even if they add 0; derive_change books a trade on this flag.
  seen.volume = true;
  rec.volume = apply.wide(rec.volume, in.bignumber());
  rec.amount = apply.wide(rec.amount, in.bignumber());
}

// Fields after the depth, by family, up to the whole form's tail.
void read_body(ZipReader& in, uint64_t w, Family family, Apply apply, tagMARKETDATABase& rec,
               Seen& seen) {
  // The order of the tests is the order of the bytes, so it must match the switch in encode.
  // Options have their totals last, the other two families have them before open interest.
  switch (family) {
    case Family::future:
      if (has(w, kBit26)) rec.further_figure = apply(rec.further_figure, in.number());
      if (has(w, kBit27)) read_totals(in, apply, rec, seen);
      if (has(w, kBit28)) {
        seen.open_interest = true;
        rec.future.open_interest = apply(rec.future.open_interest, in.number());
      }
      break;
    case Family::commodity:
      if (has(w, kBit26)) read_totals(in, apply, rec, seen);
      if (has(w, kBit27)) {
        seen.open_interest = true;
        rec.third_figure = apply(rec.third_figure, in.number());
      }
      break;
    case Family::option:
      if (has(w, kBit26)) {
        rec.third_figure = apply(rec.third_figure, in.number());
        rec.option.figure = apply.wide(rec.option.figure, in.bignumber());
      }
      if (has(w, kBit27)) {
        seen.open_interest = true;
        rec.option.open_interest = apply(rec.option.open_interest, in.number());
      }
      if (has(w, kBit28)) read_totals(in, apply, rec, seen);
      break;
  }
}

// The average price (383) by family and form.
void derive_average(tagMARKETDATABase& rec, const tagStockBaseIndex& instrument, Family family,
                    bool whole, int market) {
  const int decimals = instrument.price_decimals();
  // Market 8 has no average price, so this comes ahead of both the fallback and the division.
  if (family == Family::commodity && market == 8) {
    rec.average = 0;
    return;
  }
  // A zero volume must end here, since average_price divides by it. A zero amount counts as no
  // trade only in change items and for commodities.
  const bool fallback = rec.volume == 0 || (!whole || family == Family::commodity ? rec.amount == 0 : false);
  if (fallback) {
    const bool settle_based = !whole || family == Family::commodity;
    // The factor ten matches the extra digit average_price yields, so a previous settlement of
    // 3500 gives 35000.
    rec.average = times_ten(settle_based ? rec.pre_settle : rec.pre_close);
    return;
  }
  int32_t multiplier = 1;
  // Options and market 5 divide by volume alone. Elsewhere an amount of 1050000 with volume 10,
  // multiplier 300 and 1 decimal gives 105000000 / 3000 = 35000, ten times a price of 3500.
  if (family == Family::commodity || (family == Family::future && market != 5)) {
    multiplier = instrument.multiplier;
  }
  rec.average = average_price(rec.amount, rec.volume, decimals, multiplier);
}

// Derived fields of a change item.
void derive_change(tagMARKETDATABase& rec, const tagStockBaseIndex& instrument, Family family,
                   const Seen& seen) {
  int64_t traded = 0;
  if (seen.volume) {
    // Volume is cumulative, so the trade is the growth over the stored value: 1200 after 1150
    // books 50, to the side read_head has just set.
    traded = sub64(rec.volume, seen.old_volume);
    book_volume(rec, traded);
    // Stays 0 when the item brought no open interest, and trade_nature then returns 3 or 7.
    int64_t change = 0;
    if (seen.open_interest) {
      const int64_t now = open_interest(rec, family);
      int64_t before = seen.old_open_interest;
      // A stored 0 means no open interest has come yet today. With 12000 from the previous day and
      // a first value of 12040 the change is 40, not 12040.
      if (family == Family::future && before == 0) before = instrument.pre_open_interest;
      change = now - before;
    }
    rec.open_interest_change = static_cast<int32_t>(change);
    rec.nature = trade_nature(change, traded, rec.side);
  } else {
    // Without volume there was no trade to classify, so the provisional side from read_head is
    // taken back. The current volume and the open-interest change keep their last values.
    rec.side = seen.old_side;
    rec.nature = seen.old_nature;
    rec.volume_changed = 0;
  }
  // Totals that repeat the stored volume leave traded at 0, so this flag is 0 although book_volume
  // has set volume_changed to 1.
  rec.price_changed = seen.last && seen.volume && traded != 0 ? 1 : 0;
}

// Walks one item from front to back: presence word, head, body, then the tail of its form. Nothing
// in the item marks where a field starts, so a read that is skipped or moved shifts the fields
// after it.
void decode_family(ZipReader& in, const ItemFrame& frame, tagMARKETDATABase& rec,
                   const tagStockBaseIndex& instrument, Family family, bool whole, bool count) {
  const uint64_t w = read_presence(in);
  const Apply apply{!whole};
  Seen seen;
  read_head(in, w, family, whole, apply, rec, seen);
  read_body(in, w, family, apply, rec, seen);
  const bool night = frame.market == kNightMarket;
  // The default goes in first, so that a day kind byte read further down can replace it.
  rec.day_kind = DAY_KIND_TRADE;
  if (whole) {
    if (family == Family::option) in.raw(rec.option.raw, sizeof rec.option.raw);
    // The whole form states side and flags outright, which is why read_head computes no side for
    // it and derive_change is not run.
    read_status_byte(in.byte(), rec);
    read_volumes(in, rec);
    rec.open_interest_change = in.number();
    rec.nature = in.byte();
    if (family == Family::future) {
      in.raw(rec.future.flags, sizeof rec.future.flags);
      // Two conditions guard the number: a nonzero first flag, and read_texts returning true. The
      // encoder tests the same two in the same order.
      if (rec.future.flags[0] != 0 && read_texts(in, rec.future.text1, rec.future.text2)) {
        rec.future.text2_value = in.number();
      }
    }
    if (night || family == Family::commodity) rec.day_kind = in.byte();
    derive_average(rec, instrument, family, true, frame.market);
    // The count is sent as a value here, so the count argument has no effect on a whole item.
    rec.tick_count = in.number();
    return;
  }
  if (family == Family::future) {
    if (has(w, kBit30)) {
      in.raw(rec.future.flags, sizeof rec.future.flags);
      in.raw(rec.future.text1, sizeof rec.future.text1);
      in.raw(rec.future.text2, sizeof rec.future.text2);
    }
    // Whether this number is in the item depends on the text now in the record, not on bit 30. It
    // must therefore come after the raw texts, and the stored record must be the one the sender
    // based the change on, or the reads after it go astray.
    if (rec.future.text2[0] != 0) rec.future.text2_value = add32(rec.future.text2_value, in.number());
  }
  if (family == Family::option && has(w, kBit29)) in.raw(rec.option.raw, sizeof rec.option.raw);
  if (night || family == Family::commodity) rec.day_kind = in.byte();
  // This replaces what read_head added to the field. When the last price goes from 5210 to 5215
  // the field becomes 5210; with no earlier last price it takes the previous close.
  if (family == Family::commodity && frame.market == 8 && seen.last && rec.last != seen.old_last) {
    rec.future.open_interest = seen.old_last != 0 ? seen.old_last : rec.pre_close;
  }
  // Both derivations need the final totals, so they come after the last read from the item.
  derive_change(rec, instrument, family, seen);
  derive_average(rec, instrument, family, false, frame.market);
  if (count) rec.tick_count = add32(rec.tick_count, 1);
}

int decode(int date, const char* item, const char* end, tagMARKETDATABase* record,
           const tagStockBaseIndex* instrument, Family family, bool whole, bool count) {
  // Checked here because the callback dereferences the instrument.
  if (instrument == nullptr) return ZIP_E_ARGUMENT;
  return run_item(item, end, record,
                  [&](ZipReader& in, const ItemFrame& frame, tagMARKETDATABase& rec) {
                    decode_family(in, frame, rec, *instrument, family, whole, count);
                    // The date comes from the caller and the market from the leading word; neither
                    // is among the item's fields.
                    rec.trade_date = date;
                    rec.market = static_cast<uint8_t>(frame.market);
                  });
}

// Marks a group as present and writes its first number. The caller must write the rest of the
// group right after it.
void put(ZipWriter& o, uint64_t& w, int bit, int32_t v) {
  w |= uint64_t{1} << bit;
  o.number(v);
}

// Writes the whole form only, field by field in the order decode_family reads it; a change on one
// side needs the same change on the other.
int encode(int position, const tagMARKETDATABase* record, const tagStockBaseIndex* instrument,
           char* out, Family family) {
  if (record == nullptr || instrument == nullptr || out == nullptr) return ZIP_E_ARGUMENT;
  const int market = instrument->market();
  if (!item_address_ok(market, position)) return ZIP_E_ARGUMENT;
  // Zero tests and written numbers both use this copy, so a presence bit cannot disagree with the
  // number behind it.
  tagMARKETDATABase rec;
  std::memcpy(&rec, record, sizeof rec);
  ZipWriter o(out);
  // Both words are reserved now and filled at the end: the length and the presence bits are known
  // only after the fields are written.
  unsigned char* word_at = o.reserve(4);
  unsigned char* presence_at = o.reserve(4);
  uint64_t w = 0;
  // Only one bit travels, so a status of 3 is read back as 1.
  if (family != Family::commodity && rec.status != 0) w |= uint64_t{1} << kBit29;
  // For commodities two numbers share bit 5, so either one being nonzero sends both.
  if (family == Family::commodity ? (rec.last != 0 || rec.future.open_interest != 0) : rec.last != 0) {
    put(o, w, kLast, rec.last);
    if (family == Family::commodity) o.number(rec.future.open_interest);
  }
  // A group goes out complete, since the decoder reads all its numbers on one bit: previous close
  // 0 and open 3500 send 0 and 3500.
  if (rec.pre_close != 0 || rec.open != 0) {
    put(o, w, kOpen, rec.pre_close);
    o.number(rec.open);
  }
  const bool third_in_settle = family == Family::future;
  if (rec.pre_settle != 0 || rec.settle != 0 || (third_in_settle && rec.third_figure != 0)) {
    put(o, w, kSettle, rec.pre_settle);
    o.number(rec.settle);
    if (third_in_settle) o.number(rec.third_figure);
  }
  if (rec.high != 0 || rec.low != 0) {
    put(o, w, kHighLow, rec.high);
    o.number(rec.low);
  }
  // Has no presence bit, so it is written even when 0. Bits 0 and 1 stay clear in items written
  // here.
  o.number(rec.time);
  w |= write_depth(o, kDepth, rec);
  const bool totals = rec.volume != 0 || rec.amount != 0;
  // Each case must write its groups in the order of the same case in read_body, which for options
  // is not the order of the other families.
  switch (family) {
    case Family::future:
      if (rec.further_figure != 0) put(o, w, kBit26, rec.further_figure);
      if (totals) {
        w |= uint64_t{1} << kBit27;
        o.number(rec.volume);
        o.number(rec.amount);
      }
      if (rec.future.open_interest != 0) put(o, w, kBit28, rec.future.open_interest);
      break;
    case Family::commodity:
      if (totals) {
        w |= uint64_t{1} << kBit26;
        o.number(rec.volume);
        o.number(rec.amount);
      }
      if (rec.third_figure != 0) put(o, w, kBit27, rec.third_figure);
      break;
    case Family::option:
      if (rec.third_figure != 0 || rec.option.figure != 0) {
        put(o, w, kBit26, rec.third_figure);
        o.number(rec.option.figure);
      }
      if (rec.option.open_interest != 0) put(o, w, kBit27, rec.option.open_interest);
      if (totals) {
        w |= uint64_t{1} << kBit28;
        o.number(rec.volume);
        o.number(rec.amount);
      }
      // Written without a test, because the whole form reads these bytes whatever bit 29 says.
      o.raw(rec.option.raw, sizeof rec.option.raw);
      break;
  }
  o.byte(status_byte(rec));
  write_volumes(o, rec);
  o.number(rec.open_interest_change);
  o.byte(rec.nature);
  if (family == Family::future) {
    o.raw(rec.future.flags, sizeof rec.future.flags);
    if (rec.future.flags[0] != 0 && write_texts(o, rec.future.text1, rec.future.text2)) {
      o.number(rec.future.text2_value);
    }
  }
  // The same condition as in the decoder, which takes the market from the leading word; close_item
  // is given this same market.
  if (market == kNightMarket || family == Family::commodity) o.byte(rec.day_kind);
  o.number(rec.tick_count);
  // No bit above 30 is used, so narrowing loses nothing.
  const uint32_t w32 = static_cast<uint32_t>(w);
  std::memcpy(presence_at, &w32, 4);
  // Comes last because the item's length is settled only now.
  return close_item(word_at, o, 1, true, market, position);
}

}  // namespace
}  // namespace vexo::zipunit

using namespace vexo::zipunit;

extern "C" {

// The function called fixes the family, and decode does not compare it with the item's market, so
// the caller must choose by market.
int unzip_future_client(int date, const char* item, const char* end, tagMARKETDATABase* record,
                        const tagStockBaseIndex* instrument) {
  return decode(date, item, end, record, instrument, Family::future, true, false);
}

int unzip_commodity_client(int date, const char* item, const char* end,
                           tagMARKETDATABase* record, const tagStockBaseIndex* instrument) {
  return decode(date, item, end, record, instrument, Family::commodity, true, false);
}

int unzip_option_client(int date, const char* item, const char* end, tagMARKETDATABase* record,
                        const tagStockBaseIndex* instrument) {
  return decode(date, item, end, record, instrument, Family::option, true, false);
}

// The record must already hold the state the change was made against, since numbers are added to
// it.
int unzip_future_incre(int date, const char* item, const char* end, tagMARKETDATABase* record,
                       const tagStockBaseIndex* instrument, bool count) {
  return decode(date, item, end, record, instrument, Family::future, false, count);
}

int unzip_commodity_incre(int date, const char* item, const char* end, tagMARKETDATABase* record,
                          const tagStockBaseIndex* instrument, bool count) {
  return decode(date, item, end, record, instrument, Family::commodity, false, count);
}

int unzip_option_incre(int date, const char* item, const char* end, tagMARKETDATABase* record,
                       const tagStockBaseIndex* instrument, bool count) {
  return decode(date, item, end, record, instrument, Family::option, false, count);
}

// The result is read back by unzip_future_client; there is no encoder here for the change form.
int zip_future_client(int position, const tagMARKETDATABase* record,
                      const tagStockBaseIndex* instrument, char* out) {
  return encode(position, record, instrument, out, Family::future);
}

int zip_commodity_client(int position, const tagMARKETDATABase* record,
                         const tagStockBaseIndex* instrument, char* out) {
  return encode(position, record, instrument, out, Family::commodity);
}

int zip_option_client(int position, const tagMARKETDATABase* record,
                      const tagStockBaseIndex* instrument, char* out) {
  return encode(position, record, instrument, out, Family::option);
}

}  // extern "C"
