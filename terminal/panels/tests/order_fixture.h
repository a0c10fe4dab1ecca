// The main frame of the shell's frame fixture with what the order section reads: a code list of
// stocks, a bond, a fund, an ST stock and an index in SH and SZ, snapshots, a trade calendar, an
// account that may buy and sell, the trade requests captured (their sink answers `queued`, 0 standing for
// a full pool) and the order list's selected row.
#pragma once

#include <string>
#include <vector>

#include "shared/trade_requests.h"
#include "terminal/panels/order_desk.h"
#include "terminal/shell/tests/frame_fixture.h"

namespace order_test {

using frame_test::utf8;

struct OrderPanels : frame_test::Panels {
  bool SelectedOrder(tagOrderRecord& out) override {
    if (!selected) return false;
    out = *selected;
    return true;
  }
  double CalcTradeCost(int32_t side, int32_t market, const char* code, int32_t quantity, double price,
                       const tagAccountInfo& account) override {
    return ::CalcTradeCost(&account, side, market, code, quantity, price);
  }
  const tagOrderRecord* selected = nullptr;
};

inline tagStockBaseIndex listed(uint8_t market, const char* code, uint8_t type, const char* gbk_name,
                                int32_t up = 0, int32_t down = 0) {
  tagStockBaseIndex record{};
  record.key = vexo::make_stock_key(market, type, 2);
  vexo::set_text_field(record.code, code);
  vexo::set_text_field(record.name, gbk_name);
  record.set_wide_code(vexo::utf8_to_u16(code).value());
  record.set_wide_name(vexo::utf8_to_u16(gbk_name).value());
  record.pre_close = 1000;
  record.up_limit = up;
  record.down_limit = down;
  record.market_value6 = 1;  // price step: one unit of the last decimal
  return record;
}

inline OrderTicket ticket(int32_t market, const char* code, uint8_t side, int32_t price, int32_t quantity) {
  OrderTicket t{};
  t.market = market;
  std::strncpy(t.code, code, sizeof(t.code) - 1);
  t.side = side;
  t.kind = side;
  t.price = price;
  t.quantity = quantity;
  return t;
}

inline tagPositionRecord position(uint8_t market, const char* code, int32_t quantity, int32_t frozen,
                                  double latest) {
  tagPositionRecord p{};
  p.market = market;
  vexo::set_text_field(p.code, code);
  p.quantity = quantity;
  p.frozen = frozen;
  p.latest_price = latest;
  return p;
}

inline tagOrderRecord order(uint8_t market, const char* code, uint8_t side, int32_t quantity, double price,
                            int32_t status, int32_t server_id = 0, int32_t filled = 0) {
  tagOrderRecord o{};
  o.market = market;
  vexo::set_text_field(o.code, code);
  o.side = side;
  o.quantity = quantity;
  o.price = price;
  o.status = status;
  o.server_id = server_id;
  o.filled = filled;
  return o;
}

class OrderTest : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Sorted by code as the server sends the lists.
    const tagStockBaseIndex sh[] = {
        listed(0, "000001", 3, "上证指数"),  // an index, a stock in SZ
        listed(0, "010107", 2, "国债"),
        listed(0, "510050", 1, "50ETF", 330, 270),
        listed(0, "600000", 0, "浦发银行", 1100, 900),
        listed(0, "600808", 0, "马钢股份", 440, 360),
        listed(0, "600880", 0, "ST博瑞", 525, 475),
        listed(0, "600881", 0, "*st亚泰", 210, 190),
    };
    const tagStockBaseIndex sz[] = {
        listed(1, "000001", 0, "平安银行", 1320, 1080),
        listed(1, "002001", 0, "新和成", 2200, 1800),
        listed(1, "300001", 0, "特锐德", 2400, 1600),
    };
    std::vector<tagStockBaseIndex> gbk_sh(std::begin(sh), std::end(sh)), gbk_sz(std::begin(sz), std::end(sz));
    for (auto* list : {&gbk_sh, &gbk_sz}) {
      for (size_t i = 0; i < list->size(); ++i) {
        tagStockBaseIndex& r = (*list)[i];
        vexo::set_text_field(r.name, vexo::u16_to_gbk(vexo::utf8_to_u16(std::string(vexo::text_field(r.name))).value()).value());
        r.list_index = static_cast<uint16_t>(i);
      }
    }
    _dataQuote->SetStockCodeList(0, gbk_sh.data(), static_cast<int32_t>(gbk_sh.size()), 20);
    _dataQuote->SetStockCodeList(1, gbk_sz.data(), static_cast<int32_t>(gbk_sz.size()), 20);
    _dataQuote->SetMarketSnapShot(0, nullptr, 0, 20);
    _dataQuote->SetMarketSnapShot(1, nullptr, 0, 20);
    const int32_t days[] = {20261214, 20261215, 20261216, 20261217, 20261218, 20261221};
    _dataQuote->AddTradeDate(0, 6, days);
    _dataQuote->AddTradeDate(1, 6, days);

    frame->SetHost(&elements, &order_panels);
    frame->SetTradeSink([this](uint32_t command, const void* body, uint32_t length) {
      if (queued != 0) trades.push_back({command, std::string(static_cast<const char*>(body), length)});
      return queued;
    });
    reset();
  }

  // The account that may buy and sell (no restriction, ratios 100 %, rates 300 per million, one
  // million yuan), no positions, orders or code rules, no snapshots, last trade date 20261217,
  // the section on SH 600000.
  void reset() {
    frame->m_accountInfo = {};
    frame->m_agentInfo = {};
    frame->m_productInfo = {};
    frame->m_positions.clear();
    frame->m_todayOrders.clear();
    frame->ParseCodeRules("");
    frame->m_warnLine = 0.13;
    frame->m_lossLine = 0.1;
    for (int32_t market = 0; market <= 1; ++market) {
      for (int32_t i = 0; i < _dataQuote->GetStockNumByIndex(market); ++i) {
        _dataQuote->SetMarketSnapShotByIndex(market, i, tagMARKETDATABase{});
      }
      _dataQuote->SetLastTradeDate(market, 20261217);
    }
    tagAccountInfo& a = frame->m_accountInfo;
    vexo::set_text_field(a.account_id, "80001234");
    vexo::set_text_field(a.agent_code, "AG01");
    a.end_date = 20991231;
    std::memcpy(a.restrictions, "00000", 5);
    std::memcpy(frame->m_agentInfo.restrictions, "00000", 5);
    for (int i = 0; i < 3; ++i) {
      a.stock_limit[i] = 100;
      a.total_limit[i] = 100;
    }
    a.commission_sh = 300;
    a.commission_sz = 300;
    vexo::set_text_field(frame->m_productInfo.product_code, "P001");
    frame->m_riskRatio = 1.0;
    frame->m_availableFunds = 1000000;
    frame->m_totalAssets = 1000000;
    select(0, "600000");
  }

  // Makes the section's instrument the listed record of `code`.
  void select(int32_t market, const char* code) {
    ASSERT_EQ(_dataQuote->GetIndexAnsi(market, code, frame->m_orderInstrument), 1) << code;
  }

  // CheckOrder's result as the message text ("" when the order passes).
  std::string check(const OrderTicket& t) {
    char16_t message[50];
    std::fill(std::begin(message), std::end(message), u'#');
    if (frame->CheckOrder(t, message) == 1) return "";
    return utf8(message);
  }

  OrderPanels order_panels;
  std::vector<frame_test::Sent> trades;
  int queued = 1;
};

}  // namespace order_test
