// The grid lists' owner-drawn scroll bar: Update, geometry, drawn pixels, and scripted presses,
// drags and auto-repeat on the virtual clock with the exact messages the owner receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/messages.h"
#include "ui/windowbase/modules/list_scrollbar.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

TEST(ListScrollBarUpdate, ReportsWhetherTheBarIsNeeded) {
  struct Case {
    int total, minimum, position, page, disabled, needed;
  };
  const Case cases[] = {
      {10, 0, 0, 10, 0, 0}, {11, 0, 0, 10, 0, 1}, {11, 0, 0, 10, 1, 0},
      {10, 0, 3, 10, 0, 1},  // scrolled past the start of a range that now fits: still needed
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ListScrollBar bar;
    bar.disabled = c.disabled;
    bar.position = 7;
    EXPECT_EQ(bar.Update(c.total, c.minimum, c.position, c.page), c.needed) << c.total << " " << c.position;
    EXPECT_EQ(bar.lastPosition, 7);
  }
}

TEST(ListScrollBarDraw, TheTwoHundredPixelBarHasItsThumbWhereTheRulesPutIt) {
  wb_test::Canvas canvas(18, 200);
  ListScrollBar bar;
  bar.Update(100, 0, 0, 10);
  bar.Draw(canvas.dc(), 0, 0, 18, 200, 0);
  EXPECT_EQ(bar.thumbLength, 36);
  EXPECT_DOUBLE_EQ(bar.pixelsPerUnit, 128.0 / 90.0);
  EXPECT_EQ(bar.thumbRect.top, 18);
  bar.Update(100, 0, 30, 10);
  bar.Draw(canvas.dc(), 0, 0, 18, 200, 0);
  EXPECT_EQ(bar.thumbRect.top, 18 + 42);  // ⌊30 × 128/90⌋
  bar.Update(100, 0, 90, 10);
  bar.Draw(canvas.dc(), 0, 0, 18, 200, 0);
  EXPECT_EQ(bar.thumbRect.bottom, 200 - 18);
}

TEST(ListScrollBarDraw, AHorizontalBarPaintsTrackArrowsAndThumbAtTheirPixels) {
  wb_test::Canvas canvas(120, 18, 0x000000);
  ListScrollBar bar;
  bar.horizontal = 1;
  bar.SetTrackFrameColor(0x0000C0, 0x0000C0);
  bar.SetTrackColor(0x303030, 0x303030, 0x303030, 0x303030);
  bar.SetPartFrameColor(0x00C000, 0x00C000, 0x00C000);
  bar.SetPartColor(0x800000, 0x800000, 0x800000, 0x000080, 0x000080, 0x000080);
  bar.SetArrowColor(0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
  bar.Update(10, 0, 5, 2);
  bar.Draw(canvas.dc(), 0, 0, 120, 18, 0);
  ASSERT_TRUE(canvas.save("list_scrollbar_horizontal.png"));
  // Track 84 pixels, thumb max(36, ⌈84 × 2 / 10⌉) = 36 at 18 + 5 × 84 / 10 = 60.
  EXPECT_EQ(bar.thumbRect.left, 60);
  EXPECT_EQ(bar.thumbRect.right, 96);
  struct Pixel {
    int x, y;
    COLORREF color;
  };
  const Pixel table[] = {
      {0, 0, 0x0000C0},     // track tile frame, nine-grid corner
      {50, 9, 0x303030},    // track
      {1, 1, 0x00C000},     // first arrow face frame
      {2, 2, 0x800000},     // its gradient starts at the top
      {2, 15, 0x000080},    // and ends at the bottom
      {9, 9, 0xFFFFFF},     // left-pointing glyph (c - 3 … c + 1 across, c = 9)
      {60, 1, 0x00C000},    // thumb face frame
      {70, 2, 0x800000},
      {70, 15, 0x000080},
      {103, 1, 0x00C000},   // second arrow face frame at (width - t + 1, 1)
      {110, 9, 0xFFFFFF},   // right-pointing glyph (width - c - 3 … width - c + 1)
  };
  for (const Pixel& p : table) {
    EXPECT_EQ(canvas.at(p.x, p.y), wb_test::rgb_of(p.color)) << p.x << "," << p.y;
  }
}

TEST(ListScrollBarDraw, ABarWithoutRangeOrLengthIsNotDrawn) {
  wb_test::Canvas canvas(30, 30, 0x123456);
  ListScrollBar bar;
  bar.Update(0, 0, 0, 0);
  bar.Draw(canvas.dc(), 0, 0, 18, 30, 0);  // 30 <= 2 × 18
  EXPECT_EQ(canvas.at(5, 5), wb_test::rgb_of(0x123456));
  EXPECT_EQ(bar.OnMouseMove(POINT{5, 5}), 0);
}

// An owner window that logs the bar's messages and hands the bar its timers.
class ScrollOwner : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ScrollOwner::proc;
    wc.lpszClassName = u"ListScrollOwner";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, u"ListScrollOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    active_ = this;
    bar.owner = hwnd_;
  }
  void TearDown() override {
    active_ = nullptr;
    ScreenTest::TearDown();
  }

  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    ScrollOwner* self = active_;
    if (!self) return DefWindowProcW(h, msg, w, l);
    switch (msg) {
      case WM_TIMER:
        self->bar.OnTimer(w);
        return 0;
      case WM_VEXO_LIST_SCROLLBAR:
        self->log += "pos(" + std::to_string(w) + "," + std::to_string(static_cast<int>(l)) + ") ";
        if (self->apply) self->bar.Update(self->bar.total, 0, static_cast<int>(l), self->bar.page);
        return 0;
      case WM_VEXO_LIST_SCROLL_STEP:
        self->log += "step ";
        return 0;
      case WM_VEXO_LIST_SCROLL_END:
        self->log += "end ";
        return 0;
    }
    return DefWindowProcW(h, msg, w, l);
  }

  // Lays the bar out as the owner's paint does.
  void draw(int x, int y, int w, int h) {
    wb_test::Canvas canvas(300, 300);
    bar.Draw(canvas.dc(), x, y, w, h, y);
  }
  void press(POINT p) {
    bar.OnMouseMove(p);
    bar.OnLButtonDown(p);
    vexo::testing::run_until_idle();
  }
  void release(POINT p) {
    bar.OnLButtonUp(p);
    vexo::testing::run_until_idle();
  }

  static inline ScrollOwner* active_ = nullptr;
  HWND hwnd_ = nullptr;
  ListScrollBar bar;
  std::string log;
  bool apply = true;
};

TEST_F(ScrollOwner, ArrowPressesAndAutoRepeatPostExactRequests) {
  bar.Update(100, 0, 0, 10);
  draw(0, 0, 18, 200);
  // Up arrow at 0: nothing requested, but the repeat timer runs (and requests nothing).
  press(POINT{9, 9});
  vexo::testing::advance_and_run(clock_, 1000);
  release(POINT{9, 9});
  EXPECT_EQ(log, "end ");
  log.clear();
  // Down arrow: one request on the press, then one every 400 ms until the release.
  press(POINT{9, 190});
  vexo::testing::advance_and_run(clock_, 1300);
  release(POINT{9, 190});
  EXPECT_EQ(log, "pos(0,1) pos(0,2) pos(0,3) pos(0,4) end ");
  log.clear();
  vexo::testing::advance_and_run(clock_, 1000);  // the timer is gone
  EXPECT_EQ(log, "");
  EXPECT_EQ(GetCapture(), hwnd_);  // the pointer is still over the bar
  bar.OnMouseMove(POINT{150, 150});
  EXPECT_EQ(bar.hotPart, ListScrollBar::kNone);
  EXPECT_NE(GetCapture(), hwnd_);
}

TEST_F(ScrollOwner, TheHorizontalSecondArrowRequestsPastThePageButDoesNotRepeat) {
  bar.horizontal = 1;
  apply = false;
  bar.Update(6, 0, 5, 3);
  draw(0, 0, 120, 18);
  press(POINT{115, 9});
  vexo::testing::advance_and_run(clock_, 900);
  release(POINT{115, 9});
  EXPECT_EQ(log, "pos(1,6) end ");
}

TEST_F(ScrollOwner, TrackClicksAndThumbDrags) {
  bar.Update(100, 0, 0, 10);
  draw(0, 0, 18, 200);
  // A vertical track click: (100 - 10) × (150 - 18) ÷ (200 - 36 - 36) = 92, whose end passes the
  // range: 90, then the step message.
  press(POINT{9, 150});
  release(POINT{9, 150});
  EXPECT_EQ(log, "pos(0,90) step ");
  log.clear();
  bar.Update(100, 0, 0, 10);
  draw(0, 0, 18, 200);
  // The thumb from y 30: 10 pixels are 7 units, 30 pixels are 21.
  press(POINT{9, 30});
  bar.OnMouseMove(POINT{9, 31});  // too small a step
  bar.OnMouseMove(POINT{9, 40});
  bar.OnMouseMove(POINT{9, 60});
  vexo::testing::run_until_idle();
  release(POINT{9, 60});
  EXPECT_EQ(log, "pos(0,7) pos(0,21) end ");
  // A horizontal track click: 10 × (70 - 18) ÷ 84 = 6.
  log.clear();
  ListScrollBar& h = bar;
  h.horizontal = 1;
  h.Release();
  h.Update(10, 0, 0, 2);
  draw(0, 0, 120, 18);
  press(POINT{70, 9});
  EXPECT_EQ(log, "pos(1,6) ");
}

TEST_F(ScrollOwner, ARangeThatFitsTheTrackMovesNothing) {
  // Scrolled to 3 of a range that now fits (total = page): needed, but there is nowhere to go.
  apply = false;
  ASSERT_EQ(bar.Update(10, 0, 3, 10), 1);
  draw(0, 0, 18, 200);
  EXPECT_EQ(bar.pixelsPerUnit, 0);
  EXPECT_EQ(bar.thumbRect.top, 18);  // the thumb at the start
  press(POINT{9, 120});              // on the thumb, which fills the track
  bar.OnMouseMove(POINT{9, 150});
  release(POINT{9, 150});
  // A track press (the hot part left from before the thumb grew over the whole track).
  bar.hotPart = ListScrollBar::kTrack;
  bar.OnLButtonDown(POINT{9, 100});
  vexo::testing::run_until_idle();
  EXPECT_EQ(log, "end ");
}

}  // namespace
