// Painting: update regions and WM_PAINT's place among the messages, BeginPaint in and outside
// WM_PAINT, erasing with the class brush, clipping of children and siblings, DCs that outlive
// their window, the screen DC, and destruction inside WM_PAINT.
#include <gtest/gtest.h>

#include <thread>

#include "platform/user/tests/user_test_util.h"

namespace {

using user_test::Behaviour;
using user_test::Behaviours;
using user_test::Entry;
using user_test::make;
using user_test::opaque;
using user_test::Recorder;
using user_test::rect_values;
using vexo::testing::run_until_idle;
using vexo::testing::screen_image;
using vexo::testing::window_image;

// Drives real windows through invalidation, painting and destruction, then checks the pixels and
// the messages that result. A handler set through Behaviours stands in for the window procedure
// where a test needs its own painting, and Recorder keeps the messages in order of arrival.
// run_until_idle delivers what is pending, so pixels are read after it, except where drawing took
// effect directly. window_image shows a window's own picture in its coordinates, while
// screen_image shows the composed screen, offset by the window's position.
class Paint : public user_test::UserTest {};

using user_test::fill;

// Paints the whole client area in the colour `*color` (read at each WM_PAINT), skips erasing,
// and keeps each rcPaint.
Behaviour painter(const COLORREF* color, std::vector<RECT>* painted = nullptr) {
  // The lambda copies the pointers, not what they point to, so a test can change the colour
  // between paints, but both variables must outlive the window's last WM_PAINT.
  return [=](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Returning 1 reports the background as erased, so pixels outside the update region keep their
    // earlier colour and show where the fill was clipped.
    if (m == WM_ERASEBKGND) return 1;
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client;
    GetClientRect(h, &client);
    fill(dc, client, *color);
    if (painted) painted->push_back(ps.rcPaint);
    EndPaint(h, &ps);
    return 0;
  };
}

TEST_F(Paint, ThreeInvalidationsGiveOnePaintOverTheirUnionAfterPostedAndInputBeforeTimers) {
  COLORREF color = RGB(255, 0, 0);
  std::vector<RECT> painted;
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  Behaviours::get().set(w, painter(&color, &painted));
  settle();
  painted.clear();
  // The window is wholly red from its first paint; blue from here on marks exactly what the next
  // paint reaches.
  color = RGB(0, 0, 255);
  SetTimer(w, 7, 50, nullptr);
  // The 50 ms timer is already due before any message is run, so WM_TIMER coming last is a matter
  // of priority and not of time.
  clock_.advance(50);
  PostMessageW(w, WM_USER, 0, 0);
  vexo::testing::queue_input(w, WM_KEYDOWN, 'Q', 0);
  const RECT rects[] = {{10, 10, 50, 50}, {100, 20, 140, 60}, {30, 100, 80, 150}};
  for (const RECT& r : rects) InvalidateRect(w, &r, FALSE);
  run_until_idle();
  KillTimer(w, 7);
  EXPECT_EQ(Recorder::get().messages({WM_USER, WM_KEYDOWN, WM_PAINT, WM_TIMER}),
            (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
  ASSERT_EQ(painted.size(), 1u);
  // rcPaint is the bounding box of the three rectangles: left and top are the smallest, 10 and 10,
  // right is 140 from the second and bottom is 150 from the third.
  EXPECT_EQ(rect_values(painted[0]), (std::vector<LONG>{10, 10, 140, 150}));
  const vexo::display::Picture pic = window_image(w);
  EXPECT_EQ(pic.at(20, 20), opaque(RGB(0, 0, 255)));
  // Right and bottom edges are exclusive: 139,59 is the last pixel of the second rectangle, and
  // 140,20 is the first one beyond it.
  EXPECT_EQ(pic.at(139, 59), opaque(RGB(0, 0, 255)));
  EXPECT_EQ(pic.at(79, 149), opaque(RGB(0, 0, 255)));
  EXPECT_EQ(pic.at(90, 80), opaque(RGB(255, 0, 0))) << "inside the bounding box, outside the region";
  EXPECT_EQ(pic.at(140, 20), opaque(RGB(255, 0, 0)));
  EXPECT_EQ(screen_image().at(120, 120), opaque(RGB(0, 0, 255))) << "on the screen too";
}

TEST_F(Paint, BeginPaintOutsideWmPaintTakesAndValidatesTheRegion) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  settle();
  EXPECT_EQ(window_image(w).at(50, 50), opaque(RGB(255, 255, 255))) << "erased with COLOR_WINDOW + 1";
  const RECT r{10, 10, 30, 30};
  InvalidateRect(w, &r, FALSE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ(rect_values(update), rect_values(r));
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(rect_values(ps.rcPaint), rect_values(r));
  EXPECT_FALSE(ps.fErase);
  // The fill asks for the whole client area, but the DC is clipped to the update region, so 15,15
  // turns black and 40,40 stays white.
  fill(dc, RECT{0, 0, 300, 200}, RGB(0, 0, 0));
  EXPECT_TRUE(EndPaint(w, &ps));
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
  // BeginPaint has already validated the region, so running the queue must bring no WM_PAINT.
  run_until_idle();
  EXPECT_TRUE(Recorder::get().take({WM_PAINT}).empty());
  vexo::display::Picture pic = window_image(w);
  EXPECT_EQ(pic.at(15, 15), opaque(RGB(0, 0, 0)));
  EXPECT_EQ(pic.at(40, 40), opaque(RGB(255, 255, 255)));

  dc = BeginPaint(w, &ps);  // nothing to paint: a DC that draws nowhere
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(rect_values(ps.rcPaint), (std::vector<LONG>{0, 0, 0, 0}));
  fill(dc, RECT{0, 0, 300, 200}, RGB(0, 0, 0));
  EndPaint(w, &ps);
  EXPECT_EQ(window_image(w).at(40, 40), opaque(RGB(255, 255, 255)));
}

TEST_F(Paint, EraseUsesTheClassBrushOrLeavesItToThePainter) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  settle();
  std::vector<BOOL> erase_left;
  // WM_ERASEBKGND is left to default handling, so fErase tells whether the class brush did the
  // erasing: FALSE with a brush, TRUE once it is taken away.
  Behaviours::get().set(w, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    erase_left.push_back(ps.fErase);
    EndPaint(h, &ps);
    return 0;
  });
  InvalidateRect(w, nullptr, TRUE);
  run_until_idle();
  const ULONG_PTR brush = SetClassLongPtrW(w, GCLP_HBRBACKGROUND, 0);
  InvalidateRect(w, nullptr, TRUE);
  run_until_idle();
  // The brush belongs to the class, not to this window, so it has to go back or other windows of
  // the class would lose their background.
  SetClassLongPtrW(w, GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(brush));
  EXPECT_EQ(erase_left, (std::vector<BOOL>{FALSE, TRUE}));
  EXPECT_EQ(brush, static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
}

TEST_F(Paint, ClipChildrenAndClipSiblingsKeepWindowsOffEachOther) {
  struct Case {
    DWORD parent_style;
    int child_paints;  // after the parent alone is invalidated
  } cases[] = {{WS_CLIPCHILDREN, 0}, {0, 1}};
  for (const Case& c : cases) {
    COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    std::vector<RECT> parent_paints, child_paints, sibling_paints;
    HWND parent = make(WS_POPUP | WS_VISIBLE | c.parent_style, 0, 0, 200, 200);
    HWND child = make(WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, parent);
    // Spans 80 to 130 on both axes and overlaps the child's 50 to 100, so 90,90 lies in both
    // windows and 120,120 in this one alone.
    HWND below = make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 80, 80, 50, 50, parent);
    Behaviours::get().set(parent, painter(&blue, &parent_paints));
    Behaviours::get().set(child, painter(&red, &child_paints));
    Behaviours::get().set(below, painter(&green, &sibling_paints));
    settle();
    vexo::display::Picture pic = window_image(parent);
    EXPECT_EQ(pic.at(10, 10), opaque(blue));
    EXPECT_EQ(pic.at(60, 60), opaque(red));
    EXPECT_EQ(pic.at(90, 90), opaque(red)) << "the sibling below does not draw over the one above";
    EXPECT_EQ(pic.at(120, 120), opaque(green));
    child_paints.clear();
    InvalidateRect(parent, nullptr, TRUE);
    run_until_idle();
    EXPECT_EQ(static_cast<int>(child_paints.size()), c.child_paints) << c.parent_style;
    pic = window_image(parent);
    EXPECT_EQ(pic.at(60, 60), opaque(red)) << c.parent_style;
    EXPECT_EQ(pic.at(10, 10), opaque(blue));
    DestroyWindow(parent);
  }
}

TEST_F(Paint, DcsNeverReleasedAreFreedWithTheirWindow) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w);
  settle();
  HDC dc = GetDC(w);
  HDC child_dc = GetWindowDC(child);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const RECT r{0, 0, 10, 10};
  // A successful fill first shows that the DC and brush work, so the refusals below come from the
  // window's destruction.
  EXPECT_TRUE(FillRect(dc, &r, brush));
  DestroyWindow(w);
  EXPECT_FALSE(FillRect(dc, &r, brush)) << "the DC died with the window";
  // Destroying the parent destroys the child too, so the child's window DC goes with it.
  EXPECT_FALSE(FillRect(child_dc, &r, brush));
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_EQ(ReleaseDC(w, dc), 0);
  EXPECT_FALSE(DeleteDC(dc));
  DeleteObject(brush);
}

TEST_F(Paint, ReleaseDcShowsWhatWasDrawnAndADcOfAnotherThreadIsRefused) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  settle();
  HDC dc = GetDC(w);
  fill(dc, RECT{0, 0, 10, 10}, RGB(9, 9, 9));
  EXPECT_EQ(ReleaseDC(w, dc), 1);
  // The window sits at 100,100, so this is its client pixel 5,5, visible on the screen without any
  // message being run.
  EXPECT_EQ(screen_image().at(105, 105), opaque(RGB(9, 9, 9)));
  EXPECT_EQ(ReleaseDC(w, dc), 0) << "given back once";
  HDC other = nullptr;
  // The join comes before the result is read, so the two threads never touch it at once.
  std::thread([&] { other = GetDC(w); }).join();
  EXPECT_EQ(other, nullptr);
}

TEST_F(Paint, ScreenDcDrawsOnTheScreenUntilTheWindowsUnderItAreShownAgain) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  settle();
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  // This square lies inside the window, which covers 100 to 300 by 100 to 200; the next one falls
  // on bare desktop.
  PatBlt(screen, 140, 140, 30, 30, BLACKNESS);
  PatBlt(screen, 500, 500, 10, 10, BLACKNESS);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  vexo::display::Picture pic = screen_image();
  EXPECT_EQ(pic.at(150, 150), 0xFF000000u);
  EXPECT_EQ(pic.at(505, 505), 0xFF000000u);
  InvalidateRect(w, nullptr, TRUE);
  run_until_idle();
  pic = screen_image();
  EXPECT_EQ(pic.at(150, 150), opaque(RGB(255, 255, 255))) << "the window was shown again";
  EXPECT_EQ(pic.at(505, 505), 0xFF000000u) << "nothing covered the desktop since";
  // The window now covers 450 to 650 by 450 to 550, so it hides the black square drawn on the
  // desktop.
  MoveWindow(w, 450, 450, 200, 100, TRUE);
  run_until_idle();
  EXPECT_EQ(screen_image().at(505, 505), opaque(RGB(255, 255, 255)));
}

TEST_F(Paint, DestroyingAWindowInsideItsOwnPaintIsClean) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w);
  // Both start as TRUE, so FALSE at the end proves that the handler ran and that the calls were
  // refused.
  BOOL end_paint = TRUE, fill_after = TRUE;
  Behaviours::get().set(w, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // Destruction falls between BeginPaint and EndPaint: the DC dies with the window, so the fill
    // and EndPaint that follow must both fail without harm.
    DestroyWindow(h);
    RECT r{0, 0, 10, 10};
    HBRUSH brush = CreateSolidBrush(0);
    fill_after = FillRect(dc, &r, brush);
    DeleteObject(brush);
    end_paint = EndPaint(h, &ps);
    return 0;
  });
  // No settle comes before this, because the window's first WM_PAINT is the one that has to reach
  // the handler.
  run_until_idle();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(fill_after);
  EXPECT_FALSE(end_paint);
}

TEST_F(Paint, UpdateWindowPaintsAtOnceAndHiddenWindowsAreNotPainted) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  settle();
  InvalidateRect(w, nullptr, FALSE);
  // WM_PAINT arrives inside this call, so it is recorded before the queue is run, and nothing is
  // left to paint afterwards.
  UpdateWindow(w);
  EXPECT_EQ(Recorder::get().messages({WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
  run_until_idle();
  EXPECT_TRUE(Recorder::get().messages({WM_PAINT}).empty());
  ShowWindow(w, SW_HIDE);
  // Invalidating a hidden window must bring no WM_PAINT, even when the queue is run.
  InvalidateRect(w, nullptr, FALSE);
  run_until_idle();
  EXPECT_TRUE(Recorder::get().messages({WM_PAINT}).empty());
  ShowWindow(w, SW_SHOWNA);
  run_until_idle();
  // WM_PAINT comes first because the erase message is sent from within its handling, by
  // BeginPaint.
  EXPECT_EQ(Recorder::get().messages({WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
}

}  // namespace
