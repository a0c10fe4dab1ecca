// Scripted change sequences per snapshot family: after every item, each derived field is
// checked against the value worked out by hand beside the step.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "link/zipunit/tests/snapshot_support.h"

namespace {

using namespace vexo::zipunit::testing;

// Hand-written change items are decoded one after another into the same record, and the fields the
// decoder works out for itself are compared with literal values. A sequence test sets up an
// instrument and a starting record, lists its steps and hands them to a shared runner; volumes,
// averages and counts build on what the previous item left, so the order of the steps matters.
// Other tests call a decoder directly for texts, day kinds and the index average, and the last one
// checks the average after a whole record is encoded and decoded.
constexpr int kDate = 20240315;
constexpr int32_t k0925 = 339000;  // 09:25:00.0 in tenths of a second

// The derived fields of a snapshot (and the price and time they follow).
struct Derived {
  // The steps fill this struct by position, so their lists read: last, time, side, nature, volume
  // flag, price flag, inner, outer, current, open-interest change, average, count. Reordering
  // fields of one type changes the meaning of the lists without a compile error.
  int32_t last, time;
  int side, nature, volume_changed, price_changed;
  int64_t inner, outer, current;
  int32_t oi_change, average, count;

  static Derived of(const tagMARKETDATABase& r) {
    return {r.last, r.time, r.side, r.nature, r.volume_changed, r.price_changed, r.inner_volume,
            r.outer_volume, r.current_volume, r.open_interest_change, r.average, r.tick_count};
  }
  bool operator==(const Derived&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Derived& d) {
  return os << "last " << d.last << " time " << d.time << " side " << d.side << " nature "
            << d.nature << " vol-flag " << d.volume_changed << " price-flag " << d.price_changed
            << " inner " << d.inner << " outer " << d.outer << " current " << d.current
            << " oi-change " << d.oi_change << " average " << d.average << " count " << d.count;
}

struct Step {
  const char* what;
  std::string item;
  Derived expected;
  // With true, the numbers of a stock item are the new values themselves and not differences from
  // the held record.
  bool absolute = false;
  // With false, tick_count has to stay as it is: the last stock step keeps 6.
  bool count = true;
};

void run(Family family, const tagStockBaseIndex& ins, tagMARKETDATABase held,
         const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    // The item must be consumed to its last byte. A failure ends the sequence, because later
    // differences would be added to a record in an unknown state; the ASSERT leaves only this
    // function, not the calling test.
    ASSERT_EQ(decode_change(family, kDate, s.item, &held, &ins, s.count, s.absolute),
              static_cast<int>(s.item.size()))
        << s.what;
    EXPECT_EQ(Derived::of(held), s.expected) << s.what;
  }
}

TEST(SnapshotDerived, StockSequence) {
  const tagStockBaseIndex ins = instrument_of(0, 0, 2);
  tagMARKETDATABase held = empty_snapshot();
  held.time = k0925;
  held.pre_close = 1000;
  held.last = 1000;
  // The mean is 1000; when the third step moves the two prices to 995 and 1005 it is 1000 again.
  held.bid_price[0] = 999;
  held.ask_price[0] = 1001;
  held.side = 2;
  // Each item gets a fresh builder. Without bit 0 or bit 1 the time difference is written as a
  // number, hence the num(0) in the first step.
  auto item = [] { return ItemBuilder(0, 12); };
  // Bits: 4 last, 0 time +3 s, 1 time +5 s, 10 bid 1 price, 20 ask 1 price, 26 volume+amount.
  const std::vector<Step> steps = {
      {"09:25 trade above the mean: outer, but no price flag before 09:30",
       item().bit(4).num(5).num(0).bit(26).num(100).num(100500).bytes(),
       {1005, k0925, 0, 0, 1, 0, 0, 100, 100, 0, 1005000, 1}},
      {"time step of 3 s, nothing traded: side kept, flags cleared",
       item().bit(0).bytes(),
       {1005, k0925 + 30, 0, 0, 0, 0, 0, 100, 100, 0, 1005000, 2}},
      {"09:30:00.3 trade below the mean (bid and ask move in the same item): inner",
       item().bit(4).num(-10).num(3000).bit(10).num(-4).bit(20).num(4).bit(26).num(50).num(49750).bytes(),
       {995, 342030, 1, 0, 1, 1, 50, 100, 50, 0, 1001667, 3}},
      {"trade at the mean of 995 and 1005: half (rounded down) outer, rest inner",
       item().bit(4).num(5).bit(1).bit(26).num(7).num(7000).bytes(),
       {1000, 342080, 2, 0, 1, 1, 54, 103, 7, 0, 1001592, 4}},
      {"price moves without volume: price flag, side restored",
       item().bit(4).num(1).bit(0).bytes(),
       {1001, 342110, 2, 0, 0, 1, 54, 103, 7, 0, 1001592, 5}},
      {"absolute values: volume 200 means 43 traded above the mean",
       item().bit(4).num(1001).bit(1).bit(26).num(200).num(200000).bytes(),
       {1001, 342160, 0, 0, 1, 1, 54, 146, 43, 0, 1000000, 6}, true},
      {"amount back to 0: average falls back to 10 x previous close; no count asked",
       item().bit(0).bit(26).num(1).num(-200000).bytes(),
       {1001, 342190, 0, 0, 1, 0, 54, 147, 1, 0, 10000, 6}, false, false},
  };
  // With 2 decimals the average is amount x 1000 / volume: the third step has 150250 x 1000 / 150
  // = 1001666.67, rounded to 1001667. In the fourth, 7 traded at the mean split into 3 outer (100
  // to 103) and 4 inner (50 to 54). The sixth sends volume 200 against a held 157, which leaves
  // 43; its time bit still adds 50, even in the absolute form.
  run(Family::stock, ins, held, steps);
}

TEST(SnapshotDerived, IndexAverageIsAlwaysZero) {
  const tagStockBaseIndex index = instrument_of(0, 3, 2);
  tagMARKETDATABase held = empty_snapshot();
  held.pre_close = 3000;
  const std::string item = ItemBuilder(0, 1).bit(0).bit(26).num(100).num(300000).bytes();
  ASSERT_GT(unzip_snapshot_incre2(kDate, begin_of(item), end_of(item), &held, &index, false, true), 0);
  // Unary plus makes a temporary value, so EXPECT_EQ binds no reference to the member, and uint8_t
  // fields print as numbers.
  EXPECT_EQ(+held.average, 0);
  const std::string quiet = ItemBuilder(0, 1).bit(0).bytes();
  // Clearing the volume by hand leads the next item into the no-volume case: the average stays 0
  // and does not become 10 x 3000. The whole form differs, see the index cases of the last test.
  held.volume = 0;
  ASSERT_GT(unzip_snapshot_incre2(kDate, begin_of(quiet), end_of(quiet), &held, &index, false, true), 0);
  EXPECT_EQ(+held.average, 0);
}

TEST(SnapshotDerived, FutureSequence) {
  // One decimal and multiplier 10: the average is amount x 100 / (volume x 10), in the second step
  // 6004000 x 100 / 200 = 3002000.
  const tagStockBaseIndex ins = instrument_of(2, 5, 1, 10, 1000);
  tagMARKETDATABase held = empty_snapshot();
  held.pre_close = 30000;
  held.pre_settle = 29900;
  held.last = 30000;
  // The mean stays 30010 for the whole sequence: a trade at 30010 gives side 2, one above it 0,
  // one below it 1.
  held.bid_price[0] = 30000;
  held.ask_price[0] = 30020;
  held.time = 340000;
  auto item = [] { return ItemBuilder(2, 40); };
  // Bits: 5 last, 1 time +1 s, 27 volume+amount, 28 open interest (297).
  const std::vector<Step> steps = {
      {"first open interest counts from the previous one (1000): +10 with 10 traded opens both",
       item().bit(5).num(10).num(0).bit(27).num(10).num(3001000).bit(28).num(1010).bytes(),
       {30010, 340000, 2, 2, 1, 1, 5, 5, 10, 10, 3001000, 1}},
      {"+4 with 10 traded above the mean: open by the buyer",
       item().bit(5).num(20).num(0).bit(27).num(10).num(3003000).bit(28).num(4).bytes(),
       {30030, 340000, 0, 0, 1, 1, 5, 15, 10, 4, 3002000, 2}},
      {"price falls without volume, time +1 s: side and nature restored, no price flag",
       item().bit(5).num(-40).bit(1).bytes(),
       {29990, 340010, 0, 0, 0, 0, 5, 15, 10, 4, 3002000, 3}},
      {"-20 with 5 traded below the mean: both sides closed",
       item().bit(5).num(-10).num(0).bit(27).num(5).num(1499000).bit(28).num(-20).bytes(),
       {29980, 340010, 1, 6, 1, 1, 10, 15, 5, -20, 3001200, 4}},
      {"-2 with 5 traded below: close by the buyer",
       item().num(0).bit(27).num(5).num(1499000).bit(28).num(-2).bytes(),
       {29980, 340010, 1, 5, 1, 0, 15, 15, 5, -2, 3000667, 5}},
      {"-2 with 5 traded above: close by the seller",
       item().bit(5).num(60).num(0).bit(27).num(5).num(1502000).bit(28).num(-2).bytes(),
       {30040, 340010, 0, 4, 1, 1, 15, 20, 5, -2, 3001143, 6}},
      {"no open-interest change, above: exchange by the buyer",
       item().num(0).bit(27).num(5).num(1502000).bytes(),
       {30040, 340010, 0, 3, 1, 0, 15, 25, 5, 0, 3001500, 7}},
      {"no open-interest change, below: exchange by the seller",
       item().bit(5).num(-100).num(0).bit(27).num(5).num(1497000).bytes(),
       {29940, 340010, 1, 7, 1, 1, 20, 25, 5, 0, 3000667, 8}},
      {"+1 with 5 traded below: open by the seller",
       item().num(0).bit(27).num(5).num(1497000).bit(28).num(1).bytes(),
       {29940, 340010, 1, 1, 1, 0, 25, 25, 5, 1, 3000000, 9}},
  };
  // In these steps an open-interest change at least as large as the volume gives nature 2 (+10
  // with 10) or 6 (-20 with 5). Otherwise the side decides: 0 or 1 for a rise, 4 or 5 for a fall,
  // 3 or 7 for no change, the first of each pair above the mean. Without volume, as in the third
  // step, side, nature and open-interest change remain from the step before.
  run(Family::future, ins, held, steps);
}

TEST(SnapshotDerived, FutureTextsAndDayKind) {
  const tagStockBaseIndex ins = instrument_of(6, 5, 0, 1);
  tagMARKETDATABase held = empty_snapshot();
  // The block holds three flag bytes, then two texts of 15 bytes at offsets 3 and 18. Its other
  // bytes are zero and end both strings.
  uint8_t block[33] = {1, 2, 3, 'A', 'B'};
  block[18] = 'C';
  block[19] = 'D';
  // Bit 30: flags and both texts raw; the second text is set, so its figure follows; market 6
  // ends with the day kind.
  const std::string texts = ItemBuilder(6, 3).bit(0).bit(30).raw(block, sizeof block).num(7).byte(1).bytes();
  ASSERT_EQ(unzip_future_incre(kDate, begin_of(texts), end_of(texts), &held, &ins, false),
            static_cast<int>(texts.size()));
  EXPECT_STREQ(held.future.text1, "AB");
  EXPECT_STREQ(held.future.text2, "CD");
  EXPECT_EQ(+held.future.flags[2], 3);
  EXPECT_EQ(+held.future.text2_value, 7);
  EXPECT_EQ(+held.day_kind, 1);
  EXPECT_EQ(+held.time, 5);
  // Without bit 30 the second text is still set: its figure is a difference again.
  const std::string again = ItemBuilder(6, 3).bit(0).num(1).byte(2).bytes();
  ASSERT_EQ(unzip_future_incre(kDate, begin_of(again), end_of(again), &held, &ins, false),
            static_cast<int>(again.size()));
  EXPECT_EQ(+held.future.text2_value, 8);
  EXPECT_EQ(+held.day_kind, 2);
  EXPECT_EQ(+held.market, 6);
  EXPECT_EQ(+held.trade_date, kDate);
}

TEST(SnapshotDerived, CommoditySequence) {
  // Market 8: the last price before a change goes to 297 and the average is always 0.
  const tagStockBaseIndex ins8 = instrument_of(8, 5, 0, 10, 1000);
  tagMARKETDATABase held = empty_snapshot();
  auto item8 = [] { return ItemBuilder(8, 5); };
  // Bit 5 brings two numbers, the difference of last and that of the figure at 297. The previous
  // close arrives in this same item and already counts when the figure becomes 5000.
  const std::string first = item8().bit(5).num(5010).num(0).bit(2).num(5000).num(5000).num(0).byte(2).bytes();
  ASSERT_GT(unzip_commodity_incre(kDate, begin_of(first), end_of(first), &held, &ins8, true), 0);
  EXPECT_EQ(+held.future.open_interest, 5000);  // no last price before: the previous close
  const std::string second = item8().bit(5).num(10).num(0).bit(0).byte(2).bytes();
  ASSERT_GT(unzip_commodity_incre(kDate, begin_of(second), end_of(second), &held, &ins8, true), 0);
  EXPECT_EQ(+held.future.open_interest, 5010);
  EXPECT_EQ(+held.last, 5020);
  // Last does not change here, so the figure is not replaced and its own difference applies: 5010
  // + 3.
  const std::string figure_only = item8().bit(5).num(0).num(3).bit(0).byte(2).bytes();
  ASSERT_GT(unzip_commodity_incre(kDate, begin_of(figure_only), end_of(figure_only), &held, &ins8, true), 0);
  EXPECT_EQ(+held.future.open_interest, 5013);
  EXPECT_EQ(+held.average, 0);

  // Market 7: open interest at 293 counts from 0 (not from the instrument), the multiplier
  // divides the average, and the price flag needs traded volume.
  const tagStockBaseIndex ins7 = instrument_of(7, 5, 0, 10, 1000);
  tagMARKETDATABase c = empty_snapshot();
  c.pre_settle = 400;
  c.bid_price[0] = 100;
  c.ask_price[0] = 110;
  auto item7 = [] { return ItemBuilder(7, 5); };
  const std::vector<Step> steps = {
      {"+30 with 10 traded at 111 (above): both sides opened",
       item7().bit(5).num(111).num(0).num(0).bit(26).num(10).num(11100).bit(27).num(30).byte(2).bytes(),
       {111, 0, 0, 2, 1, 1, 0, 10, 10, 30, 1110, 1}},
      {"price moves, nothing traded: no price flag, average unchanged",
       item7().bit(5).num(-20).num(0).bit(1).byte(2).bytes(),
       {91, 10, 0, 2, 0, 0, 0, 10, 10, 30, 1110, 2}},
      {"amount back to 0: 10 x previous settlement",
       item7().bit(1).bit(26).num(0).num(-11100).byte(2).bytes(),
       {91, 20, 1, 7, 1, 0, 0, 10, 0, 0, 4000, 3}},
  };
  // In the last step bit 26 comes with a volume difference of 0. That still sets the volume flag
  // and judges side and nature anew: 91 is below the mean 105, which gives 1 and 7.
  run(Family::commodity, ins7, c, steps);
}

TEST(SnapshotDerived, OptionSequence) {
  // Open interest at 305; the instrument's previous open interest and multiplier are not used.
  const tagStockBaseIndex ins = instrument_of(10, 9, 3, 10, 1000);
  tagMARKETDATABase held = empty_snapshot();
  held.pre_settle = 250;
  held.ask_price[0] = 260;
  auto item = [] { return ItemBuilder(10, 9); };
  const uint8_t raw[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
  const std::vector<Step> steps = {
      {"+30 with 10 traded, only an ask: buyer, both sides opened",
       item().bit(5).num(255).num(0).bit(27).num(30).bit(28).num(10).num(2550).bytes(),
       {255, 0, 0, 2, 1, 1, 0, 10, 10, 30, 2550000, 1}},
      {"bit 29: status flag and the 12 raw bytes",
       item().bit(0).bit(29).raw(raw, sizeof raw).bytes(),
       {255, 5, 0, 2, 0, 0, 0, 10, 10, 30, 2550000, 2}},
      {"volume 0 again: 10 x previous settlement",
       item().bit(0).bit(28).num(-10).num(-2550).bytes(),
       {255, 10, 0, 3, 1, 0, 0, 0, -10, 0, 2500, 3}},
  };
  // Three decimals give 2550 x 10000 / 10 = 2550000. The open-interest change is 30, so counting
  // starts at 0 and not at 1000. A falling volume is booked like a trade: current is -10 and outer
  // drops from 10 to 0.
  run(Family::option, ins, held, steps);
}

TEST(SnapshotDerived, AveragePriceOfTheWholeForms) {
  struct Case {
    const char* what;
    Family family;
    int market, type, decimals, multiplier;
    int64_t amount, volume;
    int32_t pre_close, expected;
  } cases[] = {
      {"7 decimals: amount x 10^8 needs more than 64 bits", Family::stock, 0, 0, 7, 1,
       5000000000000000000LL, 5000000000000000000LL, 0, 100000000},
      {"half rounds up", Family::stock, 0, 0, 0, 1, 15, 4, 0, 38},
      {"negative half rounds up", Family::stock, 0, 0, 0, 1, -15, 4, 0, -37},
      {"beyond 32 bits saturates", Family::stock, 0, 0, 7, 1, INT64_MAX, 1, 0, INT32_MAX},
      {"no volume: 10 x previous close", Family::stock, 1, 0, 2, 1, 0, 0, 1234, 12340},
      {"index with volume: 0", Family::stock, 0, 3, 2, 1, 100, 10, 1234, 0},
      {"index without volume: 10 x previous close", Family::stock, 0, 3, 2, 1, 0, 0, 500, 5000},
      {"futures divide by the multiplier", Family::future, 2, 5, 1, 300, 3000000, 10, 0, 100000},
      {"market 5 does not", Family::future, 5, 5, 1, 300, 3000000, 10, 0, 30000000},
      {"a multiplier of 0 counts as 1", Family::future, 3, 5, 0, 0, 1000, 10, 0, 1000},
      {"options do not", Family::option, 10, 9, 0, 300, 1000, 10, 0, 1000},
      {"commodities do", Family::commodity, 9, 5, 0, 4, 1000, 10, 0, 250},
  };
  // Expected values are amount x 10 x 10^decimals / volume, with the multiplier in the divisor for
  // the cases that name it. 15 x 10 / 4 = 37.5 becomes 38 and -37.5 becomes -37, so halves go
  // towards the larger number.
  for (const auto& c : cases) {
    const tagStockBaseIndex ins = instrument_of(c.market, c.type, c.decimals, c.multiplier);
    tagMARKETDATABase rec = empty_snapshot();
    rec.amount = c.amount;
    rec.volume = c.volume;
    rec.pre_close = c.pre_close;
    const std::string item = encode_whole(c.family, 1, rec, ins);
    tagMARKETDATABase back = empty_snapshot();
    ASSERT_GT(decode_whole(c.family, kDate, item, &back, &ins), 0) << c.what;
    EXPECT_EQ(+back.average, c.expected) << c.what;
  }
}

}  // namespace
