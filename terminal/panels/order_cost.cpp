// The trade-cost estimate and the buyable quantity of the order section.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "shared/record_io.h"
#include "terminal/panels/order_desk.h"
#include "terminal/shell/mainframe.h"

namespace {

// Estimates a trade's fees and uses them to find the largest quantity the account can buy.
// CalcAvailableBuyNum cuts the given money down to what the account's ratio limits still leave,
// counting positions and today's open orders, and divides by the price. It then steps down by
// hundreds until the purchase plus CalcTradeCost fits. CalcTradeCost needs the quote cache for the
// security type and gives 0 without it.
constexpr double kMinCommission = 5.0;

// The boards the position ratios of the account apply to.
enum class Board { none, sh_main, sz_main, sme, chinext };

Board board_of(int32_t market, std::string_view code) {
  if (market == 0 && code.starts_with('6')) return Board::sh_main;
  // Must stand before the '0' test, which would also match 002 codes and put them on the main
  // board.
  if (market == 1 && code.starts_with("002")) return Board::sme;
  if (market == 1 && code.starts_with('0')) return Board::sz_main;
  if (market == 1 && code.starts_with('3')) return Board::chinext;
  return Board::none;
}

// Index of the board's ratios in the account record (main boards 0, SME 1, ChiNext 2).
int ratio_index(Board board) {
  switch (board) {
    case Board::sme:
      return 1;
    case Board::chinext:
      return 2;
    default:
      return 0;
  }
}

// Orders whose unfilled part no longer holds money: cancelled, failed, rejected, invalid, cancel
// invalid.
bool releases_money(int32_t status) {
  return status == 6 || status == 12 || status == 10 || status == 8 || status == 9;
}

}  // namespace

double CalcTradeCost(const tagAccountInfo* account, int32_t side, int32_t market, const char* code,
                     int32_t quantity, double price) {
  if (quantity == 0 || _dataQuote == nullptr || code == nullptr) return 0;
  tagStockBaseIndex record{};
  if (_dataQuote->GetIndexAnsi(market, code, record) != 1) return 0;
  const double amount = static_cast<double>(quantity) * price;
  // Started hundreds count in full: 250 shares give 3, so the transfer fee below is 0.18.
  const int64_t hundreds = quantity / 100 + (quantity % 100 != 0 ? 1 : 0);
  const uint32_t rate = account == nullptr ? 0 : (market == 0 ? account->commission_sh : account->commission_sz);
  double commission = 0, stamp_duty = 0, transfer_fee = 0;
  const uint8_t type = record.security_type();
  if (type == 0 || type == 1) {
    // The rate is in millionths of the amount: 100,000 yuan at 300 gives 30 yuan, while 10,000
    // gives 3 and is raised to 5.
    commission = std::max(amount * rate / 1000000.0, kMinCommission);
  }
  if (type == 0) {
    stamp_duty = side == 2 ? amount * 0.001 : 0;
    transfer_fee = market == 0 ? static_cast<double>(hundreds) * 0.06 : 0;
  }
  // Also catches types that skipped the commission above and still hold 0. At the minimum, a
  // nonzero commission_min adds its millionths of the amount: 10,000 yuan at 100 gives 5 + 1 = 6.
  if (commission <= 5.01) {
    commission = kMinCommission;
    if (account != nullptr && account->commission_min != 0) {
      commission = kMinCommission + amount * account->commission_min / 1000000.0;
    }
  }
  return commission + stamp_duty + transfer_fee;
}

int32_t CMainFrame::CalcAvailableBuyNum(double money, double price, tagStockBaseIndex instrument) {
  const std::string_view code = vexo::text_field(instrument.code);
  if (code.empty() || price == 0) return 0;
  const int32_t market = instrument.market();
  const Board own_board = board_of(market, code);

  double own_value = 0;
  // One slot per Board enumerator, none included, because the enum value is the index.
  double board_totals[5] = {};
  for (const tagPositionRecord& position : m_positions) {
    const double value = position.quantity * position.latest_price;
    const std::string_view position_code = vexo::text_field(position.code);
    if (position.market == market && position_code == code) {
      own_value += value;
    } else {
      board_totals[static_cast<int>(board_of(position.market, position_code))] += value;
    }
  }
  for (const tagOrderRecord& order : m_todayOrders) {
    if (releases_money(order.status) || order.side != 1) continue;
    const std::string_view order_code = vexo::text_field(order.code);
    const double value = (static_cast<double>(order.quantity) - order.filled) * order.price;
    if (order.market == market && order_code == code) own_value += value;
    board_totals[static_cast<int>(board_of(order.market, order_code))] += value;
  }

  const int index = ratio_index(own_board);
  const uint32_t single_ratio = m_accountInfo.stock_limit[index];
  double limit = money;
  // A ratio of 100 or more sets no limit here. With 30, total assets of 100,000 and 12,000 already
  // in this instrument, 18,000 remain. The result can be negative.
  if (single_ratio < 100) limit = std::min(limit, single_ratio / 100.0 * m_totalAssets - own_value);
  if (own_board != Board::none) {
    const double board_ratio = m_accountInfo.total_limit[index];
    limit = std::min(limit, board_ratio / 100.0 * m_totalAssets - board_totals[static_cast<int>(own_board)]);
  }

  // The first estimate in 64 bits: much money at a small price leaves int32 far behind.
  const double estimate = std::trunc(limit / price / 100);
  if (!std::isfinite(estimate)) return 0;
  int64_t quantity = 0;
  // Compared in hundreds before the cast, so that the multiplied quantity stays within int32.
  if (estimate >= kLargestHundreds / 100) {
    quantity = kLargestHundreds;
  } else if (estimate <= -(kLargestHundreds / 100)) {
    quantity = -static_cast<int64_t>(kLargestHundreds);
  } else {
    quantity = static_cast<int64_t>(estimate) * 100;
  }
  // The first estimate ignores fees: 10,000 yuan at 10.00 gives 1000 shares, but with a 5 yuan fee
  // they cost 10,005, so 900 is tried next. A negative quantity skips the loop and is returned as
  // it is; OnOrderPriceChanged turns it into 0.
  while (quantity > 0 &&
         limit < quantity * price + CalcTradeCost(&m_accountInfo, 1, market, instrument.code,
                                                  static_cast<int32_t>(quantity), price)) {
    quantity -= 100;
  }
  return static_cast<int32_t>(quantity);
}
