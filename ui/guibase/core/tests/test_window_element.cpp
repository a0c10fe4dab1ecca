// The top-level window element: placement, the hit test of its borders, the caption drag and
// the border drag through the system's move and size loops, the size limits, the window region
// after a resize, and the caret a layered window draws itself.
//
// The "frame" window: 400 x 300 centred (x and y -1), bordersize 4, captionheight 30, minimum
// 200 x 150, region "half" (halfroundrect 16), element "cover" at (300, 0)-(400, 30).
#include <gtest/gtest.h>

#include "platform/gdi/region.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_window.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/element_test_util.h"

using element_test::pixel;
using vexo::testing::advance_and_run;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;
using vexo::testing::run_until_idle;

namespace {

std::vector<LONG> window_rect(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return {r.left, r.top, r.right, r.bottom};
}

class WindowElement : public element_test::ElementTest {
 protected:
  duWindow* root(HWND hwnd) { return GetCtrlManager(hwnd)->GetRoot(); }
  LRESULT hit(HWND hwnd, int x, int y) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(r.left + x), static_cast<WORD>(r.top + y)));
  }
  // A press at the client point, a move by (dx, dy) and the release, as the display gives them.
  void drag(HWND hwnd, int x, int y, int dx, int dy) {
    RECT r;
    GetWindowRect(hwnd, &r);
    inject_mouse(Mouse::kMove, r.left + x, r.top + y);
    inject_mouse(Mouse::kLeftDown, r.left + x, r.top + y);
    inject_mouse(Mouse::kMove, r.left + x + dx / 2, r.top + y + dy / 2);
    inject_mouse(Mouse::kMove, r.left + x + dx, r.top + y + dy);
    inject_mouse(Mouse::kLeftUp, r.left + x + dx, r.top + y + dy);
    run_until_idle();
  }
};

TEST_F(WindowElement, CentredInTheWorkArea) {
  HWND hwnd = attach(u"frame");
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{760, 370, 1160, 670})) << "(1920 - 400) / 2, (1040 - 300) / 2";
  HWND placed = attach(u"session");
  EXPECT_EQ(window_rect(placed), (std::vector<LONG>{100, 100, 400, 300}));
}

TEST_F(WindowElement, BorderHitTest) {
  HWND hwnd = attach(u"frame");
  struct Case {
    int x, y;
    LRESULT code;
  } cases[] = {{2, 2, HTTOPLEFT},      {100, 2, HTTOP},      {2, 100, HTLEFT},        {397, 2, HTTOPRIGHT},
               {396, 100, HTRIGHT},    {2, 297, HTBOTTOMLEFT}, {100, 296, HTBOTTOM},  {399, 299, HTBOTTOMRIGHT},
               {4, 4, HTCLIENT},       {3, 4, HTLEFT},       {100, 100, HTCLIENT},    {395, 295, HTCLIENT}};
  for (const Case& c : cases) EXPECT_EQ(hit(hwnd, c.x, c.y), c.code) << c.x << "," << c.y;
  root(hwnd)->SetBorderSize(0);
  for (const Case& c : cases) EXPECT_EQ(hit(hwnd, c.x, c.y), HTCLIENT) << c.x << "," << c.y;
  root(hwnd)->SetBorderSize(4);
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  settle();
  EXPECT_EQ(hit(hwnd, 2, 2), HTCLIENT) << "maximised";
  EXPECT_EQ(hit(hwnd, 100, 2), HTCLIENT);
}

TEST_F(WindowElement, CaptionDragMovesTheWindowByTheDelta) {
  HWND hwnd = attach(u"frame");
  drag(hwnd, 100, 10, 50, 20);
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{810, 390, 1210, 690}));
  drag(hwnd, 100, 40, 50, 20);
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{810, 390, 1210, 690})) << "below the caption";
  drag(hwnd, 320, 10, 50, 20);
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{810, 390, 1210, 690})) << "on an element over the caption";
  root(hwnd)->SetCaptionLeft(120);
  drag(hwnd, 100, 10, 50, 20);
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{810, 390, 1210, 690})) << "left of the caption's inset";
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  settle();
  const std::vector<LONG> maximised = window_rect(hwnd);
  drag(hwnd, 200, 10, 50, 20);
  EXPECT_EQ(window_rect(hwnd), maximised) << "a maximised window does not move";
}

TEST_F(WindowElement, SizeLimits) {
  HWND hwnd = attach(u"frame");
  struct Case {
    int max_width, max_height;
    POINT max;
  } cases[] = {{0, 0, {1920, 1040}}, {3000, 500, {1920, 500}}, {800, 600, {800, 600}}, {640, 0, {640, 1040}}};
  for (const Case& c : cases) {
    root(hwnd)->SetMaxWidth(c.max_width);
    root(hwnd)->SetMaxHeight(c.max_height);
    MINMAXINFO info{{-1, -1}, {-1, -1}, {-7, -7}, {-1, -1}, {-1, -1}};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::vector<LONG>({info.ptMinTrackSize.x, info.ptMinTrackSize.y, info.ptMaxSize.x, info.ptMaxSize.y,
                                 info.ptMaxTrackSize.x, info.ptMaxTrackSize.y, info.ptMaxPosition.x}),
              std::vector<LONG>({200, 150, c.max.x, c.max.y, c.max.x, c.max.y, -7}))
        << c.max_width << " x " << c.max_height;
  }
  root(hwnd)->SetMaxWidth(0);
  root(hwnd)->SetMaxHeight(0);
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  settle();
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{0, 0, 1920, 1040})) << "no maximum: the work area";
  ShowWindow(hwnd, SW_RESTORE);
  settle();
  drag(hwnd, 2, 100, 300, 0);
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{960, 370, 1160, 670})) << "the left border stops at the minimum width";
}

TEST_F(WindowElement, RegionFollowsTheSize) {
  HWND hwnd = attach(u"frame");
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  save_png(hwnd, "frame_region.png");
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(hwnd, region), ERROR);
  RECT box;
  GetRgnBox(region, &box);
  // The shape is made one pixel past the window's size (as region shapes are given); the window
  // cuts it.
  EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}), std::vector<LONG>({0, 0, 301, 201}));
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{0, 0, false}, {1, 1, false},  {299, 1, false}, {2, 2, true},    {8, 8, true},
               {150, 0, true}, {0, 100, true}, {0, 199, true},  {299, 199, true}, {299, 100, true}};
  for (const Case& c : cases) EXPECT_EQ(PtInRegion(region, c.x, c.y) != 0, c.inside) << c.x << "," << c.y;
  DeleteObject(region);
}

TEST_F(WindowElement, LayeredWindowGetsNoRegion) {
  HWND hwnd = attach(u"layered");
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(hwnd, region), ERROR);
  DeleteObject(region);
  EXPECT_EQ(pixel(hwnd, 299, 0), 0xFFE6E6E6u) << "repainted whole at the new size";
}

TEST_F(WindowElement, LayeredCaretBlinksAndPausesDuringAMove) {
  HWND hwnd = attach(u"layered");
  duCtrlManager* manager = GetCtrlManager(hwnd);
  constexpr uint32_t kBackground = 0xFFE6E6E6u;
  constexpr uint32_t kCaret = 0xFF000000u;
  EXPECT_EQ(manager->SetCaretPos(100, 8), 0) << "no caret yet";
  EXPECT_EQ(manager->CreateCaret(0, 16), 0);
  ASSERT_EQ(manager->CreateCaret(2, 16), 1);
  ASSERT_EQ(manager->SetCaretPos(100, 8), 1);
  save_png(hwnd, "layered_caret.png");
  EXPECT_EQ(pixel(hwnd, 100, 8), kCaret) << "shown at once";
  EXPECT_EQ(pixel(hwnd, 101, 23), kCaret);
  EXPECT_EQ(pixel(hwnd, 102, 8), kBackground);
  std::vector<uint32_t> blinks;
  for (int i = 0; i < 4; ++i) {
    advance_and_run(clock_, GetCaretBlinkTime());
    blinks.push_back(pixel(hwnd, 100, 8));
  }
  EXPECT_EQ(blinks, (std::vector<uint32_t>{kBackground, kCaret, kBackground, kCaret}));

  // While the window is moved the caret stays as it was, whatever time passes.
  std::vector<uint32_t> during;
  set_behaviour(hwnd, [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_ENTERSIZEMOVE) return std::nullopt;
    during.push_back(pixel(hwnd, 100, 8));
    advance_and_run(clock_, 3 * GetCaretBlinkTime());
    during.push_back(pixel(hwnd, 100, 8));
    inject_mouse(Mouse::kMove, 50 + 20 + 40, 60 + 10 + 30);
    inject_mouse(Mouse::kLeftUp, 50 + 20 + 40, 60 + 10 + 30);
    return std::nullopt;
  });
  inject_mouse(Mouse::kMove, 50 + 20, 60 + 10);
  inject_mouse(Mouse::kLeftDown, 50 + 20, 60 + 10);
  run_until_idle();
  EXPECT_EQ(during, (std::vector<uint32_t>{kCaret, kCaret}));
  EXPECT_EQ(window_rect(hwnd), (std::vector<LONG>{90, 90, 290, 190}));
  EXPECT_EQ(pixel(hwnd, 100, 8), kCaret) << "moved with the window as it was";
  blinks.clear();
  for (int i = 0; i < 2; ++i) {
    advance_and_run(clock_, GetCaretBlinkTime());
    blinks.push_back(pixel(hwnd, 100, 8));
  }
  EXPECT_EQ(blinks, (std::vector<uint32_t>{kBackground, kCaret})) << "blinking again";
  manager->HideCaret();
  advance_and_run(clock_, 3 * GetCaretBlinkTime());
  EXPECT_EQ(pixel(hwnd, 100, 8), kCaret) << "hidden: the blink stops where it was";
  EXPECT_EQ(manager->DestroyCaret(), 1);
  EXPECT_EQ(manager->SetCaretPos(100, 8), 0);
}

}  // namespace
