// vexoCustomManager: a custom code's days computed from its legs' tick files, written once per
// past day, today rewritten on every run, stops, live values and the definition's limits.
#include "data/dataengine/custom_code_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/tests/custom_code_fixture.h"
#include "testing/support.h"

namespace vexo::dataengine::custom_test {
namespace {

const std::vector<int32_t> kDates = {20240102, 20240103, 20240104, 20240105};
constexpr int32_t kToday = 20240105;

class CustomManagerTest : public QuoteStoreTest {
 protected:
  void SetUp() override {
    QuoteStoreTest::SetUp();
    home_ = std::make_unique<vexo::testing::TempDir>();
    set_home(home_->path());
    custom_ = instrument(MARKET_SH, "SPREAD", 2, 1);
    add_instruments(MARKET_SH, {instrument(MARKET_SH, "600000"), custom_});
    add_instruments(MARKET_SZ, {instrument(MARKET_SZ, "000001")});
    for (int32_t market : {MARKET_SH, MARKET_SZ}) {
      quote().AddTradeDate(market, static_cast<int32_t>(kDates.size()), kDates.data());
      quote().SetLastTradeDate(market, kToday);
    }
    common_ = std::make_unique<vexoCommonData>();
    _commonData = common_.get();
    define(definition(MARKET_SH, "SPREAD", 0, {"SH600000", "SZ000001"},
                      {"price<SH600000>-price<SZ000001>", "voltick<SH600000>"}));
  }
  void TearDown() override {
    _commonData = nullptr;
    QuoteStoreTest::TearDown();
  }
  void define(const tagCustomCodeInfo& d) {
    common_->m_customCodes[std::to_string(d.market) + "_" + std::string(text_field(d.code))] = d;
  }

  // Writes a leg's tick file of a date (today's under cache\).
  void write_ticks(const char* name, int32_t date, const std::vector<tagMARKETDATABase>& ticks) {
    auto path = date == kToday ? today_file_path(BAR_TICK, utf8_to_u16(name).value())
                               : past_file_path(BAR_TICK, utf8_to_u16(name).value(), date);
    ASSERT_TRUE(path);
    ASSERT_TRUE(QuoteCacheFile::replace(BAR_TICK, *path, ticks.data(), static_cast<int32_t>(ticks.size())));
  }
  std::string custom_file(int32_t date) const {
    if (date == kToday) return home_->path() + "/cache/market/SHSPREAD.quote";
    return home_->path() + "/data/SHSPREAD/market/" + std::to_string(date / 100) + "/SHSPREAD_" +
           std::to_string(date) + ".quote";
  }
  std::vector<tagCustomFormulaValue> values(int32_t date) const {
    std::string bytes = vexo::testing::read_file(custom_file(date));
    std::vector<tagCustomFormulaValue> out(bytes.size() / sizeof(tagCustomFormulaValue));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(tagCustomFormulaValue));
    EXPECT_EQ(bytes.size() % sizeof(tagCustomFormulaValue), 0u);
    return out;
  }
  static ino_t inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Three past days: SZ000001 trades from 09:30:01 each day, SH600000 from 09:30:00.
  void write_three_days() {
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t d = kDates[i];
      write_ticks("SH600000", d, {tick(d, 93000, 1000 + i, 100, 1), tick(d, 93001, 1010 + i, 150, 2),
                                  tick(d, 93003, 1020 + i, 400, 3)});
      write_ticks("SZ000001", d, {tick(d, 93001, 500, 10, 1), tick(d, 93002, 520 + i, 20, 2)});
    }
  }

  std::unique_ptr<vexo::testing::TempDir> home_;
  std::unique_ptr<vexoCommonData> common_;
  tagStockBaseIndex custom_;
};

TEST_F(CustomManagerTest, ThreePastDaysAreWrittenOnceWithOneValuePerMainTick) {
  write_three_days();
  vexoCustomManager manager;
  ASSERT_EQ(manager.SetCustomInfo(&custom_, 20240102, 20240104, 0, 0, 0), 1);
  manager.MakeAllCustomData();

  for (int32_t i = 0; i < 3; ++i) {
    const int32_t d = kDates[i];
    auto v = values(d);
    // The 09:30:00 tick of SH600000 comes before any SZ000001 tick of the day: passed over (no
    // price of the day before is used). 09:30:01 pairs with SZ's tick of the same time.
    ASSERT_EQ(v.size(), 2u) << d;
    EXPECT_EQ(+v[0].nTime, 930010);
    EXPECT_EQ(+v[0].nDate, d);
    EXPECT_NEAR(v[0].dValue[0], (1010 + i) / 100.0 - 5.00, 1e-9);
    EXPECT_EQ(v[0].dValue[1], 150.0);  // the day's volume at the first value of the day
    EXPECT_EQ(+v[1].nTime, 930030);
    EXPECT_NEAR(v[1].dValue[0], (1020 + i) / 100.0 - (520 + i) / 100.0, 1e-9);
    EXPECT_EQ(v[1].dValue[1], 250.0);
  }
  EXPECT_TRUE(vexo::testing::read_file(custom_file(kToday)).empty());

  // A second run for the same days leaves the files alone (a rewrite would replace the inode).
  const ino_t before = inode(custom_file(20240103));
  vexoCustomManager again;
  ASSERT_EQ(again.SetCustomInfo(&custom_, 20240102, 20240104, 0, 0, 0), 1);
  again.MakeAllCustomData();
  EXPECT_EQ(inode(custom_file(20240103)), before);
}

TEST_F(CustomManagerTest, TodayIsRewrittenOnEveryRunAndNoOlderTailStays) {
  write_ticks("SH600000", kToday, {tick(kToday, 93001, 1000, 10, 1), tick(kToday, 93002, 1001, 20, 2)});
  write_ticks("SZ000001", kToday, {tick(kToday, 93000, 900, 5, 1)});
  // An older, longer file of today.
  vexo::testing::run({"/bin/mkdir", "-p", home_->path() + "/cache/market"});
  vexo::testing::write_file(custom_file(kToday), std::string(10 * sizeof(tagCustomFormulaValue), '\x7f'));

  vexoCustomManager manager;
  ASSERT_EQ(manager.SetCustomInfo(&custom_, kToday, kToday, 0, 0, 0), 1);
  manager.MakeAllCustomData();
  auto v = values(kToday);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[1].dValue[0], 10.01 - 9.00, 1e-9);

  write_ticks("SH600000", kToday, {tick(kToday, 93001, 1000, 10, 1), tick(kToday, 93002, 1001, 20, 2),
                                   tick(kToday, 93003, 1100, 30, 3)});
  vexoCustomManager later;
  ASSERT_EQ(later.SetCustomInfo(&custom_, kToday, kToday, 0, 0, 0), 1);
  later.MakeAllCustomData();
  EXPECT_EQ(values(kToday).size(), 3u);
}

TEST_F(CustomManagerTest, DefinitionLimitsStopsAndDailyFrequency) {
  write_three_days();
  define(definition(MARKET_SH, "SPREAD", 0, {"SH600000", "SZ000001"},
                    {"price<SH600000>-price<SZ000001>"}, 20240103, 20240103));
  {
    vexoCustomManager manager;
    ASSERT_EQ(manager.SetCustomInfo(&custom_, 20240101, 0, 0, 0, 0), 1);
    manager.MakeAllCustomData();
  }
  EXPECT_TRUE(vexo::testing::read_file(custom_file(20240102)).empty()) << "before the first date";
  EXPECT_EQ(values(20240103).size(), 2u);
  EXPECT_TRUE(vexo::testing::read_file(custom_file(20240104)).empty()) << "after the last date";

  define(definition(MARKET_SH, "SPREAD", 0, {"SH600000", "SZ000001"}, {"1"}));
  {
    vexoCustomManager stopped;
    ASSERT_EQ(stopped.SetCustomInfo(&custom_, 20240102, 20240104, 0, 0, 0), 1);
    stopped.Stop();
    stopped.MakeAllCustomData();
    vexoCustomManager daily;
    ASSERT_EQ(daily.SetCustomInfo(&custom_, 20240102, 20240104, 0, 0, 100), 1);
    daily.MakeAllCustomData();
  }
  EXPECT_TRUE(vexo::testing::read_file(custom_file(20240102)).empty());
  EXPECT_TRUE(vexo::testing::read_file(custom_file(20240104)).empty());

  // An undefined code changes nothing: the earlier settings still compute.
  vexoCustomManager manager;
  ASSERT_EQ(manager.SetCustomInfo(&custom_, 20240102, 20240102, 0, 0, 0), 1);
  tagStockBaseIndex unknown = instrument(MARKET_SH, "NOSUCH", 2, 1);
  EXPECT_EQ(manager.SetCustomInfo(&unknown, 20240104, 20240104, 0, 0, 0), 0);
  manager.MakeAllCustomData();
  EXPECT_EQ(values(20240102).size(), 2u);
  EXPECT_TRUE(vexo::testing::read_file(custom_file(20240104)).empty());
}

TEST_F(CustomManagerTest, RelatedNamesAndLiveValues) {
  define(definition(MARKET_SH, "TRIO", 0, {"SH600000", "SZ000001", "SH600001"}, {"price<SH600000>"}));
  vexoCustomManager manager;
  std::vector<std::string> names{"kept"};
  EXPECT_EQ(manager.GetRelationCode("0_TRIO", names), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "SH600000", "SZ000001", "SH600001"}));
  EXPECT_EQ(manager.GetRelationCode("0_NONE", names), 0);
  EXPECT_EQ(manager.IsSelfRequest("SH600000"), 0) << "no custom code set yet";

  ASSERT_EQ(manager.SetCustomInfo(&custom_, kToday, kToday, 0, 0, 0), 1);
  EXPECT_EQ(manager.IsSelfRequest("SZ000001"), 1);
  EXPECT_EQ(manager.IsSelfRequest("SH600001"), 0);

  tagCustomFormulaValue value{};
  const tagMARKETDATABase main = tick(kToday, 100000, 1234, 10);
  const tagMARKETDATABase leg = tick(kToday, 95959, 567, 10);
  EXPECT_EQ(manager.UpdateCache("SH600001", &leg, value), 0) << "not related";
  EXPECT_EQ(manager.UpdateCache("SH600000", &main, value), 0) << "SZ000001 has no live tick yet";
  EXPECT_EQ(manager.UpdateCache("SZ000001", &leg, value), 0) << "not the main code";
  ASSERT_EQ(manager.UpdateCache("SH600000", &main, value), 1);
  EXPECT_NEAR(value.dValue[0], 6.67, 1e-9);
  EXPECT_EQ(+value.nTime, 1000000);
  EXPECT_EQ(+value.nDate, kToday);
}

}  // namespace
}  // namespace vexo::dataengine::custom_test
