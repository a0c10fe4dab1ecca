// vexoCommonData: the costs of a trade - commission money, money frozen by an order, the margin
// and commission record of an instrument, and an instrument's conversion rate in an account -
// from the account and commission tables (user_files.cpp) and the code lists of _dataQuote.
#include <algorithm>
#include <string>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

constexpr double kCommissionRate = 0.00025;   // of the amount
constexpr double kMinimumCommission = 5.0;
constexpr double kStampDutyRate = 0.001;      // of the amount, on sales (direction 2)
constexpr double kTransferFeePerHundred = 0.06;  // per started hundred shares, Shanghai only

constexpr double kNewProductMarginRatio = 0.12;
constexpr double kNewProductRatio = 0.00002;

// The GBK spelling of an account name the program itself uses.
std::string account_name(std::u16string_view name) {
  return vexo::u16_to_gbk(name).value_or(std::string());
}

std::string key_of(int32_t market, int32_t type, std::string_view product) {
  return vexo::format_a("%d%d%s", static_cast<int>(market), static_cast<int>(type),
                        std::string(product).c_str());
}

bool find_instrument(int32_t market, const char* code, tagStockBaseIndex& out) {
  vexoQuoteData* quote = _dataQuote;
  return quote != nullptr && code != nullptr && quote->GetIndexAnsi(market, code, out) == 1;
}

}  // namespace

double vexoCommonData::GetCommissionMoney(int32_t direction, int32_t market, const char* code,
                                          int32_t quantity, double price) {
  if (quantity <= 0) return 0.0;
  tagStockBaseIndex instrument;
  if (!find_instrument(market, code, instrument)) return 0.0;
  const double amount = quantity * price;
  const double commission = std::max(amount * kCommissionRate, kMinimumCommission);
  switch (instrument.security_type()) {
    case 0: {
      double money = commission;
      if (direction == 2) money += amount * kStampDutyRate;
      if (market == MARKET_SH) money += kTransferFeePerHundred * ((int64_t{quantity} + 99) / 100);
      return money;
    }
    case 1:
      return commission;
    default:
      return 0.0;
  }
}

double vexoCommonData::GetTradeFreezeMoney(int32_t direction, int32_t market, const char* code,
                                           int32_t quantity, int32_t dealt_quantity, double price,
                                           double deal_price) {
  double money = GetCommissionMoney(direction, market, code, quantity, price) -
                 GetCommissionMoney(direction, market, code, dealt_quantity, deal_price);
  if (direction == 1) money += (static_cast<double>(quantity) - dealt_quantity) * price;
  return money;
}

int32_t vexoCommonData::getMarginCommission(const tagStockBaseIndex& instrument,
                                            tagMarginCommissionData& out, const char*) {
  const int32_t market = instrument.market();
  const int32_t type = instrument.security_type();
  const std::string name = type >= 5 && type <= 9 ? account_name(u"期货测试账号")
                                                 : account_name(u"股票测试账号");
  const auto account = m_accounts.find(name);
  if (account == m_accounts.end()) return 0;
  const auto table = m_commissions.find(name);
  if (table == m_commissions.end()) return 0;

  if (account->second.kind != 1) {
    const auto found = table->second.find(key_of(market, type, ""));
    if (found == table->second.end()) return 0;
    out = found->second;
    return 1;
  }
  const std::string product(vexo::text_field(instrument.code3));
  const std::string key = key_of(market, type, product);
  auto found = table->second.find(key);
  if (found == table->second.end()) {
    AddFutureCode(market, type, product.c_str());
    found = table->second.find(key);
    if (found == table->second.end()) return 0;
  }
  out = found->second;
  out.multiplier = instrument.multiplier;
  return 1;
}

void vexoCommonData::AddFutureCode(int32_t market, int32_t type, const char* product) {
  if (product == nullptr) return;
  for (const auto& [name, account] : m_accounts) {
    if (account.kind != 1) continue;
    const auto table = m_commissions.find(name);
    if (table == m_commissions.end()) return;
    tagMarginCommissionData record{};
    record.market = market;
    record.type = type;
    vexo::set_text_field(record.product, product);
    const std::string key = key_of(market, type, vexo::text_field(record.product));
    if (table->second.count(key) != 0) return;
    record.margin_ratio = kNewProductMarginRatio;
    record.open_ratio = kNewProductRatio;
    record.close_ratio = kNewProductRatio;
    tagStockBaseIndex instrument;
    record.multiplier = find_instrument(market, product, instrument) ? instrument.multiplier : 0;
    table->second[key] = record;
  }
}

double vexoCommonData::GetConversionRate(const tagStockBaseIndex& instrument, const char* account) {
  if (account == nullptr) return -1.0;
  const auto found = m_accounts.find(account);
  if (found == m_accounts.end()) return -1.0;
  if (found->second.kind != 2) return 1.0;
  const auto table = m_commissions.find(account);
  if (table == m_commissions.end()) return -1.0;
  const auto record = table->second.find(
      key_of(instrument.market(), instrument.security_type(), vexo::text_field(instrument.code)));
  return record == table->second.end() ? 1.0 : double{record->second.conversion_rate};
}
