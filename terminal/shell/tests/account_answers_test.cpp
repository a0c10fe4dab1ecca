// The account answers of the main frame: account information and its two lines, money and
// positions, settlement, history queries, notices, order answers, the code rules and the top
// panel; answers whose lengths run past their body change nothing.
#include "terminal/shell/tests/frame_fixture.h"

namespace frame_test {
namespace {

class AccountAnswers : public FrameTest {};

// Kind 4 takes warn_line and loss_line as they come, while kinds 0 and 3 divide them by 1000: 130
// becomes 0.13 and 100 becomes 0.1.
TEST_F(AccountAnswers, RiskKindGivesTheLinesInWholeUnitsOrThousandths) {
  struct Case {
    uint8_t kind;
    int32_t warn, loss;
    double warn_line, loss_line;
  } cases[] = {{4, 13, 10, 13.0, 10.0}, {0, 130, 100, 0.13, 0.1}, {3, 130, 100, 0.13, 0.1}};
  for (const Case& c : cases) {
    tagAccountInfo info = account(c.kind);
    info.warn_line = c.warn;
    info.loss_line = c.loss;
    deliver(kCmdAccountInfo, account_answer(info));
    EXPECT_DOUBLE_EQ(frame->m_warnLine, c.warn_line) << int(c.kind);
    EXPECT_DOUBLE_EQ(frame->m_lossLine, c.loss_line) << int(c.kind);
  }
  EXPECT_EQ(elements.texts["btn_mainframe_title_hello_world"], "您好：张三");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().command, kCmdProductInfo);
  // The body opens with the product code and its terminating zero, so four bytes are compared
  // through an explicit length; a plain literal would stop at the zero.
  EXPECT_EQ(sent.back().body.substr(0, 4), std::string("P01\0", 4));
}

// Money changes are ordered by date first and sequence second. The account answer sets the mark at
// 20240102/7, and the rows run in order on one frame, so each expected amount includes what
// earlier rows left behind.
TEST_F(AccountAnswers, ReservedMoneyNoticeOnlyWhenLaterThanTheLastMoneyChange) {
  tagAccountInfo info = account();
  info.money_date = 20240102;
  info.money_sequence = 7;
  deliver(kCmdAccountInfo, account_answer(info));
  struct Case {
    int32_t date, sequence, action;
    uint32_t amount;
    double reserved;
  } cases[] = {{20240102, 6, 2, 500, 0},      // same date, lower sequence: ignored
               {20240101, 99, 2, 500, 0},     // older date: ignored
               {20240102, 8, 2, 800, 800},    // later sequence: taken
               {20240103, 1, 3, 0, 0}};       // later date, action 3: cleared
  for (const Case& c : cases) {
    // A notice is a kind byte, a four-byte record length at 1 and the record from 5; the sequence
    // at 64 fills the last four of its 68 bytes.
    Body notice(5 + 68);
    notice.put<uint8_t>(0, 9).put<int32_t>(1, 68);
    notice.put<int32_t>(5 + 52, c.action).put<uint32_t>(5 + 56, c.amount).put<int32_t>(5 + 60, c.date).put<int32_t>(5 + 64, c.sequence);
    deliver(kCmdAccountNotice, notice.bytes());
    EXPECT_DOUBLE_EQ(frame->m_reservedMoney, c.reserved) << c.date << "/" << c.sequence;
  }
}

TEST_F(AccountAnswers, MoneyAnswerBuildsPositionsAndAsksForSettlementOnce) {
  deliver(kCmdAccountInfo, account_answer(account()));
  // Applying the account record already sent requests; dropping them lets the count below cover
  // only what the money answer causes.
  sent.clear();
  deliver(kCmdMoney, money_answer(120000, 100000, {{0, "600000", 1000, 10.0}, {1, "000001", 200, 12.5}}));
  ASSERT_EQ(frame->m_positions.size(), 2u);
  EXPECT_EQ(+frame->m_positions[0].quantity, 1000);
  EXPECT_DOUBLE_EQ(+frame->m_positions[0].total_cost, 10000.0);
  EXPECT_DOUBLE_EQ(frame->m_cash, 100000.0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(+sent[0].command, kCmdSettlement);
  EXPECT_EQ(sent[0].body.size(), 26u);
  // The positions' instruments are subscribed for the frame.
  // once as new positions, once more in the batch of all positions.
  const auto items = tick_items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_STREQ(items[0].code, "600000");
  EXPECT_EQ(+items[0].hwnd, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)));

  // A second list with one position sold and one grown: changes applied, no second request.
  deliver(kCmdMoney, money_answer(120000, 100000, {{0, "600000", 1500, 10.0}}));
  // The list is the complete holding: 000001 is missing from it and therefore goes, and 600000
  // takes the new quantity 1500 instead of adding it to 1000.
  ASSERT_EQ(frame->m_positions.size(), 1u);
  EXPECT_EQ(+frame->m_positions[0].quantity, 1500);
  EXPECT_EQ(sent.size(), 1u);
}

// The broken answers carry values that differ from the stored ones (600036, cash 1, an empty
// account), so anything applied before its length check would show in the comparisons at the end.
TEST_F(AccountAnswers, LengthsPastTheBodyDropTheAnswerAndKeepTheRecords) {
  deliver(kCmdAccountInfo, account_answer(account()));
  deliver(kCmdMoney, money_answer(120000, 100000, {{0, "600000", 1000, 10.0}}));
  const auto before = frame->m_positions;
  std::string lying = money_answer(1, 1, {{0, "600036", 5, 1.0}});
  Body money_length(4);
  money_length.put<int32_t>(0, 1 << 20);
  lying.replace(30, 4, money_length.bytes());                 // money record longer than the body
  deliver(kCmdMoney, lying);
  std::string lying_positions = money_answer(1, 1, {{0, "600036", 5, 1.0}});
  Body position_length(4);
  position_length.put<int32_t>(0, 4300);
  // Here the outer length remains true and the inner one, 50 bytes into the record, claims 4300
  // bytes, so a check of the outer length alone would let it through.
  lying_positions.replace(34 + 50, 4, position_length.bytes());  // entries longer than the record
  deliver(kCmdMoney, lying_positions);
  deliver(kCmdAccountInfo, std::string(100, '\0'));            // account record cut short
  Body query(26);
  // The result at 0 and the kind at 17 are valid; 82 * 3 announces 246 bytes of rows behind a
  // 26-byte header, where the body already ends.
  query.put<int32_t>(0, 0).put<int32_t>(17, 0).put<int32_t>(22, 82 * 3);  // three rows claimed, none sent
  deliver(kCmdQuery, query.bytes());
  ASSERT_EQ(frame->m_positions.size(), before.size());
  EXPECT_EQ(std::memcmp(frame->m_positions.data(), before.data(), sizeof(tagPositionRecord)), 0);
  EXPECT_DOUBLE_EQ(frame->m_cash, 100000.0);
  EXPECT_EQ(vexo::text_field(frame->m_accountInfo.account_id), "A001");
  EXPECT_TRUE(frame->m_historyOrders.empty());
}

// Settlement adds both quantities of a record to the position and to its frozen part: 1000 + 100 +
// 50 gives 1150 held, 150 of them frozen. A record whose instrument has no position becomes one,
// 300 held and 300 frozen.
TEST_F(AccountAnswers, SettlementOfAnInstrumentNotHeldAppendsAnUnsellablePosition) {
  deliver(kCmdAccountInfo, account_answer(account()));
  deliver(kCmdMoney, money_answer(120000, 100000, {{0, "600000", 1000, 10.0}}));
  // Takes away the subscriptions the money answer queued, so the item counted at the end belongs
  // to the settlement alone.
  drain_queues();
  tagSettlementRecord held{}, fresh{};
  held.market = 0;
  vexo::set_text_field(held.code, "600000");
  held.first_quantity = 100;
  held.second_quantity = 50;
  held.frozen_amount = 10.5;
  fresh.market = 0;
  vexo::set_text_field(fresh.code, "600036");
  fresh.first_quantity = 300;
  fresh.frozen_amount = 2;
  Body body(34 + 2 * sizeof(tagSettlementRecord));
  body.put<int32_t>(0, 0).text(17, "A001").put<int32_t>(30, 2 * sizeof(tagSettlementRecord));
  body.put(34, held).put(34 + sizeof(held), fresh);
  deliver(kCmdSettlement, body.bytes());
  ASSERT_EQ(frame->m_positions.size(), 2u);
  EXPECT_EQ(+frame->m_positions[0].quantity, 1150);
  EXPECT_EQ(+frame->m_positions[0].frozen, 150);
  EXPECT_EQ(vexo::text_field(frame->m_positions[1].code), "600036");
  EXPECT_EQ(+frame->m_positions[1].quantity, 300);
  EXPECT_EQ(+frame->m_positions[1].frozen, 300);  // nothing of it can be sold
  // The frozen amounts of both records add up, 10.5 + 2, whether or not the instrument was held.
  EXPECT_DOUBLE_EQ(frame->m_frozenBase, 12.5);
  const auto items = tick_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].code, "600036");
}

// A refused sell is matched to its order through the local reference, 93000123. The order's
// quantity is released from the position, 400 - 400 = 0, and the order leaves today's list.
TEST_F(AccountAnswers, RejectedSellFreesItsSharesAndLeavesTodaysOrders) {
  deliver(kCmdAccountInfo, account_answer(account()));
  deliver(kCmdMoney, money_answer(120000, 100000, {{0, "600000", 1000, 10.0}}));
  frame->m_positions[0].frozen = 400;
  tagOrderRecord order{};
  order.market = 0;
  vexo::set_text_field(order.code, "600000");
  order.side = 2;
  order.quantity = 400;
  order.local_ref = 93000123;
  frame->m_todayOrders.push_back(order);
  // Cut short before its detail number, and a cancel answer without a whole status: dropped,
  // nothing prompted, the order and its frozen shares kept.
  deliver(kCmdOrder, Body(19).put<int32_t>(0, 95).put<int32_t>(4, 93000123).bytes());
  deliver(kCmdCancel, std::string(2, '\x07'));
  EXPECT_EQ(+frame->m_positions[0].frozen, 400);
  ASSERT_EQ(frame->m_todayOrders.size(), 1u);
  EXPECT_TRUE(prompts.empty());
  // The detail number occupies bytes 34 to 37, so 38 bytes is the least that carries it in full.
  deliver(kCmdOrder, Body(38).put<int32_t>(0, 95).put<int32_t>(4, 93000123).put<int32_t>(34, 17).bytes());
  EXPECT_EQ(+frame->m_positions[0].frozen, 0);
  EXPECT_TRUE(frame->m_todayOrders.empty());
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].substr(prompts[0].size() - 2), "17");  // the detail number follows the text
}

TEST_F(AccountAnswers, HistoryOrdersWhileTradesAreShownAreStoredWithoutARefill) {
  tagQueryOrderRecord row{};
  row.date = 20240102;
  row.quantity = 100;
  Body body(26 + 2 * sizeof(row));
  body.put<int32_t>(0, 0).put<int32_t>(17, 0).put<int32_t>(22, 2 * sizeof(row)).put(26, row).put(26 + sizeof(row), row);
  // The list on show decides about the refill only; the rows go into m_historyOrders in both
  // cases.
  panels.query_kind = kListHistoryTrades;
  deliver(kCmdQuery, body.bytes());
  EXPECT_EQ(frame->m_historyOrders.size(), 2u);
  EXPECT_EQ(panels.refills[kListHistoryOrders], 0);
  panels.query_kind = kListHistoryOrders;
  deliver(kCmdQuery, body.bytes());
  EXPECT_EQ(panels.refills[kListHistoryOrders], 1);
}

TEST_F(AccountAnswers, CodeRulesSplitAtEveryComma) {
  struct Case {
    const char* rules;
    std::vector<std::u16string> patterns;
  } cases[] = {{"600*,000001", {u"600*", u"000001"}},
               {"300*", {u"300*"}},                     // no comma at all
               {"600*,,300*", {u"600*", u"300*"}},      // an empty field does not end the list
               {",688*", {u"688*"}},
               {"", {}}};
  for (const Case& c : cases) {
    // One frame parses every row, so each call has to replace the earlier patterns; the last row,
    // an empty text, must leave none.
    frame->ParseCodeRules(c.rules);
    EXPECT_EQ(frame->m_bannedCodePatterns, c.patterns) << c.rules;
  }
  // The product answer feeds them.
  tagProductInfo product{};
  vexo::set_text_field(product.product_code, "P01");
  vexo::set_text_field(product.code_rules, "900*,,200*");
  deliver(kCmdProductInfo, Body(4 + sizeof(product)).put<int32_t>(0, 0).put(4, product).bytes());
  EXPECT_EQ(frame->m_bannedCodePatterns, (std::vector<std::u16string>{u"900*", u"200*"}));
}

TEST_F(AccountAnswers, TopPanelTextsAndStyle) {
  tagAccountInfo info = account(3);
  // Limits are divided by 100 and shown with one decimal: 3000 as 30.0, 10000 as 100.0.
  info.stock_limit[0] = 3000;
  info.stock_limit[1] = 2000;
  info.stock_limit[2] = 1000;
  info.total_limit[0] = 10000;
  info.total_limit[1] = 8000;
  info.total_limit[2] = 5000;
  info.risk_a = 95000;
  info.reserved_money = 250;
  deliver(kCmdAccountInfo, account_answer(info));
  deliver(kCmdMoney, money_answer(100000, 100000, {}));
  EXPECT_EQ(elements.texts["static_mainframe_top_panel_total_assets_num"], "100000.00");
  // Reserved money is taken off the available sum, 100000 - 250 = 99750, and shown as frozen,
  // while the total assets keep it.
  EXPECT_EQ(elements.texts["static_mainframe_top_panel_available_money_num"], "99750.00");
  EXPECT_EQ(elements.texts["static_mainframe_top_panel_forzen_money_num"], "250.00");
  EXPECT_EQ(elements.texts["static_mainframe_top_panel_hedging_profit_loss_num"], "95000");
  EXPECT_EQ(elements.texts["static_mainframe_top_panel_precent_num"], "30.0/20.0/10.0");
  EXPECT_EQ(elements.texts["static_mainframe_top_panel_total_precent_num"], "100.0/80.0/50.0");
  EXPECT_EQ(elements.texts["static_mainframe_top_panel_endtime_num"], "2099-12-31");
  // Risk kind 3: (100,000 - 95,000) / 100,000 = 0.05, at or below the loss line 0.1.
  EXPECT_DOUBLE_EQ(frame->m_riskRatio, 0.05);
  EXPECT_EQ(elements.styles["layout_mainframe_top_panel_back"], "mainframe_top_area_loss_style");
  EXPECT_EQ(elements.styles["static_mainframe_top_panel_vert_sep_line_4"], "mainframe_top_panel_vert_sep_line_loss_style");
}

// The selector picks the text within a kind and lies at a different offset for each kind, counted
// from byte 5 where the record begins: for kind 16 it is read at 5 + 47 = 52.
TEST_F(AccountAnswers, NoticesThatEndTheConnection) {
  struct Case {
    uint8_t kind;
    size_t selector_at;
    int32_t selector;
    const char* prompt;
  } cases[] = {{16, 47, 0, "提取保证金成功,请重新登录!"}, {16, 47, 1, "提取盈余成功,请重新登录!"},
               {17, 0, 0, "扣除利息成功,请重新登录!"},   {20, 40, 0, "账号已到期"},
               {20, 40, 2, "账号已到期,请重新登录"}};
  for (const Case& c : cases) {
    // Prompts and texts are emptied for each row; otherwise prompts would pile up and the status
    // text left by the previous row could pass the check for this one.
    prompts.clear();
    elements.texts.clear();
    Body notice(5 + 60);
    notice.put<uint8_t>(0, c.kind).put<int32_t>(1, 60).put<int32_t>(5 + c.selector_at, c.selector);
    deliver(kCmdAccountNotice, notice.bytes());
    ASSERT_EQ(prompts.size(), 1u) << int(c.kind);
    EXPECT_EQ(prompts[0], c.prompt);
    EXPECT_EQ(elements.texts["btn_mainframe_status_bar_network_status"], "连接断开");
  }
}

}  // namespace
}  // namespace frame_test
