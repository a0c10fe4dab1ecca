// Finance data: the adjustment ranges built from seed events (the worked example, a replacement
// chain, a missing first factor), copies handed out by every getter, the factors of one date,
// and keys that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/datacache/finance_data.h"
#include "shared/market_records.h"

namespace {

// Feeds small hand-made records to the finance store and compares what its getters return with
// factors worked out by hand. The two builders below zero a record and fill in the fields a test
// needs, and expect_chain checks a whole chain of adjustment ranges. Tests that need a store
// create their own, so no state passes from one to the next. Setters come before the getters that
// read them, and several tests set the same instrument again to show that stored data is replaced
// while copies already handed out keep their values.
tagStockSeedData seed(int32_t market, const char* code, int32_t date, double first, double second) {
  tagStockSeedData r;
  std::memset(&r, 0, sizeof r);
  r.market = market;
  vexo::set_text_field(r.code, code);
  r.date = date;
  r.first_factor = first;
  r.second_factor = second;
  return r;
}

// The four values count up from base, so 10.0 gives 10, 11, 12 and 13, and a value landing in the
// wrong slot shows up.
tagStockDividendData dividend(int32_t market, const char* code, int32_t date, double base) {
  tagStockDividendData r;
  std::memset(&r, 0, sizeof r);
  r.market = market;
  vexo::set_text_field(r.code, code);
  r.date = date;
  for (int i = 0; i < 4; ++i) r.values[i] = base + i;
  return r;
}

// One expected node. Both dates are inclusive, written as yyyymmdd, and the next range starts on
// the day after to.
struct Range {
  int32_t from;
  int32_t to;
  double first;
  double second;
};

// Walks the chain through its next pointers instead of by index, so the links are tested along
// with the values, and the last one must be null. A failed ASSERT leaves only this helper; the
// calling test runs on.
void expect_chain(const vexo::FuquanChain& chain, std::initializer_list<Range> expected) {
  ASSERT_EQ(chain.size(), expected.size());
  const tagFuquanIndex* node = chain.data();
  for (const Range& range : expected) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->from, range.from);
    EXPECT_EQ(node->to, range.to);
    EXPECT_NEAR(node->first, range.first, 1e-12) << node->from;
    EXPECT_NEAR(node->second, range.second, 1e-12) << node->from;
    node = node->next;
  }
  EXPECT_EQ(node, nullptr);
}

// Two events give three ranges. A range's first is the product of the first factors of all later
// events: 0.5 * 0.8 = 0.4, then 0.8, then 1. Its second is the product of the second factors
// reached so far: 1, then 2, then 2 * 1.25 = 2.5.
TEST(FinanceData, AdjustmentRangesOfTwoEvents) {
  vexoFinanceData finance;
  const tagStockSeedData events[] = {seed(MARKET_SH, "600000", 20100520, 0.5, 2.0),
                                     seed(MARKET_SH, "600000", 20120601, 0.8, 1.25)};
  finance.setStockSeed(events, 2);
  expect_chain(finance.getStockSeed(MARKET_SH, "600000"),
               {{19800101, 20100519, 0.4, 1.0},
                {20100520, 20120531, 0.8, 2.0},
                {20120601, 20991231, 1.0, 2.5}});
  // The market is part of the key, so the same code in another market has no chain.
  EXPECT_TRUE(finance.getStockSeed(MARKET_SZ, "600000").empty());

  // A month and a year boundary: the day before the 1st of March 2012 is the 29th of February.
  const tagStockSeedData leap[] = {seed(MARKET_SZ, "000001", 20120301, 0.5, 2.0),
                                   seed(MARKET_SZ, "000001", 20130101, 0.5, 2.0)};
  finance.setStockSeed(leap, 2);
  expect_chain(finance.getStockSeed(MARKET_SZ, "000001"),
               {{19800101, 20120229, 0.25, 1.0},
                {20120301, 20121231, 0.5, 2.0},
                {20130101, 20991231, 1.0, 4.0}});
}

TEST(FinanceData, ASecondSetReplacesTheChainAndCopiesStayValid) {
  vexoFinanceData finance;
  const tagStockSeedData three[] = {seed(MARKET_SZ, "000002", 20050101, 0.5, 2.0),
                                    seed(MARKET_SZ, "000002", 20060101, 0.5, 2.0),
                                    seed(MARKET_SZ, "000002", 20070101, 0.5, 2.0)};
  finance.setStockSeed(three, 3);
  // Taken before the replacement and walked after it: next pointers still leading into the store's
  // own nodes would break the later check.
  const vexo::FuquanChain before = finance.getStockSeed(MARKET_SZ, "000002");
  ASSERT_EQ(before.size(), 4u);

  const tagStockSeedData one[] = {seed(MARKET_SZ, "000002", 20150615, 0.9, 1.1)};
  finance.setStockSeed(one, 1);
  // One event leaves two ranges, so the new set replaces the four old ones and is not merged with
  // them.
  expect_chain(finance.getStockSeed(MARKET_SZ, "000002"),
               {{19800101, 20150614, 0.9, 1.0}, {20150615, 20991231, 1.0, 1.1}});
  // The copy taken before the replacement is the caller's own and still whole.
  expect_chain(before, {{19800101, 20041231, 0.125, 1.0},
                        {20050101, 20051231, 0.25, 2.0},
                        {20060101, 20061231, 0.5, 4.0},
                        {20070101, 20991231, 1.0, 8.0}});
  finance.setStockSeed(one, 0);  // count 0: nothing changes
  EXPECT_EQ(finance.getStockSeed(MARKET_SZ, "000002").size(), 2u);
}

// A first factor of 0 counts as 1, so the range before it keeps 0.8 instead of dropping to 0. Its
// second factor still applies. The output array needs one entry more than there are events.
TEST(FinanceData, AMissingFirstFactorDividesByNothing) {
  const tagStockSeedData events[] = {seed(MARKET_SH, "600001", 20100520, 0.0, 2.0),
                                     seed(MARKET_SH, "600001", 20120601, 0.8, 1.25)};
  tagFuquanIndex out[3];
  vexoFinanceData::StockSeedDataChange(events, out, 2);
  const double firsts[] = {0.8, 0.8, 1.0};
  const double seconds[] = {1.0, 2.0, 2.5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(out[i].first, firsts[i]) << i;
    EXPECT_DOUBLE_EQ(out[i].second, seconds[i]) << i;
    EXPECT_EQ(out[i].next, nullptr);
  }
}

// Mode 1 puts the event's first factor in value[0] and mode 0 its second. Values 1 to 4 come from
// a dividend of the same date, and only an exact event date matches.
TEST(FinanceData, FactorsOfOneDate) {
  vexoFinanceData finance;
  const tagStockSeedData events[] = {seed(MARKET_SH, "600000", 20100520, 0.5, 2.0),
                                     seed(MARKET_SH, "600000", 20120601, 0.8, 1.25)};
  finance.setStockSeed2(events, 2);
  const tagStockDividendData dividends[] = {dividend(MARKET_SH, "600000", 20120601, 10.0)};
  finance.setDividendData(dividends, 1);

  const struct {
    int32_t date;
    int32_t mode;
    int32_t result;
    double values[5];
  } cases[] = {
      {20100520, 1, 1, {0.5, -1, -1, -1, -1}},   // no dividend that day: values 1..4 untouched
      {20100520, 0, 1, {2.0, -1, -1, -1, -1}},
      {20120601, 1, 1, {0.8, 10, 11, 12, 13}},
      {20120602, 1, 0, {-1, -1, -1, -1, -1}},   // one day off an event
      {20100519, 0, 0, {-1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    tagRehabilitFactor out;
    // The -1 marks slots the call left alone, which a zero could not tell from a written value.
    for (double& v : out.value) v = -1;
    EXPECT_EQ(finance.GetRehabilitFactor(c.date, u"SH600000", out, c.mode), c.result) << c.date;
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(out.value[i], c.values[i]) << c.date << " " << i;
  }
  tagRehabilitFactor out{};
  EXPECT_EQ(finance.GetRehabilitFactor(20100520, u"SZ600000", out, 1), 0);
  // This key has 21 characters, over the limit of 19, and is refused.
  EXPECT_EQ(finance.GetRehabilitFactor(20100520, u"SH6000001234567890123", out, 1), 0);

  // Maps are copies; a later record of the same date replaces the earlier.
  std::map<int32_t, tagStockSeedData> copy = finance.getStockSeed2(MARKET_SH, "600000");
  ASSERT_EQ(copy.size(), 2u);
  const tagStockSeedData again[] = {seed(MARKET_SH, "600000", 20100520, 0.6, 2.0),
                                    seed(MARKET_SH, "600000", 20100520, 0.7, 3.0)};
  finance.setStockSeed2(again, 2);
  EXPECT_DOUBLE_EQ(+copy[20100520].first_factor, 0.5);
  const auto now = finance.getStockSeed2(MARKET_SH, "600000");
  // The event of 20120601 is gone too: a new set replaces the instrument's whole map, and within
  // the set the later record of a date wins.
  ASSERT_EQ(now.size(), 1u);
  EXPECT_DOUBLE_EQ(+now.at(20100520).first_factor, 0.7);
  // Replacing the seed events leaves the dividends in place.
  EXPECT_EQ(finance.getDividendData(MARKET_SH, "600000").size(), 1u);
  EXPECT_TRUE(finance.getDividendData(MARKET_SH, "600001").empty());
}

TEST(FinanceData, RecordsAreCopiedInAndOut) {
  vexoFinanceData finance;
  tagSecurityMasterCode master;
  std::memset(&master, 0, sizeof master);
  vexo::set_text_field(master.list_date, "19991110");
  finance.setMasterCode(MARKET_SH, "600000", master);
  tagSecurityMasterCode out;
  ASSERT_TRUE(finance.getMasterCode(MARKET_SH, "600000", out));
  EXPECT_EQ(vexo::text_field(out.list_date), "19991110");
  vexo::set_text_field(master.list_date, "20000101");
  finance.setMasterCode(MARKET_SH, "600000", master);
  EXPECT_EQ(vexo::text_field(out.list_date), "19991110");  // the copy is the caller's
  EXPECT_TRUE(finance.hasMasterCode(MARKET_SH, "600000"));
  EXPECT_FALSE(finance.hasMasterCode(MARKET_SZ, "600000"));
  // A market without a prefix and a null code both yield no key, so the getter returns false.
  EXPECT_FALSE(finance.getMasterCode(17, "600000", out));
  EXPECT_FALSE(finance.getMasterCode(MARKET_SH, nullptr, out));

  tagFinanceDataBase base[2];
  std::memset(base, 0, sizeof base);
  base[0].market = MARKET_SZ;
  vexo::set_text_field(base[0].code, "000001");
  base[0].values[0] = 7;
  base[1].market = 20;  // no prefix: skipped
  vexo::set_text_field(base[1].code, "000002");
  finance.setFinanceBase(2, base);
  tagFinanceDataBase got{};
  ASSERT_TRUE(finance.getFinanceBase("SZ000001", got));
  EXPECT_EQ(got.values[0], 7);
  // The skipped record was not stored under its bare code either.
  EXPECT_FALSE(finance.getFinanceBase("000002", got));
  EXPECT_TRUE(finance.getComponentMember("SH000300").empty());
}

// A key is the market's two-letter prefix followed by the code, at most 19 characters: 2 + 17
// passes and 2 + 18 is refused.
TEST(FinanceData, InstrumentKeys) {
  const struct {
    int32_t market;
    const char* code;
    const char* key;  // null: refused
  } cases[] = {
      {MARKET_SH, "600000", "SH600000"},
      {MARKET_QZ, "abc", "QZabc"},
      {17, "600000", nullptr},
      {-1, "600000", nullptr},
      {MARKET_SH, "", nullptr},
      {MARKET_ZJ, "12345678901234567", "ZJ12345678901234567"},  // 19 characters
      {MARKET_ZJ, "123456789012345678", nullptr},                // 20
  };
  for (const auto& c : cases) {
    const std::optional<std::string> key = vexo::instrument_key(c.market, c.code);
    if (c.key == nullptr) {
      EXPECT_FALSE(key.has_value()) << c.code;
    } else {
      // The "-" stands in for a missing key, so a wrong refusal is reported as a mismatch.
      EXPECT_EQ(key.value_or("-"), c.key);
    }
  }
}

}  // namespace
