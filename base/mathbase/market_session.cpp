#include "base/mathbase/market_session.h"

namespace {

constexpr int kTenthsPerDay = 24 * 3600 * 10;

// Minutes of the day of the times the session tables name.
constexpr int hm(int h, int m) { return h * 60 + m; }

// A time of day broken into its day minute and second, with the seconds rule already decided.
struct MinuteOfDay {
  int minute;  // h * 60 + m
  int raise;   // 1 when the seconds rule moves a session minute to the next slot, else 0
};

// A break between two sessions: the last slot before it, or (mode 1) the first slot after it.
int in_break(int lastBefore, unsigned mode) { return mode == 1 ? lastBefore + 1 : lastBefore; }

// Before the day's first session: -1 in mode 2, else slot 0.
int before_open(unsigned mode) { return mode == 2 ? -1 : 0; }

// After the day's close: -1 in mode 1, else the day's last slot.
int after_close(int lastSlot, unsigned mode) { return mode == 1 ? -1 : lastSlot; }

// Markets 0 and 1 (SH, SZ).
int slot_sh_sz(bool auction, MinuteOfDay t, unsigned mode) {
  const int M = t.minute;
  const int s = t.raise;
  const int lastSlot = auction ? 252 : 242;
  if (M < hm(9, 15)) return before_open(mode);
  if (M <= hm(9, 24)) return auction ? M - 555 : before_open(mode);
  if (M == hm(9, 25)) return auction ? 10 : 0;
  if (M < hm(9, 30)) return in_break(auction ? 10 : 0, mode);
  if (M <= hm(11, 30)) return M - (auction ? 559 : 569) + s;
  if (M < hm(13, 0)) return in_break(auction ? 131 : 121, mode);
  if (M < hm(15, 0)) return M - (auction ? 648 : 658) + s;
  if (M == hm(15, 0)) return lastSlot;
  return after_close(lastSlot, mode);
}

// Market 2 (ZJ).
int slot_zj(MinuteOfDay t, unsigned mode) {
  const int M = t.minute;
  const int s = t.raise;
  if (M < hm(9, 15)) return before_open(mode);
  if (M <= hm(11, 30)) return M - 555 + s;
  if (M < hm(13, 0)) return in_break(135, mode);
  if (M < hm(15, 15)) return M - 644 + s;
  if (M == hm(15, 15)) return 271;
  return after_close(271, mode);
}

// Markets 3, 4 and 5 (SQ, DL, ZZ).
int slot_commodity(MinuteOfDay t, unsigned mode) {
  const int M = t.minute;
  const int s = t.raise;
  if (M < hm(9, 0)) return before_open(mode);
  if (M <= hm(10, 15)) return M - 540 + s;
  if (M < hm(10, 30)) return in_break(75, mode);
  if (M <= hm(11, 30)) return M - 554 + s;
  if (M < hm(13, 30)) return in_break(136, mode);
  if (M < hm(15, 0)) return M - 673 + s;
  if (M == hm(15, 0)) return 227;
  return after_close(227, mode);
}

// The night session 21:00-02:30 shared by markets 6 and 7; -2 when the time is not in it.
int slot_night(MinuteOfDay t) {
  if (t.minute >= hm(21, 0)) return t.minute - 1260 + t.raise;
  if (t.minute <= hm(2, 30)) return t.minute + 180 + t.raise;
  return -2;
}

// Market 6 (SY).
int slot_sy(MinuteOfDay t, unsigned mode) {
  const int M = t.minute;
  const int s = t.raise;
  const int night = slot_night(t);
  if (night != -2) return night;
  // The early-morning break reports the slot of 09:00 (mode 1: 09:01), not the last night slot.
  if (M < hm(9, 0)) return mode == 1 ? 332 : 331;
  if (M <= hm(10, 15)) return M - 209 + s;
  if (M < hm(10, 30)) return in_break(406, mode);
  if (M <= hm(11, 30)) return M - 223 + s;
  if (M < hm(13, 30)) return in_break(467, mode);
  if (M < hm(15, 0)) return M - 342 + s;
  if (M == hm(15, 0)) return 558;
  if (M < hm(20, 0)) return after_close(558, mode);
  return before_open(mode);
}

// Market 7 (SG).
int slot_sg(MinuteOfDay t, unsigned mode) {
  const int M = t.minute;
  const int s = t.raise;
  const int night = slot_night(t);
  if (night != -2) return night;
  if (M < hm(9, 0)) return mode == 1 ? 332 : 331;
  if (M <= hm(11, 30)) return M - 209 + s;
  if (M < hm(13, 30)) return in_break(481, mode);
  if (M < hm(15, 30)) return M - 328 + s;
  if (M == hm(15, 30)) return 602;
  if (M < hm(20, 0)) return after_close(602, mode);
  return before_open(mode);
}

// Market 8 (TG): 06:00 to 04:00 of the next calendar day.
int slot_tg(MinuteOfDay t, unsigned mode) {
  const int M = t.minute;
  const int s = t.raise;
  if (M >= hm(6, 0)) return M - 360 + s;
  if (M < hm(4, 0)) return M + 1080 + s;
  if (M == hm(4, 0)) return 1320;
  return after_close(1320, mode);
}

// The market groups known to the trading-time check, as bits.
enum GroupBit : unsigned {
  kShSz = 1u << 0,
  kZj = 1u << 1,
  kCommodity = 1u << 2,
  kSy = 1u << 3,
  kSg = 1u << 4,
};

unsigned group_bit(uint32_t market) {
  switch (market) {
    case 0:
    case 1:
      return kShSz;
    case 2:
      return kZj;
    case 3:
    case 4:
    case 5:
      return kCommodity;
    case 6:
      return kSy;
    case 7:
      return kSg;
    default:
      return 0;
  }
}

// The groups that are closed at time t (HHMMSSt); kEveryList for hours closed to every list.
constexpr unsigned kAllGroups = kShSz | kZj | kCommodity | kSy | kSg;
constexpr unsigned kEveryList = ~0u;

unsigned closed_groups(int t) {
  if (t < 0) return kEveryList;
  if (t <= 230000) return kShSz | kZj | kCommodity;
  if (t <= 400000) return kAllGroups;
  if (t < 600000) return kEveryList;
  if (t < 900000) return kAllGroups;
  if (t < 915000) return kShSz | kZj;
  if (t < 930000) return kShSz;
  if (t <= 1015000) return 0;
  if (t < 1030000) return kCommodity | kSy | kSg;
  if (t <= 1130000) return 0;
  if (t < 1300000) return kAllGroups;
  if (t < 1330000) return kCommodity | kSy | kSg;
  if (t <= 1500000) return 0;
  if (t <= 1515000) return kShSz | kCommodity | kSy;
  if (t <= 1530000) return kShSz | kZj | kCommodity | kSy;
  if (t < 2100000) return kAllGroups;
  return kShSz | kZj | kCommodity;
}

}  // namespace

extern "C" {

// The conversions compute in 64 bits and keep the low 32 bits of the result, so that no input
// overflows.
int himmss_to_timestamp(int hhmmss) {
  const int64_t v = hhmmss;
  return static_cast<int>(v / 10000 * 3600 + v / 100 % 100 * 60 + v % 100);
}

int timestamp_to_himmss(int seconds) {
  const int64_t v = seconds;
  return static_cast<int>(v / 3600 * 10000 + v % 3600 / 60 * 100 + v % 60);
}

int himmssms_to_timestamp(int hhmmsst) {
  return static_cast<int>(int64_t{himmss_to_timestamp(hhmmsst / 10)} * 10 + hhmmsst % 10);
}

int timestamp_to_himmssms(int tenths) {
  return static_cast<int>(int64_t{timestamp_to_himmss(tenths / 10)} * 10 + tenths % 10);
}

int get_minute_index_from_timestamp(bool withCallAuction, unsigned market, int tenths,
                                    int secondsThreshold, unsigned /*reserved*/, unsigned mode) {
  if (market >= 9) return -1;
  if (tenths < 0 || tenths >= kTenthsPerDay) return -1;
  const int seconds = tenths / 10;
  const int second = seconds % 60;
  const MinuteOfDay t{seconds / 60,
                      (secondsThreshold != 0 && second >= secondsThreshold) ? 1 : 0};
  switch (market) {
    case 0:
    case 1:
      return slot_sh_sz(withCallAuction, t, mode);
    case 2:
      return slot_zj(t, mode);
    case 3:
    case 4:
    case 5:
      return slot_commodity(t, mode);
    case 6:
      return slot_sy(t, mode);
    case 7:
      return slot_sg(t, mode);
    default:
      return slot_tg(t, mode);
  }
}

int get_minute_index_from_himmssms(bool withCallAuction, int market, int hhmmsst,
                                   int secondsThreshold, unsigned reserved, unsigned mode) {
  return get_minute_index_from_timestamp(withCallAuction, static_cast<unsigned>(market),
                                         himmssms_to_timestamp(hhmmsst), secondsThreshold,
                                         reserved, mode);
}

int get_first_tradetime_from_market(int market) {
  switch (market) {
    case 0:
    case 1:
      return 33900;
    case 2:
      return 33300;
    case 3:
    case 4:
    case 5:
      return 32400;
    case 6:
    case 7:
      return 75600;
    case 8:
      return 21600;
    default:
      return 0;
  }
}

bool check_valid_tradetime_from_vector(std::vector<uint32_t> markets, int hhmmsst) {
  unsigned present = 0;
  for (uint32_t market : markets) present |= group_bit(market);
  const unsigned closed = closed_groups(hhmmsst);
  if (closed == kEveryList) return false;
  return (present & closed) == 0;
}

bool check_valid_tradetime_from_market(unsigned market, int hhmmsst) {
  return check_valid_tradetime_from_vector(std::vector<uint32_t>{market}, hhmmsst);
}

}  // extern "C"
