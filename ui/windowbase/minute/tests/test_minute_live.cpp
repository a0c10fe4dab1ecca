// Live ticks: held back until today's bars are in, then merged in arrival order; each tick
// grows the last minute bar and a new minute starts a new one.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {
namespace {

tagMARKETDATABase tick_at(int hour, int minute, int second, int32_t last, int64_t volume) {
  tagMARKETDATABase t;
  std::memset(&t, 0, sizeof t);
  t.day_kind = 2;
  t.time = ((hour * 60 + minute) * 60 + second) * 10;
  t.pre_close = 1000;
  t.open = 1000;
  t.high = t.low = last;
  t.last = last;
  t.volume = volume;
  t.amount = volume * last;
  t.trade_date = kToday;
  t.market = 0;
  return t;
}

// The last `count` filled slots of a day buffer, oldest first.
std::vector<tagMinuteDataBase> last_bars(const tagMinuteDataBase* day, size_t count) {
  std::vector<tagMinuteDataBase> out;
  for (int s = 1439; s >= 0 && out.size() < count; --s) {
    if (day[s].trade_date != 0) out.insert(out.begin(), day[s]);
  }
  return out;
}

using Live = MinuteTest;

TEST_F(Live, TicksHeldBackUntilTodayIsInAreMergedInArrivalOrder) {
  show(stock(0, 0));
  const tagStockBaseIndex s = *chart_->m_pStock;
  const std::vector<tagMARKETDATABase> ticks = {
      tick_at(9, 39, 5, 1010, 5000), tick_at(9, 39, 30, 1025, 5600), tick_at(9, 39, 50, 1004, 5900),
      tick_at(9, 40, 10, 1012, 6300), tick_at(9, 40, 40, 1001, 6400)};

  chart_->MergeLiveTick(s, ticks[0]);
  EXPECT_EQ(drain_requests().size(), 1u);  // the first tick asks for today
  chart_->MergeLiveTick(s, ticks[1]);
  chart_->MergeLiveTick(s, ticks[2]);
  EXPECT_EQ(chart_->m_mapPendingTicks["0_600000"].size(), 3u);
  EXPECT_EQ(drain_requests().size(), 0u);  // held ticks ask nothing more

  // Today's bars up to 09:38 arrive; the next tick merges the held ones first, then itself.
  std::vector<tagMinuteDataBase> morning = sh_day(kToday, 20);
  for (tagMinuteDataBase& b : morning) b.total_volume = 4000, b.total_amount = 4000000;
  answer(cmd_minutedata, minute_answer(s, kToday, 0, 1, morning));
  chart_->MergeLiveTick(s, ticks[3]);
  EXPECT_TRUE(chart_->m_mapPendingTicks["0_600000"].empty());
  const tagMinuteDataBase* day = chart_->m_mapDayData["0_600000"][kToday];
  std::vector<tagMinuteDataBase> bars = last_bars(day, 2);
  ASSERT_EQ(bars.size(), 2u);
  // The 09:39 minute: first 1010, high 1025, low 1004, last 1004.
  EXPECT_EQ(+bars[0].open, 1010);
  EXPECT_EQ(+bars[0].high, 1025);
  EXPECT_EQ(+bars[0].low, 1004);
  EXPECT_EQ(+bars[0].close, 1004);
  // The 09:40 minute started with the fourth tick.
  EXPECT_EQ(+bars[1].close, 1012);
  EXPECT_EQ(+bars[1].volume, 6300 - 5900);

  chart_->MergeLiveTick(s, ticks[4]);
  bars = last_bars(day, 2);
  EXPECT_EQ(+bars[1].open, 1012);
  EXPECT_EQ(+bars[1].low, 1001);
  EXPECT_EQ(+bars[1].close, 1001);
  EXPECT_EQ(+bars[1].volume, 6400 - 5900);
  EXPECT_DOUBLE_EQ(chart_->m_pPricePane->m_lineValues[1][chart_->m_nDataCount - 1], 1001);
}

TEST_F(Live, HeldTicksAreBoundedOldestFirst) {
  show(stock(0, 0));
  const tagStockBaseIndex s = *chart_->m_pStock;
  for (size_t k = 0; k < vexo::minute::kMaxPendingTicks + 2; ++k) {
    chart_->MergeLiveTick(s, tick_at(9, 31, 0, 1000 + static_cast<int32_t>(k % 100), static_cast<int64_t>(k)));
  }
  const std::list<tagMARKETDATABase>& held = chart_->m_mapPendingTicks["0_600000"];
  EXPECT_EQ(held.size(), vexo::minute::kMaxPendingTicks);
  EXPECT_EQ(+held.front().volume, 2);
}

}  // namespace
}  // namespace minute_test

namespace minute_test {
namespace {

class TickRoad : public MinuteTest {
 protected:
  // Stores a snapshot in the ring as the tick applier does; its slot.
  uint32_t ring(uint32_t market, uint32_t position, const tagMARKETDATABase& snapshot) {
    return quote_->cacheMktSnapshot(tagItemIndex::make(1, false, 0, true, market, position), snapshot);
  }
  void tick(uint32_t slot) {
    PostMessageW(chart_wnd_, WM_VEXO_SOCKET_ANSWER, cmd_publishmarket, slot);
    vexo::testing::run_until_idle();
  }
};

TEST_F(TickRoad, TicksOfSlotsTheRingDoesNotHoldOrOfNoInstrumentAreIgnored) {
  show(stock(0, 0));
  tagMARKETDATABase snapshot{};
  snapshot.day_kind = 2;
  snapshot.time = (9 * 3600 + 40 * 60) * 10;
  snapshot.last = 1001;
  snapshot.trade_date = kToday;
  const uint32_t stray = ring(0, 9, snapshot);  // position 9 of SH holds no instrument
  for (uint32_t slot : {70000u, stray + 5, stray}) {
    SCOPED_TRACE(slot);
    tick(slot);
    EXPECT_TRUE(drain_requests().empty());
    EXPECT_TRUE(chart_->m_mapPendingTicks.empty());
  }
  // The shown instrument's tick starts today's load and waits for it.
  tick(ring(0, 0, snapshot));
  EXPECT_EQ(drain_requests().size(), 1u);
  EXPECT_EQ(chart_->m_mapPendingTicks["0_600000"].size(), 1u);
}

TEST_F(TickRoad, TickWhileHiddenDropsTheDataAndShowingReloads) {
  show(stock(0, 0));
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  ASSERT_EQ(chart_->m_mapDayData.count("0_600000"), 1u);
  ShowWindow(chart_wnd_, SW_HIDE);
  tick(ring(0, 0, tagMARKETDATABase{}));
  EXPECT_EQ(chart_->m_bReshowOnShow, 1);
  EXPECT_EQ(chart_->m_mapDayData.count("0_600000"), 0u);
}

}  // namespace
}  // namespace minute_test
