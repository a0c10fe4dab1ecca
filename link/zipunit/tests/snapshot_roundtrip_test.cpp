// Random snapshots through the whole and change forms of every family, market and security
// type, in both presence forms of stocks.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "link/zipunit/tests/snapshot_support.h"

namespace {

using namespace vexo::zipunit::testing;

// Random records are encoded, decoded again and compared byte by byte with what went in. A seeded
// generator fills a record with the fields its family carries; for change forms it then alters
// some of them, and each decoded result becomes the base of the next change, so an error would
// carry on through the sequence. Fields that the decoder works out for itself are taken over from
// its result before the comparison, which leaves their values to the hand-worked tests.
constexpr int kDate = 20240315;

struct Case {
  Family family;
  // Family and market are both needed: market 6 appears as a future and as an option.
  int market;
};

const Case kCases[] = {
    {Family::stock, 0},      {Family::stock, 1},      {Family::future, 2},
    {Family::future, 3},     {Family::future, 5},     {Family::future, 6},
    {Family::commodity, 7},  {Family::commodity, 8},  {Family::commodity, 9},
    {Family::commodity, 14}, {Family::commodity, 16}, {Family::commodity, 29},
    {Family::option, 10},    {Family::option, 12},    {Family::option, 6},
};

class Gen {
 public:
  // Each test passes a fixed seed, so its draws repeat from run to run and a failing iteration can
  // be found again by its number.
  explicit Gen(uint32_t seed) : rng_(seed) {}

  // Mostly small values, now and then extremes: every ZipNumber length gets used.
  int32_t i32() {
    switch (rng_() % 6) {
      case 0: return static_cast<int32_t>(rng_());
      case 1: return 0;
      case 2: return static_cast<int32_t>(rng_() % 64);
      default: return static_cast<int32_t>(rng_() % 200000) - 100000;
    }
  }
  int64_t i64() {
    switch (rng_() % 5) {
      case 0: return static_cast<int64_t>((uint64_t{rng_()} << 32) | rng_());
      case 1: return 0;
      default: return static_cast<int64_t>(rng_() % 100000000);
    }
  }
  // From -1000000 to 999999, so two such values differ by at most 1999999 and the difference fits
  // 32 bits.
  int32_t small() { return static_cast<int32_t>(rng_() % 2000000) - 1000000; }
  uint32_t below(uint32_t n) { return rng_() % n; }
  bool coin() { return rng_() & 1; }
  void text(char* field, size_t width) {
    std::memset(field, 0, width);
    // The length runs from 0 to the full width, so a text can be empty or fill the field with no
    // terminating zero. Bytes behind it stay zero for the bytewise comparison.
    const size_t n = below(static_cast<uint32_t>(width) + 1);
    for (size_t i = 0; i < n; ++i) field[i] = static_cast<char>('A' + below(26));
  }

 private:
  std::mt19937 rng_;
};

// A snapshot holding only what `family` carries in its whole form.
tagMARKETDATABase random_whole(Gen& g, Family family, int market, int levels) {
  tagMARKETDATABase r = empty_snapshot();
  // Families that do not carry a day kind must come back with 2, though decoding starts from a
  // zeroed record; those that do carry it overwrite this below.
  r.day_kind = 2;
  r.time = g.i32();
  r.pre_close = g.i32();
  r.open = g.i32();
  r.high = g.i32();
  r.low = g.i32();
  r.last = g.i32();
  for (int i = 0; i < levels; ++i) {
    r.bid_price[i] = g.i32();
    r.ask_price[i] = g.i32();
    r.bid_volume[i] = g.i64();
    r.ask_volume[i] = g.i64();
  }
  r.volume = g.i64();
  r.amount = g.i64();
  r.pre_settle = g.i32();
  r.settle = g.i32();
  r.third_figure = g.i32();
  // Side, the two flags, the inner, outer and current volumes and the count travel in the whole
  // form and must return unchanged. Only in the change forms are they derived.
  r.side = static_cast<uint8_t>(g.below(16));
  r.volume_changed = static_cast<uint8_t>(g.below(4));
  r.price_changed = static_cast<uint8_t>(g.below(4));
  r.inner_volume = g.i64();
  r.outer_volume = g.i64();
  r.current_volume = g.i64();
  r.tick_count = g.i32();
  // Date and market are set because the decoder fills them in: the date from its argument, not
  // from the generator.
  r.trade_date = kDate;
  r.market = static_cast<uint8_t>(market);
  switch (family) {
    case Family::stock:
      r.status = g.coin();
      r.further_figure = g.i32();
      r.future.open_interest = g.i32();
      r.stock_figure64 = g.small();  // travels as a 32-bit number, changes as a 32-bit delta
      break;
    case Family::future:
      r.status = g.coin();
      r.further_figure = g.i32();
      r.future.open_interest = g.i32();
      r.open_interest_change = g.i32();
      r.nature = static_cast<uint8_t>(g.below(256));
      r.future.flags[0] = static_cast<uint8_t>(g.below(3));
      r.future.flags[1] = static_cast<uint8_t>(g.below(256));
      r.future.flags[2] = static_cast<uint8_t>(g.below(256));
      // With a first flag of 0 both texts stay empty, and an empty second text leaves its figure
      // at 0. Values set outside these conditions would not be carried by the whole form and the
      // comparison would fail.
      if (r.future.flags[0] != 0) {
        g.text(r.future.text1, sizeof r.future.text1);
        g.text(r.future.text2, sizeof r.future.text2);
        if (r.future.text2[0] != 0) r.future.text2_value = g.i32();
      }
      if (market == 6) r.day_kind = static_cast<uint8_t>(1 + g.below(3));
      break;
    case Family::commodity:
      r.future.open_interest = g.i32();
      r.open_interest_change = g.i32();
      r.nature = static_cast<uint8_t>(g.below(8));
      r.day_kind = static_cast<uint8_t>(1 + g.below(3));
      break;
    case Family::option:
      r.status = g.coin();
      r.option.figure = g.i64();
      r.option.open_interest = g.i32();
      for (auto& b : r.option.raw) b = static_cast<uint8_t>(g.below(256));
      r.open_interest_change = g.i32();
      r.nature = static_cast<uint8_t>(g.below(8));
      if (market == 6) r.day_kind = static_cast<uint8_t>(1 + g.below(3));
      break;
  }
  return r;
}

// `before` with some carried fields changed, as a later snapshot of the same instrument.
tagMARKETDATABase random_change(Gen& g, Family family, int market, int levels,
                                const tagMARKETDATABase& before) {
  tagMARKETDATABase r = before;
  // The old value or, half of the time, the new one.
  auto maybe = [&](auto old, auto value) { return g.coin() ? value : old; };
  // The new value is an argument and is drawn even when the old one is kept, so the number of
  // draws from the generator does not depend on that coin.
  r.last = maybe(r.last, g.i32());
  r.pre_close = maybe(r.pre_close, g.i32());
  r.open = maybe(r.open, g.i32());
  r.high = maybe(r.high, g.i32());
  r.low = maybe(r.low, g.i32());
  // These are the time steps that have a presence bit of their own, in tenths of a second: 3 s and
  // 5 s for stocks, 0.5 s and 1 s for the others. The third choice below needs a written
  // difference.
  const int32_t steps[] = {family == Family::stock ? 30 : 5, family == Family::stock ? 50 : 10};
  switch (g.below(3)) {
    case 0: r.time = before.time + steps[0]; break;
    case 1: r.time = before.time + steps[1]; break;
    default: r.time = g.i32();
  }
  for (int i = 0; i < levels; ++i) {
    r.bid_price[i] = maybe(r.bid_price[i], g.i32());
    r.ask_price[i] = maybe(r.ask_price[i], g.i32());
    r.bid_volume[i] = maybe(r.bid_volume[i], g.i64());
    r.ask_volume[i] = maybe(r.ask_volume[i], g.i64());
  }
  // Volume and amount share one presence bit, so they are changed together.
  if (g.coin()) {
    r.volume = g.i64();
    r.amount = g.i64();
  }
  r.pre_settle = maybe(r.pre_settle, g.i32());
  r.settle = maybe(r.settle, g.i32());
  r.third_figure = maybe(r.third_figure, g.i32());
  switch (family) {
    case Family::stock:
      r.status = g.coin();
      r.further_figure = maybe(r.further_figure, g.i32());
      r.future.open_interest = maybe(r.future.open_interest, g.i32());
      r.stock_figure64 = maybe(r.stock_figure64, int64_t{g.small()});
      break;
    case Family::future:
      r.status = g.coin();
      r.further_figure = maybe(r.further_figure, g.i32());
      r.future.open_interest = maybe(r.future.open_interest, g.i32());
      if (g.coin()) {
        for (auto& f : r.future.flags) f = static_cast<uint8_t>(g.below(256));
        g.text(r.future.text1, sizeof r.future.text1);
        g.text(r.future.text2, sizeof r.future.text2);
      }
      // This looks at the text after a possible change above. If the second text is now empty, its
      // figure is not carried and must keep the old value.
      if (r.future.text2[0] != 0) r.future.text2_value = maybe(r.future.text2_value, g.i32());
      if (market == 6) r.day_kind = static_cast<uint8_t>(1 + g.below(3));
      break;
    case Family::commodity:
      r.future.open_interest = maybe(r.future.open_interest, g.i32());
      r.day_kind = static_cast<uint8_t>(1 + g.below(3));
      break;
    case Family::option:
      r.status = g.coin();
      r.option.figure = maybe(r.option.figure, g.i64());
      r.option.open_interest = maybe(r.option.open_interest, g.i32());
      // The raw bytes travel with the status flag under one bit. Without the flag they cannot
      // change, so the old ones are kept.
      if (r.status) {
        for (auto& b : r.option.raw) b = static_cast<uint8_t>(g.below(256));
      }
      if (market == 6) r.day_kind = static_cast<uint8_t>(1 + g.below(3));
      break;
  }
  return r;
}

// Takes the fields the decoder derives from `decoded`, so the rest can be compared bytewise.
void adopt_derived(tagMARKETDATABase& expected, const tagMARKETDATABase& decoded) {
  // This also hides errors in these fields from the tests below; only the fields left out here are
  // compared for change forms.
  expected.side = decoded.side;
  expected.nature = decoded.nature;
  expected.volume_changed = decoded.volume_changed;
  expected.inner_volume = decoded.inner_volume;
  expected.outer_volume = decoded.outer_volume;
  expected.current_volume = decoded.current_volume;
  expected.open_interest_change = decoded.open_interest_change;
  expected.average = decoded.average;
  expected.price_changed = decoded.price_changed;
  expected.tick_count = decoded.tick_count;
}

TEST(SnapshotRoundTrip, WholeFormsOfEveryFamilyMarketAndType) {
  Gen g(11);
  for (const Case& c : kCases) {
    for (int type = 0; type <= 12; ++type) {
      for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(testing::Message() << "market " << c.market << " type " << type << " #" << n);
        // Decimals go from 0 to 7 and the multiplier from 0 to 499, so a multiplier of 0 is drawn
        // too. Both affect only the average.
        const tagStockBaseIndex ins = instrument_of(c.market, type, static_cast<int>(g.below(8)),
                                                    static_cast<int>(g.below(500)));
        tagMARKETDATABase rec = random_whole(g, c.family, c.market, 5);
        const int position = static_cast<int>(g.below(ZIP_POSITION_LIMIT));
        const std::string item = encode_whole(c.family, position, rec, ins);
        ASSERT_FALSE(item.empty());
        tagMARKETDATABase back = empty_snapshot();
        ASSERT_EQ(decode_whole(c.family, kDate, item, &back, &ins), static_cast<int>(item.size()));
        // The average is not part of the item. It is the one field the decoder computes in a whole
        // form, so the rest must match without help.
        rec.average = back.average;
        EXPECT_EQ(first_difference(back, rec), -1);
      }
    }
  }
}

TEST(SnapshotRoundTrip, StockWholeFormWithTenLevels) {
  Gen g(12);
  for (int n = 0; n < 300; ++n) {
    const int market = static_cast<int>(g.below(2));
    const tagStockBaseIndex ins = instrument_of(market, static_cast<int>(g.below(13)), 2);
    tagMARKETDATABase rec = random_whole(g, Family::stock, market, 10);
    // The library's stock encoder writes five levels, so the ten-level form comes from the test's
    // own writer.
    const std::string item = whole_stock_item64(market, 77, rec);
    tagMARKETDATABase back = empty_snapshot();
    ASSERT_EQ(unzip_snapshot_client(kDate, begin_of(item), end_of(item), &back, &ins),
              static_cast<int>(item.size()));
    rec.average = back.average;
    EXPECT_EQ(first_difference(back, rec), -1) << n;
  }
}

TEST(SnapshotRoundTrip, StockEncoderWritesFiveLevelsInTheShortForm) {
  Gen g(15);
  const tagStockBaseIndex ins = instrument_of(1, 0, 2);
  const tagMARKETDATABase rec = random_whole(g, Family::stock, 1, 10);
  const std::string item = encode_whole(Family::stock, 3, rec, ins);
  tagItemIndex word{};
  std::memcpy(&word.value, item.data(), 4);
  // The first four bytes of the item are the index word, which tells the reader whether the short
  // presence form follows.
  EXPECT_TRUE(word.presence32());
  tagMARKETDATABase back = empty_snapshot();
  ASSERT_EQ(unzip_snapshot_client(kDate, begin_of(item), end_of(item), &back, &ins),
            static_cast<int>(item.size()));
  for (int i = 0; i < 10; ++i) {
    // Levels 5 to 9 are filled in the source record but not written, so they must still be 0 from
    // the empty record.
    EXPECT_EQ(+back.bid_price[i], i < 5 ? +rec.bid_price[i] : 0) << i;
    EXPECT_EQ(+back.ask_volume[i], i < 5 ? +rec.ask_volume[i] : 0) << i;
  }
}

TEST(SnapshotRoundTrip, ChangeFormsOfEveryFamilyAndPresenceForm) {
  Gen g(13);
  struct Form {
    bool presence64;
    bool absolute;
  };
  for (const Case& c : kCases) {
    const bool stock = c.family == Family::stock;
    const Form forms[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Form& form : forms) {
      // The 64-bit presence form and absolute values exist for stocks only; the other families run
      // the first form alone.
      if (!stock && (form.presence64 || form.absolute)) continue;
      const int levels = form.presence64 ? 10 : 5;
      for (int type = 0; type <= 12; ++type) {
        const tagStockBaseIndex ins = instrument_of(c.market, type, static_cast<int>(g.below(6)), 10, 500);
        tagMARKETDATABase held = random_whole(g, c.family, c.market, levels);
        for (int step = 0; step < 30; ++step) {
          SCOPED_TRACE(testing::Message() << "market " << c.market << " type " << type << " 64 "
                                          << form.presence64 << " abs " << form.absolute << " step " << step);
          tagMARKETDATABase next = random_change(g, c.family, c.market, levels, held);
          const std::string item =
              change_item(c.family, c.market, step, held, next, form.presence64, form.absolute);
          // A change form holds only what differs, so decoding has to start from the same record
          // the item was built against.
          tagMARKETDATABase back = held;
          ASSERT_EQ(decode_change(c.family, kDate, item, &back, &ins, true, form.absolute),
                    static_cast<int>(item.size()));
          // For market 8 the decoder overwrites this figure with the last price before the change,
          // or with the new previous close if that price was 0. The expectation is adjusted only
          // after the item is built, so the item may well carry another value. With last going
          // from 5010 to 5020, the figure becomes 5010.
          if (c.family == Family::commodity && c.market == 8 && next.last != held.last) {
            next.future.open_interest = held.last != 0 ? held.last : next.pre_close;
          }
          adopt_derived(next, back);
          EXPECT_EQ(first_difference(back, next), -1);
          // The next change starts from the decoded record, including the derived fields, so 30
          // steps build on each other.
          held = back;
        }
      }
    }
  }
}

TEST(SnapshotRoundTrip, ShortPriceItem) {
  Gen g(14);
  for (int n = 0; n < 500; ++n) {
    tagMARKETDATABase rec = empty_snapshot();
    rec.status = static_cast<uint8_t>(g.below(256));
    rec.pre_close = g.i32();
    rec.open = g.i32();
    rec.high = g.i32();
    rec.low = g.i32();
    rec.last = g.i32();
    char out[64];
    const int len = zip_marketdata_spohlc(&rec, out);
    // Six fields are written, so a length of 5 or less means failure.
    ASSERT_GT(len, 5);
    tagMARKETDATABase back = empty_snapshot();
    ASSERT_EQ(unzip_marketdata_spohlc(out, out + len, &back), len);
    // This form is decoded without date or instrument and nothing is derived, so the records must
    // match with no field adjusted.
    EXPECT_EQ(first_difference(back, rec), -1);
  }
}

}  // namespace
