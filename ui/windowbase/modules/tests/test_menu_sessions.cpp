// The popup menu on the screen: scripted sessions of keys, clicks, hovering and activation run
// inside TrackPopMenu, with the messages the owner receives, the command returned and what the
// menu looks like.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/icon.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/tests/menu_session.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"
#include "ui/windowbase/modules/uwp_env.h"
#include "ui/windowbase/modules/vexo_menu.h"

namespace {

using vexo::testing::inject_key;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;
using wb_test::menu_windows;
using wb_test::MenuSession;
using wb_test::posted_to;
using Lines = std::vector<std::string>;

// Item positions of the test menu.
enum { kDaily = 0, kSeparator = 1, kWeekly = 2, kPeriods = 3, kGrayed = 4, kExit = 5 };
constexpr UINT kDailyId = 0xFF1103, kWeeklyId = 0xFF1104, kExitId = 0xFF1106;
constexpr UINT kOneMinuteId = 0xFF1110, kFiveMinutesId = 0xFF1111, kFifteenId = 0xFF1112;

LPCWSTR owner_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = u"WbMenuOwner";
    return RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return u"WbMenuOwner";
}

class MenuSessions : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    vexoui_InitInstance();
    owner_ = CreateWindowExW(0, owner_class(), u"owner", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    foreign_ = CreateWindowExW(0, owner_class(), u"other", WS_POPUP | WS_VISIBLE, 1200, 50, 200, 200, nullptr,
                               nullptr, nullptr, nullptr);
    SetActiveWindow(owner_);
    vexo::testing::run_until_idle();
    menu_.AppendMenuW(u"日线", kDailyId, 32823, 0);
    menu_.AppendMenuW(u"", 0, 0, vexoMenu::kItemSeparator);
    menu_.AppendMenuW(u"周线", kWeeklyId, 0, 0);
    auto* periods = new vexoMenu;
    periods->AppendMenuW(u"1分钟", kOneMinuteId, 32819, 0);
    periods->AppendMenuW(u"5分钟", kFiveMinutesId, 0, vexoMenu::kItemGrayed);
    periods->AppendMenuW(u"15分钟", kFifteenId, 0, 0);
    menu_.AppendPopup(u"分钟周期", periods, 0xFFFFFFFF, 0, 0);
    menu_.AppendMenuW(u"不可用", 0xFF1105, 32832, vexoMenu::kItemGrayed | vexoMenu::kItemDisabled);
    menu_.AppendMenuW(u"退出", kExitId, 0, 0);
  }

  vexoMenu& periods() { return *menu_.items[kPeriods].subMenu; }

  // The screen point of an item's centre, from its rectangle in its menu's window.
  static POINT centre_of(vexoMenu& menu, int item) {
    const RECT& r = menu.items[item].rect;
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(menu.hMenuWnd, &p);
    return p;
  }

  // Runs TrackPopMenu at (x, y) with the script; the command it returned.
  UINT track(LONG x, LONG y, std::vector<MenuSession::Step> steps) {
    MenuSession session(clock_, std::move(steps));
    const UINT chosen = menu_.TrackPopMenu(x, y, owner_, 8);
    EXPECT_TRUE(session.finished());
    EXPECT_FALSE(session.stalled());
    EXPECT_TRUE(menu_windows().empty());
    EXPECT_EQ(GetCapture(), nullptr);
    return chosen;
  }

  static MenuSession::Step key_when(std::function<bool()> ready, UINT vk) {
    return {std::move(ready), [vk] { inject_key(vk); }};
  }
  std::function<bool()> current_is(int item) {
    return [this, item] { return menu_.curItem == item; };
  }
  std::function<bool()> shown() {
    return [this] { return menu_.hMenuWnd != nullptr; };
  }
  std::function<bool()> menus_open(size_t n) {
    return [n] { return menu_windows().size() == n; };
  }

  HWND owner_ = nullptr;
  HWND foreign_ = nullptr;
  vexoMenu menu_;
};

TEST_F(MenuSessions, DownAndEnterPostTheWholeCommandId) {
  const UINT chosen = track(300, 200, {key_when(shown(), VK_DOWN), key_when(current_is(kDaily), VK_DOWN),
                                       key_when(current_is(kWeekly), VK_UP), key_when(current_is(kDaily), VK_UP),
                                       key_when(current_is(kExit), VK_DOWN), key_when(current_is(kDaily), VK_RETURN)});
  EXPECT_EQ(chosen, kDailyId);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_COMMAND 0xff1103 0"}));
}

TEST_F(MenuSessions, UpFromNoItemTakesTheLastAndSpaceChoosesIt) {
  EXPECT_EQ(track(300, 200, {key_when(shown(), VK_UP), key_when(current_is(kExit), VK_SPACE)}), kExitId);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_COMMAND 0xff1106 0"}));
}

TEST_F(MenuSessions, EscapeClosesWithoutAChoice) {
  // An item is highlighted when Escape comes: still no choice.
  EXPECT_EQ(track(300, 200, {key_when(shown(), VK_DOWN), key_when(current_is(kDaily), VK_ESCAPE)}), 0u);
  EXPECT_EQ(posted_to(owner_), Lines{});
  // Enter on a grayed item chooses nothing either.
  EXPECT_EQ(track(300, 200, {key_when(shown(), VK_UP), key_when(current_is(kExit), VK_UP),
                             key_when(current_is(kGrayed), VK_RETURN),
                             key_when([this] { return menu_.curItem == kGrayed && menu_.hMenuWnd; }, VK_ESCAPE)}),
            0u);
  EXPECT_EQ(posted_to(owner_), Lines{});
}

TEST_F(MenuSessions, ClickOutsideClosesAndTellsTheOwner) {
  EXPECT_EQ(track(300, 200, {{shown(), [] { vexo::testing::inject_click(20, 20); }}}), 0u);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_ACTIVATE 0x2 0"}));
}

TEST_F(MenuSessions, ClickOnAnItemChoosesIt) {
  POINT weekly{};
  const UINT chosen = track(300, 200,
                            {{shown(),
                              [&] {
                                weekly = centre_of(menu_, kWeekly);
                                inject_mouse(Mouse::kMove, weekly.x, weekly.y);
                              }},
                             {current_is(kWeekly), [&] { vexo::testing::inject_click(weekly.x, weekly.y); }}});
  EXPECT_EQ(chosen, kWeeklyId);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_ACTIVATE 0x2 0", "WM_COMMAND 0xff1104 0"}));
}

TEST_F(MenuSessions, HoverOpensTheSubMenuAndItsChoiceReturns) {
  RECT sub_rect{};
  const UINT chosen = track(
      300, 200,
      {{shown(),
        [&] {
          const POINT p = centre_of(menu_, kPeriods);
          inject_mouse(Mouse::kMove, p.x, p.y);
        }},
       // The sub-menu opens on the hover delay, in its own nested loop.
       {menus_open(2),
        [&] {
          GetWindowRect(periods().hMenuWnd, &sub_rect);
          vexo::testing::save_screen_png(wb_test::u16(wb_test::picture_dir() + "/menu_submenu.png"));
          inject_key(VK_DOWN);
        }},
       // The grayed item is passed over by the keys but cannot be chosen.
       key_when([&] { return periods().curItem == 0; }, VK_DOWN),
       key_when([&] { return periods().curItem == 1; }, VK_RETURN),
       key_when([&] { return periods().curItem == 1 && menu_windows().size() == 2; }, VK_DOWN),
       key_when([&] { return periods().curItem == 2; }, VK_RETURN)});
  EXPECT_EQ(chosen, kFifteenId);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_COMMAND 0xff1112 0"}));
  // The sub-menu opened at the parent's right edge, one pixel above its item.
  RECT parent_item = menu_.items[kPeriods].rect;
  EXPECT_EQ(sub_rect.left, 300 + menu_.cx - 1);
  EXPECT_EQ(sub_rect.top, 200 + parent_item.top - 1);
}

TEST_F(MenuSessions, RightOpensLeftClosesTheSubMenu) {
  std::vector<size_t> open;
  const UINT chosen = track(
      300, 200,
      {key_when(shown(), VK_UP), key_when(current_is(kExit), VK_UP), key_when(current_is(kGrayed), VK_UP),
       key_when(current_is(kPeriods), VK_RIGHT),
       {menus_open(2), [&] { open.push_back(menu_windows().size()); inject_key(VK_LEFT); }},
       {menus_open(1), [&] { open.push_back(menu_windows().size()); inject_key(VK_UP); }},
       key_when(current_is(kWeekly), VK_RETURN)});
  EXPECT_EQ(open, (std::vector<size_t>{2, 1}));
  EXPECT_EQ(chosen, kWeeklyId);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_COMMAND 0xff1104 0"}));
}

TEST_F(MenuSessions, ForeignActivationClosesEveryLevelTheOwnersDoesNot) {
  const UINT closed = track(300, 200,
                            {key_when(shown(), VK_DOWN), key_when(current_is(kDaily), VK_DOWN),
                             key_when(current_is(kWeekly), VK_DOWN), key_when(current_is(kPeriods), VK_RIGHT),
                             {menus_open(2), [this] { SetActiveWindow(foreign_); }}});
  EXPECT_EQ(closed, 0u);
  EXPECT_EQ(posted_to(owner_), Lines{});
  EXPECT_EQ(GetActiveWindow(), foreign_);

  SetActiveWindow(owner_);
  vexo::testing::run_until_idle();
  size_t open_after_owner = 0;
  const UINT kept = track(300, 200,
                          {key_when(shown(), VK_UP), key_when(current_is(kExit), VK_UP),
                           key_when(current_is(kGrayed), VK_UP), key_when(current_is(kPeriods), VK_RIGHT),
                           {menus_open(2), [this] { SetActiveWindow(owner_); }},
                           {nullptr, [&] { open_after_owner = menu_windows().size(); }},
                           {nullptr, [] { vexo::testing::inject_click(20, 20); }}});
  EXPECT_EQ(open_after_owner, 2u);
  EXPECT_EQ(kept, 0u);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_ACTIVATE 0x2 0"}));
}

TEST_F(MenuSessions, QuitReachesTheOuterLoopWithItsCode) {
  const UINT chosen = track(300, 200,
                            {key_when(shown(), VK_UP), key_when(current_is(kExit), VK_UP),
                             key_when(current_is(kGrayed), VK_UP), key_when(current_is(kPeriods), VK_RIGHT),
                             {menus_open(2), [] { PostQuitMessage(42); }}});
  EXPECT_EQ(chosen, 0u);
  MSG msg{};
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(MenuSessions, AMenuPinnedToTheTopIgnoresTheFirstRelease) {
  POINT daily{};
  RECT placed{};
  int releases = 0;
  const UINT chosen = track(400, -80,
                            {{shown(),
                              [&] {
                                GetWindowRect(menu_.hMenuWnd, &placed);
                                daily = centre_of(menu_, kDaily);
                                inject_mouse(Mouse::kMove, daily.x, daily.y);
                              }},
                             {current_is(kDaily), [&] { vexo::testing::inject_click(daily.x, daily.y); }},
                             {nullptr,
                              [&] {
                                releases = menu_.armed;
                                vexo::testing::inject_click(daily.x, daily.y);
                              }}});
  EXPECT_EQ(placed.top, 0);
  EXPECT_EQ(placed.left, 400);
  EXPECT_EQ(releases, 1);  // re-armed by the first release, which chose nothing
  EXPECT_EQ(chosen, kDailyId);
  EXPECT_EQ(posted_to(owner_), (Lines{"WM_ACTIVATE 0x2 0", "WM_COMMAND 0xff1103 0"}));
}

TEST_F(MenuSessions, PlacementOnTheScreenEdges) {
  RECT top{}, sub{};
  track(1700, 1000,
        {key_when(shown(), VK_UP), key_when(current_is(kExit), VK_UP), key_when(current_is(kGrayed), VK_UP),
         key_when(current_is(kPeriods), VK_RIGHT),
         {menus_open(2),
          [&] {
            GetWindowRect(menu_.hMenuWnd, &top);
            GetWindowRect(periods().hMenuWnd, &sub);
            inject_key(VK_ESCAPE);
          }},
         key_when(menus_open(1), VK_ESCAPE)});
  // Near the bottom the menu opens upwards; the sub-menu keeps 40 pixels above the bottom edge
  // when it does not fit, and opens to the left when the right edge is near.
  EXPECT_EQ(top.top, 1000 - menu_.cy);
  EXPECT_EQ(top.left, 1700);
  const int sub_x = 1700 + menu_.cx - 1;
  EXPECT_EQ(sub.left, sub_x + periods().cx > 1920 ? sub_x - periods().cx - menu_.cx + 2 : sub_x);
  const int sub_y = top.top + menu_.items[kPeriods].rect.top - 1;
  EXPECT_EQ(sub.top, sub_y + periods().cy > 1040 ? 1040 - periods().cy - 40 : sub_y);
  EXPECT_EQ(posted_to(owner_), Lines{});
}

TEST_F(MenuSessions, PaintedMenuShowsItsParts) {
  vexo::display::Picture picture;
  track(300, 200,
        {key_when(shown(), VK_DOWN), key_when(current_is(kDaily), VK_DOWN),
         {current_is(kWeekly),
          [&] {
            picture = vexo::testing::window_image(menu_.hMenuWnd);
            vexo::testing::save_window_png(menu_.hMenuWnd, wb_test::u16(wb_test::picture_dir() + "/menu_weekly.png"));
            inject_key(VK_ESCAPE);
          }}});
  ASSERT_EQ(picture.width, menu_.cx);
  ASSERT_EQ(picture.height, menu_.cy);
  auto rgb = [&](int x, int y) { return picture.at(x, y) & 0xFFFFFF; };
  using wb_test::rgb_of;
  const RECT daily = menu_.items[kDaily].rect, separator = menu_.items[kSeparator].rect,
             weekly = menu_.items[kWeekly].rect, periods_item = menu_.items[kPeriods].rect;
  struct Case {
    const char* what;
    int x, y;
    COLORREF colour;
  };
  const Case cases[] = {
      {"border top left", 0, 0, 0x8A8A8A},
      {"border bottom right", menu_.cx - 1, menu_.cy - 1, 0x8A8A8A},
      {"icon column", 3, separator.top + 2, 0xC4CAD5},
      {"background right of a caption", menu_.cx - 30, daily.top + 3, 0xE0E0E0},
      {"separator strip", 40, separator.top + 1, 0xB7BECB},
      {"separator strip lower row", 40, separator.top + 2, 0xB7BECB},
      {"below the separator strip", 40, separator.top + 3, 0xE0E0E0},
      {"highlighted item frame", menu_.cx - 30, weekly.top + 2, 0x9FB5DE},
      {"highlighted item inside", menu_.cx - 30, weekly.top + 12, 0x9FB5DE},
      {"arrow of the sub-menu item", periods_item.right - 10, (periods_item.top + periods_item.bottom) / 2 - 4 + 4,
       0x181818},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb(c.x, c.y), rgb_of(c.colour)) << c.what;
}

}  // namespace
