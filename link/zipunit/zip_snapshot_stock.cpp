// Stock snapshots (markets 0 and 1), in the 32-bit presence form (5 depth levels) and the
// 64-bit form (10 levels). Field order and presence bits (32-bit / 64-bit form):
//   353 from bit 31/51; last 4; previous close and open 2; high and low 3; time (whole: always;
//   change: bit 0 adds 3 s, else bit 1 adds 5 s, else a number); depth; 265 25/45; volume and
//   amount 26/46; 285 and 289 27/47; 293 28/48; 297 29/49; 338 30/50 (32-bit number);
//   whole form: status byte, inner, outer and current volume, count.
#include <cstring>

#include "link/zipunit/zip_item.h"
#include "link/zipunit/zip_snapshot.h"
#include "link/zipunit/zip_snapshot_core.h"

namespace vexo::zipunit {
namespace {

struct StockBits {
  int status, further, volume, settle, third, figure, figure64;
  DepthBits depth;
};
constexpr StockBits kForm32{31, 25, 26, 27, 28, 29, 30, {5, 10, 20, 5, 15}};
constexpr StockBits kForm64{51, 45, 46, 47, 48, 49, 50, {10, 15, 35, 5, 25}};

constexpr int kLast = 4, kOpen = 2, kHighLow = 3, kTimeStep3s = 0, kTimeStep5s = 1;
// 09:30:00.0 in tenths of a second: trades before it are the call auction.
constexpr int32_t kContinuousStart = 342000;

enum class Form { whole, change, absolute };

void decode_stock(ZipReader& in, const ItemFrame& frame, tagMARKETDATABase& rec,
                  const tagStockBaseIndex& instrument, Form form, bool count) {
  const bool presence32 = frame.word.presence32();
  uint64_t w = 0;
  if (presence32) {
    uint32_t w32 = 0;
    in.raw(&w32, 4);
    w = w32;
  } else {
    in.raw(&w, 8);
  }
  const StockBits& bits = presence32 ? kForm32 : kForm64;
  const bool whole = form == Form::whole;
  const Apply apply{form == Form::change};

  const uint8_t old_side = rec.side;
  const int64_t old_volume = rec.volume;
  rec.status = has(w, bits.status) ? 1 : 0;
  const bool last_came = has(w, kLast);
  if (last_came) rec.last = apply(rec.last, in.number());
  if (!whole) rec.side = trade_side(rec);
  if (has(w, kOpen)) {
    rec.pre_close = apply(rec.pre_close, in.number());
    rec.open = apply(rec.open, in.number());
  }
  if (has(w, kHighLow)) {
    rec.high = apply(rec.high, in.number());
    rec.low = apply(rec.low, in.number());
  }
  if (whole) {
    rec.time = in.number();
  } else if (has(w, kTimeStep3s)) {
    rec.time = add32(rec.time, 30);
  } else if (has(w, kTimeStep5s)) {
    rec.time = add32(rec.time, 50);
  } else {
    rec.time = apply(rec.time, in.number());
  }
  read_depth(in, w, bits.depth, apply, rec);
  if (has(w, bits.further)) rec.further_figure = apply(rec.further_figure, in.number());
  const bool volume_came = has(w, bits.volume);
  if (volume_came) {
    rec.volume = apply.wide(rec.volume, in.bignumber());
    rec.amount = apply.wide(rec.amount, in.bignumber());
  }
  if (has(w, bits.settle)) {
    rec.pre_settle = apply(rec.pre_settle, in.number());
    rec.settle = apply(rec.settle, in.number());
  }
  if (has(w, bits.third)) rec.third_figure = apply(rec.third_figure, in.number());
  if (has(w, bits.figure)) rec.future.open_interest = apply(rec.future.open_interest, in.number());
  if (has(w, bits.figure64)) rec.stock_figure64 = apply.wide(rec.stock_figure64, in.number());

  rec.day_kind = DAY_KIND_TRADE;
  const bool index = instrument.security_type() == 3;
  if (whole) {
    read_status_byte(in.byte(), rec);
    read_volumes(in, rec);
    if (rec.volume == 0) {
      rec.average = times_ten(rec.pre_close);
    } else {
      rec.average = index ? 0 : average_price(rec.amount, rec.volume, instrument.price_decimals(), 1);
    }
    rec.tick_count = in.number();
    return;
  }

  rec.price_changed = last_came && rec.time >= kContinuousStart ? 1 : 0;
  if (volume_came) {
    book_volume(rec, sub64(rec.volume, old_volume));
  } else {
    rec.side = old_side;
    rec.volume_changed = 0;
  }
  if (index) {
    rec.average = 0;
  } else if (rec.volume == 0 || rec.amount == 0) {
    rec.average = times_ten(rec.pre_close);
  } else {
    rec.average = average_price(rec.amount, rec.volume, instrument.price_decimals(), 1);
  }
  if (count) rec.tick_count = add32(rec.tick_count, 1);
}

int decode(int date, const char* item, const char* end, tagMARKETDATABase* record,
           const tagStockBaseIndex* instrument, Form form, bool count) {
  if (instrument == nullptr) return ZIP_E_ARGUMENT;
  return run_item(item, end, record,
                  [&](ZipReader& in, const ItemFrame& frame, tagMARKETDATABase& rec) {
                    decode_stock(in, frame, rec, *instrument, form, count);
                    rec.trade_date = date;
                    rec.market = static_cast<uint8_t>(frame.market);
                  });
}

}  // namespace
}  // namespace vexo::zipunit

using namespace vexo::zipunit;

extern "C" {

int unzip_snapshot_client(int date, const char* item, const char* end, tagMARKETDATABase* record,
                          const tagStockBaseIndex* instrument) {
  return decode(date, item, end, record, instrument, Form::whole, false);
}

int unzip_snapshot_incre2(int date, const char* item, const char* end, tagMARKETDATABase* record,
                          const tagStockBaseIndex* instrument, bool absolute, bool count) {
  return decode(date, item, end, record, instrument, absolute ? Form::absolute : Form::change,
                count);
}

int zip_snapshot_client(int position, const tagMARKETDATABase* record,
                        const tagStockBaseIndex* instrument, char* out) {
  if (record == nullptr || instrument == nullptr || out == nullptr) return ZIP_E_ARGUMENT;
  const int market = instrument->market();
  if (!item_address_ok(market, position)) return ZIP_E_ARGUMENT;
  tagMARKETDATABase rec;
  std::memcpy(&rec, record, sizeof rec);
  const StockBits& bits = kForm32;
  ZipWriter o(out);
  unsigned char* word_at = o.reserve(4);
  unsigned char* presence_at = o.reserve(4);
  uint64_t w = 0;
  if (rec.status != 0) w |= uint64_t{1} << bits.status;
  if (rec.last != 0) {
    w |= uint64_t{1} << kLast;
    o.number(rec.last);
  }
  if (rec.pre_close != 0 || rec.open != 0) {
    w |= uint64_t{1} << kOpen;
    o.number(rec.pre_close);
    o.number(rec.open);
  }
  if (rec.high != 0 || rec.low != 0) {
    w |= uint64_t{1} << kHighLow;
    o.number(rec.high);
    o.number(rec.low);
  }
  o.number(rec.time);
  w |= write_depth(o, bits.depth, rec);
  if (rec.further_figure != 0) {
    w |= uint64_t{1} << bits.further;
    o.number(rec.further_figure);
  }
  if (rec.volume != 0 || rec.amount != 0) {
    w |= uint64_t{1} << bits.volume;
    o.number(rec.volume);
    o.number(rec.amount);
  }
  if (rec.pre_settle != 0 || rec.settle != 0) {
    w |= uint64_t{1} << bits.settle;
    o.number(rec.pre_settle);
    o.number(rec.settle);
  }
  if (rec.third_figure != 0) {
    w |= uint64_t{1} << bits.third;
    o.number(rec.third_figure);
  }
  if (rec.future.open_interest != 0) {
    w |= uint64_t{1} << bits.figure;
    o.number(rec.future.open_interest);
  }
  if (rec.stock_figure64 != 0) {
    w |= uint64_t{1} << bits.figure64;
    o.number(static_cast<int32_t>(static_cast<uint64_t>(rec.stock_figure64)));
  }
  o.byte(status_byte(rec));
  write_volumes(o, rec);
  o.number(rec.tick_count);
  const uint32_t w32 = static_cast<uint32_t>(w);
  std::memcpy(presence_at, &w32, 4);
  return close_item(word_at, o, 1, true, market, position);
}

}  // extern "C"
