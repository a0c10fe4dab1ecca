// Code lists written by an independent Python peer (struct, GBK names) load through both paths
// (raw records and the packed list); lookups by code and by prefixed name; aliases after delete;
// the master-code check.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "data/datacache/market_tables.h"
#include "data/datacache/tests/datacache_fixture.h"
#include "link/zipunit/zip_codelist.h"
#include "platform/testing/waits.h"
#include "platform/window/messagebox.h"
#include "testing/support.h"

namespace vexo::datacache::test {
namespace {

// Writes SH.codes, SZ.codes and SQ.codes into argv[1]: 172-byte code-list records, names in GBK
// and UTF-16LE, list positions in order.
constexpr const char* kCodeListScript = R"PY(
import os, struct, sys
LISTS = {
    'SH': (0, [(3, '000001', '上证指数'), (1, '510050', '上证50ETF'), (0, '600000', '浦发银行'),
               (0, '600036', '招商银行'), (0, '601318', '中国平安')]),
    'SZ': (1, [(0, '000001', '平安银行'), (0, '000002', '万科Ａ'), (1, '159915', '创业板ETF'),
               (3, '399001', '深证成指')]),
    'SQ': (3, [(5, 'CU2406', '沪铜2406'), (5, 'AL2407', '沪铝2407'), (5, 'AU2412', '黄金2412')]),
}
for prefix, (market, items) in LISTS.items():
    out = b''
    for pos, (kind, code, name) in enumerate(items):
        key = market | (kind << 8) | (2 << 16)
        rec = struct.pack('<Q15s15s21s30s40s2siB10siiiiiiH', key, code.encode('ascii'), b'',
                          name.encode('gbk'), code.encode('utf-16-le'), name.encode('utf-16-le'),
                          b'', 1000 + pos, 0, b'', 0, 0, 0, 0, 1, 1, pos)
        assert len(rec) == 172
        out += rec
    with open(os.path.join(sys.argv[1], prefix + '.codes'), 'wb') as f:
        f.write(out)
)PY";

std::vector<tagStockBaseIndex> read_records(const std::string& path) {
  const std::string bytes = testing::read_file(path);
  EXPECT_EQ(bytes.size() % sizeof(tagStockBaseIndex), 0u) << path;
  std::vector<tagStockBaseIndex> records(bytes.size() / sizeof(tagStockBaseIndex));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(tagStockBaseIndex));
  return records;
}

std::vector<char> pack(const std::vector<tagStockBaseIndex>& records) {
  std::vector<char> packed(records.size() * ZIP_CODELIST_RECORD_MAX);
  const int n = zip_codelist(records.data(), sizeof(tagStockBaseIndex), static_cast<int>(records.size()),
                             reinterpret_cast<unsigned char*>(packed.data()));
  packed.resize(static_cast<std::size_t>(n));
  return packed;
}

class PythonCodeLists : public test::PublishedStore {
 protected:
  void SetUp() override {
    PublishedStore::SetUp();
    const testing::RunResult python = testing::run_python(kCodeListScript, {dir_.path()});
    ASSERT_EQ(python.exit_code, 0);
    sh_ = read_records(dir_.file("SH.codes"));
    const auto sz = read_records(dir_.file("SZ.codes"));
    const auto sq = read_records(dir_.file("SQ.codes"));
    ASSERT_EQ(sh_.size(), 5u);
    // SH as raw records, SZ and SQ through the packed list the server sends.
    quote().SetStockCodeList(MARKET_SH, sh_.data(), static_cast<int32_t>(sh_.size()), 10);
    const std::vector<char> sz_packed = pack(sz);
    const std::vector<char> sq_packed = pack(sq);
    ASSERT_EQ(quote().mallocCache(MARKET_SZ, 4, 8, sz_packed.data(), sz_packed.data() + sz_packed.size()), 1);
    ASSERT_EQ(quote().mallocCache(MARKET_SQ, 3, 8, sq_packed.data(), sq_packed.data() + sq_packed.size()), 1);
  }

  testing::TempDir dir_;
  std::vector<tagStockBaseIndex> sh_;
};

TEST_F(PythonCodeLists, LoadWithTheirCountsCapacitiesAndGbkNames) {
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SH), 5);
  EXPECT_EQ(quote().GetStockAllByIndex(MARKET_SH), 10);
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SZ), 4);
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SQ), 3);
  std::vector<tagStockBaseIndex> copy(5);
  ASSERT_EQ(quote().GetStockCodeList(MARKET_SH, copy.data()), 1);
  EXPECT_EQ(std::memcmp(copy.data(), sh_.data(), 5 * sizeof(tagStockBaseIndex)), 0);
  EXPECT_EQ(quote().GetStockCodeList(MARKET_ZJ, copy.data()), -1);
  EXPECT_EQ(quote().GetStockCodeList(30, copy.data()), -1);
}

TEST_F(PythonCodeLists, LookupByCode) {
  struct Case {
    int32_t market;
    const char* code;
    int32_t result;
    const char* name;  // UTF-8; the GBK field and the wide field must both hold it
    int32_t type;
  };
  const Case cases[] = {
      {MARKET_SH, "600036", 1, "招商银行", 0},   {MARKET_SH, "000001", 1, "上证指数", 3},
      {MARKET_SH, "601318", 1, "中国平安", 0},   {MARKET_SZ, "000001", 1, "平安银行", 0},
      {MARKET_SZ, "000002", 1, "万科Ａ", 0},     {MARKET_SZ, "159915", 1, "创业板ETF", 1},
      {MARKET_SQ, "AL2407", 1, "沪铝2407", 5},   {MARKET_SQ, "al2407", 1, "沪铝2407", 5},
      {MARKET_SH, "600001", -1, "", 0},         {MARKET_SH, "60003", -1, "", 0},
      {MARKET_ZJ, "600000", -1, "", 0},         {MARKET_SZ, "600000", -1, "", 0},
      {30, "600000", -1, "", 0},                {-1, "600000", -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.market) + " " + c.code);
    tagStockBaseIndex out = stock(0, "unchanged");
    ASSERT_EQ(quote().GetIndexAnsi(c.market, c.code, out), c.result);
    if (c.result != 1) {
      EXPECT_EQ(code_of(out), "unchanged");
      continue;
    }
    const std::u16string name = utf8_to_u16(c.name).value();
    EXPECT_EQ(out.wide_name(), name);
    EXPECT_EQ(std::string(text_field(out.name)), u16_to_gbk(name).value());
    EXPECT_EQ(+out.market(), c.market);
    EXPECT_EQ(+out.security_type(), c.type);
  }
}

TEST_F(PythonCodeLists, PositionsAndTypedLookups) {
  EXPECT_EQ(quote().GetStockIndex(MARKET_SH, "600000"), 2);
  EXPECT_EQ(quote().GetStockIndex(MARKET_SQ, "AU2412"), 2);
  EXPECT_EQ(quote().GetStockIndex(MARKET_SQ, "au2412"), -1);
  tagStockBaseIndex out;
  quote().SetLastTradeDate(MARKET_SH, 20240105);
  EXPECT_EQ(quote().GetStockByIndex(MARKET_SH, 4, out), 20240105);
  EXPECT_EQ(code_of(out), "601318");
  EXPECT_EQ(quote().GetStockByIndex(MARKET_SH, 5, out), -1);  // beyond the count
  EXPECT_EQ(quote().GetStockByIndex(MARKET_SH, -1, out), -1);

  // 399001 is only an index; 000001 is an index in SH and a stock in SZ; 159915 a fund.
  EXPECT_EQ(quote().GetIndexForsymbol("399001", out), 0);
  EXPECT_EQ(quote().GetIndexForsymbol("000001", out), 1);
  EXPECT_EQ(+out.market(), MARKET_SZ);
  EXPECT_EQ(quote().GetIndexForsymbol("159915", out), 1);
  EXPECT_EQ(quote().GetIndexForsymbol("999999", out), -1);
  EXPECT_EQ(quote().GetIndexForTradingAccount("000001", out), 1);
  EXPECT_EQ(+out.market(), MARKET_SZ);
  EXPECT_EQ(quote().GetIndexForTradingAccount("399001", out), -1);
  EXPECT_EQ(quote().GetIndexAnsiByType("000001", 3, out), 1);
  EXPECT_EQ(+out.market(), MARKET_SH);
  EXPECT_EQ(quote().GetIndexAnsiByType("000001", -1, out), -1);
}

TEST_F(PythonCodeLists, CaseSpellingsAreCachedAndAllGoWithTheDeletedRecord) {
  tagStockBaseIndex out;
  // The scan of market 3 finds another spelling and caches it; a third spelling is not cached.
  EXPECT_EQ(quote().GetIndexAnsi2(MARKET_SQ, "cu2406", out), -1);
  ASSERT_EQ(quote().GetIndexAnsi(MARKET_SQ, "cu2406", out), 1);
  EXPECT_EQ(quote().GetIndexAnsi2(MARKET_SQ, "cu2406", out), 1);
  EXPECT_EQ(quote().GetIndexAnsi2(MARKET_SQ, "Cu2406", out), -1);

  // Deleting by the alias removes the record and every spelling that leads to it.
  quote().DeleteStockCodeList(MARKET_SQ, "cu2406");
  for (const char* spelling : {"CU2406", "cu2406", "Cu2406"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(quote().GetIndexAnsi2(MARKET_SQ, spelling, out), -1);
    EXPECT_EQ(quote().GetIndexAnsi(MARKET_SQ, spelling, out), -1);
    EXPECT_EQ(quote().GetStockIndex(MARKET_SQ, spelling), -1);
  }
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SQ), 3);
  ASSERT_NE(quote().GetStockByIndex(MARKET_SQ, 0, out), -1);
  EXPECT_EQ(out.key, 0u);
  EXPECT_EQ(code_of(out), "");
  // Records after the hole are still found by another spelling.
  EXPECT_EQ(quote().GetIndexAnsi(MARKET_SQ, "au2412", out), 1);
  EXPECT_EQ(code_of(out), "AU2412");
}

TEST_F(PublishedStore, MarketsFromSevenOnFindOnlyMappedCodes) {
  const tagStockBaseIndex list[] = {stock(MARKET_SG, "AG9999")};
  quote().SetStockCodeList(MARKET_SG, list, 1, 4);
  tagStockBaseIndex out;
  EXPECT_EQ(quote().GetIndexAnsi(MARKET_SG, "AG9999", out), 1);
  EXPECT_EQ(quote().GetIndexAnsi(MARKET_SG, "ag9999", out), -1);
  quote().AppendStockCodeList(MARKET_SG, stock(MARKET_SG, "AU9999"));
  EXPECT_EQ(quote().GetIndexAnsi(MARKET_SG, "AU9999", out), 1);
  EXPECT_EQ(+out.list_index, 1);
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SG), 2);
}

TEST_F(PublishedStore, RefusedListsLeaveTheOldOne) {
  const tagStockBaseIndex list[] = {stock(MARKET_SH, "600000"), stock(MARKET_SH, "600036")};
  quote().SetStockCodeList(MARKET_SH, list, 2, 2);
  quote().SetStockCodeList(MARKET_SH, list, 2, 1);        // count above capacity
  quote().SetStockCodeList(MARKET_SH, list, -1, 5);       // negative count
  quote().SetStockCodeList(MARKET_SH, list, 2, 70000);    // beyond 16-bit positions
  quote().SetStockCodeList(30, list, 2, 2);               // no such slot
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SH), 2);
  EXPECT_EQ(quote().GetStockAllByIndex(MARKET_SH), 2);
  // A full list takes no append.
  quote().AppendStockCodeList(MARKET_SH, stock(MARKET_SH, "601318"));
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SH), 2);
  tagStockBaseIndex out;
  EXPECT_EQ(quote().GetIndexAnsi(MARKET_SH, "601318", out), -1);
  // An empty list: zeroed capacity, empty map, GetStockCodeList copies nothing.
  quote().SetStockCodeList(MARKET_SH, nullptr, 0, 3);
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SH), 0);
  EXPECT_EQ(quote().GetStockAllByIndex(MARKET_SH), 3);
  EXPECT_EQ(quote().GetStockCodeList(MARKET_SH, nullptr), 1);
  EXPECT_EQ(quote().GetIndexAnsi(MARKET_SH, "600000", out), -1);
}

TEST_F(PublishedStore, TheCodeMapLeadsToTheArrayPositionWhateverTheRecordSays) {
  // The server's list-position fields disagree with the places: the lookups copy the record at
  // its place in the list and never a position beyond it.
  tagStockBaseIndex list[] = {stock(MARKET_SZ, "000001"), stock(MARKET_SZ, "000002")};
  list[0].list_index = 4000;
  list[1].list_index = 0;
  quote().SetStockCodeList(MARKET_SZ, list, 2, 2);
  tagStockBaseIndex out;
  ASSERT_EQ(quote().GetIndexAnsi(MARKET_SZ, "000001", out), 1);
  EXPECT_EQ(code_of(out), "000001");
  ASSERT_EQ(quote().GetIndexAnsi2(MARKET_SZ, "000002", out), 1);
  EXPECT_EQ(code_of(out), "000002");
  EXPECT_EQ(quote().GetStockIndex(MARKET_SZ, "000001"), 0);
}

// --- Lookup by prefixed name -----------------------------------------------------------------

TEST_F(PublishedStore, EveryPrefixReachesItsMarket) {
  // The same code in all 17 markets, each record named after its market.
  for (int32_t market = 0; market < kMarketCount; ++market) {
    const tagStockBaseIndex list[] = {stock(market, "600000", 0, "M" + std::to_string(market))};
    quote().SetStockCodeList(market, list, 1, 1);
  }
  for (int32_t market = 0; market < kMarketCount; ++market) {
    const std::u16string name = std::u16string(market_prefix(market)) + u"600000";
    SCOPED_TRACE(u16_to_utf8(name).value());
    tagStockBaseIndex out;
    ASSERT_EQ(vexoGetStockByName(name, out), 1);
    EXPECT_EQ(+out.market(), market);
    EXPECT_EQ(out.wide_name(), utf8_to_u16("M" + std::to_string(market)).value());
  }
  struct Case {
    std::u16string_view name;
    int32_t result;
  };
  const Case unknown[] = {
      {u"XX600000", -1}, {u"sh600000", -1}, {u"SH", -1},      {u"S", -1},
      {u"", -1},         {u"SH600001", -1}, {u"中国600000", -1},
  };
  for (const Case& c : unknown) {
    SCOPED_TRACE(u16_to_utf8(c.name).value());
    tagStockBaseIndex out = stock(0, "dirty");
    EXPECT_EQ(vexoGetStockByName(c.name, out), c.result);
    EXPECT_EQ(out.key, 0u);  // zeroed first in every case
    EXPECT_EQ(code_of(out), "");
  }
}

TEST_F(PublishedStore, NameLookupWithoutAStoreAndTheSevenPrefixMarketNames) {
  _dataQuote = nullptr;
  tagStockBaseIndex out;
  EXPECT_EQ(vexoGetStockByName(u"SH600000", out), -1);
  const std::pair<std::u16string_view, int32_t> table[] = {
      {u"SH600000", 0}, {u"SZ000001", 1}, {u"ZJIF2406", 2}, {u"SQCU2406", 3}, {u"DLM2409", 4},
      {u"ZZSR409", 5},  {u"SY1", 6},      {u"SG1", -1},     {u"HO600000", -1}, {u"QZ1", -1},
      {u"XX1", -1},     {u"S", -1},
  };
  for (const auto& [name, market] : table) EXPECT_EQ(vexoGetMarketByName(name), market);
}

// --- Master codes ------------------------------------------------------------------------------

class MasterCodeCheck : public test::PublishedStore {
 protected:
  void SetUp() override {
    PublishedStore::SetUp();
    set_home(home_.path());
    _dataFinance = &finance_;
    set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string&, UINT type) {
      shown_.push_back(u16_to_utf8(text).value());
      EXPECT_EQ(type & 0xF, MB_OK);
      // The box must not hold the market lock: another thread reads the market meanwhile and
      // either gets through or stops at the lock.
      auto reader = std::make_unique<Reader>();
      Reader& r = *reader;
      r.thread = std::thread([this, &r] {
        r.id = GetCurrentThreadId();
        quote().GetStockNumByIndex(MARKET_SH);
        r.done = true;
      });
      const bool settled = vexo::testing::wait_until([&r] {
        return r.done.load() || (r.id.load() != 0 && vexo::thread_wait(r.id) == vexo::ThreadWait::locked);
      });
      lock_free_.push_back(settled && r.done.load());
      readers_.push_back(std::move(reader));
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_hook(nullptr);
    for (auto& reader : readers_) reader->thread.join();
    PublishedStore::TearDown();
  }
  void flag() { testing::write_file(home_.file("chkmaster.flag"), ""); }

  testing::TempDir home_;
  vexoFinanceData finance_;
  std::vector<std::string> shown_;
  std::vector<bool> lock_free_;
  // A reader of the market started while a box was up; joined once the boxes are gone.
  struct Reader {
    std::atomic<DWORD> id{0};
    std::atomic<bool> done{false};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Reader>> readers_;
};

TEST_F(MasterCodeCheck, ListsCodesWithoutMasterCodeAfterLeavingTheLock) {
  finance_.setMasterCode(MARKET_SH, "600000", tagSecurityMasterCode{});
  const tagStockBaseIndex list[] = {
      stock(MARKET_SH, "600000", 0), stock(MARKET_SH, "600001", 0), stock(MARKET_SH, "000849", 3),
      stock(MARKET_SH, "110001", 2), stock(MARKET_SH, "000300", 3), stock(MARKET_SH, "510050", 1),
      stock(MARKET_SH, "900901", 4), stock(MARKET_SH, "5118801", 1),
  };
  quote().SetStockCodeList(MARKET_SH, list, 8, 8);
  EXPECT_TRUE(shown_.empty()) << "no flag file, no check";

  flag();
  quote().SetStockCodeList(MARKET_SH, list, 8, 8);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "SH,STOCK,600001\r\nSH,INDEX,000300\r\nSH,FUND,510050\r\nSH,OTHER,900901\r\n");
  EXPECT_TRUE(lock_free_[0]);
  EXPECT_EQ(quote().GetStockNumByIndex(MARKET_SH), 8);  // installed whatever the check says

  // SZ prefix and exemptions; markets other than 0 and 1 are not checked.
  const tagStockBaseIndex sz[] = {stock(MARKET_SZ, "399965", 3), stock(MARKET_SZ, "000001", 0)};
  quote().SetStockCodeList(MARKET_SZ, sz, 2, 2);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1], "SZ,STOCK,000001\r\n");
  quote().SetStockCodeList(MARKET_ZJ, sz, 2, 2);
  EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(MasterCodeCheck, NothingShownWhenEveryCodeHasOneOrThereIsNoFinanceData) {
  flag();
  const tagStockBaseIndex list[] = {stock(MARKET_SZ, "000001"), stock(MARKET_SZ, "000002")};
  finance_.setMasterCode(MARKET_SZ, "000001", tagSecurityMasterCode{});
  finance_.setMasterCode(MARKET_SZ, "000002", tagSecurityMasterCode{});
  quote().SetStockCodeList(MARKET_SZ, list, 2, 2);
  _dataFinance = nullptr;
  quote().SetStockCodeList(MARKET_SZ, list, 2, 2);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(MasterCodeCheck, TheReportKeepsWholeLinesWithinItsText) {
  flag();
  std::vector<tagStockBaseIndex> list;
  for (int i = 0; i < 100; ++i) list.push_back(stock(MARKET_SH, std::to_string(600100 + i)));
  quote().SetStockCodeList(MARKET_SH, list.data(), 100, 100);
  ASSERT_EQ(shown_.size(), 1u);
  const std::string& text = shown_[0];
  EXPECT_LE(text.size(), static_cast<std::size_t>(kMasterCheckTextBytes - 1));
  EXPECT_EQ(text.size(), 58u * 17u);  // 58 whole lines of "SH,STOCK,6001xx\r\n"
  EXPECT_EQ(text.substr(text.size() - 17), "SH,STOCK,600157\r\n");
}

TEST_F(MasterCodeCheck, ListingDateFromTheMasterCode) {
  tagSecurityMasterCode master{};
  std::memcpy(master.list_date, "19991110", 8);
  std::memcpy(master.end_date, "20991231", 8);
  finance_.setMasterCode(MARKET_SH, "600000", master);
  std::memcpy(master.list_date, "2001082712", 10);  // the field full of digits, no terminator
  finance_.setMasterCode(MARKET_SZ, "000002", master);
  int32_t date = 0;
  ASSERT_TRUE(vexoGetOpenDateByStock(MARKET_SH, "600000", date));
  EXPECT_EQ(date, 19991110);
  ASSERT_TRUE(vexoGetOpenDateByStock(MARKET_SZ, "000002", date));
  EXPECT_EQ(date, 2001082712);  // the ten digits of the field, never those of the next one
  EXPECT_FALSE(vexoGetOpenDateByStock(MARKET_SH, "600001", date));
  EXPECT_FALSE(vexoGetOpenDateByStock(20, "600000", date));
  _dataFinance = nullptr;
  EXPECT_FALSE(vexoGetOpenDateByStock(MARKET_SH, "600000", date));
}

}  // namespace
}  // namespace vexo::datacache::test
