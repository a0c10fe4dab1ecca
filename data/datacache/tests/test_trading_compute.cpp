// The trading computations of vexoCommonData: commission money, frozen money, the margin and
// commission record of an instrument (with products added on the way) and conversion rates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/datacache/common_data.h"
#include "data/datacache/tests/datacache_fixture.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

using vexo::datacache::test::stock;

std::string gbk(std::u16string_view text) { return vexo::u16_to_gbk(text).value(); }

tagTradingAccount account(const std::string& name, int32_t kind) {
  tagTradingAccount a;
  std::memset(&a, 0, sizeof a);
  vexo::set_text_field(a.name, name);
  a.kind = kind;
  return a;
}

tagMarginCommissionData rates(int32_t market, int32_t type, const char* product, double margin,
                              double rate = 0.0) {
  tagMarginCommissionData r;
  std::memset(&r, 0, sizeof r);
  r.market = market;
  r.type = type;
  vexo::set_text_field(r.product, product);
  r.margin_ratio = margin;
  r.conversion_rate = rate;
  return r;
}

class TradingCompute : public vexo::datacache::test::PublishedStore {
 protected:
  void SetUp() override {
    PublishedStore::SetUp();
    const tagStockBaseIndex sh[] = {stock(MARKET_SH, "510050", 1), stock(MARKET_SH, "600000", 0),
                                    stock(MARKET_SH, "010107", 2)};
    quote().SetStockCodeList(MARKET_SH, sh, 3, 10);
    const tagStockBaseIndex sz[] = {stock(MARKET_SZ, "000001", 0)};
    quote().SetStockCodeList(MARKET_SZ, sz, 1, 10);
    tagStockBaseIndex cu = stock(MARKET_SQ, "cu2401", 5);
    vexo::set_text_field(cu.code3, "cu");
    cu.multiplier = 5;
    tagStockBaseIndex al = stock(MARKET_SQ, "al2401", 5);
    vexo::set_text_field(al.code3, "al");
    al.multiplier = 5;
    tagStockBaseIndex al_product = stock(MARKET_SQ, "al", 5);  // the product's own entry
    al_product.multiplier = 25;
    const tagStockBaseIndex sq[] = {cu, al, al_product};
    quote().SetStockCodeList(MARKET_SQ, sq, 3, 10);
  }
  tagStockBaseIndex find(int32_t market, const char* code) {
    tagStockBaseIndex r{};
    EXPECT_EQ(quote().GetIndexAnsi(market, code, r), 1) << code;
    return r;
  }
  vexoCommonData common_;
};

TEST_F(TradingCompute, CommissionMoney) {
  const struct {
    int32_t direction;
    int32_t market;
    const char* code;
    int32_t quantity;
    double price;
    double money;
  } cases[] = {
      {1, MARKET_SH, "600000", 100, 10.0, 5.06},     // minimum 5.0 + one hundred at 0.06
      {2, MARKET_SH, "600000", 100, 10.0, 6.06},     // + stamp duty 1.0 on a sale
      {1, MARKET_SH, "600000", 150, 10.0, 5.12},     // two started hundreds
      {1, MARKET_SZ, "000001", 10000, 10.0, 25.0},   // 0.025 % of 100,000, no transfer fee
      {2, MARKET_SZ, "000001", 10000, 10.0, 125.0},
      {1, MARKET_SH, "510050", 100000, 3.0, 75.0},   // a fund: the commission only
      {2, MARKET_SH, "510050", 10, 3.0, 5.0},
      {1, MARKET_SH, "010107", 100, 100.0, 0.0},     // a bond: nothing
      {1, MARKET_SH, "999999", 100, 10.0, 0.0},      // unknown code
      {1, MARKET_SH, "600000", 0, 10.0, 0.0},        // no quantity
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(common_.GetCommissionMoney(c.direction, c.market, c.code, c.quantity, c.price),
                c.money, 1e-9)
        << c.code << " " << c.quantity;
  }
  EXPECT_EQ(common_.GetCommissionMoney(1, MARKET_SH, nullptr, 100, 10.0), 0.0);
}

TEST_F(TradingCompute, FreezeMoney) {
  // Buying with nothing dealt freezes the commission and the whole amount.
  EXPECT_NEAR(common_.GetTradeFreezeMoney(1, MARKET_SH, "600000", 100, 0, 10.0, 0.0), 5.06 + 1000.0, 1e-9);
  // Half dealt: the commission of the rest and the amount of the undealt part.
  EXPECT_NEAR(common_.GetTradeFreezeMoney(1, MARKET_SZ, "000001", 20000, 10000, 10.0, 9.0),
              50.0 - 22.5 + 100000.0, 1e-9);
  // Selling freezes only commissions.
  EXPECT_NEAR(common_.GetTradeFreezeMoney(2, MARKET_SH, "600000", 100, 0, 10.0, 0.0), 6.06, 1e-9);
}

TEST_F(TradingCompute, MarginCommissionOfStocksAndFutures) {
  const std::string stocks = gbk(u"股票测试账号");
  const std::string futures = gbk(u"期货测试账号");
  tagMarginCommissionData out{};
  EXPECT_EQ(common_.getMarginCommission(find(MARKET_SH, "600000"), out), 0);  // no account

  common_.m_accounts[stocks] = account(stocks, 0);
  EXPECT_EQ(common_.getMarginCommission(find(MARKET_SH, "600000"), out), 0);  // no table
  common_.m_commissions[stocks]["00"] = rates(0, 0, "", 0.3);
  ASSERT_EQ(common_.getMarginCommission(find(MARKET_SH, "600000"), out), 1);
  EXPECT_EQ(+out.margin_ratio, 0.3);
  EXPECT_EQ(common_.getMarginCommission(find(MARKET_SH, "510050"), out), 0);  // no "01"

  // A futures account without a commission table adds nothing: not found, 0.
  common_.m_accounts[futures] = account(futures, 1);
  EXPECT_EQ(common_.getMarginCommission(find(MARKET_SQ, "cu2401"), out), 0);

  common_.m_commissions[futures]["35cu"] = rates(3, 5, "cu", 0.07);
  out = tagMarginCommissionData{};
  ASSERT_EQ(common_.getMarginCommission(find(MARKET_SQ, "cu2401"), out), 1);
  EXPECT_EQ(+out.margin_ratio, 0.07);
  EXPECT_EQ(+out.multiplier, 5.0);  // from the instrument

  // A product without a record is added to the futures accounts with the default rates.
  ASSERT_EQ(common_.getMarginCommission(find(MARKET_SQ, "al2401"), out), 1);
  ASSERT_EQ(common_.m_commissions[futures].count("35al"), 1u);
  const tagMarginCommissionData added = common_.m_commissions[futures]["35al"];
  EXPECT_EQ(+added.margin_ratio, 0.12);
  EXPECT_EQ(+added.open_ratio, 0.00002);
  EXPECT_EQ(+added.close_ratio, 0.00002);
  EXPECT_EQ(+added.multiplier, 25.0);  // the product's own code-list entry
  EXPECT_EQ(vexo::text_field(added.product), "al");
  EXPECT_EQ(+out.multiplier, 5.0);
}

TEST_F(TradingCompute, AddFutureCodeWalksTheFuturesAccounts) {
  common_.m_accounts["A"] = account("A", 1);
  common_.m_accounts["B"] = account("B", 0);
  common_.m_accounts["C"] = account("C", 1);
  common_.m_accounts["D"] = account("D", 1);
  common_.m_commissions["A"];
  common_.m_commissions["C"]["35zn"] = rates(3, 5, "zn", 0.2);
  common_.m_commissions["D"];

  common_.AddFutureCode(3, 5, "ni");  // A and C get it, D too (nothing stops the walk)
  EXPECT_EQ(common_.m_commissions["A"].count("35ni"), 1u);
  EXPECT_EQ(common_.m_commissions["B"].count("35ni"), 0u);
  EXPECT_EQ(common_.m_commissions["C"].count("35ni"), 1u);
  EXPECT_EQ(common_.m_commissions["D"].count("35ni"), 1u);
  EXPECT_EQ(+common_.m_commissions["A"]["35ni"].multiplier, 0.0);  // unknown code

  common_.AddFutureCode(3, 5, "zn");  // C already holds it: the walk stops there, D gets nothing
  EXPECT_EQ(common_.m_commissions["A"].count("35zn"), 1u);
  EXPECT_EQ(+common_.m_commissions["C"]["35zn"].margin_ratio, 0.2);
  EXPECT_EQ(common_.m_commissions["D"].count("35zn"), 0u);
}

TEST_F(TradingCompute, ConversionRates) {
  common_.m_accounts["HK"] = account("HK", 2);
  common_.m_accounts["PLAIN"] = account("PLAIN", 0);
  common_.m_accounts["BARE"] = account("BARE", 2);
  common_.m_commissions["HK"]["00600000"] = rates(0, 0, "600000", 0.0, 0.92);
  const tagStockBaseIndex sh = find(MARKET_SH, "600000");
  const tagStockBaseIndex sz = find(MARKET_SZ, "000001");
  EXPECT_EQ(common_.GetConversionRate(sh, "HK"), 0.92);
  EXPECT_EQ(common_.GetConversionRate(sz, "HK"), 1.0);
  EXPECT_EQ(common_.GetConversionRate(sh, "PLAIN"), 1.0);
  EXPECT_EQ(common_.GetConversionRate(sh, "BARE"), -1.0);
  EXPECT_EQ(common_.GetConversionRate(sh, "NOBODY"), -1.0);
  EXPECT_EQ(common_.GetConversionRate(sh, nullptr), -1.0);
}

}  // namespace
