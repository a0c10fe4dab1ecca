// The grid lists' column- and row-edge resize tracker: hit zones, the posted resize result, the
// inverted track line on the owner's pixels, and a Reset in the middle of a drag.
#include <gtest/gtest.h>

#include "platform/gdi/draw.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/list_size_tracker.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

TEST(ListSizeTrackerHits, ZonesAreThreePixelsWithInclusiveLeftAndTopEdges) {
  ListSizeTracker t;
  t.Reset(nullptr, 3);
  EXPECT_EQ(t.capacity, 16);
  t.AddColumnLine(0x10000, 50, 0, 24);
  t.AddRowLine(0x20000, 0, 100, 60);
  t.AddColumnLine(0x10001, 52, 0, 24);  // overlaps the first
  struct Case {
    int x, y, slot;
  };
  const Case cases[] = {
      {47, 0, 0},  {52, 10, 0},  // the lower slot wins where both are hit
      {53, 10, 2}, {54, 10, 2}, {55, 10, -1}, {46, 5, -1}, {50, 23, 0}, {50, 24, -1}, {50, -1, -1},
      {0, 57, 1},  {99, 62, 1},  {0, 63, -1}, {100, 60, -1}, {-1, 60, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(t.HitTest(POINT{c.x, c.y}), c.slot) << c.x << "," << c.y;
  // Slots beyond the capacity are dropped; a smaller Reset keeps the array and clears it.
  t.StoreLine(1, 16, 0, 1, 1, 1, 5);
  EXPECT_EQ(t.lineCount, 3);
  t.Reset(nullptr, 1);
  EXPECT_EQ(t.capacity, 16);
  EXPECT_EQ(t.lineCount, 0);
  EXPECT_EQ(t.lines[2].id, 0);
}

TEST(ListSizeTrackerHits, ATrackerWithoutRoomTakesNothing) {
  ListSizeTracker t;
  t.AddColumnLine(1, 10, 0, 20);
  EXPECT_EQ(t.lineCount, 0);
  EXPECT_EQ(t.OnMouseMove(POINT{10, 5}), 0);
  EXPECT_EQ(t.OnLButtonDown(POINT{10, 5}), 0);
  EXPECT_EQ(t.OnLButtonUp(POINT{10, 5}), 0);
}

class TrackerOwner : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ListTrackerOwner";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, u"ListTrackerOwner", u"", WS_POPUP | WS_VISIBLE, 100, 100, 120, 80, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(hwnd_, nullptr);
    vexo::testing::run_until_idle();
    // A picture to draw over: stripes of two colours.
    HDC dc = GetDC(hwnd_);
    for (int x = 0; x < 120; x += 10) vexoFill(dc, x, (x / 10) % 2 ? 0x3366CC : 0xCCCCCC);
    ReleaseDC(hwnd_, dc);
    tracker.Reset(hwnd_, 8);
    tracker.AddColumnLine(0x10002, 60, 1, 23);
    tracker.AddRowLine(0x20005, 1, 119, 50);
  }
  static void vexoFill(HDC dc, int x, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{x, 0, x + 10, 80};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  vexo::display::Picture picture() { return vexo::testing::window_image(hwnd_); }
  // The posted resize results, as "id:value" texts.
  std::string posted() {
    std::string out;
    MSG msg;
    while (PeekMessageW(&msg, hwnd_, WM_VEXO_LIST_TRACE, WM_VEXO_LIST_TRACE, PM_REMOVE)) {
      out += std::to_string(msg.wParam) + ":" + std::to_string(static_cast<long long>(msg.lParam)) + " ";
    }
    return out;
  }

  HWND hwnd_ = nullptr;
  ListSizeTracker tracker;
};

TEST_F(TrackerOwner, PressAndReleasePostThePressPositionAndLeaveThePixels) {
  const vexo::display::Picture before = picture();
  ASSERT_EQ(before.width, 120);
  EXPECT_EQ(tracker.OnMouseMove(POINT{58, 10}), 1);  // hovering begins
  EXPECT_EQ(tracker.OnMouseMove(POINT{59, 10}), 0);  // still hovering
  EXPECT_EQ(GetCursor(), SharedCursors.sizeWE);
  EXPECT_EQ(tracker.OnLButtonDown(POINT{58, 10}), 1);
  EXPECT_EQ(GetCapture(), hwnd_);
  const vexo::display::Picture during = picture();
  // The inverted line at x 58 from y 1 to 22; the pixels beside it are untouched.
  EXPECT_EQ(during.at(58, 5) & 0xFFFFFF, ~before.at(58, 5) & 0xFFFFFF);
  EXPECT_EQ(during.at(57, 5), before.at(57, 5));
  EXPECT_EQ(during.at(58, 30), before.at(58, 30));
  EXPECT_EQ(tracker.OnLButtonUp(POINT{58, 10}), 1);
  EXPECT_NE(GetCapture(), hwnd_);
  EXPECT_EQ(picture().pixels, before.pixels);
  EXPECT_EQ(posted(), std::to_string(0x10002) + ":58 ");
  EXPECT_EQ(tracker.hovering, 0);
}

TEST_F(TrackerOwner, ADragOutsidePostsNegativeCoordinates) {
  const vexo::display::Picture before = picture();
  tracker.OnMouseMove(POINT{5, 51});
  EXPECT_EQ(GetCursor(), SharedCursors.sizeNS);
  tracker.OnLButtonDown(POINT{5, 51});
  EXPECT_EQ(tracker.OnMouseMove(POINT{5, 30}), 1);
  EXPECT_EQ(tracker.OnMouseMove(POINT{-40, -25}), 1);
  tracker.OnLButtonUp(POINT{-40, -25});
  EXPECT_EQ(picture().pixels, before.pixels);
  EXPECT_EQ(posted(), std::to_string(0x20005) + ":-25 ");
}

TEST_F(TrackerOwner, AResetDuringADragErasesTheLineAndReleasesTheCapture) {
  const vexo::display::Picture before = picture();
  tracker.OnMouseMove(POINT{61, 10});
  tracker.OnLButtonDown(POINT{61, 10});
  tracker.OnMouseMove(POINT{80, 10});
  ASSERT_NE(picture().pixels, before.pixels);
  tracker.Reset(hwnd_, 8);  // a relayout
  EXPECT_EQ(picture().pixels, before.pixels);
  EXPECT_NE(GetCapture(), hwnd_);
  EXPECT_EQ(tracker.dragging, 0);
  EXPECT_EQ(tracker.OnLButtonUp(POINT{80, 10}), 0);
  EXPECT_EQ(posted(), "");
}

}  // namespace
