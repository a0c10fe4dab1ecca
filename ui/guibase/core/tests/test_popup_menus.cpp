// Popup menus: the placement table, and menus driven by input queued before
// Plugin_TrackPopupMenu (the call returns only when the menu has closed): a cascade opening a
// sub-menu beside its item, moving to a sibling, a click on a sub-menu item with the exact event
// log and a picture of the open menu, the ways a menu closes (a click outside, another window
// activated, WM_QUIT, Plugin_EndMenu, the host destroying it, a second root menu), the size
// answer and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/user/user.h"
#include "shared/messages.h"
#include "ui/guibase/core/du_menu.h"
#include "ui/guibase/core/du_menu_item.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/menu_placement.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/media_test_util.h"

using element_test::pixel;
using media_test::menu_windows;
using media_test::name_of;
using vexo::testing::inject_click;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;

namespace {

struct PlacementCase {
  const char* what;
  int x, y, w, h;
  std::optional<RECT> exclusion;
  UINT flags;
  POINT expected;
};

TEST(MenuPlacement, Table) {
  const RECT monitor{0, 0, 1920, 1080};
  // A parent menu window at the right edge, and a square in the middle of the screen.
  const RECT parent{1600, 100, 1800, 300};
  const RECT square{500, 500, 700, 700};
  const RECT band{0, 500, 1920, 700};
  const PlacementCase cases[] = {
      {"fits at the anchor", 100, 100, 200, 100, std::nullopt, 0, {100, 100}},
      {"10 px from the right edge opens left", 1910, 100, 200, 100, std::nullopt, 0, {1710, 100}},
      {"pushed against the right edge", 1910, 100, 200, 100, std::nullopt, DU_MENU_PUSH_HORZ, {1720, 100}},
      {"anchor beyond the right edge", 1950, 100, 200, 100, std::nullopt, 0, {1720, 100}},
      {"wider than the room on both sides", 1800, 100, 1900, 100, std::nullopt, 0, {20, 100}},
      {"left of the monitor moves right", -50, 100, 200, 100, std::nullopt, 0, {150, 100}},
      {"left of the monitor pushed", -50, 100, 200, 100, std::nullopt, DU_MENU_PUSH_HORZ, {0, 100}},
      {"below the bottom opens above", 100, 1070, 200, 100, std::nullopt, 0, {100, 970}},
      {"below the bottom pushed", 100, 1070, 200, 100, std::nullopt, DU_MENU_PUSH_VERT, {100, 980}},
      {"sub-menu right of its parent", 1700, 120, 100, 60, parent, 0, {1800, 120}},
      {"sub-menu not fitting right opens left of the parent", 1790, 120, 200, 60, parent, 0, {1400, 120}},
      {"right of the exclusion first", 600, 600, 100, 100, square, 0, {700, 600}},
      {"0x8: left first", 600, 600, 100, 100, square, DU_MENU_LEFT_FIRST, {400, 600}},
      {"0x40: below first", 600, 600, 100, 100, square, DU_MENU_VERT_FIRST, {600, 700}},
      {"0x40 | 0x20: above first", 600, 600, 100, 100, square, DU_MENU_VERT_FIRST | DU_MENU_ABOVE_FIRST, {600, 400}},
      {"no side room: below", 600, 600, 100, 100, band, 0, {600, 700}},
      {"no side room, 0x20: above", 600, 600, 100, 100, band, DU_MENU_ABOVE_FIRST, {600, 400}},
      {"nothing fits: step one's place", 600, 10, 100, 100, RECT{0, 0, 1920, 1080}, 0, {600, 10}},
  };
  for (const PlacementCase& c : cases) {
    const POINT at = PlacePopupMenu(c.x, c.y, c.w, c.h, monitor, c.exclusion ? &*c.exclusion : nullptr, c.flags);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
  }
}

const duNotifyInfo* info_of(LPARAM l) { return reinterpret_cast<const duNotifyInfo*>(l); }
duPlugin* element_of(WPARAM w) { return reinterpret_cast<duPlugin*>(w); }

// The root popup window: the one holding the menu "main".
HWND root_window() {
  for (HWND h : menu_windows()) {
    if (GetPluginByName(h, u"main") != nullptr) return h;
  }
  return nullptr;
}

class PopupMenu : public media_test::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    owner_ = element_test::make_host();
    SetWindowPos(owner_, nullptr, 0, 0, 400, 300, SWP_NOZORDER);
    ShowWindow(owner_, SW_SHOW);
    settle();
  }

  int track(int x = 100, int y = 100) { return Plugin_TrackPopupMenu(owner_, skin(), u"popup", u"main", x, y, 0); }

  // The owner's answers to element events: `on_event(element, code)`; nullopt for the default.
  void on_event(std::function<std::optional<LRESULT>(duPlugin*, int)> handler) {
    set_behaviour(owner_, [handler](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (msg != WM_VEXO_SKIN_EVENT) return std::nullopt;
      return handler(element_of(w), info_of(l)->code);
    });
  }

  HWND owner_ = nullptr;
};

TEST_F(PopupMenu, CascadeClickOnSubMenuItem) {
  inject_mouse(Mouse::kMove, 110, 130);  // "more": its sub-menu opens at (220, 120)
  inject_mouse(Mouse::kMove, 230, 125);  // "s1" in the sub-menu
  inject_click(230, 125);
  RECT sub_rect{};
  bool sub_visible = true;
  vexo::display::Picture picture;
  HWND root = nullptr;
  on_event([&](duPlugin* element, int code) -> std::optional<LRESULT> {
    if (code == DUM_MENUITEMINIT && name_of(element) == "off") Plugin_SetDisable(element, 1);
    if (code == DUM_MENUITEMINIT && name_of(element) == "more") Plugin_SetDisable(element, 1);
    if (code == DUM_MENUCLICK) {
      GetWindowRect(element->GetHwnd(), &sub_rect);
      sub_visible = IsWindowVisible(element->GetHwnd()) != 0;
      root = root_window();
      save_png(root, "menu_open.png");
      picture = vexo::testing::window_image(root);
    }
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"main 51 0 0", "open 48 0 0", "more 48 0 0", "off 48 0 0",
                                                "close 48 0 0", "other 48 0 0", "main 50 0 0", "sub 51 0 0",
                                                "s1 48 0 0", "s2 48 0 0", "sub 50 0 0", "s1 49 0 0"}));
  EXPECT_EQ(sub_rect.left, 220);
  EXPECT_EQ(sub_rect.top, 120);
  EXPECT_EQ(sub_rect.right, 320);
  EXPECT_EQ(sub_rect.bottom, 160);
  EXPECT_FALSE(sub_visible) << "the clicked item's window is hidden before the owner hears of it";
  EXPECT_TRUE(menu_windows().empty());
  EXPECT_FALSE(IsWindow(root));

  // The root menu as it showed when the owner heard of the click: "more" hot with its sub-menu
  // open (not disabled: a sub-menu item cannot be), "off" disabled with a grey icon.
  ASSERT_EQ(picture.width, 120);
  ASSERT_EQ(picture.height, 100);
  const struct {
    const char* what;
    int x, y;
    uint32_t colour;
  } table[] = {
      {"open: normal", 30, 2, media_test::kItemNormal},
      {"open: icon", 4, 6, media_test::kIcon},
      {"open: icon's far corner", 11, 13, media_test::kIcon},
      {"open: beside the icon", 12, 13, media_test::kItemNormal},
      {"more: over", 30, 22, media_test::kItemOver},
      {"more: arrow's right half", 108, 26, media_test::kArrowOver},
      {"more: arrow's far corner", 115, 33, media_test::kArrowOver},
      {"more: past the arrow", 116, 30, media_test::kItemOver},
      {"off: disabled", 30, 42, media_test::kItemDisable},
      {"off: grey icon", 6, 48, media_test::kIconGrey},
      {"close: normal", 30, 62, media_test::kItemNormal},
      {"other: normal", 30, 82, media_test::kItemNormal},
      {"other: arrow's left half", 112, 86, media_test::kArrowNormal},
      {"other: arrow's far corner", 119, 93, media_test::kArrowNormal},
  };
  for (const auto& row : table) EXPECT_EQ(picture.at(row.x, row.y), row.colour) << row.what;
}

TEST_F(PopupMenu, MovingToASiblingClosesTheSubMenu) {
  inject_mouse(Mouse::kMove, 110, 130);  // "more": its sub-menu opens
  inject_mouse(Mouse::kMove, 110, 170);  // "close"
  inject_click(110, 170);
  HWND sub = nullptr;
  bool sub_alive = true;
  int close_state = 0;
  int more_state = 0;
  duMenu* more_sub = reinterpret_cast<duMenu*>(1);
  on_event([&](duPlugin* element, int code) -> std::optional<LRESULT> {
    if (code == DUM_MENUINIT && name_of(element) == "sub") sub = element->GetHwnd();
    if (code == DUM_MENUCLICK) {
      sub_alive = IsWindow(sub) != 0;
      close_state = element->GetState();
      auto* more = static_cast<duMenuItem*>(GetPluginByName(element->GetHwnd(), u"more"));
      more_state = more->GetState();
      more_sub = more->GetSubMenu();
    }
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  const std::vector<std::string> log = events();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "close 49 0 0");
  EXPECT_EQ(std::count(log.begin(), log.end(), "sub 51 0 0"), 1);
  EXPECT_NE(sub, nullptr);
  EXPECT_FALSE(sub_alive) << "the sub-menu closed when the sibling became hot";
  EXPECT_EQ(close_state, 2);
  EXPECT_EQ(more_state, 1);
  EXPECT_EQ(more_sub, nullptr);
  EXPECT_TRUE(menu_windows().empty());
}

TEST_F(PopupMenu, SubMenuThatCannotOpenLeavesItsItemHot) {
  inject_mouse(Mouse::kMove, 110, 190);  // "other": its template does not exist
  inject_click(110, 190);
  int windows_at_click = 0;
  int state_at_click = 0;
  on_event([&](duPlugin* element, int code) -> std::optional<LRESULT> {
    if (code == DUM_MENUCLICK) {
      windows_at_click = static_cast<int>(menu_windows().size());
      state_at_click = element->GetState();
    }
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  const std::vector<std::string> log = events();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "other 49 0 0");
  EXPECT_EQ(windows_at_click, 1);
  EXPECT_EQ(state_at_click, 2);
}

TEST_F(PopupMenu, ClickOutsideClosesWithoutAChoiceAndEscDoesNot) {
  inject_mouse(Mouse::kMove, 110, 110);  // "open"
  vexo::testing::inject_key(VK_ESCAPE);
  inject_click(50, 250);  // on the owner, outside the menu
  size_t open_at_escape = 0;
  set_behaviour(owner_, [&](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_KEYDOWN && w == VK_ESCAPE) open_at_escape = menu_windows().size();
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  for (const std::string& line : events()) EXPECT_EQ(line.find(" 49 "), std::string::npos) << line;
  EXPECT_EQ(open_at_escape, 1u) << "Esc goes to the focus window and leaves the menu open";
  EXPECT_TRUE(menu_windows().empty());
  EXPECT_TRUE(messages({WM_LBUTTONDOWN}).empty()) << "the click that closed the menu is not passed on";
}

TEST_F(PopupMenu, ActivatingAnotherWindowCloses) {
  HWND other = element_test::make_host();
  SetWindowPos(other, nullptr, 500, 500, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(other, SW_SHOWNA);
  settle();
  constexpr UINT kActivate = WM_APP + 1;
  set_behaviour(owner_, [&](HWND hwnd, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_VEXO_SKIN_EVENT && info_of(l)->code == DUM_MENUSIZE) PostMessageW(hwnd, kActivate, 0, 0);
    if (msg == kActivate) SetActiveWindow(other);
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  EXPECT_TRUE(menu_windows().empty());
  EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(PopupMenu, QuitClosesTheCascadeAndReachesTheOuterLoop) {
  inject_mouse(Mouse::kMove, 110, 130);  // "more": the quit comes while its sub-menu is open
  on_event([&](duPlugin* element, int code) -> std::optional<LRESULT> {
    if (code == DUM_MENUSIZE && name_of(element) == "sub") PostQuitMessage(7);
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  EXPECT_TRUE(menu_windows().empty());
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  for (const std::string& line : events()) EXPECT_EQ(line.find(" 49 "), std::string::npos) << line;
}

TEST_F(PopupMenu, SizeAnswerSetsTheWindowBeforeItIsPlaced) {
  constexpr UINT kLook = WM_APP + 2;
  RECT rect{};
  int ended = -1;
  set_behaviour(owner_, [&](HWND hwnd, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_VEXO_SKIN_EVENT && info_of(l)->code == DUM_MENUSIZE) {
      PostMessageW(hwnd, kLook, 0, 0);
      return MAKELONG(150, 300);
    }
    if (msg == kLook) {
      GetWindowRect(root_window(), &rect);
      ended = Plugin_EndMenu();
    }
    return std::nullopt;
  });
  EXPECT_EQ(Plugin_EndMenu(), 0) << "no menu open";
  // 1850 + 150 passes the right edge: the menu opens to the left of the anchor.
  EXPECT_EQ(track(1850, 100), 1);
  EXPECT_EQ(rect.left, 1700);
  EXPECT_EQ(rect.top, 100);
  EXPECT_EQ(rect.right, 1850);
  EXPECT_EQ(rect.bottom, 400);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(menu_windows().empty());
  EXPECT_EQ(Plugin_EndMenu(), 0);
}

TEST_F(PopupMenu, EndMenuAfterTheHostDestroyedTheRootMenu) {
  constexpr UINT kDestroy = WM_APP + 3;
  int ended = -1;
  set_behaviour(owner_, [&](HWND hwnd, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_VEXO_SKIN_EVENT && info_of(l)->code == DUM_MENUSIZE) PostMessageW(hwnd, kDestroy, 0, 0);
    if (msg == kDestroy) {
      DestroyWindow(root_window());
      ended = Plugin_EndMenu();
    }
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(menu_windows().empty());
}

TEST_F(PopupMenu, ASecondRootMenuClosesTheFirst) {
  constexpr UINT kSecond = WM_APP + 4;
  constexpr UINT kEnd = WM_APP + 5;
  HWND first = nullptr;
  bool first_alive_when_second_sized = true;
  int inner = -1;
  int sized = 0;
  set_behaviour(owner_, [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_VEXO_SKIN_EVENT && info_of(l)->code == DUM_MENUSIZE) {
      if (++sized == 1) {
        first = element_of(w)->GetHwnd();
        PostMessageW(hwnd, kSecond, 0, 0);
      } else {
        first_alive_when_second_sized = IsWindow(first) != 0;
        PostMessageW(hwnd, kEnd, 0, 0);
      }
    }
    if (msg == kSecond) inner = Plugin_TrackPopupMenu(owner_, skin(), u"popup", u"main", 300, 300, 0);
    if (msg == kEnd) Plugin_EndMenu();
    return std::nullopt;
  });
  EXPECT_EQ(track(), 1);
  EXPECT_EQ(inner, 1);
  EXPECT_FALSE(first_alive_when_second_sized);
  EXPECT_TRUE(menu_windows().empty());
}

TEST_F(PopupMenu, RefusalsShowNothing) {
  EXPECT_EQ(Plugin_TrackPopupMenu(owner_, skin(), u"nothing", u"main", 100, 100, 0), 0);
  EXPECT_EQ(Plugin_TrackPopupMenu(owner_, skin(), u"popup", u"nomenu", 100, 100, 0), 0);
  EXPECT_EQ(Plugin_TrackPopupMenu(owner_, skin(), u"popup", u"open", 100, 100, 0), 0) << "an item is not a menu";
  EXPECT_EQ(Plugin_TrackPopupMenu(owner_, nullptr, u"popup", u"main", 100, 100, 0), 0);
  EXPECT_EQ(Plugin_TrackPopupMenu(owner_, skin(), nullptr, u"main", 100, 100, 0), 0);
  EXPECT_TRUE(menu_windows().empty());
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(Plugin_EndMenu(), 0);
}

}  // namespace
