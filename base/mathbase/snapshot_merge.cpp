/*
 * Turns a snapshot's time of day into the index of a minute bar and folds the snapshot into that
 * bar. The exported function at the end drives the rest: locate() picks the slot from the market's
 * sessions, opening_bar() and flat_bar() fill empty slots before it in ascending order, and
 * update_bar() then works on the slot itself. A bar's volume, amount, high and low are judged
 * against the running day figures of the bar before, so the filling must come first. The caller's
 * array is the one state kept between calls.
 */
#include "base/mathbase/snapshot_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// By value: the record fields are packed and may not be bound to references.
int32_t larger(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Minutes since midnight, the unit of M below: hm(9, 15) is 555. The constants subtracted from M
// in the locate functions put a session's first minute on the slot right after the session before,
// so breaks take up no slots.
constexpr int hm(int h, int m) { return h * 60 + m; }

// The label of a minute bar: the last tenth of its minute (HH:MM:59.9), in tenths.
constexpr int32_t minute_label(int minute) { return (minute * 60 + 59) * 10 + 9; }

// The slot of a snapshot and what it says about its bar.
struct Located {
  int slot;       // -1: refused
  bool inside;    // inside a session: the slot's bar takes the snapshot
  bool complete;  // the bar is complete (a session's last minute, a break, after the close)
};

constexpr Located kRefused{-1, false, false};

// Markets 0 and 1.
Located locate_sh_sz(uint32_t market, bool auction, int M, int s) {
  if (M < hm(9, 15)) return {0, false, false};
  // With the auction, 09:15 to 09:24 take slots 0 to 9 and 09:25 slot 10; without it those ten
  // minutes write nothing and 09:25 is slot 0.
  if (M <= hm(9, 24)) return auction ? Located{M - 555, true, false} : Located{0, false, false};
  const int open = auction ? 10 : 0;
  if (M == hm(9, 25)) return {open, true, false};
  if (M < hm(9, 30)) return {open, false, true};
  // 09:30 is minute 570 and lands on 570 - 559 = 11 with the auction, or 570 - 569 = 1 without.
  // `s` is 1 when the seconds threshold moves the snapshot to the next slot.
  if (M <= hm(11, 30)) return {M - (auction ? 559 : 569) + s, true, M == hm(11, 30)};
  if (M < hm(13, 0)) return {auction ? 131 : 121, false, true};
  if (M < hm(15, 0)) return {M - (auction ? 648 : 658) + s, true, false};
  const int close = auction ? 252 : 242;
  // Snapshots from 15:00 to 15:02 share the closing slot whatever `s` is, so late closing figures
  // still reach the last bar. Market 0 reports it complete from 15:01, market 1 from 15:03.
  if (M <= hm(15, 2)) return {close, true, market == 0 && M > hm(15, 0)};
  return {close, false, true};
}

// Markets 2 and 11.
Located locate_zj(int M, int s) {
  if (M < hm(9, 15)) return {0, false, false};
  if (M <= hm(11, 30)) return {M - 555 + s, true, M == hm(11, 30)};
  if (M < hm(13, 0)) return {135, false, true};
  if (M < hm(15, 15)) return {M - 644 + s, true, false};
  if (M == hm(15, 15)) return {271, true, true};
  return {271, false, true};
}

// Markets 3, 4, 5 and 12.
Located locate_commodity(int M, int s) {
  if (M < hm(9, 0)) return {0, false, false};
  // 10:15 is slot 75 and 10:30 is 630 - 554 = 76; 11:30 is slot 136 and 13:30 is 810 - 673 = 137.
  if (M <= hm(10, 15)) return {M - 540 + s, true, M == hm(10, 15)};
  if (M < hm(10, 30)) return {75, false, true};
  if (M <= hm(11, 30)) return {M - 554 + s, true, M == hm(11, 30)};
  if (M < hm(13, 30)) return {136, false, true};
  if (M < hm(15, 0)) return {M - 673 + s, true, false};
  if (M == hm(15, 0)) return {227, true, true};
  return {227, false, true};
}

// The evening of a night session (day kind 1) of markets 6 and 7.
Located locate_evening(int M, int s) {
  // 21:00 is slot 0 and 23:59 is 1439 - 1260 = 179; after midnight the callers go on from slot 180
  // under the trade day kind.
  if (M >= hm(21, 0)) return {M - 1260 + s, true, false};
  return {0, false, false};
}

// Market 6.
Located locate_sy(uint8_t dayKind, int nightClass, int M, int s) {
  if (dayKind == vexo::DAY_KIND_BEFORE) return locate_evening(M, s);
  if (dayKind != vexo::DAY_KIND_TRADE) return kRefused;
  if (M <= hm(2, 30)) {
    // The night class decides which minute ends the night but moves no slots: 09:00 is slot 331
    // for any class, and night slots without snapshots become flat bars.
    const bool closes = (nightClass == 1 && M == hm(1, 0)) || (nightClass == 0 && M == hm(2, 30));
    return {M + 180 + s, true, closes};
  }
  if (M < hm(9, 0)) return {331, false, false};
  if (M <= hm(10, 15)) return {M - 209 + s, true, M == hm(10, 15)};
  if (M < hm(10, 30)) return {406, false, true};
  if (M <= hm(11, 30)) return {M - 223 + s, true, M == hm(11, 30)};
  if (M < hm(13, 30)) return {467, false, true};
  if (M < hm(15, 0)) return {M - 342 + s, true, false};
  if (M == hm(15, 0)) return {558, true, true};
  return {558, false, true};
}

// Market 7.
Located locate_sg(uint8_t dayKind, int M, int s) {
  if (dayKind == vexo::DAY_KIND_BEFORE) return locate_evening(M, s);
  if (dayKind != vexo::DAY_KIND_TRADE) return kRefused;
  if (M <= hm(2, 30)) return {M + 180 + s, true, M == hm(2, 30)};
  if (M < hm(9, 0)) return {330, false, false};
  if (M <= hm(11, 30)) return {M - 209 + s, true, M == hm(11, 30)};
  if (M < hm(13, 30)) return {481, false, true};
  if (M < hm(15, 30)) return {M - 328 + s, true, false};
  if (M == hm(15, 30)) return {602, true, true};
  return {602, false, true};
}

// Markets 8 (day ends 04:00), 9 and 15 (day ends 06:00): from 06:00 of the trade date on.
Located locate_from_six(uint8_t dayKind, int M, int s, int endMinute, int endSlot) {
  if (dayKind == vexo::DAY_KIND_TRADE) {
    // 06:00 is slot 0 and 23:59 slot 1079, so the minutes after midnight add 1080. The end slots
    // passed by locate() follow from this: 04:00 is 240 + 1080 = 1320 and 06:00 is 360 + 1080 =
    // 1440.
    if (M >= hm(6, 0)) return {M - 360 + s, true, false};
    return {0, false, false};
  }
  if (dayKind == vexo::DAY_KIND_AFTER) {
    if (M < endMinute) return {M + 1080 + s, true, false};
    return {endSlot, false, true};
  }
  return kRefused;
}

// Market 10.
Located locate_ho(int M, int s) {
  if (M < hm(9, 15)) return {0, false, false};
  if (M <= hm(11, 30)) return {M - 555 + s, true, M == hm(11, 30)};
  if (M < hm(13, 0)) return {135, false, true};
  if (M < hm(15, 0)) return {M - 644 + s, true, false};
  if (M == hm(15, 0)) return {256, true, true};
  return {256, false, true};
}

// Markets 6, 7, 8, 9 and 15 need the day kind to tell the part of the trading day before midnight
// from the part after it. The night class matters to market 6 alone, the auction flag to markets 0
// and 1.
Located locate(uint32_t market, bool auction, uint8_t dayKind, int nightClass, int M, int s) {
  switch (market) {
    case 0:
    case 1:
      return locate_sh_sz(market, auction, M, s);
    case 2:
    case 11:
      return locate_zj(M, s);
    case 3:
    case 4:
    case 5:
    case 12:
      return locate_commodity(M, s);
    case 6:
      return locate_sy(dayKind, nightClass, M, s);
    case 7:
      return locate_sg(dayKind, M, s);
    case 8:
      return locate_from_six(dayKind, M, s, hm(4, 0), 1320);
    case 9:
    case 15:
      return locate_from_six(dayKind, M, s, hm(6, 0), 1440);
    case 10:
      return locate_ho(M, s);
    case 14:
      return {M + s, true, false};
    default:
      return kRefused;
  }
}

// The families of fields a market keeps after the common head of a bar (bytes 74 on).
enum class Tail { kNone, kFuture, kOption, kOther };

Tail tail_of(uint32_t market) {
  if (market <= 1) return Tail::kNone;
  if (market <= 6) return Tail::kFuture;
  if (market >= 10 && market <= 12) return Tail::kOption;
  return Tail::kOther;
}

// Bytes of one record of a compact array for the market.
std::size_t compact_size(uint32_t market) {
  // The size must agree with the fields copy_tail() fills for the same tail, because BarArray
  // copies exactly this many bytes of a bar.
  switch (tail_of(market)) {
    case Tail::kNone:
      return 74;
    case Tail::kFuture:
      return 127;
    case Tail::kOption:
      return 110;
    case Tail::kOther:
      return 86;
  }
  return 0;
}

// The first trading minute of the market's day (first start of its session table).
int first_minute(uint32_t market) {
  switch (market) {
    case 0:
    case 1:
      return hm(9, 30);
    case 2:
    case 10:
    case 11:
      return hm(9, 15);
    case 3:
    case 4:
    case 5:
    case 12:
      return hm(9, 0);
    case 6:
    case 7:
      return hm(21, 0);
    case 14:
      return 0;
    default:  // 8, 9, 15
      return hm(6, 0);
  }
}

bool in(uint32_t market, std::initializer_list<uint32_t> markets) {
  return std::find(markets.begin(), markets.end(), market) != markets.end();
}

// The label of the flat bar after a bar labelled `prev`: one minute on, or over a break.
int32_t next_label(uint32_t market, int32_t prev) {
  // A break is skipped only on an exact match with a session's last label. Other labels move on by
  // 600 tenths, so 09:30 (342599) is followed by 09:31 (343199).
  if (prev == minute_label(hm(9, 25)) && market <= 1) return minute_label(hm(9, 30));
  if (prev == minute_label(hm(11, 30)) && in(market, {0, 1, 2, 10, 11})) {
    return minute_label(hm(13, 0));
  }
  if (prev == minute_label(hm(10, 15)) && in(market, {3, 4, 5, 6, 12})) {
    return minute_label(hm(10, 30));
  }
  if (prev == minute_label(hm(11, 30)) && in(market, {3, 4, 5, 6, 7, 12})) {
    return minute_label(hm(13, 30));
  }
  if (prev == minute_label(hm(2, 30)) && in(market, {6, 7})) return minute_label(hm(9, 0));
  if (prev == minute_label(hm(23, 59)) && in(market, {6, 7, 8, 9, 14, 15})) {
    return minute_label(0);
  }
  return static_cast<int32_t>(int64_t{prev} + 600);
}

// The day kind of a flat bar by its label.
uint8_t flat_day_kind(uint32_t market, int32_t label) {
  if (market == 6 || market == 7) {
    return label >= minute_label(hm(17, 0)) ? vexo::DAY_KIND_BEFORE : vexo::DAY_KIND_TRADE;
  }
  // 05:01 in tenths is 180600, one above the 05:00 label 180599, so labels up to 05:00 count as
  // after midnight.
  if (market == 8) return label < hm(5, 1) * 600 ? vexo::DAY_KIND_AFTER : vexo::DAY_KIND_TRADE;
  if (market == 9 || market == 15) {
    return label < minute_label(hm(6, 0)) ? vexo::DAY_KIND_AFTER : vexo::DAY_KIND_TRADE;
  }
  return vexo::DAY_KIND_TRADE;
}

int32_t times_ten(int32_t price) { return static_cast<int32_t>(int64_t{price} * 10); }

// Subtracts as unsigned, where wrapping is defined, so extreme figures can't cause signed
// overflow; 5 less 8 still comes out as -3.
int64_t difference(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Slot-indexed records of `stride` bytes, each the first bytes of a tagMinuteDataBase.
class BarArray {
 public:
  BarArray(void* bars, std::size_t stride) : base_(static_cast<unsigned char*>(bars)), stride_(stride) {}

  // Reads through memcpy because records of 74 or 227 bytes don't keep their fields aligned.
  bool filled(int slot) const {
    int32_t time;
    std::memcpy(&time, base_ + slot * stride_ + offsetof(tagMinuteDataBase, time), sizeof time);
    return time != 0;
  }
  // Fields beyond a compact record's stride read as zero and store() drops them again, so the
  // other functions can work on full bars for either kind. No slot is checked against the capacity
  // here; the caller must have done it.
  tagMinuteDataBase load(int slot) const {
    tagMinuteDataBase bar;
    std::memset(&bar, 0, sizeof bar);
    std::memcpy(&bar, base_ + slot * stride_, stride_);
    return bar;
  }
  void store(int slot, const tagMinuteDataBase& bar) {
    std::memcpy(base_ + slot * stride_, &bar, stride_);
  }

 private:
  unsigned char* base_;
  std::size_t stride_;
};

// Slot 0 built from reference values when the day's first snapshot comes later.
tagMinuteDataBase opening_bar(uint32_t market, bool auction, const tagMARKETDATABase& snap,
                              const tagStockBaseIndex& instrument) {
  tagMinuteDataBase bar;
  std::memset(&bar, 0, sizeof bar);
  bar.day_kind = (market == 6 || market == 7) ? vexo::DAY_KIND_BEFORE : vexo::DAY_KIND_TRADE;
  if (market <= 1) {
    bar.time = minute_label(auction ? hm(9, 15) : hm(9, 25));
  } else {
    bar.time = minute_label(first_minute(market));
  }
  bar.status = snap.status;
  bar.trade_date = snap.trade_date;
  bar.ref_price = snap.pre_close;
  int32_t price = snap.pre_close;
  int32_t average = times_ten(price);
  switch (tail_of(market)) {
    case Tail::kNone:
      break;
    case Tail::kFuture:
      price = instrument.pre_settle;
      average = times_ten(price);
      bar.pre_settle = instrument.pre_settle;
      bar.third_figure = instrument.pre_open_interest;
      // The snapshot's block is copied first and its open interest then replaced by the
      // instrument's previous figure; the other way round the copy would overwrite it.
      bar.future = snap.future;
      bar.future.open_interest = instrument.pre_open_interest;
      break;
    case Tail::kOption:
      price = instrument.pre_settle;
      average = times_ten(price);
      bar.pre_settle = instrument.pre_settle;
      bar.third_figure = snap.third_figure;
      bar.option.figure = snap.option.figure;
      std::memcpy(bar.option.raw, snap.option.raw, sizeof bar.option.raw);
      break;
    case Tail::kOther:
      price = snap.pre_settle > 0 ? snap.pre_settle : snap.pre_close;
      average = market == 8 ? 0 : times_ten(price);
      bar.pre_settle = snap.pre_settle;
      bar.third_figure = snap.third_figure;
      break;
  }
  // The prices start at the reference value while volume, amount and their totals keep the zeros
  // from memset, so the next bar's difference counts from 0.
  bar.open = bar.high = bar.low = bar.close = price;
  bar.day_high = bar.day_low = price;
  bar.average = average;
  return bar;
}

// A minute without snapshots: the bar before carried forward at its close.
tagMinuteDataBase flat_bar(uint32_t market, const tagMinuteDataBase& prev) {
  tagMinuteDataBase bar;
  std::memset(&bar, 0, sizeof bar);
  bar.time = next_label(market, prev.time);
  bar.day_kind = flat_day_kind(market, bar.time);
  bar.status = prev.status;
  bar.trade_date = prev.trade_date;
  bar.ref_price = prev.ref_price;
  bar.average = prev.average;
  bar.day_high = prev.day_high;
  bar.day_low = prev.day_low;
  // The carried totals let the bar after a gap subtract as if it followed directly: with 1000
  // before two quiet minutes and 1250 after them, that bar gets 250.
  bar.total_volume = prev.total_volume;
  bar.total_amount = prev.total_amount;
  bar.pre_settle = prev.pre_settle;
  bar.settle = prev.settle;
  bar.third_figure = prev.third_figure;
  bar.future = prev.future;
  bar.open = bar.high = bar.low = bar.close = prev.close;
  return bar;
}

// The market's fields of the snapshot copied into the bar's tail.
void copy_tail(uint32_t market, const tagMARKETDATABase& snap, tagMinuteDataBase& bar) {
  const Tail tail = tail_of(market);
  if (tail == Tail::kNone) return;
  bar.pre_settle = snap.pre_settle;
  bar.settle = snap.settle;
  bar.third_figure = snap.third_figure;
  if (tail == Tail::kFuture) {
    // Open interest, flags, both texts at their full width, and the second text's figure.
    bar.future = snap.future;
  } else if (tail == Tail::kOption) {
    bar.option.figure = snap.option.figure;
    bar.option.open_interest = snap.option.open_interest;
    std::memcpy(bar.option.raw, snap.option.raw, sizeof bar.option.raw);
  }
}

// The slot's bar takes the snapshot. `prev` is the bar of slot - 1 (unused for slot 0).
void update_bar(uint32_t market, int slot, const tagMARKETDATABase& snap,
                const tagMinuteDataBase& prev, int minuteOfSnapshot, tagMinuteDataBase& bar) {
  const int32_t last = snap.last;
  bar.status = snap.status;
  bar.day_kind = snap.day_kind;
  // Zero means not yet set, here and in the prices below. An empty record therefore has to be zero
  // in those fields too, not just in its label; leftovers would pass for earlier prices of the
  // minute.
  if (bar.trade_date == 0) bar.trade_date = snap.trade_date;
  if (bar.time == 0) bar.time = minute_label(minuteOfSnapshot);
  if (bar.open == 0) bar.open = last;

  // `day_high` still holds the figure from before this snapshot, so this must run before it is
  // raised below. With a bar high of 105, a day high of 110 and a last price of 108, a snapshot
  // high of 112 gives 112, and one of 110 gives 108.
  if (bar.high != 0) {
    // A new high of the day fell into this minute, or the last price is above the bar's high.
    bar.high = (bar.day_high != 0 && bar.day_high < snap.high) ? snap.high
                                                                : larger(bar.high, last);
  } else if (slot == 0) {
    bar.high = last;
  } else {
    // On the first snapshot of a minute, a day high above the previous bar's was made since that
    // bar and belongs here; otherwise only the last price is known.
    bar.high = snap.high > prev.day_high ? snap.high : last;
  }
  // The day low of a snapshot is 0 until the day's first trade; it never lowers a bar to 0.
  const int32_t dayLow = snap.low;
  if (bar.low != 0) {
    bar.low = (bar.day_low != 0 && dayLow != 0 && bar.day_low > dayLow) ? dayLow
                                                                         : smaller(bar.low, last);
  } else if (slot == 0) {
    bar.low = last;
  } else {
    bar.low = (dayLow != 0 && dayLow < prev.day_low) ? dayLow : last;
  }

  bar.ref_price = snap.pre_close;
  bar.close = last;
  bar.average = snap.average;
  bar.day_high = larger(bar.day_high, snap.high);
  // The first real low replaces a 0 although it is greater.
  if (dayLow != 0 && (bar.day_low == 0 || bar.day_low > dayLow)) bar.day_low = dayLow;
  bar.total_volume = snap.volume;
  bar.total_amount = snap.amount;
  copy_tail(market, snap, bar);
  // Both figures are recomputed from the cumulative totals, not added up, so a repeated snapshot
  // gives the same volume. If the bar before ended at 1000, snapshots of 1250 and 1300 set it to
  // 250 and then 300.
  if (slot == 0) {
    bar.volume = snap.volume;
    bar.amount = snap.amount;
  } else {
    bar.volume = difference(snap.volume, prev.total_volume);
    bar.amount = difference(snap.amount, prev.total_amount);
  }
}

}  // namespace

extern "C" int32_t merge_minute_data_from_market(int32_t kind, bool withCallAuction, void* bars,
                                                 uint32_t barCapacity,
                                                 const tagMARKETDATABase* snapshot,
                                                 const tagStockBaseIndex* instrument,
                                                 int32_t secondsThreshold, int32_t /*reserved*/,
                                                 bool* barComplete) {
  if (barComplete != nullptr) *barComplete = false;
  if (snapshot == nullptr || instrument == nullptr) return -1;
  const tagMARKETDATABase& snap = *snapshot;
  const int32_t time = snap.time;
  // The sign needs its own test because -5 / 10 is 0 in C++ and would pass as midnight. 863999,
  // the day's last tenth, is accepted and 864000 refused.
  if (time < 0 || time / 10 >= 24 * 3600) return -1;
  const int seconds = time / 10;
  const int M = seconds / 60;
  // With a threshold of 58, a snapshot at 09:31:58 counts for the slot after that of 09:31.
  const int s = (secondsThreshold != 0 && seconds % 60 >= secondsThreshold) ? 1 : 0;
  const uint32_t market = instrument->market();
  if (market > 15) return -1;

  const Located at = locate(market, withCallAuction, snap.day_kind,
                            vexo::key_night_class(instrument->key), M, s);
  if (at.slot < 0) return -1;
  // Slot-only requests return before `bars` and the capacity are looked at, so a null array
  // doesn't matter here.
  if (kind != MINUTE_ARRAY_FULL && kind != MINUTE_ARRAY_COMPACT) {
    if (barComplete != nullptr) *barComplete = at.complete;
    return at.slot;
  }
  if (bars == nullptr || static_cast<uint32_t>(at.slot) >= barCapacity) return -1;
  if (barComplete != nullptr) *barComplete = at.complete;

  BarArray array(bars, kind == MINUTE_ARRAY_FULL ? sizeof(tagMinuteDataBase) : compact_size(market));
  const int slot = at.slot;

  // Carry the day forward over the empty slots before this one.
  int lastFilled = slot - 1;
  while (lastFilled >= 0 && !array.filled(lastFilled)) --lastFilled;
  // The slot itself joins the range only while it is empty, so a bar that trading left there isn't
  // replaced in a break or after the close. Before the open `slot` is 0 and the range is empty.
  const int fillTo = (!at.inside && at.complete && !array.filled(slot)) ? slot : slot - 1;
  for (int j = lastFilled + 1; j <= fillTo; ++j) {
    // Each flat bar reads the record just before it, so the order must be ascending. If market 0's
    // first snapshot comes at 09:31 without the auction, slot 0 becomes the 09:25 reference bar,
    // slot 1 a flat 09:30 bar, and slot 2 takes the snapshot.
    array.store(j, j == 0 ? opening_bar(market, withCallAuction, snap, *instrument)
                          : flat_bar(market, array.load(j - 1)));
  }
  if (!at.inside) return slot;

  tagMinuteDataBase prev;
  if (slot > 0) {
    prev = array.load(slot - 1);
  } else {
    std::memset(&prev, 0, sizeof prev);
  }
  tagMinuteDataBase bar = array.load(slot);
  update_bar(market, slot, snap, prev, M, bar);
  array.store(slot, bar);
  return slot;
}
