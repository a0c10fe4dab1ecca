// The history chart's pane notifications and keys as scripted sessions against a chart of 500
// daily bars: each step sends one notification and compares the posts to the host and to the
// chart and the view fields the step leaves.
#include <cmath>

#include "platform/testing/testing.h"
#include "shared/messages.h"
#include "ui/windowbase/history/tests/history_fixture.h"
#include "ui/windowbase/minute/dlg_min_chart.h"

namespace history_test {
namespace {

constexpr UINT kControl = 0x11;

class InputSession : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make(1200, 800);
    show_instrument(chart_, instrument());
    load(500);
  }

  void load(int32_t count) {
    int32_t i = 0;
    for (int32_t d : calendar_) {
      if (i >= count) break;
      if (d < 20150101) continue;
      const int32_t mid = 1000 + i / 4 + static_cast<int32_t>(150 * std::sin(i / 23.0));
      chart_->m_daySrc[i] = bar(static_cast<uint32_t>(d), mid - 3, mid + 12, mid - 11, mid + 4, 1000 + i);
      ++i;
    }
    chart_->m_daySrcCount = i;
    chart_->m_firstShown = -1;
    chart_->OnSize(1200, 800);
    chart_->ResetData(1, 1);
    vexo::testing::run_until_idle();
    drain();
  }

  HWND pane(int i) const { return chart_->m_panes[i].GetSafeHwnd(); }

  LRESULT send(UINT msg, WPARAM wParam, LPARAM lParam = 0) { return SendMessageW(chart_->m_hWnd, msg, wParam, lParam); }
  LRESULT key(WPARAM vk) { return send(WM_VEXO_CHILD_KEYDOWN, vk, 0); }
  // A pane's mouse notice as the pane sends it: its last mouse point, then the packed point.
  LRESULT mouse(UINT msg, int i, int x, int y) {
    chart_->m_panes[i].m_mousePoint = POINT{x, y};
    const LPARAM packed = static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                                              static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    return send(msg, reinterpret_cast<WPARAM>(pane(i)), packed);
  }

  // The posts since the last call: "host <reason>" for each request to show an instrument and
  // "self <message> <wParam>" for the chart's own.
  std::string drain() {
    std::string log;
    MSG msg;
    while (PeekMessageW(&msg, host_, WM_USER, 0xFFFF, PM_REMOVE)) {
      if (msg.message == WM_VEXO_SHOW_INSTRUMENT) {
        EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(chart_->m_stock));
        log += "host " + std::to_string(msg.lParam) + "; ";
      } else {
        log += "host ?" + std::to_string(msg.message) + "; ";
      }
    }
    while (PeekMessageW(&msg, chart_->m_hWnd, WM_USER, 0xFFFF, PM_REMOVE)) {
      char line[64];
      std::snprintf(line, sizeof line, "self %#x %lld; ", msg.message, static_cast<long long>(msg.wParam));
      log += line;
    }
    return log;
  }

  std::string view() const {
    char text[160];
    std::snprintf(text, sizeof text, "first=%d cursor=%d zoom=%d mode=%d key=%d drag=%d", chart_->m_firstShown,
                  chart_->m_cursorIndex, chart_->m_zoomLevel, chart_->m_cursorMode, chart_->m_keyCursor,
                  chart_->m_dragging);
    return text;
  }

  // The x of the centre of drawn bar i in pane 0.
  int bar_x(int i) const {
    const vexoChartBase& p = chart_->m_panes[0];
    return static_cast<int>(p.m_marginLeft + p.m_barSpacing + p.m_barWidth / 2 + i * (p.m_barWidth + p.m_barSpacing));
  }

  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(InputSession, BarClampTruncatesTowardZeroAndStaysInsideTheSeries) {
  struct Case {
    int32_t bars;
    double in;
    double out;
  };
  for (const Case& c : {Case{500, -0.5, -0.5}, Case{500, -1.5, 0.0}, Case{500, 499.7, 499.7}, Case{500, 500.2, 499.0},
                        Case{0, 0.0, -1.0}, Case{0, 3.0, -1.0}}) {
    SCOPED_TRACE(std::to_string(c.bars) + " " + std::to_string(c.in));
    chart_->m_showCount = c.bars;
    double position = c.in;
    send(WM_VEXO_PANE_CLAMP_BAR, reinterpret_cast<WPARAM>(&position), 0);
    EXPECT_EQ(position, c.out);
  }
}

TEST_F(InputSession, StartAnchorsTheNewestBars) {
  EXPECT_EQ(chart_->m_showCount, 500);
  ASSERT_GT(chart_->m_barsFit, 50);
  ASSERT_LT(chart_->m_barsFit, 500);
  EXPECT_EQ(chart_->m_firstShown, 500 - chart_->m_barsFit);
  EXPECT_EQ(chart_->m_visibleCount, chart_->m_barsFit);
}

TEST_F(InputSession, DraggingPansOnlyOverTheMainPaneAndByWholeBars) {
  const int32_t first = chart_->m_firstShown;
  const vexoChartBase& main = chart_->m_panes[0];
  const double slot = main.m_barWidth + main.m_barSpacing;
  mouse(WM_VEXO_CHILD_MOUSEMOVE, 0, bar_x(40), 100);
  ASSERT_EQ(chart_->m_cursorIndex, 40);
  mouse(WM_VEXO_CHILD_LBUTTONDOWN, 1, bar_x(40), 50);
  EXPECT_EQ(view(), "first=" + std::to_string(first) + " cursor=40 zoom=15 mode=1 key=0 drag=1");
  EXPECT_EQ(GetCapture(), pane(0));
  EXPECT_EQ(chart_->m_activePane, 1);
  EXPECT_EQ(chart_->m_rangeFirst, 40);
  EXPECT_EQ(chart_->m_rangeLast, 40);
  // Over another pane: the cross-hair moves, the view stays.
  mouse(WM_VEXO_CHILD_MOUSEMOVE, 1, bar_x(30), 50);
  EXPECT_EQ(chart_->m_firstShown, first);
  EXPECT_EQ(chart_->m_cursorIndex, 30);
  // Less than one bar: nothing.
  mouse(WM_VEXO_CHILD_MOUSEMOVE, 0, bar_x(40) - static_cast<int>(slot / 2), 100);
  EXPECT_EQ(chart_->m_firstShown, first);
  // Ten bars to the right move the view ten bars back.
  mouse(WM_VEXO_CHILD_MOUSEMOVE, 0, static_cast<int>(bar_x(40) + 10 * slot) + 1, 100);
  EXPECT_EQ(chart_->m_firstShown, first - 10);
  // Past the pane's left edge under capture (a negative x): the view stays as it was.
  mouse(WM_VEXO_CHILD_MOUSEMOVE, 0, -30, 100);
  EXPECT_EQ(chart_->m_firstShown, first - 10);
  mouse(WM_VEXO_CHILD_LBUTTONUP, 0, -30, 100);
  EXPECT_EQ(chart_->m_dragging, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(drain(), "");
}

TEST_F(InputSession, DraggingBackToTheFirstBarRebuildsOnEveryMove) {
  chart_->m_firstShown = 3;
  chart_->ResetData(0, 1);
  mouse(WM_VEXO_CHILD_MOUSEMOVE, 0, bar_x(5), 100);
  mouse(WM_VEXO_CHILD_LBUTTONDOWN, 0, bar_x(5), 100);
  const vexoChartBase& main = chart_->m_panes[0];
  const double slot = main.m_barWidth + main.m_barSpacing;
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    // The rebuild fills the pane's bars again: empty them to see it.
    chart_->m_panes[0]._numData = 0;
    mouse(WM_VEXO_CHILD_MOUSEMOVE, 0, static_cast<int>(bar_x(5) + 20 * slot), 100);
    EXPECT_EQ(chart_->m_firstShown, 0);
    EXPECT_GT(chart_->m_panes[0]._numData, 0);
  }
}

TEST_F(InputSession, TrackingNeverPutsTheCursorPastTheDrawnBars) {
  // The window at the newest bars holds fewer bars than fit when scrolled to the end.
  chart_->m_firstShown = 500 - 20;
  chart_->ResetData(0, 1);
  ASSERT_EQ(chart_->m_visibleCount, 20);
  mouse(WM_VEXO_CHILD_MOUSEMOVE, 0, bar_x(60), 100);
  EXPECT_EQ(chart_->m_cursorIndex, 19);
  // The time box reads the bar under the cursor: the newest one.
  const auto d = static_cast<int32_t>(chart_->m_dayShow[499].date);
  char text[16];
  std::snprintf(text, sizeof text, "%d-%02d-%02d", d / 10000, d % 10000 / 100, d % 100);
  EXPECT_EQ(chart_->TimeBoxText(), wb_test::u16(text));
}

TEST_F(InputSession, WheelPostsOneZoomKeyPerNotice) {
  send(WM_VEXO_CHILD_MOUSEWHEEL, static_cast<WPARAM>(120));
  send(WM_VEXO_CHILD_MOUSEWHEEL, static_cast<WPARAM>(static_cast<intptr_t>(-240)));
  send(WM_VEXO_CHILD_MOUSEWHEEL, 0);
  EXPECT_EQ(drain(), "self 0x9d10 38; self 0x9d10 40; ");
}

TEST_F(InputSession, ZoomRecentresOnTheCursorBarAndUndoesImpossibleSteps) {
  chart_->m_cursorIndex = 40;
  const int32_t absolute = chart_->m_firstShown + 40;
  key(0x26);
  EXPECT_EQ(chart_->m_zoomLevel, 14);
  EXPECT_EQ(chart_->m_firstShown + chart_->m_cursorIndex, absolute);
  EXPECT_EQ(chart_->m_firstShown, absolute - chart_->m_barsFit / 2);
  key(0x28);
  EXPECT_EQ(chart_->m_zoomLevel, 15);
  EXPECT_EQ(chart_->m_firstShown + chart_->m_cursorIndex, absolute);

  // The series would fill less than a third of the pane from the first bar: undone.
  chart_->m_firstShown = 0;
  chart_->m_cursorIndex = 0;
  int level = 15;
  while (chart_->m_panes[0].SetZoomLevel(chart_->m_width, level + 1) / 3 <= 500) ++level;
  chart_->m_panes[0].SetZoomLevel(chart_->m_width, level);
  chart_->m_zoomLevel = level;
  key(0x28);
  EXPECT_EQ(chart_->m_zoomLevel, level);
  EXPECT_EQ(chart_->m_barsFit, chart_->m_panes[0].SetZoomLevel(chart_->m_width, level));
  // Not at the first bar the same step is taken.
  chart_->m_firstShown = 1;
  key(0x28);
  EXPECT_EQ(chart_->m_zoomLevel, level + 1);

  // More than 5,000 bars would fit: undone, whatever the series.
  load(9000 - 1);
  int wide = 15;
  while (chart_->m_panes[0].SetZoomLevel(chart_->m_width, wide + 1) <= 5000 && wide + 1 < 45) ++wide;
  ASSERT_GT(chart_->m_panes[0].SetZoomLevel(chart_->m_width, wide + 1), 5000);
  chart_->m_zoomLevel = wide;
  chart_->m_panes[0].SetZoomLevel(chart_->m_width, wide);
  key(0x28);
  EXPECT_EQ(chart_->m_zoomLevel, wide);
  EXPECT_EQ(drain(), "");
}

TEST_F(InputSession, CursorKeys) {
  const int32_t fit = chart_->m_barsFit;
  const std::string first = "first=" + std::to_string(500 - fit);
  struct Step {
    std::vector<UINT> keys;
    int32_t cursorBefore;
    std::string expected;
  };
  const Step steps[] = {
      {{0x25}, -1, first + " cursor=" + std::to_string(fit - 1) + " zoom=15 mode=1 key=1 drag=0"},
      {{0x27}, -1, first + " cursor=1 zoom=15 mode=1 key=1 drag=0"},
      {{0x27}, fit - 1, first + " cursor=" + std::to_string(fit - 1) + " zoom=15 mode=1 key=1 drag=0"},
      {{0x25}, 7, first + " cursor=6 zoom=15 mode=1 key=1 drag=0"},
      {{0x24}, 7, first + " cursor=0 zoom=15 mode=0 key=0 drag=0"},
      {{0x23}, 7, first + " cursor=" + std::to_string(fit - 1) + " zoom=15 mode=0 key=0 drag=0"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.expected);
    chart_->m_firstShown = 500 - fit;
    chart_->m_cursorIndex = s.cursorBefore;
    chart_->m_cursorMode = 0;
    chart_->m_keyCursor = 0;
    for (UINT k : s.keys) key(k);
    EXPECT_EQ(view(), s.expected);
  }
  EXPECT_EQ(drain(), "");
}

TEST_F(InputSession, ControlStepsTenBars) {
  vexo::testing::inject_key_down(kControl);
  vexo::testing::run_until_idle();
  // At 5 from the first bar: neither scroll nor move.
  chart_->m_firstShown = 0;
  chart_->ResetData(0, 1);
  chart_->m_cursorIndex = 5;
  key(0x25);
  EXPECT_EQ(view(), "first=0 cursor=5 zoom=15 mode=1 key=1 drag=0");
  // Further in, the view scrolls back by ten and the cursor stays.
  chart_->m_firstShown = 100;
  chart_->ResetData(0, 1);
  key(0x25);
  EXPECT_EQ(view(), "first=90 cursor=5 zoom=15 mode=1 key=1 drag=0");
  key(0x27);
  EXPECT_EQ(view(), "first=90 cursor=15 zoom=15 mode=1 key=1 drag=0");
  // Control+Home: the first bar of the series.
  key(0x24);
  EXPECT_EQ(view(), "first=0 cursor=0 zoom=15 mode=1 key=1 drag=0");
  // Control+End: the newest bars.
  key(0x23);
  EXPECT_EQ(chart_->m_firstShown, 500 - chart_->m_barsFit);
  EXPECT_EQ(chart_->m_cursorIndex, chart_->m_barsFit - 1);
  vexo::testing::inject_key_up(kControl);
  vexo::testing::run_until_idle();
}

TEST_F(InputSession, RightOnAOneBarSeriesStaysOnIt) {
  load(1);
  ASSERT_EQ(chart_->m_showCount, 1);
  ASSERT_EQ(chart_->m_firstShown, 0);
  // No cursor bar: the only bar, never a second one.
  chart_->m_cursorIndex = -1;
  key(0x27);
  EXPECT_EQ(chart_->m_cursorIndex, 0);
  key(0x27);
  EXPECT_EQ(chart_->m_cursorIndex, 0);
}

TEST_F(InputSession, EscapeHidesTheCrossHairThenLeavesAndStrategyModeKeepsTheChart) {
  chart_->m_cursorMode = 1;
  key(0x1B);
  EXPECT_EQ(chart_->m_cursorMode, 0);
  EXPECT_EQ(drain(), "");
  key(0x1B);
  EXPECT_EQ(drain(), "host 1; ");
  struct Case {
    UINT key;
    std::string free;
  };
  for (const Case& c : {Case{0x1B, "host 1; "}, Case{0x08, "host 1; "}, Case{0x0D, "host 1; "}, Case{0x21, "host 22; "},
                        Case{0x22, "host 23; "}}) {
    SCOPED_TRACE(c.key);
    chart_->m_strategyMode = 0;
    send(WM_VEXO_FORWARD_KEYDOWN, c.key, 0);
    EXPECT_EQ(drain(), c.free);
    chart_->m_strategyMode = 1;
    key(c.key);
    EXPECT_EQ(drain(), "");
  }
}

TEST_F(InputSession, SelectionNotices) {
  send(WM_VEXO_PANE_LINE2_HOVER, reinterpret_cast<WPARAM>(pane(0)), 1);
  EXPECT_EQ(chart_->m_overlaySelected, 2);
  send(WM_VEXO_PANE_LINE2_HOVER, reinterpret_cast<WPARAM>(pane(0)), -1);
  EXPECT_EQ(chart_->m_overlaySelected, 0);
  send(WM_VEXO_PANE_TOOL_SELECTED, 3);
  EXPECT_EQ(chart_->m_selectedDrawing, 3);
  send(WM_VEXO_PANE_TOOL_SELECTED, static_cast<WPARAM>(-1));
  EXPECT_EQ(chart_->m_selectedDrawing, -1);
  chart_->m_paneCursorDirty[2] = 1;
  EXPECT_EQ(send(WM_VEXO_CHILD_PAINTED, reinterpret_cast<WPARAM>(pane(2))), 1);
  EXPECT_EQ(chart_->m_paneCursorDirty[2], 0);
}

TEST_F(InputSession, LeftClickFramesTheActivePane) {
  chart_->m_cursorIndex = 3;
  mouse(WM_VEXO_CHILD_LBUTTONDOWN, 2, 200, 30);
  EXPECT_EQ(chart_->m_activePane, 2);
  for (int i = 1; i < chart_->m_paneCount; ++i) {
    SCOPED_TRACE(i);
    // Slot 0 is the frame; its colour reads back through the drawn frame only, so compare pens.
    LOGPEN pen{};
    GetObjectW(chart_->m_panes[i].m_framePen, sizeof pen, &pen);
    EXPECT_EQ(pen.lopnColor, i == 2 ? 0xC8C8C8u : 0x414141u);
  }
  mouse(WM_VEXO_CHILD_LBUTTONUP, 2, 200, 30);
}

TEST_F(InputSession, DoubleClickOpensTheDayOnlyForAChartOfType0WithACursorBar) {
  // The terminal's chart (type 2) does nothing.
  chart_->m_cursorIndex = 10;
  EXPECT_EQ(mouse(WM_VEXO_CHILD_DBLCLK, 0, bar_x(10), 100), 1);
  EXPECT_EQ(vexoDayMinuteDialog().GetSafeHwnd(), nullptr);
  // Type 0 without a cursor bar: no day to show.
  chart_->m_chartType = 0;
  chart_->m_cursorIndex = -1;
  EXPECT_EQ(mouse(WM_VEXO_CHILD_DBLCLK, 0, bar_x(10), 100), 1);
  EXPECT_EQ(vexoDayMinuteDialog().GetSafeHwnd(), nullptr);
  // Type 0 on bar 10: the one-day window is made for the day of that bar.
  chart_->m_cursorIndex = 10;
  EXPECT_EQ(mouse(WM_VEXO_CHILD_DBLCLK, 0, bar_x(10), 100), 1);
  ASSERT_NE(vexoDayMinuteDialog().GetSafeHwnd(), nullptr);
  vexoCloseDayMinuteDialog();
  EXPECT_EQ(drain(), "");
}

}  // namespace
}  // namespace history_test
