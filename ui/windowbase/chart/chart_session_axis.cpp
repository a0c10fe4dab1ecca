// The session labels of the time axis for the markets 0 to 8 (LoadSessionAxis).
#include <cstring>

#include "ui/windowbase/chart/chart_base.h"

namespace {

// `index` is a position on the axis, not a clock time: breaks in trading take almost no room. In
// the first table 10:30 and 13:00 are 150 minutes apart, but their indexes 71 and 132 differ by
// 61.
struct SessionLabel {
  const char16_t* text;
  int32_t index;
};

constexpr SessionLabel kStockSessions[] = {{u"9:15", 0},   {u"9:30", 11},  {u"10:30", 71},
                                           {u"13:00", 132}, {u"14:00", 192}, {u"15:00", 252}};
// The first label need not stand at index 0; here 9:30 is at 15, leaving room for earlier bars.
constexpr SessionLabel kFinancialFutures[] = {{u"9:30", 15},   {u"10:00", 45},  {u"11:00", 105},
                                              {u"13:00", 136}, {u"14:00", 196}, {u"15:00", 256}};
constexpr SessionLabel kCommodityFutures[] = {{u"9:00", 0},    {u"10:00", 60},  {u"11:00", 106},
                                              {u"13:30", 137}, {u"14:00", 167}, {u"15:00", 227}};
// The axis runs on past midnight, so the clock restarts while the index keeps rising: 02:00 is at
// 300 and 9:00 follows at 331.
constexpr SessionLabel kNightSY[] = {{u"21:00", 0},   {u"22:00", 60},  {u"23:00", 120}, {u"00:00", 180},
                                     {u"01:00", 240}, {u"02:00", 300}, {u"9:00", 331},  {u"10:30", 407},
                                     {u"13:30", 468}, {u"14:30", 528}, {u"15:00", 558}};
// Matches the previous table up to 9:00; from 10:30 on the positions differ, 421 here against 407.
constexpr SessionLabel kNightSG[] = {{u"21:00", 0},   {u"22:00", 60},  {u"23:00", 120}, {u"00:00", 180},
                                     {u"01:00", 240}, {u"02:00", 300}, {u"9:00", 331},  {u"10:30", 421},
                                     {u"13:30", 482}, {u"14:30", 542}, {u"15:30", 602}};
// An axis without gaps: each two-hour step is 120 positions, across midnight too.
constexpr SessionLabel kDayTG[] = {{u"6:00", 0},     {u"8:00", 120},   {u"10:00", 240},  {u"12:00", 360},
                                   {u"14:00", 480},  {u"16:00", 600},  {u"18:00", 720},  {u"20:00", 840},
                                   {u"22:00", 960},  {u"00:00", 1080}, {u"02:00", 1200}, {u"04:00", 1320}};

struct SessionTable {
  const SessionLabel* labels;
  int count;
};

// The count is deduced from the array, so adding or removing a label needs no second edit. A table
// must still fit in m_timeLabels, because LoadSessionAxis does not check that.
template <int N>
constexpr SessionTable table(const SessionLabel (&labels)[N]) {
  return {labels, N};
}

// Markets by enMarketID: 0 SH, 1 SZ, 2 ZJ, 3 SQ, 4 DL, 5 ZZ, 6 SY, 7 SG, 8 TG.
constexpr SessionTable kMarkets[] = {table(kStockSessions),    table(kStockSessions),    table(kFinancialFutures),
                                     table(kCommodityFutures), table(kCommodityFutures), table(kCommodityFutures),
                                     table(kNightSY),          table(kNightSG),          table(kDayTG)};

}  // namespace

// Replaces all labels at once. An unknown market leaves the table empty, since the clearing comes
// before the range check.
void vexoChartBase::LoadSessionAxis(int market, COLORREF color) {
  std::memset(m_timeLabels, 0, sizeof m_timeLabels);
  m_timeLabelCount = 0;
  if (market < 0 || market >= static_cast<int>(std::size(kMarkets))) return;
  const SessionTable& t = kMarkets[market];
  for (int i = 0; i < t.count; ++i) {
    tagTimeLabel& label = m_timeLabels[i];
    label.index = t.labels[i].index;
    label.color = color;
    // Copies the characters without a terminator; the zeros from the memset above end the text, so
    // that clearing must stay.
    std::char_traits<char16_t>::copy(label.text, t.labels[i].text, std::char_traits<char16_t>::length(t.labels[i].text));
  }
  m_timeLabelCount = t.count;
}
