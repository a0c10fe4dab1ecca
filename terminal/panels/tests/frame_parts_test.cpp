// The trading panels as the main frame's parts: the frame's list views are the account lists,
// and the frame's refills and selections reach them.
#include <gtest/gtest.h>

#include "link/socketcomm/socket_answers.h"
#include "platform/user/dialog.h"
#include "terminal/panels/basic_view.h"
#include "terminal/panels/chart_position_data_wnd.h"
#include "terminal/panels/frame_parts.h"
#include "terminal/panels/panels.h"
#include "terminal/shell/tests/window_fixture.h"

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

}  // namespace
}  // namespace window_test
