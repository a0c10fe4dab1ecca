// Scripted input sessions: the exact messages of clicks, double clicks, drags under capture,
// the wheel, hover and leave, mouse activation, keys and text, and where input is routed.
#include <gtest/gtest.h>

#include "platform/user/tests/user_test_util.h"

namespace {

using user_test::Behaviours;
using user_test::Entry;
using user_test::make;
using user_test::Recorder;
using user_test::xy;
using vexo::testing::inject_click;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;
using vexo::testing::run_until_idle;

class Input : public user_test::UserTest {};

WPARAM wp(HWND h) { return reinterpret_cast<WPARAM>(h); }
LPARAM lp(HWND h) { return reinterpret_cast<LPARAM>(h); }
LPARAM hit_and(LRESULT hit, UINT msg) { return MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)); }

// The three messages of one pointer event over a client area.
std::vector<Entry> client_event(HWND h, POINT screen, UINT msg, WPARAM keys, POINT client) {
  return {{h, WM_NCHITTEST, 0, xy(screen.x, screen.y)},
          {h, WM_SETCURSOR, wp(h), hit_and(HTCLIENT, msg)},
          {h, msg, keys, xy(client.x, client.y)}};
}

std::vector<Entry> join(std::initializer_list<std::vector<Entry>> parts) {
  std::vector<Entry> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(Input, ClickGivesHitTestCursorAndClientMessages) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  settle();
  inject_click(150, 130);
  run_until_idle();
  EXPECT_EQ(Recorder::get().take(), join({client_event(w, {150, 130}, WM_MOUSEMOVE, 0, {50, 30}),
                                          client_event(w, {150, 130}, WM_LBUTTONDOWN, MK_LBUTTON, {50, 30}),
                                          client_event(w, {150, 130}, WM_LBUTTONUP, 0, {50, 30})}));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "the class cursor";
}

TEST_F(Input, SecondPressIsADoubleClickOnlyWithCsDblclksInTimeAndPlace) {
  struct Case {
    bool dblclks;
    uint64_t gap_ms;
    int dx;
    UINT second;
  } cases[] = {
      {true, 100, 0, WM_LBUTTONDBLCLK},
      {true, 500, 2, WM_LBUTTONDBLCLK},
      {false, 100, 0, WM_LBUTTONDOWN},
      {true, 501, 0, WM_LBUTTONDOWN},
      {true, 100, 3, WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, 0, c.dblclks);
    settle();
    inject_click(150, 130);
    run_until_idle();
    clock_.advance(c.gap_ms);
    inject_click(150 + c.dx, 130);
    run_until_idle();
    clock_.advance(100);
    inject_click(150 + c.dx, 130);  // a third press starts a new pair
    run_until_idle();
    EXPECT_EQ(Recorder::get().messages({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, c.second, WM_LBUTTONUP,
                                 c.second == WM_LBUTTONDBLCLK || !c.dblclks ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK,
                                 WM_LBUTTONUP}))
        << c.dblclks << " " << c.gap_ms << " " << c.dx;
    DestroyWindow(w);
  }
}

TEST_F(Input, DragUnderCaptureGoesOnBeyondTheWindowWithSignedClientCoordinates) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  Behaviours::get().set(w, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  });
  inject_mouse(Mouse::kLeftDown, 150, 130);
  settle();
  EXPECT_EQ(GetCapture(), w);
  inject_mouse(Mouse::kMove, 90, 80);
  inject_mouse(Mouse::kMove, 400, 300);
  inject_mouse(Mouse::kLeftUp, 400, 300);
  inject_mouse(Mouse::kMove, 401, 300);
  run_until_idle();
  EXPECT_EQ(Recorder::get().take(), (std::vector<Entry>{{w, WM_MOUSEMOVE, MK_LBUTTON, xy(-10, -20)},
                                                        {w, WM_MOUSEMOVE, MK_LBUTTON, xy(300, 200)},
                                                        {w, WM_LBUTTONUP, 0, xy(300, 200)},
                                                        {w, WM_CAPTURECHANGED, 0, 0}}))
      << "no hit test or cursor under capture; after it the desktop has the pointer";
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, WheelGoesToTheFocusWindowWithScreenCoordinatesThenItsParent) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, top);
  SetFocus(child);
  inject_mouse(Mouse::kMove, 450, 350);
  settle();
  inject_mouse(Mouse::kWheel, 450, 350, 120);
  inject_mouse(Mouse::kWheel, 450, 350, -240);
  run_until_idle();
  const WPARAM up = MAKEWPARAM(0, 120), down = MAKEWPARAM(0, static_cast<WORD>(-240));
  EXPECT_EQ(Recorder::get().take(), (std::vector<Entry>{{child, WM_MOUSEWHEEL, up, xy(450, 350)},
                                                        {top, WM_MOUSEWHEEL, up, xy(450, 350)},
                                                        {child, WM_MOUSEWHEEL, down, xy(450, 350)},
                                                        {top, WM_MOUSEWHEEL, down, xy(450, 350)}}));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(down), -240);
}

// A window that asks for hover and leave notices on every mouse message, as the skin's control
// manager does.
void track_on_mouse_messages(HWND w, DWORD hover_ms) {
  Behaviours::get().set(w, [hover_ms](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
      TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, h, hover_ms};
      TrackMouseEvent(&tme);
    }
    return std::nullopt;
  });
}

TEST_F(Input, HoverComesOnceAfterItsTimeAndLeaveWhenThePointerExits) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  track_on_mouse_messages(w, 200);
  inject_mouse(Mouse::kMove, 150, 130);
  settle();
  vexo::testing::advance_and_run(clock_, 150);
  inject_mouse(Mouse::kMove, 160, 135);  // moving on restarts the hover time
  run_until_idle();
  vexo::testing::advance_and_run(clock_, 199);
  EXPECT_TRUE(Recorder::get().take({WM_MOUSEHOVER, WM_MOUSELEAVE}).empty());
  vexo::testing::advance_and_run(clock_, 1);
  EXPECT_EQ(Recorder::get().take({WM_MOUSEHOVER, WM_MOUSELEAVE}), (std::vector<Entry>{{w, WM_MOUSEHOVER, 0, xy(60, 35)}}));
  vexo::testing::advance_and_run(clock_, 1000);
  EXPECT_TRUE(Recorder::get().take({WM_MOUSEHOVER, WM_MOUSELEAVE}).empty()) << "once";

  inject_mouse(Mouse::kMove, 1000, 900);
  inject_mouse(Mouse::kMove, 1001, 900);
  run_until_idle();
  EXPECT_EQ(Recorder::get().take(), (std::vector<Entry>{{w, WM_MOUSELEAVE, 0, 0}}));
}

TEST_F(Input, LeaveWhenThePointerMovesToAnotherWindowOrTheFrame) {
  HWND a = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  HWND b = make(WS_POPUP | WS_VISIBLE, 500, 100, 100, 100);
  track_on_mouse_messages(a, 400);
  inject_mouse(Mouse::kMove, 200, 200);
  settle();
  inject_mouse(Mouse::kMove, 200, 110);  // the caption of a
  run_until_idle();
  EXPECT_EQ(Recorder::get().take({WM_MOUSELEAVE, WM_NCMOUSEMOVE}),
            (std::vector<Entry>{{a, WM_MOUSELEAVE, 0, 0}, {a, WM_NCMOUSEMOVE, static_cast<WPARAM>(HTCAPTION), xy(200, 110)}}));
  inject_mouse(Mouse::kMove, 200, 200);
  inject_mouse(Mouse::kMove, 550, 150);
  run_until_idle();
  EXPECT_EQ(Recorder::get().messages({WM_MOUSELEAVE, WM_MOUSEMOVE}),
            (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE, WM_MOUSEMOVE}))
      << "a's leave comes before b's move";
  (void)b;
}

TEST_F(Input, MaNoActivatePopupTakesTheClickAndLeavesTheActiveWindow) {
  HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400);
  HWND popup = make(WS_POPUP, 800, 200, 100, 100, owner, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  Behaviours::get().set(popup, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return std::nullopt;
  });
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  settle();
  ASSERT_EQ(GetActiveWindow(), owner);
  inject_click(850, 250);
  run_until_idle();
  EXPECT_EQ(Recorder::get().take(),
            join({client_event(popup, {850, 250}, WM_MOUSEMOVE, 0, {50, 50}),
                  {{popup, WM_NCHITTEST, 0, xy(850, 250)},
                   {popup, WM_MOUSEACTIVATE, wp(popup), hit_and(HTCLIENT, WM_LBUTTONDOWN)},
                   {popup, WM_SETCURSOR, wp(popup), hit_and(HTCLIENT, WM_LBUTTONDOWN)},
                   {popup, WM_LBUTTONDOWN, MK_LBUTTON, xy(50, 50)}},
                  client_event(popup, {850, 250}, WM_LBUTTONUP, 0, {50, 50})}));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), owner);
}

TEST_F(Input, ClickOnAnotherTopLevelWindowActivatesItWithMessagesOnBothSides) {
  HWND b = make(WS_POPUP | WS_VISIBLE, 500, 100, 300, 200);
  HWND a = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  inject_mouse(Mouse::kMove, 600, 150);
  settle();
  ASSERT_EQ(GetActiveWindow(), a);
  inject_mouse(Mouse::kLeftDown, 600, 150);
  run_until_idle();
  EXPECT_EQ(Recorder::get().take(), (std::vector<Entry>{
                                        {b, WM_NCHITTEST, 0, xy(600, 150)},
                                        {b, WM_MOUSEACTIVATE, wp(b), hit_and(HTCLIENT, WM_LBUTTONDOWN)},
                                        {a, WM_NCACTIVATE, FALSE, 0},
                                        {a, WM_ACTIVATE, WA_INACTIVE, lp(b)},
                                        {b, WM_NCACTIVATE, TRUE, 0},
                                        {b, WM_ACTIVATE, WA_CLICKACTIVE, lp(a)},
                                        {a, WM_KILLFOCUS, wp(b), 0},
                                        {b, WM_SETFOCUS, wp(a), 0},
                                        {b, WM_SETCURSOR, wp(b), hit_and(HTCLIENT, WM_LBUTTONDOWN)},
                                        {b, WM_LBUTTONDOWN, MK_LBUTTON, xy(100, 50)},
                                    }));
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), b) << "raised to the top";
}

TEST_F(Input, NestedMessageLoopEndsWhenTheActiveWindowChanges) {
  HWND b = make(WS_POPUP | WS_VISIBLE, 500, 100, 300, 200);
  HWND a = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  settle();
  inject_click(600, 150);
  PostMessageW(a, WM_USER, 0, 0);
  MSG msg{};
  std::vector<UINT> seen;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    if (GetActiveWindow() != a) break;
    seen.push_back(msg.message);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_MOUSEMOVE}));
  EXPECT_EQ(msg.hwnd, b);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONDOWN)) << "the press that activated b ended the loop";
}

TEST_F(Input, TransparentAndDisabledChildrenPassThePointerToTheirParent) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
  HWND glass = make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top);
  HWND off = make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 200, 10, 100, 100, top);
  Behaviours::get().set(glass, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  });
  settle();
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), top);
  EXPECT_EQ(WindowFromPoint(POINT{350, 150}), top);
  EXPECT_EQ(WindowFromPoint(POINT{450, 350}), top);
  inject_click(150, 150);
  inject_click(350, 150);
  run_until_idle();
  auto log = Recorder::get().take({WM_LBUTTONDOWN});
  EXPECT_EQ(log, (std::vector<Entry>{{top, WM_LBUTTONDOWN, MK_LBUTTON, xy(50, 50)},
                                     {top, WM_LBUTTONDOWN, MK_LBUTTON, xy(250, 50)}}));
  (void)off;
}

TEST_F(Input, KeysGoToTheFocusWindowWithFlagBitsAndText) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  settle();
  ASSERT_EQ(GetFocus(), w);
  vexo::testing::inject_key('A', u"a");
  vexo::testing::inject_key_down(VK_LEFT);
  vexo::testing::inject_key_down(VK_LEFT);
  vexo::testing::inject_key_up(VK_LEFT);
  vexo::testing::inject_key(VK_RETURN);
  run_until_idle();
  const LPARAM a = 1 | (30 << 16), left = 1 | (75 << 16) | (1 << 24), ret = 1 | (28 << 16);
  const LPARAM up = (LPARAM{1} << 30) | (LPARAM{1} << 31);
  EXPECT_EQ(Recorder::get().take(), (std::vector<Entry>{
                                        {w, WM_KEYDOWN, 'A', a},
                                        {w, WM_CHAR, 'a', a},
                                        {w, WM_KEYUP, 'A', a | up},
                                        {w, WM_KEYDOWN, VK_LEFT, left},
                                        {w, WM_KEYDOWN, VK_LEFT, left | (LPARAM{1} << 30)},
                                        {w, WM_KEYUP, VK_LEFT, left | up},
                                        {w, WM_KEYDOWN, VK_RETURN, ret},
                                        {w, WM_CHAR, '\r', ret},
                                        {w, WM_KEYUP, VK_RETURN, ret | up},
                                    }));
  vexo::testing::inject_text(u"价\U0001F600");
  run_until_idle();
  EXPECT_EQ(Recorder::get().take(), (std::vector<Entry>{{w, WM_CHAR, 0x4EF7, 1}, {w, WM_CHAR, 0xD83D, 1}, {w, WM_CHAR, 0xDE00, 1}}));
  EXPECT_EQ(SendMessageW(w, WM_UNICHAR, UNICODE_NOCHAR, 0), FALSE) << "text comes as WM_CHAR";
}

TEST_F(Input, KeyStateIsAsOfTheMessageAndControlMakesControlCharacters) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  std::vector<SHORT> control_seen;
  Behaviours::get().set(w, [&](HWND, UINT m, WPARAM key, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN && key == 'C') control_seen.push_back(GetKeyState(VK_CONTROL));
    return std::nullopt;
  });
  settle();
  vexo::testing::inject_key_down(VK_CONTROL);
  vexo::testing::inject_key('C');
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0) << "the input's state";
  EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "not yet retrieved";
  vexo::testing::inject_key_up(VK_CONTROL);
  run_until_idle();
  ASSERT_EQ(control_seen.size(), 1u);
  EXPECT_LT(control_seen[0], 0);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_EQ(Recorder::get().take({WM_CHAR}), (std::vector<Entry>{{w, WM_CHAR, 0x03, 1 | (46 << 16)}}));
}

TEST_F(Input, AltKeysAreSystemKeysAndAltF4Closes) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  settle();
  vexo::testing::inject_key_down(VK_MENU);
  vexo::testing::inject_key_down(VK_F4);
  run_until_idle();
  const LPARAM context = LPARAM{1} << 29;
  auto log = Recorder::get().take({WM_SYSKEYDOWN, WM_CLOSE, WM_DESTROY});
  EXPECT_EQ(log, (std::vector<Entry>{{w, WM_SYSKEYDOWN, VK_MENU, 1 | (56 << 16) | context},
                                     {w, WM_SYSKEYDOWN, VK_F4, 1 | (62 << 16) | context},
                                     {w, WM_CLOSE, 0, 0},
                                     {w, WM_DESTROY, 0, 0}}));
  EXPECT_FALSE(IsWindow(w));
  vexo::testing::inject_key_up(VK_F4);
  vexo::testing::inject_key_up(VK_MENU);
  run_until_idle();
}

TEST_F(Input, WithoutFocusKeysGoToTheActiveWindowAsSystemKeys) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  settle();
  SetFocus(nullptr);
  Recorder::get().clear();
  vexo::testing::inject_key('B');
  run_until_idle();
  EXPECT_EQ(Recorder::get().messages(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
  (void)w;
}

TEST_F(Input, SetCursorAsksTheParentFirstThenTheClassCursor) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top);
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  bool parent_decides = true;
  Behaviours::get().set(top, [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_SETCURSOR || !parent_decides || reinterpret_cast<HWND>(w) != child) return std::nullopt;
    SetCursor(hand);
    return TRUE;
  });
  settle();
  inject_mouse(Mouse::kMove, 150, 150);
  run_until_idle();
  EXPECT_EQ(Recorder::get().take({WM_SETCURSOR}),
            (std::vector<Entry>{{child, WM_SETCURSOR, wp(child), hit_and(HTCLIENT, WM_MOUSEMOVE)},
                                {top, WM_SETCURSOR, wp(child), hit_and(HTCLIENT, WM_MOUSEMOVE)}}));
  EXPECT_EQ(GetCursor(), hand) << "the parent's answer ends it";
  parent_decides = false;
  inject_mouse(Mouse::kMove, 151, 150);
  run_until_idle();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "then the class cursor";
}

TEST_F(Input, FocusComesBackWhenAWindowIsActivatedAgainAndNoActivateShowsLeaveItAlone) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND edit = make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, a);
  HWND b = make(WS_POPUP | WS_VISIBLE, 400, 100, 200, 200);
  SetActiveWindow(a);
  SetFocus(edit);
  SetActiveWindow(b);
  EXPECT_EQ(GetFocus(), b);
  SetActiveWindow(a);
  EXPECT_EQ(GetFocus(), edit);
  HWND quiet = make(WS_POPUP, 700, 100, 50, 50);
  ShowWindow(quiet, SW_SHOWNOACTIVATE);
  SetWindowPos(quiet, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), quiet);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), quiet) << "the next window in z-order takes it";
  DestroyWindow(quiet);
  EXPECT_EQ(GetActiveWindow(), b);
}

}  // namespace
