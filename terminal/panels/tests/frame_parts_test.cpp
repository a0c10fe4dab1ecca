// The trading panels as the main frame's parts: the frame's list views are the account lists,
// and the frame's refills and selections reach them.
#include <gtest/gtest.h>

#include "link/socketcomm/socket_answers.h"
#include "platform/user/dialog.h"
#include "platform/user/input.h"
#include "terminal/panels/basic_view.h"
#include "terminal/panels/chart_position_data_wnd.h"
#include "terminal/panels/frame_parts.h"
#include "terminal/panels/panels.h"
#include "terminal/shell/tests/window_fixture.h"
#include "ui/guibase/controls/du_spin.h"

namespace window_test {
namespace {

class FramePartsTest : public WindowTest {
  std::unique_ptr<FrameParts> MakeParts(duWindowManager* style) override {
    InstallPanels();
    return MakeFrameParts(style);
  }
};

CVexoBasicList* list_of(CMainFrame* frame, int32_t kind) {
  auto* view = dynamic_cast<CVexoBasicView*>(frame->ListView(kind));
  return view != nullptr ? view->m_pList : nullptr;
}

TEST_F(FramePartsTest, TheChartViewHoldsTheQuoteDetailPanel) {
  ASSERT_NE(frame->HQView(), nullptr);
  const HWND view = frame->HQView()->GetSafeHwnd();
  const HWND panel = GetDlgItem(view, 1002);
  ASSERT_NE(panel, nullptr);
  auto* detail = dynamic_cast<CChartPositionDataWnd*>(CWnd::FromHandlePermanent(panel));
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->m_hNotifyWnd, view);
  WCHAR title[16] = {};
  GetWindowTextW(panel, title, 16);
  EXPECT_EQ(utf8(title), "RightWnd");
}

TEST_F(FramePartsTest, TheFrameHoldsTheFourAccountListsAndFillsThem) {
  struct Case {
    int32_t kind;
    int id;
  };
  for (const Case& c : {Case{kListPositions, 0}, Case{kListTrades, 1}, Case{kListOrders, 2}, Case{kListHistoryOrders, 3}}) {
    auto* view = dynamic_cast<CVexoBasicView*>(frame->ListView(c.kind));
    ASSERT_NE(view, nullptr) << c.kind;
    EXPECT_EQ(GetWindowLongPtrW(view->GetSafeHwnd(), GWLP_ID), c.id);
    ASSERT_NE(view->m_pList, nullptr) << c.kind;
    EXPECT_EQ(view->m_pList->m_nKind, c.kind);
    EXPECT_EQ(view->m_hNotifyWnd, hwnd);
  }
  // The money answer reaches the frame as the link delivers it; the position list shows each
  // holding's code and name from the code list (its wide texts, as the code list's unpacking
  // gives them), for both markets.
  tagStockBaseIndex sh[] = {instrument(0, "000001", 0, 300000), instrument(0, "600000", 1, 1000)};
  sh[1].set_wide_name(u"浦发银行");
  _dataQuote->SetStockCodeList(0, sh, 2, 10);
  struct Holding {
    uint8_t market;
    const char* code;
    int32_t quantity;
  };
  const Holding holdings[] = {{0, "600000", 500}, {1, "000004", 200}};
  const int32_t position_bytes = static_cast<int32_t>(std::size(holdings) * sizeof(tagPositionEntry));
  const int32_t money_bytes = static_cast<int32_t>(sizeof(tagMoneyRecord)) + position_bytes;
  frame_test::Body money(34 + static_cast<size_t>(money_bytes));
  money.put<int32_t>(0, 0).put<int32_t>(30, money_bytes);
  money.put<double>(34 + 26, 100000.0).put<double>(34 + 34, 90000.0).put<int32_t>(34 + 50, position_bytes);
  size_t at = 34 + sizeof(tagMoneyRecord);
  for (const Holding& h : holdings) {
    tagPositionEntry entry{};
    vexo::set_text_field(entry.account_id, "A001");
    entry.market = h.market;
    vexo::set_text_field(entry.code, h.code);
    entry.quantity = h.quantity;
    money.put(at, entry);
    at += sizeof(entry);
  }
  ASSERT_EQ(vexo::deliver_answer(hwnd, 0x10000052, money.bytes().data(), static_cast<uint32_t>(money.bytes().size()),
                                 nullptr),
            vexo::AnswerFate::posted);
  vexo::testing::run_until_idle();
  ASSERT_EQ(frame->m_positions.size(), 2u);
  std::string positions = utf8(list_of(frame, kListPositions)->CsvText());
  EXPECT_NE(positions.find("\n600000,浦发银行,500,0,"), std::string::npos) << positions;
  EXPECT_NE(positions.find("\n000004,,200,0,"), std::string::npos) << positions;

  // A quote of the held instrument refills the position list through the panels.
  tagMARKETDATABase snapshot{};
  snapshot.last = 1050;
  const tagItemIndex item{(0u << 14) | (1u << 19)};
  const uint32_t slot = _dataQuote->cacheMktSnapshot(item, snapshot);
  SendMessageW(hwnd, WM_VEXO_MAINFRAME_QUOTE_UPDATE, 0x20002, slot);
  positions = utf8(list_of(frame, kListPositions)->CsvText());
  EXPECT_NE(positions.find("\n600000,浦发银行,500,0,0.000,10.500,5250.00,"), std::string::npos) << positions;

  // The query page's "今日委托" shows today's orders as query rows.
  tagOrderRecord order{};
  order.market = 0;
  vexo::set_text_field(order.code, "600000");
  vexo::set_text_field(order.time_text, "09:31:05");
  order.quantity = 300;
  order.status = 3;
  frame->m_todayOrders = {order};
  element(u"combobox_mainframe_search_type_text")->SetText(u"今日委托");
  skin_event(u"btn_mainframe_right_listctrl_all_order_search", DUM_BTNCLICK);
  CVexoBasicList* query = list_of(frame, kListHistoryOrders);
  EXPECT_EQ(query->m_nKind, 3);
  const std::string csv = utf8(query->CsvText());
  EXPECT_NE(csv.find(",09:31:05,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",300,0,"), std::string::npos) << csv;
}

// A click on a spin's arrow steps its value (the price by the instrument's step, the quantity by
// 100) and the text change that follows brings the amount up to date (a buy with its fees: the
// account's minimum commission of 5.00 and SH's transfer fee of 0.60 per 1,000 shares); the step
// event itself changes nothing more.
TEST_F(FramePartsTest, SteppingTheOrderSpinsUpdatesTheirValueAndTheAmount) {
  struct Case {
    const char16_t* radio;
    const char16_t* code_edit;
    const char16_t* spin;
    bool up;
    const char* stepped;
    const char16_t* amount_element;
    const char* amount;
  };
  const Case cases[] = {
      {u"radio_mainframe_left_buy", u"edit_order_section_area_buy_tabpage_stock_num",
       u"spin_order_section_area_buy_tabpage_buy_price", true, "10.26", u"btn_order_section_area_buy_tabpage_buy_text",
       "买入金额：2057.12元"},
      {u"radio_mainframe_left_buy", u"edit_order_section_area_buy_tabpage_stock_num",
       u"spin_order_section_area_buy_tabpage_buy_num", true, "300", u"btn_order_section_area_buy_tabpage_buy_text",
       "买入金额：3080.18元"},
      {u"radio_mainframe_left_sell", u"edit_order_section_area_sell_tabpage_stock_num",
       u"spin_order_section_area_sell_tabpage_sell_price", false, "10.24",
       u"btn_order_section_area_sell_tabpage_sell_text", "卖出金额：2048.00元"},
      {u"radio_mainframe_left_sell", u"edit_order_section_area_sell_tabpage_stock_num",
       u"spin_order_section_area_sell_tabpage_sell_num", false, "100", u"btn_order_section_area_sell_tabpage_sell_text",
       "卖出金额：1025.00元"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.spin));
    skin_event(c.radio, DUM_RADIOCLICK, 1);
    element(c.code_edit)->SetText(u"600000");
    skin_event(c.code_edit, DUM_EDITCHANGE);
    const std::u16string page = std::u16string(c.spin).find(u"_buy_") != std::u16string::npos ? u"buy" : u"sell";
    const std::u16string price = u"spin_order_section_area_" + page + u"_tabpage_" + page + u"_price";
    const std::u16string quantity = u"spin_order_section_area_" + page + u"_tabpage_" + page + u"_num";
    element(price.c_str())->SetText(u"10.25");
    element(quantity.c_str())->SetText(u"200");
    vexo::testing::run_until_idle();
    auto* spin = dynamic_cast<duSpin*>(element(c.spin));
    ASSERT_NE(spin, nullptr);
    ASSERT_TRUE(spin->IsVisible() != 0);
    RECT at{};
    Plugin_GetRect(spin, &at);
    const RECT arrow = c.up ? spin->UpRect() : spin->DownRect();
    const LPARAM point = MAKELPARAM(at.left + (arrow.left + arrow.right) / 2, at.top + (arrow.top + arrow.bottom) / 2);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, point);
    vexo::testing::run_until_idle();
    EXPECT_EQ(text(c.spin), c.stepped);
    EXPECT_EQ(text(c.amount_element), c.amount);
  }
  // The step event alone: result 0, the texts as they were.
  const std::string before = text(u"btn_order_section_area_sell_tabpage_sell_text");
  EXPECT_EQ(skin_event(u"spin_order_section_area_sell_tabpage_sell_num", DUM_SPINCHANGE, 500), 0);
  EXPECT_EQ(text(u"spin_order_section_area_sell_tabpage_sell_num"), "100");
  EXPECT_EQ(text(u"btn_order_section_area_sell_tabpage_sell_text"), before);
}

}  // namespace
}  // namespace window_test
