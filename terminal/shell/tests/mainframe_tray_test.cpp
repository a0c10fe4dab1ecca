// The main frame in the tray, on the virtual clock: the icon 128 the frame puts there, the double
// click that brings the frame back (through the lock dialog while the frame is locked, nothing
// while that dialog is up), and the icon's menu, whose rows open the frame or end it.
#include <deque>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "platform/shell/tray.h"
#include "platform/testing/testing.h"
#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "shared/messages.h"
#include "terminal/shell/tests/window_fixture.h"

namespace window_test {
namespace {

std::optional<vexo::testing::TrayIcon> tray_icon(HWND window) {
  for (const vexo::testing::TrayIcon& icon : vexo::testing::tray_icons()) {
    if (icon.window == window && icon.id == 128) return icon;
  }
  return std::nullopt;
}

// Steps run one at a time from the frame's WM_ENTERIDLE while its tray menu is open, each with
// the menu's window; with none left the menu is ended. The frame's procedure is wrapped for it.
struct MenuScript {
  static std::deque<std::function<void(HWND)>>& steps() {
    static std::deque<std::function<void(HWND)>> s;
    return s;
  }
  static WNDPROC& previous() {
    static WNDPROC p = nullptr;
    return p;
  }
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_ENTERIDLE && w == MSGF_MENU) {
      if (steps().empty()) {
        EndMenu();
      } else {
        auto step = std::move(steps().front());
        steps().pop_front();
        step(reinterpret_cast<HWND>(l));
      }
      return 0;
    }
    return CallWindowProcW(previous(), hwnd, msg, w, l);
  }
};

// A click on a row of the tray menu: rows are 22 pixels high and the separator 7, inside an
// edge of 3.
void click_menu_row(HWND menu, int row) {
  RECT r{};
  GetWindowRect(menu, &r);
  const int y = r.top + 3 + (row == 0 ? 11 : 22 + 7 + 11);
  vexo::testing::inject_click(r.left + 40, y);
}

class TrayTest : public WindowTest {
 protected:
  bool VirtualTime() override { return true; }
  void SetUp() override {
    WindowTest::SetUp();
    std::copy_n(u"Solvik操盘", 9, _productTitle);
    _productTitle[9] = 0;
  }
  void TearDown() override {
    MenuScript::steps().clear();
    _productTitle[0] = 0;
    WindowTest::TearDown();
  }
  size_t lock_dialogs() const {
    return static_cast<size_t>(std::count(parts_->dialogs.begin(), parts_->dialogs.end(), FrameDialog::kMainfrmLock));
  }
  void double_click(UINT id = 128) {
    PostMessageW(hwnd, WM_VEXO_TRAY_NOTIFY, id, WM_LBUTTONDBLCLK);
    vexo::testing::run_until_idle();
  }
};

// The lock hides the frame in the tray; a double click on the icon runs the lock dialog,
// and only its OK brings the frame back and takes the icon away.
TEST_F(TrayTest, ADoubleClickUnlocksThroughTheLockDialogUnlessItIsUp) {
  parts_->dialog_result = IDCANCEL;
  frame->LockMainframe();
  ASSERT_EQ(frame->Locked(), 1);
  ASSERT_EQ(lock_dialogs(), 1u);
  const std::optional<vexo::testing::TrayIcon> icon = tray_icon(hwnd);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->callback_message, 0x401u);
  EXPECT_EQ(utf8(icon->tip), "Solvik操盘");
  EXPECT_NE(icon->icon, nullptr) << "the program's icon 128";

  frame_test::RecordingWindow lock_window;
  ShowWindow(lock_window.hwnd(), SW_SHOW);
  parts_->lock_window = lock_window.hwnd();
  struct Case {
    const char* what;
    UINT id;
    int32_t dialog_up;
    INT_PTR answer;
    size_t dialogs_run;
    bool shown;
  };
  const Case cases[] = {
      {"another icon", 129, 0, IDOK, 0, false},
      {"the lock dialog is up", 128, 1, IDOK, 0, false},
      {"the dialog cancelled", 128, 0, IDCANCEL, 1, false},
      {"the dialog passed", 128, 0, IDOK, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = lock_dialogs();
    _panelFrame->m_lockAllowed = c.dialog_up != 0 ? 0 : 1;
    parts_->dialog_result = c.answer;
    SetForegroundWindow(hwnd);
    double_click(c.id);
    EXPECT_EQ(lock_dialogs() - before, c.dialogs_run);
    EXPECT_EQ(IsWindowVisible(hwnd) != 0, c.shown);
    EXPECT_EQ(tray_icon(hwnd).has_value(), !c.shown);
    EXPECT_EQ(frame->Locked(), c.shown ? 0 : 1);
    // The locked frame's notice puts its lock dialog in front.
    if (!c.shown) {
      EXPECT_EQ(GetForegroundWindow(), lock_window.hwnd());
    }
  }
  _panelFrame->m_lockAllowed = 1;
  parts_->lock_window = nullptr;

  // Not locked: the double click shows the frame and removes the icon at once.
  frame->MinimizeToTray();
  const size_t before = lock_dialogs();
  double_click();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(tray_icon(hwnd).has_value());
  EXPECT_EQ(lock_dialogs(), before);
  EXPECT_EQ(GetForegroundWindow(), hwnd);
}

// The icon's menu: "打开主面板" shows the frame, "退出" removes the icon and closes the frame,
// whose teardown stores the show type.
TEST_F(TrayTest, TheTrayMenuOpensTheFrameOrClosesIt) {
  MenuScript::previous() =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuScript::proc)));
  frame->SetChartShowType(3);
  frame->MinimizeToTray();
  ASSERT_FALSE(IsWindowVisible(hwnd));

  // A menu left without a choice changes nothing.
  MenuScript::steps() = {[](HWND) { vexo::testing::inject_key(VK_ESCAPE); }};
  ASSERT_TRUE(vexo::testing::click_tray_icon(hwnd, 128, WM_RBUTTONUP));
  vexo::testing::run_until_idle();
  EXPECT_TRUE(MenuScript::steps().empty()) << "the menu did not open";
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(tray_icon(hwnd).has_value());

  MenuScript::steps() = {[](HWND menu) { click_menu_row(menu, 0); }};
  ASSERT_TRUE(vexo::testing::click_tray_icon(hwnd, 128, WM_RBUTTONUP));
  vexo::testing::run_until_idle();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(tray_icon(hwnd).has_value());

  frame->MinimizeToTray();
  MenuScript::steps() = {[](HWND menu) { click_menu_row(menu, 2); }};
  ASSERT_TRUE(vexo::testing::click_tray_icon(hwnd, 128, WM_RBUTTONUP));
  vexo::testing::run_until_idle();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(tray_icon(hwnd).has_value());
  hwnd = nullptr;
  EXPECT_EQ(config(u"remote", u"showtype"), "3");
}

}  // namespace
}  // namespace window_test
