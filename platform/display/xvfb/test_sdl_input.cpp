// Input through the SDL2 display on a real X server, driven by xdotool: the exact messages a
// window receives for a click and drag and the wheel, typed text and control characters, the keyboard focus moved to
// another window and a click that moves it back, a stale focus event left alone, a window shown without activation and a
// closed popup (where the keyboard stays or goes back), the close box of a captioned window, and a click on the window of
// a tray icon.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/display/xvfb/xvfb_session.h"
#include "platform/gdi/icon.h"
#include "platform/shell/tray.h"
#include "testing/support.h"

namespace {

using vexo::xvfb::Logged;
using vexo::xvfb::logged;
using vexo::xvfb::pump_until;
using vexo::xvfb::xdotool;

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vexo::xvfb::open_display());
    // The pointer starts on the bare root window, away from every window of a test.
    ASSERT_TRUE(xdotool({"mousemove", "2", "2"}));
    vexo::xvfb::settle();
    vexo::xvfb::clear_log();
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    vexo::xvfb::settle();
  }
  HWND window(const std::u16string& title, DWORD style, const RECT& r, COLORREF colour, DWORD ex_style = 0,
              HWND owner = nullptr) {
    HWND w = vexo::xvfb::make_logging_window(title, style, r, colour, ex_style, owner);
    windows_.push_back(w);
    return w;
  }
  // Runs xdotool, then the message loop until the log holds a message `until` accepts.
  static void step(const std::vector<std::string>& args, const std::function<bool(const Logged&)>& until) {
    ASSERT_TRUE(xdotool(args));
    ASSERT_TRUE(pump_until([&] {
      const auto all = logged([](UINT) { return true; });
      return std::any_of(all.begin(), all.end(), until);
    })) << "no message after xdotool " << args[0];
  }
  static std::function<bool(const Logged&)> is(HWND h, UINT msg, WPARAM w) {
    return [=](const Logged& m) { return m.hwnd == h && m.msg == msg && m.w == w; };
  }

 private:
  std::vector<HWND> windows_;
};

bool mouse(UINT m) { return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_MOUSEWHEEL; }

TEST_F(SdlInput, ClickDragAndWheelGiveTheirMessagesInOrder) {
  HWND a = window(u"vexo drag", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 250}, RGB(200, 60, 60));
  vexo::xvfb::settle();
  step({"mousemove", "150", "150"}, is(a, WM_MOUSEMOVE, 0));
  step({"mousedown", "1"}, is(a, WM_LBUTTONDOWN, MK_LBUTTON));
  step({"mousemove", "180", "170"}, is(a, WM_MOUSEMOVE, MK_LBUTTON));
  step({"mouseup", "1"}, is(a, WM_LBUTTONUP, 0));
  step({"click", "4"}, [](const Logged& m) { return m.msg == WM_MOUSEWHEEL; });
  step({"click", "5"}, [](const Logged& m) { return m.msg == WM_MOUSEWHEEL && static_cast<short>(HIWORD(m.w)) < 0; });
  const std::vector<Logged> want = {
      {a, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50)},
      {a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50)},
      {a, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 70)},
      {a, WM_LBUTTONUP, 0, MAKELPARAM(80, 70)},
      {a, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(180, 170)},
      {a, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(180, 170)},
  };
  EXPECT_EQ(logged(mouse), want);
}

TEST_F(SdlInput, TypedTextIsKeyDownCharKeyUpPerKey) {
  HWND a = window(u"vexo type", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 250}, RGB(60, 160, 60));
  vexo::xvfb::settle();
  step({"mousemove", "150", "150", "click", "1"}, is(a, WM_LBUTTONUP, 0));
  vexo::xvfb::clear_log();
  step({"type", "--delay", "20", "ab"}, is(a, WM_KEYUP, 'B'));
  std::vector<Logged> keys = logged([](UINT m) { return m == WM_KEYDOWN || m == WM_CHAR || m == WM_KEYUP; });
  for (Logged& k : keys) k.l = 0;  // repeat counts and scan codes are not compared
  const std::vector<Logged> want = {{a, WM_KEYDOWN, 'A', 0}, {a, WM_CHAR, 'a', 0}, {a, WM_KEYUP, 'A', 0},
                                    {a, WM_KEYDOWN, 'B', 0}, {a, WM_CHAR, 'b', 0}, {a, WM_KEYUP, 'B', 0}};
  EXPECT_EQ(keys, want);

  // Keys that type a control character, which the X server gives as no text.
  vexo::xvfb::clear_log();
  step({"key", "Return", "BackSpace", "Tab", "Escape", "ctrl+c"}, is(a, WM_KEYUP, VK_CONTROL));
  std::vector<WPARAM> chars;
  for (const Logged& m : logged([](UINT m) { return m == WM_CHAR; })) chars.push_back(m.w);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'\r', '\b', '\t', 0x1B, 0x03}));
}

TEST_F(SdlInput, FocusGivenToAnotherWindowAndClickedBackActivatesBoth) {
  HWND a = window(u"vexo focus a", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 250}, RGB(60, 60, 200));
  HWND b = window(u"vexo focus b", WS_POPUP | WS_VISIBLE, RECT{400, 100, 600, 250}, RGB(200, 200, 60));
  vexo::xvfb::settle();
  step({"mousemove", "150", "150", "click", "1"}, is(a, WM_LBUTTONUP, 0));
  vexo::xvfb::clear_log();
  // The desktop gives the keyboard to b's window.
  step({"search", "--name", "^vexo focus b$", "windowfocus", "--sync"}, is(b, WM_ACTIVATE, WA_ACTIVE));
  // A click on a takes it back.
  step({"click", "1"}, is(a, WM_LBUTTONUP, 0));
  const std::vector<Logged> want = {
      {a, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(b)},
      {b, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(a)},
      {b, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(a)},
      {a, WM_ACTIVATE, WA_CLICKACTIVE, reinterpret_cast<LPARAM>(b)},
  };
  EXPECT_EQ(logged([](UINT m) { return m == WM_ACTIVATE; }), want);
  EXPECT_EQ(GetForegroundWindow(), a);
}

// The SDL window showing the window titled `title` (null when none does).
SDL_Window* sdl_window_titled(const char* title) {
  for (Uint32 id = 1; id < 1000; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w != nullptr && std::string(SDL_GetWindowTitle(w)) == title) return w;
  }
  return nullptr;
}

TEST_F(SdlInput, AFocusEventOvertakenByANewerActivationIsLeftAlone) {
  HWND a = window(u"vexo stale a", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 250}, RGB(60, 60, 200));
  HWND b = window(u"vexo stale b", WS_POPUP | WS_VISIBLE, RECT{400, 100, 600, 250}, RGB(200, 200, 60));
  vexo::xvfb::settle();
  ASSERT_TRUE(SetForegroundWindow(a));
  ASSERT_TRUE(pump_until([&] { return SDL_GetKeyboardFocus() == sdl_window_titled("vexo stale a"); }));
  ASSERT_TRUE(SetForegroundWindow(b));
  ASSERT_TRUE(pump_until([&] { return SDL_GetKeyboardFocus() == sdl_window_titled("vexo stale b"); }));
  // a's focus event as it stands in the queue when b was shown and activated before the event
  // loop came round to it (a modal box opened while an earlier one was still taking the focus).
  SDL_Event stale{};
  stale.type = SDL_WINDOWEVENT;
  stale.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  stale.window.windowID = SDL_GetWindowID(sdl_window_titled("vexo stale a"));
  ASSERT_NE(stale.window.windowID, 0u);
  ASSERT_EQ(SDL_PushEvent(&stale), 1);
  vexo::xvfb::settle();
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(SDL_GetKeyboardFocus(), sdl_window_titled("vexo stale b")) << "the desktop's keyboard stays with b";
}

bool activation_or_key(UINT m) { return m == WM_ACTIVATE || m == WM_KEYDOWN || m == WM_CHAR || m == WM_KEYUP; }

// A popup shown without activation (the keyboard wizard above a search box, a calendar) leaves
// the active window and the desktop's keyboard as they were: the keys typed go on reaching the
// active window, and the popup gets no activation. On an X server without a window manager SDL
// gives every window it shows the keyboard.
TEST_F(SdlInput, AWindowShownWithoutActivationLeavesTheKeyboardAndTheActivationWhereTheyWere) {
  struct Way {
    const char* name;
    void (*show)(HWND);
  };
  const Way ways[] = {
      {"SW_SHOWNOACTIVATE", [](HWND p) { ShowWindow(p, SW_SHOWNOACTIVATE); }},
      {"SW_SHOWNA", [](HWND p) { ShowWindow(p, SW_SHOWNA); }},
      {"SWP_NOACTIVATE | SWP_SHOWWINDOW",
       [](HWND p) { SetWindowPos(p, nullptr, 150, 300, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW); }},
  };
  HWND a = window(u"vexo keeps a", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 250}, RGB(60, 60, 200));
  vexo::xvfb::settle();
  ASSERT_TRUE(SetForegroundWindow(a));
  ASSERT_TRUE(pump_until([&] { return SDL_GetKeyboardFocus() == sdl_window_titled("vexo keeps a"); }));
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    HWND p = window(u"vexo shown na", WS_POPUP, RECT{150, 300, 350, 400}, RGB(200, 120, 60), WS_EX_TOOLWINDOW);
    vexo::xvfb::clear_log();
    way.show(p);
    vexo::xvfb::settle();
    ASSERT_NE(sdl_window_titled("vexo shown na"), nullptr) << "the popup shows";
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(SDL_GetKeyboardFocus(), sdl_window_titled("vexo keeps a")) << "the desktop's keyboard stays with a";
    step({"type", "x"}, is(a, WM_KEYUP, 'X'));
    std::vector<Logged> seen = logged(activation_or_key);
    for (Logged& m : seen) m.l = 0;
    const std::vector<Logged> want = {{a, WM_KEYDOWN, 'X', 0}, {a, WM_CHAR, 'x', 0}, {a, WM_KEYUP, 'X', 0}};
    EXPECT_EQ(seen, want) << "no activation, the keys reach a";
    DestroyWindow(p);
    vexo::xvfb::settle();
  }
  // With no window active, the popup does not become the active one either.
  SetActiveWindow(nullptr);
  ASSERT_EQ(GetForegroundWindow(), nullptr);
  HWND p = window(u"vexo shown na", WS_POPUP, RECT{150, 300, 350, 400}, RGB(200, 120, 60), WS_EX_TOOLWINDOW);
  vexo::xvfb::clear_log();
  ShowWindow(p, SW_SHOWNA);
  vexo::xvfb::settle();
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(SDL_GetKeyboardFocus(), nullptr);
  EXPECT_EQ(logged(activation_or_key), std::vector<Logged>{});
}

// A popup that had the desktop's keyboard, closed: the keyboard goes back to the window then
// active (its owner), not to no window at all, which on an X server without a window manager
// would leave every key unheard. The popup got the keyboard by its activation, or from the
// desktop (without activation) just before it closed.
TEST_F(SdlInput, ClosingAPopupThatHadTheKeyboardGivesItBackToTheActiveWindow) {
  struct Case {
    const char* name;
    bool activated;
    bool destroyed;
  };
  const Case cases[] = {
      {"activated, hidden", true, false},
      {"activated, destroyed", true, true},
      {"keyboard from the desktop, hidden", false, false},
      {"keyboard from the desktop, destroyed", false, true},
  };
  HWND a = window(u"vexo owner a", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 250}, RGB(60, 160, 160));
  vexo::xvfb::settle();
  ASSERT_TRUE(SetForegroundWindow(a));
  ASSERT_TRUE(pump_until([&] { return SDL_GetKeyboardFocus() == sdl_window_titled("vexo owner a"); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND p = window(u"vexo owned p", WS_POPUP, RECT{150, 300, 350, 400}, RGB(160, 60, 160), WS_EX_TOOLWINDOW, a);
    if (c.activated) {
      ShowWindow(p, SW_SHOW);
      ASSERT_TRUE(pump_until([&] { return SDL_GetKeyboardFocus() == sdl_window_titled("vexo owned p"); }));
      ASSERT_EQ(GetForegroundWindow(), p);
    } else {
      ShowWindow(p, SW_SHOWNA);
      vexo::xvfb::settle();
      // The desktop moves the keyboard, and the popup closes before the news of it is read.
      SDL_SetWindowInputFocus(sdl_window_titled("vexo owned p"));
    }
    if (c.destroyed) {
      DestroyWindow(p);
    } else {
      ShowWindow(p, SW_HIDE);
    }
    vexo::xvfb::settle();
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(SDL_GetKeyboardFocus(), sdl_window_titled("vexo owner a")) << "the desktop's keyboard is a's again";
    vexo::xvfb::clear_log();
    step({"type", "y"}, is(a, WM_CHAR, 'y'));
    DestroyWindow(p);
    vexo::xvfb::settle();
  }
}

TEST_F(SdlInput, CloseBoxClickClosesTheWindow) {
  HWND c = window(u"vexo close", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{100, 300, 340, 440}, RGB(90, 90, 90));
  vexo::xvfb::settle();
  // The close box: the point of the caption row that hits HTCLOSE, found from the right.
  RECT r;
  GetWindowRect(c, &r);
  POINT box{-1, -1};
  for (int x = r.right - 1; x > r.left && box.x < 0; --x) {
    if (SendMessageW(c, WM_NCHITTEST, 0, MAKELPARAM(x, r.top + 12)) == HTCLOSE) box = POINT{x - 4, r.top + 12};
  }
  ASSERT_GE(box.x, 0);
  step({"mousemove", std::to_string(box.x), std::to_string(box.y), "click", "1"}, is(c, WM_CLOSE, 0));
  std::vector<Logged> closing = logged([](UINT m) { return m == WM_SYSCOMMAND || m == WM_CLOSE; });
  // The command carries the click's screen position.
  const std::vector<Logged> want = {{c, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(box.x, box.y)}, {c, WM_CLOSE, 0, 0}};
  EXPECT_EQ(closing, want);
}

TEST_F(SdlInput, ClickOnATrayIconsWindowPostsTheCallbackWithoutActivating) {
  HWND owner = window(u"vexo tray owner", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 250}, RGB(120, 40, 120));
  vexo::xvfb::settle();
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner;
  data.uID = 128;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = 0x401;
  data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  std::char_traits<char16_t>::copy(data.szTip, u"vexo tray tip", 14);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  vexo::xvfb::settle();
  // The desktop is told it is a window above the others, off the task bar.
  const std::string state = vexo::testing::run({"/usr/bin/xprop", "-name", "vexo tray tip", "_NET_WM_STATE"}).out;
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  // A new tip is the window's new title.
  std::char_traits<char16_t>::copy(data.szTip, u"vexo tray tip 2", 16);
  data.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  vexo::xvfb::settle();
  EXPECT_EQ(vexo::testing::run({"/usr/bin/xprop", "-name", "vexo tray tip 2", "WM_NAME"}).exit_code, 0);
  const HWND active = GetForegroundWindow();
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const std::string x = std::to_string(work.right - 12), y = std::to_string(work.bottom - 12);
  step({"mousemove", x, y, "click", "1"}, [&](const Logged& m) { return m.msg == 0x401 && m.l == WM_LBUTTONUP; });
  const auto callbacks = logged([](UINT m) { return m == 0x401; });
  std::vector<Logged> clicks;
  std::copy_if(callbacks.begin(), callbacks.end(), std::back_inserter(clicks), [](const Logged& m) { return m.l != WM_MOUSEMOVE; });
  const std::vector<Logged> want = {{owner, 0x401, 128, WM_LBUTTONDOWN}, {owner, 0x401, 128, WM_LBUTTONUP}};
  EXPECT_EQ(clicks, want);
  ASSERT_FALSE(callbacks.empty());
  EXPECT_EQ(callbacks.front(), (Logged{owner, 0x401, 128, WM_MOUSEMOVE}));
  EXPECT_EQ(GetForegroundWindow(), active);

  // Deleted, the icon's window goes: a click there posts nothing.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  vexo::xvfb::clear_log();
  ASSERT_TRUE(xdotool({"click", "1"}));
  vexo::xvfb::settle();
  EXPECT_TRUE(logged([](UINT m) { return m == 0x401; }).empty());
}

}  // namespace
