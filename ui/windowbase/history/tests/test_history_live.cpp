// Live snapshot notices of the history chart: held back until today's minute count is known
// (bounded, oldest dropped) and merged in arrival order, a view at the newest bar that follows
// each new minute, and today's daily bar from the snapshot.
#include "ui/windowbase/history/tests/answer_fixture.h"

namespace history_test {
namespace {

class LiveNotices : public AnswerTest {
 protected:
  // A snapshot at hh:mm:ss of today with the last price and the day's cumulative volume.
  static tagMARKETDATABase tick(int hh, int mm, int ss, int32_t last, int64_t volume) {
    tagMARKETDATABase s{};
    s.day_kind = 2;
    s.time = ((hh * 60 + mm) * 60 + ss) * 10;
    s.trade_date = kLastTradeDate;
    s.pre_close = 1000;
    s.open = 1000;
    s.high = std::max(last, 1000);
    s.low = std::min(last, 1000);
    s.last = last;
    s.volume = volume;
    s.amount = volume * last;
    return s;
  }

  // Stores the snapshot in the cache's ring and sends its notice as the tick pump does.
  LRESULT notify(const tagMARKETDATABase& s, uint32_t* slotOut = nullptr) {
    const uint32_t slot = quote_->cacheMktSnapshot(tagItemIndex::make(0, false, 0, false, 0, 0), s);
    if (slotOut != nullptr) *slotOut = slot;
    return SendMessageW(chart_->m_hWnd, WM_VEXO_SOCKET_ANSWER, cmd_publishmarket, slot);
  }

  // Today's minute answer without bars: today's count becomes 0.
  void empty_today() {
    chart_->m_minDateLimit = kLastTradeDate;
    deliver(cmd_period_minutedata, minute_answer(kLastTradeDate, 0, 0));
  }
};

TEST_F(LiveNotices, TicksBeforeTodaysCountAreHeldAndMergedInArrivalOrder) {
  notify(tick(9, 31, 5, 1010, 100));
  notify(tick(9, 31, 40, 1030, 300));
  notify(tick(9, 32, 10, 990, 600));
  EXPECT_EQ(chart_->m_pendingTicks.size(), 3u);
  EXPECT_EQ(chart_->m_minSrcCount, 0);
  empty_today();
  ASSERT_EQ(chart_->m_minTodayStart, 0);
  notify(tick(9, 32, 50, 1000, 700));
  EXPECT_TRUE(chart_->m_pendingTicks.empty());
  ASSERT_GE(chart_->m_minSrcCount, 2);
  // 09:31 bar: first 1010, max 1030, min 1010, last 1030; 09:32: 990 .. 1000.
  const tagMinuteDataBase& last = chart_->m_minSrc[chart_->m_minSrcCount - 1];
  EXPECT_EQ(+last.close, 1000);
  EXPECT_EQ(+last.open, 990);
  EXPECT_EQ(+last.low, 990);
  EXPECT_EQ(+last.volume, 400);
  const tagMinuteDataBase& before = chart_->m_minSrc[chart_->m_minSrcCount - 2];
  EXPECT_EQ(+before.close, 1030);
  EXPECT_EQ(+before.high, 1030);
}

TEST_F(LiveNotices, TheHeldBackListKeepsTheNewest65536) {
  notify(tick(9, 31, 0, 1001, 1));
  uint32_t slot = 0;
  notify(tick(9, 31, 30, 1002, 2), &slot);
  for (int k = 1; k < 65536; ++k) SendMessageW(chart_->m_hWnd, WM_VEXO_SOCKET_ANSWER, cmd_publishmarket, slot);
  EXPECT_EQ(chart_->m_pendingTicks.size(), vexoHistoryChart::kMaxPendingTicks);
  EXPECT_EQ(+chart_->m_pendingTicks.front().last, 1002);
}

TEST_F(LiveNotices, AViewAtTheNewestBarFollowsEachNewMinute) {
  empty_today();
  // A morning of ticks, one per minute, more than the panes show.
  chart_->m_barsFit = 20;
  int64_t volume = 0;
  for (int k = 0; k < 40; ++k) {
    const int minute = 9 * 60 + 31 + k;
    volume += 10;
    notify(tick(minute / 60, minute % 60, 0, 1000 + k, volume));
  }
  chart_->ResetData(1, 1);
  ASSERT_GT(chart_->m_showCount, chart_->m_barsFit);
  ASSERT_EQ(chart_->m_firstShown + chart_->m_visibleCount, chart_->m_showCount);
  for (int m = 0; m < 5; ++m) {
    SCOPED_TRACE(m);
    volume += 10;
    notify(tick(13, 1 + m, 0, 1100 + m, volume));
    EXPECT_EQ(chart_->m_firstShown + chart_->m_visibleCount, chart_->m_showCount);
    EXPECT_EQ(+chart_->m_minShow[chart_->m_showCount - 1].close, 1100 + m);
  }
  // A view further back stays where it is.
  chart_->m_firstShown = 3;
  chart_->ResetData(0, 1);
  volume += 10;
  notify(tick(13, 7, 0, 1200, volume));
  EXPECT_EQ(chart_->m_firstShown, 3);
}

TEST_F(LiveNotices, TodaysDailyBarIsTheLastSnapshot) {
  chart_->m_minuteMode = 0;
  chart_->m_historyState["0_600000"] = 1;
  chart_->m_daySrc[0] = bar(20241226, 990, 1000, 980, 995);
  chart_->m_daySrcCount = 1;
  for (const tagMARKETDATABase& s : {tick(9, 40, 0, 1010, 500), tick(10, 5, 0, 1040, 900)}) {
    quote_->SetMarketSnapShotByIndex(0, 0, s);
    notify(s);
    ASSERT_EQ(chart_->m_daySrcCount, 2);
    EXPECT_EQ(+chart_->m_daySrc[1].date, static_cast<uint32_t>(kLastTradeDate));
    EXPECT_EQ(+chart_->m_daySrc[1].close, +s.last);
    EXPECT_EQ(+chart_->m_daySrc[1].volume, +s.volume);
  }
}

}  // namespace
}  // namespace history_test
