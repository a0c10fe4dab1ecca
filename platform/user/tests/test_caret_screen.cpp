// The caret (blinking on the platform clock, hidden while painting), the screen's monitors and
// work areas, and class values.
#include <gtest/gtest.h>

#include "platform/user/tests/user_test_util.h"

namespace {

using user_test::Behaviours;
using user_test::make;
using user_test::opaque;
using user_test::rect_values;
using user_test::window_rect;
using vexo::testing::advance_and_run;
using vexo::testing::run_until_idle;
using vexo::testing::window_image;

class Caret : public user_test::UserTest {};

const uint32_t kWhite = opaque(RGB(255, 255, 255));
// Inverting turns the three colour bytes from FF to 00, while the alpha byte stays FF.
const uint32_t kInverted = 0xFF000000u;  // white inverted

TEST_F(Caret, BlinksEvery530MsOfVirtualTime) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  settle();
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
  EXPECT_FALSE(SetCaretPos(1, 1)) << "no caret yet";
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(10, 20));
  EXPECT_EQ(window_image(w).at(10, 20), kWhite) << "created hidden";
  ASSERT_TRUE(ShowCaret(w));
  // Each step counts on from the one before, so the checks fall at 0, 529, 530, 1059, 1060 and
  // 1590 ms. That catches the caret just before and exactly at its first two changes, then at the
  // third.
  const std::vector<std::pair<uint64_t, uint32_t>> steps = {{0, kInverted}, {529, kInverted}, {1, kWhite},
                                                            {529, kWhite}, {1, kInverted}, {530, kWhite}};
  for (const auto& [ms, pixel] : steps) {
    advance_and_run(clock_, ms);
    const vexo::display::Picture pic = window_image(w);
    EXPECT_EQ(pic.at(10, 20), pixel) << "after +" << ms;
    // This is the last pixel of a 2x10 caret at (10, 20): 10 + 2 - 1 and 20 + 10 - 1. Column 12 is
    // the first one outside it.
    EXPECT_EQ(pic.at(11, 29), pixel);
    EXPECT_EQ(pic.at(12, 20), kWhite) << "2 pixels wide";
  }
  // The last step left the caret in its white phase, so seeing it at the new place shows that the
  // move itself turns it on.
  SetCaretPos(50, 50);
  EXPECT_EQ(window_image(w).at(50, 50), kInverted) << "moved and shown at once";
  EXPECT_EQ(window_image(w).at(10, 20), kWhite);
  POINT p;
  EXPECT_TRUE(GetCaretPos(&p));
  EXPECT_EQ((std::vector<LONG>{p.x, p.y}), (std::vector<LONG>{50, 50}));
  HideCaret(w);
  EXPECT_EQ(window_image(w).at(50, 50), kWhite);
  // In 2000 ms three blink periods of 530 ms end. Being an odd number, they would leave a caret
  // that still blinked from white inverted.
  advance_and_run(clock_, 2000);
  EXPECT_EQ(window_image(w).at(50, 50), kWhite) << "hidden: no blinking";
  ShowCaret(w);
  EXPECT_EQ(window_image(w).at(50, 50), kInverted);
  DestroyCaret();
  EXPECT_EQ(window_image(w).at(50, 50), kWhite);
}

TEST_F(Caret, IsHiddenWhilePaintingAndDiesWithItsWindow) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  settle();
  std::vector<uint32_t> during_paint;
  // The pixel is read between BeginPaint and EndPaint, while the caret must be off the picture.
  Behaviours::get().set(w, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    during_paint.push_back(window_image(h).at(10, 20));
    EndPaint(h, &ps);
    return 0;
  });
  CreateCaret(w, nullptr, 2, 10);
  SetCaretPos(10, 20);
  ShowCaret(w);
  InvalidateRect(w, nullptr, FALSE);
  run_until_idle();
  // The single entry also shows that the window was painted exactly once.
  EXPECT_EQ(during_paint, (std::vector<uint32_t>{kWhite}));
  EXPECT_EQ(window_image(w).at(10, 20), kInverted) << "back after EndPaint";
  DestroyWindow(w);
  POINT p;
  EXPECT_FALSE(GetCaretPos(&p));
  // Nothing is expected after this: it runs the clock past three blink periods, so that a blink
  // timer outliving its window would fire here.
  advance_and_run(clock_, 2000);
}

class Screen : public user_test::UserTest {};

TEST_F(Screen, MonitorsWorkAreasAndTheVirtualScreen) {
  // The second monitor lies to the left, at negative x, and starts 56 rows lower, which leaves a
  // gap above it that belongs to no monitor. The virtual screen runs from -1280 to 1920, so it is
  // 3200 wide.
  ASSERT_TRUE(vexo::set_monitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                                  {RECT{-1280, 56, 0, 1080}, RECT{-1280, 56, 0, 1050}}}));
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(rect_values(work), (std::vector<LONG>{0, 0, 1920, 1040}));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // The point (-10, 10) lies in the gap. It is 10 columns from the primary monitor but 46 rows
  // from the second, so the nearest is the primary.
  struct Case {
    POINT p;
    DWORD flags;
    int monitor;  // 1 primary, 2 second, 0 none
  } cases[] = {{{10, 10}, MONITOR_DEFAULTTONULL, 1},       {{-10, 100}, MONITOR_DEFAULTTONULL, 2},
               {{-10, 10}, MONITOR_DEFAULTTONULL, 0},      {{-10, 10}, MONITOR_DEFAULTTONEAREST, 1},
               {{5000, 5000}, MONITOR_DEFAULTTOPRIMARY, 1}, {{-5000, 500}, MONITOR_DEFAULTTONEAREST, 2}};
  for (const Case& c : cases) {
    HMONITOR m = MonitorFromPoint(c.p, c.flags);
    MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
    if (c.monitor == 0) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_TRUE(GetMonitorInfoW(m, &info)) << c.p.x << "," << c.p.y;
    EXPECT_EQ(info.dwFlags == MONITORINFOF_PRIMARY, c.monitor == 1) << c.p.x << "," << c.p.y;
  }
  // GetMonitorInfoW checks cbSize, and a size one byte short is refused.
  MONITORINFO small{sizeof(MONITORINFO) - 1, {}, {}, 0};
  EXPECT_FALSE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &small));
  // An empty list is refused and the two monitors stay, as the maximised window below relies on
  // them.
  EXPECT_FALSE(vexo::set_monitors({}));

  // The window spans x -1000 to -700, wholly on the second monitor.
  HWND w = make(WS_POPUP | WS_VISIBLE, -1000, 200, 300, 200);
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{-1280, 56, 0, 1050})) << "its own monitor's work area";
  run_until_idle();
  const vexo::display::Picture screen = vexo::testing::screen_image();
  EXPECT_EQ(screen.width, 3200);
  // The picture starts at the virtual screen's corner (-1280, 0), so column 100 is x -1180. Row
  // 500 falls in the maximised window, and row 10 in the gap above y 56.
  EXPECT_EQ(screen.at(100, 500), kWhite) << "x -1180 on the screen";
  EXPECT_EQ(screen.at(100, 10), opaque(vexo::display::kDesktopColor)) << "above the second monitor";
}

TEST_F(Screen, ClassValuesAreSharedByTheClassesWindows) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  HWND b = make(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100);
  WNDCLASSW wc{};
  // The name is found whatever its case, and comes back as it was registered.
  ASSERT_TRUE(GetClassInfoW(nullptr, u"vexousertest", &wc));
  EXPECT_EQ(wc.lpfnWndProc, user_test::test_proc);
  EXPECT_EQ(std::u16string(wc.lpszClassName), u"VexoUserTest");
  const ATOM atom = static_cast<ATOM>(GetClassLongPtrW(a, GCW_ATOM));
  WNDCLASSEXW ex{};
  ASSERT_TRUE(GetClassInfoExW(nullptr, MAKEINTATOM(atom), &ex));
  EXPECT_EQ(ex.cbSize, sizeof(WNDCLASSEXW));
  EXPECT_FALSE(GetClassInfoW(nullptr, u"NoSuchClass", &wc));

  EXPECT_EQ(GetClassLongPtrW(a, GCL_STYLE), 0u);
  // The setter returns the value it replaces. Setting through a and reading through b shows that
  // the value belongs to the class.
  EXPECT_EQ(SetClassLongPtrW(a, GCL_STYLE, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), 0u);
  EXPECT_EQ(GetClassLongPtrW(b, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
  settle();
  // Both clicks land in b, which covers x 300 to 400. With CS_DBLCLKS set through a, the second
  // press arrives as a double click instead of another WM_LBUTTONDOWN.
  vexo::testing::inject_click(350, 150);
  vexo::testing::inject_click(350, 150);
  run_until_idle();
  EXPECT_EQ(user_test::Recorder::get().messages({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
  // Puts back the style of 0 read at the start, since the change reaches every window of the
  // class.
  SetClassLongPtrW(a, GCL_STYLE, 0);

  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  const ULONG_PTR arrow = SetClassLongPtrW(b, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(hand));
  EXPECT_EQ(arrow, reinterpret_cast<ULONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
  // The pointer goes over a, although the cursor was set through b.
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 150, 150);
  run_until_idle();
  EXPECT_EQ(GetCursor(), hand) << "the class cursor of the window under the pointer";
  SetClassLongPtrW(b, GCLP_HCURSOR, static_cast<LONG_PTR>(arrow));
  EXPECT_EQ(GetClassLongPtrW(a, 12345), 0u);
  EXPECT_EQ(SetClassLongPtrW(a, GCLP_WNDPROC, 0), 0u) << "a class keeps a procedure";
  EXPECT_EQ(GetClassLongPtrW(nullptr, GCL_STYLE), 0u);

  // The two index names reach the same slot, so a value set by one is read by the other.
  SetWindowLongPtrW(a, GWL_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtrW(a, GWLP_USERDATA), 77);
}

}  // namespace
