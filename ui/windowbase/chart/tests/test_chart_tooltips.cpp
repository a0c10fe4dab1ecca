// The pane's bubble tip on the virtual clock and the small operations of its tooltip controls.
#include <memory>

#include "platform/gdi/region.h"
#include "platform/user/commctrl.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "ui/windowbase/chart/tests/pane_window_fixture.h"

namespace {

using vexo::testing::Mouse;

// Drives the bubble tip with injected mouse moves and a virtual clock, so its delays are checked
// to the millisecond without waiting. A move into a registered rectangle shows the tip, and
// leaving it starts the hide timer, which spares the tip while the mouse is on the bubble. The
// fixture's pane and tip window serve these tests, while the window lifetime test makes its own
// pane. The last test works on the separate tooltip controls and needs no mouse.
class ChartTooltips : public chart_test::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    create(pane_, 0, 0, 600, 400);
    pane_.CreateTipDialog();
    ASSERT_NE(pane_.m_tipDialog.m_hWnd, nullptr);
    settle();
  }
  // Takes pane points; the added 100 turns them into screen points. Pumping handles the move
  // before the caller checks the tip.
  void move(int x, int y) {
    vexo::testing::inject_mouse(Mouse::kMove, x + 100, y + 100);
    pump();
  }
  bool visible() const { return IsWindowVisible(pane_.m_tipDialog.m_hWnd); }

  vexoChartBase pane_;
};

TEST_F(ChartTooltips, LaterRectangleWinsAndTheTipHidesAfterTheDelay) {
  CVexoToolTip& tip = pane_.m_tipDialog;
  EXPECT_EQ(tip.m_hideDelay, 300);
  EXPECT_EQ(tip.m_bkColor, 0x292929u);
  tip.AddTip({100, 100, 140, 140}, u"first", u"", u"");
  // Overlaps the first rectangle from 120 to 140 on both axes, so (130, 130) lies in both.
  tip.AddTip({120, 120, 160, 160}, u"second", u"two", u"three");
  move(130, 130);
  ASSERT_TRUE(visible());
  EXPECT_EQ(tip.m_current.text1, u"second");
  RECT where{};
  GetWindowRect(tip.m_hWnd, &where);
  // 140 is the middle of the rectangle's 120 to 160, and the pointer's tip sits 30 px from the
  // bubble's left edge, giving 210.
  EXPECT_EQ(where.left, 100 + 140 - 30) << "the pointer's tip on the middle of the bottom edge";
  EXPECT_EQ(where.top, 100 + 160);
  move(110, 110);
  EXPECT_EQ(tip.m_current.text1, u"first");
  // The shape is the rounded body and the pointer.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn and CombineRgn fill a region that must already exist, hence the empty ones made
  // first.
  ASSERT_NE(GetWindowRgn(tip.m_hWnd, shape), 0);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(both, tip.m_roundRgn, tip.m_arrowRgn, RGN_OR);
  HRGN difference = CreateRectRgn(0, 0, 0, 0);
  // An empty XOR means that the two regions cover exactly the same pixels.
  EXPECT_EQ(CombineRgn(difference, shape, both, RGN_XOR), NULLREGION);
  EXPECT_TRUE(PtInRegion(shape, 30, 2)) << "the pointer";
  EXPECT_FALSE(PtInRegion(shape, 2, 2));
  for (HRGN r : {shape, both, difference}) DeleteObject(r);

  // Leaving every rectangle hides the tip the delay later, not before.
  move(20, 380);
  // Stops 1 ms short of the 300 ms delay; the next step completes it.
  vexo::testing::advance_and_run(clock_, 299);
  EXPECT_TRUE(visible());
  vexo::testing::advance_and_run(clock_, 1);
  EXPECT_FALSE(visible());
}

TEST_F(ChartTooltips, TipStaysWhileTheMouseIsOnTheBubble) {
  CVexoToolTip& tip = pane_.m_tipDialog;
  tip.AddTip({100, 100, 140, 140}, u"stay", u"", u"");
  move(120, 120);
  ASSERT_TRUE(visible());
  RECT where{};
  GetWindowRect(tip.m_hWnd, &where);
  move(20, 380);  // leaves the rectangle: the timer starts
  // Into the bubble's body before the timer fires.
  vexo::testing::inject_mouse(Mouse::kMove, where.left + 40, where.top + 50);
  pump();
  EXPECT_EQ(tip.m_mouseInside, 1);
  // More than three hide delays pass, so the timer has had its chance to hide the tip.
  vexo::testing::advance_and_run(clock_, 1000);
  EXPECT_TRUE(visible());
  // Out of the bubble: the next tick hides it.
  vexo::testing::inject_mouse(Mouse::kMove, where.left - 50, where.top + 50);
  pump();
  EXPECT_EQ(tip.m_mouseInside, 0);
  vexo::testing::advance_and_run(clock_, 300);
  EXPECT_FALSE(visible());
}

TEST_F(ChartTooltips, PaneTakesItsTipWindowWithIt) {
  auto pane = std::make_unique<vexoChartBase>();
  create(*pane, 0, 0, 300, 200);
  pane->CreateTipDialog();
  const HWND tip = pane->m_tipDialog.m_hWnd;
  ASSERT_TRUE(IsWindow(tip));
  // Only the window is destroyed here; the pane object lives until the reset below.
  pane->DestroyWindow();
  EXPECT_FALSE(IsWindow(tip));
  pane.reset();
  // Runs well past the hide delay with the object gone, so that a timer left behind would fire
  // within the test.
  vexo::testing::advance_and_run(clock_, 1000);
}

TEST_F(ChartTooltips, ControlsTakeDelaysAndDropEveryCopyOfATool) {
  InitCommonControls();  // the program registers the controls at start-up
  pane_.CreateToolTipCtrl();
  pane_.CreateBarToolTipCtrl();
  CToolTipControlEx& bar = pane_.m_barToolTip;
  ASSERT_NE(bar.m_hWnd, nullptr);
  EXPECT_EQ(bar.GetDelayTime(TTDT_INITIAL), 10);
  EXPECT_EQ(bar.m_active, 0);
  // The accepted delay types lie between 0 and 4. A rejected one returns -1 and leaves the delay
  // at 10, while an accepted call returns the previous value.
  EXPECT_EQ(bar.SetDelayTime(0, 100), -1);
  EXPECT_EQ(bar.SetDelayTime(4, 100), -1);
  EXPECT_EQ(bar.GetDelayTime(TTDT_INITIAL), 10);
  EXPECT_EQ(bar.SetDelayTime(3, 70), 10);
  EXPECT_EQ(bar.GetDelayTime(TTDT_INITIAL), 70);
  RECT area{0, 0, 600, 400};
  ASSERT_TRUE(bar.AddTool(&pane_, u"bar", &area, 1234));
  ASSERT_TRUE(bar.AddTool(&pane_, u"other", &area, 99));
  // Tool 99 has the same window and area but another id, so it must survive.
  bar.DelTools(&pane_, 1234, 10);
  EXPECT_EQ(bar.GetToolCount(), 1);
  bar.Activate(TRUE);
  EXPECT_EQ(bar.m_active, 1);
}

}  // namespace
