// The tray icon's state and its clicks posted to the owner window as (id, mouse message); on a
// display that shows a desktop, each icon's own window at the work area's corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/display/display.h"
#include "platform/gdi/icon.h"
#include "platform/shell/tray.h"
#include "platform/user/user.h"
#include "platform/testing/testing.h"
#include "platform/window/tests/window_test_util.h"

namespace {

constexpr UINT kTrayNotify = 0x401;

NOTIFYICONDATAW icon_data(HWND window, UINT flags, const std::u16string& tip) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 128;
  data.uFlags = flags;
  data.uCallbackMessage = kTrayNotify;
  data.hIcon = reinterpret_cast<HICON>(static_cast<uintptr_t>(0x1234));
  tip.copy(data.szTip, std::min<size_t>(tip.size(), std::size(data.szTip)));
  return data;
}

TEST(Tray, IconStateAndClicks) {
  HWND frame = window_test::make_window();
  ASSERT_NE(frame, nullptr);
  window_test::Log::get().take();

  NOTIFYICONDATAW add = icon_data(frame, NIF_MESSAGE | NIF_ICON | NIF_TIP, u"Mervane金融交易终端");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &add));  // one icon per (window, id)
  std::vector<vexo::testing::TrayIcon> icons = vexo::testing::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].window, frame);
  EXPECT_EQ(icons[0].id, 128u);
  EXPECT_EQ(icons[0].callback_message, kTrayNotify);
  EXPECT_EQ(icons[0].icon, add.hIcon);
  EXPECT_EQ(icons[0].tip, u"Mervane金融交易终端");

  // Only the fields uFlags names change; a tip fills at most 127 characters.
  NOTIFYICONDATAW tip_only = icon_data(frame, NIF_TIP, std::u16string(200, u'长'));
  tip_only.uCallbackMessage = 0x999;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tip_only));
  icons = vexo::testing::tray_icons();
  EXPECT_EQ(icons[0].tip, std::u16string(127, u'长'));
  EXPECT_EQ(icons[0].callback_message, kTrayNotify);

  ASSERT_TRUE(vexo::testing::click_tray_icon(frame, 128, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(vexo::testing::click_tray_icon(frame, 128, WM_RBUTTONUP));
  EXPECT_FALSE(vexo::testing::click_tray_icon(frame, 129, WM_RBUTTONUP));  // no such icon
  vexo::testing::run_until_idle();
  std::vector<window_test::Entry> log = window_test::Log::get().take();
  std::vector<std::pair<WPARAM, LPARAM>> notes;
  for (const window_test::Entry& e : log) {
    if (e.hwnd == frame && e.msg == kTrayNotify) notes.emplace_back(e.w, e.l);
  }
  EXPECT_EQ(notes, (std::vector<std::pair<WPARAM, LPARAM>>{{128, WM_LBUTTONDBLCLK}, {128, WM_RBUTTONUP}}));

  NOTIFYICONDATAW remove = icon_data(frame, 0, u"");
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &remove));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &remove));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &tip_only));
  EXPECT_TRUE(vexo::testing::tray_icons().empty());
  EXPECT_FALSE(vexo::testing::click_tray_icon(frame, 128, WM_LBUTTONDBLCLK));

  DestroyWindow(frame);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &add));  // the window is gone
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
}

// A headless display standing in for one that shows a desktop.
class DesktopDisplay : public vexo::display::Backend {
 public:
  const char* name() const override { return "desktop"; }
  bool shows_on_desktop() const override { return true; }
  void layout_changed(const std::vector<vexo::TopLevelView>& windows) override { screen_->layout_changed(windows); }
  void present(HWND hwnd, const vexo::SurfacePixels& pixels, const RECT& rect) override { screen_->present(hwnd, pixels, rect); }
  void cursor_changed(HCURSOR cursor) override { screen_->cursor_changed(cursor); }
  HBITMAP screen_bitmap(POINT* origin) override { return screen_->screen_bitmap(origin); }
  bool screen_image(vexo::display::Picture* out) override { return screen_->screen_image(out); }
  bool window_image(HWND hwnd, vexo::display::Picture* out) override { return screen_->window_image(hwnd, out); }

 private:
  std::shared_ptr<vexo::display::Backend> screen_ = vexo::display::make_headless();
};

TEST(Tray, OnADesktopEachIconIsAToolWindowAtTheWorkAreasCorner) {
  ASSERT_TRUE(vexo::testing::set_screen(1280, 800, 40));  // work area 1280 x 760
  HWND frame = window_test::make_window();
  // Without a desktop an icon has no window.
  NOTIFYICONDATAW hidden = icon_data(frame, NIF_MESSAGE, u"");
  hidden.uID = 7;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &hidden));
  vexo::testing::run_until_idle();
  EXPECT_EQ(WindowFromPoint(POINT{1268, 748}), nullptr);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &hidden));

  vexo::display::install(std::make_shared<DesktopDisplay>());
  HWND active = window_test::make_window(nullptr, WS_POPUP | WS_VISIBLE);
  SetActiveWindow(active);
  const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  NOTIFYICONDATAW first = icon_data(frame, NIF_MESSAGE | NIF_ICON | NIF_TIP, u"行情");
  first.uID = 1;
  first.hIcon = icon;
  NOTIFYICONDATAW second = first;
  second.uID = 2;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &first));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &second));
  vexo::testing::run_until_idle();

  // Right to left in the order added, on the bottom row of the work area, on top, not activated.
  HWND one = WindowFromPoint(POINT{1268, 748});
  HWND two = WindowFromPoint(POINT{1244, 748});
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(one, two);
  RECT r;
  GetWindowRect(one, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{1256, 736, 1280, 760}));
  EXPECT_TRUE(GetWindowLongW(one, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongW(one, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  WCHAR title[16] = {};
  GetWindowTextW(one, title, 16);
  EXPECT_EQ(std::u16string(title), u"行情");
  EXPECT_EQ(GetActiveWindow(), active);
  // It shows the icon: its centre is the icon's white inside, its edge the background.
  const vexo::display::Picture pic = vexo::testing::window_image(one);
  ASSERT_EQ(pic.width, 24);
  EXPECT_EQ(pic.at(12, 12), 0xFFFFFFFFu);
  EXPECT_EQ(pic.at(0, 0), 0xFFF0F0F0u);

  window_test::Log::get().take();
  vexo::testing::inject_click(1268, 748);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightDown, 1244, 748);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightUp, 1244, 748);
  vexo::testing::run_until_idle();
  std::vector<std::pair<WPARAM, LPARAM>> notes;
  for (const window_test::Entry& e : window_test::Log::get().take()) {
    if (e.hwnd == frame && e.msg == kTrayNotify && e.l != WM_MOUSEMOVE) notes.emplace_back(e.w, e.l);
  }
  EXPECT_EQ(notes, (std::vector<std::pair<WPARAM, LPARAM>>{
                       {1, WM_LBUTTONDOWN}, {1, WM_LBUTTONUP}, {2, WM_RBUTTONDOWN}, {2, WM_RBUTTONUP}}));
  EXPECT_EQ(GetActiveWindow(), active) << "a click on an icon activates nothing";

  // A new tip shows; deleting the first icon moves the second into the corner.
  NOTIFYICONDATAW tip = icon_data(frame, NIF_TIP, u"成交");
  tip.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tip));
  GetWindowTextW(one, title, 16);
  EXPECT_EQ(std::u16string(title), u"成交");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &first));
  vexo::testing::run_until_idle();
  EXPECT_FALSE(IsWindow(one));
  EXPECT_EQ(WindowFromPoint(POINT{1268, 748}), two);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &second));
  EXPECT_FALSE(IsWindow(two));
  DestroyWindow(active);
  DestroyWindow(frame);
  vexo::display::install(nullptr);
}

}  // namespace
