// The bucket tables of the minute-bar period conversion: which one-minute bars form one bar of
// 3, 5, 10, 15, 30, 60, 120, 180 or 240 minutes, per market group. Internal to vexomathbase
// (used by minute_convert.cpp and by the tests); nothing here is exported.
//
// A bucket is a pair of times of day written HHMM, both ends included; the longer bar is labelled
// with the end. A bucket whose start is numerically above its end runs across midnight.
//
// Tables of 3 to 30 minutes (and 60 to 180 minutes of group 8) follow one rule: within each
// session a bucket starts at the session's first minute and ends at every later minute of the
// session whose minute of the day is a multiple of the period, and at the session's last
// minute; the next bucket starts one minute later. A session's opening minute therefore always
// joins the bucket after it (09:30-09:33, 10:30-10:33, 13:00-13:03), and no bucket crosses a
// break. Groups 0/1 have one further bucket first, 09:25-09:25, for the opening auction's bar.
// The other long-period tables are written out below.
//
// The split point of an overnight table (groups 6, 7, 8) is the index of the first bucket that
// starts after midnight; the search for a bar's bucket begins there for early times.
#pragma once

#include <array>
#include <cstdint>

namespace vexo::mathbase {

struct MinuteBucket {
  int32_t start;  // HHMM, first minute of the bucket
  int32_t end;    // HHMM, last minute of the bucket (the longer bar's label)
};

struct MinuteBucketTable {
  const MinuteBucket* buckets;
  int32_t count;
  int32_t split;  // overnight groups: index of the first bucket after midnight; else 0
};

// Market groups of the tables, in the order of their rows.
enum MinuteGroup : int {
  kGroupShSz = 0,       // markets 0, 1
  kGroupZj = 1,         // market 2
  kGroupCommodity = 2,  // markets 3, 4, 5
  kGroupSy = 3,         // market 6
  kGroupSg = 4,         // market 7
  kGroupTg = 5,         // market 8
};

inline constexpr int kMinuteGroupCount = 6;
inline constexpr std::array<int32_t, 9> kMinutePeriods = {3, 5, 10, 15, 30, 60, 120, 180, 240};

// The group of a market code, or -1 when the market has no tables.
constexpr int minute_group_of_market(uint32_t market) {
  constexpr int kGroups[] = {kGroupShSz, kGroupShSz, kGroupZj, kGroupCommodity, kGroupCommodity,
                             kGroupCommodity, kGroupSy, kGroupSg, kGroupTg};
  return market < 9 ? kGroups[market] : -1;
}

namespace detail {

struct Span {
  int first;  // minute of the day
  int last;   // minute of the day; below `first` when the session runs across midnight
};

struct GroupSessions {
  Span spans[4];
  int count;
  bool auctionBucket;  // groups 0/1: the 09:25-09:25 bucket comes first
};

constexpr GroupSessions kRuleSessions[kMinuteGroupCount] = {
    {{{570, 690}, {780, 900}}, 2, true},                            // 0/1
    {{{555, 690}, {780, 915}}, 2, false},                           // 2
    {{{540, 615}, {630, 690}, {810, 900}}, 3, false},               // 3/4/5
    {{{1260, 150}, {540, 615}, {630, 690}, {810, 900}}, 4, false},  // 6
    {{{1260, 150}, {540, 690}, {810, 930}}, 3, false},              // 7
    {{{360, 240}}, 1, false},                                       // 8
};

constexpr int32_t to_hhmm(int minute) {
  minute %= 1440;
  return minute / 60 * 100 + minute % 60;
}

// Walks the rule for (group, period); calls emit(start, end) per bucket and returns the count.
template <class Emit>
constexpr int walk_rule(int group, int period, Emit emit) {
  const GroupSessions& g = kRuleSessions[group];
  int n = 0;
  if (g.auctionBucket) {
    emit(n++, 925, 925);
  }
  for (int k = 0; k < g.count; ++k) {
    const int first = g.spans[k].first;
    const int last = g.spans[k].last < first ? g.spans[k].last + 1440 : g.spans[k].last;
    int start = first;
    for (int x = first + 1; x <= last; ++x) {
      if (x % period == 0 || x == last) {
        emit(n++, to_hhmm(start), to_hhmm(x));
        start = x + 1;
      }
    }
  }
  return n;
}

constexpr int rule_count(int group, int period) {
  return walk_rule(group, period, [](int, int32_t, int32_t) {});
}

template <int Group, int Period>
constexpr auto make_rule_table() {
  std::array<MinuteBucket, rule_count(Group, Period)> table{};
  walk_rule(Group, Period,
            [&table](int i, int32_t start, int32_t end) { table[i] = MinuteBucket{start, end}; });
  return table;
}

template <std::size_t N>
constexpr int32_t split_of(const std::array<MinuteBucket, N>& table) {
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i].start < table[0].start) return static_cast<int32_t>(i);
  }
  return 0;
}

}  // namespace detail

template <int Group, int Period>
inline constexpr auto kRuleTable = detail::make_rule_table<Group, Period>();

// The long-period tables that follow no rule.
inline constexpr std::array<MinuteBucket, 5> kShSz60 = {
    {{925, 925}, {930, 1030}, {1031, 1130}, {1300, 1400}, {1401, 1500}}};
inline constexpr std::array<MinuteBucket, 3> kShSz120 = {{{925, 925}, {930, 1130}, {1300, 1500}}};
inline constexpr std::array<MinuteBucket, 3> kShSz180 = {{{925, 925}, {930, 1400}, {1401, 1500}}};
inline constexpr std::array<MinuteBucket, 2> kShSz240 = {{{925, 925}, {930, 1500}}};

inline constexpr std::array<MinuteBucket, 6> kZj60 = {
    {{915, 930}, {931, 1030}, {1031, 1130}, {1300, 1400}, {1401, 1500}, {1501, 1515}}};
inline constexpr std::array<MinuteBucket, 3> kZj120 = {{{915, 1115}, {1116, 1445}, {1446, 1515}}};
inline constexpr std::array<MinuteBucket, 2> kZj180 = {{{915, 1345}, {1346, 1515}}};
inline constexpr std::array<MinuteBucket, 2> kZj240 = {{{915, 1445}, {1446, 1515}}};

inline constexpr std::array<MinuteBucket, 4> kCommodity60 = {
    {{900, 1000}, {1001, 1100}, {1101, 1400}, {1401, 1500}}};
inline constexpr std::array<MinuteBucket, 2> kCommodity120 = {{{900, 1115}, {1116, 1500}}};
inline constexpr std::array<MinuteBucket, 2> kCommodity180 = {{{900, 1415}, {1416, 1500}}};
inline constexpr std::array<MinuteBucket, 1> kCommodity240 = {{{900, 1500}}};

inline constexpr std::array<MinuteBucket, 10> kSy60 = {
    {{2100, 2200}, {2201, 2300}, {2301, 0}, {1, 100}, {101, 200}, {201, 230}, {900, 1000},
     {1001, 1100}, {1101, 1400}, {1401, 1500}}};
inline constexpr std::array<MinuteBucket, 5> kSy120 = {
    {{2100, 2300}, {2301, 100}, {101, 230}, {900, 1115}, {1116, 1500}}};
inline constexpr std::array<MinuteBucket, 4> kSy180 = {
    {{2100, 0}, {1, 230}, {900, 1415}, {1416, 1500}}};
inline constexpr std::array<MinuteBucket, 3> kSy240 = {{{2100, 100}, {101, 230}, {900, 1500}}};

inline constexpr std::array<MinuteBucket, 11> kSg60 = {
    {{2100, 2200}, {2201, 2300}, {2301, 0}, {1, 100}, {101, 200}, {201, 230}, {900, 1000},
     {1001, 1100}, {1101, 1400}, {1401, 1500}, {1501, 1530}}};
inline constexpr std::array<MinuteBucket, 6> kSg120 = {
    {{2100, 2300}, {2301, 100}, {101, 230}, {900, 1115}, {1116, 1515}, {1516, 1530}}};
inline constexpr std::array<MinuteBucket, 4> kSg180 = {
    {{2100, 0}, {1, 230}, {900, 1415}, {1416, 1530}}};
inline constexpr std::array<MinuteBucket, 4> kSg240 = {
    {{2100, 100}, {101, 230}, {900, 1500}, {1501, 1530}}};

inline constexpr std::array<MinuteBucket, 6> kTg240 = {
    {{600, 1000}, {1001, 1400}, {1401, 1800}, {1801, 2200}, {2201, 200}, {201, 400}}};

namespace detail {

template <std::size_t N>
constexpr MinuteBucketTable table_of(const std::array<MinuteBucket, N>& table) {
  return MinuteBucketTable{table.data(), static_cast<int32_t>(N), split_of(table)};
}

template <int Group>
constexpr std::array<MinuteBucketTable, 5> rule_tables() {
  return {table_of(kRuleTable<Group, 3>), table_of(kRuleTable<Group, 5>),
          table_of(kRuleTable<Group, 10>), table_of(kRuleTable<Group, 15>),
          table_of(kRuleTable<Group, 30>)};
}

// Rows by group, columns by the index of the period in kMinutePeriods.
inline constexpr MinuteBucketTable kTables[kMinuteGroupCount][9] = {
    {rule_tables<kGroupShSz>()[0], rule_tables<kGroupShSz>()[1], rule_tables<kGroupShSz>()[2],
     rule_tables<kGroupShSz>()[3], rule_tables<kGroupShSz>()[4], table_of(kShSz60),
     table_of(kShSz120), table_of(kShSz180), table_of(kShSz240)},
    {rule_tables<kGroupZj>()[0], rule_tables<kGroupZj>()[1], rule_tables<kGroupZj>()[2],
     rule_tables<kGroupZj>()[3], rule_tables<kGroupZj>()[4], table_of(kZj60), table_of(kZj120),
     table_of(kZj180), table_of(kZj240)},
    {rule_tables<kGroupCommodity>()[0], rule_tables<kGroupCommodity>()[1],
     rule_tables<kGroupCommodity>()[2], rule_tables<kGroupCommodity>()[3],
     rule_tables<kGroupCommodity>()[4], table_of(kCommodity60), table_of(kCommodity120),
     table_of(kCommodity180), table_of(kCommodity240)},
    {rule_tables<kGroupSy>()[0], rule_tables<kGroupSy>()[1], rule_tables<kGroupSy>()[2],
     rule_tables<kGroupSy>()[3], rule_tables<kGroupSy>()[4], table_of(kSy60), table_of(kSy120),
     table_of(kSy180), table_of(kSy240)},
    {rule_tables<kGroupSg>()[0], rule_tables<kGroupSg>()[1], rule_tables<kGroupSg>()[2],
     rule_tables<kGroupSg>()[3], rule_tables<kGroupSg>()[4], table_of(kSg60), table_of(kSg120),
     table_of(kSg180), table_of(kSg240)},
    {rule_tables<kGroupTg>()[0], rule_tables<kGroupTg>()[1], rule_tables<kGroupTg>()[2],
     rule_tables<kGroupTg>()[3], rule_tables<kGroupTg>()[4], table_of(kRuleTable<kGroupTg, 60>),
     table_of(kRuleTable<kGroupTg, 120>), table_of(kRuleTable<kGroupTg, 180>),
     table_of(kTg240)},
};

}  // namespace detail

// The table of (group, period), or nullptr when the group or the period has none.
constexpr const MinuteBucketTable* minute_bucket_table(int group, uint32_t period) {
  if (group < 0 || group >= kMinuteGroupCount) return nullptr;
  for (std::size_t i = 0; i < kMinutePeriods.size(); ++i) {
    if (static_cast<uint32_t>(kMinutePeriods[i]) == period) return &detail::kTables[group][i];
  }
  return nullptr;
}

}  // namespace vexo::mathbase
