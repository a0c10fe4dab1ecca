// The trading rules of the order check, one table over every rule and its edges, and the
// forbidden-code matcher they use.
#include <functional>

#include "terminal/panels/tests/order_fixture.h"
#include "terminal/shell/code_pattern.h"

namespace order_test {
namespace {

// Checks that an order ticket gets the right refusal text, or an empty one when it may be sent.
// For each table row the fixture is reset, the instrument is selected, the row's setup changes
// account, agent, positions or quotes, and the ticket is then checked. Setup has to follow the
// selection because some rows edit the selected instrument or use its list index. A second test
// sends typed price and quantity texts through the parsers into the same check, and the last one
// tries the code matcher alone, without the fixture.
struct Rule {
  const char* name;
  std::function<void(CMainFrame&)> setup;
  OrderTicket ticket;
  const char* expected;  // "" = passes
};

// Side 1 is a buy. Ticket prices are in thousandths, so 10000 means 10.000. The market defaults to
// 0; the 300001 row passes 1.
OrderTicket buy(const char* code, int32_t price, int32_t quantity, int32_t market = 0) {
  return ticket(market, code, 1, price, quantity);
}
// Side 2 is a sell, here fixed to market 0, the same market in which hold() places its position.
OrderTicket sell(const char* code, int32_t price, int32_t quantity) { return ticket(0, code, 2, price, quantity); }

// Rows that need no preparation still need a callable, because the loop calls setup
// unconditionally and an empty std::function would throw.
void nothing(CMainFrame&) {}
// A restriction is the character '1', not the number 1, at the category's index. The rows use 0
// for ST, 1 for bonds, 2 for funds, 3 for stocks without a price limit and 4 for stocks that
// touched limit-down today.
void restrict_account(CMainFrame& f, int category) { f.m_accountInfo.restrictions[category] = '1'; }
// Uses the same indexes as the account's flags. A flag on either side is enough to refuse, as the
// two bond rows show.
void restrict_agent(CMainFrame& f, int category) { f.m_agentInfo.restrictions[category] = '1'; }
// Frozen shares cannot be sold: with 1000 held and 900 frozen, 100 are left, so a sale of 200 is
// refused.
void hold(CMainFrame& f, int32_t quantity, int32_t frozen) { f.m_positions.push_back(position(0, "600000", quantity, frozen, 10)); }
// Dates are numbers of the form yyyymmdd. An end date of 20261219, which is no trading day, blocks
// buying once 20261218 has become the last trade date, but not before.
void last_trade(int32_t date) { _dataQuote->SetLastTradeDate(0, static_cast<uint32_t>(date)); }

TEST_F(OrderTest, EveryRuleRefusesWithItsTextAndPassesAtItsEdge) {
  // The first broken rule decides the text: quantity 0 at a price of 99.000 reports the quantity,
  // not the price limit. Most buys use 600000 with limits of 9.000 and 11.000. For the money rows,
  // 100 shares at 10.00 cost 1000 plus 5.00 commission plus 0.06 transfer fee, so 1005.06 is
  // enough and 1005 is not. Selling 150 of 250 fails on the lot size, while selling 150 of 150
  // fails because the odd 50 must go on their own.
  const Rule rules[] = {
      {"quantity 0 before any price test", nothing, buy("600000", 99000, 0), "委托失败：下单数量必须大于0"},
      {"negative quantity", nothing, sell("600000", 10000, -100), "委托失败：下单数量必须大于0"},
      {"sell at price 0", [](CMainFrame& f) { hold(f, 1000, 0); }, sell("600000", 0, 100), "委托失败：委托价格必须大于0"},
      {"negative price", nothing, buy("600000", -10000, 100), "委托失败：委托价格必须大于0"},
      {"exactly limit-up", nothing, buy("600000", 11000, 100), ""},
      {"above limit-up", nothing, buy("600000", 11001, 100), "委托失败：委托价格不能高于涨停价"},
      {"exactly limit-down", nothing, buy("600000", 9000, 100), ""},
      {"below limit-down", nothing, buy("600000", 8999, 100), "委托失败：委托价格不能低于跌停价"},
      {"1000000 shares", [](CMainFrame& f) { f.m_availableFunds = f.m_totalAssets = 2e7; }, buy("600000", 10000, 1000000), ""},
      {"1000001 shares", [](CMainFrame& f) { f.m_availableFunds = f.m_totalAssets = 2e7; }, buy("600000", 10000, 1000001),
       "委托失败：单笔委托数量不能超过1000000股"},
      {"end date is the last trade date", [](CMainFrame& f) { f.m_accountInfo.end_date = 20261217; },
       buy("600000", 10000, 100), "委托失败：账户已到期，不能买入"},
      {"end date a later trading day", [](CMainFrame& f) { f.m_accountInfo.end_date = 20261218; }, buy("600000", 10000, 100), ""},
      {"end date absent, day before it traded",
       [](CMainFrame& f) { f.m_accountInfo.end_date = 20261219; last_trade(20261218); }, buy("600000", 10000, 100),
       "委托失败：账户已到期，不能买入"},
      {"end date absent, day before it not yet traded", [](CMainFrame& f) { f.m_accountInfo.end_date = 20261219; },
       buy("600000", 10000, 100), ""},
      {"end date outside the calendar", [](CMainFrame& f) { f.m_accountInfo.end_date = 20260101; last_trade(20261221); },
       buy("600000", 10000, 100), ""},
      {"warning line reached, check on",
       [](CMainFrame& f) { f.m_accountInfo.warn_check = 1; f.m_warnLine = 0.5; f.m_riskRatio = 0.5; },
       buy("600000", 10000, 100), "委托失败：帐号处于警戒状态，禁止买入"},
      {"warning line reached, check off", [](CMainFrame& f) { f.m_warnLine = 0.5; f.m_riskRatio = 0.5; },
       buy("600000", 10000, 100), ""},
      {"loss line reached", [](CMainFrame& f) { f.m_lossLine = 0.5; f.m_riskRatio = 0.5; }, buy("600000", 10000, 100),
       "委托失败：帐号处于平仓状态，禁止买入"},
      {"loss line reached, sell", [](CMainFrame& f) { f.m_lossLine = 0.5; f.m_riskRatio = 0.5; hold(f, 100, 0); },
       sell("600000", 10000, 100), ""},
      {"bond restricted by the account", [](CMainFrame& f) { restrict_account(f, 1); }, buy("010107", 10000, 100),
       "委托失败：债券不可交易"},
      {"bond restricted by the agent", [](CMainFrame& f) { restrict_agent(f, 1); }, buy("010107", 10000, 100),
       "委托失败：债券不可交易"},
      {"fund restricted by the agent", [](CMainFrame& f) { restrict_agent(f, 2); }, buy("510050", 3000, 100),
       "委托失败：基金不可交易"},
      {"fund allowed", nothing, buy("510050", 3000, 100), ""},
      {"ST restricted", [](CMainFrame& f) { restrict_account(f, 0); }, buy("600880", 5000, 100),
       "委托失败：ST股票不可交易"},
      {"lower-case st is not ST", [](CMainFrame& f) { restrict_account(f, 0); }, buy("600881", 2000, 100), ""},
      {"no price limit restricted",
       [](CMainFrame& f) { f.m_orderInstrument.up_limit = 0; f.m_orderInstrument.down_limit = 0; restrict_agent(f, 3); },
       buy("600000", 99000, 100), "委托失败：没有涨跌幅限制股票不可交易"},
      {"limit-down touched, restricted",
       [](CMainFrame& f) {
         tagMARKETDATABase snapshot{};
         // Snapshot prices are in hundredths, ticket prices in thousandths: 900 is 9.00 and equals
         // the limit-down of 9000, so the stock counts as having touched it.
         snapshot.low = 900;
         _dataQuote->SetMarketSnapShotByIndex(0, f.m_orderInstrument.list_index, snapshot);
         restrict_account(f, 4);
       },
       buy("600000", 10000, 100), "委托失败：当日跌停过的股票不可交易"},
      {"limit-down not touched",
       [](CMainFrame& f) {
         tagMARKETDATABase snapshot{};
         // 9.01 is one hundredth above limit-down, so the same restriction lets the order pass.
         snapshot.low = 901;
         _dataQuote->SetMarketSnapShotByIndex(0, f.m_orderInstrument.list_index, snapshot);
         restrict_account(f, 4);
       },
       buy("600000", 10000, 100), ""},
      {"pattern 300*", [](CMainFrame& f) { f.ParseCodeRules("688*,300*"); }, buy("300001", 20000, 100, 1),
       "委托失败：该股票不可交易"},
      {"pattern 60*8*", [](CMainFrame& f) { f.ParseCodeRules("60*8*"); }, buy("600808", 4000, 100),
       "委托失败：该股票不可交易"},
      {"pattern 60*8* misses", [](CMainFrame& f) { f.ParseCodeRules("60*8*"); }, buy("600000", 10000, 100), ""},
      {"regular-expression characters stand for themselves",
       [](CMainFrame& f) { f.ParseCodeRules("6.0000,60000[0-9],(6*"); }, buy("600000", 10000, 100), ""},
      {"a pattern longer than 14 bytes is matched whole",
       [](CMainFrame& f) { f.ParseCodeRules("600000*********************"); }, buy("600000", 10000, 100),
       "委托失败：该股票不可交易"},
      {"agent stopped buying", [](CMainFrame& f) { f.m_agentInfo.buy_stopped = 1; }, buy("600000", 10000, 100),
       "委托失败：该代理商停止买入"},
      {"agent stopped, sell", [](CMainFrame& f) { f.m_agentInfo.buy_stopped = 1; hold(f, 100, 0); },
       sell("600000", 10000, 100), ""},
      {"buy 150", nothing, buy("600000", 10000, 150), "委托失败：委托买入数量必须是100的整数倍"},
      {"more than the money buys", [](CMainFrame& f) { f.m_availableFunds = 1005; }, buy("600000", 10000, 100),
       "委托失败：买入数量不能大于可买股数"},
      {"money enough, fees included", [](CMainFrame& f) { f.m_availableFunds = 1005.06; }, buy("600000", 10000, 100), ""},
      {"beyond the single ratio", [](CMainFrame& f) { f.m_accountInfo.stock_limit[0] = 1; }, buy("600000", 10000, 1000),
       "委托失败：超过最大单票比例"},
      {"sell 300 of 250", [](CMainFrame& f) { hold(f, 250, 0); }, sell("600000", 10000, 300), "委托失败：仓位不足"},
      {"sell beyond the unfrozen part", [](CMainFrame& f) { hold(f, 1000, 900); }, sell("600000", 10000, 200),
       "委托失败：仓位不足"},
      {"sell without a position", nothing, sell("600000", 10000, 100), "委托失败：仓位不足"},
      {"sell 200 of 250", [](CMainFrame& f) { hold(f, 250, 0); }, sell("600000", 10000, 200), ""},
      {"sell 150 of 250", [](CMainFrame& f) { hold(f, 250, 0); }, sell("600000", 10000, 150),
       "委托失败：卖出数量必须是100的整数倍"},
      {"sell 150 of 150", [](CMainFrame& f) { hold(f, 150, 0); }, sell("600000", 10000, 150),
       "委托失败：零头股必须单独卖出"},
      {"sell 50 of 50", [](CMainFrame& f) { hold(f, 50, 0); }, sell("600000", 10000, 50), ""},
      {"sell 50 of 50, another sell open",
       [](CMainFrame& f) { hold(f, 50, 0); f.m_todayOrders.push_back(order(0, "600000", 2, 100, 10, 3)); },
       sell("600000", 10000, 50), "委托失败：零头股必须在该股票所有的卖出委托结束之后卖出"},
      {"sell 50 of 50, other sells finished, a buy open",
       [](CMainFrame& f) {
         hold(f, 50, 0);
         // One sell order for each status that counts as finished. Status 3, used in the row
         // above, counts as open and would block the odd lot.
         for (int32_t status : {5, 6, 8, 9, 10, 12}) f.m_todayOrders.push_back(order(0, "600000", 2, 100, 10, status));
         // Still open, but a buy, so it must not hold back the odd lot.
         f.m_todayOrders.push_back(order(0, "600000", 1, 100, 10, 3));
         // An open sell of the same code in the other market; it must not count either, so the
         // rule has to compare market as well as code.
         f.m_todayOrders.push_back(order(1, "600000", 2, 100, 10, 3));
       },
       sell("600000", 10000, 50), ""},
  };
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.name);
    // Rows change funds, restrictions, stop flags and the last trade date. Without the reset, a
    // restriction from one row would refuse the orders of the next.
    reset();
    // Must come before setup, which may overwrite the limits of the selected instrument or store a
    // snapshot under its list index.
    select(rule.ticket.market, rule.ticket.code);
    rule.setup(*frame);
    EXPECT_EQ(check(rule.ticket), rule.expected);
  }
}

TEST_F(OrderTest, SpinTextsAreReadWithinBoundsAndRefusedByTheRules) {
  struct Case {
    const char16_t* price;
    const char16_t* quantity;
    // The price in thousandths, rounded: 10.0004 gives 10000 and 10.0005 gives 10001. 2147483.647
    // is exactly the largest 32-bit value, while 2147484 would exceed it and becomes 0, as do
    // text, nan and 1e400, so the check reports a price that is not above 0.
    int32_t price_value;
    // Unlike the price, a quantity out of range is held at the nearest 32-bit limit, so a huge
    // number is refused as too large and not as zero. Reading stops at the first character that is
    // no digit: "100股" gives 100 and "abc" gives 0.
    int32_t quantity_value;
    const char* expected;
  } cases[] = {
      {u"10.00", u"100", 10000, 100, ""},
      {u" 10.0004", u"+100", 10000, 100, ""},
      {u"10.0005", u"100股", 10001, 100, ""},
      {u"10", u"99999999999999999999", 10000, 2147483647, "委托失败：单笔委托数量不能超过1000000股"},
      {u"10", u"abc", 10000, 0, "委托失败：下单数量必须大于0"},
      {u"10", u"", 10000, 0, "委托失败：下单数量必须大于0"},
      {u"10", u"-99999999999", 10000, -2147483647 - 1, "委托失败：下单数量必须大于0"},
      {u"abc", u"100", 0, 100, "委托失败：委托价格必须大于0"},
      {u"2147484", u"100", 0, 100, "委托失败：委托价格必须大于0"},
      {u"2147483.647", u"100", 2147483647, 100, "委托失败：委托价格不能高于涨停价"},
      {u"1e400", u"100", 0, 100, "委托失败：委托价格必须大于0"},
      {u"nan", u"100", 0, 100, "委托失败：委托价格必须大于0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.price) + " / " + utf8(c.quantity));
    const int32_t price = ParseOrderPrice(c.price);
    const int32_t quantity = ParseOrderQuantity(c.quantity);
    EXPECT_EQ(price, c.price_value);
    EXPECT_EQ(quantity, c.quantity_value);
    // The rows only parse and check, leaving the fixture as it was, so no reset is needed between
    // them.
    EXPECT_EQ(check(ticket(0, "600000", 1, price, quantity)), c.expected);
  }
}

TEST(CodePattern, StarIsAnyRunOfDigitsAndEverythingElseItself) {
  struct Case {
    const char* code;
    const char* pattern;
    // The pattern has to cover the whole code: 1300001 fails 300* because of its leading 1, and
    // 30000A because a star takes digits only. A star may also take nothing, so 608 matches 60*8*,
    // while 600808 matches with "0" and "08" in the two places. An empty pattern does not match
    // 600000.
    bool matches;
  } cases[] = {
      {"300001", "300*", true},   {"300", "300*", true},      {"30000A", "300*", false},
      {"600808", "60*8*", true},  {"608", "60*8*", true},     {"600000", "60*8*", false},
      {"600000", "6.0000", false}, {"6.0000", "6.0000", true}, {"600000", "60000[0-9]", false},
      {"600000", "", false},      {"", "*", true},            {"1300001", "300*", false},
      {"300001", "*001", true},   {"600000", "(6*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeMatchesPattern(c.code, c.pattern), c.matches) << c.code << " " << c.pattern;
}

}  // namespace
}  // namespace order_test
