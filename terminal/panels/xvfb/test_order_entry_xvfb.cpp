// The order section in a real window on the shared Xvfb server, logged on to tools/simserver:
// xdotool types the code, price and quantity into the skin window "mainframe", clicks buy and then
// OK in the confirmation; the server logs the order (read by the same Python reader as the
// headless session) and its return reaches the order list. A screenshot of the section is kept
// as order_section.png in the build's xvfb folder and its pixels are checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/display/xvfb/xvfb_session.h"
#include "platform/testing/testing.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "shared/skin_events.h"
#include "terminal/panels/order_desk.h"
#include "terminal/panels/order_section.h"
#include "terminal/panels/order_section_skin.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/skin_dialog.h"
#include "terminal/panels/tests/order_book.h"
#include "terminal/panels/tests/order_session.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/tests/shell_fixture.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "testing/support.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

using namespace shell_test;
using vexo::xvfb::xdotool;

// The frame with the rows of its skin event table that the order page uses, as the table routes
// them.
class OrderFrame : public CMainFrame {
 protected:
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
    auto* plugin = reinterpret_cast<duPlugin*>(w);
    auto* info = reinterpret_cast<const duNotifyInfo*>(l);
    if (msg == WM_VEXO_SKIN_EVENT && plugin != nullptr && plugin->GetName() != nullptr && info != nullptr) {
      const std::u16string name = plugin->GetName();
      if (info->code == DUM_EDITCHANGE && name == kBuyPage.code) {
        *result = OnOrderCodeChanged();
        return TRUE;
      }
      if (info->code == DUM_EDITCHANGE && name == kBuyPage.price) {
        OnOrderPriceChanged();
        *result = 0;
        return TRUE;
      }
      if (info->code == DUM_EDITCHANGE && name == kBuyPage.quantity) {
        OnOrderNumChanged();
        *result = 0;
        return TRUE;
      }
      if (info->code == DUM_BTNCLICK && name == kBuyPage.send) {
        *result = OnBtnBuy();
        return TRUE;
      }
    }
    return CMainFrame::OnWndMsg(msg, w, l, result);
  }
};

// Moves the pointer to the element's centre and clicks it.
bool click(HWND window, const char16_t* name) {
  const POINT p = skin_fixture::element_centre(window, name);
  if (p.x < 0) return false;
  return xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}) && xdotool({"click", "1"});
}

// Clicks into an edit, empties it and types `text`.
bool type_into(HWND window, const char16_t* name, const std::string& text) {
  return click(window, name) && xdotool({"key", "End"}) && xdotool({"key", "--repeat", "12", "BackSpace"}) &&
         xdotool({"type", "--delay", "20", text});
}

// "key=L,T,R,B": the element's screen rectangle, for the pixel reader.
std::string screen_box(const char* key, HWND window, const char16_t* name) {
  RECT r{};
  duPlugin* plugin = GetPluginByName(window, name);
  if (plugin == nullptr || !Plugin_GetRect(plugin, &r)) return std::string(key) + "=0,0,0,0";
  POINT lt{r.left, r.top}, rb{r.right, r.bottom};
  ClientToScreen(window, &lt);
  ClientToScreen(window, &rb);
  return std::string(key) + "=" + std::to_string(lt.x) + "," + std::to_string(lt.y) + "," + std::to_string(rb.x) +
         "," + std::to_string(rb.y);
}

HWND confirmation() {
  HWND dialog = FindWindowW(nullptr, u"委托确认");
  return dialog != nullptr && IsWindowVisible(dialog) ? dialog : nullptr;
}

std::string xvfb_dir() {
  const char* dir = std::getenv("VEXO_XVFB_DIR");
  return dir != nullptr ? dir : vexo::testing::bin_dir();
}

// Clicks OK in the confirmation once it shows (a timer of the frame: it runs inside the
// dialog's own loop), after a screenshot of the screen with the dialog over the section.
std::string g_confirmShot;
std::vector<std::string> g_confirmBoxes;
void CALLBACK confirm(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  HWND dialog = confirmation();
  if (dialog == nullptr) return;
  KillTimer(hwnd, id);
  vexo::xvfb::settle();
  g_confirmBoxes = {screen_box("icon", dialog, u"btn_entrust_confim_dl_icon"),
                    screen_box("money", dialog, u"static_entrust_confim_dlg_money_text")};
  vexo::testing::run({"/usr/bin/import", "-window", "root", g_confirmShot});
  click(dialog, u"btn_entrust_confim_dlg_OK");
}

class OrderEntryXvfb : public order_test::OrderSession {
 protected:
  void TearDown() override {
    _panelFrame = nullptr;
    OrderSession::TearDown();
    vexo::xvfb::settle();
    SetPanelSkin(nullptr);
    if (skin_ != nullptr) ReleaseStyle(skin_);
  }

  duWindowManager* skin_ = nullptr;
  PanelFrame panel_frame_;
};

TEST_F(OrderEntryXvfb, ATypedBuyIsConfirmedSentAndReported) {
  ASSERT_TRUE(vexo::xvfb::open_display());
  vexoui_InitInstance();
  skin_ = LoadStyleW(wide(skin_fixture::eskin_folder() + "config.xml").c_str());
  ASSERT_NE(skin_, nullptr);
  SetPanelSkin(skin_);

  const std::string log_path = dir_.file("trades.log");
  const std::string book = order_test::write_ratio_book(dir_.file("book.txt"));
  ASSERT_FALSE(book.empty());
  SimServer server({"--server-version", "270", "--book", book, "--trade-log", log_path});
  ASSERT_NO_FATAL_FAILURE(start<OrderFrame>(server, WS_POPUP | WS_VISIBLE, 1280, 800));
  tagStockBaseIndex listed{};
  ASSERT_EQ(_dataQuote->GetIndexAnsi(0, "600016", listed), 1);
  // An instrument the account does not hold, at its previous close (within its limits).
  const int32_t price = listed.pre_close * 1000 / vexo::price_divisor(listed.price_decimals());
  char price_text[32];
  std::snprintf(price_text, sizeof(price_text), "%.2f", price / 1000.0);
  ASSERT_TRUE(WindowManager_Attach(skin_, hwnd_, u"mainframe"));
  SkinOrderSection section(hwnd_);
  frame_->m_orderElements = &section;
  panel_frame_.hwnd = hwnd_;
  _panelFrame = &panel_frame_;
  frame_->ClearOrderSection(true);
  vexo::xvfb::settle();

  ASSERT_TRUE(type_into(hwnd_, kBuyPage.code, "600016"));
  ASSERT_TRUE(pump_until([&] { return vexo::text_field(frame_->m_orderInstrument.code) == "600016"; }));
  ASSERT_TRUE(type_into(hwnd_, kBuyPage.price, price_text));
  ASSERT_TRUE(type_into(hwnd_, kBuyPage.quantity, "100"));
  const std::u16string amount =
      vexo::format(u"买入金额：%.2f元", price / 10.0 + CalcTradeCost(&frame_->m_accountInfo, 1, 0, "600016", 100, price / 1000.0));
  ASSERT_TRUE(pump_until([&] { return section.GetText(kBuyPage.amount) == amount; }))
      << narrow(section.GetText(kBuyPage.amount));
  EXPECT_EQ(narrow(section.GetText(kBuyPage.name)), "民泰示范银行");

  const std::string shots = xvfb_dir();
  const std::string section_shot = shots + "/order_section.png";
  g_confirmShot = shots + "/order_confirm.png";
  vexo::xvfb::settle();
  ASSERT_EQ(vexo::testing::run({"/usr/bin/import", "-window", "root", section_shot}).exit_code, 0);

  SetTimer(hwnd_, 7, 50, confirm);
  ASSERT_TRUE(click(hwnd_, kBuyPage.send));
  ASSERT_TRUE(pump_until([&] {
    for (const tagOrderRecord& o : frame_->m_todayOrders) {
      if (o.server_id != 0 && o.status == 3) return true;
    }
    return false;
  })) << testing::PrintToString(prompts_.texts());
  KillTimer(hwnd_, 7);
  EXPECT_TRUE(prompts_.texts().empty()) << testing::PrintToString(prompts_.texts());

  // The server's log: one order of 292 bytes whose fields and deciphered text the Python reader
  // checks.
  std::istringstream log(vexo::testing::read_file(log_path));
  std::string command, bytes, text;
  ASSERT_TRUE(log >> command >> bytes >> text);
  EXPECT_EQ(command, "10000061");
  EXPECT_EQ(bytes.size(), 292u * 2);
  tagMARKETDATABase snapshot{};
  _dataQuote->GetMarketSnapShotByIndex(0, listed.list_index, snapshot);
  const int32_t last = snapshot.last;
  const int32_t pre_close = listed.pre_close;
  const int32_t reference = (last != 0 ? last : pre_close) * 1000 / vexo::price_divisor(listed.price_decimals());
  const std::string json =
      "{\"logon_agent\":\"SIM\",\"stamp\":102030,\"product\":\"P01\",\"account\":\"A001\",\"open_api\":0,"
      "\"agent\":\"SIM\",\"local_ref\":" + std::to_string(frame_->m_lastOrderTag) +
      ",\"market\":0,\"code\":\"600016\",\"side\":1,\"kind\":1,\"price\":" + std::to_string(price) +
      ",\"quantity\":100,\"reference\":" +
      std::to_string(reference) + "}";
  const std::string script =
      vexo::testing::read_file(vexo::testing::source_dir() + "/terminal/panels/tests/trade_request_peer.py");
  const vexo::testing::RunResult peer =
      vexo::testing::run_python(script, {"order", bytes, vexo::testing::from_hex(text), json});
  EXPECT_EQ(peer.out, "ok\n");

  // The screenshots: the section with the typed order, then the confirmation over it.
  const vexo::testing::RunResult pixels = vexo::testing::run_python(
      vexo::testing::read_file(vexo::testing::source_dir() + "/terminal/panels/xvfb/order_shots.py"),
      {section_shot, g_confirmShot, screen_box("name", hwnd_, kBuyPage.name), screen_box("buy", hwnd_, kBuyPage.send),
       g_confirmBoxes.at(0), g_confirmBoxes.at(1)});
  EXPECT_EQ(pixels.out, "ok\n");
}

}  // namespace
