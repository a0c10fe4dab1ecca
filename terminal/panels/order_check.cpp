// The trading rules an order passes before it is confirmed and sent.
#include <cstring>
#include <string_view>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "shared/record_io.h"
#include "terminal/panels/order_desk.h"
#include "terminal/shell/code_pattern.h"
#include "terminal/shell/mainframe.h"

namespace {

// Room of the message buffer of CheckOrder, NUL included.
constexpr size_t kMessageRoom = 50;

// Restriction categories: one character each in the account's and the agent's restriction texts.
enum Category { kCatST = 0, kCatBond = 1, kCatFund = 2, kCatNoLimit = 3, kCatLimitDownToday = 4 };

// Cuts the text to 49 characters plus the NUL and returns 0, CheckOrder's answer for a refusal, so
// a failed rule can return it directly. message must have room for 50 characters.
int32_t refuse(char16_t* message, std::u16string_view text) {
  const size_t n = std::min(text.size(), kMessageRoom - 1);
  std::memcpy(message, text.data(), n * sizeof(char16_t));
  message[n] = 0;
  return 0;
}

// decimals must be 0 to 7, the indexes of kScale; 1234 with 2 decimals gives 12.34.
double price_of(int32_t units, int decimals) {
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  return units / kScale[decimals];
}

// Statuses after which an order no longer sells anything.
bool finished_status(int32_t status) {
  return status == 5 || status == 6 || status == 8 || status == 9 || status == 10 || status == 12;
}

}  // namespace

// Tests the rules in a fixed order, and the first broken one sets the message. Returns 1 when the
// order may go on; message is then left untouched. The general rules come first, then those for
// the ticket's side.
int32_t CMainFrame::CheckOrder(OrderTicket ticket, char16_t* message) {
  tagMARKETDATABase snapshot{};
  if (_dataQuote != nullptr) {
    _dataQuote->GetMarketSnapShotByIndex(m_orderInstrument.market(), m_orderInstrument.list_index, snapshot);
  }
  const double price = ticket.price / 1000.0;
  const int decimals = m_orderInstrument.price_decimals();

  if (ticket.quantity <= 0) return refuse(message, u"委托失败：下单数量必须大于0");
  if (ticket.price <= 0) return refuse(message, u"委托失败：委托价格必须大于0");
  // A limit of 0 means there is none. A price at the limit passes: 12340 / 1000 and 1234 / 100 are
  // each one division of whole numbers, so both round to the same double for 12.34.
  if (m_orderInstrument.up_limit != 0 && price > price_of(m_orderInstrument.up_limit, decimals)) {
    return refuse(message, u"委托失败：委托价格不能高于涨停价");
  }
  if (m_orderInstrument.down_limit != 0 && price < price_of(m_orderInstrument.down_limit, decimals)) {
    return refuse(message, u"委托失败：委托价格不能低于跌停价");
  }
  if (ticket.quantity > 1000000) return refuse(message, u"委托失败：单笔委托数量不能超过1000000股");

  const std::string_view code(ticket.code, strnlen(ticket.code, sizeof(ticket.code)));
  if (ticket.side == 1) {
    tagStockBaseIndex instrument{};
    const std::string code_text(code);
    FindOrderInstrument(code_text.c_str(), instrument);
    const int32_t market = instrument.market();

    // The account's end date against the market's last trade date. An empty calendar (no
    // previous trading day) cannot tell, like a date outside it.
    if (_dataQuote != nullptr) {
      const int32_t end_date = m_accountInfo.end_date;
      const int32_t found = _dataQuote->BinSearch(market, end_date, -1);
      const int64_t last = _dataQuote->GetLastTradeDate(market);
      bool expired = false;
      // An end date that is no trading day counts as the trading day before it: 20150613, a
      // Saturday, gives 20150612, and a last trade date of 20150612 already refuses. An end date
      // found in the calendar refuses from that day on.
      if (found == -1) {
        int32_t day_before = 0;
        _dataQuote->GetPreTradeDate(market, end_date, day_before, 1);
        expired = day_before != 0 && last >= day_before;
      } else if (found >= 0) {
        expired = last >= end_date;
      }
      if (expired) return refuse(message, u"委托失败：账户已到期，不能买入");
    }
    // A line equal to the risk ratio counts as reached. The warning line needs warn_check to be 1;
    // the loss line below applies without it.
    if (m_accountInfo.warn_check == 1 && m_warnLine >= m_riskRatio) {
      return refuse(message, u"委托失败：帐号处于警戒状态，禁止买入");
    }
    if (m_lossLine >= m_riskRatio) return refuse(message, u"委托失败：帐号处于平仓状态，禁止买入");

    // Both texts must hold '0' at the category's place; another character in either one forbids
    // the trade.
    const auto allowed = [this](Category category) {
      return m_accountInfo.restrictions[category] == '0' && m_agentInfo.restrictions[category] == '0';
    };
    const uint8_t type = instrument.security_type();
    if (type == 2 && !allowed(kCatBond)) return refuse(message, u"委托失败：债券不可交易");
    if (type == 1 && !allowed(kCatFund)) return refuse(message, u"委托失败：基金不可交易");
    if (vexo::text_field(instrument.name).find("ST") != std::string_view::npos && !allowed(kCatST)) {
      return refuse(message, u"委托失败：ST股票不可交易");
    }
    if (m_orderInstrument.up_limit == 0 && !allowed(kCatNoLimit)) {
      return refuse(message, u"委托失败：没有涨跌幅限制股票不可交易");
    }
    // Both figures are compared as whole price units. Without quote data low stays 0 and cannot
    // equal a nonzero limit, so the rule does not apply.
    if (m_orderInstrument.down_limit != 0 && snapshot.low == m_orderInstrument.down_limit &&
        !allowed(kCatLimitDownToday)) {
      return refuse(message, u"委托失败：当日跌停过的股票不可交易");
    }
    const std::string_view instrument_code = vexo::text_field(instrument.code);
    for (const std::string& pattern : m_bannedCodeRules) {
      if (CodeMatchesPattern(instrument_code, pattern)) return refuse(message, u"委托失败：该股票不可交易");
    }
    if (m_agentInfo.buy_stopped == 1) return refuse(message, u"委托失败：该代理商停止买入");
    if (ticket.quantity % 100 != 0) return refuse(message, u"委托失败：委托买入数量必须是100的整数倍");

    const int32_t available = CalcAvailableBuyNum(m_availableFunds, price, m_orderInstrument);
    // The shortage has two causes, told apart by the cost. Buying 1000 at 12.34 needs 12340 plus
    // costs: funds of 12000 give the first message, funds of 20000 normally the one about the
    // single-stock ratio.
    if (ticket.quantity > available) {
      const double needed = ticket.quantity * price + CalcTradeCost(&m_accountInfo, 1, m_orderInstrument.market(),
                                                                    m_orderInstrument.code, ticket.quantity, price);
      if (m_availableFunds < needed) return refuse(message, u"委托失败：买入数量不能大于可买股数");
      return refuse(message, u"委托失败：超过最大单票比例");
    }
    return 1;
  }

  if (ticket.side == 2) {
    // Stays 0 when the stock is not held, so a sale of it is refused.
    int32_t available = 0;
    for (const tagPositionRecord& position : m_positions) {
      if (position.market == ticket.market && vexo::text_field(position.code) == code) {
        available = position.quantity - position.frozen;
        break;
      }
    }
    if (ticket.quantity > available) return refuse(message, u"委托失败：仓位不足");
    // With 250 available, 200 passes here, 250 must be split, and 50 is refused because it is not
    // the whole rest. Once only 50 are left, selling 50 goes on to the check for open sell orders.
    if (ticket.quantity % 100 == 0) return 1;
    if (ticket.quantity == available && available > 100) return refuse(message, u"委托失败：零头股必须单独卖出");
    if (ticket.quantity != available) return refuse(message, u"委托失败：卖出数量必须是100的整数倍");
    for (const tagOrderRecord& order : m_todayOrders) {
      if (order.market == ticket.market && vexo::text_field(order.code) == code && order.side == 2 &&
          !finished_status(order.status)) {
        return refuse(message, u"委托失败：零头股必须在该股票所有的卖出委托结束之后卖出");
      }
    }
  }
  return 1;
}
