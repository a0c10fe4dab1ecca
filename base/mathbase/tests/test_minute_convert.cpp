// Bucket tables and the minute-bar period conversion.
// Packed record fields are compared as values (+bar.field): the test macros take references,
// which a packed field may not bind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/mathbase/minute_buckets.h"
#include "base/mathbase/minute_convert.h"
#include "base/mathbase/tests/day_minutes.h"

namespace {

using vexo::mathbase::minute_bucket_table;
using vexo::mathbase::MinuteBucket;
using vexo::mathbase::MinuteBucketTable;

using vexo::mathbase::test::day_minutes;
using vexo::mathbase::test::hm;
using vexo::mathbase::test::label_of;
// Minute 575 becomes 9 * 100 + 35 = 935.
constexpr int32_t hhmm_of(int minute) { return minute / 60 * 100 + minute % 60; }

// The columns of the expected counts and splits below follow this order.
const int kPeriods[] = {3, 5, 10, 15, 30, 60, 120, 180, 240};
const unsigned kGroupMarket[] = {0, 2, 3, 6, 7, 8};  // one market of each group

TEST(MinuteBuckets, CountsAndSplitPoints) {
  struct Row {
    int counts[9];
    // The index of the first bucket that starts after midnight, or 0 for groups without a night
    // session. In group 3 at 30 minutes, bucket 5 is 2331-0000 and bucket 6 is 0001-0030, so the
    // split is 6.
    int splits[9];
  };
  const Row rows[6] = {
      {{81, 49, 25, 17, 9, 5, 3, 3, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{90, 54, 28, 18, 10, 6, 3, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{75, 45, 23, 15, 8, 4, 2, 2, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{185, 111, 56, 37, 19, 10, 5, 4, 3}, {60, 36, 18, 12, 6, 3, 2, 1, 1}},
      {{200, 120, 60, 40, 20, 11, 6, 4, 4}, {60, 36, 18, 12, 6, 3, 2, 1, 1}},
      {{440, 264, 132, 88, 44, 22, 11, 8, 6}, {360, 216, 108, 72, 36, 18, 9, 6, 5}},
  };
  for (int group = 0; group < 6; ++group) {
    for (int p = 0; p < 9; ++p) {
      const MinuteBucketTable* t = minute_bucket_table(group, kPeriods[p]);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->count, rows[group].counts[p]) << "group " << group << " period " << kPeriods[p];
      EXPECT_EQ(t->split, rows[group].splits[p]) << "group " << group << " period " << kPeriods[p];
    }
  }
  // An unknown period or a group beyond 5 gives null, so callers have to check before they use the
  // table.
  EXPECT_EQ(minute_bucket_table(0, 7), nullptr);
  EXPECT_EQ(minute_bucket_table(6, 5), nullptr);
}

// Writes the buckets from up to but not including to. One item takes ten characters and the
// terminator, which fits the buffer.
std::string buckets_text(const MinuteBucketTable& t, int from, int to) {
  std::string text;
  char item[16];
  for (int i = from; i < to; ++i) {
    std::snprintf(item, sizeof item, "%04d-%04d ", t.buckets[i].start, t.buckets[i].end);
    text += item;
  }
  return text;
}

// A session's first bucket also takes the opening minute: 0930-0935 holds six minutes and
// 0936-0940 five. The 09:25 auction minute of group 0 has a bucket to itself, which is why
// five-minute bars number 1 + 24 + 24 = 49.
TEST(MinuteBuckets, TellingRows) {
  const MinuteBucketTable& sh5 = *minute_bucket_table(0, 5);
  EXPECT_EQ(buckets_text(sh5, 0, 4), "0925-0925 0930-0935 0936-0940 0941-0945 ");
  EXPECT_EQ(buckets_text(sh5, 23, 27), "1121-1125 1126-1130 1300-1305 1306-1310 ");
  EXPECT_EQ(buckets_text(sh5, 48, 49), "1456-1500 ");
  const MinuteBucketTable& zj10 = *minute_bucket_table(1, 10);
  EXPECT_EQ(buckets_text(zj10, 0, 2), "0915-0920 0921-0930 ");
  EXPECT_EQ(buckets_text(zj10, 26, 28), "1501-1510 1511-1515 ");
  // A break or the end of the day cuts a bucket short, as 1001-1015 shows, and the next session
  // starts a new one. Midnight is written as 0000 and closes its bucket here; the next begins at
  // 0001.
  const MinuteBucketTable& sy30 = *minute_bucket_table(3, 30);
  EXPECT_EQ(buckets_text(sy30, 0, 19),
            "2100-2130 2131-2200 2201-2230 2231-2300 2301-2330 2331-0000 0001-0030 0031-0100 "
            "0101-0130 0131-0200 0201-0230 0900-0930 0931-1000 1001-1015 1030-1100 1101-1130 "
            "1330-1400 1401-1430 1431-1500 ");
  EXPECT_EQ(buckets_text(*minute_bucket_table(5, 60), 16, 19), "2201-2300 2301-0000 0001-0100 ");
  EXPECT_EQ(buckets_text(*minute_bucket_table(5, 120), 0, 11),
            "0600-0800 0801-1000 1001-1200 1201-1400 1401-1600 1601-1800 1801-2000 2001-2200 "
            "2201-0000 0001-0200 0201-0400 ");
  EXPECT_EQ(buckets_text(*minute_bucket_table(5, 180), 0, 8),
            "0600-0900 0901-1200 1201-1500 1501-1800 1801-2100 2101-0000 0001-0300 0301-0400 ");
  // The session after the 10:15 break opens its bucket with 10:30, as every session does.
  EXPECT_EQ(buckets_text(*minute_bucket_table(2, 3), 25, 26), "1030-1033 ");
  EXPECT_EQ(buckets_text(*minute_bucket_table(2, 15), 5, 6), "1030-1045 ");
  EXPECT_EQ(buckets_text(*minute_bucket_table(3, 30), 14, 15), "1030-1100 ");
}

// Builds one bar for each trading minute of a market. The same seed gives the same bars, so a
// failure can be repeated. third_figure holds the minute of the day, which lets the tests identify
// a bar without relying on its time label.
std::vector<tagMinuteDataBase> dense_day(unsigned market, int32_t date, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<tagMinuteDataBase> bars;
  int64_t totalVolume = 0;
  int32_t close = 10000;
  for (int minute : day_minutes(market)) {
    tagMinuteDataBase bar;
    std::memset(&bar, 0, sizeof bar);
    bar.day_kind = 2;
    bar.time = label_of(minute);
    // The cast comes before the subtraction because random() is unsigned; without it a negative
    // step would wrap around. The open lies within 10 of the previous close.
    bar.open = close + static_cast<int32_t>(random() % 21) - 10;
    bar.close = bar.open + static_cast<int32_t>(random() % 41) - 20;
    // The braces make copies of the packed fields, where the two-argument form of max would need
    // references to them.
    bar.high = std::max({bar.open, bar.close}) + static_cast<int32_t>(random() % 7);
    bar.low = std::min({bar.open, bar.close}) - static_cast<int32_t>(random() % 7);
    bar.average = bar.close * 10 + 3;
    bar.volume = random() % 100000;
    bar.amount = static_cast<int64_t>(bar.volume) * bar.close + random() % 997;
    totalVolume += bar.volume;
    // A running total for the day, unlike volume, so a longer bar must take it from its last
    // minute and not add it up.
    bar.total_volume = totalVolume;
    bar.trade_date = date;
    bar.ref_price = 10000;
    bar.third_figure = minute;
    close = bar.close;
    bars.push_back(bar);
  }
  return bars;
}

// Whether a minute of a dense day lies in a bucket: between its ends, over midnight when the
// bucket runs across it.
bool in_bucket(const MinuteBucket& b, int minute) {
  const int32_t t = hhmm_of(minute);
  // The second form serves a bucket such as 2331-0000, whose start is above its end: 2345 passes
  // the first test and 0 the second.
  return b.start <= b.end ? (t >= b.start && t <= b.end) : (t >= b.start || t <= b.end);
}

// Every period of every group: each minute lands in exactly one bucket, volume and amount are
// conserved exactly, and each longer bar has the first open, the highest high, the lowest low,
// the last close and the bucket's end as its label.
TEST(MinuteConvert, DenseDayEveryGroupAndPeriod) {
  for (int group = 0; group < 6; ++group) {
    const unsigned market = kGroupMarket[group];
    const std::vector<tagMinuteDataBase> input = dense_day(market, 20240105, 7 + group);
    int64_t volume = 0, amount = 0;
    for (const auto& bar : input) volume += bar.volume, amount += bar.amount;
    for (int period : kPeriods) {
      SCOPED_TRACE("market " + std::to_string(market) + " period " + std::to_string(period));
      const MinuteBucketTable& table = *minute_bucket_table(group, period);
      // One slot more than the table has buckets, so a surplus bar would show in the count instead
      // of being cut off by the capacity.
      std::vector<tagMinuteDataBase> output(table.count + 1);
      uint32_t count = 0;
      bool first = true;
      const int done = convert_minute_frequency(market, period, input.data(),
                                                static_cast<int32_t>(input.size()), output.data(),
                                                static_cast<uint32_t>(output.size()), &count,
                                                &first, true);
      ASSERT_EQ(count, static_cast<uint32_t>(table.count));
      // The return value counts closed bars. It equals the count here because the day's final
      // minute is also the end of the last bucket.
      ASSERT_EQ(done, table.count);
      EXPECT_FALSE(first);

      int64_t outVolume = 0, outAmount = 0;
      std::size_t next = 0;  // next input bar expected
      for (int k = 0; k < table.count; ++k) {
        const MinuteBucket& b = table.buckets[k];
        const tagMinuteDataBase& out = output[k];
        outVolume += out.volume;
        outAmount += out.amount;
        // The table stores hours and minutes as one number, so 935 is taken apart into 9 * 60 + 35
        // = 575 before the label is made.
        ASSERT_EQ(+out.time, label_of(b.end / 100 * 60 + b.end % 100)) << k;
        // The input bars of this bucket follow each other in the dense day.
        const std::size_t from = next;
        while (next < input.size() && in_bucket(b, input[next].third_figure)) ++next;
        // The walk above takes input bars as long as they fall in this bucket; if it took none,
        // the indexing below would use another bucket's bar.
        ASSERT_GT(next, from) << "empty bucket " << b.start << "-" << b.end;
        int32_t high = input[from].high, low = input[from].low;
        for (std::size_t i = from; i < next; ++i) {
          high = std::max({high, input[i].high});
          low = std::min({low, input[i].low});
        }
        EXPECT_EQ(+out.open, +input[from].open) << k;
        EXPECT_EQ(+out.high, high) << k;
        EXPECT_EQ(+out.low, low) << k;
        EXPECT_EQ(+out.close, +input[next - 1].close) << k;
        EXPECT_EQ(+out.total_volume, +input[next - 1].total_volume) << k;
        EXPECT_EQ(+out.third_figure, +input[next - 1].third_figure) << k;
        EXPECT_EQ(+out.trade_date, 20240105);
      }
      // Together with the walk above this proves that the buckets cover the day without gaps: a
      // minute outside them would stop next early.
      EXPECT_EQ(next, input.size()) << "minutes left in no bucket";
      EXPECT_EQ(outVolume, volume);
      EXPECT_EQ(outAmount, amount);
    }
  }
}

// Labels in seconds instead of tenths, at the start of their minute.
TEST(MinuteConvert, LabelsInSeconds) {
  std::vector<tagMinuteDataBase> input = dense_day(0, 20240105, 1);
  // Dividing by 10 turns tenths into seconds, and the integer division by 60 followed by the
  // multiplication drops the seconds within the minute. The last argument of the call, false here,
  // tells the conversion that labels are in seconds.
  for (auto& bar : input) bar.time = (bar.time / 10) / 60 * 60;
  std::vector<tagMinuteDataBase> output(49);
  uint32_t count = 0;
  bool first = true;
  EXPECT_EQ(convert_minute_frequency(0, 5, input.data(), static_cast<int32_t>(input.size()),
                                     output.data(), 49, &count, &first, false),
            49);
  // The input labels stand at second 0, but the output is labelled with the last second of the
  // bucket's final minute, hence the 59.
  EXPECT_EQ(+output[0].time, 9 * 3600 + 25 * 60 + 59);
  EXPECT_EQ(+output[1].time, 9 * 3600 + 35 * 60 + 59);
  EXPECT_EQ(+output[48].time, 15 * 3600 + 59);
}

TEST(MinuteConvert, TwoDaysFollowEachOther) {
  std::vector<tagMinuteDataBase> input = dense_day(0, 20240104, 3);
  const std::vector<tagMinuteDataBase> second = dense_day(0, 20240105, 4);
  input.insert(input.end(), second.begin(), second.end());
  std::vector<tagMinuteDataBase> output(18);
  uint32_t count = 0;
  bool first = true;
  // Market 1 is fed the minutes of market 0 and gives nine 30-minute bars a day, so two days make
  // 18.
  EXPECT_EQ(convert_minute_frequency(1, 30, input.data(), static_cast<int32_t>(input.size()),
                                     output.data(), 18, &count, &first, true),
            18);
  EXPECT_EQ(count, 18u);
  // Index 8 is the last bar of the first day and index 9 the first of the second. The bars must
  // part at the change of date, and the 09:25 bar must hold only its own day's volume.
  EXPECT_EQ(+output[8].trade_date, 20240104);
  EXPECT_EQ(+output[8].time, label_of(hm(15, 0)));
  EXPECT_EQ(+output[9].trade_date, 20240105);
  EXPECT_EQ(+output[9].time, label_of(hm(9, 25)));
  EXPECT_EQ(+output[9].volume, +second[0].volume);
}

// Bars missing inside the day: every bar written is counted and no empty bar is left between.
TEST(MinuteConvert, MissingMinutesAreNotLost) {
  // The gaps cover three situations: a bucket without its closing minute, buckets with no bars at
  // all, and a day that stops inside a bucket.
  const std::vector<tagMinuteDataBase> day = dense_day(0, 20240105, 5);
  std::vector<tagMinuteDataBase> input;
  for (const auto& bar : day) {
    const int minute = bar.third_figure;
    if (minute == hm(9, 35)) continue;                            // last minute of 09:30-09:35
    if (minute >= hm(9, 41) && minute <= hm(10, 30)) continue;  // halted
    if (minute > hm(10, 32)) continue;                            // ends inside 10:31-10:35
    input.push_back(bar);
  }
  std::vector<tagMinuteDataBase> output(10);
  uint32_t count = 0;
  bool first = true;
  const int done = convert_minute_frequency(0, 5, input.data(), static_cast<int32_t>(input.size()),
                                            output.data(), 10, &count, &first, true);
  // 09:25, 09:35 (without its last minute), 09:40, and the open 10:35.
  ASSERT_EQ(count, 4u);
  // The 09:35 bar counts as closed although its last minute is missing, because a later bucket has
  // begun after it. Nothing follows the 10:35 bar, which has only 10:31 and 10:32, so it is
  // written but not closed.
  EXPECT_EQ(done, 3);
  const int labels[] = {hm(9, 25), hm(9, 35), hm(9, 40), hm(10, 35)};
  int64_t volume = 0;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(+output[k].time, label_of(labels[k])) << k;
    volume += output[k].volume;
  }
  int64_t expected = 0;
  for (const auto& bar : input) expected += bar.volume;
  EXPECT_EQ(volume, expected);
  // The slot after the last bar must stay as it was; the halted buckets leave no empty bars
  // behind.
  EXPECT_EQ(+output[4].time, 0);
}

TEST(MinuteConvert, FirstBarWaitsForABucketStart) {
  // The input begins at 09:31, inside 09:30-09:35. With the flag set, the conversion drops bars
  // until one opens a bucket, so 09:31 to 09:35 are lost and the first bar starts at 09:36.
  const std::vector<tagMinuteDataBase> day = dense_day(0, 20240105, 6);
  std::vector<tagMinuteDataBase> input;
  for (const auto& bar : day) {
    if (bar.third_figure >= hm(9, 31)) input.push_back(bar);
  }
  std::vector<tagMinuteDataBase> output(49);
  uint32_t count = 0;
  bool first = true;
  convert_minute_frequency(0, 5, input.data(), static_cast<int32_t>(input.size()), output.data(),
                           49, &count, &first, true);
  // Of the 49 buckets of a full day, 09:25 has no input and 09:35 is dropped. Without the flag
  // only the first of these is gone, which gives the 48 below.
  EXPECT_EQ(count, 47u);
  EXPECT_EQ(+output[0].time, label_of(hm(9, 40)));
  EXPECT_EQ(+output[0].open, +input[5].open);  // 09:36
  // Without the flag the partial bucket is kept.
  first = false;
  convert_minute_frequency(0, 5, input.data(), static_cast<int32_t>(input.size()), output.data(),
                           49, &count, &first, true);
  EXPECT_EQ(count, 48u);
  EXPECT_EQ(+output[0].time, label_of(hm(9, 35)));
}

// Overnight groups: early times are looked up from the split point, and a time in a break joins
// the bucket that ended before it.
TEST(MinuteConvert, OvernightBucketSearch) {
  // Each case feeds one bar and checks which bucket it joins, seen by the label, and whether it
  // closes that bucket.
  struct Case {
    unsigned market;
    int period;
    int minute;
    int labelMinute;  // -1: no bucket
    bool closes;
  };
  // 10:20 lies in the break of market 6 and joins the bucket that ended at 10:15 without closing
  // it again; 05:00 goes to 02:30 in the same way. Times before the night session or after the
  // day's end find no bucket. The day groups at the end of the list do not join breaks backwards,
  // so 10:20 on market 3 finds none.
  const Case cases[] = {
      {6, 3, hm(10, 20), hm(10, 15), false}, {6, 3, hm(10, 15), hm(10, 15), true},
      {6, 3, hm(10, 30), hm(10, 33), false}, {6, 3, hm(5, 0), hm(2, 30), false},
      {6, 3, hm(0, 0), hm(0, 0), true},      {6, 3, hm(20, 59), -1, false},
      {6, 3, hm(15, 1), -1, false},          {6, 240, hm(0, 30), hm(1, 0), false},
      {6, 240, hm(1, 0), hm(1, 0), true},    {6, 240, hm(23, 30), hm(1, 0), false},
      {7, 180, hm(0, 0), hm(0, 0), true},    {7, 60, hm(15, 30), hm(15, 30), true},
      {8, 240, hm(1, 0), hm(2, 0), false},   {8, 3, hm(4, 1), -1, false},
      {8, 3, hm(5, 30), -1, false},          {8, 60, hm(23, 59), hm(0, 0), false},
      {0, 5, hm(12, 0), -1, false},          {3, 15, hm(10, 20), -1, false},
  };
  for (const Case& c : cases) {
    tagMinuteDataBase bar;
    std::memset(&bar, 0, sizeof bar);
    bar.time = label_of(c.minute);
    bar.open = bar.high = bar.low = bar.close = 100;
    bar.volume = 5;
    bar.trade_date = 20240105;
    tagMinuteDataBase work;
    std::memset(&work, 0, sizeof work);
    uint32_t count = 0;
    // Most of these minutes lie inside a bucket, and with the flag set such a bar would be skipped
    // as a partial start.
    bool first = false;
    const int done = convert_minute_frequency(c.market, c.period, &bar, 1, &work, 1, &count,
                                              &first, true);
    SCOPED_TRACE("market " + std::to_string(c.market) + " period " + std::to_string(c.period) +
                 " minute " + std::to_string(c.minute));
    if (c.labelMinute < 0) {
      EXPECT_EQ(done, 0);
      // A bar without a bucket must leave the zeroed work bar untouched.
      EXPECT_EQ(+work.time, 0);
    } else {
      EXPECT_EQ(+work.time, label_of(c.labelMinute));
      EXPECT_EQ(done, c.closes ? 1 : 0);
      EXPECT_EQ(count, 1u);
    }
  }
}

TEST(MinuteConvert, NeverWritesPastTheCapacity) {
  const std::vector<tagMinuteDataBase> input = dense_day(3, 20240105, 8);
  // The conversion is told of 10 slots, though the day has 15 buckets at this period. The two
  // slots behind them keep their fill pattern unless something writes too far.
  std::vector<tagMinuteDataBase> output(12);
  std::memset(output.data(), 0x5A, output.size() * sizeof(tagMinuteDataBase));
  uint32_t count = 0;
  bool first = true;
  const int done = convert_minute_frequency(3, 15, input.data(), static_cast<int32_t>(input.size()),
                                            output.data(), 10, &count, &first, true);
  EXPECT_EQ(count, 10u);
  // The tenth bar is complete, since the input runs past its end at 13:45, so reaching the
  // capacity does not leave it open.
  EXPECT_EQ(done, 10);
  EXPECT_EQ(+output[9].time, label_of(hm(13, 45)));
  for (int k = 10; k < 12; ++k) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&output[k]);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(tagMinuteDataBase),
                            [](unsigned char b) { return b == 0x5A; }));
  }
  // A capacity of zero must return at once with nothing closed, even with valid input.
  EXPECT_EQ(convert_minute_frequency(3, 15, input.data(), static_cast<int32_t>(input.size()),
                                     output.data(), 0, &count, &first, true),
            0);
}

// Converting the same input again into the same array gives the same bars, not doubled ones.
TEST(MinuteConvert, ConvertingTwiceGivesTheSameBars) {
  // Market 2 has 54 five-minute buckets, so the arrays fit the day exactly. The second round finds
  // finished bars with matching labels and dates in its output and must start them afresh instead
  // of adding to them.
  const std::vector<tagMinuteDataBase> input = dense_day(2, 20240105, 9);
  std::vector<tagMinuteDataBase> once(54), twice(54);
  uint32_t count = 0;
  bool first = true;
  convert_minute_frequency(2, 5, input.data(), static_cast<int32_t>(input.size()), once.data(), 54,
                           &count, &first, true);
  for (int round = 0; round < 2; ++round) {
    // The conversion clears the flag once it has found a start, so it has to be set again for each
    // round.
    first = true;
    convert_minute_frequency(2, 5, input.data(), static_cast<int32_t>(input.size()),
                             twice.data(), 54, &count, &first, true);
  }
  // Compares the raw records, which also covers fields that the other tests do not look at.
  EXPECT_EQ(std::memcmp(once.data(), twice.data(), 54 * sizeof(tagMinuteDataBase)), 0);
}

// The running bar: one-minute bars fed one by one into output[0].
TEST(MinuteConvert, RunningBarOneMinuteAtATime) {
  // With a single bar and a capacity of 1, the work bar carries the state from call to call: a new
  // minute is added if it belongs to the same bucket and date, and otherwise replaces what is
  // there.
  const std::vector<tagMinuteDataBase> day = dense_day(0, 20240105, 10);
  tagMinuteDataBase work;
  std::memset(&work, 0, sizeof work);
  bool first = true;
  uint32_t count = 0;
  // 09:25 closes its one-minute bucket; 09:30 ... 09:35 build the next one.
  EXPECT_EQ(convert_minute_frequency(0, 5, &day[0], 1, &work, 1, &count, &first, true), 1);
  EXPECT_EQ(+work.volume, +day[0].volume);
  int64_t volume = 0;
  for (int i = 1; i <= 6; ++i) {
    volume += day[i].volume;
    const int done = convert_minute_frequency(0, 5, &day[i], 1, &work, 1, &count, &first, true);
    // Bars 1 to 6 are 09:30 to 09:35, six minutes because the opening one is included, and only
    // the sixth closes the bucket.
    EXPECT_EQ(done, i == 6 ? 1 : 0) << i;
    EXPECT_EQ(count, 1u);
  }
  EXPECT_EQ(+work.volume, volume);
  EXPECT_EQ(+work.time, label_of(hm(9, 35)));
  // A bar of the next bucket starts the work bar afresh.
  convert_minute_frequency(0, 5, &day[7], 1, &work, 1, &count, &first, true);
  // day[7] is 09:36, the first minute of 09:36-09:40, so the volume gathered up to 09:35 must be
  // gone.
  EXPECT_EQ(+work.volume, +day[7].volume);
  EXPECT_EQ(+work.open, +day[7].open);
  // The same bar fed twice is counted twice: the caller feeds each bar once.
  convert_minute_frequency(0, 5, &day[7], 1, &work, 1, &count, &first, true);
  EXPECT_EQ(+work.volume, 2 * +day[7].volume);
  // A bar of the same bucket on another trading date does not join the stale bar.
  tagMinuteDataBase nextDay = day[8];
  // day[8] is 09:37 and would join the work bar by its time alone; only the changed date keeps it
  // apart.
  nextDay.trade_date = 20240108;
  convert_minute_frequency(0, 5, &nextDay, 1, &work, 1, &count, &first, true);
  EXPECT_EQ(+work.volume, +nextDay.volume);
  EXPECT_EQ(+work.trade_date, 20240108);
}

TEST(MinuteConvert, UnknownPeriodOrMarketWritesNothing) {
  const std::vector<tagMinuteDataBase> input = dense_day(0, 20240105, 11);
  std::vector<tagMinuteDataBase> output(4);
  // 77 and the flag are markers: with an unknown period, an unknown market or null input, the call
  // must return before it touches the count, the flag or the output.
  uint32_t count = 77;
  bool first = true;
  EXPECT_EQ(convert_minute_frequency(0, 7, input.data(), 10, output.data(), 4, &count, &first, true),
            0);
  EXPECT_EQ(convert_minute_frequency(9, 5, input.data(), 10, output.data(), 4, &count, &first, true),
            0);
  EXPECT_EQ(count, 77u);
  EXPECT_TRUE(first);
  EXPECT_EQ(+output[0].time, 0);
  EXPECT_EQ(convert_minute_frequency(0, 5, nullptr, 10, output.data(), 4, &count, &first, true), 0);
}

// The texts of the tail are copied at their full width, terminated or not, and nothing else.
TEST(MinuteConvert, TailTextsWithoutTerminator) {
  // The texts are filled to their last byte, so a copy that looks for a terminator would run on or
  // cut the text. The value 4242 shows that the number stored with them comes through intact.
  std::vector<tagMinuteDataBase> input = dense_day(3, 20240105, 12);
  for (auto& bar : input) {
    std::memset(bar.future.text1, 'A', sizeof bar.future.text1);
    std::memset(bar.future.text2, 'B', sizeof bar.future.text2);
    bar.future.text2_value = 4242;
  }
  std::vector<tagMinuteDataBase> output(8);
  uint32_t count = 0;
  bool first = true;
  convert_minute_frequency(3, 30, input.data(), static_cast<int32_t>(input.size()), output.data(),
                           8, &count, &first, true);
  ASSERT_EQ(count, 8u);
  // The length is given explicitly because the field has no terminator to stop at.
  EXPECT_EQ(std::string(output[0].future.text1, 15), std::string(15, 'A'));
  EXPECT_EQ(std::string(output[0].future.text2, 15), std::string(15, 'B'));
  EXPECT_EQ(+output[0].future.text2_value, 4242);
}

}  // namespace
