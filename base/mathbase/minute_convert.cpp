#include "base/mathbase/minute_convert.h"

#include <cstring>

#include "base/mathbase/minute_buckets.h"

namespace vexo::mathbase {
namespace {

// By value: the record fields are packed and may not be bound to references.
int32_t larger(int32_t a, int32_t b) { return a > b ? a : b; }
// Sums of 64-bit totals wrap instead of overflowing: the totals come from files and the wire.
int64_t wrapping_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Where a bar's minute lies in its bucket.
enum BucketState {
  kInside = 0,     // strictly inside
  kLastMinute = 1,  // the bucket's last minute: the bucket is complete
  kFirstMinute = 2,
  kOnlyMinute = 3,  // a one-minute bucket: opens and completes it
};

struct BucketHit {
  int index;  // -1: no bucket
  BucketState state;
};

constexpr BucketHit kNoBucket{-1, kInside};

// Times of the overnight groups up to this HHMM are searched from the split point on.
int32_t early_limit(int group) { return group == kGroupTg ? 500 : 1800; }

// The state of `hhmm` against bucket b when it is not below b's start, or -1 to go on.
int state_at_or_after_start(const MinuteBucket& b, int32_t hhmm) {
  if (hhmm == b.start) return b.start == b.end ? kOnlyMinute : kFirstMinute;
  if (b.start > b.end && hhmm > b.end) return kInside;  // runs across midnight
  if (hhmm < b.end) return kInside;
  if (hhmm == b.end) return kLastMinute;
  return -1;
}

// Day markets: the first bucket that holds the minute; none in breaks and outside sessions.
BucketHit find_day_bucket(const MinuteBucketTable& t, int32_t hhmm) {
  for (int i = 0; i < t.count; ++i) {
    const MinuteBucket& b = t.buckets[i];
    if (hhmm < b.start) return kNoBucket;
    const int state = state_at_or_after_start(b, hhmm);
    if (state >= 0) return {i, static_cast<BucketState>(state)};
  }
  return kNoBucket;
}

// Overnight markets. Late times are searched before the split point. Early times are searched
// from the split point on, where a time below a bucket's start (a break) joins the bucket that
// ended before it.
BucketHit find_overnight_bucket(const MinuteBucketTable& t, int group, int32_t hhmm) {
  if (hhmm > early_limit(group)) {
    for (int i = 0; i < t.split; ++i) {
      const MinuteBucket& b = t.buckets[i];
      if (hhmm < b.start) return kNoBucket;
      const int state = state_at_or_after_start(b, hhmm);
      if (state >= 0) return {i, static_cast<BucketState>(state)};
    }
    return kNoBucket;
  }
  for (int i = t.split; i < t.count; ++i) {
    const MinuteBucket& b = t.buckets[i];
    if (hhmm < b.start) {
      const MinuteBucket& before = t.buckets[i - 1];
      return {i - 1, hhmm == before.end ? kLastMinute : kInside};
    }
    const int state = state_at_or_after_start(b, hhmm);
    if (state >= 0) return {i, static_cast<BucketState>(state)};
  }
  return kNoBucket;
}

BucketHit find_bucket(const MinuteBucketTable& t, int group, int32_t hhmm) {
  const bool overnight = group == kGroupSy || group == kGroupSg || group == kGroupTg;
  return overnight && t.split > 0 ? find_overnight_bucket(t, group, hhmm)
                                  : find_day_bucket(t, hhmm);
}

// HHMM of a bar's label, or -1 when the label is not a time of day.
int32_t label_hhmm(int32_t label, bool timesInTenths) {
  const int32_t seconds = timesInTenths ? label / 10 : label;
  if (label < 0 || seconds >= 24 * 3600) return -1;
  return seconds / 3600 * 100 + seconds % 3600 / 60;
}

// The label of a bucket's bar: its end at second 59 (tenth 9).
int32_t bucket_label(const MinuteBucket& b, bool timesInTenths) {
  const int32_t seconds = b.end / 100 * 3600 + b.end % 100 * 60 + 59;
  return timesInTenths ? seconds * 10 + 9 : seconds;
}

bool closes_bucket(BucketState s) { return s == kLastMinute || s == kOnlyMinute; }

// Adds one one-minute bar to its longer bar.
void add_minute(tagMinuteDataBase& out, const tagMinuteDataBase& in, int32_t label) {
  out.day_kind = in.day_kind;
  if (out.time == 0) out.time = label;
  if (out.open == 0) out.open = in.open;
  out.high = larger(out.high, in.high);
  out.low = out.low == 0 ? in.low : smaller(out.low, in.low);
  out.close = in.close;
  out.average = in.average;
  out.volume = wrapping_add(out.volume, in.volume);
  out.amount = wrapping_add(out.amount, in.amount);
  out.day_high = in.day_high;
  out.day_low = in.day_low;
  out.total_volume = in.total_volume;
  out.total_amount = in.total_amount;
  out.trade_date = in.trade_date;
  out.ref_price = in.ref_price;
  out.status = in.status;
  // The tail is copied field by field at its full width: the texts in it need not end with a
  // NUL inside their fields.
  out.pre_settle = in.pre_settle;
  out.settle = in.settle;
  out.third_figure = in.third_figure;
  out.future = in.future;
}

}  // namespace
}  // namespace vexo::mathbase

extern "C" int convert_minute_frequency(uint32_t market, uint32_t period,
                                        const tagMinuteDataBase* input, int32_t inputCount,
                                        tagMinuteDataBase* output, uint32_t outputCapacity,
                                        uint32_t* outputCount, bool* firstBar,
                                        bool timesInTenths) {
  using namespace vexo::mathbase;
  const int group = minute_group_of_market(market);
  const MinuteBucketTable* table = minute_bucket_table(group, period);
  if (table == nullptr || input == nullptr || inputCount <= 0 || output == nullptr ||
      outputCapacity == 0) {
    return 0;
  }
  bool noFirstBar = false;
  bool& first = firstBar != nullptr ? *firstBar : noFirstBar;
  const bool running = inputCount == 1;

  int64_t written = 0;      // output bars started in this call
  int currentBucket = -1;   // bucket of output[written - 1]
  int32_t currentDate = 0;  // trading date of output[written - 1]
  bool lastClosed = false;  // the last bar taken completed its bucket
  bool taken = false;

  for (int32_t i = 0; i < inputCount; ++i) {
    const tagMinuteDataBase& bar = input[i];
    const int32_t hhmm = label_hhmm(bar.time, timesInTenths);
    if (hhmm < 0) continue;
    const BucketHit hit = find_bucket(*table, group, hhmm);
    if (hit.index < 0) continue;
    if (first) {
      if (hit.state != kFirstMinute && hit.state != kOnlyMinute) continue;
      first = false;
    }
    const int32_t label = bucket_label(table->buckets[hit.index], timesInTenths);
    tagMinuteDataBase* target = output;
    if (running) {
      const bool otherBucket = output->time != 0 && output->time != label;
      const bool otherDate = output->trade_date != 0 && bar.trade_date != 0 &&
                             output->trade_date != bar.trade_date;
      if (otherBucket || otherDate) std::memset(output, 0, sizeof *output);
      written = 1;
    } else {
      if (written == 0 || hit.index != currentBucket || bar.trade_date != currentDate) {
        if (written == static_cast<int64_t>(outputCapacity)) break;
        std::memset(&output[written], 0, sizeof *output);
        ++written;
        currentBucket = hit.index;
        currentDate = bar.trade_date;
      }
      target = &output[written - 1];
    }
    add_minute(*target, bar, label);
    lastClosed = closes_bucket(hit.state);
    taken = true;
  }

  if (!taken) {
    if (!running && outputCount != nullptr) *outputCount = 0;
    return 0;
  }
  if (outputCount != nullptr) *outputCount = static_cast<uint32_t>(written);
  return static_cast<int>(lastClosed ? written : written - 1);
}
