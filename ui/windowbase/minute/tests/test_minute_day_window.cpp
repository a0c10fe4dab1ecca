// The one-day minute window: a double click in a history chart of daily bars opens it once,
// captioned with the instrument and the day, its chart filling the client and showing that day
// alone (or the live day on the last trade date), and nothing dangles when the history chart goes.
#include <gtest/gtest.h>

#include <memory>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "platform/gdi/font.h"
#include "platform/testing/testing.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/minute/dlg_min_chart.h"
#include "ui/windowbase/minute/tests/minute_session.h"
#include "ui/windowbase/modules/library_start.h"

namespace minute_test {
namespace {

class DayWindow : public MinuteSession {
 protected:
  void SetUp() override {
    MinuteSession::SetUp();
    history_ = std::make_unique<vexoHistoryChart>();
    *history_->m_stock = stock(0, 0);
    for (int k = 0; k < 4; ++k) history_->m_dayShow[k].date = static_cast<uint32_t>(kTradeDates[static_cast<size_t>(k)]);
    history_->m_showCount = 4;
    history_->m_firstShown = 1;
  }
  void TearDown() override {
    history_.reset();
    vexoCloseDayMinuteDialog();
    take_log();
    MinuteSession::TearDown();
  }

  // Double click with the cursor on shown bar `index`.
  void double_click(int32_t index) {
    history_->m_cursorIndex = index;
    EXPECT_EQ(history_->OnDayDoubleClick(), 1);
  }

  static vexoMinuteChart* day_chart() {
    HWND child = vexoDayMinuteDialog().m_hChartWnd;
    return child ? dynamic_cast<vexoMinuteChart*>(vexoModuleWnd::FromHandle(child)) : nullptr;
  }

  std::unique_ptr<vexoHistoryChart> history_;
};

TEST_F(DayWindow, DoubleClickOpensThePastDayOnceInItsOwnWindow) {
  double_click(1);  // bar 2: 20240104
  CDlgMinChart& dialog = vexoDayMinuteDialog();
  ASSERT_TRUE(dialog.m_hWnd && IsWindow(dialog.m_hWnd));
  EXPECT_TRUE(IsWindowVisible(dialog.m_hWnd));
  EXPECT_EQ(GetParent(dialog.m_hWnd), nullptr);
  const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(dialog.m_hWnd, GWL_STYLE)) & frame, frame);
  char16_t caption[64] = {};
  GetWindowTextW(dialog.m_hWnd, caption, 64);
  EXPECT_EQ(std::u16string(caption), u"N600000(600000) 2024-1-4");

  // The client is 533 x 266 dialog units; the chart fills it.
  const SIZE base = vexo::testing::shell_dlg_base_units();
  RECT client{};
  GetClientRect(dialog.m_hWnd, &client);
  const auto scaled = [](long units, long base, long divisor) { return (units * base + divisor / 2) / divisor; };
  EXPECT_EQ(client.right, scaled(533, base.cx, 4));
  EXPECT_EQ(client.bottom, scaled(266, base.cy, 8));
  vexoMinuteChart* chart = day_chart();
  ASSERT_NE(chart, nullptr);
  watched_ = dialog.m_hChartWnd;
  EXPECT_EQ(chart->m_bInDayDialog, 1);
  EXPECT_EQ(chart->m_nChartType, 0);
  pump();
  RECT child{};
  GetClientRect(dialog.m_hChartWnd, &child);
  EXPECT_EQ(child.right, client.right);
  EXPECT_EQ(child.bottom, client.bottom);

  // The chart took that day alone: a whole-day request and no tick subscription.
  EXPECT_EQ(take_log(), "req 0_600000 20240104 0\n");
  EXPECT_EQ(chart->m_nDayDate, kYesterday);
  const std::string body = minute_answer(*chart->m_pStock, kYesterday, 0, 0, sh_day(kYesterday, 253));
  vexo::note_requester(dialog.m_hChartWnd);
  EXPECT_EQ(vexo::deliver_answer(nullptr, cmd_minutedata, body.data(), static_cast<uint32_t>(body.size()), dialog.m_hChartWnd),
            vexo::AnswerFate::posted);
  pump();
  EXPECT_EQ(chart->m_nDataCount, 253);
  EXPECT_EQ(chart->m_nDays, 1);

  // A second click reuses the window; the last trade date shows the live day.
  const HWND first = dialog.m_hWnd;
  double_click(2);
  EXPECT_EQ(dialog.m_hWnd, first);
  EXPECT_EQ(day_chart(), chart);
  GetWindowTextW(dialog.m_hWnd, caption, 64);
  EXPECT_EQ(std::u16string(caption), u"N600000(600000) 2024-1-5");
  EXPECT_EQ(take_log(), "self show 0_600000 1\nsub 0 0_600000\nsub 1 0_600000\n");
}

TEST_F(DayWindow, NothingOpensOutsideChartTypeZeroOrWithoutABar) {
  history_->m_chartType = 2;
  double_click(1);
  EXPECT_EQ(vexoDayMinuteDialog().m_hWnd, nullptr);
  history_->m_chartType = 0;
  double_click(-1);
  double_click(3);  // bar 4 is past the shown bars
  EXPECT_EQ(vexoDayMinuteDialog().m_hWnd, nullptr);
}

TEST_F(DayWindow, HistoryChartGoneRightAfterTheClick) {
  double_click(0);
  watched_ = vexoDayMinuteDialog().m_hChartWnd;
  history_.reset();  // the record travels as the chart's own copy
  pump();
  EXPECT_EQ(take_log(), "req 0_600000 20240103 0\n");
  EXPECT_EQ(vexoMinuteChart::KeyOf(*day_chart()->m_pStock), "0_600000");
  // The library's shared objects go at its exit, the one-day window with its chart among them.
  vexoui_ExitInstance();
  pump();
  EXPECT_EQ(vexoDayMinuteDialog().m_hWnd, nullptr);
}

// The window closed before its chart took the day posted to it: the pool copy goes back.
TEST_F(DayWindow, ClosingBeforeTheChartTakesTheDayReturnsItsCopy) {
  const int64_t blocks = vexo_memory_blocks_in_use();
  double_click(1);
  ASSERT_NE(day_chart(), nullptr);
  vexoCloseDayMinuteDialog();
  vexo::testing::run_until_idle();
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
}

}  // namespace
}  // namespace minute_test
