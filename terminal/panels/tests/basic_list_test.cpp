// The account lists headless: column sets and widths, the fills with their texts and colours,
// reused rows, row copies on a double click, and the selection.
#include <gtest/gtest.h>

#include "terminal/panels/basic_list_columns.h"
#include "terminal/panels/tests/basic_list_fixture.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

using namespace panels_test;
using Texts = std::vector<std::string>;

class BasicList : public BasicListHome {};

// Compares whole header vectors, so a missing, extra or moved column fails as well as a wrong
// title.
TEST_F(BasicList, EachKindGetsItsHeadersAndTheQueryPageAt400PixelsGetsTheNarrowWidths) {
  const struct {
    int32_t kind;
    Texts headers;
  } cases[] = {
      {0, {"证券代码", "证券名称", "实际数量", "冻结数量", "参考成本", "市价", "市值", "参考盈亏", "盈亏比例(%)"}},
      {1, {"成交时间", "证券代码", "证券名称", "操作", "成交数量", "成交均价", "成交金额", "成交编号", "委托编号"}},
      {2, {"委托时间", "证券代码", "证券名称", "操作", "委托价格", "委托数量", "成交数量", "成交均价", "成交金额", "委托编号", "状态"}},
      {7, {"日期", "证券代码", "证券名称", "操作", "成交数量", "成交均价", "发生金额", "摘要"}},
  };
  for (const auto& c : cases) {
    CVexoBasicList& list = make(c.kind);
    Texts headers;
    for (int i = 0; i < list.m_list._numColumn; ++i) headers.push_back(skin_fixture::utf8(list_title(*list.m_list.Column(0, i)).c_str()));
    EXPECT_EQ(headers, c.headers) << "kind " << c.kind;
    EXPECT_EQ(list.m_nKind, c.kind);
  }
  // The query page starts as kind 5 and takes on another kind through ResetQueryColumns, which
  // also changes m_nKind; the widths depend on the 400 pixels given here.
  CVexoBasicList& query = make(5, 400);
  query.ResetQueryColumns(3);
  EXPECT_EQ(query.m_nKind, 3);
  EXPECT_EQ(query.m_list._colFixedLeft, 2);
  std::vector<int> widths;
  // The unary plus hands over a plain value instead of binding a reference to the column's field.
  for (int i = 0; i < query.m_list._numColumn; ++i) widths.push_back(+query.m_list.Column(0, i)->width);
  EXPECT_EQ(widths, (std::vector<int>{90, 75, 75, 75, 55, 75, 75, 75, 75, 75, 75}));
  // Kind 8 is one past the last kind, 7, and gets no widths.
  EXPECT_TRUE(basic_list_resize_widths(8, 400).empty());
}

// The filled quantity matters for status 6: with 0 filled the order is 已撤单, with 5 filled it is
// 部成已撤. Statuses 0 and 255 share a name, while 11 and the unlisted 99 give an empty one.
TEST_F(BasicList, OrderStatusNames) {
  const struct {
    int32_t status, filled;
    const char* name;
  } cases[] = {{0, 0, "未报"},   {255, 0, "未报"},   {3, 0, "未成交"},   {4, 1, "部分成交"}, {5, 9, "全部成交"},
               {6, 0, "已撤单"}, {6, 5, "部成已撤"}, {7, 0, "待撤"},     {8, 0, "废单"},     {9, 0, "撤废"},
               {10, 0, "委托被拒绝"}, {11, 0, ""},     {12, 0, "委托失败"}, {13, 0, "撤单失败"}, {99, 0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(skin_fixture::utf8(CVexoBasicList::GetOrderStatusName(c.status, c.filled).c_str()), c.name)
        << c.status << "/" << c.filled;
  }
}

TEST_F(BasicList, TodaysOrdersNewestFirstWithStatusColoursAndTheCancellableFilter) {
  CVexoBasicList& list = make(2);
  // The ids rise with the position in the vector, so newest first means that row 0 holds id 5 and
  // row 4 holds id 1.
  const std::vector<tagOrderRecord> orders = {order(1, 0, "已报"), order(2, 5, "全部成交", 2), order(3, 6, "已撤单"),
                                              order(4, 11, "未知"), order(5, 4, "部分成交", 2)};
  list.FillTodayOrders(&orders, 0);
  ASSERT_EQ(list.m_list._numRow, 5);
  // The amount is worked out from the filled part, 200 x 10.25 = 2050.00, not from the ordered
  // 1000.
  EXPECT_EQ(row_texts(list, 0), (Texts{"09:31:05", "600000", "浦发银行", "卖出", "10.500", "1000", "200", "10.250",
                                       "2050.00", "N5", "部分成交"}));
  EXPECT_EQ(color(list, 0, 3), CVexoBasicList::kSellColor);
  // From row 0 down the statuses are 4, 11, 6, 5 and 0, the reverse of the vector above.
  const COLORREF statusColors[] = {CVexoBasicList::kSellColor, uwpEnv.listTextColor, CVexoBasicList::kOliveColor,
                                   CVexoBasicList::kSellColor, uwpEnv.listColumnTextColor};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(color(list, row, 10), statusColors[row]) << row;

  // The focus sits on row 2, which the filtered fill no longer has; it must be reset to -1 and not
  // point past the end. The filter value 1 keeps statuses 4 and 0 and drops 5, 6 and 11, still
  // newest first.
  list.m_list._rowFocus = 2;
  list.FillTodayOrders(&orders, 1);
  EXPECT_EQ(list.m_list._rowFocus, -1);
  ASSERT_EQ(list.m_list._numRow, 2);
  EXPECT_EQ(text(list, 0, 9), "N5");
  EXPECT_EQ(text(list, 1, 9), "N1");
}

TEST_F(BasicList, AnIdenticalRefillRewritesNoCellAndAShorterOneFreesTheSurplusCopies) {
  CVexoBasicList& list = make(2);
  std::vector<tagOrderRecord> orders = {order(1, 3, "未成交"), order(2, 3, "未成交"), order(3, 3, "未成交")};
  list.FillTodayOrders(&orders, 0);
  // The marker is written straight into the cells, behind the back of the stored record copies. An
  // identical refill finds its records unchanged and leaves the marker; a rewritten row would lose
  // it.
  for (int row = 0; row < 3; ++row) list.m_list.SetItemText(row, 10, u"marked");
  list.FillTodayOrders(&orders, 0);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(text(list, row, 10), "marked") << row;

  orders[2].filled = 300;  // the newest changes: only its row is written again
  list.FillTodayOrders(&orders, 0);
  // Index 2 of the vector is row 0 on the grid. Its marker is gone because the changed record
  // rewrote the row, while row 1 keeps its own.
  EXPECT_EQ(text(list, 0, 6), "300");
  EXPECT_EQ(text(list, 0, 10), "未成交");
  EXPECT_EQ(text(list, 1, 10), "marked");

  orders.resize(1);  // the two surplus pool copies are released (a leak would fail under ASan)
  list.FillTodayOrders(&orders, 0);
  ASSERT_EQ(list.m_list._numRow, 1);
  EXPECT_EQ(text(list, 0, 9), "N1");
  // The item data points to the list's own copy of the record. Row 0 held id 3 before, so the
  // whole-record comparison shows that the copy was replaced along with the texts.
  const auto* kept = reinterpret_cast<const tagOrderRecord*>(list.m_list.GetItemData(0));
  EXPECT_EQ(std::memcmp(kept, &orders[0], sizeof orders[0]), 0);
}

TEST_F(BasicList, AReusedRowKeepsNoCellOfTheRecordBefore) {
  // Orders: a side other than 1 and 2 writes an empty 操作.
  CVexoBasicList& orders = make(2);
  // The second fill differs from this one in the side alone, so the row is reused and the old 买入
  // would remain if the empty text were not written.
  std::vector<tagOrderRecord> o = {order(1, 3, "x", 1)};
  orders.FillTodayOrders(&o, 0);
  EXPECT_EQ(text(orders, 0, 3), "买入");
  o[0].side = 7;
  orders.FillTodayOrders(&o, 0);
  EXPECT_EQ(text(orders, 0, 3), "");

  // Trades: an order number that is not found (or belongs to another account) is empty.
  CVexoBasicList& trades = make(1);
  // Order 41 exists but belongs to account B002, while the trades are of A001. A match needs both
  // the server id and the account, so trade 40 shows N40 and trade 41 shows nothing.
  const std::vector<tagOrderRecord> known = {order(41, 5, "x", 1, "600000", "B002"), order(40, 5, "x")};
  trades.SetTodayOrders(&known);
  std::vector<tagTradeRecord> t = {trade(40, "T1")};
  trades.FillTodayTrades(&t);
  EXPECT_EQ(row_texts(trades, 0), (Texts{"09:31:05", "000001", "平安银行", "卖出", "300", "12.345", "3703.50", "T1", "N40"}));
  t = {trade(41, "T2")};
  trades.FillTodayTrades(&t);
  EXPECT_EQ(text(trades, 0, 7), "T2");
  EXPECT_EQ(text(trades, 0, 8), "");

  // Statement: an unnamed code, quantity 0 and price 0 write empty cells over a named row.
  CVexoBasicList& statement = make(7);
  statement.ResetQueryColumns(7);
  tagStatementRecord s{};
  s.date = 20150612;
  s.operation = 2;
  s.side = 2;
  s.market = 0;
  vexo::set_text_field(s.code, "600036");
  s.quantity = 500;
  s.price = 35.12;
  s.amount = 17560;
  // Operation 2 with side 2 puts 证券卖出 into both the 操作 and the 摘要 cell, but only the first takes
  // the sell colour.
  statement.FillStatement({s});
  EXPECT_EQ(row_texts(statement, 0),
            (Texts{"2015-06-12", "600036", "招商银行", "证券卖出", "500", "35.120", "17560.00", "证券卖出"}));
  EXPECT_EQ(color(statement, 0, 3), CVexoBasicList::kSellColor);
  EXPECT_EQ(color(statement, 0, 7), uwpEnv.listTextColor);
  s.operation = 2;
  s.side = 0;
  s.quantity = 0;
  s.price = 0;
  // This code is not in the fixture's code list, so both the code and the name cell must be
  // emptied. The date and the amount are unchanged and remain.
  vexo::set_text_field(s.code, "999999");
  statement.FillStatement({s});
  EXPECT_EQ(row_texts(statement, 0), (Texts{"2015-06-12", "", "", "", "", "", "17560.00", ""}));
}

TEST_F(BasicList, PositionsPriceZeroUsesTheReferencePriceAndCostZeroShowsZeroPercent) {
  CVexoBasicList& list = make(0);
  const std::vector<tagPositionRecord> positions = {position("600000", 1000, 0, 9000),
                                                    position("600036", 200, 30.0, 7200),
                                                    position("600036", 100, 0, 0)};
  list.FillPositions(&positions);
  ASSERT_EQ(list.m_list._numRow, 3);
  // With a latest price of 0 the previous close 10.230 steps in: 1000 x 10.230 = 10230.00, less
  // the cost of 9000 is 1230.00, and 1230 / 9000 is 13.67%.
  EXPECT_EQ(row_texts(list, 0),
            (Texts{"600000", "浦发银行", "1000", "100", "9.000", "10.230", "10230.00", "1230.00", "13.67%"}));
  EXPECT_EQ(color(list, 0, 8), CVexoBasicList::kBuyColor);
  // The record has its own price here: 200 x 30 = 6000.00, less 7200 is -1200.00, or -16.67% of
  // the cost.
  EXPECT_EQ(row_texts(list, 1), (Texts{"600036", "招商银行", "200", "100", "36.000", "30.000", "6000.00", "-1200.00", "-16.67%"}));
  EXPECT_EQ(color(list, 1, 8), CVexoBasicList::kSellColor);
  // At a total cost of 0 the whole value, 100 x 35.12 = 3512.00, counts as profit; the percentage
  // has no base to divide by and is shown as 0.00%.
  EXPECT_EQ(row_texts(list, 2), (Texts{"600036", "招商银行", "100", "100", "0.000", "35.120", "3512.00", "3512.00", "0.00%"}));
  // The shown price is not stored in the row's copy.
  EXPECT_EQ(+reinterpret_cast<const tagPositionRecord*>(list.m_list.GetItemData(0))->latest_price, 0.0);
}

TEST_F(BasicList, QueryOrdersAndTrades) {
  CVexoBasicList& list = make(5);
  tagQueryOrderRecord q{};
  q.date = 20150615;
  q.time = 143001;
  q.market = 1;
  vexo::set_text_field(q.code, "000001");
  q.side = 1;
  q.quantity = 400;
  q.price = 11.05;
  q.filled = 0;
  q.average_price = 0;
  q.status = 6;
  // Both variants keep the same code and date: one has 100 filled to turn status 6 into 部成已撤, the
  // other has status 11, which has no name.
  tagQueryOrderRecord partly = q;
  partly.filled = 100;
  partly.average_price = 11;
  tagQueryOrderRecord blank = q;
  blank.status = 11;
  // Unlike today's orders, the query rows stay in the order of the vector.
  list.FillHistoryOrders({q, partly, blank});
  EXPECT_EQ(row_texts(list, 0), (Texts{"2015-06-15", "14:30:01", "000001", "平安银行", "买入", "11.050", "400", "0",
                                       "0.000", "0.00", "已撤单"}));
  EXPECT_EQ(text(list, 1, 10), "部成已撤");
  EXPECT_EQ(text(list, 2, 10), "");

  // Changing the columns also empties the grid, so no row of the old kind is read under the new
  // headers.
  list.ResetQueryColumns(4);
  EXPECT_EQ(list.m_list._numRow, 0);
  const std::vector<tagOrderRecord> known = {order(40, 5, "x")};
  // The orders are handed over before the fill, which looks up the 委托编号 of the trade in them.
  list.SetTodayOrders(&known);
  // A trade record built here has a time but no date; the date expected in the row is the
  // fixture's last trade date.
  list.FillTodayTradeQuery({trade(40, "T9")});
  EXPECT_EQ(row_texts(list, 0), (Texts{"2015-06-15", "09:31:05", "000001", "平安银行", "卖出", "300", "12.345",
                                       "3703.50", "T9", "N40"}));

  list.ResetQueryColumns(6);
  tagQueryTradeRecord h{};
  h.date = 20150610;
  h.time = 100000;
  h.market = 0;
  vexo::set_text_field(h.code, "600000");
  h.side = 2;
  h.quantity = 100;
  h.price = 10.5;
  // The record's amount differs on purpose from quantity times price, 100 x 10.5 = 1050.00. Both
  // have a column, and the unequal fees behind them would likewise reveal swapped cells.
  h.amount = 1049.5;
  h.commission = 0.5;
  h.stamp_duty = 1.05;
  h.transfer_fee = 0.02;
  list.FillHistoryTrades({h});
  EXPECT_EQ(row_texts(list, 0), (Texts{"2015-06-10", "10:00:00", "600000", "浦发银行", "卖出", "100", "10.500",
                                       "1050.00", "1049.50", "0.50", "1.05", "0.02"}));
}

TEST_F(BasicList, ADoubleClickedPositionReachesTheFrameAsACopyThatOutlivesARefill) {
  CVexoBasicList& list = make(0);
  const std::vector<tagPositionRecord> positions = {position("600000", 1000, 10.5, 9000),
                                                    position("600036", 200, 30.0, 7200)};
  list.FillPositions(&positions);
  // The double click acts on the focused row, so the focus is set by hand before the message is
  // sent; row 1 makes sure it is not simply the first record that is copied.
  list.m_list._rowFocus = 1;
  block_size() = sizeof(tagPositionRecord);
  SendMessageW(list.m_hWnd, WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(list.m_list.m_hWnd), 0);
  // The refill with null empties the list while the copy is still in the queue. The bytes checked
  // below can match only if the posted block is separate from the row's own.
  list.FillPositions(nullptr);  // emptied before the posts arrive
  EXPECT_EQ(list.m_list._numRow, 0);
  vexo::testing::run_until_idle();
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0].kind, 0);
  EXPECT_EQ(posted()[0].bytes, std::string(reinterpret_cast<const char*>(&positions[1]), sizeof positions[1]));

  // A query page has no copy to send: after its double click the count is still the one from the
  // position.
  CVexoBasicList& query = make(5);
  query.FillHistoryOrders({tagQueryOrderRecord{}});
  query.m_list._rowFocus = 0;
  SendMessageW(query.m_hWnd, WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(query.m_list.m_hWnd), 0);
  vexo::testing::run_until_idle();
  EXPECT_EQ(posted().size(), 1u);
}

// The copy travels by two posts, from the list to its view and from the view to the frame. Whoever
// fails to post still owns the block and must release it, which the pool's count of blocks shows.
TEST_F(BasicList, AHopWhosePostFailsReleasesTheCopy) {
  CVexoBasicList& list = make(2);
  const std::vector<tagOrderRecord> orders = {order(1, 3, "x")};
  list.FillTodayOrders(&orders, 0);
  list.m_list._rowFocus = 0;
  // A window that was created and destroyed leaves a handle that posts fail on.
  HWND gone = CreateWindowExW(0, u"BasicListFrame", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // Counted after the fill, so the copies held by the rows are part of the baseline.
  const int64_t before = vexo_memory_blocks_in_use();
  views_.back()->m_hNotifyWnd = gone;  // the view's post fails
  SendMessageW(list.m_hWnd, WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(list.m_list.m_hWnd), 0);
  vexo::testing::run_until_idle();
  EXPECT_EQ(vexo_memory_blocks_in_use(), before);
  // Here the first hop fails inside SendMessageW itself, so the count is right without running the
  // queue.
  list.m_hHostWnd = gone;  // the list's own post fails
  SendMessageW(list.m_hWnd, WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(list.m_list.m_hWnd), 0);
  EXPECT_EQ(vexo_memory_blocks_in_use(), before);
  EXPECT_TRUE(posted().empty());
}

TEST_F(BasicList, TheSelectedRowsDataOnlyForAVisibleListAndARealRow) {
  CVexoBasicList& list = make(1);
  const std::vector<tagTradeRecord> trades = {trade(1, "T1")};
  list.FillTodayTrades(&trades);
  // No row has been focused yet, which gives 0 just as a row past the end does below.
  EXPECT_EQ(list.GetSelectedItemData(), 0);
  list.m_list._rowFocus = 0;
  EXPECT_EQ(list.GetSelectedItemData(), list.m_list.GetItemData(0));
  EXPECT_NE(list.GetSelectedItemData(), 0);
  list.m_list._rowFocus = 1;
  EXPECT_EQ(list.GetSelectedItemData(), 0);
  // The focus goes back to a real row, so that hiding the window is the sole cause of the last 0.
  list.m_list._rowFocus = 0;
  ShowWindow(list.m_hWnd, SW_HIDE);
  EXPECT_EQ(list.GetSelectedItemData(), 0);
}

}  // namespace
