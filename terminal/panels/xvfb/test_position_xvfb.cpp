// The quote detail panel on the shared Xvfb server: with an index shown, a real double click
// (xdotool) on a line of the index list posts WM_VEXO_SHOW_INSTRUMENT with that line's index and
// reason 21 to the chart view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/display/xvfb/xvfb_session.h"
#include "link/socketcomm/request_queue.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/panels/chart_position_data_wnd.h"
#include "terminal/panels/skin_dialog.h"
#include "testing/support.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

using vexo::xvfb::pump_until;
using vexo::xvfb::xdotool;

std::vector<std::pair<std::string, LPARAM>> g_shown;

LRESULT CALLBACK view_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SHOW_INSTRUMENT) {
    const auto* r = reinterpret_cast<const tagStockBaseIndex*>(w);
    g_shown.push_back({r ? std::string(vexo::text_field(r->code)) : "<null>", l});
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

int no_request(HWND, uint32_t, const void*, uint32_t, int32_t) { return 1; }

tagStockBaseIndex index_record(uint8_t market, const char* code, uint16_t position) {
  tagStockBaseIndex r{};
  r.key = vexo::make_stock_key(market, 3, 2);
  vexo::set_text_field(r.code, code);
  r.set_wide_code(std::u16string(code, code + 6));
  r.set_wide_name(u"指数" + std::u16string(code, code + 6));
  r.list_index = position;
  return r;
}

TEST(PositionXvfb, DoubleClickOnAnIndexLineChoosesThatIndex) {
  ASSERT_TRUE(vexo::xvfb::open_display());
  vexoui_InitInstance();
  const std::string config = vexo::testing::bin_dir() + "/eskin/config.xml";
  duWindowManager* skin = LoadStyleW(std::u16string(config.begin(), config.end()).c_str());
  ASSERT_NE(skin, nullptr);
  SetPanelSkin(skin);
  _dataQuote = new vexoQuoteData();
  std::vector<tagStockBaseIndex> sh, sz;
  for (const char* code : {"000010", "000016", "000009", "000001", "000012", "000011", "000013"}) {
    sh.push_back(index_record(0, code, static_cast<uint16_t>(sh.size())));
  }
  for (const char* code : {"399001", "399002", "399003", "399106", "399005", "399006"}) {
    sz.push_back(index_record(1, code, static_cast<uint16_t>(sz.size())));
  }
  _dataQuote->SetStockCodeList(0, sh.data(), static_cast<int32_t>(sh.size()), 20);
  _dataQuote->SetStockCodeList(1, sz.data(), static_cast<int32_t>(sz.size()), 20);
  _dataQuote->SetMarketSnapShot(0, nullptr, 0, 20);
  _dataQuote->SetMarketSnapShot(1, nullptr, 0, 20);
  CChartPositionDataWnd::s_request = &no_request;

  WNDCLASSW wc = {};
  wc.lpfnWndProc = view_proc;
  wc.lpszClassName = u"PositionXvfbView";
  RegisterClassW(&wc);
  HWND view = CreateWindowExW(0, u"PositionXvfbView", u"vexo quote", WS_POPUP | WS_VISIBLE, 100, 100, 260, 720,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(view, nullptr);
  auto* panel = new CChartPositionDataWnd;
  ASSERT_TRUE(panel->Create(nullptr, u"RightWnd", WS_CHILD | WS_VISIBLE, RECT{0, 0, 260, 720}, CWnd::FromHandle(view),
                            1002));
  panel->m_hNotifyWnd = view;
  tagStockBaseIndex shown = sh[3];
  SendMessageW(panel->m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&shown), SHOW_REASON_SHOW);
  vexo::xvfb::settle();

  // Line 9 of the list holds key 8, "399002".
  duPlugin* cell = GetPluginByName(panel->m_hWnd, u"static_position_data_wnd_exponent_index_line_9_2");
  ASSERT_NE(cell, nullptr);
  RECT r{};
  Plugin_GetRect(cell, &r);
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(panel->m_hWnd, &at);
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}));
  ASSERT_TRUE(pump_until([&] { return !g_shown.empty(); }));
  EXPECT_EQ(g_shown, (std::vector<std::pair<std::string, LPARAM>>{{"399002", SHOW_REASON_CHOSEN}}));

  panel->DestroyWindow();
  DestroyWindow(view);
  vexo::xvfb::settle();
  CChartPositionDataWnd::s_request = &vexoSocketRequest;
  delete _dataQuote;
  _dataQuote = nullptr;
  SetPanelSkin(nullptr);
  ReleaseStyle(skin);
}

}  // namespace
