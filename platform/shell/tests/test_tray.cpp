// The tray icon's state and its clicks posted to the owner window as (id, mouse message).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/shell/tray.h"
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

}  // namespace
