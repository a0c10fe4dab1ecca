// Minute slots and trading-time checks, against a model built from each group's session list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/mathbase/market_session.h"
#include "base/mathbase/tests/day_minutes.h"

namespace {

using vexo::mathbase::test::hm;
constexpr int tenths(int h, int m, int s) { return ((h * 60 + m) * 60 + s) * 10; }

TEST(TimeOfDay, ConversionsRoundTrip) {
  EXPECT_EQ(himmss_to_timestamp(93000), 34200);
  EXPECT_EQ(timestamp_to_himmss(34200), 93000);
  EXPECT_EQ(himmssms_to_timestamp(930005), 342005);
  EXPECT_EQ(timestamp_to_himmssms(342005), 930005);
  EXPECT_EQ(himmss_to_timestamp(240000), 86400);
  EXPECT_EQ(timestamp_to_himmss(86400), 240000);
  for (int s = 0; s < 86400; s += 7) {
    ASSERT_EQ(himmss_to_timestamp(timestamp_to_himmss(s)), s);
    ASSERT_EQ(himmssms_to_timestamp(timestamp_to_himmssms(s * 10 + s % 10)), s * 10 + s % 10);
  }
}

TEST(TimeOfDay, FirstTradeTimes) {
  const int expected[] = {33900, 33900, 33300, 32400, 32400, 32400, 75600, 75600, 21600, 0, 0};
  for (int market = 0; market < 11; ++market) {
    EXPECT_EQ(get_first_tradetime_from_market(market), expected[market]) << market;
  }
  EXPECT_EQ(get_first_tradetime_from_market(-1), 0);
}

// ---- The model of the minute slots ----------------------------------------------------------
//
// A trading day is a list of sessions in order, each [first, last] minutes of the day (last
// below first when it runs over midnight). Slots are handed out session after session. Inside a
// session the slot moves with the minute; the seconds rule raises it by one except in auction
// sessions and at the day's last minute. Outside: before the first session (counted from the
// day's start minute) mode 2 gives -1, else 0; in a break mode 1 gives the next session's first
// slot, else the previous session's last; after the last session mode 1 gives -1, else the last
// slot. Groups 6 and 7 report the first morning slot (mode 1: the one after it) in the break
// after the night.
struct ModelSession {
  int first;
  int last;
  bool secondsRule;
};

struct ModelDay {
  int dayStart;  // minute of the day at which the trading day begins
  std::vector<ModelSession> sessions;
  bool nightBreakQuirk;
};

ModelDay model_day(unsigned market, bool auction) {
  switch (market) {
    case 0:
    case 1:
      if (auction) {
        return {0,
                {{hm(9, 15), hm(9, 24), false},
                 {hm(9, 25), hm(9, 25), false},
                 {hm(9, 30), hm(11, 30), true},
                 {hm(13, 0), hm(15, 0), true}},
                false};
      }
      return {0,
              {{hm(9, 25), hm(9, 25), false},
               {hm(9, 30), hm(11, 30), true},
               {hm(13, 0), hm(15, 0), true}},
              false};
    case 2:
      return {0, {{hm(9, 15), hm(11, 30), true}, {hm(13, 0), hm(15, 15), true}}, false};
    case 3:
    case 4:
    case 5:
      return {0,
              {{hm(9, 0), hm(10, 15), true},
               {hm(10, 30), hm(11, 30), true},
               {hm(13, 30), hm(15, 0), true}},
              false};
    case 6:
      return {hm(20, 0),
              {{hm(21, 0), hm(2, 30), true},
               {hm(9, 0), hm(10, 15), true},
               {hm(10, 30), hm(11, 30), true},
               {hm(13, 30), hm(15, 0), true}},
              true};
    case 7:
      return {hm(20, 0),
              {{hm(21, 0), hm(2, 30), true},
               {hm(9, 0), hm(11, 30), true},
               {hm(13, 30), hm(15, 30), true}},
              true};
    default:
      return {hm(6, 0), {{hm(6, 0), hm(4, 0), true}}, false};
  }
}

int model_slot(const ModelDay& day, int minute, bool raise, unsigned mode) {
  auto shift = [&](int m) { return (m - day.dayStart + 1440) % 1440; };
  const int d = shift(minute);
  int base = 0;
  const int n = static_cast<int>(day.sessions.size());
  for (int k = 0; k < n; ++k) {
    const ModelSession& session = day.sessions[k];
    const int first = shift(session.first);
    const int last = shift(session.last);
    const int size = last - first + 1;
    const bool dayLast = k == n - 1;
    if (d < first) {
      if (k == 0) return mode == 2 ? -1 : 0;
      if (day.nightBreakQuirk && k == 1) return mode == 1 ? base + 1 : base;
      return mode == 1 ? base : base - 1;
    }
    if (d <= last) {
      const bool mayRaise = session.secondsRule && !(dayLast && d == last);
      return base + (d - first) + (raise && mayRaise ? 1 : 0);
    }
    base += size;
  }
  return mode == 1 ? -1 : base - 1;
}

// Every minute of the day, for every market, mode, auction flag and seconds rule.
TEST(MinuteSlots, SweepMatchesSessionModel) {
  struct Seconds {
    int second;
    int threshold;
    bool raise;
  };
  const Seconds seconds[] = {{0, 0, false}, {45, 0, false}, {29, 30, false}, {30, 30, true},
                             {59, 30, true}};
  for (unsigned market = 0; market <= 8; ++market) {
    for (bool auction : {false, true}) {
      const ModelDay day = model_day(market, auction);
      for (unsigned mode = 0; mode <= 2; ++mode) {
        for (const Seconds& sec : seconds) {
          for (int minute = 0; minute < 1440; ++minute) {
            const int t = tenths(minute / 60, minute % 60, sec.second);
            const int expected = model_slot(day, minute, sec.raise, mode);
            ASSERT_EQ(get_minute_index_from_timestamp(auction, market, t, sec.threshold, 59, mode),
                      expected)
                << "market " << market << " auction " << auction << " mode " << mode << " "
                << minute / 60 << ":" << minute % 60 << ":" << sec.second << " threshold "
                << sec.threshold;
            const int hhmmsst = ((minute / 60) * 10000 + (minute % 60) * 100 + sec.second) * 10;
            ASSERT_EQ(get_minute_index_from_himmssms(auction, static_cast<int>(market), hhmmsst,
                                                     sec.threshold, 59, mode),
                      expected);
          }
        }
      }
    }
  }
}

// The first and last slot of every session, as the session tables state them; checked on the
// library and on the model the sweep trusts.
TEST(MinuteSlots, FirstAndLastSlotOfEachSession) {
  struct Row {
    unsigned market;
    bool auction;
    std::vector<std::pair<int, int>> slots;  // per session: first, last
  };
  const Row rows[] = {
      {0, false, {{0, 0}, {1, 121}, {122, 242}}},
      {1, true, {{0, 9}, {10, 10}, {11, 131}, {132, 252}}},
      {2, false, {{0, 135}, {136, 271}}},
      {4, false, {{0, 75}, {76, 136}, {137, 227}}},
      {6, false, {{0, 330}, {331, 406}, {407, 467}, {468, 558}}},
      {7, false, {{0, 330}, {331, 481}, {482, 602}}},
      {8, false, {{0, 1320}}},
  };
  for (const Row& row : rows) {
    const ModelDay day = model_day(row.market, row.auction);
    ASSERT_EQ(day.sessions.size(), row.slots.size()) << row.market;
    for (std::size_t k = 0; k < row.slots.size(); ++k) {
      const ModelSession& session = day.sessions[k];
      for (unsigned mode = 0; mode <= 2; ++mode) {
        EXPECT_EQ(get_minute_index_from_timestamp(row.auction, row.market,
                                                  session.first * 600, 0, 59, mode),
                  row.slots[k].first)
            << row.market << " session " << k;
        EXPECT_EQ(get_minute_index_from_timestamp(row.auction, row.market,
                                                  session.last * 600 + 599, 0, 59, mode),
                  row.slots[k].second)
            << row.market << " session " << k;
        EXPECT_EQ(model_slot(day, session.first, false, mode), row.slots[k].first);
        EXPECT_EQ(model_slot(day, session.last, false, mode), row.slots[k].second);
      }
    }
  }
}

TEST(MinuteSlots, NamedCases) {
  struct Case {
    bool auction;
    unsigned market;
    int h, m, s;
    int threshold;
    unsigned mode;
    int slot;
  };
  const Case cases[] = {
      {false, 0, 9, 30, 0, 0, 0, 1},      {false, 0, 11, 30, 59, 0, 0, 121},
      {false, 0, 13, 0, 0, 0, 0, 122},    {false, 0, 14, 59, 59, 0, 0, 241},
      {false, 0, 15, 0, 0, 0, 0, 242},    {false, 0, 15, 5, 0, 0, 0, 242},
      {false, 0, 15, 5, 0, 0, 1, -1},     {false, 0, 12, 0, 0, 0, 0, 121},
      {false, 0, 12, 0, 0, 0, 1, 122},    {false, 0, 9, 20, 0, 0, 0, 0},
      {false, 0, 9, 20, 0, 0, 2, -1},     {true, 0, 9, 15, 0, 0, 0, 0},
      {true, 0, 9, 24, 0, 0, 0, 9},       {true, 0, 9, 25, 0, 0, 0, 10},
      {true, 0, 9, 30, 0, 0, 0, 11},      {true, 0, 15, 0, 0, 0, 0, 252},
      {true, 0, 15, 5, 0, 0, 0, 252},     {false, 0, 9, 30, 29, 30, 0, 1},
      {false, 0, 9, 30, 30, 30, 0, 2},    {false, 0, 11, 30, 45, 30, 0, 122},
      {false, 2, 15, 14, 59, 0, 0, 270},  {false, 2, 15, 15, 0, 0, 0, 271},
      {false, 2, 15, 16, 0, 0, 0, 271},   {false, 2, 15, 16, 0, 0, 1, -1},
      {false, 7, 15, 30, 45, 30, 0, 602}, {false, 7, 15, 29, 45, 30, 0, 602},
      {false, 8, 23, 59, 0, 0, 0, 1079},  {false, 8, 0, 0, 0, 0, 0, 1080},
      {false, 8, 3, 59, 0, 0, 0, 1319},   {false, 8, 4, 0, 0, 0, 0, 1320},
      {false, 8, 4, 0, 0, 0, 1, 1320},    {false, 8, 4, 0, 0, 0, 2, 1320},
      {false, 8, 5, 0, 0, 0, 0, 1320},    {false, 8, 5, 0, 0, 0, 1, -1},
      {false, 6, 5, 0, 0, 0, 0, 331},     {false, 6, 5, 0, 0, 0, 1, 332},
      {false, 6, 20, 30, 0, 0, 2, -1},    {false, 6, 20, 30, 0, 0, 0, 0},
      {false, 3, 10, 20, 0, 0, 0, 75},    {false, 3, 10, 20, 0, 0, 1, 76},
      {false, 9, 10, 0, 0, 0, 0, -1},     {false, 9, 10, 0, 0, 0, 1, -1},
      {false, 9, 10, 0, 0, 0, 2, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get_minute_index_from_timestamp(c.auction, c.market, tenths(c.h, c.m, c.s),
                                              c.threshold, 59, c.mode),
              c.slot)
        << "market " << c.market << " " << c.h << ":" << c.m << ":" << c.s << " mode " << c.mode;
  }
}

TEST(MinuteSlots, TimesOutsideTheDayHaveNoSlot) {
  EXPECT_EQ(get_minute_index_from_timestamp(false, 0, -10, 0, 59, 0), -1);
  EXPECT_EQ(get_minute_index_from_timestamp(false, 6, 864000, 0, 59, 0), -1);
  EXPECT_EQ(get_minute_index_from_himmssms(false, -1, 1000000, 0, 59, 0), -1);
}

// ---- The model of the trading-time check ----------------------------------------------------
//
// Each group is open inside its sessions, bounds included to the tenth (HHMMSSt). SH and SZ
// open at 09:30, market 7 pauses 10:15-10:30 here. 04:00-06:00 (both exclusive) is closed for
// everybody; codes 8 and above are open at every other time.
struct Open {
  int from;  // HHMMSSt, included
  int to;    // HHMMSSt, included
};

std::vector<Open> check_sessions(unsigned market) {
  switch (market) {
    case 0:
    case 1:
      return {{930000, 1130000}, {1300000, 1500000}};
    case 2:
      return {{915000, 1130000}, {1300000, 1515000}};
    case 3:
    case 4:
    case 5:
      return {{900000, 1015000}, {1030000, 1130000}, {1330000, 1500000}};
    case 6:
      return {{2100000, 2399999},
              {0, 230000},
              {900000, 1015000},
              {1030000, 1130000},
              {1330000, 1500000}};
    case 7:
      return {{2100000, 2399999},
              {0, 230000},
              {900000, 1015000},
              {1030000, 1130000},
              {1330000, 1530000}};
    default:
      return {{0, 400000}, {600000, 2399999}};
  }
}

bool model_open(const std::vector<unsigned>& markets, int t) {
  if (t < 0 || (t > 400000 && t < 600000)) return false;
  for (unsigned market : markets) {
    bool open = false;
    for (const Open& o : check_sessions(market)) open = open || (t >= o.from && t <= o.to);
    if (!open) return false;
  }
  return true;
}

TEST(TradingTime, SweepMatchesSessionModel) {
  // Each minute at :00.0, :00.1 and :30.0, for every market alone, for every pair and for none.
  std::vector<std::vector<unsigned>> lists = {{}};
  for (unsigned a = 0; a <= 10; ++a) {
    lists.push_back({a});
    for (unsigned b = a + 1; b <= 10; ++b) lists.push_back({a, b});
  }
  for (int minute = 0; minute < 1440; ++minute) {
    const int hhmm = (minute / 60) * 100 + minute % 60;
    for (int tail : {0, 1, 300}) {
      const int t = hhmm * 1000 + tail;
      for (const auto& list : lists) {
        const std::vector<uint32_t> markets(list.begin(), list.end());
        ASSERT_EQ(check_valid_tradetime_from_vector(markets, t), model_open(list, t))
            << "time " << t << " markets " << ::testing::PrintToString(list);
      }
      for (unsigned market = 0; market <= 10; ++market) {
        ASSERT_EQ(check_valid_tradetime_from_market(market, t), model_open({market}, t))
            << "time " << t << " market " << market;
      }
    }
  }
}

TEST(TradingTime, NamedCases) {
  EXPECT_TRUE(check_valid_tradetime_from_market(0, 930000));
  EXPECT_FALSE(check_valid_tradetime_from_market(0, 929999));
  EXPECT_TRUE(check_valid_tradetime_from_market(2, 915000));
  EXPECT_TRUE(check_valid_tradetime_from_market(3, 1015000));
  EXPECT_FALSE(check_valid_tradetime_from_market(3, 1015001));
  EXPECT_FALSE(check_valid_tradetime_from_market(8, 500000));
  EXPECT_TRUE(check_valid_tradetime_from_market(8, 100000));
  EXPECT_TRUE(check_valid_tradetime_from_vector({}, 1200000));
  EXPECT_FALSE(check_valid_tradetime_from_vector({}, 500000));
  EXPECT_FALSE(check_valid_tradetime_from_vector({}, -1));
  EXPECT_FALSE(check_valid_tradetime_from_market(7, 1020000));
  EXPECT_TRUE(check_valid_tradetime_from_vector({6, 7}, 2200000));
  EXPECT_FALSE(check_valid_tradetime_from_vector({6, 0}, 2200000));
}

}  // namespace
