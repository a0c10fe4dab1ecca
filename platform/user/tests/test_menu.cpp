// Win32 menus: building and reading back by position and by command, texts cut to short
// buffers, handles of destroyed menus, pop-ups held twice or in a cycle, and TrackPopupMenu
// sessions driven from the owner's WM_ENTERIDLE: clicks, keys, pop-up levels, the picture of an
// open menu, the ways a menu ends without a choice, and a WM_QUIT that reaches the outer loop.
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
  // Rows end up as 0 首项, 1 打开, 2 separator, 3 只读, 4 锁定, 5 更多. The tests address rows by these
  // numbers, so a change here must also be made in kSeparators.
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
    // Inserted last but at position 0, which moves the items already there down by one.
    InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 99, u"首项");
  }
  // more hangs under popup and is destroyed with it, so it must not be destroyed separately.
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
  // Text rows are at least 22 pixels high and grow with the font; separators take 7, and the rows
  // start 3 pixels below the window's top. With 22-pixel rows, the centre of row 3 is 3 + 22 + 22
  // + 7 + 11 = 65 below the top. The result is in screen coordinates.
  const int row = std::max<int>(22, tm.tmHeight + 8);
  RECT r{};
  GetWindowRect(menu_window, &r);
  int y = r.top + 3;
  for (size_t i = 0; i < index; ++i) y += separators[i] ? 7 : row;
  return y + (separators[index] ? 7 : row) / 2;
}

const std::vector<bool> kSeparators = {false, false, true, false, false, false};

// Moves the pointer onto row `row` of the test menu's window.
void hover_row(HWND menu_window, size_t row) {
  RECT r;
  GetWindowRect(menu_window, &r);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, r.left + 60, row_centre(menu_window, kSeparators, row));
}

// The windows of the menu class that exist.
std::vector<HWND> menu_windows() {
  std::vector<HWND> out;
  // An open pop-up level is a top-level window of this class as well, so the count tells how many
  // levels are open.
  for (HWND h : user_test::top_level_windows()) {
    WCHAR name[16] = {};
    GetClassNameW(h, name, 16);
    if (std::u16string(name) == u"#32768") out.push_back(h);
  }
  return out;
}

TEST(Menus, ReadBackByPositionAndCommandWithTextsCutToTheBuffer) {
  TestMenu m;
  EXPECT_EQ(GetMenuItemCount(m.popup), 6);
  const UINT ids[] = {99, kOpen, 0, kReadOnly, kLocked, static_cast<UINT>(-1)};
  // For a pop-up item the high byte holds the number of items in its menu and the low byte the
  // flags: 更多 has two, giving 0x200 | MF_POPUP. Its id reads as -1, and the separator's as 0.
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

  // One element more than the size passed in: a limit of 4 leaves room for three characters and
  // the terminator, so cut[4] must keep its '#'.
  WCHAR cut[5];
  std::fill(std::begin(cut), std::end(cut), u'#');
  EXPECT_EQ(GetMenuStringW(m.popup, kOpen, cut, 4, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::u16string(cut), u"打开(");
  EXPECT_EQ(cut[4], u'#') << "nothing written past the buffer";
  EXPECT_EQ(GetMenuStringW(m.popup, kOpen, nullptr, 0, MF_BYCOMMAND), 13) << "a null buffer asks for the length";

  // CheckMenuItem and EnableMenuItem return the previous state, hence the old flags are expected
  // here; the GetMenuState call after them sees the new one.
  EXPECT_EQ(CheckMenuItem(m.popup, kReadOnly, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(m.popup, kLocked, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(m.popup, 3, MF_BYPOSITION), 0u);
  EXPECT_FALSE(AppendMenuW(m.popup, MF_POPUP, 0x1234, u"不是菜单"));
  // With six items, position 8 lies past the end and the insertion is refused.
  EXPECT_FALSE(InsertMenuW(m.popup, 8, MF_BYPOSITION, 1, u"越界"));

  HMENU bar = CreateMenu();
  HMENU gone = CreatePopupMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gone), u"文件");
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(gone)) << "destroying a menu destroys its pop-up menus";
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_FALSE(AppendMenuW(bar, MF_STRING, 1, u"死"));
  // Created after the two menus died, when a reused handle would show up. The counts are then
  // asked again to prove that the dead handles do not resolve to the new menu.
  HMENU next = CreatePopupMenu();
  EXPECT_NE(next, bar) << "a new menu never takes a dead one's handle";
  EXPECT_NE(next, gone);
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_EQ(GetMenuItemCount(gone), -1);
  DestroyMenu(next);
}

TEST(Menus, PopUpsHeldTwiceOrInACycleNeitherLoopNorDangle) {
  HMENU a = CreatePopupMenu();
  HMENU b = CreatePopupMenu();
  HMENU c = CreatePopupMenu();
  AppendMenuW(b, MF_STRING, 7, u"七");
  ASSERT_TRUE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b"));
  // A menu directly inside itself is refused, but the longer loop a > b > a made next is accepted,
  // so searching and destroying must cope with cycles.
  EXPECT_FALSE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"itself"));
  ASSERT_TRUE(AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"a"));
  EXPECT_EQ(GetMenuState(a, 999, MF_BYCOMMAND), static_cast<UINT>(-1)) << "the search through a cycle ends";
  EXPECT_EQ(GetMenuState(a, 7, MF_BYCOMMAND), 0u);
  // Now b has two holders, a and c. Destroying a takes b along and leaves c with an item whose
  // menu is dead.
  ASSERT_TRUE(AppendMenuW(c, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b again"));
  ASSERT_TRUE(DestroyMenu(a));
  EXPECT_FALSE(IsMenu(b)) << "the cycle is destroyed whole";
  EXPECT_EQ(GetSubMenu(c, 0), nullptr) << "a destroyed pop-up is not handed out";
  EXPECT_EQ(GetMenuState(c, 7, MF_BYCOMMAND), static_cast<UINT>(-1));
  // The item itself stays in c: it still reports MF_POPUP, with an item count of 0 in the high
  // byte.
  EXPECT_EQ(GetMenuState(c, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP));
  EXPECT_TRUE(DestroyMenu(c));
}

// Runs TrackPopupMenu for an owner whose WM_ENTERIDLE runs the steps in turn (then EndMenu).
struct Session {
  // One step is used up per WM_ENTERIDLE, so whatever a step injects is handled by the menu before
  // the next step looks at the outcome.
  std::deque<std::function<void(HWND menu_window)>> steps;
  std::vector<WPARAM> idle_kinds;
  std::vector<WPARAM> commands;
};

class MenuTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    make_owner();
  }
  // The active owner window, whose WM_ENTERIDLE runs the session's steps.
  void make_owner() {
    owner_ = make(WS_POPUP | WS_VISIBLE, 100, 100, 800, 600);
    SetActiveWindow(owner_);
    // The handler reads session_ when a message arrives, so a test may replace the session and
    // keep the same owner.
    Behaviours::get().set(owner_, [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (m == WM_ENTERIDLE) {
        session_.idle_kinds.push_back(w);
        if (session_.steps.empty()) {
          // Ends the menu once the script has run out, so TrackPopupMenu returns instead of
          // waiting for input that will not come.
          EndMenu();
        } else {
          // The step leaves the queue before it runs, so a WM_ENTERIDLE arriving while it is still
          // running would not start it again.
          auto step = std::move(session_.steps.front());
          session_.steps.pop_front();
          // lParam carries the root menu's window, even while a pop-up level is open.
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
    // The chosen command is posted, not sent, so the queue has to be run before session_.commands
    // is complete.
    vexo::testing::run_until_idle();
    return r;
  }
  // Static so that the case scripts can call it without capturing the fixture. A pop-up level
  // needs its own separator list, because the default describes the root menu.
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
  std::vector<HWND> windows_shown;
  vexo::display::Picture picture;
  std::vector<int> rows;  // each row's middle in the picture
  session_.steps = {
      [&](HWND menu) {
        shown = menu;
        windows_shown = menu_windows();
        RECT r;
        GetWindowRect(menu, &r);
        EXPECT_EQ(r.left, 300);
        EXPECT_EQ(r.top, 200);
        // Makes 只读 the hot row; the picture is taken in the next step, after the menu has handled
        // the move.
        vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, r.left + 60, row_centre(menu, kSeparators, 3));
      },
      [&](HWND menu) {
        dialog_test::save_png(menu, "menu_popup");
        picture = vexo::testing::window_image(menu);
        RECT r;
        GetWindowRect(menu, &r);
        // Rows are measured now, since the window is gone once track() returns, and relative to
        // its top, to match the picture's coordinates.
        for (size_t row = 0; row < kSeparators.size(); ++row) rows.push_back(row_centre(menu, kSeparators, row) - r.top);
        click_row(menu, 1);
      },
  };
  EXPECT_TRUE(track(m.popup));
  EXPECT_EQ(session_.commands, std::vector<WPARAM>({kOpen}));
  // Two idle notices and no third: one after opening, one after the pointer move. The click ends
  // the session before the menu is idle again.
  EXPECT_EQ(session_.idle_kinds, std::vector<WPARAM>({MSGF_MENU, MSGF_MENU}));
  EXPECT_EQ(windows_shown, std::vector<HWND>({shown})) << "WM_ENTERIDLE names the menu's window";
  EXPECT_FALSE(IsWindow(shown)) << "the menu's window is gone";
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetActiveWindow(), owner_) << "the menu never takes the activation";

  // The menu while 只读 (checked) was hot: outline and padding, the separator line right of the
  // check mark column, the highlight across the hot row with the check mark (and its notch) in
  // the highlight's text colour, the pop-up arrow's tip.
  ASSERT_EQ(rows.size(), kSeparators.size());
  const int w = picture.width;
  const int h = picture.height;
  using user_test::opaque;
  // Left columns are fixed and right ones count back from the width. The hot row spans x = 3 to w
  // - 4, inside a 3-pixel frame on both sides. Neighbouring samples pin down edges: the separator
  // line starts at 29 and not at 28, and is gone one pixel below.
  const struct {
    const char* what;
    int x, y;
    uint32_t colour;
  } table[] = {
      {"outline", 0, 0, opaque(RGB(151, 151, 151))},
      {"outline at the bottom right", w - 1, h - 1, opaque(RGB(151, 151, 151))},
      {"padding", 1, 1, opaque(GetSysColor(COLOR_MENU))},
      {"首项's row away from its text", w - 5, rows[0], opaque(GetSysColor(COLOR_MENU))},
      {"separator line", 29, rows[2], opaque(RGB(215, 215, 215))},
      {"separator line's right end", w - 6, rows[2], opaque(RGB(215, 215, 215))},
      {"no line in the check mark column", 28, rows[2], opaque(GetSysColor(COLOR_MENU))},
      {"below the separator line", 60, rows[2] + 1, opaque(GetSysColor(COLOR_MENU))},
      {"hot row's left end", 3, rows[3], opaque(GetSysColor(COLOR_HIGHLIGHT))},
      {"hot row's right end", w - 4, rows[3], opaque(GetSysColor(COLOR_HIGHLIGHT))},
      {"padding right of the hot row", w - 3, rows[3], opaque(GetSysColor(COLOR_MENU))},
      {"check mark", 13, rows[3], opaque(GetSysColor(COLOR_HIGHLIGHTTEXT))},
      {"check mark's notch", 14, rows[3], opaque(GetSysColor(COLOR_HIGHLIGHT))},
      {"pop-up arrow's tip", w - 13, rows[5], opaque(GetSysColor(COLOR_MENUTEXT))},
      {"right of the arrow's tip", w - 12, rows[5], opaque(GetSysColor(COLOR_MENU))},
  };
  // Keeps the fixed columns, up to x = 60, inside the picture.
  ASSERT_GT(w, 80);
  for (const auto& px : table) EXPECT_EQ(picture.at(px.x, px.y), px.colour) << px.what;
}

TEST_F(MenuTest, SessionsEndAsTheyShould) {
  // script fills the session before the menu opens. result is TRUE even if nothing was chosen,
  // except with TPM_RETURNCMD, where it is the chosen id and no WM_COMMAND is posted.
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
         // The first Down lands on 首项, the second on 打开, and the third skips the separator to
         // reach 只读.
         s.steps = {[](HWND) {
           vexo::testing::inject_key(VK_DOWN);
           vexo::testing::inject_key(VK_DOWN);
           vexo::testing::inject_key(VK_DOWN);
           vexo::testing::inject_key(VK_RETURN);
         }};
       }, TPM_LEFTBUTTON | TPM_RETURNCMD, static_cast<BOOL>(kReadOnly), {}},
      {"a pop-up level", [](Session& s) {
         s.steps = {
             [](HWND w) { hover_row(w, 5); },
             [](HWND w) {
               RECT r;
               GetWindowRect(w, &r);
               // the pop-up level opens right of the root, level with its item
               HWND sub = WindowFromPoint(POINT{r.right + 30, row_centre(w, kSeparators, 5)});
               // A failed ASSERT leaves just this lambda; the session still ends, because the next
               // idle finds no steps and calls EndMenu.
               ASSERT_NE(sub, w);
               dialog_test::save_png(sub, "menu_sub");
               click_row(sub, 1, {false, false});
             },
         };
       }, TPM_LEFTBUTTON, TRUE, {kMoreB}},
      {"the pointer moving to a sibling closes the pop-up level", [](Session& s) {
         s.steps = {
             [](HWND w) { hover_row(w, 5); },
             [](HWND w) {
               RECT r, sub;
               GetWindowRect(w, &r);
               const std::vector<HWND> open = menu_windows();
               ASSERT_EQ(open.size(), 2u);
               // Picks whichever window is not the root, so the order of enumeration does not
               // matter.
               GetWindowRect(open[open[0] == w ? 1 : 0], &sub);
               // Rows 4 and 5 are neighbours without a separator between them, so the distance
               // between their centres is one row height. With 22-pixel rows, row 5 starts at 109
               // - 11 = 98 below the root's top, and the pop-up's top is 3 pixels higher.
               const int row = row_centre(w, kSeparators, 5) - row_centre(w, kSeparators, 4);
               EXPECT_EQ(sub.left, r.right - 3) << "beside its parent, over the parent's border";
               EXPECT_EQ(sub.top + 3, row_centre(w, kSeparators, 5) - row / 2) << "its first row level with the item";
               hover_row(w, 1);
             },
             [](HWND w) {
               EXPECT_EQ(menu_windows(), std::vector<HWND>({w}));
               // Return takes the row under the pointer, so the kOpen command shows that hovering
               // also moved the selection.
               vexo::testing::inject_key(VK_RETURN);
             },
         };
       }, TPM_LEFTBUTTON, TRUE, {kOpen}},
      {"keys into a pop-up level", [](Session& s) {
         s.steps = {[](HWND) {
           // Up with nothing selected goes to the last row, 更多. Right opens its level with 甲
           // already selected, so a single Down reaches 乙.
           for (UINT vk : {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}) vexo::testing::inject_key(vk);
         }};
       }, TPM_LEFTBUTTON, TRUE, {kMoreB}},
      {"Left closes the pop-up level", [](Session& s) {
         s.steps = {[](HWND) {
           // After Left the selection is back on 更多. The two Ups pass through the grayed 锁定 to 只读,
           // so grayed rows are stepped on, unlike separators.
           for (UINT vk : {VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_UP, VK_RETURN}) vexo::testing::inject_key(vk);
         }};
       }, TPM_LEFTBUTTON, TRUE, {kReadOnly}},
      {"Escape closes the pop-up level first", [](Session& s) {
         s.steps = {
             [](HWND) {
               vexo::testing::inject_key(VK_UP);
               vexo::testing::inject_key(VK_RIGHT);
             },
             [](HWND) {
               // The first Escape should close the pop-up level and leave the root open, so a
               // second one is needed to end the session.
               EXPECT_EQ(menu_windows().size(), 2u);
               vexo::testing::inject_key(VK_ESCAPE);
             },
             [](HWND w) {
               EXPECT_EQ(menu_windows(), std::vector<HWND>({w}));
               vexo::testing::inject_key(VK_ESCAPE);
             },
         };
       }, TPM_LEFTBUTTON, TRUE, {}},
      {"separator", [](Session& s) { s.steps = {[](HWND w) { click_row(w, 2); }, [](HWND) { EndMenu(); }}; },
       TPM_LEFTBUTTON, TRUE, {}},
      {"another window activated", [](Session& s) {
         s.steps = {[](HWND) { SetActiveWindow(make(WS_POPUP | WS_VISIBLE, 950, 650, 40, 40)); }};
       }, TPM_LEFTBUTTON, TRUE, {}},
      {"the menu's window destroyed", [](Session& s) { s.steps = {[](HWND w) { DestroyWindow(w); }}; },
       TPM_LEFTBUTTON, TRUE, {}},
      {"the owner destroyed", [this](Session& s) { s.steps = {[this](HWND) { DestroyWindow(owner_); }}; },
       TPM_LEFTBUTTON, TRUE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMenu m;
    // Some cases destroy the owner or take the activation from it; the next case then gets a new
    // active owner.
    if (!IsWindow(owner_) || GetActiveWindow() != owner_) make_owner();
    session_ = Session{};
    c.script(session_);
    EXPECT_EQ(track(m.popup, c.flags), c.result);
    EXPECT_EQ(session_.commands, c.commands);
    // For the grayed item and the separator this is the real check: their second step runs only if
    // the click left the menu open.
    EXPECT_TRUE(session_.steps.empty()) << "every step ran";
    EXPECT_TRUE(menu_windows().empty());
  }
}

TEST_F(MenuTest, AQuitPostedWhileTheMenuIsOpenEndsItAndReachesTheOuterLoop) {
  TestMenu m;
  session_.steps = {[](HWND) { PostQuitMessage(7); }};
  // Called directly because track() would run the message queue afterwards, and the test wants to
  // find WM_QUIT there itself.
  EXPECT_TRUE(TrackPopupMenu(m.popup, TPM_LEFTBUTTON, 300, 200, 0, owner_, nullptr));
  MSG msg;
  // PM_REMOVE also takes the quit message off the queue, so it does not linger for later tests.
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
    // Runs while the outer menu is open; the refused inner call must leave it working, as the TRUE
    // from track() confirms.
    EXPECT_FALSE(TrackPopupMenu(m.more, 0, 10, 10, 0, owner_, nullptr)) << "one at a time";
    EndMenu();
  }};
  EXPECT_TRUE(track(m.popup));
  // Not attached to another menu, so nothing else destroys it.
  DestroyMenu(empty);
}

}  // namespace
