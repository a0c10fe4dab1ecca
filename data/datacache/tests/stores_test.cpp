// Per-position stores and their bounds, the minute bars of the day, installing and releasing a
// market with its files, last prices and the minute window.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "data/datacache/file_utilities.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/tests/datacache_fixture.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_codelist.h"
#include "testing/support.h"

namespace vexo::datacache::test {
namespace {

tagMARKETDATABase snapshot(int32_t last) {
  tagMARKETDATABase r;
  std::memset(&r, 0, sizeof r);
  r.last = last;
  r.tick_count = last;
  return r;
}

tagMinuteDataBase bar(int32_t close) {
  tagMinuteDataBase r;
  std::memset(&r, 0, sizeof r);
  r.close = close;
  return r;
}

class MarketStores : public test::PublishedStore {
 protected:
  void SetUp() override {
    PublishedStore::SetUp();
    // Three instruments in a list of capacity 5; arrays of that capacity.
    const tagStockBaseIndex list[] = {stock(MARKET_SZ, "000001"), stock(MARKET_SZ, "000002"),
                                      stock(MARKET_SZ, "000004")};
    quote().SetStockCodeList(MARKET_SZ, list, 3, 5);
    quote().SetMarketSnapShot(MARKET_SZ, nullptr, 0, 5);
    quote().SetMinuteSnapShot(MARKET_SZ, nullptr, 0, 5);
  }
};

TEST_F(MarketStores, PositionsAreBoundedByTheArrayAndTheList) {
  quote().SetMarketSnapShotByIndex(MARKET_SZ, 2, snapshot(1234));
  struct Case {
    int32_t market;
    int32_t position;
    int32_t result;
  };
  // Snapshots: inside the list only (count 3).
  const Case snapshots[] = {{MARKET_SZ, 2, 1},  {MARKET_SZ, 3, -1},   {MARKET_SZ, -1, -1},
                            {MARKET_SZ, 8191, -1}, {MARKET_SH, 0, -1}, {30, 0, -1}};
  for (const Case& c : snapshots) {
    tagMARKETDATABase out = snapshot(-7);
    EXPECT_EQ(quote().GetMarketSnapShotByIndex(c.market, c.position, out), c.result) << c.position;
    EXPECT_EQ(+out.last, c.result == 1 ? 1234 : -7);
  }
  // Minute snapshots: inside the array (capacity 5), never beyond it.
  quote().SetMinuteSnapShotByIndex(MARKET_SZ, 4, bar(44));
  quote().SetMinuteSnapShotByIndex(MARKET_SZ, 5, bar(55));     // beyond the array: ignored
  quote().SetMinuteSnapShotByIndex(MARKET_SZ, 8191, bar(55));
  const Case minutes[] = {{MARKET_SZ, 4, 1}, {MARKET_SZ, 5, -1}, {MARKET_SZ, 8191, -1}, {MARKET_SZ, -3, -1}};
  for (const Case& c : minutes) {
    tagMinuteDataBase out = bar(-7);
    EXPECT_EQ(quote().GetMinuteSnapShotByIndex(c.market, c.position, out), c.result) << c.position;
    EXPECT_EQ(+out.close, c.result == 1 ? 44 : -7);
  }
  // Arrays never created answer -1; stores into them do nothing.
  tagStockDBInfo info{};
  quote().SetStockTableInfoByIndex(MARKET_SZ, 0, info);
  EXPECT_EQ(quote().GetStockTableInfoByIndex(MARKET_SZ, 0, info), -1);
  EXPECT_EQ(quote().GetStockTableInfo(MARKET_SZ, &info), -1);
}

TEST_F(MarketStores, WholeArraysCopyTheListsCount) {
  const tagMarketMFlowBase flows[2] = {{{1}}, {{2}}};
  quote().SetMarketMoneyflow(MARKET_SZ, flows, 2, 5);
  std::vector<tagMarketMFlowBase> out(3);
  out[2].bytes[0] = 9;
  ASSERT_EQ(quote().GetMarketMoneyflow(MARKET_SZ, out.data()), 1);
  EXPECT_EQ(out[0].bytes[0], 1);
  EXPECT_EQ(out[1].bytes[0], 2);
  EXPECT_EQ(out[2].bytes[0], 0);  // the third position exists, zeroed
  // A smaller array than the list gives only what it has.
  quote().SetMinuteMoneyflow(MARKET_SZ, nullptr, 0, 1);
  std::vector<tagMinuteMFlowBase> minute(3);
  minute[1].bytes[0] = 9;
  ASSERT_EQ(quote().GetMinuteMoneyflow(MARKET_SZ, minute.data()), 1);
  EXPECT_EQ(minute[1].bytes[0], 9);
  // More records than room is refused and the array stays as it was.
  quote().SetMarketMoneyflow(MARKET_SZ, flows, 2, 1);
  ASSERT_EQ(quote().GetMarketMoneyflow(MARKET_SZ, out.data()), 1);
  EXPECT_EQ(out[1].bytes[0], 2);
  tagMarketMFlowBase one;
  EXPECT_EQ(quote().GetMarketMoneyflowByIndex(MARKET_SZ, 4, one), 1);
}

TEST_F(MarketStores, MinuteDaysJoinAndNeverShrink) {
  const int32_t minutes = market_minutes_per_day(MARKET_SZ);
  ASSERT_EQ(minutes, 253);
  std::vector<tagMinuteDataBase> day(static_cast<std::size_t>(minutes));
  for (int32_t i = 0; i < minutes; ++i) day[i] = bar(100 + i);
  struct Step {
    int32_t from;
    int32_t to;
    int32_t result;
    int32_t filled;
  };
  const Step steps[] = {
      {0, 5, 1, 5},   // a new day
      {7, 9, 0, 5},   // leaves a gap: stored, count unchanged
      {5, 9, 1, 9},   // joins
      {2, 4, 1, 9},   // rewrites earlier bars: bars 5 to 8 stay counted
      {9, 9, 1, 9},   // an empty range at the end
      {0, 254, -1, 9},  // beyond the day
      {5, 4, -1, 9},
      {-1, 3, -1, 9},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.from) + ".." + std::to_string(s.to));
    EXPECT_EQ(quote().UpdateMinuteData(day.data(), MARKET_SZ, 1, s.from, s.to), s.result);
    EXPECT_EQ(quote().GetMinuteNumByStkIndex(MARKET_SZ, 1), s.filled);
  }
  std::vector<tagMinuteDataBase> out(static_cast<std::size_t>(minutes));
  ASSERT_EQ(quote().GetMinuteDataByIndex(MARKET_SZ, 1, out.data()), 1);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(+out[i].close, 100 + i) << i;
  EXPECT_EQ(+out[9].close, 0);

  // Days exist only for markets with a trading day and positions 0 to 5999.
  EXPECT_EQ(quote().UpdateMinuteData(day.data(), 17, 1, 0, 1), -1);
  EXPECT_EQ(quote().UpdateMinuteData(day.data(), MARKET_SZ, kMinuteDayPositions, 0, 1), -1);
  EXPECT_EQ(quote().UpdateMinuteData(day.data(), MARKET_SZ, 8191, 0, 1), -1);
  EXPECT_EQ(quote().GetMinuteNumByStkIndex(MARKET_SZ, 8191), 0);
  EXPECT_EQ(quote().GetMinuteDataByIndex(MARKET_SZ, 8191, out.data()), -1);

  // Deleting a day keeps its count.
  quote().DeleteMinuteDataByIndex(MARKET_SZ, 1);
  EXPECT_EQ(quote().GetMinuteDataByIndex(MARKET_SZ, 1, out.data()), -1);
  EXPECT_EQ(quote().GetMinuteNumByStkIndex(MARKET_SZ, 1), 9);
  quote().DeleteMinuteDataByIndex(MARKET_SZ, 6000);  // outside: nothing
}

TEST_F(PublishedStore, MallocCacheInstallsAPackedListAndRefusesABrokenOne) {
  std::vector<tagStockBaseIndex> list = {stock(MARKET_SH, "600000", 0, "浦发银行"),
                                         stock(MARKET_SH, "600036", 0, "招商银行")};
  std::vector<char> packed(list.size() * ZIP_CODELIST_RECORD_MAX);
  const int n = zip_codelist(list.data(), sizeof(tagStockBaseIndex), 2, reinterpret_cast<unsigned char*>(packed.data()));
  ASSERT_GT(n, 0);
  ASSERT_EQ(quote().mallocCache(MARKET_SH, 2, 4, packed.data(), packed.data() + n), 1);
  tagStockBaseIndex out;
  ASSERT_EQ(quote().GetIndexAnsi(MARKET_SH, "600036", out), 1);
  EXPECT_EQ(out.wide_name(), u"招商银行");
  tagMARKETDATABase snap;
  EXPECT_EQ(quote().GetMarketSnapShotByIndex(MARKET_SH, 1, snap), 1);  // empty arrays exist
  tagMinuteMFlowBase flow;
  EXPECT_EQ(quote().GetMinuteMoneyflowByIndex(MARKET_SH, 3, flow), 1);

  // A packed list cut short leaves the market as it was.
  EXPECT_EQ(quote().mallocCache(MARKET_SH, 2, 4, packed.data(), packed.data() + n - 1), 0);
  EXPECT_EQ(quote().mallocCache(MARKET_SH, 3, 4, packed.data(), packed.data() + n), 0);
  EXPECT_EQ(quote().mallocCache(MARKET_SH, 2, 1, packed.data(), packed.data() + n), 0);
  EXPECT_EQ(quote().mallocCache(MARKET_SH, 2, 4, nullptr, nullptr), 0);
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SH), 2);
  EXPECT_EQ(quote().GetIndexAnsi(MARKET_SH, "600000", out), 1);
}

TEST_F(PublishedStore, ReleaseCacheEmptiesTheMarketAndDeletesOnlyItsFiles) {
  testing::TempDir home;
  set_home(home.path());
  namespace fs = std::filesystem;
  const std::vector<std::string> files = {"cache/minute/SH600000_20240105.quote",
                                          "cache/minute/SZ000001_20240105.quote",
                                          "cache/market/SZ000002_20240105.quote",
                                          "cache/market/SH600036_20240105.quote",
                                          "cache/market/other.quote"};
  fs::create_directories(home.file("cache/minute"));
  fs::create_directories(home.file("cache/market/SZsub"));
  for (const std::string& f : files) testing::write_file(home.file(f), "x");

  const tagStockBaseIndex list[] = {stock(MARKET_SZ, "000001")};
  quote().SetStockCodeList(MARKET_SZ, list, 1, 2);
  quote().SetMarketSnapShot(MARKET_SZ, nullptr, 0, 2);
  std::vector<tagMinuteDataBase> day(253);
  ASSERT_EQ(quote().UpdateMinuteData(day.data(), MARKET_SZ, 0, 0, 3), 1);
  quote().SetLastMarketVersion(MARKET_SZ, 2024010501);
  quote().SetLastTradeDate(MARKET_SZ, 20240105);
  quote().SetLastClosingDate(MARKET_SZ, 20240104);
  const int32_t dates[] = {20240104, 20240105};
  quote().AddTradeDate(MARKET_SZ, 2, dates);

  // Slots without a prefix delete nothing.
  quote().releaseCache(20);
  for (const std::string& f : files) EXPECT_TRUE(fs::exists(home.file(f))) << f;

  quote().releaseCache(MARKET_SZ);
  EXPECT_TRUE(fs::exists(home.file(files[0])));
  EXPECT_FALSE(fs::exists(home.file(files[1])));
  EXPECT_FALSE(fs::exists(home.file(files[2])));
  EXPECT_TRUE(fs::exists(home.file(files[3])));
  EXPECT_TRUE(fs::exists(home.file(files[4])));
  EXPECT_TRUE(fs::exists(home.file("cache/market/SZsub")));

  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SZ), 0);
  EXPECT_EQ(quote().GetStockAllByIndex(MARKET_SZ), 0);
  EXPECT_EQ(quote().GetLastMarketVersion(MARKET_SZ), 0u);
  EXPECT_EQ(quote().GetLastTradeDate(MARKET_SZ), 0u);
  EXPECT_EQ(quote().GetLastClosingDate(MARKET_SZ), 0u);
  EXPECT_EQ(quote().GetMinuteNumByStkIndex(MARKET_SZ, 0), 0);
  EXPECT_EQ(quote().GetMinuteDataByIndex(MARKET_SZ, 0, day.data()), -1);
  EXPECT_EQ(quote().GetStockIndex(MARKET_SZ, "000001"), -1);
  tagMARKETDATABase snap;
  EXPECT_EQ(quote().GetMarketSnapShot(MARKET_SZ, &snap), -1);
  EXPECT_EQ(quote().BinSearch(MARKET_SZ, 20240105, -1), 1);  // the calendar stays
}

TEST(DeleteFiles, MatchesNamesInTheFolderOnly) {
  testing::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.file("SHsub"));
  testing::write_file(dir.file("SH600000.quote"), "x");
  testing::write_file(dir.file("sh600001.quote"), "x");  // wildcards ignore case
  testing::write_file(dir.file("SZ000001.quote"), "x");
  testing::write_file(dir.file("SHsub/SH1.quote"), "x");
  const std::u16string folder = utf8_to_u16(dir.path()).value();
  EXPECT_EQ(vexoDeleteFiles(folder.c_str(), u"SH*.*"), 1);
  EXPECT_FALSE(fs::exists(dir.file("SH600000.quote")));
  EXPECT_FALSE(fs::exists(dir.file("sh600001.quote")));
  EXPECT_TRUE(fs::exists(dir.file("SZ000001.quote")));
  EXPECT_TRUE(fs::exists(dir.file("SHsub/SH1.quote")));
  EXPECT_EQ(vexoDeleteFiles(u"", u"*.*"), 1);
  EXPECT_EQ(vexoDeleteFiles(nullptr, u"*.*"), 1);
  EXPECT_EQ(vexoDeleteFiles(folder.c_str(), u""), 1);
  EXPECT_TRUE(fs::exists(dir.file("SZ000001.quote")));
}

TEST_F(PublishedStore, LastPricesAndTheMinuteWindow) {
  int32_t price = -1;
  EXPECT_FALSE(quote().GetLastPriceBySymbol("600000", price));
  quote().UpdateLastPriceBySymbol("600000", 1050);
  quote().UpdateLastPriceBySymbol("600000", 1060);
  ASSERT_TRUE(quote().GetLastPriceBySymbol("600000", price));
  EXPECT_EQ(price, 1060);
  EXPECT_EQ(quote().GetMinuteTimeFrom(), 0);
  EXPECT_EQ(quote().GetMinuteTimeTo(), 59);
  EXPECT_EQ(vexoQuoteData::getTMSectionFromTimestamp(6, 612001), 1);
  EXPECT_EQ(vexoQuoteData::getTMSectionFromTimestamp(6, 612000), 2);
  EXPECT_EQ(vexoQuoteData::getTMSectionFromTimestamp(7, 700000), 2);
}

}  // namespace
}  // namespace vexo::datacache::test

namespace vexo::datacache::test {
namespace {

void drain_tick_queue() {
  tagSubscribeItem item;
  while (vexo_popSubscribeHQTickData(item)) {
  }
}

TEST_F(PublishedStore, TickSubscriptionCarriesTheStoredSnapshotsVersion) {
  drain_tick_queue();
  const tagStockBaseIndex list[] = {stock(MARKET_SZ, "000001"), stock(MARKET_SZ, "000002")};
  quote().SetStockCodeList(MARKET_SZ, list, 2, 2);
  quote().SetMarketSnapShot(MARKET_SZ, nullptr, 0, 2);
  tagMARKETDATABase snap;
  std::memset(&snap, 0, sizeof snap);
  snap.tick_count = 4321;
  quote().SetMarketSnapShotByIndex(MARKET_SZ, 1, snap);

  tagStockBaseIndex instrument = list[1];
  instrument.list_index = 1;
  instrument.custom = 1;
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2345678));
  EXPECT_EQ(vexoQuerySubscribeHQTick(nullptr, 1, window), 0);
  ASSERT_EQ(vexoQuerySubscribeHQTick(&instrument, 0x101, window), 1);
  tagSubscribeItem item;
  ASSERT_TRUE(vexo_popSubscribeHQTickData(item));
  EXPECT_EQ(+item.market, MARKET_SZ);
  EXPECT_EQ(+item.operation, 1);
  EXPECT_EQ(std::string(text_field(item.code)), "000002");
  EXPECT_EQ(+item.version, 4321);
  EXPECT_EQ(+item.custom, 1);
  EXPECT_EQ(+item.hwnd, 0x2345678u);
  EXPECT_FALSE(vexo_popSubscribeHQTickData(item));  // the null instrument queued nothing

  // No stored snapshot: version 0.
  instrument.list_index = 7;
  ASSERT_EQ(vexoQuerySubscribeHQTick(&instrument, 1, window), 1);
  ASSERT_TRUE(vexo_popSubscribeHQTickData(item));
  EXPECT_EQ(+item.version, 0);
  drain_tick_queue();
}

}  // namespace
}  // namespace vexo::datacache::test
