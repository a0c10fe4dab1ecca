// The chart view inside the main frame: the panel strip, the kind an instrument is shown in, the
// history timer, and the module factory.
#include <gtest/gtest.h>

#include "link/socketcomm/request_queue.h"
#include "platform/user/paint.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "terminal/shell/tests/window_fixture.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/minute/minute_chart.h"

namespace window_test {
namespace {

RECT child_rect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  POINT origin{r.left, r.top};
  ScreenToClient(GetParent(child), &origin);
  return {origin.x, origin.y, origin.x + (r.right - r.left), origin.y + (r.bottom - r.top)};
}

TEST_F(WindowTest, TheDetailPanelKeepsItsStripWhateverTheWidth) {
  CVexoHQView* view = frame->HQView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->m_hDetailPanel, nullptr);
  EXPECT_EQ(control_id(view->m_hDetailPanel), 1002);
  struct Case {
    int width;
    int chart_width;
  };
  for (const Case& c : {Case{1000, 725}, Case{275, 0}, Case{200, 0}}) {
    ::MoveWindow(view->GetSafeHwnd(), 0, 0, c.width, 300, TRUE);
    const RECT panel = child_rect(view->m_hDetailPanel);
    EXPECT_EQ(panel.right - panel.left, 275) << c.width;
    EXPECT_EQ(panel.left, c.width - 275) << c.width;
    const RECT chart = child_rect(view->m_hMinuteChart);
    EXPECT_EQ(chart.right - chart.left, c.chart_width) << c.width;
  }
}

TEST_F(WindowTest, TheViewShowsAnInstrumentInTheKindAskedOrTheCurrentOne) {
  CVexoHQView* view = frame->HQView();
  ASSERT_NE(view, nullptr);
  tagStockBaseIndex chosen = instrument(0, "600000", 1, 1000);
  struct Case {
    LPARAM kind;
    int32_t shown;
  };
  for (const Case& c : {Case{2, 2}, Case{0, 2}, Case{1, 1}, Case{0, 1}}) {
    SendMessageW(view->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&chosen), c.kind);
    EXPECT_EQ(view->m_nViewKind, c.shown) << c.kind;
    EXPECT_EQ(IsWindowVisible(view->m_hMinuteChart) != 0, c.shown == 1) << c.kind;
    EXPECT_EQ(IsWindowVisible(view->m_hHistoryChart) != 0, c.shown == 2) << c.kind;
  }
  // The view keeps its own copy: the sender's record may change after the post.
  vexo::set_text_field(chosen.code, "999999");
  EXPECT_EQ(std::string(vexo::text_field(view->m_instrument.code)), "600000");
}

TEST_F(WindowTest, SwitchingToTheHistoryChartStartsItsTimerAgain) {
  CVexoHQView* view = frame->HQView();
  ASSERT_NE(view, nullptr);
  tagStockBaseIndex chosen = instrument(0, "600000", 1, 1000);
  SendMessageW(view->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&chosen), 2);
  EXPECT_TRUE(view->m_timerRunning);
  KillTimer(view->GetSafeHwnd(), CVexoHQView::kHistoryTimer);
  view->m_timerRunning = false;
  SendMessageW(view->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&chosen), 1);
  EXPECT_FALSE(view->m_timerRunning);
  SendMessageW(view->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&chosen), 2);
  EXPECT_TRUE(view->m_timerRunning);
}

// The daily answers can come in before the view's own paint after the switch (a busy thread
// paints last): the K-line chart then draws its panes at once and validates them, and the view's
// background, erased afterwards over the place the minute chart left, must not cover them.
TEST_F(WindowTest, TheKLineChartDrawnBeforeTheViewPaintsStaysOnTheScreen) {
  CVexoHQView* view = frame->HQView();
  ASSERT_NE(view, nullptr);
  auto* history = dynamic_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(view->m_hHistoryChart));
  ASSERT_NE(history, nullptr);
  vexo::testing::run_until_idle();
  tagStockBaseIndex chosen = instrument(0, "600000", 1, 1000);
  SendMessageW(view->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&chosen), 2);
  ASSERT_TRUE(IsWindowVisible(view->m_hHistoryChart));
  history->DrawAllChart(0);
  vexo::testing::run_until_idle();
  const vexo::display::Picture drawn = vexo::testing::window_image(frame->GetSafeHwnd());
  // The same chart painted whole from its own WM_PAINT.
  InvalidateRect(view->m_hHistoryChart, nullptr, TRUE);
  for (vexoChartBase& pane : history->m_panes) {
    if (pane.GetSafeHwnd() != nullptr) InvalidateRect(pane.GetSafeHwnd(), nullptr, TRUE);
  }
  vexo::testing::run_until_idle();
  const vexo::display::Picture painted = vexo::testing::window_image(frame->GetSafeHwnd());
  ASSERT_EQ(drawn.width, painted.width);
  ASSERT_GT(drawn.width, 0);
  RECT chart{};
  GetWindowRect(view->m_hHistoryChart, &chart);
  RECT frame_box{};
  GetWindowRect(frame->GetSafeHwnd(), &frame_box);
  ASSERT_GT(chart.right - chart.left, 100);
  int differing = 0;
  for (int y = chart.top; y < chart.bottom; y += 7) {
    for (int x = chart.left; x < chart.right; x += 7) {
      const int fx = x - frame_box.left;
      const int fy = y - frame_box.top;
      if (drawn.at(fx, fy) != painted.at(fx, fy)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "the chart's pixels were covered after it drew";
}

class ViewClockTest : public WindowTest {
  bool VirtualTime() override { return true; }
};

// The daily history requests queued for the link since the last call (the rest is dropped).
int daily_requests_queued() {
  int daily = 0;
  while (vexo::RequestNode* node = vexo::request_pop_front()) {
    if (node->command == cmd_historydata) ++daily;
    vexo::release_request(node);
  }
  return daily;
}

// The switch to the K-line chart loads the instrument's daily history at once; the view's
// timer then asks the chart for its deferred load, which must not ask the server again. Back to
// the minute chart and over again (the show type's redisplay, kind 0, included) the same.
TEST_F(ViewClockTest, TheSwitchToTheHistoryChartAsksForTheDailyHistoryOnce) {
  CVexoHQView* view = frame->HQView();
  ASSERT_NE(view, nullptr);
  auto* history = dynamic_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(view->m_hHistoryChart));
  ASSERT_NE(history, nullptr);
  history->m_minuteMode = 0;
  daily_requests_queued();
  tagStockBaseIndex chosen = instrument(0, "600000", 1, 1000);
  struct Step {
    const char* code;
    LPARAM kind;
    int daily;  // daily requests the step queues
  };
  for (const Step& step : {Step{"600000", 2, 1}, Step{"600000", 1, 0}, Step{"000001", 2, 1}, Step{"000001", 0, 1}}) {
    chosen = instrument(0, step.code, step.code[0] == '6' ? 1 : 0, 1000);
    PostMessageW(view->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&chosen), step.kind);
    // Past the hundred ticks after which the view stops asking.
    for (int i = 0; i < 120; ++i) vexo::testing::advance_and_run(clock_->clock(), 30);
    EXPECT_FALSE(view->m_timerRunning) << step.code << " " << step.kind;
    EXPECT_EQ(daily_requests_queued(), step.daily) << step.code << " " << step.kind;
  }
}

TEST(ModuleClasses, TheFactoryMakesTheChartsByNameWhateverTheCase) {
  struct Case {
    const char16_t* name;
    bool minute;
    bool history;
  };
  for (const Case& c : {Case{u"@MinuteChart", true, false}, Case{u"@minutechart", true, false},
                        Case{u"@HISTORYCHART", false, true}, Case{u"@Other", false, false}}) {
    vexoModuleWnd* module = CreateModuleWindow(c.name);
    EXPECT_EQ(dynamic_cast<vexoMinuteChart*>(module) != nullptr, c.minute) << skin_fixture::utf8(c.name);
    EXPECT_EQ(dynamic_cast<vexoHistoryChart*>(module) != nullptr, c.history) << skin_fixture::utf8(c.name);
    delete module;
  }
  EXPECT_EQ(std::u16string(_moduleClassTable[0].name), u"@MinuteChart");
  EXPECT_EQ(std::u16string(_moduleClassTable[1].name), u"@HistoryChart");
  EXPECT_EQ(std::u16string(_moduleClassTable[2].name), u"@VEXOBASICLIST");
}

}  // namespace
}  // namespace window_test
