// The position list on the shared Xvfb server: a right click on a row opens the list's menu,
// xdotool chooses "导出数据" in it, and the save dialog's choice (the file-dialog hook) receives the
// CSV of the rows shown.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/display/xvfb/xvfb_session.h"
#include "platform/shell/file_dialog.h"
#include "platform/testing/testing.h"
#include "shared/record_io.h"
#include "terminal/panels/basic_view.h"
#include "terminal/panels/panel_frame.h"
#include "testing/support.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

using vexo::xvfb::pump_until;
using vexo::xvfb::xdotool;

// The open menu window (class "@VexoMenu"), or null.
HWND open_menu() {
  HWND menu = FindWindowW(u"@VexoMenu", nullptr);
  return menu != nullptr && IsWindowVisible(menu) ? menu : nullptr;
}

// Clicks into the middle of the open menu's only item, once the menu shows (a timer of the
// frame, so it runs inside the menu's own message loop).
void CALLBACK choose_item(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  HWND menu = open_menu();
  if (menu == nullptr) return;
  KillTimer(hwnd, id);
  RECT r{};
  GetWindowRect(menu, &r);
  xdotool({"mousemove", std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)});
  xdotool({"click", "1"});
}

TEST(BasicListXvfb, ARightClickOpensTheMenuAndItsItemExportsTheList) {
  ASSERT_TRUE(vexo::xvfb::open_display());
  vexoui_InitInstance();
  vexo::testing::TempDir dir;
  const std::string target = dir.path() + "/positions.csv";
  int asked = 0;
  vexo::set_file_dialog_hook([&](const vexo::FileDialogRequest&) -> std::optional<std::u16string> {
    ++asked;
    return std::u16string(target.begin(), target.end());
  });
  _localDate = 20150615;

  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"BasicListXvfbFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, u"BasicListXvfbFrame", u"vexo lists", WS_POPUP | WS_VISIBLE, 100, 100, 900, 300,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  CVexoBasicView view;
  view.m_nKind = 0;
  view.m_hNotifyWnd = frame;
  ASSERT_TRUE(view.Create(nullptr, u"stockBasicViewWnd", WS_CHILD | WS_VISIBLE, RECT{0, 0, 900, 300},
                          CWnd::FromHandle(frame), 0));
  ASSERT_NE(view.m_pList, nullptr);
  tagPositionRecord position{};
  vexo::set_text_field(position.code, "600000");
  position.quantity = 1000;
  position.latest_price = 10.5;
  position.total_cost = 9000;
  const std::vector<tagPositionRecord> positions = {position};
  view.m_pList->FillPositions(&positions);
  vexo::xvfb::settle();

  // The first data row lies below the 30-pixel header.
  ASSERT_TRUE(xdotool({"mousemove", "300", "145"}));
  SetTimer(frame, 1, 50, choose_item);
  ASSERT_TRUE(xdotool({"click", "3"}));
  ASSERT_TRUE(pump_until([&] { return asked == 1 && !vexo::testing::read_file(target).empty(); }));
  EXPECT_EQ(open_menu(), nullptr);
  const std::string csv = vexo::testing::read_file(target);
  EXPECT_NE(csv.find("\r\n,,1000,0,0.000,10.500,10500.00,1500.00,16.67%\r\n"), std::string::npos) << csv;

  KillTimer(frame, 1);
  view.DestroyWindow();
  DestroyWindow(frame);
  vexo::xvfb::settle();
  vexo::set_file_dialog_hook(nullptr);
  _localDate = 0;
}

}  // namespace
