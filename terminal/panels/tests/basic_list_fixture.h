// The account lists under test: a stand-in main frame window that records the row copies posted
// to it (and releases them, as the frame does), a view of each kind inside it, a small code list
// in _dataQuote, and builders of the account records.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/panels/basic_list.h"
#include "terminal/panels/basic_view.h"
#include "terminal/panels/tests/panels_fixture.h"

namespace panels_test {

// GBK bytes of UTF-8 text.
inline std::string gbk(const std::string& text) {
  // UTF-16 units double into the buffer size because GBK needs at most two bytes for a character.
  // Empty text returns early, since WideCharToMultiByte treats a zero length as an error, and a
  // failed conversion also yields an empty string.
  const std::u16string w = wide(text);
  if (w.empty()) return {};
  std::string out(w.size() * 2, '\0');
  const int made = WideCharToMultiByte(CP_GBK, 0, w.data(), static_cast<int>(w.size()), out.data(),
                                       static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return out;
}

// The server id shows up in two cells, so a test can tell rows apart: id 5 gives the time 09:31:05
// and the number N5. The status text comes in as UTF-8 and is stored as GBK.
inline tagOrderRecord order(int32_t serverId, int32_t status, const std::string& statusText, uint8_t side = 1,
                            const char* code = "600000", const char* account = "A001") {
  tagOrderRecord r{};
  vexo::set_text_field(r.account_id, account);
  r.market = 0;
  vexo::set_text_field(r.code, code);
  r.side = side;
  // Only the last digit of the id goes in, which keeps the hh:mm:ss width; ids 7 and 17 therefore
  // share a time.
  vexo::set_text_field(r.time_text, "09:31:0" + std::to_string(serverId % 10));
  vexo::set_text_field(r.order_number, "N" + std::to_string(serverId));
  r.server_id = serverId;
  r.quantity = 1000;
  r.price = 10.5;
  r.average_price = 10.25;
  r.filled = 200;
  r.status = status;
  vexo::set_text_field(r.status_text, gbk(statusText));
  return r;
}

// serverOrderId is the link to an order built by order() with the same id and account. The price
// is a whole number of thousandths: 12345 is shown as 12.345, and 300 of them as 3703.50.
inline tagTradeRecord trade(int32_t serverOrderId, const char* number, uint8_t side = 2,
                            const char* account = "A001") {
  tagTradeRecord r{};
  vexo::set_text_field(r.account_id, account);
  r.server_order_id = serverOrderId;
  vexo::set_text_field(r.trade_number, number);
  r.market = 1;
  vexo::set_text_field(r.code, "000001");
  r.side = side;
  r.quantity = 300;
  r.price = 12345;
  r.time = 93105;
  return r;
}

inline tagPositionRecord position(const char* code, int32_t quantity, double latest, double totalCost) {
  tagPositionRecord r{};
  vexo::set_text_field(r.account_id, "A001");
  r.market = 0;
  vexo::set_text_field(r.code, code);
  r.quantity = quantity;
  r.frozen = 100;
  // The average follows from the total, 9000 / 1000 = 9; a quantity of 0 gives 0 instead of a
  // division by zero.
  r.average_cost = quantity ? totalCost / quantity : 0;
  r.latest_price = latest;
  r.total_cost = totalCost;
  return r;
}

class BasicListHome : public PanelsHome {
 protected:
  void SetUp() override {
    PanelsHome::SetUp();
    _dataQuote = new vexoQuoteData();
    // The previous closes are integers scaled by the decimals beside them: 10230 with 3 is 10.230,
    // 3512 with 2 is 35.12. The last argument repeats the entry's index in its array.
    tagStockBaseIndex sh[2] = {instrument(0, "600000", u"浦发银行", 10230, 3, 0),
                               instrument(0, "600036", u"招商银行", 3512, 2, 1)};
    tagStockBaseIndex sz[1] = {instrument(1, "000001", u"平安银行", 1105, 2, 0)};
    _dataQuote->SetStockCodeList(0, sh, 2, 10);
    _dataQuote->SetStockCodeList(1, sz, 1, 10);
    _dataQuote->SetLastTradeDate(0, 20150615);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = u"BasicListFrame";
    // Each test registers the class again. Once the name is taken the call fails without effect
    // and the first registration, with the same procedure, goes on serving, so the result is not
    // checked.
    RegisterClassW(&wc);
    frameWnd_ = CreateWindowExW(0, u"BasicListFrame", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 700, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(frameWnd_, nullptr);
    // The record list is static and outlives a fixture object, so whatever an earlier test left is
    // dropped here.
    posted().clear();
  }
  // The fixture owns the views. They go before the frame, because destroying the frame would take
  // its child windows with it while the view objects still exist.
  void TearDown() override {
    for (CVexoBasicView* view : views_) {
      view->DestroyWindow();
      delete view;
    }
    views_.clear();
    DestroyWindow(frameWnd_);
    posted().clear();
    PanelsHome::TearDown();
  }

  static tagStockBaseIndex instrument(uint8_t market, const char* code, const char16_t* name, int32_t preClose,
                                      uint8_t decimals, uint16_t position) {
    tagStockBaseIndex record{};
    record.key = vexo::make_stock_key(market, 0, decimals);
    vexo::set_text_field(record.code, code);
    // Copying char by char into UTF-16 is enough because the codes are plain ASCII digits.
    record.set_wide_code(std::u16string(code, code + std::strlen(code)));
    record.set_wide_name(name);
    record.pre_close = preClose;
    record.list_index = position;
    return record;
  }

  // A view of `kind` in the frame, `width` wide; its list.
  CVexoBasicList& make(int32_t kind, int width = 1100) {
    // The kind and the window to notify are set before Create, and the list is expected to exist
    // once Create returns. The number of views so far serves as the child id, so several views in
    // one frame have different ids.
    auto* view = new CVexoBasicView;
    view->m_nKind = kind;
    view->m_hNotifyWnd = frameWnd_;
    const RECT rect{0, 0, width, 500};
    EXPECT_TRUE(view->Create(nullptr, u"stockBasicViewWnd", WS_CHILD | WS_VISIBLE, rect, CWnd::FromHandle(frameWnd_),
                             static_cast<UINT>(views_.size())));
    views_.push_back(view);
    EXPECT_NE(view->m_pList, nullptr);
    return *view->m_pList;
  }

  static std::string text(CVexoBasicList& list, int row, int column) {
    return skin_fixture::utf8(list.m_list.GetItemText(row, column));
  }
  static std::vector<std::string> row_texts(CVexoBasicList& list, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < list.m_list._numColumn; ++c) texts.push_back(text(list, row, c));
    return texts;
  }
  static COLORREF color(CVexoBasicList& list, int row, int column) {
    const tagListCell* cell = list.m_list.CellOf(row, column);
    // A COLORREF made from red, green and blue has a zero top byte, so this value for a missing
    // cell cannot equal an expected colour.
    return cell ? cell->textColor : 0xFFFFFFFF;
  }

  // What reached the frame as WM_VEXO_CHILD_DBLCLK: the bytes of the block and lParam.
  struct Posted {
    std::string bytes;
    LPARAM kind;
  };
  // Static because the window procedure has no fixture object to reach; SetUp and TearDown empty
  // it.
  static std::vector<Posted>& posted() {
    static std::vector<Posted> list;
    return list;
  }
  // The message carries a pointer but no length. A test sets this to the size of the record it
  // expects before the message is dispatched; at 0 the recorded bytes stay empty.
  static size_t& block_size() {
    static size_t size = 0;
    return size;
  }

  HWND frameWnd_ = nullptr;
  std::vector<CVexoBasicView*> views_;

 private:
  static LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_VEXO_CHILD_DBLCLK) {
      const char* block = reinterpret_cast<const char*>(w);
      // The bytes are copied out first, since the frame owns the block once it arrives and gives
      // it back to the pool right below.
      posted().push_back({std::string(block, block + block_size()), l});
      void* release = reinterpret_cast<void*>(w);
      vexo_memory_release(release);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }
};

}  // namespace panels_test
