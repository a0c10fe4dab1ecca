// Minute bar items (see zip_bars.h for the layout).
#include <cstring>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_item.h"

namespace vexo::zipunit {
namespace {

constexpr int kNightMarket = 6;

int32_t ten_times(int32_t price) {
  return static_cast<int32_t>(static_cast<uint32_t>(price) * 10u);
}

enum class MinuteSection { none, future, commodity, option };

MinuteSection section_of(int market) {
  if (market >= 2 && market <= 6) return MinuteSection::future;
  if (market >= 7 && market <= 9) return MinuteSection::commodity;
  if (market >= 10 && market <= 12) return MinuteSection::option;
  return MinuteSection::none;
}

void read_minute(ZipReader& in, int market, int security_type, tagMinuteDataBase& bar,
                 int32_t& index) {
  index = in.number();
  bar.time = in.number();
  const int32_t ref = in.number();
  bar.ref_price = ref;
  bar.open = add32(ref, in.number());
  bar.high = add32(ref, in.number());
  bar.low = add32(ref, in.number());
  bar.close = add32(ref, in.number());
  if (security_type != 3) bar.average = add32(ten_times(ref), in.number());
  bar.volume = in.bignumber();
  bar.amount = in.bignumber();
  bar.total_volume = in.bignumber();
  bar.total_amount = in.bignumber();
  bar.status = in.byte();
  bar.day_kind = DAY_KIND_TRADE;
  const MinuteSection section = section_of(market);
  if (section == MinuteSection::none) return;
  bar.pre_settle = add32(ref, in.number());
  bar.settle = in.number();
  bar.third_figure = in.number();
  switch (section) {
    case MinuteSection::future:
      bar.future.open_interest = in.number();
      in.raw(bar.future.flags, sizeof bar.future.flags);
      if (bar.future.flags[0] != 0 && read_texts(in, bar.future.text1, bar.future.text2)) {
        bar.future.text2_value = add32(ref, in.number());
      }
      if (market == kNightMarket) bar.day_kind = in.byte();
      break;
    case MinuteSection::commodity:
      bar.day_kind = in.byte();
      break;
    case MinuteSection::option: {
      bar.option.figure = in.number();
      bar.option.open_interest = in.number();
      const uint8_t n = in.byte();
      in.text(reinterpret_cast<char*>(bar.option.raw), sizeof bar.option.raw, n);
      break;
    }
    case MinuteSection::none:
      break;
  }
}

void write_minute(ZipWriter& o, int market, int security_type, int32_t index,
                  const tagMinuteDataBase& bar) {
  const int32_t ref = bar.ref_price;
  o.number(index);
  o.number(bar.time);
  o.number(ref);
  o.number(sub32(bar.open, ref));
  o.number(sub32(bar.high, ref));
  o.number(sub32(bar.low, ref));
  o.number(sub32(bar.close, ref));
  if (security_type != 3) o.number(sub32(bar.average, ten_times(ref)));
  o.number(bar.volume);
  o.number(bar.amount);
  o.number(bar.total_volume);
  o.number(bar.total_amount);
  o.byte(bar.status);
  const MinuteSection section = section_of(market);
  if (section == MinuteSection::none) return;
  o.number(sub32(bar.pre_settle, ref));
  o.number(bar.settle);
  o.number(bar.third_figure);
  switch (section) {
    case MinuteSection::future:
      o.number(bar.future.open_interest);
      o.raw(bar.future.flags, sizeof bar.future.flags);
      if (bar.future.flags[0] != 0 && write_texts(o, bar.future.text1, bar.future.text2)) {
        o.number(sub32(bar.future.text2_value, ref));
      }
      if (market == kNightMarket) o.byte(bar.day_kind);
      break;
    case MinuteSection::commodity:
      o.byte(bar.day_kind);
      break;
    case MinuteSection::option: {
      o.number(static_cast<int32_t>(static_cast<uint64_t>(bar.option.figure)));
      o.number(bar.option.open_interest);
      const size_t n = field_length(reinterpret_cast<const char*>(bar.option.raw),
                                    sizeof bar.option.raw);
      o.byte(static_cast<uint8_t>(n));
      o.raw(bar.option.raw, n);
      break;
    }
    case MinuteSection::none:
      break;
  }
}

}  // namespace
}  // namespace vexo::zipunit

using namespace vexo::zipunit;

extern "C" {

int unzip_minutedata(int market, int security_type, tagMinuteDataBase* bar, int date,
                     int* minute_index, const char* item, const char* end) {
  if (market < 0 || market >= ZIP_MARKET_SLOTS) return ZIP_E_MARKET;
  int32_t index = 0;
  const int used = run_item(item, end, bar,
                            [&](ZipReader& in, const ItemFrame&, tagMinuteDataBase& work) {
                              read_minute(in, market, security_type, work, index);
                              work.trade_date = date;
                            });
  if (used > 4 && minute_index != nullptr) *minute_index = index;
  return used;
}

int zip_minutedata(int market, int position, int security_type, int minute_index,
                   const tagMinuteDataBase* bar, char* out) {
  if (bar == nullptr || out == nullptr || !item_address_ok(market, position)) {
    return ZIP_E_ARGUMENT;
  }
  tagMinuteDataBase rec;
  std::memcpy(&rec, bar, sizeof rec);
  ZipWriter o(out);
  unsigned char* word_at = o.reserve(4);
  write_minute(o, market, security_type, minute_index, rec);
  return close_item(word_at, o, 2, false, market, position);
}

int zip_empty_minutedata(int market, int position, char* out) {
  if (out == nullptr || !item_address_ok(market, position)) return ZIP_E_ARGUMENT;
  const tagItemIndex word = tagItemIndex::make(2, false, 0, false, static_cast<uint32_t>(market),
                                               static_cast<uint32_t>(position));
  std::memcpy(out, &word.value, 4);
  return 4;
}

}  // extern "C"
