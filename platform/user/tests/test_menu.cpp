// Win32 menus: building and reading back by position and by command, texts cut to short
// buffers, and TrackPopupMenu sessions driven from the owner's WM_ENTERIDLE: clicks, keys, a
// pop-up level, an outside click, EndMenu, and a WM_QUIT that reaches the outer loop.
#include <gtest/gtest.h>

#include <deque>

#include "platform/gdi/font.h"
#include "platform/user/tests/dialog_test_util.h"

namespace {

using dialog_test::DialogTest;
using user_test::Behaviours;
using user_test::make;

constexpr UINT kOpen = 100, kReadOnly = 101, kLocked = 102, kMoreA = 200, kMoreB = 201;

// 首项 | 打开(&O)\tCtrl+O | --- | 只读 (checked) | 锁定 (grayed) | 更多 > {甲, 乙}
struct TestMenu {
  HMENU popup = CreatePopupMenu();
  HMENU more = CreatePopupMenu();
  TestMenu() {
    AppendMenuW(popup, MF_STRING, kOpen, u"打开(&O)\tCtrl+O");
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING | MF_CHECKED, kReadOnly, u"只读");
    AppendMenuW(popup, MF_STRING | MF_GRAYED, kLocked, u"锁定");
    AppendMenuW(more, MF_STRING, kMoreA, u"甲");
    AppendMenuW(more, MF_STRING, kMoreB, u"乙");
    AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"更多");
    InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 99, u"首项");
  }
  ~TestMenu() { DestroyMenu(popup); }
};

// The vertical centre of row `index` of a menu window (rows as menu.h describes them).
int row_centre(HWND menu_window, const std::vector<bool>& separators, size_t index) {
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微软雅黑");
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  const int row = std::max<int>(22, tm.tmHeight + 8);
  RECT r{};
  GetWindowRect(menu_window, &r);
  int y = r.top + 3;
  for (size_t i = 0; i < index; ++i) y += separators[i] ? 7 : row;
  return y + (separators[index] ? 7 : row) / 2;
}

const std::vector<bool> kSeparators = {false, false, true, false, false, false};

TEST(Menus, ReadBackByPositionAndCommandWithTextsCutToTheBuffer) {
  TestMenu m;
  EXPECT_EQ(GetMenuItemCount(m.popup), 6);
  const UINT ids[] = {99, kOpen, 0, kReadOnly, kLocked, static_cast<UINT>(-1)};
  const UINT states[] = {0, 0, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, (2u << 8) | MF_POPUP};
  const std::u16string texts[] = {u"首项", u"打开(&O)\tCtrl+O", u"", u"只读", u"锁定", u"更多"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetMenuItemID(m.popup, i), ids[i]);
    EXPECT_EQ(GetMenuState(m.popup, static_cast<UINT>(i), MF_BYPOSITION), states[i]);
    WCHAR buffer[128];
    EXPECT_EQ(GetMenuStringW(m.popup, static_cast<UINT>(i), buffer, 128, MF_BYPOSITION), static_cast<int>(texts[i].size()));
    EXPECT_EQ(std::u16string(buffer), texts[i]);
  }
  EXPECT_EQ(GetSubMenu(m.popup, 5), m.more);
  EXPECT_EQ(GetSubMenu(m.popup, 1), nullptr);
  EXPECT_EQ(GetMenuItemID(m.popup, 6), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(m.popup, kMoreB, MF_BYCOMMAND), 0u) << "by command, pop-up menus are searched";
  EXPECT_EQ(GetMenuState(m.popup, 12345, MF_BYCOMMAND), static_cast<UINT>(-1));

  WCHAR cut[5];
  std::fill(std::begin(cut), std::end(cut), u'#');
  EXPECT_EQ(GetMenuStringW(m.popup, kOpen, cut, 4, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::u16string(cut), u"打开(");
  EXPECT_EQ(cut[4], u'#') << "nothing written past the buffer";
  EXPECT_EQ(GetMenuStringW(m.popup, kOpen, nullptr, 0, MF_BYCOMMAND), 13) << "a null buffer asks for the length";

  EXPECT_EQ(CheckMenuItem(m.popup, kReadOnly, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(m.popup, kLocked, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(m.popup, 3, MF_BYPOSITION), 0u);
  EXPECT_FALSE(AppendMenuW(m.popup, MF_POPUP, 0x1234, u"不是菜单"));
  EXPECT_FALSE(InsertMenuW(m.popup, 8, MF_BYPOSITION, 1, u"越界"));

  HMENU bar = CreateMenu();
  HMENU gone = CreatePopupMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gone), u"文件");
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(gone)) << "destroying a menu destroys its pop-up menus";
  EXPECT_EQ(GetMenuItemCount(bar), -1);
}

// Runs TrackPopupMenu for an owner whose WM_ENTERIDLE runs the steps in turn (then EndMenu).
struct Session {
  std::deque<std::function<void(HWND menu_window)>> steps;
  std::vector<WPARAM> idle_kinds;
  std::vector<WPARAM> commands;
};

class MenuTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    owner_ = make(WS_POPUP | WS_VISIBLE, 100, 100, 800, 600);
    Behaviours::get().set(owner_, [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (m == WM_ENTERIDLE) {
        session_.idle_kinds.push_back(w);
        if (session_.steps.empty()) {
          EndMenu();
        } else {
          auto step = std::move(session_.steps.front());
          session_.steps.pop_front();
          step(reinterpret_cast<HWND>(l));
        }
        return 0;
      }
      if (m == WM_COMMAND) session_.commands.push_back(w);
      return std::nullopt;
    });
  }
  BOOL track(HMENU menu, UINT flags = TPM_LEFTBUTTON) {
    const BOOL r = TrackPopupMenu(menu, flags, 300, 200, 0, owner_, nullptr);
    vexo::testing::run_until_idle();
    return r;
  }
  static void click_row(HWND menu_window, size_t row, const std::vector<bool>& separators = kSeparators) {
    RECT r;
    GetWindowRect(menu_window, &r);
    vexo::testing::inject_click(r.left + 60, row_centre(menu_window, separators, row));
  }
  HWND owner_ = nullptr;
  Session session_;
};

TEST_F(MenuTest, AClickOnAnItemPostsItsCommandAndTheOwnerIsToldWhenTheMenuIsIdle) {
  TestMenu m;
  HWND shown = nullptr;
  session_.steps = {
      [&](HWND menu) {
        shown = menu;
        RECT r;
        GetWindowRect(menu, &r);
        EXPECT_EQ(r.left, 300);
        EXPECT_EQ(r.top, 200);
        vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, r.left + 60, row_centre(menu, kSeparators, 3));
      },
      [&](HWND menu) {
        dialog_test::save_png(menu, "menu_popup");
        click_row(menu, 1);
      },
  };
  EXPECT_TRUE(track(m.popup));
  EXPECT_EQ(session_.commands, std::vector<WPARAM>({kOpen}));
  EXPECT_EQ(session_.idle_kinds, std::vector<WPARAM>({MSGF_MENU, MSGF_MENU}));
  EXPECT_FALSE(IsWindow(shown)) << "the menu's window is gone";
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuTest, SessionsEndAsTheyShould) {
  struct Case {
    const char* name;
    std::function<void(Session&)> script;
    UINT flags;
    BOOL result;
    std::vector<WPARAM> commands;
  } cases[] = {
      {"outside click", [](Session& s) { s.steps = {[](HWND) { vexo::testing::inject_click(1000, 700); }}; },
       TPM_LEFTBUTTON, TRUE, {}},
      {"EndMenu from WM_ENTERIDLE", [](Session& s) { s.steps = {[](HWND) { EXPECT_TRUE(EndMenu()); }}; }, TPM_LEFTBUTTON, TRUE, {}},
      {"grayed item", [](Session& s) { s.steps = {[](HWND w) { click_row(w, 4); }, [](HWND) { EndMenu(); }}; },
       TPM_LEFTBUTTON, TRUE, {}},
      {"keys, returning the id", [](Session& s) {
         s.steps = {[](HWND) {
           vexo::testing::inject_key(VK_DOWN);
           vexo::testing::inject_key(VK_DOWN);
           vexo::testing::inject_key(VK_DOWN);
           vexo::testing::inject_key(VK_RETURN);
         }};
       }, TPM_LEFTBUTTON | TPM_RETURNCMD, static_cast<BOOL>(kReadOnly), {}},
      {"a pop-up level", [](Session& s) {
         s.steps = {
             [](HWND w) {
               RECT r;
               GetWindowRect(w, &r);
               vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, r.left + 60, row_centre(w, kSeparators, 5));
             },
             [](HWND w) {
               RECT r;
               GetWindowRect(w, &r);
               // the pop-up level opens right of the root, level with its item
               HWND sub = WindowFromPoint(POINT{r.right + 30, row_centre(w, kSeparators, 5)});
               ASSERT_NE(sub, w);
               dialog_test::save_png(sub, "menu_sub");
               click_row(sub, 1, {false, false});
             },
         };
       }, TPM_LEFTBUTTON, TRUE, {kMoreB}},
      {"Escape", [](Session& s) { s.steps = {[](HWND) { vexo::testing::inject_key(VK_ESCAPE); }}; }, TPM_LEFTBUTTON, TRUE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMenu m;
    session_ = Session{};
    c.script(session_);
    EXPECT_EQ(track(m.popup, c.flags), c.result);
    EXPECT_EQ(session_.commands, c.commands);
  }
}

TEST_F(MenuTest, AQuitPostedWhileTheMenuIsOpenEndsItAndReachesTheOuterLoop) {
  TestMenu m;
  session_.steps = {[](HWND) { PostQuitMessage(7); }};
  EXPECT_TRUE(TrackPopupMenu(m.popup, TPM_LEFTBUTTON, 300, 200, 0, owner_, nullptr));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_TRUE(session_.commands.empty());
}

TEST_F(MenuTest, RefusedWhenTheMenuCannotBeShown) {
  TestMenu m;
  HMENU empty = CreatePopupMenu();
  EXPECT_FALSE(TrackPopupMenu(empty, 0, 10, 10, 0, owner_, nullptr));
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x40001234), 0, 10, 10, 0, owner_, nullptr));
  EXPECT_FALSE(TrackPopupMenu(m.popup, 0, 10, 10, 0, nullptr, nullptr));
  EXPECT_FALSE(EndMenu()) << "no menu is open";
  session_.steps = {[&](HWND) {
    EXPECT_FALSE(TrackPopupMenu(m.more, 0, 10, 10, 0, owner_, nullptr)) << "one at a time";
    EndMenu();
  }};
  EXPECT_TRUE(track(m.popup));
  DestroyMenu(empty);
}

}  // namespace
