// The chart view inside the main frame: the panel strip, the kind an instrument is shown in, the
// history timer, and the module factory.
#include <gtest/gtest.h>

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
