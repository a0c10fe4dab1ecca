// Scripted input on panes in a headless window, with the exact notices their owner receives.
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "ui/windowbase/chart/tests/pane_window_fixture.h"

namespace {

using chart_test::Notice;
using chart_test::packed;

// A pane that notes whether it had the focus when a click reached its handler.
class FocusProbePane : public vexoChartBase {
 public:
  bool focusedAtClick = false;

 protected:
  void OnLButtonDown(UINT flags, POINT point) override {
    focusedAtClick = GetFocus() == m_hWnd;
    vexoChartBase::OnLButtonDown(flags, point);
  }
};

class ChartInput : public chart_test::PaneWindowTest {
 protected:
  WPARAM pane_w() const { return reinterpret_cast<WPARAM>(pane_.m_hWnd); }
  LPARAM pane_l() const { return reinterpret_cast<LPARAM>(pane_.m_hWnd); }

  FocusProbePane pane_;
};

TEST_F(ChartInput, KeysArePostedAndConsumedByTheTable) {
  create(pane_, 0, 0, 600, 400);
  vexo::testing::inject_click(300, 300);
  settle();
  ASSERT_EQ(GetFocus(), pane_.m_hWnd);
  struct Case {
    UINT key;
    bool posted;
    bool consumed;
  };
  const Case cases[] = {
      {VK_PRIOR, true, false}, {VK_NEXT, true, false}, {VK_HOME, true, true},  {VK_END, true, true},
      {VK_LEFT, true, true},   {VK_DOWN, true, true},  {VK_BACK, true, true},  {VK_RETURN, true, true},
      {VK_ESCAPE, true, true}, {VK_F5, true, true},    {VK_DELETE, true, false}, {'A', false, false},
  };
  for (const Case& c : cases) {
    vexo::testing::inject_key_down(c.key);
    pump();
    std::vector<Notice> want;
    if (c.posted) want.push_back({WM_VEXO_CHILD_KEYDOWN, c.key, pane_l()});
    EXPECT_EQ(log_, want) << c.key;
    const bool taken = std::find(taken_.begin(), taken_.end(), WM_KEYDOWN) != taken_.end();
    EXPECT_EQ(taken, c.consumed) << c.key;
    vexo::testing::inject_key_up(c.key);
    settle();
  }
  // Without an owner nothing is posted and no key is consumed.
  pane_.m_ownerWnd = nullptr;
  vexo::testing::inject_key_down(VK_HOME);
  pump();
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(taken_.empty());
}

TEST_F(ChartInput, MouseNotices) {
  create(pane_, 0, 0, 600, 400);
  vexo::testing::inject_click(300, 300);  // the focus, which the wheel follows
  settle();
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 150, 160);
  pump();
  // No drawing tool under the mouse: the tool hover is cleared before the move is reported.
  EXPECT_EQ(log_, (std::vector<Notice>{{WM_VEXO_PANE_TOOL_SELECTED, static_cast<WPARAM>(-1), 0},
                                       {WM_VEXO_CHILD_MOUSEMOVE, pane_w(), packed(50, 60)}}));
  EXPECT_EQ(pane_.m_mousePoint.x, 50);
  EXPECT_EQ(pane_.m_mousePoint.y, 60);
  settle();
  // A wheel notch towards the user.
  vexo::testing::inject_mouse(vexo::testing::Mouse::kWheel, 150, 160, -120);
  pump();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].msg, WM_VEXO_CHILD_MOUSEWHEEL);
  EXPECT_EQ(static_cast<int32_t>(log_[0].w), -120);
  EXPECT_EQ(log_[0].l, 0);
  settle();
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightDown, 150, 160);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightUp, 150, 160);
  pump();
  EXPECT_EQ(log_, (std::vector<Notice>{{WM_VEXO_CHILD_RBUTTONDOWN, pane_w(), packed(50, 60)}}));
  settle();
  // A click: the tool selection is cleared, the press and release posted, and the release
  // invalidates the pane, whose paint sends begin and end and posts the painted notice.
  vexo::testing::inject_click(150, 160);
  pump();
  const std::vector<Notice> click = {{WM_VEXO_PANE_TOOL_SELECTED, static_cast<WPARAM>(-1), 0},
                                     {WM_VEXO_CHILD_LBUTTONDOWN, pane_w(), packed(50, 60)},
                                     {WM_VEXO_CHILD_LBUTTONUP, pane_w(), packed(50, 60)}};
  ASSERT_GE(log_.size(), 6u);
  EXPECT_EQ(std::vector<Notice>(log_.begin(), log_.begin() + 3), click);
  EXPECT_EQ(log_[3].msg, WM_VEXO_CHILD_PAINT_BEGIN);
  EXPECT_EQ(log_[4].msg, WM_VEXO_CHILD_PAINT_END);
  EXPECT_EQ(log_[5], (Notice{WM_VEXO_CHILD_PAINTED, pane_w(), 0}));
  EXPECT_EQ(log_.size(), 6u);
  settle();
  // A double click.
  vexo::testing::inject_click(150, 160);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftDown, 150, 160);
  pump();
  EXPECT_NE(std::find(log_.begin(), log_.end(), Notice{WM_VEXO_CHILD_DBLCLK, pane_w(), packed(50, 60)}), log_.end());
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftUp, 150, 160);
  settle();
  // A tool armed in the process's shared drawing state cannot be made in a pane without tools:
  // the press disarms it and goes on as an ordinary click.
  vexo::testing::advance_and_run(clock_, 1000);
  settle();
  vexoCommonData common;
  _commonData = &common;
  common.m_drawArmed = 1;
  common.m_drawType = DRAW_SEGMENT;
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftDown, 150, 160);
  pump();
  _commonData = nullptr;
  EXPECT_EQ(log_, std::vector<Notice>(click.begin(), click.begin() + 2));
  EXPECT_EQ(common.m_drawArmed, 0);
  EXPECT_EQ(pane_.m_drawings->GetCount(), 0);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftUp, 150, 160);
  settle();
}

TEST_F(ChartInput, AClickFocusesAnUnfocusedPaneFirst) {
  vexoChartBase other;
  create(other, 0, 0, 300, 400);
  create(pane_, 350, 0, 300, 400);
  vexo::testing::inject_click(150, 150);
  settle();
  ASSERT_EQ(GetFocus(), other.m_hWnd);
  vexo::testing::inject_click(500, 150);
  pump();
  EXPECT_TRUE(pane_.focusedAtClick);
  EXPECT_EQ(GetFocus(), pane_.m_hWnd);
}

TEST_F(ChartInput, EveryPaintUsesAMemoryDCOfThePaneSize) {
  create(pane_, 0, 0, 600, 400);
  settle();
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  pump();
  ASSERT_EQ(paints_.size(), 2u);
  EXPECT_EQ(paints_[0].msg, WM_VEXO_CHILD_PAINT_BEGIN);
  EXPECT_EQ(paints_[1].msg, WM_VEXO_CHILD_PAINT_END);
  EXPECT_EQ(paints_[0].dc, pane_.m_memDC);
  EXPECT_EQ(paints_[1].dc, pane_.m_memDC);
  EXPECT_EQ(paints_[1].width, 600);
  EXPECT_EQ(paints_[1].height, 400);
  EXPECT_EQ(log_.back(), (Notice{WM_VEXO_CHILD_PAINTED, pane_w(), 0}));
  EXPECT_EQ(GetObjectType(pane_.m_memDC), static_cast<DWORD>(OBJ_MEMDC));  // kept after the paint
  settle();
  MoveWindow(pane_.m_hWnd, 0, 0, 320, 240, TRUE);
  EXPECT_EQ(pane_.m_memDC, nullptr);  // released by the resize
  EXPECT_EQ(pane_.m_width, 320);
  EXPECT_EQ(pane_.m_height, 240);
  pump();
  ASSERT_FALSE(paints_.empty());
  EXPECT_EQ(paints_.back().width, 320);
  EXPECT_EQ(paints_.back().height, 240);
  BITMAP bm{};
  GetObjectW(pane_.m_memBitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 320);
}

}  // namespace
