// Merge of snapshots into minute bars, per market, against the markets' lists of trading
// minutes. Packed record fields are compared as values (+bar.field): the test macros take
// references, which a packed field may not bind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/mathbase/snapshot_merge.h"
#include "base/mathbase/tests/day_minutes.h"

namespace {

using vexo::mathbase::test::day_minutes;
using vexo::mathbase::test::hm;
using vexo::mathbase::test::label_of;

constexpr int32_t kPreClose = 1000;
constexpr int32_t kSnapshotPreSettle = 990;
constexpr int32_t kInstrumentPreSettle = 995;
constexpr int32_t kPreOpenInterest = 5000;
constexpr int32_t kDate = 20240105;

const unsigned kMarkets[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15};

int slot_of(unsigned market, int minute) {
  const std::vector<int> minutes = day_minutes(market);
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    if (minutes[i] == minute) return static_cast<int>(i);
  }
  return -1;
}

// The day kind a bar of the market carries at a minute of its day.
uint8_t day_kind_at(unsigned market, int minute) {
  if (market == 6 || market == 7) return minute >= hm(17, 0) ? 1 : 2;
  if (market == 8) return minute <= hm(5, 0) ? 3 : 2;
  if (market == 9 || market == 15) return minute < hm(6, 0) ? 3 : 2;
  return 2;
}

// The price of the reference bar of slot 0.
int32_t reference_price(unsigned market) {
  if (market <= 1) return kPreClose;
  if (market <= 6 || (market >= 10 && market <= 12)) return kInstrumentPreSettle;
  return kSnapshotPreSettle;
}

std::size_t compact_size(unsigned market) {
  if (market <= 1) return 74;
  if (market <= 6) return 127;
  if (market >= 10 && market <= 12) return 110;
  return 86;
}

tagStockBaseIndex instrument_of(unsigned market, int nightClass = 0) {
  tagStockBaseIndex instrument;
  std::memset(&instrument, 0, sizeof instrument);
  instrument.key = vexo::make_stock_key(static_cast<uint8_t>(market), 5, 0) |
                   (uint64_t(nightClass & 3) << 55);
  instrument.pre_settle = kInstrumentPreSettle;
  instrument.pre_open_interest = kPreOpenInterest;
  return instrument;
}

struct Tick {
  uint8_t dayKind;
  int h, m, s;
  int32_t last, high, low;
  int64_t volume, amount;
};

tagMARKETDATABase snapshot_of(const Tick& t) {
  tagMARKETDATABase snap;
  std::memset(&snap, 0, sizeof snap);
  snap.day_kind = t.dayKind;
  snap.time = ((t.h * 60 + t.m) * 60 + t.s) * 10;
  snap.pre_close = kPreClose;
  snap.last = t.last;
  snap.high = t.high;
  snap.low = t.low;
  snap.volume = t.volume;
  snap.amount = t.amount;
  snap.pre_settle = kSnapshotPreSettle;
  snap.settle = 1001;
  snap.third_figure = 7000;
  snap.future.open_interest = 6000;
  snap.trade_date = kDate;
  snap.status = 1;
  snap.average = 10050;
  return snap;
}

// A day's bar array of one market, full bars.
struct Day {
  explicit Day(unsigned market, int nightClass = 0, uint32_t slots = 1441)
      : instrument(instrument_of(market, nightClass)), bars(slots) {
    std::memset(bars.data(), 0, bars.size() * sizeof(tagMinuteDataBase));
  }
  int merge(const Tick& t, int threshold = 0, bool auction = false) {
    return merge_snapshot(snapshot_of(t), threshold, auction);
  }
  int merge_snapshot(const tagMARKETDATABase& snap, int threshold = 0, bool auction = false) {
    return merge_minute_data_from_market(1, auction, bars.data(),
                                         static_cast<uint32_t>(bars.size()), &snap, &instrument,
                                         threshold, 59, &complete);
  }
  int filled() const {
    int n = 0;
    while (n < static_cast<int>(bars.size()) && bars[n].time != 0) ++n;
    return n;
  }

  tagStockBaseIndex instrument;
  std::vector<tagMinuteDataBase> bars;
  bool complete = false;
};

// First snapshot of the day at 10:00:10: every slot before it is filled from reference values
// and flat copies labelled along the market's trading minutes; the snapshot's slot takes it.
TEST(SnapshotMerge, FirstSnapshotAt10PerMarket) {
  for (unsigned market : kMarkets) {
    SCOPED_TRACE("market " + std::to_string(market));
    Day day(market);
    const int slot = day.merge({2, 10, 0, 10, 1010, 1020, 985, 300, 303000});
    ASSERT_EQ(slot, slot_of(market, hm(10, 0)));
    EXPECT_FALSE(day.complete);
    EXPECT_EQ(day.filled(), slot + 1);
    const std::vector<int> minutes = day_minutes(market);
    const int32_t reference = reference_price(market);
    for (int j = 0; j < slot; ++j) {
      const tagMinuteDataBase& bar = day.bars[j];
      ASSERT_EQ(+bar.time, label_of(minutes[j])) << "slot " << j;
      ASSERT_EQ(+bar.day_kind, day_kind_at(market, minutes[j])) << "slot " << j;
      ASSERT_EQ(+bar.open, reference) << "slot " << j;
      ASSERT_EQ(+bar.close, reference) << "slot " << j;
      ASSERT_EQ(+bar.volume, 0) << "slot " << j;
      ASSERT_EQ(+bar.trade_date, kDate);
      ASSERT_EQ(+bar.ref_price, kPreClose);
    }
    const tagMinuteDataBase& bar = day.bars[slot];
    EXPECT_EQ(+bar.time, label_of(hm(10, 0)));
    EXPECT_EQ(+bar.open, 1010);
    EXPECT_EQ(+bar.close, 1010);
    // The day's high and low lie beyond the reference bar's: they fell into this minute.
    EXPECT_EQ(+bar.high, 1020);
    EXPECT_EQ(+bar.low, 985);
    EXPECT_EQ(+bar.volume, 300);
    EXPECT_EQ(+bar.amount, 303000);
    EXPECT_EQ(+bar.total_volume, 300);
    EXPECT_EQ(+bar.average, 10050);
    EXPECT_EQ(+bar.day_high, 1020);
  }
}

TEST(SnapshotMerge, ShanghaiFirstSnapshotNamedSlots) {
  Day day(0);
  EXPECT_EQ(day.merge({2, 10, 0, 10, 1010, 1020, 995, 300, 303000}), 31);
  EXPECT_EQ(+day.bars[0].time, label_of(hm(9, 25)));
  EXPECT_EQ(+day.bars[0].average, kPreClose * 10);
  EXPECT_EQ(+day.bars[1].time, label_of(hm(9, 30)));
  EXPECT_EQ(+day.bars[30].time, label_of(hm(9, 59)));
  // With the call auction slot 0 is 09:15 and the day has ten more slots.
  Day auction(0);
  EXPECT_EQ(auction.merge({2, 10, 0, 10, 1010, 1020, 995, 300, 303000}, 0, true), 41);
  EXPECT_EQ(+auction.bars[0].time, label_of(hm(9, 15)));
  EXPECT_EQ(+auction.bars[10].time, label_of(hm(9, 25)));
  EXPECT_EQ(+auction.bars[11].time, label_of(hm(9, 30)));
}

// A snapshot at 12:00 lies in the midday break of the day markets: it completes the bar of
// 11:30, fills the slots up to and including it and writes nothing else. Markets trading at
// noon take it into the 12:00 bar.
TEST(SnapshotMerge, NoonPerMarket) {
  for (unsigned market : kMarkets) {
    SCOPED_TRACE("market " + std::to_string(market));
    Day day(market);
    const int slot = day.merge({2, 12, 0, 0, 1010, 1020, 995, 300, 303000});
    const int noon = slot_of(market, hm(12, 0));
    if (noon >= 0) {
      EXPECT_EQ(slot, noon);
      EXPECT_FALSE(day.complete);
      EXPECT_EQ(+day.bars[slot].volume, 300);
    } else {
      EXPECT_EQ(slot, slot_of(market, hm(11, 30)));
      EXPECT_TRUE(day.complete);
      EXPECT_EQ(+day.bars[slot].time, label_of(hm(11, 30)));
      EXPECT_EQ(+day.bars[slot].volume, 0);
      EXPECT_EQ(+day.bars[slot].close, reference_price(market));
    }
    EXPECT_EQ(day.filled(), slot + 1);
  }
}

// Two snapshots in one minute: the open stays, the high rises only by a new day high or a
// higher last price, and the minute's volume is the cumulative volume less that of the slot
// before, not an increment of the first snapshot.
TEST(SnapshotMerge, TwoSnapshotsInOneMinutePerMarket) {
  for (unsigned market : kMarkets) {
    SCOPED_TRACE("market " + std::to_string(market));
    Day day(market);
    const int first = day.merge({2, 10, 0, 5, 1010, 1020, 995, 300, 303000});
    const int second = day.merge({2, 10, 1, 5, 1012, 1020, 995, 350, 353000});
    ASSERT_EQ(second, first + 1);
    const int third = day.merge({2, 10, 1, 40, 1008, 1020, 990, 420, 423000});
    ASSERT_EQ(third, second);
    const tagMinuteDataBase& bar = day.bars[second];
    EXPECT_EQ(+bar.open, 1012);
    EXPECT_EQ(+bar.high, 1012);  // no new day high: the highest last price
    EXPECT_EQ(+bar.low, 990);    // a new day low fell into this minute
    EXPECT_EQ(+bar.close, 1008);
    EXPECT_EQ(+bar.volume, 120);
    EXPECT_EQ(+bar.amount, 120000);
    EXPECT_EQ(+bar.day_low, 990);
    // A new high of the day in the same minute raises the bar's high to it.
    day.merge({2, 10, 1, 50, 1009, 1030, 990, 430, 433000});
    EXPECT_EQ(+day.bars[second].high, 1030);
    EXPECT_EQ(+day.bars[second].volume, 130);
  }
}

TEST(SnapshotMerge, CommodityAfterTheMorningBreak) {
  Day day(3);
  day.merge({2, 10, 15, 0, 1010, 1020, 995, 300, 303000});
  ASSERT_EQ(day.filled(), 76);
  EXPECT_TRUE(day.complete);
  EXPECT_EQ(day.merge({2, 10, 40, 0, 1011, 1020, 995, 310, 313000}), 86);
  EXPECT_EQ(+day.bars[76].time, label_of(hm(10, 30)));
  for (int j = 77; j <= 85; ++j) EXPECT_EQ(+day.bars[j].time, label_of(hm(10, j - 77 + 31)));
  EXPECT_EQ(+day.bars[86].volume, 10);
}

// The night session of markets 6 and 7: the evening (day kind 1), over midnight, and on to the
// morning of the trade date.
TEST(SnapshotMerge, NightSession) {
  for (unsigned market : {6u, 7u}) {
    SCOPED_TRACE("market " + std::to_string(market));
    Day day(market);
    EXPECT_EQ(day.merge({1, 21, 5, 0, 1010, 1015, 1000, 100, 101000}), 5);
    EXPECT_EQ(+day.bars[0].day_kind, 1);
    EXPECT_EQ(+day.bars[0].time, label_of(hm(21, 0)));
    EXPECT_EQ(+day.bars[0].open, reference_price(market));
    EXPECT_EQ(day.merge({2, 0, 10, 0, 1011, 1015, 1000, 150, 151000}), 190);
    EXPECT_EQ(+day.bars[179].time, label_of(hm(23, 59)));
    EXPECT_EQ(+day.bars[179].day_kind, 1);
    EXPECT_EQ(+day.bars[180].time, label_of(0));
    EXPECT_EQ(+day.bars[180].day_kind, 2);
    EXPECT_EQ(+day.bars[190].volume, 50);
    EXPECT_EQ(day.merge({2, 9, 1, 0, 1012, 1015, 1000, 170, 171000}), 332);
    EXPECT_EQ(+day.bars[330].time, label_of(hm(2, 30)));
    EXPECT_EQ(+day.bars[331].time, label_of(hm(9, 0)));
    EXPECT_EQ(+day.bars[332].volume, 20);
    // In the early-morning break the slot is given but the last night bar is not complete.
    Day early(market);
    early.merge({2, 5, 0, 0, 1010, 1015, 1000, 100, 101000});
    EXPECT_FALSE(early.complete);
  }
  // The night ends at 01:00 for class 1 instruments of market 6 and at 02:30 for class 0.
  for (int nightClass : {0, 1}) {
    Day one(6, nightClass);
    one.merge({2, 1, 0, 0, 1010, 1015, 1000, 100, 101000});
    EXPECT_EQ(one.complete, nightClass == 1);
    Day two(6, nightClass);
    two.merge({2, 2, 30, 0, 1010, 1015, 1000, 100, 101000});
    EXPECT_EQ(two.complete, nightClass == 0);
  }
}

TEST(SnapshotMerge, NamedSlotsAndFlags) {
  struct Case {
    unsigned market;
    Tick tick;
    int threshold;
    int slot;
    bool complete;
    bool written;  // the slot's bar exists afterwards
  };
  const Case cases[] = {
      {7, {2, 15, 30, 45, 1010, 1020, 995, 300, 303000}, 30, 602, true, true},
      {8, {3, 3, 59, 30, 1010, 1020, 995, 300, 303000}, 30, 1320, false, true},
      {8, {3, 4, 0, 0, 1010, 1020, 995, 300, 303000}, 0, 1320, true, true},
      {8, {3, 4, 30, 0, 1010, 1020, 995, 300, 303000}, 0, 1320, true, true},
      {0, {2, 15, 1, 0, 1010, 1020, 995, 300, 303000}, 0, 242, true, true},
      {1, {2, 15, 1, 0, 1010, 1020, 995, 300, 303000}, 0, 242, false, true},
      {0, {2, 11, 30, 45, 1010, 1020, 995, 300, 303000}, 30, 122, true, true},
      {2, {2, 15, 15, 0, 1010, 1020, 995, 300, 303000}, 0, 271, true, true},
      {10, {2, 15, 0, 0, 1010, 1020, 995, 300, 303000}, 0, 256, true, true},
      {9, {3, 5, 59, 0, 1010, 1020, 995, 300, 303000}, 0, 1439, false, true},
      {14, {2, 23, 59, 0, 1010, 1020, 995, 300, 303000}, 0, 1439, false, true},
      {0, {2, 8, 0, 0, 1010, 1020, 995, 300, 303000}, 0, 0, false, false},
      {13, {2, 10, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
      {16, {2, 10, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
      {0, {2, 24, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
      // A day kind the market's sessions do not have is refused, not merged into slot 0.
      {6, {0, 10, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
      {7, {3, 10, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
      {8, {0, 10, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
      {9, {1, 10, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
      {15, {0, 10, 0, 0, 1010, 1020, 995, 300, 303000}, 0, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("market " + std::to_string(c.market) + " " + std::to_string(c.tick.h) + ":" +
                 std::to_string(c.tick.m) + " kind " + std::to_string(c.tick.dayKind));
    Day day(c.market);
    EXPECT_EQ(day.merge(c.tick, c.threshold), c.slot);
    EXPECT_EQ(day.complete, c.complete);
    if (c.slot >= 0) {
      EXPECT_EQ(day.bars[c.slot].time != 0, c.written);
    } else {
      EXPECT_EQ(day.filled(), 0);
    }
  }
}

TEST(SnapshotMerge, OtherKindsOnlyComputeTheSlot) {
  const tagStockBaseIndex instrument = instrument_of(0);
  const tagMARKETDATABase snap = snapshot_of({2, 12, 0, 0, 1010, 1020, 995, 300, 303000});
  bool complete = false;
  EXPECT_EQ(merge_minute_data_from_market(2, false, nullptr, 0, &snap, &instrument, 0, 59,
                                          &complete),
            121);
  EXPECT_TRUE(complete);
  EXPECT_EQ(merge_minute_data_from_market(1, false, nullptr, 300, &snap, &instrument, 0, 59,
                                          nullptr),
            -1);
  EXPECT_EQ(merge_minute_data_from_market(1, false, nullptr, 300, nullptr, &instrument, 0, 59,
                                          nullptr),
            -1);
}

// A slot at or past the array's end is refused and nothing is written: the last slot of
// markets 9 and 15 is 1440, one past a 1440-bar array.
TEST(SnapshotMerge, NeverWritesPastTheCapacity) {
  Day day(9, 0, 1440);
  EXPECT_EQ(day.merge({3, 6, 30, 0, 1010, 1020, 995, 300, 303000}), -1);
  EXPECT_EQ(day.filled(), 0);
  Day small(0, 0, 20);
  EXPECT_EQ(small.merge({2, 10, 0, 0, 1010, 1020, 995, 300, 303000}), -1);
  EXPECT_EQ(small.merge({2, 9, 40, 0, 1010, 1020, 995, 300, 303000}), 11);
  EXPECT_EQ(small.filled(), 12);
}

// Compact arrays hold the first bytes of each bar and come out as the full bars cut short;
// nothing is written past a record.
TEST(SnapshotMerge, CompactArraysPerMarket) {
  for (unsigned market : kMarkets) {
    SCOPED_TRACE("market " + std::to_string(market));
    const std::size_t size = compact_size(market);
    const uint32_t slots = 1441;
    std::vector<unsigned char> compact(slots * size + 64, 0);
    std::memset(compact.data() + slots * size, 0xA5, 64);
    Day full(market);
    const Tick ticks[] = {{2, 10, 0, 10, 1010, 1020, 995, 300, 303000},
                          {2, 10, 3, 5, 1012, 1025, 995, 350, 353000},
                          {2, 12, 0, 0, 1012, 1025, 995, 350, 353000}};
    for (const Tick& t : ticks) {
      tagMARKETDATABase snap = snapshot_of(t);
      std::memset(snap.future.text1, 'X', sizeof snap.future.text1);
      bool complete = false;
      const int expected = full.merge_snapshot(snap);
      EXPECT_EQ(merge_minute_data_from_market(0, false, compact.data(), slots, &snap,
                                              &full.instrument, 0, 59, &complete),
                expected);
      full.merge_snapshot(snap);  // the same snapshot again changes nothing in the full bars
    }
    const int filled = full.filled();
    for (int j = 0; j < filled; ++j) {
      ASSERT_EQ(std::memcmp(compact.data() + j * size, &full.bars[j], size), 0) << "slot " << j;
    }
    for (std::size_t i = filled * size; i < slots * size; ++i) ASSERT_EQ(compact[i], 0) << i;
    for (std::size_t i = slots * size; i < compact.size(); ++i) ASSERT_EQ(compact[i], 0xA5);
  }
}

// The futures tail: texts that fill their fields without a terminator are copied at their full
// width, and the field after each text keeps its own value.
TEST(SnapshotMerge, FuturesTailAndTexts) {
  Day day(4);
  tagMARKETDATABase snap = snapshot_of({2, 9, 5, 0, 1010, 1020, 995, 300, 303000});
  std::memset(snap.future.text1, 'A', sizeof snap.future.text1);
  std::memset(snap.future.text2, 'B', sizeof snap.future.text2);
  snap.future.flags[0] = 1;
  snap.future.text2_value = 77;
  bool complete = false;
  ASSERT_EQ(merge_minute_data_from_market(1, false, day.bars.data(), 1441, &snap, &day.instrument,
                                          0, 59, &complete),
            5);
  const tagMinuteDataBase& bar = day.bars[5];
  EXPECT_EQ(std::string(bar.future.text1, 15), std::string(15, 'A'));
  EXPECT_EQ(std::string(bar.future.text2, 15), std::string(15, 'B'));
  EXPECT_EQ(+bar.future.text2_value, 77);
  EXPECT_EQ(+bar.future.open_interest, 6000);
  EXPECT_EQ(+bar.pre_settle, kSnapshotPreSettle);
  EXPECT_EQ(+bar.settle, 1001);
  EXPECT_EQ(+bar.third_figure, 7000);
  // The reference bar of slot 0 takes the instrument's settlement and open interest.
  EXPECT_EQ(+day.bars[0].pre_settle, kInstrumentPreSettle);
  EXPECT_EQ(+day.bars[0].third_figure, kPreOpenInterest);
  EXPECT_EQ(+day.bars[0].future.open_interest, kPreOpenInterest);
  EXPECT_EQ(+day.bars[0].average, kInstrumentPreSettle * 10);
  EXPECT_EQ(+day.bars[4].future.text2_value, 77);
}

}  // namespace
