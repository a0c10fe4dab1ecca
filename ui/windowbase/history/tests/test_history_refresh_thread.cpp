// A refresh asked from another thread: the chart hands it to its window's thread. Kept apart from
// the shown-series cases so that only this file runs under ThreadSanitizer.
#include <cmath>
#include <thread>

#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

class HistoryRefreshThread : public HistoryTest {};

TEST_F(HistoryRefreshThread, ARefreshFromAnotherThreadRunsOnTheWindowsThread) {
  vexoHistoryChart* chart = make();
  show_instrument(chart, instrument());
  int32_t n = 0;
  for (int32_t d : calendar_) {
    if (d < 20230101 || d >= kLastTradeDate) continue;
    const int32_t mid = 1000 + static_cast<int32_t>(150 * std::sin(n / 23.0));
    chart->m_daySrc[n] = bar(static_cast<uint32_t>(d), mid - 3, mid + 12, mid - 11, mid + 4, 1000 + n % 900);
    ++n;
  }
  chart->m_daySrcCount = n;
  chart->OnSize(1200, 800);
  chart->ResetData(1, 0);
  vexoChartBase& pane = chart->m_panes[2];
  pane.m_priceLabelCount = 0;
  std::thread other([chart] { chart->RefreshChart(2); });
  other.join();
  EXPECT_EQ(pane.m_priceLabelCount, 0);  // nothing touched off the UI thread
  vexo::testing::run_until_idle();
  EXPECT_EQ(pane.m_priceLabelCount, 5);  // RSI's fixed labels, made on the UI thread
}

}  // namespace
}  // namespace history_test
