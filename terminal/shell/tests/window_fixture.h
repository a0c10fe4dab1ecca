// The main frame with its window on the skin eskin, headless: a small code list (SH 000001 and
// 600000, SZ 399300, 000001 and the ten test instruments 000004 … 000017), a temporary system
// configuration file, the frame's requests and the workers' sends captured, prompts recorded,
// and stand-in parts of the trading panels (plain child windows as list views and detail panel,
// scripted dialog results, recorded wizard calls).
#pragma once

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/config/profile.h"
#include "platform/framework/wnd.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"
#include "shared/record_io.h"
#include "terminal/panels/order_section.h"
#include "terminal/shell/frame_parts.h"
#include "terminal/shell/frame_state.h"
#include "terminal/shell/hq_view.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/subscription_pump.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/tests/frame_fixture.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "testing/support.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace window_test {

using frame_test::Sent;
using frame_test::utf8;

// The order section's elements, read from and written to the frame's skin window, with the
// writes recorded.
struct TestOrderElements : OrderSectionElements {
  // An element the skin does not have, and one whose text is null, both read as the empty string.
  std::u16string GetText(const std::u16string& e) override {
    duPlugin* p = GetPluginByName(hwnd, e.c_str());
    return p != nullptr && p->GetText() != nullptr ? p->GetText() : u"";
  }
  // The write is recorded even when the skin has no such element, so a test can check what was
  // written either way.
  void SetText(const std::u16string& e, const std::u16string& t) override {
    if (duPlugin* p = GetPluginByName(hwnd, e.c_str())) p->SetText(t.c_str());
    texts[utf8(e)] = utf8(t);
  }
  // The calls from here to Focus() leave no trace; a test can follow only the texts.
  void SetStyle(const std::u16string&, const std::u16string&) override {}
  void SetProgress(const std::u16string&, int) override {}
  void Redraw(const std::u16string&) override {}
  void SetSpinDecimals(const std::u16string&, int, double) override {}
  void SetSpinStep(const std::u16string&, int) override {}
  void Focus(const std::u16string&) override {}
  HWND hwnd = nullptr;
  std::map<std::string, std::string> texts;
};

// The frame's panels with a selected order to hand out.
struct TestPanels : frame_test::Panels {
  // Without a selected order `out` is left as the caller passed it.
  bool SelectedOrder(tagOrderRecord& out) override {
    if (!has_selected) return false;
    out = selected;
    return true;
  }
  bool has_selected = false;
  tagOrderRecord selected{};
};

// The frame takes ownership of this object through SetParts. The tests reach it through the plain
// pointer `parts_` to script answers and read the records.
struct FakeParts : FrameParts {
  FramePanels* Panels(CMainFrame&) override { return &panels; }
  OrderSectionElements* OrderElements(CMainFrame& frame) override {
    // Set on every request, since the elements are looked up by name in the frame's window and
    // have no window of their own before that.
    order_elements.hwnd = frame.GetSafeHwnd();
    return &order_elements;
  }
  CWnd* CreateListView(CWnd* parent, UINT id, int32_t kind, HWND) override {
    // Plays a view that cannot be made: the caller gets the same null as from a failed Create.
    if (refused_views.count(kind) != 0) return nullptr;
    // Freed here only when Create fails; otherwise the pointer goes to the caller and only the
    // handle is remembered. A second view of the same kind replaces the first one's handle.
    auto* view = new CWnd;
    const RECT empty{};
    if (!view->Create(nullptr, u"stockBasicViewWnd", WS_CHILD | WS_VISIBLE, empty, parent, id)) {
      delete view;
      return nullptr;
    }
    views[kind] = view->GetSafeHwnd();
    return view;
  }
  HWND CreateDetailPanel(HWND parent, UINT id) override {
    panel = std::make_unique<frame_test::RecordingWindow>(parent);
    // The recording window is made from its parent alone, so its control id is set afterwards;
    // control_id() reads it from the same place.
    SetWindowLongPtrW(panel->hwnd(), GWLP_ID, static_cast<LONG_PTR>(id));
    return panel->hwnd();
  }
  // Returns at once with the scripted result. A real modal dialog would hold the test in its
  // message loop.
  INT_PTR RunDialog(FrameDialog dialog, HWND) override {
    dialogs.push_back(dialog);
    return dialog_result;
  }
  HWND LockDialogWindow() override { return lock_window; }
  void ShowKeynav(HWND, const std::u16string& text) override { keynav.push_back(utf8(text)); }
  // The end goes into the same list as the texts, so a test can check the order of both.
  void EndKeynav() override { keynav.push_back("<end>"); }
  // A picked date of 0 stands for a cancelled choice. It is still written to `date`, so the caller
  // has to go by the result.
  bool PickDate(HWND, POINT, int32_t& date) override {
    date = picked_date;
    return picked_date != 0;
  }

  TestPanels panels;
  TestOrderElements order_elements;
  std::map<int32_t, HWND> views;
  std::set<int32_t> refused_views;  // list kinds whose view cannot be made
  std::unique_ptr<frame_test::RecordingWindow> panel;
  std::vector<FrameDialog> dialogs;
  INT_PTR dialog_result = IDOK;
  HWND lock_window = nullptr;  // what LockDialogWindow answers
  std::vector<std::string> keynav;
  int32_t picked_date = 0;
};

inline tagStockBaseIndex instrument(uint8_t market, const char* code, uint16_t position, int32_t pre_close = 0) {
  tagStockBaseIndex record = frame_test::instrument(market, code, position);
  record.pre_close = pre_close;
  // Each char is widened by itself, which is right for plain ASCII codes.
  record.set_wide_code(std::u16string(code, code + std::strlen(code)));
  record.market_value6 = 1;  // a price step of one unit of the last decimal
  return record;
}

// The three queues belong to the process and outlive a fixture; an item left in one would turn up
// in the next test.
inline void drain_queues() {
  tagSubscribeItem item;
  while (vexo_popSubscribeHQTickData(item)) {}
  while (vexo_popSubscribeHQMinuteData(item)) {}
  tagSubscribeOrderItem order;
  while (vexo_popSubscribeOrderReturnData(order)) {}
}

// Reading takes the items out of the queue, so a second call returns only what was queued since
// the first.
inline std::vector<tagSubscribeItem> tick_items() {
  std::vector<tagSubscribeItem> items;
  tagSubscribeItem item;
  while (vexo_popSubscribeHQTickData(item)) items.push_back(item);
  return items;
}

inline int control_id(HWND window) { return static_cast<int>(GetWindowLongPtrW(window, GWLP_ID)); }

class WindowTest : public ::testing::Test {
 protected:
  // Config lines written before the frame is made, e.g. {"remote", "showtype", "7"}.
  struct ConfigLine {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  };
  // SetUp reads this and the three settings below before a test body runs, so a test changes them
  // by overriding them in a fixture of its own.
  virtual std::vector<ConfigLine> Config() { return {}; }
  // The edition ([remote] usertype) the frame is made for.
  virtual int32_t UserType() { return 0; }
  // A virtual clock installed before the frame is made (its timers then run on it).
  virtual bool VirtualTime() { return false; }
  // The frame's parts: the stand-ins unless a test gives the real ones (parts_ is then null).
  virtual std::unique_ptr<FrameParts> MakeParts(duWindowManager*) {
    // SetUp hands the object on to the frame, so `parts_` is only borrowed and must not be used
    // once the frame has let go of its parts.
    auto parts = std::make_unique<FakeParts>();
    parts_ = parts.get();
    return parts;
  }

  void SetUp() override {
    ASSERT_TRUE(vexo::testing::set_screen(1400, 900));
    if (VirtualTime()) clock_ = std::make_unique<vexo::testing::ScopedVirtualClock>();
    skin_fixture::register_input_stand_ins();
    // The path buffers are process globals, so each is saved whole here and put back in TearDown.
    std::memcpy(saved_config_, __iniSysConfig__, sizeof saved_config_);
    const std::u16string config = skin_fixture::u16(home_.file("vexotrader.conf"));
    std::copy(config.begin(), config.end(), __iniSysConfig__);
    // std::copy brings no terminator. Without this line the end of a longer earlier path would
    // stay attached to the new one.
    __iniSysConfig__[config.size()] = 0;
    std::memcpy(saved_openapi_, __openApiAccountConfig__, sizeof saved_openapi_);
    const std::u16string openapi = skin_fixture::u16(home_.file("openapi.license"));
    std::copy(openapi.begin(), openapi.end(), __openApiAccountConfig__);
    __openApiAccountConfig__[openapi.size()] = 0;
    std::memcpy(saved_link_config_, _linkConfigPath, sizeof saved_link_config_);
    const std::u16string link = skin_fixture::u16(home_.file("link.ini"));
    std::copy(link.begin(), link.end(), _linkConfigPath);
    _linkConfigPath[link.size()] = 0;
    // The paths already point into the temporary folder here, so the lines go to the test's own
    // files, and they are there before the frame is made.
    for (const ConfigLine& line : Config()) {
      // [openapi] goes to the open-API license, [url] to the link file, the rest to the system file.
      const std::u16string_view section = line.section;
      const WCHAR* file = section == u"openapi" ? __openApiAccountConfig__ : section == u"url" ? _linkConfigPath
                                                                                               : __iniSysConfig__;
      WritePrivateProfileStringW(line.section, line.key, line.value, file);
    }
    saved_user_type_ = _userType;
    _userType = UserType();  // edition 0 unless a test asks (other suites of the program change it)
    const std::u16string user = u"test";
    std::copy(user.begin(), user.end(), __user_name__);
    __user_name__[user.size()] = 0;
    tagUserLogonAnswer logon{};
    logon.server_version = 1;
    vexo::set_text_field(logon.trade_id_prefix, "AG01");
    // Frees whatever an earlier test left behind; deleting null does nothing.
    delete _logonAnswer;
    _logonAnswer = new tagUserLogonAnswer(logon);

    _dataQuote = new vexoQuoteData();
    _dataReturn = new vexoReturnData();
    _commonData = new vexoCommonData();
    // Each market's list sorted by code, as the cache keeps it.
    const tagStockBaseIndex sh[] = {instrument(0, "000001", 0, 300000), instrument(0, "600000", 1, 1000)};
    std::vector<tagStockBaseIndex> sz = {instrument(1, "000001", 0, 1200)};
    // A record's position has to match its index in the list: 000001 is 0, the ten test
    // instruments are 1 to 10 and 399300 is 11. The previous close is derived from it, so 000004
    // gets 501 and 000017 gets 510.
    uint16_t position = 1;
    for (const char* code : {"000004", "000005", "000007", "000008", "000009", "000010", "000012", "000014",
                             "000016", "000017"}) {
      sz.push_back(instrument(1, code, position, 500 + position));
      ++position;
    }
    sz.push_back(instrument(1, "399300", position, 400000));
    _dataQuote->SetStockCodeList(0, sh, 2, 10);
    _dataQuote->SetStockCodeList(1, sz.data(), static_cast<int32_t>(sz.size()), 30);
    // A null snapshot with count 0: the markets start with a code list but without quotes.
    _dataQuote->SetMarketSnapShot(0, nullptr, 0, 10);
    _dataQuote->SetMarketSnapShot(1, nullptr, 0, 30);
    drain_queues();
    // Answers in place of the message box, which would wait for a user. `prompt_answer` is read at
    // each call, so a test can change it between prompts.
    vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
      prompts.push_back(utf8(text));
      return prompt_answer;
    });
    style_ = LoadStyleW(skin_fixture::u16(skin_fixture::eskin_folder() + "config.xml").c_str());
    ASSERT_NE(style_, nullptr);
    frame = new CMainFrame();
    // The parts and all sinks are set before CreateEx, so whatever the frame asks for or sends
    // while its window is being made is already captured.
    frame->SetParts(style_, MakeParts(style_));
    frame->SetRequestSink([this](uint32_t command, const void* body, uint32_t length) {
      sent.push_back({command, std::string(static_cast<const char*>(body), length)});
    });
    frame->SetTradeSink([this](uint32_t command, const void* body, uint32_t length) {
      // This sink and the pump's send below can be called from worker threads. A test that reads
      // `trades` or `pump_sends` while workers run has to hold the matching lock.
      std::lock_guard<std::mutex> lock(trades_lock);
      trades.push_back({command, std::string(static_cast<const char*>(body), length)});
      return 1;
    });
    // Only `send` is replaced. The other callbacks stay as the frame set them up.
    frame->SetPumpIo([this](vexo::shell::PumpIo& io) {
      io.send = [this](uint32_t command, const void* body, uint32_t length) {
        std::lock_guard<std::mutex> lock(pump_lock);
        pump_sends.push_back({command, std::string(static_cast<const char*>(body), length)});
      };
    });
    ASSERT_TRUE(frame->CreateEx(0, nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1280, 800, nullptr,
                                nullptr));
    hwnd = frame->GetSafeHwnd();
    // Handles the messages that creation left queued, so a test starts with a settled window.
    vexo::testing::run_until_idle();
  }

  void TearDown() override {
    // hwnd is null when SetUp stopped early, as TearDown runs even then, and a test may have
    // destroyed the window itself.
    if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);  // the frame deletes itself
    vexo::testing::run_until_idle();
    vexoMainFrameDataCache(nullptr);
    // The hook captures this fixture, so it must be gone before the fixture is.
    vexo::set_message_box_hook(nullptr);
    drain_queues();
    // A frame may already have freed the caches and set the pointers to null; deleting null does
    // nothing, so both cases end the same.
    delete _dataReturn;
    delete _dataQuote;
    delete _commonData;
    _dataReturn = nullptr;
    _dataQuote = nullptr;
    _commonData = nullptr;
    // Released only after the frame that was built on this skin is gone.
    if (style_ != nullptr) ReleaseStyle(style_);
    std::memcpy(__iniSysConfig__, saved_config_, sizeof saved_config_);
    std::memcpy(__openApiAccountConfig__, saved_openapi_, sizeof saved_openapi_);
    std::memcpy(_linkConfigPath, saved_link_config_, sizeof saved_link_config_);
    // The virtual clock outlasts the frame, whose timers run on it.
    clock_.reset();
    _userType = saved_user_type_;
  }

  duPlugin* element(const char16_t* name) const { return GetPluginByName(hwnd, name); }
  // An element that does not exist gives -1 on all sides, which tells it apart from one with an
  // empty rectangle.
  RECT rect(const char16_t* name) const {
    RECT r{-1, -1, -1, -1};
    if (duPlugin* p = element(name)) Plugin_GetRect(p, &r);
    return r;
  }
  bool visible(const char16_t* name) const {
    duPlugin* p = element(name);
    return p != nullptr && p->IsVisible() != 0;
  }
  std::string text(const char16_t* name) const {
    duPlugin* p = element(name);
    return p != nullptr ? skin_fixture::utf8(p->GetText()) : "";
  }
  // SendMessageW returns only after the frame has handled the event, so `info` may live on the
  // stack. For an unknown name the frame receives a null element.
  int skin_event(const char16_t* name, int32_t code, intptr_t param1 = 0) {
    const duNotifyInfo info{code, param1, 0};
    return static_cast<int>(SendMessageW(hwnd, WM_VEXO_SKIN_EVENT, reinterpret_cast<WPARAM>(element(name)),
                                         reinterpret_cast<LPARAM>(&info)));
  }
  // Reads the file the frame writes to. A missing key and an empty value both give "", and a value
  // is cut after 63 characters.
  std::string config(const char16_t* section, const char16_t* key) {
    WCHAR value[64] = {};
    GetPrivateProfileStringW(section, key, u"", value, 64, __iniSysConfig__);
    return utf8(value);
  }

  std::unique_ptr<vexo::testing::ScopedVirtualClock> clock_;
  vexo::testing::TempDir home_;
  WCHAR saved_config_[MAX_PATH] = {};
  WCHAR saved_openapi_[MAX_PATH] = {};
  WCHAR saved_link_config_[MAX_PATH] = {};
  int32_t saved_user_type_ = 0;
  duWindowManager* style_ = nullptr;
  FakeParts* parts_ = nullptr;
  // Deletes itself when its window is destroyed, so a test must neither delete it nor use it after
  // that.
  CMainFrame* frame = nullptr;
  HWND hwnd = nullptr;
  std::vector<std::string> prompts;
  int prompt_answer = IDOK;
  std::vector<Sent> sent;
  std::mutex trades_lock;
  std::vector<Sent> trades;
  std::mutex pump_lock;
  std::vector<Sent> pump_sends;
};

}  // namespace window_test
