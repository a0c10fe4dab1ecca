// A main frame on the test thread with the caches it reads: a small code list (SH 600000 and
// 600036, SZ 000001) with snapshot arrays for SH only, an empty order-return ring, a recording
// stand-in for the skin elements and the trading panels (with a cost table), the frame's requests
// captured, prompts recorded, and status notices read back through a recording window.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/shell/mainframe.h"

namespace frame_test {

// Text that cannot be converted comes back as "?", so a bad string shows up as a mismatch in an
// assertion.
inline std::string utf8(const std::u16string& text) { return vexo::u16_to_utf8(text).value_or("?"); }
// There is no substitute here: text GBK cannot hold makes value() fail instead of slipping a wrong
// name into a record.
inline std::string gbk(const char16_t* text) { return vexo::u16_to_gbk(text).value(); }

// Little-endian bytes of a body, written at offsets.
class Body {
 public:
  // Zero-filled, so every field a test does not write reads as zero or as an empty string.
  explicit Body(size_t size) : bytes_(size, '\0') {}
  template <class T>
  Body& put(size_t offset, const T& value) {
    // Copying bytes allows unaligned offsets, such as the double at 60 in money_answer. The body
    // never grows, so offset plus sizeof(T) must fit the size given at construction, and T must be
    // trivially copyable.
    std::memcpy(bytes_.data() + offset, &value, sizeof(T));
    return *this;
  }
  // No terminator is copied; the zero fill ends the text only if the field is longer than it.
  Body& text(size_t offset, const std::string& text) {
    std::memcpy(bytes_.data() + offset, text.data(), text.size());
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Texts, icons and styles keep only the last value set for an element, while redraws are counted.
// Keys and values are UTF-8, so tests can compare them with plain literals.
struct Elements : FrameElements {
  void SetText(const std::u16string& e, const std::u16string& t) override { texts[utf8(e)] = utf8(t); }
  void SetIcon(const std::u16string& e, const std::u16string& i) override { icons[utf8(e)] = utf8(i); }
  void SetStyle(const std::u16string& e, const std::u16string& s) override { styles[utf8(e)] = utf8(s); }
  void Redraw(const std::u16string& e) override { ++redraws[utf8(e)]; }
  std::map<std::string, std::string> texts, icons, styles;
  std::map<std::string, int> redraws;
};

// Cost of a trade: a flat 5.00 per order plus one yuan per thousand yuan traded.
inline double table_cost(int32_t quantity, double price) { return quantity > 0 ? 5.0 + quantity * price / 1000.0 : 0.0; }

struct Panels : FramePanels {
  // Only quantity and price matter: 1,000 at 10.00 costs 5 + 10 = 15.00.
  double CalcTradeCost(int32_t, int32_t, const char*, int32_t quantity, double price, const tagAccountInfo&) override {
    return table_cost(quantity, price);
  }
  int32_t CalcAvailableBuyNum(double funds, double price, const tagStockBaseIndex&) override {
    // Rounds down to whole lots of 100 and leaves trade costs out: 12,345 at 10.00 gives 1,234
    // shares, hence 1,200. A price of zero or less gives -1 and avoids the division.
    return price > 0 ? static_cast<int32_t>(funds / price) / 100 * 100 : -1;
  }
  void RefillList(FrameList list, bool) override { ++refills[list]; }
  void HandOrdersToTradeView() override { ++handed; }
  int32_t QueryListKind() override { return query_kind; }
  std::u16string BuyPriceText() override { return buy_price; }
  std::map<int, int> refills;
  int handed = 0;
  int32_t query_kind = 0;
  std::u16string buy_price = u"10.00";
};

// A window of the test thread that records the messages posted or sent to it.
class RecordingWindow {
 public:
  struct Seen {
    UINT message;
    WPARAM w;
    LPARAM l;
  };
  explicit RecordingWindow(HWND parent = nullptr) {
    // The static registers the class once per process, since a second registration of the same
    // name would fail.
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = u"vexoFrameTestWnd";
      return RegisterClassW(&wc);
    }();
    EXPECT_NE(atom, 0);
    hwnd_ = CreateWindowExW(0, u"vexoFrameTestWnd", u"", parent != nullptr ? WS_CHILD : 0, 0, 0, 10, 10, parent,
                            nullptr, nullptr, nullptr);
    // The log outlives the windows and the system may reuse a handle, so a new window starts with
    // an empty list.
    log()[hwnd_] = {};
  }
  ~RecordingWindow() { destroy(); }
  // May be called again, as the destructor does. Read seen() first: it looks messages up by the
  // current handle, which is null afterwards.
  void destroy() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  HWND hwnd() const { return hwnd_; }
  uint32_t value() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_)); }
  std::vector<Seen> seen(UINT message) const {
    std::vector<Seen> out;
    for (const Seen& s : log()[hwnd_]) {
      if (s.message == message) out.push_back(s);
    }
    return out;
  }
  // Every window's messages of one kind in the order they arrived.
  static std::vector<HWND>& order() {
    static std::vector<HWND> windows;
    return windows;
  }
  // Set this through the reference to choose the message that order() records. The initial 0 lies
  // below WM_USER, so nothing is recorded until then. Both values last across tests, so clear them
  // before relying on them.
  static UINT& ordered_message() {
    static UINT message = 0;
    return message;
  }

 private:
  static std::map<HWND, std::vector<Seen>>& log() {
    static std::map<HWND, std::vector<Seen>> seen;
    return seen;
  }
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    // Messages from WM_USER up are logged and answered with 0; the rest, including those of
    // creation and destruction, get the default handling.
    if (message >= WM_USER) {
      log()[hwnd].push_back({message, w, l});
      if (message == ordered_message()) order().push_back(hwnd);
      return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
  }
  HWND hwnd_ = nullptr;
};

inline tagStockBaseIndex instrument(uint8_t market, const char* code, uint16_t position) {
  tagStockBaseIndex record{};
  // The key is the same for all instruments of one market; code and list_index tell them apart.
  record.key = vexo::make_stock_key(market, 0, 2);
  vexo::set_text_field(record.code, code);
  record.list_index = position;
  return record;
}

// What a captured request looked like.
struct Sent {
  uint32_t command;
  std::string body;
};

// SetUp builds the caches, then the frame, then connects the recorders; TearDown takes the frame
// down first, because it uses all the others.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dataQuote = new vexoQuoteData();
    _dataReturn = new vexoReturnData();
    _commonData = new vexoCommonData();
    const tagStockBaseIndex sh[] = {instrument(0, "600000", 0), instrument(0, "600036", 1)};
    const tagStockBaseIndex sz[] = {instrument(1, "000001", 0)};
    _dataQuote->SetStockCodeList(0, sh, 2, 10);
    _dataQuote->SetStockCodeList(1, sz, 1, 10);
    _dataQuote->SetMarketSnapShot(0, nullptr, 0, 10);
    _dataQuote->SetMinuteSnapShot(0, nullptr, 0, 10);
    // The queues outlive a single test, so leftovers must not be taken for this test's
    // subscriptions.
    drain_queues();
    // Answering IDOK at once keeps a prompt from blocking the test thread. The hook captures this
    // fixture, so TearDown has to remove it.
    vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
      prompts.push_back(utf8(text));
      return IDOK;
    });
    frame = new CMainFrame();
    ASSERT_TRUE(frame->CreateEx(0, nullptr, u"vexoTraderWnd", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr));
    hwnd = frame->GetSafeHwnd();
    _mainFrame = frame;
    _mainFrameWnd = hwnd;
    frame->SetHost(&elements, &panels);
    frame->SetRequestSink([this](uint32_t command, const void* body, uint32_t length) {
      sent.push_back({command, std::string(static_cast<const char*>(body), length)});
    });
    vexoMainFrameDataCache(notices_window.hwnd());
  }

  void TearDown() override {
    // A test may already have closed the frame, hence the IsWindow check.
    if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);  // the frame deletes itself
    _mainFrame = nullptr;
    _mainFrameWnd = nullptr;
    // Messages still pending are handled while the caches exist; they are deleted only afterwards.
    vexo::testing::run_until_idle();
    vexoMainFrameDataCache(nullptr);
    vexo::set_message_box_hook(nullptr);
    drain_queues();
    delete _dataReturn;
    delete _dataQuote;
    delete _commonData;
    _dataReturn = nullptr;
    _dataQuote = nullptr;
    _commonData = nullptr;
  }

  static void drain_queues() {
    tagSubscribeItem item;
    while (vexo_popSubscribeHQTickData(item)) {}
    while (vexo_popSubscribeHQMinuteData(item)) {}
    tagSubscribeOrderItem order;
    while (vexo_popSubscribeOrderReturnData(order)) {}
  }
  // Reading empties the queue, so a second call returns only items added since.
  static std::vector<tagSubscribeItem> tick_items() {
    std::vector<tagSubscribeItem> items;
    tagSubscribeItem item;
    while (vexo_popSubscribeHQTickData(item)) items.push_back(item);
    return items;
  }

  // The answer as the link hands it to the frame.
  void deliver(uint32_t command, const std::string& body) {
    // A failed assertion leaves only this helper; the test itself runs on unless it checks for
    // fatal failures.
    ASSERT_EQ(vexo::deliver_answer(hwnd, command, body.data(), static_cast<uint32_t>(body.size()), nullptr),
              vexo::AnswerFate::posted);
    vexo::testing::run_until_idle();
  }

  // A return stored in the ring and sent to the frame, as the order-return pump does.
  void order_return(const std::string& record) {
    const uint32_t slot = _dataReturn->cacheOrderReturn(record.data(), record.data() + record.size());
    ASSERT_NE(slot, 0u);
    // The message carries the slot number, not a pointer, and 0 means nothing was stored. Sending
    // is synchronous, so the frame has handled the return when this helper ends.
    SendMessageW(hwnd, WM_VEXO_ORDER_RETURN, 0, slot);
  }

  // The texts of the status notices received so far.
  std::vector<std::string> notices() {
    vexo::testing::run_until_idle();
    std::vector<std::string> texts;
    // Covers all notices since the window was made, not just new ones. The lParam is the key of
    // the stored text; a notice whose text cannot be fetched is skipped.
    for (const auto& seen : notices_window.seen(WM_VEXO_STATUS_NOTICE)) {
      uint32_t code = 0;
      std::u16string title, text;
      if (_commonData->getMainframeStatusMessage(static_cast<int32_t>(seen.l), code, title, text)) {
        texts.push_back(utf8(text));
      }
    }
    return texts;
  }

  // The money record's answer (0x10000052) with `cash` and the positions (market, code, quantity,
  // cost price).
  struct Holding {
    uint8_t market;
    const char* code;
    int32_t quantity;
    double price;
  };
  static std::string money_answer(double total, double cash, const std::vector<Holding>& holdings) {
    const int32_t position_bytes = static_cast<int32_t>(holdings.size() * sizeof(tagPositionEntry));
    const int32_t money_bytes = static_cast<int32_t>(sizeof(tagMoneyRecord)) + position_bytes;
    Body body(34 + static_cast<size_t>(money_bytes));
    // The length at 30 counts the money record and its positions, but not the 34 bytes before
    // them.
    body.put<int32_t>(0, 0).put<int32_t>(30, money_bytes);
    // Offsets are 34 plus the place inside the record, so total lands at 60, cash at 68 and the
    // size of the positions in bytes, not their number, at 84.
    body.put<double>(34 + 26, total).put<double>(34 + 34, cash).put<int32_t>(34 + 50, position_bytes);
    size_t at = 34 + sizeof(tagMoneyRecord);
    for (const Holding& h : holdings) {
      tagPositionEntry entry{};
      // The same account id as in account(), so both answers describe one account.
      vexo::set_text_field(entry.account_id, "A001");
      entry.market = h.market;
      vexo::set_text_field(entry.code, h.code);
      entry.byte30 = 1;
      entry.quantity = h.quantity;
      entry.cost_price = h.price;
      body.put(at, entry);
      at += sizeof(entry);
    }
    return body.bytes();
  }

  // The body is a zero 32-bit value followed by the raw record at offset 4.
  static std::string account_answer(const tagAccountInfo& info) {
    return Body(4 + sizeof(info)).put<int32_t>(0, 0).put(4, info).bytes();
  }

  static tagAccountInfo account(uint8_t risk_kind = 0) {
    tagAccountInfo info{};
    vexo::set_text_field(info.account_id, "A001");
    vexo::set_text_field(info.holder_name, gbk(u"张三"));
    vexo::set_text_field(info.product_code, "P01");
    info.end_date = 20991231;
    info.risk_kind = risk_kind;
    info.warn_line = 130;
    info.loss_line = 100;
    return info;
  }

  Elements elements;
  Panels panels;
  // Created with the fixture, so its handle exists before SetUp passes it on.
  RecordingWindow notices_window;
  std::vector<std::string> prompts;
  std::vector<Sent> sent;
  // The pointer dangles once hwnd is destroyed, because the frame deletes itself then.
  CMainFrame* frame = nullptr;
  HWND hwnd = nullptr;
};

}  // namespace frame_test
