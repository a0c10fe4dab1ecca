// The quote detail panel under test: the panel ("RightWnd", id 1002) in a stand-in chart view that
// records what the panel posts to it, a code list in _dataQuote (stocks, the thirteen indices, a
// bond, funds and futures), the virtual clock, the requests the panel sends (recorded instead of
// queued) and the subscription items it queues (drained from the link's tick queue).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/kernel/clock.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/panels/chart_position_data_wnd.h"
#include "terminal/panels/tests/panels_fixture.h"
#include "ui/guibase/controls/du_button.h"

namespace panels_test {

// Gives each test a live panel on a filled quote cache and lets it drive the panel by messages and
// read back the result. SetUp installs the clock, the request recorder and the cache before it
// creates the panel, and TearDown destroys the windows before it frees the cache. Input goes in
// through show(), tick(), answer() and advance(). Output is read from the skin elements, the trade
// rows, the subscription queue and two static lists, which hold the requests sent and the messages
// the view received.
struct SentRequest {
  uint32_t command;
  std::string body;
  uint64_t tick;  // the clock's tick when it left
};

// What the panel queued: "+600000@0" subscribe, "-600000@0" unsubscribe.
using Subscriptions = std::vector<std::string>;

// Since the panel deletes itself with its window, panel_ dangles once hwnd_ is destroyed. A test
// that closes the panel must not touch panel_ afterwards.
class PositionHome : public PanelsHome {
 protected:
  void SetUp() override {
    PanelsHome::SetUp();
    vexo::set_clock(&clock_);
    sent().clear();
    // Set before the panel exists, so that a request sent during its creation is recorded too and
    // not passed to the link.
    CChartPositionDataWnd::s_request = &record_request;
    // The tick queue outlives a single test, so anything left in it would be taken for this
    // panel's subscriptions.
    drain();
    _dataQuote = new vexoQuoteData();
    install_codes();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = view_proc;
    wc.lpszClassName = u"PositionView";
    // The result is ignored on purpose: window classes last beyond one test, and registering the
    // same name again fails while the existing class stays usable.
    RegisterClassW(&wc);
    view_ = CreateWindowExW(0, u"PositionView", u"view", WS_POPUP | WS_VISIBLE, 0, 0, 300, 760, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(view_, nullptr);
    shown().clear();
    panel_ = new CChartPositionDataWnd;
    ASSERT_TRUE(panel_->Create(nullptr, u"RightWnd", WS_CHILD | WS_VISIBLE, RECT{0, 0, 260, 720},
                               CWnd::FromHandle(view_), 1002));
    // The view is both the parent and the target of the panel's notifications, which view_proc()
    // records in shown().
    panel_->m_hNotifyWnd = view_;
    hwnd_ = panel_->m_hWnd;
    vexo::note_requester(hwnd_);
  }
  void TearDown() override {
    // A test may already have destroyed the panel, so the handle is checked first.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);  // the panel deletes itself
    DestroyWindow(view_);
    // Takes out what the panel queued while closing. The message loop then runs until idle while
    // _dataQuote still exists, so that a late message can still read the cache.
    drain();
    vexo::testing::run_until_idle();
    CChartPositionDataWnd::s_request = nullptr;
    CChartPositionDataWnd::s_request = &vexoSocketRequest;
    delete _dataQuote;
    _dataQuote = nullptr;
    // Must happen before the fixture is destroyed, because the global clock points at its member
    // clock_.
    vexo::set_clock(nullptr);
    PanelsHome::TearDown();
  }

  // --- Instruments and the cache ---

  static tagStockBaseIndex make(uint8_t market, uint8_t type, const char* code, const char* name, int32_t preClose,
                                uint8_t decimals = 2) {
    tagStockBaseIndex r{};
    // Market, type and decimals are packed into the one key, from which market() and
    // security_type() are read later.
    r.key = vexo::make_stock_key(market, type, decimals);
    vexo::set_text_field(r.code, code);
    vexo::set_text_field(r.name, name);
    // Widens char by char, which holds for ASCII codes and names only; the same goes for the name
    // below.
    r.set_wide_code(std::u16string(code, code + std::strlen(code)));
    const std::string n(name);
    r.set_wide_name(std::u16string(n.begin(), n.end()));
    r.pre_close = preClose;
    r.multiplier = 1;
    return r;
  }

  // Fills the three markets from scratch. Tests also call it to undo replace(), so it must not
  // depend on what the cache held before.
  void install_codes() {
    std::vector<tagStockBaseIndex> sh = {make(0, 0, "600000", "PFYH", 1000), make(0, 0, "600001", "ST HG", 1000),
                                         make(0, 2, "010107", "GZ0107", 10000, 3), make(0, 1, "510050", "50ETF", 2500, 3)};
    for (const char* code : {"000010", "000016", "000009", "000001", "000012", "000011", "000013"}) {
      sh.push_back(make(0, 3, code, (std::string("SH") + code).c_str(), 300000));
    }
    std::vector<tagStockBaseIndex> sz = {make(1, 0, "000002", "WK", 1500), make(1, 1, "150001", "FUND", 1200, 3)};
    for (const char* code : {"399001", "399002", "399003", "399106", "399005", "399006"}) {
      sz.push_back(make(1, 3, code, (std::string("SZ") + code).c_str(), 1000000));
    }
    std::vector<tagStockBaseIndex> futures = {make(2, 5, "IF1506", "IF1506", 1000, 1), make(2, 10, "TF1506", "TF1506", 0, 3),
                                              make(2, 11, "DL1506", "DL1506", 0, 2)};
    for (auto* list : {&sh, &sz, &futures}) {
      // The index must equal the position in the list: snapshots are stored under it, and
      // replace() writes to list[list_index].
      for (size_t i = 0; i < list->size(); ++i) (*list)[i].list_index = static_cast<uint16_t>(i);
    }
    _dataQuote->SetStockCodeList(0, sh.data(), static_cast<int32_t>(sh.size()), 40);
    _dataQuote->SetStockCodeList(1, sz.data(), static_cast<int32_t>(sz.size()), 40);
    _dataQuote->SetStockCodeList(2, futures.data(), static_cast<int32_t>(futures.size()), 40);
    for (int market = 0; market < 3; ++market) {
      _dataQuote->SetMarketSnapShot(market, nullptr, 0, 40);
      _dataQuote->SetLastTradeDate(market, 20150615);
    }
  }

  static tagStockBaseIndex instrument(int market, const char* code) {
    tagStockBaseIndex r{};
    // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. For an
    // unknown code the test goes on with whatever record the lookup left, already marked as
    // failed.
    EXPECT_EQ(_dataQuote->GetIndexAnsi(market, code, r), 1) << code;
    return r;
  }
  // Replaces a code-list record (same list position).
  static void replace(const tagStockBaseIndex& r) {
    const int32_t n = _dataQuote->GetStockNumByIndex(r.market());
    std::vector<tagStockBaseIndex> list(static_cast<size_t>(n));
    _dataQuote->GetStockCodeList(r.market(), list.data());
    // The record must come from instrument() or carry a valid position; an index of n or more
    // would write past the vector.
    list[r.list_index] = r;
    _dataQuote->SetStockCodeList(r.market(), list.data(), n, 40);
    // Called without data for the whole market, so a test stores its snapshot after replace() and
    // not before.
    _dataQuote->SetMarketSnapShot(r.market(), nullptr, 0, 40);
  }

  // --- Driving the panel ---

  LRESULT show(const tagStockBaseIndex& r, int32_t reason = SHOW_REASON_SHOW) {
    // The message carries a bare pointer. The local copy is enough because SendMessageW returns
    // only after the panel has handled it.
    tagStockBaseIndex copy = r;
    return SendMessageW(hwnd_, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&copy), reason);
  }
  // A tick of `r` through the cache's ring, as the pump posts it.
  void tick(const tagStockBaseIndex& r, const tagMARKETDATABase& s, uint32_t command = 0x20003) {
    // The snapshot goes to two places: under its list position, and into the ring, whose slot
    // number travels as the message's last parameter.
    _dataQuote->SetMarketSnapShotByIndex(r.market(), r.list_index, s);
    const uint32_t slot =
        _dataQuote->cacheMktSnapshot(tagItemIndex::make(1, false, 0, true, r.market(), r.list_index), s);
    SendMessageW(hwnd_, WM_VEXO_SOCKET_ANSWER, command, slot);
  }
  // An answer block as the link delivers it.
  void answer(uint32_t command, const std::string& body) {
    // The block is posted, not handled on the spot, so the loop has to run before a test can look
    // at the result. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(vexo::deliver_answer(nullptr, command, body.data(), static_cast<uint32_t>(body.size()), hwnd_),
              vexo::AnswerFate::posted);
    vexo::testing::run_until_idle();
  }
  void advance(uint64_t ms) { vexo::testing::advance_and_run(clock_, ms); }

  // The subscription items queued since the last call.
  static Subscriptions drain() {
    Subscriptions out;
    tagSubscribeItem item{};
    // Pops until the queue is empty, so a second call in a row returns nothing. An operation other
    // than 0 or 1 is kept with "?" and fails the comparison instead of vanishing.
    while (vexo_popSubscribeHQTickData(item)) {
      out.push_back((item.operation == 1 ? "+" : item.operation == 0 ? "-" : "?") + std::string(vexo::text_field(item.code)) +
                    "@" + std::to_string(item.market));
    }
    return out;
  }

  // --- Reading the skin ---

  std::string text(const std::u16string& name) const { return element_text(hwnd_, name.c_str()); }
  std::string style(const std::u16string& name) const {
    duPlugin* p = GetPluginByName(hwnd_, name.c_str());
    // A missing element and an element without a style both give "<missing>", so neither can match
    // a real style name.
    return p && p->GetStyle() ? skin_fixture::utf8(p->GetStyle()) : "<missing>";
  }
  bool visible(const std::u16string& name) const { return element_visible(hwnd_, name.c_str()); }
  std::string icon(const std::u16string& name) const {
    auto* b = dynamic_cast<duButton*>(GetPluginByName(hwnd_, name.c_str()));
    return b && b->GetIcon() ? skin_fixture::utf8(b->GetIcon()) : "<none>";
  }
  // The rows of the trade list: running number -> cell texts.
  std::vector<std::vector<std::string>> rows() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& [seq, row] : panel_->m_tradeRows) {
      std::vector<std::string> cells;
      for (duPlugin* c = row->GetFirstChild(); c; c = c->GetNextSibling()) {
        cells.push_back(c->GetText() ? skin_fixture::utf8(c->GetText()) : "");
      }
      out.push_back(cells);
    }
    return out;
  }
  std::vector<std::string> row_styles(int32_t seq) const {
    std::vector<std::string> out;
    // at() throws for a running number that is not in the list, which ends the test as a failure.
    for (duPlugin* c = panel_->m_tradeRows.at(seq)->GetFirstChild(); c; c = c->GetNextSibling()) {
      out.push_back(c->GetStyle() ? skin_fixture::utf8(c->GetStyle()) : "");
    }
    return out;
  }

  // Static because the request hook is a plain function without a fixture to write to. The list
  // therefore survives from test to test, and SetUp has to clear it.
  static std::vector<SentRequest>& sent() {
    static std::vector<SentRequest> list;
    return list;
  }
  // What the stand-in view received: WM_VEXO_SHOW_INSTRUMENT (code, reason).
  static std::vector<std::pair<std::string, LPARAM>>& shown() {
    static std::vector<std::pair<std::string, LPARAM>> list;
    return list;
  }

  vexo::VirtualClock clock_;
  HWND view_ = nullptr;
  HWND hwnd_ = nullptr;
  CChartPositionDataWnd* panel_ = nullptr;

 private:
  static int record_request(HWND, uint32_t command, const void* body, uint32_t length, int32_t) {
    // The body is copied at once, as the buffer belongs to the caller, and stamped with the
    // virtual clock so that tests can check when a request left.
    sent().push_back({command, std::string(static_cast<const char*>(body), length), vexo::clock().tick_ms()});
    return 1;
  }
  static LRESULT CALLBACK view_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_VEXO_SHOW_INSTRUMENT) {
      const auto* r = reinterpret_cast<const tagStockBaseIndex*>(w);
      // Keeps the code as text and not the pointer, since the record may be gone by the time a
      // test reads the list.
      shown().push_back({r ? std::string(vexo::text_field(r->code)) : "<null>", l});
      return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }
};

}  // namespace panels_test
