// Menus: building and reading them back, handles that die with their menu, and TrackPopupMenu
// driven by input the owner queues from WM_ENTERIDLE (one step of a script each time the loop
// finds nothing to do): choosing by click and by key, a cascade, the ways a menu closes without
// a choice, WM_QUIT, the picture of an open menu and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/user/menu.h"
#include "platform/user/tests/user_test_util.h"
#include "testing/support.h"

namespace {

using user_test::Behaviours;
using user_test::make;
using user_test::opaque;
using user_test::Recorder;
using vexo::testing::inject_click;
using vexo::testing::inject_key;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;
using vexo::testing::run_until_idle;

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The windows of the menu class that exist.
std::vector<HWND> menu_windows() {
  std::vector<HWND> out;
  for (HWND h : user_test::top_level_windows()) {
    WCHAR name[16] = {};
    GetClassNameW(h, name, 16);
    if (std::u16string(name) == u"#32768") out.push_back(h);
  }
  return out;
}

// 打开 (101), a separator, 停用 (102, greyed), 选中 (103, checked), 更多 (a pop-up of 子一 (201)
// and 子二 (202)).
HMENU sample_menu() {
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 201, u"子一");
  AppendMenuW(sub, MF_STRING, 202, u"子二");
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 101, u"打开");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, u"停用");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 103, u"选中");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"更多");
  return menu;
}

TEST(Menus, BuiltMenuReadsBack) {
  HMENU menu = sample_menu();
  HMENU sub = GetSubMenu(menu, 4);
  ASSERT_TRUE(IsMenu(sub));
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  const struct {
    int position;
    UINT id;
    UINT state;
    const char16_t* text;
  } rows[] = {
      {0, 101, MF_STRING, u"打开"},
      {1, 0, MF_SEPARATOR, u""},
      {2, 102, MF_GRAYED, u"停用"},
      {3, 103, MF_CHECKED, u"选中"},
      {4, static_cast<UINT>(-1), (2u << 8) | MF_POPUP, u"更多"},
  };
  for (const auto& row : rows) {
    const UINT p = static_cast<UINT>(row.position);
    EXPECT_EQ(GetMenuItemID(menu, row.position), row.id) << row.position;
    EXPECT_EQ(GetMenuState(menu, p, MF_BYPOSITION), row.state) << row.position;
    WCHAR text[128] = {};
    EXPECT_EQ(GetMenuStringW(menu, p, text, 128, MF_BYPOSITION), static_cast<int>(std::u16string(row.text).size()));
    EXPECT_EQ(std::u16string(text), row.text) << row.position;
    EXPECT_EQ(GetSubMenu(menu, row.position) != nullptr, row.position == 4) << row.position;
  }
  // By command, through the pop-ups; unknown ids and positions.
  WCHAR text[128] = {};
  EXPECT_EQ(GetMenuStringW(menu, 202, text, 128, MF_BYCOMMAND), 2);
  EXPECT_EQ(std::u16string(text), u"子二");
  EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemID(menu, 5), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemID(menu, -1), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(menu, 9), nullptr);
  EXPECT_EQ(GetMenuStringW(menu, 9, text, 128, MF_BYPOSITION), 0);

  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(sub)) << "a menu's pop-ups go with it";
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
  HMENU next = CreatePopupMenu();
  EXPECT_NE(next, menu) << "a new menu never takes a dead one's handle";
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  DestroyMenu(next);
}

TEST(Menus, MenuTextIsCutToTheBufferAndTerminated) {
  HMENU menu = CreateMenu();
  AppendMenuW(menu, MF_STRING, 1, u"交易终端");
  WCHAR text[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetMenuStringW(menu, 0, text, 3, MF_BYPOSITION), 2);
  EXPECT_EQ(std::u16string(text), u"交易");
  EXPECT_EQ(text[3], u'x') << "nothing written past the buffer given";
  EXPECT_EQ(GetMenuStringW(menu, 0, nullptr, 0, MF_BYPOSITION), 4) << "no buffer: the length";
  DestroyMenu(menu);
}

TEST(Menus, PopUpsThatWouldBeSharedOrHoldTheirHolderAreRefused) {
  HMENU a = CreatePopupMenu();
  HMENU b = CreatePopupMenu();
  HMENU c = CreatePopupMenu();
  EXPECT_TRUE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b"));
  EXPECT_FALSE(AppendMenuW(c, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b again")) << "b is held by a";
  EXPECT_FALSE(AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"a")) << "a holds b";
  EXPECT_FALSE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"itself"));
  EXPECT_FALSE(AppendMenuW(c, MF_POPUP, 0x1234, u"not a menu"));
  EXPECT_EQ(GetMenuItemCount(b), 0);
  EXPECT_EQ(GetMenuItemCount(c), 0);
  DestroyMenu(a);
  DestroyMenu(c);
  EXPECT_FALSE(IsMenu(b));
}

class TrackedMenu : public user_test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    owner_ = make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    SetActiveWindow(owner_);
    menu_ = sample_menu();
    settle();
  }
  void TearDown() override {
    DestroyMenu(menu_);
    UserTest::TearDown();
  }

  // Each WM_ENTERIDLE runs the next step of the script (then nothing more: the test ends the
  // menu within its steps); what the owner got is recorded.
  void script(std::vector<std::function<void()>> steps) {
    auto at = std::make_shared<size_t>(0);
    Behaviours::get().set(owner_, [this, steps, at](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (msg != WM_ENTERIDLE) return std::nullopt;
      idle_.push_back({w, reinterpret_cast<HWND>(l)});
      if (*at < steps.size()) steps[(*at)++]();
      return 0;
    });
  }

  BOOL track(UINT flags = TPM_LEFTBUTTON) { return TrackPopupMenu(menu_, flags, 100, 50, 0, owner_, nullptr); }

  // The WM_COMMAND ids the owner received once its queue was run.
  std::vector<WPARAM> commands() {
    run_until_idle();
    std::vector<WPARAM> ids;
    for (const auto& e : Recorder::get().take({WM_COMMAND})) ids.push_back(e.w);
    return ids;
  }

  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
  std::vector<std::pair<WPARAM, HWND>> idle_;
};

// The sample menu's rows (打开, the separator, 停用, 选中, 更多) below a 1-pixel border: the
// screen row where one starts and its middle, from the window's own size.
int item_height(HWND menu_window) {
  RECT r;
  GetWindowRect(menu_window, &r);
  return (r.bottom - r.top - 2 - 7) / 4;
}

int row_top(HWND menu_window, int row) {
  RECT r;
  GetWindowRect(menu_window, &r);
  const int item = item_height(menu_window);
  const int tops[] = {1, 1 + item, 1 + item + 7, 1 + 2 * item + 7, 1 + 3 * item + 7};
  return r.top + tops[row];
}

int row_y(HWND menu_window, int row) {
  return row_top(menu_window, row) + (row == 1 ? 3 : item_height(menu_window) / 2);
}

TEST_F(TrackedMenu, ClickChoosesAnItemAndTheOwnerHearsOfItByWmCommand) {
  HWND shown = nullptr;
  RECT at{};
  vexo::display::Picture picture;
  std::vector<int> rows;  // each row's middle (the separator's line) in the picture
  vexo::testing::TempDir out;  // the picture as a PNG to look at, kept in $VEXO_TEST_OUTPUT when set
  bool png_saved = false;
  script({
      [&] {
        shown = menu_windows().at(0);
        for (int row = 0; row < 5; ++row) rows.push_back(row_y(shown, row) - row_top(shown, 0) + 1);
        GetWindowRect(shown, &at);
        inject_mouse(Mouse::kMove, 120, row_y(shown, 3));  // 选中 hot
      },
      [&] {
        picture = vexo::testing::window_image(shown);
        const char* keep = std::getenv("VEXO_TEST_OUTPUT");
        png_saved = vexo::testing::save_window_png(shown, wide(keep ? std::string(keep) + "/menu.png" : out.file("menu.png")));
        inject_click(120, row_y(shown, 3));
      },
  });
  EXPECT_EQ(track(), TRUE);
  EXPECT_EQ(commands(), std::vector<WPARAM>{103});
  EXPECT_TRUE(menu_windows().empty());
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_EQ(at.left, 100);
  EXPECT_EQ(at.top, 50);
  ASSERT_FALSE(idle_.empty());
  EXPECT_EQ(idle_[0].first, MSGF_MENU);
  EXPECT_EQ(idle_[0].second, shown);
  EXPECT_EQ(GetActiveWindow(), owner_) << "the menu never takes the activation";

  // The picture while 选中 was hot: a border, the window colour, the highlight over the hot row
  // with its check mark in the highlight's text colour, the separator line.
  ASSERT_GT(picture.width, 80);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(png_saved);
  const int h = picture.height;
  const int hot_mid = rows[3];
  const struct {
    const char* what;
    int x, y;
    int colour;
  } table[] = {
      {"border", 0, 0, COLOR_3DSHADOW},
      {"border at the bottom right", picture.width - 1, h - 1, COLOR_3DSHADOW},
      {"打开's row away from its text", picture.width - 4, rows[0], COLOR_WINDOW},
      {"separator line", picture.width / 2, rows[1], COLOR_3DSHADOW},
      {"below the separator line", picture.width / 2, rows[1] + 1, COLOR_WINDOW},
      {"hot row", picture.width - 4, hot_mid, COLOR_HIGHLIGHT},
      {"check mark", 12, hot_mid, COLOR_HIGHLIGHTTEXT},
  };
  for (const auto& row : table) {
    EXPECT_EQ(picture.at(row.x, row.y), opaque(GetSysColor(row.colour))) << row.what;
  }
}

TEST_F(TrackedMenu, ReturnCmdReturnsTheChoiceAndPostsNothing) {
  script({[&] { inject_click(120, row_y(menu_windows().at(0), 0)); }});
  EXPECT_EQ(track(TPM_RETURNCMD), 101);
  EXPECT_TRUE(commands().empty());
}

TEST_F(TrackedMenu, KeysMoveTheHighlightOverSelectableItemsAndEnterChooses) {
  // Down: 打开; Down: 选中 (the separator and the greyed item are passed over); Up, Up: round to
  // 更多; Enter on a pop-up entry chooses nothing; Up: 选中; Enter.
  script({[&] {
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_RETURN, VK_UP, VK_RETURN}) inject_key(vk);
  }});
  EXPECT_EQ(track(), TRUE);
  EXPECT_EQ(commands(), std::vector<WPARAM>{103});
}

TEST_F(TrackedMenu, CascadeOpensBesideItsEntryAndItsItemsCanBeChosen) {
  HWND root = nullptr;
  HWND sub = nullptr;
  RECT root_rect{}, sub_rect{};
  int entry_top = 0;
  script({
      [&] {
        root = menu_windows().at(0);
        inject_mouse(Mouse::kMove, 120, row_y(root, 4));  // 更多
      },
      [&] {
        for (HWND h : menu_windows()) {
          if (h != root) sub = h;
        }
        ASSERT_NE(sub, nullptr);
        GetWindowRect(root, &root_rect);
        GetWindowRect(sub, &sub_rect);
        entry_top = row_top(root, 4);
        inject_mouse(Mouse::kMove, 120, row_y(root, 0));  // back on 打开: the pop-up closes
      },
      [&] {
        EXPECT_FALSE(IsWindow(sub));
        inject_mouse(Mouse::kMove, 120, row_y(root, 4));
      },
      [&] {
        sub = menu_windows().size() == 2 ? menu_windows()[menu_windows()[0] == root ? 1 : 0] : nullptr;
        ASSERT_NE(sub, nullptr);
        RECT r;
        GetWindowRect(sub, &r);
        inject_click(r.left + 20, r.top + 1 + (r.bottom - r.top - 2) * 3 / 4);  // 子二
      },
  });
  EXPECT_EQ(track(), TRUE);
  EXPECT_EQ(commands(), std::vector<WPARAM>{202});
  EXPECT_EQ(sub_rect.left, root_rect.right);
  EXPECT_EQ(sub_rect.top, entry_top - 1) << "its first item level with the entry";
  EXPECT_TRUE(menu_windows().empty());
}

struct CloseCase {
  const char* what;
  std::function<void(HWND owner)> act;
};

TEST_F(TrackedMenu, WaysToCloseWithoutAChoice) {
  const CloseCase cases[] = {
      {"a click outside", [](HWND) { inject_click(250, 150); }},
      {"a click on the greyed item, then Esc",
       [](HWND) {
         inject_click(120, row_y(menu_windows().at(0), 2));
         inject_key(VK_ESCAPE);
       }},
      {"a click on the separator, then Esc",
       [](HWND) {
         inject_click(120, row_y(menu_windows().at(0), 1));
         inject_key(VK_ESCAPE);
       }},
      {"EndMenu", [](HWND) { EXPECT_TRUE(EndMenu()); }},
      {"another window activated", [](HWND) { SetActiveWindow(make(WS_POPUP | WS_VISIBLE, 500, 500, 50, 50)); }},
      {"the owner destroyed", [](HWND owner) { DestroyWindow(owner); }},
  };
  for (const CloseCase& c : cases) {
    if (!IsWindow(owner_)) owner_ = make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    SetActiveWindow(owner_);
    settle();
    HWND owner = owner_;
    script({[&c, owner] { c.act(owner); }});
    EXPECT_EQ(track(), TRUE) << c.what;
    EXPECT_TRUE(commands().empty()) << c.what;
    EXPECT_TRUE(menu_windows().empty()) << c.what;
  }
  EXPECT_FALSE(EndMenu()) << "no menu open";
}

TEST_F(TrackedMenu, QuitClosesTheMenuAndReachesTheOuterLoop) {
  script({[] { PostQuitMessage(7); }});
  EXPECT_EQ(track(), TRUE);
  EXPECT_TRUE(menu_windows().empty());
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(TrackedMenu, Refusals) {
  HMENU dead = CreatePopupMenu();
  DestroyMenu(dead);
  EXPECT_FALSE(TrackPopupMenu(dead, 0, 10, 10, 0, owner_, nullptr));
  EXPECT_FALSE(TrackPopupMenu(menu_, 0, 10, 10, 0, nullptr, nullptr));
  BOOL nested = TRUE;
  script({[&] {
    nested = TrackPopupMenu(menu_, 0, 10, 10, 0, owner_, nullptr);
    EndMenu();
  }});
  EXPECT_TRUE(track());
  EXPECT_FALSE(nested) << "one menu at a time on a thread";
  EXPECT_TRUE(menu_windows().empty());
}

}  // namespace
