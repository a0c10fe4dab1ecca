// Window states and placement: the SC_MOVE and SC_SIZE loops, size limits, maximising to the
// work area, minimising and restoring, the caption boxes, z-order bands and owners, and a plain
// window that places itself, answers hit tests and drags itself like the skin's window element.
#include <gtest/gtest.h>

#include "platform/user/tests/user_test_util.h"

namespace {

using user_test::Behaviour;
using user_test::Behaviours;
using user_test::Entry;
using user_test::make;
using user_test::Recorder;
using user_test::rect_values;
using user_test::top_level_windows;
using user_test::window_rect;
using user_test::xy;
using vexo::testing::inject_click;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;
using vexo::testing::run_until_idle;

// Windows are put through moves, sizing, state changes and z-order changes, by injected input or
// by direct calls, and the tests compare the resulting rectangles, the messages in the Recorder
// and the pixels. Injected input waits in a queue until a message loop runs, so a test queues a
// whole drag and then pumps it. Behaviours lets a test answer chosen messages of one window in
// place of the default handling. Coordinates assume a 1920 x 1080 screen whose work area is 1040
// high.
class WindowState : public user_test::UserTest {};

// Answers WM_GETMINMAXINFO with these track sizes.
Behaviour track_limits(POINT min, POINT max) {
  // Captures by copy because the behaviour runs long after this function and its parameters are
  // gone.
  return [=](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m != WM_GETMINMAXINFO) return std::nullopt;
    auto* info = reinterpret_cast<MINMAXINFO*>(l);
    info->ptMinTrackSize = min;
    info->ptMaxTrackSize = max;
    return 0;
  };
}

TEST_F(WindowState, ScMoveFromAPressDragsTheWindowByThePointerDelta) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  Behaviours::get().set(w, [](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m != WM_LBUTTONDOWN) return std::nullopt;
    POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    // SC_MOVE takes the pointer's position in screen coordinates, while the button message carries
    // client ones: client (50, 10) becomes (150, 110). The loop measures its deltas from this
    // point.
    ClientToScreen(h, &p);
    if (GetCapture() == h) ReleaseCapture();
    // Does not return until the move loop has ended; the loop itself takes the queued moves and
    // the release. Capture is given up before it so that the loop can take its own.
    SendMessageW(h, WM_SYSCOMMAND, SC_MOVE | 9, xy(p.x, p.y));
    return 0;
  });
  inject_mouse(Mouse::kMove, 150, 110);
  settle();
  inject_mouse(Mouse::kLeftDown, 150, 110);
  inject_mouse(Mouse::kMove, 200, 160);
  inject_mouse(Mouse::kMove, 250, 210);
  inject_mouse(Mouse::kLeftUp, 250, 210);
  run_until_idle();
  auto log = Recorder::get().take({WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                                   WM_MOVE, WM_EXITSIZEMOVE});
  std::vector<UINT> order;
  std::vector<LPARAM> moves;
  for (const Entry& e : log) {
    order.push_back(e.msg);
    if (e.msg == WM_MOVE) moves.push_back(e.l);
  }
  // The limits are asked for once at the start, then each of the two moves brings one changing,
  // changed and move triple. The release is at the last move's position, so it adds none.
  EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                                      WM_MOVE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_EXITSIZEMOVE}));
  // The pointer is 50 and then 100 pixels from the press on both axes, which takes the corner from
  // (100, 100) to (150, 150) and (200, 200).
  EXPECT_EQ(moves, (std::vector<LPARAM>{xy(150, 150), xy(200, 200)}));
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{200, 200, 500, 400}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowState, EscapeEndsAMoveWhereItStarted) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  settle();
  // Both inputs are queued before the command because the SendMessageW below blocks until the loop
  // ends. The move alone would carry the window by (150, 150); Escape has to undo that.
  inject_mouse(Mouse::kMove, 300, 300);
  vexo::testing::inject_key(VK_ESCAPE);
  SendMessageW(w, WM_SYSCOMMAND, SC_MOVE | 9, xy(150, 150));
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{100, 100, 400, 300}));
  EXPECT_EQ(Recorder::get().messages({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
}

TEST_F(WindowState, BorderDragsAreClampedByTheTrackSizes) {
  struct Case {
    POINT press;  // on the frame of the window (100, 100) - (500, 400)
    POINT to;
    std::vector<LONG> rect;
  } cases[] = {
      {{499, 399}, {0, 0}, {100, 100, 300, 250}},        // bottom-right: the minimum
      {{499, 399}, {1500, 1000}, {100, 100, 700, 550}},  // the maximum
      {{499, 399}, {549, 419}, {100, 100, 550, 420}},    // free
      {{100, 250}, {400, 250}, {300, 100, 500, 400}},    // left edge: the right one stays
      {{250, 100}, {250, 0}, {100, 0, 500, 400}},        // top edge
  };
  // The size follows the pointer's delta and is then clamped. To (549, 419) adds 50 and 20, giving
  // 450 x 320. To (1500, 1000) would give 1401 x 901 and stops at 600 x 450. The left edge dragged
  // by 300 would leave a width of 100, so the minimum of 200 holds it at 500 - 200 = 300 and the
  // right edge stays put.
  for (const Case& c : cases) {
    HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    Behaviours::get().set(w, track_limits(POINT{200, 150}, POINT{600, 450}));
    settle();
    inject_mouse(Mouse::kLeftDown, c.press.x, c.press.y);
    inject_mouse(Mouse::kMove, c.to.x, c.to.y);
    inject_mouse(Mouse::kLeftUp, c.to.x, c.to.y);
    run_until_idle();
    EXPECT_EQ(window_rect(w), c.rect) << c.press.x << "," << c.press.y << " -> " << c.to.x << "," << c.to.y;
    EXPECT_EQ(Recorder::get().messages({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
              (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    DestroyWindow(w);
  }
}

TEST_F(WindowState, MaximisingFillsTheWorkAreaAndRestoringGoesBack) {
  struct Case {
    DWORD style;
    std::vector<LONG> rect;  // maximised
    LPARAM client;
  } cases[] = {
      {WS_POPUP, {0, 0, 1920, 1040}, xy(1920, 1040)},
      {WS_OVERLAPPEDWINDOW, {-4, -4, 1924, 1044}, xy(1920, 1040 - 22)},  // the frame hangs outside
  };
  // The overlapped window is larger than the work area by its 4-pixel frame on every side, so its
  // client area spans the full 1920 pixels. In height, 1048 less two frames and the 22-pixel
  // caption leaves 1018. The popup has no frame and matches the work area exactly.
  for (const Case& c : cases) {
    HWND w = make(c.style | WS_VISIBLE, 100, 100, 400, 300);
    settle();
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_EQ(window_rect(w), c.rect);
    EXPECT_EQ(Recorder::get().take({WM_SIZE}), (std::vector<Entry>{{w, WM_SIZE, SIZE_MAXIMIZED, c.client}}));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_EQ(window_rect(w), (std::vector<LONG>{100, 100, 500, 400}));
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(Recorder::get().take({WM_SIZE}),
              (std::vector<Entry>{{w, WM_SIZE, SIZE_RESTORED, xy(client.right, client.bottom)}}));
    DestroyWindow(w);
  }
}

TEST_F(WindowState, MinimisingHidesFromTheScreenPassesTheActivationAndRestoresToMaximised) {
  HWND other = make(WS_POPUP | WS_VISIBLE, 600, 600, 100, 100);
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
  settle();
  ShowWindow(w, SW_SHOWMAXIMIZED);
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  // Minimised is not hidden: the visible state stays set although nothing of the window is on the
  // screen.
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetActiveWindow(), other);
  auto sizes = Recorder::get().take({WM_SIZE});
  ASSERT_FALSE(sizes.empty());
  // The log also holds the size message from maximising, so just the last entry is compared.
  EXPECT_EQ(sizes.back(), (Entry{w, WM_SIZE, SIZE_MINIMIZED, 0}));
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(rect_values(client), (std::vector<LONG>{0, 0, 0, 0}));
  // This point lies inside both the normal and the maximised rectangle of the window and outside
  // the other one, so the desktop colour shows that it has gone.
  EXPECT_EQ(vexo::testing::screen_image().at(300, 300), user_test::opaque(vexo::display::kDesktopColor));
  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(w)) << "back to the maximised state it was minimised from";
  EXPECT_EQ(GetActiveWindow(), w);
  // Restoring takes two steps here: the first leaves the minimised state for the maximised one,
  // and the second returns to the normal rectangle kept since before both.
  ShowWindow(w, SW_RESTORE);
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{100, 100, 500, 400}));
}

TEST_F(WindowState, MaxSizeFromMinMaxInfoIsKept) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
  Behaviours::get().set(w, [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m != WM_GETMINMAXINFO) return std::nullopt;
    auto* info = reinterpret_cast<MINMAXINFO*>(l);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Gives 1920 x 800: the width of 3000 is cut to the work area, and the height of 800 is below
    // 1040 and stands.
    info->ptMaxSize = POINT{std::min<LONG>(3000, work.right - work.left), std::min<LONG>(800, work.bottom - work.top)};
    return 0;
  });
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{0, 0, 1920, 800})) << "a width above the work area's gives the work area's";
}

TEST_F(WindowState, DefaultHitCodesOfAFrame) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  HWND dialog = make(WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 600, 100, 200, 100);
  settle();
  struct Case {
    HWND hwnd;
    POINT p;  // window coordinates
    LRESULT hit;
  } cases[] = {
      {w, {200, 10}, HTCAPTION},     {w, {384, 15}, HTCLOSE},       {w, {360, 15}, HTMAXBUTTON},
      {w, {340, 15}, HTMINBUTTON},   {w, {0, 150}, HTLEFT},         {w, {399, 150}, HTRIGHT},
      {w, {200, 0}, HTTOP},          {w, {200, 299}, HTBOTTOM},     {w, {0, 0}, HTTOPLEFT},
      {w, {399, 0}, HTTOPRIGHT},     {w, {0, 299}, HTBOTTOMLEFT},   {w, {399, 299}, HTBOTTOMRIGHT},
      {w, {10, 2}, HTTOPLEFT},       {w, {2, 290}, HTBOTTOMLEFT},   {w, {200, 100}, HTCLIENT},
      {w, {-1, 50}, HTNOWHERE},      {dialog, {0, 50}, HTBORDER},   {dialog, {100, 10}, HTCAPTION},
      {dialog, {184, 15}, HTCLOSE},  {dialog, {160, 15}, HTCAPTION},
  };
  // Points are given from the window's corner and moved to screen coordinates, which the hit test
  // expects. Corner zones reach further along an edge than the frame is thick: (10, 2) is still
  // top-left and (2, 290) bottom-left. The dialog has no sizing frame, so its edge is a plain
  // border, and without a maximise box the spot 40 pixels from its right edge is caption, where
  // the first window has the box.
  for (const Case& c : cases) {
    RECT r;
    GetWindowRect(c.hwnd, &r);
    EXPECT_EQ(SendMessageW(c.hwnd, WM_NCHITTEST, 0, xy(r.left + c.p.x, r.top + c.p.y)), c.hit) << c.p.x << "," << c.p.y;
  }
  ShowWindow(w, SW_SHOWMAXIMIZED);
  // The maximised window starts at x = -4, so x = -2 is on its left frame, which answered HTLEFT
  // before.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, xy(-2, 500)), HTBORDER) << "a maximised frame does not size";
}

TEST_F(WindowState, FrameMetricsClientAreaAndCoordinates) {
  RECT r{0, 0, 100, 100};
  ASSERT_TRUE(AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0));
  // The frame adds 4 on each side, and the caption of 22 goes on top: 4 + 22 = 26.
  EXPECT_EQ(rect_values(r), (std::vector<LONG>{-4, -26, 104, 104}));
  r = RECT{0, 0, 100, 100};
  AdjustWindowRectEx(&r, WS_CHILD | WS_BORDER, FALSE, WS_EX_CLIENTEDGE);
  // One pixel of border and two of client edge make 3 on each side.
  EXPECT_EQ(rect_values(r), (std::vector<LONG>{-3, -3, 103, 103}));
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 22);
  EXPECT_EQ(GetSystemMetrics(SM_CXSIZEFRAME), 4);

  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, w);
  GetClientRect(w, &r);
  // 400 - 2 * 4 = 392 wide and 300 - 2 * 4 - 22 = 270 high.
  EXPECT_EQ(rect_values(r), (std::vector<LONG>{0, 0, 392, 270}));
  POINT p{0, 0};
  ClientToScreen(w, &p);
  EXPECT_EQ((std::vector<LONG>{p.x, p.y}), (std::vector<LONG>{104, 126}));
  EXPECT_EQ(window_rect(child), (std::vector<LONG>{114, 136, 164, 186}));
  POINT pts[2] = {{0, 0}, {5, 5}};
  // The result packs the shift that was applied, x in the low word and y in the high word. The
  // child sits at (10, 10) in its parent, so every point moves by that much.
  EXPECT_EQ(MapWindowPoints(child, w, pts, 2), static_cast<int>(MAKELONG(10, 10)));
  EXPECT_EQ((std::vector<LONG>{pts[0].x, pts[0].y, pts[1].x, pts[1].y}), (std::vector<LONG>{10, 10, 15, 15}));
  // A null target means the screen. A count of 1 converts just the first point: (10, 10) plus the
  // client origin (104, 126) gives (114, 136).
  MapWindowPoints(w, nullptr, pts, 1);
  EXPECT_EQ((std::vector<LONG>{pts[0].x, pts[0].y}), (std::vector<LONG>{114, 136}));
  ScreenToClient(child, &pts[0]);
  EXPECT_EQ((std::vector<LONG>{pts[0].x, pts[0].y}), (std::vector<LONG>{0, 0}));
}

TEST_F(WindowState, CaptionBoxesActWhenReleasedOverThem) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  settle();
  Recorder::get().take({WM_SYSCOMMAND});
  inject_click(100 + 360, 100 + 15);  // maximise box
  run_until_idle();
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(Recorder::get().take({WM_SYSCOMMAND}),
            (std::vector<Entry>{{w, WM_SYSCOMMAND, static_cast<WPARAM>(SC_MAXIMIZE), xy(460, 115)}}))
      << "a command chosen with the mouse carries the pointer's position";
  RECT r;
  GetWindowRect(w, &r);
  // The box keeps its distance from the right edge: 40 pixels, as 360 was in a window 400 wide.
  // Maximised, that is 1924 - 40 = 1884.
  inject_click(r.left + (r.right - r.left) - 40, r.top + 15);  // the same box, now "restore"
  run_until_idle();
  EXPECT_FALSE(IsZoomed(w));
  // Pressing only arms the box; the release decides. Let go over the client area it does nothing,
  // while the second try, released one pixel away but still over the box, closes the window.
  inject_mouse(Mouse::kLeftDown, 100 + 384, 100 + 15);  // close box, released elsewhere
  inject_mouse(Mouse::kLeftUp, 100 + 200, 100 + 150);
  run_until_idle();
  EXPECT_TRUE(IsWindow(w));
  inject_mouse(Mouse::kLeftDown, 100 + 384, 100 + 15);
  inject_mouse(Mouse::kLeftUp, 100 + 385, 100 + 16);
  run_until_idle();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowState, DoubleClickOnTheCaptionMaximisesAndRestores) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  settle();
  inject_click(300, 110);
  // Two clicks at one point with no time between them form a double click, and its second press
  // arrives as WM_NCLBUTTONDBLCLK because the point is on the caption.
  inject_click(300, 110);
  run_until_idle();
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(Recorder::get().take({WM_NCLBUTTONDBLCLK}),
            (std::vector<Entry>{{w, WM_NCLBUTTONDBLCLK, static_cast<WPARAM>(HTCAPTION), xy(300, 110)}}));
}

TEST_F(WindowState, ZOrderKeepsTopmostBandAndOwnedWindowsAboveTheirOwners) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, WS_EX_TOPMOST);
  HWND owner = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND owned = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner);
  // The list runs from front to back. Each new window goes to the top of its own band, so later
  // ones stand before earlier ones but behind the topmost window.
  EXPECT_EQ(top_level_windows(), (std::vector<HWND>{top, owned, owner, a}));
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(top_level_windows(), (std::vector<HWND>{top, a, owned, owner})) << "below the topmost band";
  EXPECT_EQ(GetActiveWindow(), a) << "raised without SWP_NOACTIVATE";
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(top_level_windows(), (std::vector<HWND>{top, owned, owner, a})) << "its owned window comes along above it";
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(top_level_windows(), (std::vector<HWND>{a, top, owned, owner}));
  EXPECT_TRUE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Leaving the topmost band puts the window at the head of the ordinary one, directly below the
  // last topmost window, and not back at its former place.
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(top_level_windows(), (std::vector<HWND>{top, a, owned, owner}));
  // The owner is already last and SWP_NOOWNERZORDER keeps it there, so the lowest place open to
  // the owned window is right above it, where it stands already.
  SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  EXPECT_EQ(top_level_windows(), (std::vector<HWND>{top, a, owned, owner})) << "never below its owner";
}

TEST_F(WindowState, ChildOfTheDesktopIsATopLevelWindow) {
  HWND desktop = GetDesktopWindow();
  RECT r;
  ASSERT_TRUE(GetWindowRect(desktop, &r));
  EXPECT_EQ(rect_values(r), (std::vector<LONG>{0, 0, 1920, 1080}));
  // With the desktop as parent, child coordinates are screen coordinates, and the window joins the
  // top-level list despite WS_CHILD.
  HWND w = make(WS_CHILD | WS_VISIBLE, 300, 200, 100, 50, desktop, WS_EX_TOOLWINDOW);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetParent(w), desktop);
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{300, 200, 400, 250}));
  EXPECT_EQ(top_level_windows().front(), w);
  EXPECT_EQ(WindowFromPoint(POINT{350, 220}), w);
  // The desktop takes a close request without effect and refuses destruction, so a stray call
  // cannot remove the root of all windows.
  EXPECT_EQ(SendMessageW(desktop, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(desktop));
  EXPECT_TRUE(IsWindow(desktop));
}

TEST_F(WindowState, DestroyingAWindowDuringItsSizeLoopEndsTheLoop) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  Behaviours::get().set(w, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The capture test limits this to the sizing loop; a size message from outside it must not
    // destroy the window. The first move triggers it, and the second move and the release then
    // find no window.
    if (m == WM_SIZE && GetCapture() == h) DestroyWindow(h);
    return std::nullopt;
  });
  settle();
  inject_mouse(Mouse::kLeftDown, 499, 399);
  inject_mouse(Mouse::kMove, 520, 420);
  inject_mouse(Mouse::kMove, 540, 440);
  inject_mouse(Mouse::kLeftUp, 540, 440);
  run_until_idle();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetCapture(), nullptr);
  auto log = Recorder::get().messages({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_NCDESTROY});
  // WM_EXITSIZEMOVE is absent because the loop has to notice that its window is gone and stop
  // without sending it anything more.
  EXPECT_EQ(log, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_NCDESTROY})) << "nothing after its last message";
}

TEST_F(WindowState, DestroyingAWindowWhileItHoldsTheCaptureReleasesIt) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  Behaviours::get().set(w, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_MOUSEMOVE && GetCapture() == h) DestroyWindow(h);
    return std::nullopt;
  });
  settle();
  inject_mouse(Mouse::kLeftDown, 150, 150);
  // (50, 50) is outside the window, so the move reaches it only through the capture. Destroying it
  // there must clear the capture, or the next move would be routed to a dead handle.
  inject_mouse(Mouse::kMove, 50, 50);
  inject_mouse(Mouse::kMove, 40, 40);
  inject_mouse(Mouse::kLeftUp, 40, 40);
  run_until_idle();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetCapture(), nullptr);
}

// A borderless window that behaves like the skin's top-level window element: it places itself
// centred on the work area, answers the hit test with resizing borders of `border` pixels and
// their cursors, limits its size, and drags itself from a caption strip `caption` pixels high.
struct SkinFrame {
  // Height of the drag strip in client pixels from the top; 0 turns dragging off.
  int caption = 0;
  // With 0 the whole window answers HTCLIENT and cannot be sized by the mouse.
  int border = 0;
  POINT min{0, 0};
  // Cut to the work area before it is reported, so larger values mean no limit beyond the work
  // area.
  POINT max{0, 0};
};

LRESULT skin_hit_test(HWND h, const SkinFrame& f, LPARAM l) {
  // Comes before the border checks, so a maximised window offers no sizing edges.
  if (IsZoomed(h)) return HTCLIENT;
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  ScreenToClient(h, &p);
  if (f.border == 0) return HTCLIENT;
  RECT c;
  GetClientRect(h, &c);
  const bool top = p.y < f.border, left = p.x < f.border;
  // The client rectangle's right and bottom are one past the last pixel: with a width of 400 and a
  // border of 4 the right border covers x 396 to 399.
  const bool right = p.x >= c.right - f.border, bottom = p.y >= c.bottom - f.border;
  // Corners are tested before edges because a corner point satisfies two edge conditions, and an
  // edge tested first would hide it.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (top) return HTTOP;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

Behaviour skin_frame(SkinFrame f) {
  return [f](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    switch (m) {
      case WM_NCHITTEST:
        return skin_hit_test(h, f, l);
      case WM_SETCURSOR: {
        LPCWSTR shape = nullptr;
        // The low word of lParam is the hit code. It goes through SHORT because hit codes can be
        // negative.
        switch (static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l)))) {
          case HTLEFT: case HTRIGHT: shape = IDC_SIZEWE; break;
          case HTTOP: case HTBOTTOM: shape = IDC_SIZENS; break;
          case HTTOPLEFT: case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
          case HTTOPRIGHT: case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
          // Codes without a sizing cursor go on to the default handling, which shows the arrow
          // over the client area.
          default: return std::nullopt;
        }
        SetCursor(LoadCursorW(nullptr, shape));
        return 0;
      }
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        info->ptMinTrackSize = f.min;
        // Both limits get the same value, so maximising and dragging a border stop at the same
        // size. A limit of 4000 x 4000 becomes 1920 x 1040.
        info->ptMaxSize = info->ptMaxTrackSize =
            POINT{std::min<LONG>(f.max.x, work.right - work.left), std::min<LONG>(f.max.y, work.bottom - work.top)};
        return 0;
      }
      case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // A press on the top border never gets here: the hit test calls it HTTOP, so it arrives as
        // a non-client message. With a strip of 30, y = 29 still drags and y = 30 does not.
        if (f.caption == 0 || p.y >= f.caption || IsZoomed(h)) return std::nullopt;
        POINT s = p;
        ClientToScreen(h, &s);
        if (GetCapture() == h) ReleaseCapture();
        SendMessageW(h, WM_SYSCOMMAND, SC_MOVE | 9, xy(s.x, s.y));
        return 0;
      }
      default:
        return std::nullopt;
    }
  };
}

// Makes the window and places it as the element does for x = y = -1.
HWND skin_window(const SkinFrame& f, int width, int height) {
  // Starts tiny and gets its real size after the behaviour is in place, so the placement already
  // runs with the skin's answers.
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  Behaviours::get().set(h, skin_frame(f));
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centres by halving what is left: (1920 - 400) / 2 = 760 and (1040 - 300) / 2 = 370.
  SetWindowPos(h, nullptr, (work.right - work.left - width) / 2, (work.bottom - work.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  return h;
}

TEST_F(WindowState, SkinLikeWindowPlacesItselfAndAnswersHitCodesWithCursors) {
  HWND w = skin_window(SkinFrame{0, 4, {0, 0}, {4000, 4000}}, 400, 300);
  settle();
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{760, 370, 1160, 670})) << "centred on the 1920 x 1040 work area";
  struct Case {
    POINT client;
    LRESULT hit;
    LPCWSTR cursor;
  } cases[] = {{{2, 2}, HTTOPLEFT, IDC_SIZENWSE}, {{100, 2}, HTTOP, IDC_SIZENS}, {{2, 100}, HTLEFT, IDC_SIZEWE},
               {{398, 298}, HTBOTTOMRIGHT, IDC_SIZENWSE}, {{397, 150}, HTRIGHT, IDC_SIZEWE},
               {{200, 150}, HTCLIENT, IDC_ARROW}};
  for (const Case& c : cases) {
    // The window stands at (760, 370) without a frame, so adding that to a client point gives its
    // screen point.
    inject_mouse(Mouse::kMove, 760 + c.client.x, 370 + c.client.y);
    run_until_idle();
    auto log = Recorder::get().take({WM_SETCURSOR});
    // One move must bring exactly one cursor message. Taking it from the log each time keeps the
    // cases apart.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(log[0].l))), c.hit) << c.client.x << "," << c.client.y;
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.client.x << "," << c.client.y;
  }
  HWND plain = skin_window(SkinFrame{0, 0, {0, 0}, {4000, 4000}}, 400, 300);
  settle();
  // Client point (2, 2), which is a corner for the window with a 4-pixel border above.
  EXPECT_EQ(SendMessageW(plain, WM_NCHITTEST, 0, xy(762, 372)), HTCLIENT) << "border size 0";
}

TEST_F(WindowState, SkinLikeWindowSizesWithinItsLimitsAndMaximisesToTheWorkArea) {
  HWND w = skin_window(SkinFrame{30, 4, {300, 200}, {3000, 3000}}, 400, 300);
  settle();
  inject_mouse(Mouse::kLeftDown, 761, 500);  // left border
  // 200 pixels to the right would leave a width of 200. The minimum of 300 holds the left edge at
  // 1160 - 300 = 860.
  inject_mouse(Mouse::kMove, 961, 500);
  inject_mouse(Mouse::kLeftUp, 961, 500);
  run_until_idle();
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{860, 370, 1160, 670})) << "no narrower than minwidth";
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{0, 0, 1920, 1040})) << "maxwidth above the work area's";
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, xy(1, 1)), HTCLIENT) << "maximised: no borders";
  settle();
  // y = 10 is within the 30-pixel strip and would start a drag in the normal state; the behaviour
  // declines because the window is maximised.
  inject_mouse(Mouse::kLeftDown, 500, 10);
  inject_mouse(Mouse::kMove, 600, 100);
  inject_mouse(Mouse::kLeftUp, 600, 100);
  run_until_idle();
  EXPECT_TRUE(Recorder::get().take({WM_ENTERSIZEMOVE}).empty()) << "a maximised window is not dragged";
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{0, 0, 1920, 1040}));
}

TEST_F(WindowState, SkinLikeWindowDragsFromItsCaptionStripOnly) {
  HWND w = skin_window(SkinFrame{30, 0, {0, 0}, {4000, 4000}}, 400, 300);
  settle();
  inject_mouse(Mouse::kLeftDown, 900, 410);  // y = 40: below the caption
  inject_mouse(Mouse::kMove, 950, 450);
  inject_mouse(Mouse::kLeftUp, 950, 450);
  run_until_idle();
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{760, 370, 1160, 670}));
  inject_mouse(Mouse::kLeftDown, 900, 380);  // y = 10
  inject_mouse(Mouse::kMove, 950, 420);
  inject_mouse(Mouse::kLeftUp, 950, 420);
  run_until_idle();
  // The pointer moved by (50, 40), so (760, 370) becomes (810, 410) and the size stays 400 x 300.
  EXPECT_EQ(window_rect(w), (std::vector<LONG>{810, 410, 1210, 710}));
  // A single pair across both drags shows that the press below the strip did not start a loop.
  EXPECT_EQ(Recorder::get().messages({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
}

}  // namespace
