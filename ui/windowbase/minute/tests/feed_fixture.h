// Fixture of the strategy feed tests: a temporary home folder with the log under it, user
// "trader", a quote store of market 0 (two stocks and the custom code CUS01 over them, a weekday
// calendar), the custom code's definition in the common data, and record builders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "testing/support.h"
#include "ui/windowbase/minute/strategy_feed.h"
#include "ui/windowbase/minute/tests/strategy_fixture.h"

namespace feed_test {

// Strategy feed tests run inside FeedTest, which puts its own stores, home folder and user name
// into the process globals for one test and restores the old ones afterwards. The free builders
// make records whose unset fields are zero, and the two readers copy a node's lists out during
// VisitNodes, so tests compare plain vectors.
inline tagStockBaseIndex stock(const char* code, uint8_t decimals, uint8_t custom = 0) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(0, 0, decimals);
  vexo::set_text_field(r.code, code);
  vexo::set_text_field(r.name, code);
  r.set_wide_code(*vexo::utf8_to_u16(code));
  r.set_wide_name(*vexo::utf8_to_u16(code));
  r.multiplier = 1;
  r.custom = custom;
  return r;
}

// A published tick of `code` (prefixed) with last price `last`.
inline tagAnsCPlusSubQuoteTick tick(const char* code, int32_t date, int32_t hhmmsst, double last) {
  tagAnsCPlusSubQuoteTick t;
  std::memset(&t, 0, sizeof t);
  vexo::set_text_field(t.szName, "run");
  vexo::set_text_field(t.szCode, code);
  t.nDate = date;
  t.nDayKind = 2;
  t.nTime = hhmmsst;
  // Every price field gets the same value, so the result does not depend on which one is read.
  for (double& p : t.dPrice) p = last;
  t.llExtra2[0] = 1000;
  return t;
}

inline tagCustomFormulaValue point(int32_t date, int32_t hhmmsst, double v0) {
  tagCustomFormulaValue p;
  std::memset(&p, 0, sizeof p);
  p.nDate = date;
  p.nTime = hhmmsst;
  // Only the first value is set; the others stay zero.
  p.dValue[0] = v0;
  return p;
}

// The overlay values and formula values of a node (empty without the node).
inline std::vector<tagOverlayData> overlays(StrategyDataFeed& feed, const std::string& key) {
  std::vector<tagOverlayData> out;
  feed.VisitNodes([&](const std::map<std::string, FeedCodeNode*>& nodes) {
    auto found = nodes.find(key);
    // A missing node gives the same empty result as a node without values, so a test that must
    // tell them apart has to look at the nodes itself.
    if (found == nodes.end()) return;
    for (LONG i = 0; i < found->second->overlay_values.Length(); ++i) out.push_back(found->second->overlay_values.at(i));
  });
  return out;
}
// The default key is the one define_custom files its definition under, market 0 and the code.
inline std::vector<tagCustomFormulaValue> points(StrategyDataFeed& feed, const std::string& key = "0_CUS01") {
  std::vector<tagCustomFormulaValue> out;
  feed.VisitNodes([&](const std::map<std::string, FeedCodeNode*>& nodes) {
    auto found = nodes.find(key);
    if (found == nodes.end()) return;
    for (LONG i = 0; i < found->second->formula_values.Length(); ++i) out.push_back(found->second->formula_values.at(i));
  });
  return out;
}

class FeedTest : public ::testing::Test {
 protected:
  // The formula names the stocks by the same SH-prefixed codes as the related list, while the
  // stock list holds them without the prefix.
  static constexpr const char* kFormula = "price<SH600000>-price<SH600001>*2";

  void SetUp() override {
    // Logging is pointed at the temporary folder before the stores are built, so their log lines
    // land there too. The log base has no trailing slash, while the home folder gets one.
    set_logdir(log_base().c_str(), nullptr);
    // The copies take MAX_PATH characters, so both globals must be at least that long.
    std::memcpy(saved_home_, __main_home__, sizeof saved_home_);
    std::memcpy(saved_user_, __user_name__, sizeof saved_user_);
    set_home(home_.path() + "/");
    set_user("trader");
    saved_quote_ = _dataQuote;
    saved_common_ = _commonData;
    quote_ = std::make_unique<vexoQuoteData>();
    // The global is a plain pointer; the fixture's unique_ptr keeps ownership.
    _dataQuote = quote_.get();
    common_ = std::make_unique<vexoCommonData>();
    _commonData = common_.get();
    std::vector<tagStockBaseIndex> list = {stock("600000", 2), stock("600001", 3), stock("CUS01", 2, 1)};
    // Each record carries its own place in the list: 0, 1 and 2, with CUS01 last.
    for (size_t i = 0; i < list.size(); ++i) list[i].list_index = static_cast<uint16_t>(i);
    quote_->SetStockCodeList(0, list.data(), static_cast<int32_t>(list.size()), 16);
    calendar_ = strategy_test::weekdays(20240102, 10);
    quote_->AddTradeDate(0, static_cast<int32_t>(calendar_.size()), calendar_.data());
    // The last trade date is the calendar's final entry, so the calendar must not be empty.
    quote_->SetLastTradeDate(0, calendar_.back());
    define_custom(2);
  }

  // This runs before the fixture's members are destroyed, so the globals stop pointing at the two
  // stores while those still exist.
  void TearDown() override {
    _dataQuote = saved_quote_;
    _commonData = saved_common_;
    std::memcpy(__main_home__, saved_home_, sizeof saved_home_);
    std::memcpy(__user_name__, saved_user_, sizeof saved_user_);
  }

  // CUS01 over SH600000 (first) and SH600001 with one formula; `count` related codes stated.
  void define_custom(int32_t count) {
    tagCustomCodeInfo info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.code, "CUS01");
    std::strcpy(info.related[0], "SH600000");
    std::strcpy(info.related[1], "SH600001");
    info.related_count = count;
    std::strcpy(info.formula[0], kFormula);
    // The date is one day before the one SetUp starts its calendar from.
    info.first_date = 20240101;
    common_->m_customCodes["0_CUS01"] = info;
  }

  std::u16string log_base() const { return *vexo::utf8_to_u16(home_.path()); }
  // The whole array is cleared first, so a shorter path leaves no tail of the old one and ends in
  // zeros. The length is not checked: the text must be shorter than the array.
  static void set_home(const std::string& home) {
    const std::u16string wide = *vexo::utf8_to_u16(home);
    std::memset(__main_home__, 0, sizeof __main_home__);
    std::memcpy(__main_home__, wide.data(), wide.size() * sizeof(char16_t));
  }
  static void set_user(const std::string& user) {
    const std::u16string wide = *vexo::utf8_to_u16(user);
    std::memset(__user_name__, 0, sizeof __user_name__);
    std::memcpy(__user_name__, wide.data(), wide.size() * sizeof(char16_t));
  }
  static void set_name(StrategyDataFeed& feed, const std::string& name) {
    const std::u16string wide = *vexo::utf8_to_u16(name);
    std::memset(feed.name, 0, sizeof feed.name);
    // At most 29 characters are kept, so a name of 35 loses its last 6.
    std::memcpy(feed.name, wide.data(), std::min<size_t>(wide.size(), 29) * sizeof(char16_t));
  }

  // Every log line written so far, as UTF-8.
  std::string logged() const {
    return strategy_test::logged_under(home_.path());
  }

  // Declared first and so destroyed last: the folder outlasts the stores.
  vexo::testing::TempDir home_;
  WCHAR saved_home_[MAX_PATH] = {};
  WCHAR saved_user_[MAX_PATH] = {};
  vexoQuoteData* saved_quote_ = nullptr;
  vexoCommonData* saved_common_ = nullptr;
  std::unique_ptr<vexoQuoteData> quote_;
  std::unique_ptr<vexoCommonData> common_;
  std::vector<int32_t> calendar_;
};

}  // namespace feed_test
