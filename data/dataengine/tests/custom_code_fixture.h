// Helpers of the custom-code tests: a published quote store with a few instruments, a home
// folder, and builders of ticks, minute bars and custom-code definitions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/user_records.h"
#include "platform/text/text.h"
#include "shared/market_records.h"
#include "shared/record_io.h"

namespace vexo::dataengine::custom_test {

// A code-list record: market, code, price decimals, custom flag.
inline tagStockBaseIndex instrument(int32_t market, std::string_view code, uint8_t decimals = 2,
                                    uint8_t custom = 0) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = make_stock_key(static_cast<uint8_t>(market), 0, decimals);
  set_text_field(r.code, code);
  r.set_wide_code(utf8_to_u16(code).value());
  r.custom = custom;
  r.multiplier = 1;
  return r;
}

// A tick of `date` at hh:mm:ss.t with a last price and the day's volume.
inline tagMARKETDATABase tick(int32_t date, int32_t hhmmss, int32_t last, int64_t volume,
                              int32_t count = 0) {
  tagMARKETDATABase t;
  std::memset(&t, 0, sizeof t);
  t.day_kind = DAY_KIND_TRADE;
  t.time = ((hhmmss / 10000) * 3600 + (hhmmss / 100 % 100) * 60 + hhmmss % 100) * 10;
  t.last = last;
  t.volume = volume;
  t.trade_date = date;
  t.tick_count = count;
  return t;
}

// A definition of custom code `code` of `market` over the related names with the formulas.
inline tagCustomCodeInfo definition(int32_t market, std::string_view code, int32_t data_kind,
                                    const std::vector<std::string>& related,
                                    const std::vector<std::string>& formulas,
                                    int32_t first_date = 0, int32_t last_date = 0) {
  tagCustomCodeInfo d;
  std::memset(&d, 0, sizeof d);
  set_text_field(d.code, code);
  d.data_kind = data_kind;
  d.market = market;
  for (std::size_t i = 0; i < related.size() && i < 5; ++i) set_text_field(d.related[i], related[i]);
  d.related_count = static_cast<int32_t>(related.size());
  for (std::size_t i = 0; i < formulas.size() && i < 10; ++i) set_text_field(d.formula[i], formulas[i]);
  d.first_date = first_date;
  d.last_date = last_date;
  return d;
}

// Publishes a fresh quote store through _dataQuote and withdraws it after the test.
class QuoteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quote_ = std::make_unique<vexoQuoteData>();
    _dataQuote = quote_.get();
  }
  void TearDown() override {
    _dataQuote = nullptr;
    __main_home__[0] = 0;
  }
  static void set_home(const std::string& folder) {
    const std::u16string home = utf8_to_u16(folder + "/").value();
    std::memset(__main_home__, 0, sizeof(__main_home__));
    std::memcpy(__main_home__, home.data(), home.size() * sizeof(char16_t));
  }
  void add_instruments(int32_t market, const std::vector<tagStockBaseIndex>& list) {
    quote_->SetStockCodeList(market, list.data(), static_cast<int32_t>(list.size()),
                             static_cast<int32_t>(list.size()) + 4);
  }
  vexoQuoteData& quote() { return *quote_; }

 private:
  std::unique_ptr<vexoQuoteData> quote_;
};

}  // namespace vexo::dataengine::custom_test
