// The cross-hair over a pane's picture and the tracking of the bar under the mouse.
#include "ui/windowbase/chart/chart_cross_cursor.h"
#include "ui/windowbase/chart/tests/pane_window_fixture.h"

namespace {

class ChartCrossCursor : public chart_test::PaneWindowTest {
 protected:
  void SetUp() override {
    chart_test::PaneWindowTest::SetUp();
    create(pane_, 0, 0, 600, 400);
    pane_.m_hGridCount = 3;
    pane_.m_vGridCount = 4;
    settle();
  }
  // The pane's part of what the display shows.
  std::vector<uint32_t> shown() const {
    const vexo::display::Picture p = vexo::testing::window_image(owner_);
    std::vector<uint32_t> out;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 600; ++x) out.push_back(p.at(x, y) & 0xFFFFFF);
    }
    return out;
  }

  vexoChartBase pane_;
};

TEST_F(ChartCrossCursor, RefreshShowsOnlyTheLatestLinesInWhite) {
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  ChartCorssCursor cursor;
  cursor.SetPen(red);
  const POINT a1{60, 100}, a2{550, 100}, b1{200, 6}, b2{200, 386};
  const POINT c1{60, 300}, c2{550, 300}, d1{400, 6}, d2{400, 386};
  EXPECT_NE(cursor.Refresh(&pane_, &a1, &a2, &b1, &b2, 0, nullptr), 0);
  EXPECT_NE(cursor.Refresh(&pane_, &c1, &c2, &d1, &d2, 0, nullptr), 0);
  const std::vector<uint32_t> picture = wb_test::pixels_of(pane_.m_memBitmap);
  const std::vector<uint32_t> window = shown();
  ASSERT_EQ(picture.size(), window.size());
  int others = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) {
      const size_t i = static_cast<size_t>(y) * 600 + x;
      const bool onLine = (y == 300 && x >= 60 && x < 550) || (x == 400 && y >= 6 && y < 386);
      if (onLine) {
        EXPECT_EQ(window[i], 0xFFFFFFu) << x << "," << y;
      } else {
        others += window[i] != picture[i];
      }
    }
  }
  EXPECT_EQ(others, 0);  // the first cross-hair is gone
  vexo::testing::save_window_png(owner_, wb_test::u16(wb_test::picture_dir() + "/chart_cross_hair.png"));
  EXPECT_EQ(cursor.m_line1From.y, 300);
  EXPECT_EQ(cursor.m_line2To.x, 400);
  // A line not given is remembered as (-1, -1).
  cursor.Refresh(&pane_, &c1, &c2, nullptr, &d2, 0, nullptr);
  EXPECT_EQ(cursor.m_line2From.x, -1);
  EXPECT_EQ(cursor.m_line2To.y, -1);
  DeleteObject(red);
}

TEST_F(ChartCrossCursor, TheDotNeedsNoLinePen) {
  ChartCorssCursor cursor;
  const POINT a1{60, 100}, a2{550, 100}, dot{300, 200};
  cursor.Refresh(&pane_, &a1, &a2, nullptr, nullptr, 0, &dot);
  const std::vector<uint32_t> picture = wb_test::pixels_of(pane_.m_memBitmap);
  const std::vector<uint32_t> window = shown();
  EXPECT_EQ(window[200 * 600 + 300], 0xDBDBDBu);
  EXPECT_EQ(window[200 * 600 + 303], 0xDBDBDBu);  // 9 pixels across
  EXPECT_EQ(window[200 * 600 + 306], picture[200 * 600 + 306]);
  EXPECT_EQ(window[100 * 600 + 200], picture[100 * 600 + 200]);  // no line without a pen
  EXPECT_EQ(cursor.m_line1From.x, -1);
  cursor.EraseOnWnd(&pane_);
  EXPECT_EQ(shown(), window);
}

TEST_F(ChartCrossCursor, TrackingTheBarUnderTheMouse) {
  pane_.SetZoomLevel(600, 0);  // S = 59
  pane_._numData = 100;
  POINT last{-1, -1};
  int bar = -7, repaint = 0;
  auto track = [&](POINT m, int allowOutside, int* barOut, int* repaintOut) {
    pane_.m_mousePoint = m;
    return vexoTrackChartCursor(&pane_, &pane_, &last, barOut, 0, repaintOut, allowOutside);
  };
  EXPECT_EQ(track({60 + 59 * 3 + 10, 100}, 0, &bar, &repaint), 1);
  EXPECT_EQ(bar, 3);
  EXPECT_EQ(repaint, 1);
  // The same position again: -1, nothing changed.
  bar = -7;
  repaint = 0;
  EXPECT_EQ(track({60 + 59 * 3 + 10, 100}, 0, &bar, &repaint), -1);
  EXPECT_EQ(bar, -7);
  EXPECT_EQ(repaint, 0);
  // Centred slots count from half a spacing in.
  pane_.m_mousePoint = {60 + 59 * 3 + 4, 100};
  EXPECT_EQ(vexoTrackChartCursor(&pane_, &pane_, &last, &bar, 1, &repaint, 0), 1);
  EXPECT_EQ(bar, 2);
  // Beyond the last bar of fewer bars: the last bar, or the slot itself with allowOutside.
  pane_._numData = 5;
  EXPECT_EQ(track({60 + 59 * 7 + 1, 100}, 0, &bar, &repaint), 1);
  EXPECT_EQ(bar, 4);
  EXPECT_EQ(track({60 + 59 * 7 + 2, 100}, 1, &bar, &repaint), 1);
  EXPECT_EQ(bar, 7);
  // The right edge counts as inside for the new point but outside for the remembered one:
  // moving along it enters again and sets the arrow.
  SetCursor(nullptr);
  EXPECT_EQ(track({550, 100}, 0, &bar, &repaint), 1);
  SetCursor(nullptr);
  EXPECT_EQ(track({550, 101}, 0, &bar, &repaint), 1);
  EXPECT_NE(GetCursor(), nullptr);
  // Leaving the plot releases the capture; the next move outside reports -1 without a repaint.
  EXPECT_EQ(track({300, 100}, 0, &bar, &repaint), 1);
  SetCapture(pane_.m_hWnd);
  repaint = 0;
  EXPECT_EQ(track({10, 100}, 0, &bar, &repaint), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(repaint, 1);
  repaint = 0;
  EXPECT_EQ(track({11, 100}, 0, &bar, &repaint), 1);
  EXPECT_EQ(bar, -1);
  EXPECT_EQ(repaint, 0);
  // Staying outside without a bar pointer writes nothing.
  EXPECT_EQ(track({12, 100}, 0, nullptr, &repaint), 1);
  // Without a repaint flag the pane is painted at once.
  settle();
  EXPECT_EQ(track({301, 100}, 0, &bar, nullptr), 1);
  ASSERT_EQ(paints_.size(), 2u);
  EXPECT_EQ(paints_[0].msg, WM_VEXO_CHILD_PAINT_BEGIN);
}

// Moves passed straight on (a button held in a close-line pane) still update the pane's mouse
// position, so the cross-hair follows them.
TEST_F(ChartCrossCursor, MovesPassedOnUpdateTheMousePoint) {
  pane_.m_paneKind = vexoChartBase::kCloseLinePane;
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftDown, 200, 200);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 260, 230);
  pump();
  EXPECT_EQ(pane_.m_mousePoint.x, 160);
  EXPECT_EQ(pane_.m_mousePoint.y, 130);
  EXPECT_EQ(log_.back(), (chart_test::Notice{WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(pane_.m_hWnd),
                                              chart_test::packed(160, 130)}));
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftUp, 260, 230);
  pump();
}

}  // namespace
