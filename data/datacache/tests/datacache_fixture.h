// Helpers of the cache library's tests: a published quote store that is torn down after each
// test, home-folder handling and small record builders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace vexo::datacache::test {

// Publishes a fresh vexoQuoteData (and optionally vexoFinanceData) through the globals and clears
// the globals again afterwards.
class PublishedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    quote_ = std::make_unique<vexoQuoteData>();
    _dataQuote = quote_.get();
  }
  void TearDown() override {
    _dataQuote = nullptr;
    _dataFinance = nullptr;
    __main_home__[0] = 0;
  }
  // Sets __main_home__ to `folder` with a final separator.
  static void set_home(const std::string& folder) {
    const std::u16string home = utf8_to_u16(folder + "/").value();
    ASSERT_LT(home.size(), static_cast<std::size_t>(MAX_PATH));
    std::memset(__main_home__, 0, sizeof(__main_home__));
    std::memcpy(__main_home__, home.data(), home.size() * sizeof(char16_t));
  }
  vexoQuoteData& quote() { return *quote_; }

 private:
  std::unique_ptr<vexoQuoteData> quote_;
};

// A code-list record of `market` with a code, GBK name (given in UTF-8) and security type.
inline tagStockBaseIndex stock(int32_t market, std::string_view code, uint8_t type = 0,
                               std::string_view name_utf8 = "") {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = make_stock_key(static_cast<uint8_t>(market), type, 2);
  set_text_field(r.code, code);
  const std::u16string wide_name = utf8_to_u16(name_utf8).value();
  set_text_field(r.name, u16_to_gbk(wide_name).value());
  r.set_wide_code(utf8_to_u16(code).value());
  r.set_wide_name(wide_name);
  r.multiplier = 1;
  return r;
}

inline std::string code_of(const tagStockBaseIndex& r) { return std::string(text_field(r.code)); }

}  // namespace vexo::datacache::test
