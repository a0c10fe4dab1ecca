// Layout of the shared records: size, offset and width of every field, and the bit fields of
// the item indexes, instrument keys and the invalid value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/market_records.h"
#include "shared/net_records.h"

namespace {

// One row of the layout table: what the compiler made of a field beside the numbers it has to
// have. Keeping both lets one test compare them while another does arithmetic on the wanted
// numbers alone.
struct FieldCase {
  const char* record;
  const char* field;
  std::size_t offset;           // measured
  std::size_t width;            // measured
  std::size_t want_offset;
  std::size_t want_width;
  bool alternative;             // a second layout of bytes another field already covers
};

// Builds a row from the member itself, so a renamed field stops the build instead of going
// unchecked. The sizeof operand is not evaluated, so no record is created; it accepts nested
// members such as future.flags and gives the whole size of an array, 80 for bid_volume. The #T
// text becomes the record's name and must equal its key in record_sizes().
#define FIELD(T, f, off, width) \
  FieldCase{#T, #f, offsetof(T, f), sizeof(std::declval<T&>().f), off, width, false}
// The same row with the alternative flag set. Its offset and width are checked like the others,
// but the coverage test skips it, because its bytes are already counted through the main layout.
#define ALT_FIELD(T, f, off, width) \
  FieldCase{#T, #f, offsetof(T, f), sizeof(std::declval<T&>().f), off, width, true}

// Rows of one record must stand in ascending offset order, since the coverage test expects each
// main row to start where the previous one ended. A new field therefore goes in at its place, and
// the wanted offsets behind it move by its width. In tagMARKETDATABase the future rows cover
// 4+3+15+15+4 = 41 bytes, 297 up to 338, and the option rows describe the first 24 of the same
// bytes.
const std::vector<FieldCase>& field_cases() {
  static const std::vector<FieldCase> cases = {
      FIELD(tagStockBaseIndex, key, 0, 8),
      FIELD(tagStockBaseIndex, code, 8, 15),
      FIELD(tagStockBaseIndex, code2, 23, 15),
      FIELD(tagStockBaseIndex, name, 38, 21),
      FIELD(tagStockBaseIndex, wcode, 59, 30),
      FIELD(tagStockBaseIndex, wname, 89, 40),
      FIELD(tagStockBaseIndex, reserved129, 129, 2),
      FIELD(tagStockBaseIndex, pre_close, 131, 4),
      FIELD(tagStockBaseIndex, custom, 135, 1),
      FIELD(tagStockBaseIndex, code3, 136, 10),
      FIELD(tagStockBaseIndex, pre_settle, 146, 4),
      FIELD(tagStockBaseIndex, pre_open_interest, 150, 4),
      FIELD(tagStockBaseIndex, up_limit, 154, 4),
      FIELD(tagStockBaseIndex, down_limit, 158, 4),
      FIELD(tagStockBaseIndex, multiplier, 162, 4),
      FIELD(tagStockBaseIndex, market_value6, 166, 4),
      FIELD(tagStockBaseIndex, list_index, 170, 2),

      FIELD(tagMARKETDATABase, day_kind, 0, 1),
      FIELD(tagMARKETDATABase, time, 1, 4),
      FIELD(tagMARKETDATABase, pre_close, 5, 4),
      FIELD(tagMARKETDATABase, open, 9, 4),
      FIELD(tagMARKETDATABase, high, 13, 4),
      FIELD(tagMARKETDATABase, low, 17, 4),
      FIELD(tagMARKETDATABase, last, 21, 4),
      FIELD(tagMARKETDATABase, bid_volume, 25, 80),
      FIELD(tagMARKETDATABase, bid_price, 105, 40),
      FIELD(tagMARKETDATABase, ask_volume, 145, 80),
      FIELD(tagMARKETDATABase, ask_price, 225, 40),
      FIELD(tagMARKETDATABase, further_figure, 265, 4),
      FIELD(tagMARKETDATABase, volume, 269, 8),
      FIELD(tagMARKETDATABase, amount, 277, 8),
      FIELD(tagMARKETDATABase, pre_settle, 285, 4),
      FIELD(tagMARKETDATABase, settle, 289, 4),
      FIELD(tagMARKETDATABase, third_figure, 293, 4),
      FIELD(tagMARKETDATABase, future.open_interest, 297, 4),
      FIELD(tagMARKETDATABase, future.flags, 301, 3),
      FIELD(tagMARKETDATABase, future.text1, 304, 15),
      FIELD(tagMARKETDATABase, future.text2, 319, 15),
      FIELD(tagMARKETDATABase, future.text2_value, 334, 4),
      ALT_FIELD(tagMARKETDATABase, option.figure, 297, 8),
      ALT_FIELD(tagMARKETDATABase, option.open_interest, 305, 4),
      ALT_FIELD(tagMARKETDATABase, option.raw, 309, 12),
      FIELD(tagMARKETDATABase, stock_figure64, 338, 8),
      FIELD(tagMARKETDATABase, trade_date, 346, 4),
      FIELD(tagMARKETDATABase, market, 350, 1),
      FIELD(tagMARKETDATABase, side, 351, 1),
      FIELD(tagMARKETDATABase, nature, 352, 1),
      FIELD(tagMARKETDATABase, status, 353, 1),
      FIELD(tagMARKETDATABase, volume_changed, 354, 1),
      FIELD(tagMARKETDATABase, inner_volume, 355, 8),
      FIELD(tagMARKETDATABase, outer_volume, 363, 8),
      FIELD(tagMARKETDATABase, current_volume, 371, 8),
      FIELD(tagMARKETDATABase, open_interest_change, 379, 4),
      FIELD(tagMARKETDATABase, average, 383, 4),
      FIELD(tagMARKETDATABase, price_changed, 387, 1),
      FIELD(tagMARKETDATABase, reserved388, 388, 100),
      FIELD(tagMARKETDATABase, tick_count, 488, 4),

      FIELD(tagMinuteDataBase, day_kind, 0, 1),
      FIELD(tagMinuteDataBase, time, 1, 4),
      FIELD(tagMinuteDataBase, status, 5, 1),
      FIELD(tagMinuteDataBase, open, 6, 4),
      FIELD(tagMinuteDataBase, high, 10, 4),
      FIELD(tagMinuteDataBase, low, 14, 4),
      FIELD(tagMinuteDataBase, close, 18, 4),
      FIELD(tagMinuteDataBase, average, 22, 4),
      FIELD(tagMinuteDataBase, volume, 26, 8),
      FIELD(tagMinuteDataBase, amount, 34, 8),
      FIELD(tagMinuteDataBase, day_high, 42, 4),
      FIELD(tagMinuteDataBase, day_low, 46, 4),
      FIELD(tagMinuteDataBase, total_volume, 50, 8),
      FIELD(tagMinuteDataBase, total_amount, 58, 8),
      FIELD(tagMinuteDataBase, trade_date, 66, 4),
      FIELD(tagMinuteDataBase, ref_price, 70, 4),
      FIELD(tagMinuteDataBase, pre_settle, 74, 4),
      FIELD(tagMinuteDataBase, settle, 78, 4),
      FIELD(tagMinuteDataBase, third_figure, 82, 4),
      FIELD(tagMinuteDataBase, future.open_interest, 86, 4),
      FIELD(tagMinuteDataBase, future.flags, 90, 3),
      FIELD(tagMinuteDataBase, future.text1, 93, 15),
      FIELD(tagMinuteDataBase, future.text2, 108, 15),
      FIELD(tagMinuteDataBase, future.text2_value, 123, 4),
      ALT_FIELD(tagMinuteDataBase, option.figure, 86, 8),
      ALT_FIELD(tagMinuteDataBase, option.open_interest, 94, 4),
      ALT_FIELD(tagMinuteDataBase, option.raw, 98, 12),
      FIELD(tagMinuteDataBase, reserved127, 127, 100),

      FIELD(tagHistoryData, date, 0, 4),
      FIELD(tagHistoryData, status, 4, 1),
      FIELD(tagHistoryData, pre_close, 5, 4),
      FIELD(tagHistoryData, open, 9, 4),
      FIELD(tagHistoryData, high, 13, 4),
      FIELD(tagHistoryData, low, 17, 4),
      FIELD(tagHistoryData, close, 21, 4),
      FIELD(tagHistoryData, further_price, 25, 4),
      FIELD(tagHistoryData, pre_settle, 29, 4),
      FIELD(tagHistoryData, settle, 33, 4),
      FIELD(tagHistoryData, pre_open_interest, 37, 4),
      FIELD(tagHistoryData, future.open_interest, 41, 4),
      FIELD(tagHistoryData, future.flags, 45, 3),
      FIELD(tagHistoryData, future.text1, 48, 15),
      FIELD(tagHistoryData, future.text2, 63, 15),
      FIELD(tagHistoryData, future.text2_value, 78, 4),
      FIELD(tagHistoryData, amount, 82, 8),
      FIELD(tagHistoryData, volume, 90, 8),
      FIELD(tagHistoryData, total3, 98, 8),
      FIELD(tagHistoryData, total4, 106, 8),
      FIELD(tagHistoryData, total5, 114, 8),

      FIELD(tagNetPacketHead, command, 0, 4),
      FIELD(tagNetPacketHead, data_len, 4, 4),
      FIELD(tagNetPacketHead, packed_len, 8, 4),
      FIELD(tagNetPacketHead, reply_hwnd, 12, 4),

      FIELD(tagNetConnInfo, proxy_type, 0, 4),
      FIELD(tagNetConnInfo, server_host, 4, 64),
      FIELD(tagNetConnInfo, server_port, 68, 4),
      FIELD(tagNetConnInfo, proxy_host, 72, 64),
      FIELD(tagNetConnInfo, proxy_port, 136, 4),
      FIELD(tagNetConnInfo, proxy_user, 140, 64),
      FIELD(tagNetConnInfo, proxy_password, 204, 64),
      FIELD(tagNetConnInfo, reserved, 268, 192),

      FIELD(tagUserLogonRequest, user_name, 0, 16),
      FIELD(tagUserLogonRequest, password_digest, 16, 80),
      FIELD(tagUserLogonRequest, client_id, 96, 16),
      FIELD(tagUserLogonRequest, logon_type, 112, 1),

      FIELD(tagUserLogonAnswer, error_code, 0, 4),
      FIELD(tagUserLogonAnswer, server_version, 4, 4),
      FIELD(tagUserLogonAnswer, market_version, 8, 120),
      FIELD(tagUserLogonAnswer, market_time, 128, 120),
      FIELD(tagUserLogonAnswer, unused248, 248, 20),
      FIELD(tagUserLogonAnswer, trade_id_prefix, 268, 40),
      FIELD(tagUserLogonAnswer, block, 308, 200),
      FIELD(tagUserLogonAnswer, block_length, 508, 4),
      FIELD(tagUserLogonAnswer, unused512, 512, 1),
      FIELD(tagUserLogonAnswer, end_date, 513, 4),
      FIELD(tagUserLogonAnswer, server_time, 517, 4),
      FIELD(tagUserLogonAnswer, upgrade_param, 521, 4),
      FIELD(tagUserLogonAnswer, data_version, 525, 4),
      FIELD(tagUserLogonAnswer, trade_id_date, 529, 4),
      FIELD(tagUserLogonAnswer, unused533, 533, 24),

      FIELD(tagSubscribeItem, market, 0, 1),
      FIELD(tagSubscribeItem, operation, 1, 1),
      FIELD(tagSubscribeItem, code, 2, 15),
      FIELD(tagSubscribeItem, version, 17, 4),
      FIELD(tagSubscribeItem, custom, 21, 1),
      FIELD(tagSubscribeItem, whole, 22, 1),
      FIELD(tagSubscribeItem, hwnd, 23, 4),
      FIELD(tagSubscribeItem, slot, 27, 4),

      FIELD(tagSubscribeOrderItem, key, 0, 13),
      FIELD(tagSubscribeOrderItem, operation, 13, 1),
      FIELD(tagSubscribeOrderItem, version, 14, 4),
      FIELD(tagSubscribeOrderItem, hwnd, 18, 4),
      FIELD(tagSubscribeOrderItem, slot, 22, 4),
  };
  return cases;
}

#undef FIELD
#undef ALT_FIELD

// The keys are matched as text against the record names that the FIELD macro produces. A record
// added to one table needs its entry in the other, or the coverage test fails on the count.
const std::map<std::string, std::pair<std::size_t, std::size_t>>& record_sizes() {
  // record -> {measured size, wanted size}
  static const std::map<std::string, std::pair<std::size_t, std::size_t>> sizes = {
      {"tagStockBaseIndex", {sizeof(tagStockBaseIndex), 172}},
      {"tagMARKETDATABase", {sizeof(tagMARKETDATABase), 492}},
      {"tagMinuteDataBase", {sizeof(tagMinuteDataBase), 227}},
      {"tagHistoryData", {sizeof(tagHistoryData), 122}},
      {"tagNetPacketHead", {sizeof(tagNetPacketHead), 16}},
      {"tagNetConnInfo", {sizeof(tagNetConnInfo), 460}},
      {"tagUserLogonRequest", {sizeof(tagUserLogonRequest), 113}},
      {"tagUserLogonAnswer", {sizeof(tagUserLogonAnswer), 557}},
      {"tagSubscribeItem", {sizeof(tagSubscribeItem), 31}},
      {"tagSubscribeOrderItem", {sizeof(tagSubscribeOrderItem), 26}},
  };
  return sizes;
}

// Ties the measured numbers to the wanted ones. The coverage test below works only with the wanted
// numbers, so it says something about the real records only together with this one.
TEST(RecordLayout, SizesOffsetsAndWidths) {
  for (const auto& [name, size] : record_sizes()) {
    EXPECT_EQ(size.first, size.second) << name;
  }
  for (const FieldCase& c : field_cases()) {
    EXPECT_EQ(c.offset, c.want_offset) << c.record << "::" << c.field;
    EXPECT_EQ(c.width, c.want_width) << c.record << "::" << c.field;
  }
}

// The main layout of each record covers it byte for byte: no gap, no overlap, nothing left at
// the end, so a field of the wrong width cannot hide between two correct offsets.
TEST(RecordLayout, FieldsCoverEachRecordWithoutGaps) {
  // For each record, the offset at which its next field has to start. A record seen for the first
  // time gets 0 from operator[], so its first row must be at offset 0.
  std::map<std::string, std::size_t> next_offset;
  for (const FieldCase& c : field_cases()) {
    if (c.alternative) continue;
    std::size_t& next = next_offset[c.record];
    // For tagNetPacketHead the expected starts run 0, 4, 8, 12 and the walk ends at 16, the wanted
    // size. A gap makes the row's offset larger than `next`, an overlap makes it smaller.
    EXPECT_EQ(c.want_offset, next) << c.record << "::" << c.field;
    next = c.want_offset + c.want_width;
  }
  // Catches a record that has a size but no rows, which the loop above could not notice. It stops
  // the test here, before the lookups by name, since at() throws for a name it does not hold.
  ASSERT_EQ(next_offset.size(), record_sizes().size());
  for (const auto& [name, end] : next_offset) {
    EXPECT_EQ(end, record_sizes().at(name).second) << name;
  }
}

TEST(RecordLayout, OptionLayoutSharesTheFutureBytes) {
  tagMARKETDATABase tick{};
  // Every byte has a different value, so each check below shows which byte it reads. In
  // little-endian order 08 07 06 05 lie at 297-300, 04 03 02 at 301-303 in the flags, and 01 at
  // 304, the first byte of text1.
  tick.option.figure = 0x0102030405060708;
  // Low half at 297 is the futures open-interest field, the upper half starts the flags.
  EXPECT_EQ(+tick.future.open_interest, 0x05060708);
  EXPECT_EQ(tick.future.flags[0], 0x04);
  EXPECT_EQ(tick.future.text1[0], 0x01);
  // This field starts at 305, one byte into text1, and its low byte comes first, so the 7 appears
  // in text1[1].
  tick.option.open_interest = 7;
  EXPECT_EQ(tick.future.text1[1], 7);
  EXPECT_EQ(+tick.stock_figure64, 0);  // nothing spills past the 41 shared bytes
}

// The word is full at 32 bits: kind takes bits 0-2, absolute bit 3, length bits 4-12, presence32
// bit 13, market bits 14-18 and position bits 19-31. The test packs and unpacks values, then
// decodes a word written by hand, so that a mistake made alike in make() and the readers would
// still show.
TEST(ItemIndex, WordOfAPushedRecord) {
  struct Case {
    uint32_t kind, length, market, position;
    bool absolute, presence32;
  };
  // The second row holds the largest length, market and position (511, 31, 8191) and the last one
  // the largest kind, 7. A field one bit too narrow would lose part of them.
  const Case cases[] = {
      {1, 0, 0, 0, false, true},
      {2, 511, 31, 8191, true, false},
      {1, 37, 16, 4095, false, true},
      {7, 256, 29, 1, true, true},
  };
  for (const Case& c : cases) {
    const tagItemIndex item =
        tagItemIndex::make(c.kind, c.absolute, c.length, c.presence32, c.market, c.position);
    EXPECT_EQ(item.kind(), c.kind);
    EXPECT_EQ(item.absolute(), c.absolute);
    EXPECT_EQ(item.length(), c.length);
    EXPECT_EQ(item.presence32(), c.presence32);
    EXPECT_EQ(item.market(), c.market);
    EXPECT_EQ(item.position(), c.position);
  }
  // Market 5 at position 600: bits 14-18 and 19-31 as the cache reads them.
  const tagItemIndex item{(5u << 14) | (600u << 19) | 0x2031u};
  EXPECT_EQ(item.market(), 5u);
  EXPECT_EQ(item.position(), 600u);
  EXPECT_EQ(item.kind(), 1u);
  EXPECT_TRUE(item.presence32());
  EXPECT_EQ(item.length(), 3u);
  // Out-of-range arguments are cut to their field and do not spill into the neighbours.
  EXPECT_EQ(tagItemIndex::make(9, false, 512, false, 32, 8192).value, 1u);
}

TEST(ItemIndex, RingEntryIndex) {
  // Market takes 5 bits, position 13 and slot 16, together 34, so the value does not fit a 32-bit
  // integer. With the slot at its maximum, 65535, the check on value >> 34 shows that nothing lies
  // above the top field.
  const tagItemIndex2 index = tagItemIndex2::make(16, 5999, 65535);
  EXPECT_EQ(index.market(), 16u);
  EXPECT_EQ(index.position(), 5999u);
  EXPECT_EQ(index.slot(), 65535u);
  EXPECT_EQ(index.value >> 34, 0u);
  // The readers' own arithmetic gives the same fields.
  EXPECT_EQ(index.value & 0x1F, 16u);
  EXPECT_EQ((index.value >> 5) & 0x1FFF, 5999u);
  EXPECT_EQ((index.value >> 18) & 0xFFFF, 65535u);
  // Each argument is one past its field's maximum and is cut to 0. If one were not masked, its
  // extra bit would land in the field above it or, for the slot, in bit 34.
  EXPECT_EQ(tagItemIndex2::make(32, 8192, 65536).value, 0u);
}

TEST(InstrumentKey, Fields) {
  // make_stock_key takes market, security type and decimals in that order. The night class from
  // bit 55 and the second-code flag at bit 57 are added by hand; the different values of
  // neighbouring parts show a reader that takes the wrong bits.
  const uint64_t key = vexo::make_stock_key(MARKET_SZ, 3, 2) | (uint64_t{2} << 55) | (uint64_t{1} << 57);
  EXPECT_EQ(vexo::key_market(key), MARKET_SZ);
  EXPECT_EQ(vexo::key_security_type(key), 3);
  EXPECT_EQ(vexo::key_price_decimals(key), 2);
  EXPECT_EQ(vexo::key_night_class(key), 2);
  EXPECT_TRUE(vexo::key_has_second_code(key));
  EXPECT_FALSE(vexo::key_has_second_code(vexo::make_stock_key(MARKET_ZJ, 5, 1)));

  // Only the low eight bits may change when the market is replaced. Comparing the keys shifted
  // right by 8 covers all the other bits at once, including those that have no reader here.
  const uint64_t moved = vexo::key_with_market(key, MARKET_DL);
  EXPECT_EQ(vexo::key_market(moved), MARKET_DL);
  EXPECT_EQ(moved >> 8, key >> 8);

  tagStockBaseIndex stock{};
  stock.key = vexo::make_stock_key(MARKET_SH, 1, 3);
  EXPECT_EQ(stock.market(), MARKET_SH);
  EXPECT_EQ(stock.security_type(), 1);
  EXPECT_EQ(stock.price_decimals(), 3);

  // The divisor is 10 to the power of the decimals, so 2 gives 100. The largest case here, 7 with
  // 10000000, still fits the int32_t.
  const std::pair<uint8_t, int32_t> divisors[] = {{0, 1}, {2, 100}, {3, 1000}, {5, 100000}, {7, 10000000}};
  for (const auto& [decimals, divisor] : divisors) EXPECT_EQ(vexo::price_divisor(decimals), divisor);
}

// The marker is an ordinary finite double, so neither a NaN test nor a range test for infinity
// would find it. Its eight bytes are equal, which makes the pattern the same in either byte order.
TEST(InvalidValue, IsTheF4PatternComparedByBits) {
  unsigned char bytes[8];
  std::memcpy(bytes, &vexo::kInvalidValue, 8);
  for (unsigned char b : bytes) EXPECT_EQ(b, 0xF4);
  // EXPECT_DOUBLE_EQ accepts values a few representable steps apart, so the exact check is the
  // byte loop above; this line ties the pattern to its decimal value.
  EXPECT_DOUBLE_EQ(vexo::kInvalidValue, -2.458343745902715e+255);
  static_assert(vexo::is_invalid_value(vexo::kInvalidValue));

  // These values must pass as real data. The last is the closest neighbour of the marker: its
  // lowest byte is F3 instead of F4, so a comparison with a tolerance would wrongly reject it. The
  // NaN and the infinity show that unusual values are not taken for the marker either.
  const double valid[] = {0.0, -0.0, 1.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          std::nextafter(vexo::kInvalidValue, 0.0)};
  for (double v : valid) EXPECT_FALSE(vexo::is_invalid_value(v)) << v;
}

TEST(StockBaseIndex, WideFieldsCopyUpToTheirSize) {
  tagStockBaseIndex stock{};
  stock.set_wide_code(u"600000");
  stock.set_wide_name(u"浦发银行");
  EXPECT_EQ(stock.wide_code(), u"600000");
  EXPECT_EQ(stock.wide_name(), u"浦发银行");

  // Too long: cut to leave the terminator, the next field untouched.
  stock.pre_close = 1234;
  // The field holds 20 units, so 19 of the 30 characters fit before the terminator. Written uncut,
  // the 60 bytes would run from offset 89 to 149, across pre_close at 131, which is why that field
  // is set first and checked afterwards.
  stock.set_wide_name(std::u16string(30, u'名'));
  EXPECT_EQ(stock.wide_name(), std::u16string(19, u'名'));
  EXPECT_EQ(+stock.wname[19], 0);
  EXPECT_EQ(+stock.pre_close, 1234);

  // A field filled to its end without a terminator is read to its end and no further.
  for (std::size_t i = 0; i < 15; ++i) stock.wcode[i] = u'9';
  EXPECT_EQ(stock.wide_code(), std::u16string(15, u'9'));
}

}  // namespace
