// The strategy chart's data feed without a server: the conversion of published records into the
// quote store's records, the request's code list, the nodes and their folders, overlay values,
// custom points from related codes and from the custom code's own files, the forwarded messages,
// PreData, and a publish thread handing records in while the window thread draws the nodes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "data/dataengine/data_collector.h"
#include "data/dataengine/data_prehandle.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "ui/windowbase/minute/tests/feed_fixture.h"

namespace feed_test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Conversion tables

enum class Rule { copy4, time, scaled, tenths, widen, copy8, low_byte };
// One row of a conversion table: from is a byte offset in the published record and to one in the
// store's record. The rule fixes the widths: scaled, tenths and copy8 read 8 bytes, the others 4;
// widen and copy8 write 8, low_byte writes 1, the rest 4.
struct Mapping {
  size_t from, to;
  Rule rule;
};

// The digits are HHMMSSt, with t in tenths of a second. 1234567 splits into 12 h, 34 min, 56 s and
// 7 tenths: 45296 seconds, so the result is 452967.
int32_t hhmmsst_to_tenths(int32_t v) {
  const int32_t t = v % 10, s = v / 10 % 100, m = v / 1000 % 100, h = v / 100000;
  return ((h * 3600 + m * 60 + s) * 10) + t;
}

// Fills the input with 0x5A, then the mapped fields with values of their kind; returns the bytes
// the output must hold (every byte not mapped 0).
template <size_t In, size_t Out>
void fill_case(const std::vector<Mapping>& table, int32_t d, char (&in)[In], char (&expected)[Out]) {
  // The filler is not zero, so a converter that reads a wrong offset or copies an unmapped byte
  // leaves a value that differs from the zeros expected there.
  std::memset(in, 0x5A, In);
  std::memset(expected, 0, Out);
  int32_t n = 0;
  for (const Mapping& m : table) {
    // Counting from 1 gives most fields a value of their own, so two fields swapped by the
    // converter do not compare equal by accident.
    ++n;
    switch (m.rule) {
      case Rule::copy4: {
        // The number is copied as it is; row 1, for example, carries 20240101 on both sides.
        const int32_t v = 20240100 + n;
        std::memcpy(in + m.from, &v, 4);
        std::memcpy(expected + m.to, &v, 4);
        break;
      }
      case Rule::time: {
        const int32_t v = 1234567;
        std::memcpy(in + m.from, &v, 4);
        const int32_t w = hhmmsst_to_tenths(v);
        std::memcpy(expected + m.to, &w, 4);
        break;
      }
      case Rule::scaled:
      case Rule::tenths: {
        // Odd rows are positive and even rows negative, so truncation toward zero is told apart
        // from rounding down. With d = 2, row 4 holds -16.3456789 and must give -1634, where a
        // floor would give -1635.
        const double v = (n % 2 ? 1 : -1) * (12.3456789 + n);
        std::memcpy(in + m.from, &v, 8);
        const double p = std::pow(10.0, d) * (m.rule == Rule::tenths ? 10 : 1);
        // The cast needs a product inside the int32 range. The largest one comes from row 7 of the
        // minute table with d = 7: 19.3456789 times 10^8 is 1934567890, still below 2147483647. A
        // new tenths row further down a table could pass that limit.
        const auto w = static_cast<int32_t>(std::trunc(v * p));
        std::memcpy(expected + m.to, &w, 4);
        break;
      }
      case Rule::widen: {
        // Odd rows are negative so that the upper four bytes must come from sign extension: -1007
        // needs 0xFF there, and a zero-extended copy would show up as a difference.
        const int32_t v = n % 2 ? -1000 - n : 1000 + n;
        std::memcpy(in + m.from, &v, 4);
        const int64_t w = v;
        std::memcpy(expected + m.to, &w, 8);
        break;
      }
      case Rule::copy8:
        for (int i = 0; i < 8; ++i) {
          // Each of the eight bytes differs, so a shifted or reversed copy is noticed. Row 4
          // writes 0x40 to 0x47. The pattern stays distinct from row to row up to row 15, which
          // covers the copy8 rows of both tables.
          in[m.from + i] = static_cast<char>(0x10 * n + i);
          expected[m.to + i] = static_cast<char>(0x10 * n + i);
        }
        break;
      case Rule::low_byte: {
        // The three upper bytes are not zero, so storing more than the low byte, or the wrong one,
        // changes the output.
        const int32_t v = 0x12345603;
        std::memcpy(in + m.from, &v, 4);
        expected[m.to] = 0x03;
        break;
      }
    }
  }
}

// Returns an empty string when the arrays are equal. Otherwise it names the first differing
// offset, which can be looked up in the to column of the table. The casts to uint8_t keep bytes
// above 0x7F from printing as negative numbers.
template <size_t N>
std::string first_difference(const char (&got)[N], const char (&want)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (got[i] != want[i]) {
      return "byte " + std::to_string(i) + ": " + std::to_string(static_cast<uint8_t>(got[i])) + " instead of " +
             std::to_string(static_cast<uint8_t>(want[i]));
    }
  }
  return "";
}

// Both converters are checked against whole output images built by fill_case, not field by field,
// so bytes that no row maps are compared too.
TEST(StrategyFeedRecords, TickAndMinuteRecordsConvertByteByByte) {
  std::vector<Mapping> tick = {{120, 346, Rule::copy4}, {128, 1, Rule::time}, {172, 383, Rule::tenths},
                               {300, 371, Rule::copy8}, {308, 269, Rule::copy8}};
  // Five entries of each kind lie side by side. Doubles step by 8 bytes in the input and shrink to
  // steps of 4 in the output, while the 32-bit counts step by 4 and grow to steps of 8. Entry 1 of
  // the first group goes from 140 to 9, and of the second from 184 to 33.
  for (size_t i = 0; i < 5; ++i) {
    tick.push_back({132 + 8 * i, 5 + 4 * i, Rule::scaled});
    tick.push_back({180 + 4 * i, 25 + 8 * i, Rule::widen});
    tick.push_back({200 + 8 * i, 105 + 4 * i, Rule::scaled});
    tick.push_back({240 + 4 * i, 145 + 8 * i, Rule::widen});
    tick.push_back({260 + 8 * i, 225 + 4 * i, Rule::scaled});
  }
  const std::vector<Mapping> minute = {
      {124, 0, Rule::low_byte}, {128, 1, Rule::time},    {140, 6, Rule::scaled},  {148, 10, Rule::scaled},
      {156, 14, Rule::scaled},  {164, 18, Rule::scaled}, {172, 22, Rule::tenths}, {180, 26, Rule::copy8},
      {196, 50, Rule::copy8},   {204, 58, Rule::copy8},  {120, 66, Rule::copy4},  {132, 70, Rule::scaled},
      {221, 74, Rule::scaled},  {213, 82, Rule::copy8}};
  for (int32_t d : {0, 2, 3, 7}) {
    SCOPED_TRACE("decimals " + std::to_string(d));
    {
      // The cases are built in raw byte arrays and moved with memcpy, because the offsets in the
      // tables are plain byte positions and many are not aligned for their type.
      alignas(8) char in[sizeof(tagAnsCPlusSubQuoteTick)];
      alignas(8) char want[sizeof(tagMARKETDATABase)];
      fill_case(tick, d, in, want);
      tagAnsCPlusSubQuoteTick record;
      std::memcpy(&record, in, sizeof record);
      tagMARKETDATABase out;
      // The output starts out dirty. A byte the converter forgets to clear or set reads 119 in the
      // failure text instead of passing as a zero.
      std::memset(&out, 0x77, sizeof out);
      strategy_feed::tick_to_market(record, d, out);
      char got[sizeof out];
      std::memcpy(got, &out, sizeof out);
      EXPECT_EQ(first_difference(got, want), "") << "tick";
    }
    {
      alignas(8) char in[sizeof(tagAnsCPlusSubQuoteMinute)];
      alignas(8) char want[sizeof(tagMinuteDataBase)];
      fill_case(minute, d, in, want);
      // The byte at 212 is copied as it is (the filler marks it).
      want[5] = in[212];
      tagAnsCPlusSubQuoteMinute record;
      std::memcpy(&record, in, sizeof record);
      tagMinuteDataBase out;
      // Filled beforehand for the same reason as the tick output: leftover 0x77 bytes must not
      // survive the conversion.
      std::memset(&out, 0x77, sizeof out);
      strategy_feed::minute_to_bar(record, d, out);
      char got[sizeof out];
      std::memcpy(got, &out, sizeof out);
      EXPECT_EQ(first_difference(got, want), "") << "minute";
    }
  }
}

// The price is multiplied by 10^d and by extra, truncated toward zero and held inside the int32
// range. 12.349 with d = 2 becomes 1234.9 and then 1234; 1.5 with extra 10 becomes 15.
TEST(StrategyFeedRecords, PricesOutsideTheInt32RangeSaturateAndNotANumberGivesZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rows 214.7483647 with d = 7 and 21474836.47 with d = 2 land right at INT32_MAX, where a
  // product a hair above or below the limit matters. 3e7 with d = 2 is 3000000000 and clearly
  // beyond it.
  const struct {
    double value;
    int32_t d, extra, want;
  } cases[] = {
      {12.349, 2, 1, 1234},        {-12.349, 2, 1, -1234},  {1.5, 0, 10, 15},
      {3e7, 2, 1, INT32_MAX},      {-3e7, 2, 1, INT32_MIN}, {214.7483647, 7, 1, INT32_MAX},
      {21474836.47, 2, 1, 2147483647}, {nan, 3, 1, 0},      {-nan, 0, 10, 0},
      {inf, 0, 1, INT32_MAX},      {-inf, 2, 10, INT32_MIN}, {1e300, 7, 10, INT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strategy_feed::scale_price(c.value, c.d, c.extra), c.want) << c.value << " d " << c.d << " x" << c.extra;
  }
}

// Names that do not fit are returned to the caller in input order, and a later, shorter name may
// still be written after longer ones were left out.
TEST(StrategyFeedRecords, TheCodeListLeavesOutWholeCodesThatDoNotFit) {
  // 2,800 codes of 10 characters: 2,727 fit in 30,000 bytes with their commas and terminator.
  std::vector<std::string> names;
  for (int i = 0; i < 2800; ++i) names.push_back("SH" + std::to_string(60000000 + i));
  names.push_back("S1");  // short enough to fill the field's last bytes after the others were left out
  // The array is static to keep 30,000 bytes off the stack.
  static char field[30000];
  const std::vector<std::string> left = strategy_feed::write_code_list(names, field, sizeof field);
  // The list fills the field to the brim, so the terminator sits in the very last byte. This is
  // checked before the text is read as a C string.
  ASSERT_EQ(field[sizeof field - 1], 0);
  std::vector<std::string> written;
  std::string text(field);
  // The bound is inclusive so that the piece after the last comma is taken as well. The min turns
  // npos into the text's length, and the following step to length + 1 ends the loop. A trailing
  // comma would add an empty name and fail the comparison below.
  for (size_t at = 0; at <= text.size();) {
    const size_t comma = std::min(text.find(',', at), text.size());
    written.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  // Every piece is a whole name, in order; together with those left out they are the input.
  std::vector<std::string> all = written;
  // S1 was the last input but was written ahead of the names left out. It is taken off, the
  // left-out names are put in, and S1 goes back to the end, which restores the input order.
  EXPECT_EQ(written.back(), "S1");
  all.pop_back();
  all.insert(all.end(), left.begin(), left.end());
  all.push_back("S1");
  EXPECT_EQ(all, names);
  // 2,727 long names and S1. The long ones take 27270 characters and 2726 commas, together 29996;
  // ",S1" adds three and makes 29999, and the terminator fills the field. One more long name would
  // have needed 11.
  EXPECT_EQ(written.size(), 2728u);
  EXPECT_EQ(text.size(), 29999u);
}

// ---------------------------------------------------------------------------------------------
// Nodes, folders and records

TEST_F(FeedTest, ClearFeedDataDeletesOnlyTheNodeFoldersItMade) {
  // Folders are made under home/user/name only when both parts are plain, non-empty names. An
  // empty part, "..", or a name with a slash must create nothing, since a path built from it would
  // lead outside the strategy's own folder.
  const struct {
    const char* user;
    const char* name;
    bool folders;  // node folders are made (and later deleted)
  } cases[] = {{"trader", "alpha", true}, {"", "alpha", false}, {"trader", "", false},
               {"trader", "..", false},   {"trader", "a/b", false}, {"..", "alpha", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("user '") + c.user + "' name '" + c.name + "'");
    // What the user keeps beside and inside the strategy's folder must survive.
    fs::create_directories(home_.path() + "/trader/keep");
    vexo::testing::write_file(home_.path() + "/trader/keep/mine.txt", "x");
    vexo::testing::write_file(home_.path() + "/trader.txt", "x");
    // This node folder exists before the feed adds 600001. The feed did not make it, so clearing
    // must leave it and its contents, although the feed has a node of that key.
    fs::create_directories(home_.path() + "/trader/alpha/0_600001");
    vexo::testing::write_file(home_.path() + "/trader/alpha/0_600001/old.cache", "x");
    set_user(c.user);
    {
      StrategyDataFeed feed;
      set_name(feed, c.name);
      feed.AddOverlayCode(stock("600000", 2));
      feed.AddOverlayCode(stock("600001", 3));
      // The check looks at the one place where the first case puts its folder; for the other cases
      // it shows that nothing appeared there.
      EXPECT_EQ(fs::is_directory(home_.path() + "/trader/alpha/0_600000"), c.folders);
      feed.ClearFeedData();
      // The nodes themselves go in each case, whether or not they had folders.
      EXPECT_TRUE(overlays(feed, "0_600000").empty());
      EXPECT_FALSE(fs::exists(home_.path() + "/trader/alpha/0_600000"));
      EXPECT_TRUE(fs::exists(home_.path() + "/trader/alpha/0_600001/old.cache"));
      // The destructor clears again: nothing more goes.
    }
    EXPECT_TRUE(fs::exists(home_.path() + "/trader/keep/mine.txt"));
    EXPECT_TRUE(fs::exists(home_.path() + "/trader.txt"));
    EXPECT_TRUE(fs::exists(home_.path() + "/trader/alpha/0_600001/old.cache"));
    // Each case starts without the alpha folder, so the next check for 0_600000 cannot be met by a
    // leftover.
    fs::remove_all(home_.path() + "/trader/alpha");
  }
  // A strategy folder the feed leaves empty goes with its nodes.
  set_user("trader");
  StrategyDataFeed feed;
  set_name(feed, "beta");
  feed.AddOverlayCode(stock("600000", 2));
  // Unlike alpha, beta is made by the feed and holds nothing else, so it can be removed together
  // with its node folder, while its parent still holds the user's files.
  ASSERT_TRUE(fs::is_directory(home_.path() + "/trader/beta/0_600000"));
  feed.ClearFeedData();
  EXPECT_FALSE(fs::exists(home_.path() + "/trader/beta"));
  EXPECT_TRUE(fs::exists(home_.path() + "/trader/keep/mine.txt"));
}

// A value is the record's price scaled by the decimals of its own node: 10.5 with 2 decimals is
// 1050, and 7.1234 with 3 is 7123. Updates, daily records and codes without a node are accepted
// with 0 but add nothing.
TEST_F(FeedTest, RecordsOfOverlaidCodesBecomeOverlayValues) {
  StrategyDataFeed feed;
  set_name(feed, "alpha");
  feed.AddOverlayCode(stock("600000", 2));
  feed.AddOverlayCode(stock("600001", 3));
  // A node added again under its key is replaced (its values start again).
  tagAnsCPlusSubQuoteTick t = tick("SH600000", 20240102, 930001, 10.5);
  EXPECT_EQ(feed.OnQuoteRecord(vexo::kSubQuoteTick, &t, 0), 0);
  feed.AddOverlayCode(stock("600000", 2));
  EXPECT_TRUE(overlays(feed, "0_600000").empty());

  const struct {
    const char* code;
    uint32_t kind;
    int32_t date, time;
    double price;
    const char* key;  // node that gets a value, or "" for none
    int32_t want;
  } cases[] = {
      {"SH600000", vexo::kSubQuoteTick, 20240102, 930001, 10.5, "0_600000", 1050},
      {"SH600001", vexo::kSubQuoteTick, 20240102, 930002, 7.1234, "0_600001", 7123},
      {"SH600000", vexo::kSubQuoteTick | vexo::kSubQuoteUpdateBit, 20240102, 930003, 11.0, "", 0},
      {"SH600000", vexo::kSubQuoteDaily, 20240102, 930004, 12.0, "", 0},
      {"SH699999", vexo::kSubQuoteTick, 20240102, 930005, 13.0, "", 0},
      {"SH600000", vexo::kSubQuoteMinute, 20240102, 931000, 10.75, "0_600000", 1075},
      // The same date and time replaces the last value.
      {"SH600000", vexo::kSubQuoteMinute, 20240102, 931000, 10.8, "0_600000", 1080},
  };
  // A small model of the expected lists, with the same rule of replacing the last entry on an
  // equal date and time. For 0_600000 it ends as 930001 with 1050 and 931000 with 1080; the 1075
  // is gone.
  std::map<std::string, std::vector<std::tuple<int32_t, int32_t, int32_t>>> want;
  for (const auto& c : cases) {
    if (c.kind == vexo::kSubQuoteMinute) {
      tagAnsCPlusSubQuoteMinute m;
      std::memset(&m, 0, sizeof m);
      vexo::set_text_field(m.szCode, c.code);
      m.nDate = c.date;
      m.nTime = c.time;
      // A minute record's overlay value comes from element 4 of its prices, so that is the one set
      // here; the others stay 0.
      m.dPrice[4] = c.price;
      EXPECT_EQ(feed.OnQuoteRecord(c.kind, &m, 0), 0);
    } else {
      tagAnsCPlusSubQuoteTick r = tick(c.code, c.date, c.time, c.price);
      EXPECT_EQ(feed.OnQuoteRecord(c.kind, &r, 0), 0);
    }
    if (*c.key) {
      auto& list = want[c.key];
      if (!list.empty() && std::get<0>(list.back()) == c.date && std::get<1>(list.back()) == c.time) list.pop_back();
      list.emplace_back(c.date, c.time, c.want);
    }
  }
  // A null record is refused with -1, while the static callback below answers a null feed with 1.
  EXPECT_EQ(feed.OnQuoteRecord(vexo::kSubQuoteTick, nullptr, 0), -1);
  for (const char* key : {"0_600000", "0_600001"}) {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> got;
    for (const tagOverlayData& v : overlays(feed, key)) got.emplace_back(v.date, v.time, v.price);
    EXPECT_EQ(got, want[key]) << key;
  }
  EXPECT_EQ(StrategyDataFeed::OnSubQuote(nullptr, 0, 0, 0), 1);
}

// A record of the first related code makes a point from its price and the latest price of the
// other code. A record of the other code just updates that price and makes no point.
TEST_F(FeedTest, RelatedCodesGiveTheCustomOverlaysPoints) {
  StrategyDataFeed feed;
  set_name(feed, "alpha");
  feed.AddOverlayCode(stock("CUS01", 2, 1));
  feed.AddOverlayCode(stock("600001", 3));  // an overlay of its own and a related code
  ASSERT_EQ(feed.related_count, 2);
  ASSERT_STREQ(feed.first_related_code, "SH600000");
  // Points up to and including this date and time count as stored already, so a live record must
  // be later to add one. The date is compared first: 20240103 at 930000 is later although its time
  // is smaller.
  feed.stored_date = 20240102;
  feed.stored_time = 1000000;

  const struct {
    const char* code;
    int32_t date, time;
    double price;
    bool point;  // a point follows
  } steps[] = {
      {"SH600000", 20240102, 1000010, 10.0, false},  // the other code has not come yet
      {"SH600001", 20240102, 1000020, 2.5, false},
      {"SH600000", 20240102, 1000000, 10.1, false},  // at the stored point
      {"SH600000", 20240101, 1500000, 10.2, false},  // before it
      {"SH600000", 20240102, 1000030, 10.3, true},
      {"SH600001", 20240102, 1000040, 2.25, false},
      {"SH600000", 20240102, 1000050, 10.4, true},
      {"SH600000", 20240102, 1000050, 10.6, true},  // the same time replaces the last point
      {"SH600000", 20240103, 930000, 10.7, true},
  };
  std::vector<std::tuple<int32_t, int32_t, double>> want;
  double other = 0;
  for (const auto& s : steps) {
    tagAnsCPlusSubQuoteTick r = tick(s.code, s.date, s.time, s.price);
    EXPECT_EQ(StrategyDataFeed::OnSubQuote(&feed, vexo::kSubQuoteTick, reinterpret_cast<intptr_t>(&r), 0), 0);
    if (std::string(s.code) == "SH600001") other = s.price;
    if (s.point) {
      if (!want.empty() && std::get<0>(want.back()) == s.date && std::get<1>(want.back()) == s.time) want.pop_back();
      // The expected formula is the first code's price less twice the other's. The steps give 10.3
      // - 5.0 = 5.3, then 10.4 - 4.5 = 5.9, which 10.6 - 4.5 = 6.1 replaces, and last 10.7 - 4.5 =
      // 6.2: three points in all.
      want.emplace_back(s.date, s.time, s.price - other * 2);
    }
  }
  std::vector<std::tuple<int32_t, int32_t, double>> got;
  for (const tagCustomFormulaValue& p : points(feed)) got.emplace_back(p.nDate, p.nTime, p.dValue[0]);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::get<0>(got[i]), std::get<0>(want[i])) << i;
    EXPECT_EQ(std::get<1>(got[i]), std::get<1>(want[i])) << i;
    EXPECT_NEAR(std::get<2>(got[i]), std::get<2>(want[i]), 1e-9) << i;
  }
  // SH600001 is also an overlay: each of its records is a value of its node.
  EXPECT_EQ(overlays(feed, "0_600001").size(), 2u);
  EXPECT_TRUE(overlays(feed, "0_600000").empty());
}

// Three records arrive in the order first, second, first code. A count of 1 needs no other code
// and gives two points; a count of 2 has to wait for the second code and gives one. A frequency
// other than 0 gives none.
TEST_F(FeedTest, ARelatedCountOutsideOneToFiveOrAnotherFrequencyGivesNoPoints) {
  const struct {
    int32_t count;
    int32_t frequency;
    size_t points;
  } cases[] = {{1, 0, 2}, {2, 0, 1}, {0, 0, 0}, {-3, 0, 0}, {6, 0, 0}, {2, 1, 0}, {1, 100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + " frequency " + std::to_string(c.frequency));
    define_custom(c.count);
    StrategyDataFeed feed;
    feed.frequency = c.frequency;
    feed.AddOverlayCode(stock("CUS01", 2, 1));
    for (const char* code : {"SH600000", "SH600001", "SH600000"}) {
      // The time moves on by one second per record and keeps rising across the cases. With equal
      // times the second point would replace the first, and the count of 2 in the first case would
      // not come out.
      static int32_t time = 930000;
      tagAnsCPlusSubQuoteTick r = tick(code, 20240102, time += 10, 10.0);
      feed.OnQuoteRecord(vexo::kSubQuoteTick, &r, 0);
    }
    EXPECT_EQ(points(feed).size(), c.points);
  }
}

TEST_F(FeedTest, StoredPointsLoadWholeRowsDayByDayAndTheWalkEndsPastTheCalendar) {
  StrategyDataFeed feed;
  feed.AddOverlayCode(stock("CUS01", 2, 1));
  // Past days lie in one file each under a folder for the month: for 20240102 that is
  // 202401/SHCUS01_20240102.quote. The last calendar day is read from the cache folder instead.
  const std::string past = home_.path() + "/data/SHCUS01/market/";
  // The values are written as the raw bytes of the structs, one after another; extra appends that
  // many bytes as an incomplete point at the end.
  auto write_points = [&](const std::string& path, const std::vector<tagCustomFormulaValue>& values, size_t extra) {
    fs::create_directories(fs::path(path).parent_path());
    std::string bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(tagCustomFormulaValue));
    bytes.append(extra, '\x33');
    vexo::testing::write_file(path, bytes);
  };
  const int32_t d0 = calendar_[0], d1 = calendar_[1], d2 = calendar_[2], last = calendar_.back();
  auto day_file = [&](int32_t d) {
    return past + std::to_string(d / 100) + "/SHCUS01_" + std::to_string(d) + ".quote";
  };
  write_points(day_file(d0), {point(d0, 930000, 1.0), point(d0, 930010, 2.0)}, 0);
  write_points(day_file(d1), {}, 0);  // empty: nothing
  // One whole point and 40 bytes more: the point must load, and the rest must be logged and
  // skipped.
  write_points(day_file(d2), {point(d2, 1000000, 3.0)}, 40);
  write_points(home_.path() + "/cache/market/SHCUS01.quote", {point(last, 1400000, 4.0)}, 0);

  // Arbitrary starting values, which the load must overwrite with the date and time of the last
  // point it read.
  int32_t date = 7, time = 8;
  // Kept to show that loading leaves a file with a partial point as it is and does not trim it.
  const std::string file_before = vexo::testing::read_file(day_file(d2));
  // The last date lies past the calendar: the walk still ends.
  feed.LoadCustomPoints(stock("CUS01", 2, 1), d0, 20991231, date, time);
  std::vector<std::pair<int32_t, double>> got;
  for (const tagCustomFormulaValue& p : points(feed)) got.emplace_back(p.nDate, p.dValue[0]);
  const std::vector<std::pair<int32_t, double>> want = {{d0, 1.0}, {d0, 2.0}, {d2, 3.0}, {last, 4.0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(date, last);
  EXPECT_EQ(time, 1400000);
  EXPECT_NE(logged().find("SHCUS01_" + std::to_string(d2) + ".quote ends in a partial point of 40 bytes"),
            std::string::npos)
      << logged();
  EXPECT_EQ(vexo::testing::read_file(day_file(d2)), file_before);

  // A range with no files leaves the stored point alone.
  StrategyDataFeed other;
  other.AddOverlayCode(stock("CUS01", 2, 1));
  date = 7;
  time = 8;
  // The range is d1 alone, whose file holds no points, so date and time must keep the 7 and 8 they
  // came with.
  other.LoadCustomPoints(stock("CUS01", 2, 1), d1, d1, date, time);
  EXPECT_EQ(date, 7);
  EXPECT_EQ(time, 8);
  EXPECT_TRUE(points(other).empty());
}

// ---------------------------------------------------------------------------------------------
// Messages

struct FeedWindow {
  // The window procedure is a plain function without state, so it finds the feed through this
  // shared pointer. FeedMessages sets it after the feed is built and clears it before the window
  // is destroyed.
  static StrategyDataFeed*& current() {
    static StrategyDataFeed* feed = nullptr;
    return feed;
  }
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // With no feed set, as during the window's creation and destruction, all messages take the
    // default path.
    if (current() != nullptr) {
      switch (msg) {
        case WM_VEXO_COLLECTOR_NOTICE:
        case WM_VEXO_PREHANDLE_REPORT:
        case WM_COPYDATA:
        case WM_VEXO_DOWNLOAD_STATUS:
        case WM_VEXO_PUBLISH_DONE:
        case WM_VEXO_SOCKET_ANSWER:
          return current()->OnFeedMessage(msg, w, l);
        default:
          break;
      }
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }
  static HWND make() {
    // A class name can be registered once per process, and a second attempt fails. The static
    // initializer runs on the first call, and later tests reuse its result.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = u"StrategyFeedTestWindow";
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, u"StrategyFeedTestWindow", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
};

// Gives each test a hidden window whose feed messages reach the feed. The window is made first
// because the feed stores its handle, and outlives the feed on the way down.
class FeedMessages : public FeedTest {
 protected:
  void SetUp() override {
    FeedTest::SetUp();
    window_ = FeedWindow::make();
    ASSERT_NE(window_, nullptr);
    feed_ = std::make_unique<StrategyDataFeed>();
    feed_->hwnd = window_;
    FeedWindow::current() = feed_.get();
  }
  void TearDown() override {
    feed_.reset();
    FeedWindow::current() = nullptr;
    DestroyWindow(window_);
    // Messages still queued are worked off before the base fixture takes its own state apart.
    vexo::testing::run_until_idle();
    FeedTest::TearDown();
  }
  HWND window_ = nullptr;
  std::unique_ptr<StrategyDataFeed> feed_;
};

// With no node there is nothing to ask for: the call returns -1, done is 1 as after a finished
// run, and the window gets no pre-handler.
TEST_F(FeedMessages, RequestHistoryWithoutNodesChangesNothing) {
  EXPECT_EQ(feed_->RequestHistory(), -1);
  EXPECT_EQ(feed_->done, 1);
  EXPECT_EQ(vexoGetDataPreHandle(window_), nullptr);
}

// Each case starts a real run, which sets done to 0 and gives the window a pre-handler, then sends
// the message that ends it. The report and the network failure also remove the pre-handler; a
// finished publish keeps it.
TEST_F(FeedMessages, EveryWayARunEndsSetsDone) {
  const struct {
    const char* what;
    UINT msg;
    WPARAM w;
    bool handler_left;  // the window's pre-handler is still there afterwards
  } cases[] = {
      {"unknown code reported", WM_VEXO_PREHANDLE_REPORT, 1, false},
      {"network failure while collecting", WM_VEXO_COLLECTOR_NOTICE, COLLECTOR_NOTICE_NET_EXCEPTION, false},
      {"publish done", WM_VEXO_PUBLISH_DONE, 1, true},
  };
  feed_->AddOverlayCode(stock("600000", 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    feed_->begin_date = feed_->end_date = 20991231;  // nothing to collect
    ASSERT_EQ(feed_->RequestHistory(), 0);
    EXPECT_EQ(feed_->done, 0);
    vexoDataPreHandle* pre = vexoGetDataPreHandle(window_);
    ASSERT_NE(pre, nullptr);
    WPARAM w = c.w;
    if (c.msg == WM_VEXO_PREHANDLE_REPORT) {
      // The buffer passes to the receiver through wParam, so it comes from new[] and is not
      // deleted here. Its trailing parentheses zero it, and sizeof of the literal counts the
      // terminator too.
      auto* text = new char16_t[vexo::kPreHandleReportChars]();
      std::memcpy(text, u"SH699999 合约不存在", sizeof(u"SH699999 合约不存在"));
      w = reinterpret_cast<WPARAM>(text);  // the feed frees it
    }
    SendMessageW(window_, c.msg, w, 0);
    EXPECT_EQ(feed_->done, 1);
    EXPECT_EQ(vexoGetDataPreHandle(window_) != nullptr, c.handler_left);
    // The publish case leaves its pre-handler behind, so it is removed by hand.
    vexoCleanDataPreHandle(window_);
  }
  EXPECT_NE(logged().find("SH699999 合约不存在"), std::string::npos);
}

// A status from WM_COPYDATA is stored in download_status and posted to the window as
// WM_VEXO_DOWNLOAD_STATUS. Until that message is handled, further statuses are dropped.
TEST_F(FeedMessages, TheDownloadStatusComesFromDwDataAndOneIsTakenAtATime) {
  auto send_status = [&](ULONG_PTR data) {
    COPYDATASTRUCT block{};
    block.dwData = data;
    // wParam is the sender's window, never a status.
    return SendMessageW(window_, WM_COPYDATA, static_cast<WPARAM>(1), reinterpret_cast<LPARAM>(&block));
  };
  auto posted_status = [&]() -> int {
    MSG msg;
    // Takes the posted message off the queue without dispatching it, so the feed still regards the
    // status as waiting. The test then delivers it itself with SendMessageW. -1 means nothing was
    // posted.
    if (!PeekMessageW(&msg, window_, WM_VEXO_DOWNLOAD_STATUS, WM_VEXO_DOWNLOAD_STATUS, PM_REMOVE)) return -1;
    return static_cast<int>(msg.wParam);
  };
  send_status(vexo::kDownloadFailedData);
  EXPECT_EQ(feed_->download_status, StrategyDataFeed::kDownloadFailed);
  EXPECT_EQ(posted_status(), StrategyDataFeed::kDownloadFailed);
  send_status(vexo::kDownloadDoneData);  // ignored while the first waits
  EXPECT_EQ(posted_status(), -1);
  SendMessageW(window_, WM_VEXO_DOWNLOAD_STATUS, StrategyDataFeed::kDownloadFailed, 0);
  // Handling the message sets the status back to -1, which is what lets the next one in.
  EXPECT_EQ(feed_->download_status, -1);
  send_status(vexo::kDownloadDoneData);
  EXPECT_EQ(posted_status(), StrategyDataFeed::kDownloadWritten);
  SendMessageW(window_, WM_VEXO_DOWNLOAD_STATUS, StrategyDataFeed::kDownloadWritten, 0);
  send_status(vexo::kMissingBlockData);  // not a status of the download program
  EXPECT_EQ(posted_status(), -1);
  // A WM_COPYDATA without a block must be answered with 0 and not read.
  EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, 0, 0), 0);

  // With the reactions switched on, a status 2 deletes the window's pre-handler.
  feed_->download_watch = 1;
  feed_->AddOverlayCode(stock("600000", 2));
  feed_->begin_date = feed_->end_date = 20991231;
  ASSERT_EQ(feed_->RequestHistory(), 0);
  SendMessageW(window_, WM_VEXO_DOWNLOAD_STATUS, 2, 0);
  EXPECT_EQ(vexoGetDataPreHandle(window_), nullptr);
}

TEST_F(FeedMessages, AnswersHandedToNobodyAreReleased) {
  vexo::note_requester(window_);
  // The number of live answer records is the baseline. An answer the feed neither passes on nor
  // releases would leave it one higher after the queue is drained.
  const int before = vexo::answer_records();
  const std::string body(64, '\0');
  // No pre-handler, a processor that has reported everything, and a command nobody asked for.
  for (uint32_t command : {static_cast<uint32_t>(cmd_historydata), static_cast<uint32_t>(cmd_marketdata_collecter),
                           static_cast<uint32_t>(cmd_minutedata_processor), 0x20099u}) {
    // -1 marks the processor that has reported everything, and it applies to the minute
    // processor's command alone.
    feed_->processor_state = command == cmd_minutedata_processor ? -1 : 0;
    ASSERT_EQ(vexo::deliver_answer(nullptr, command, body.data(), static_cast<uint32_t>(body.size()), window_),
              vexo::AnswerFate::posted);
    vexo::testing::run_until_idle();
    EXPECT_EQ(vexo::answer_records(), before) << std::hex << command;
  }
}

// ---------------------------------------------------------------------------------------------
// The chart's side

class FeedChart : public strategy_test::StrategyTest {};

// PreData handles messages while it waits for the history. If it swallowed a WM_QUIT, the
// program's main loop would not see it and would run on, so the quit must be in the queue again
// when PreData returns.
TEST_F(FeedChart, PreDataPostsAQuitItMeetsAgainAndReturns) {
  // A known code whose history is collected: the pre-handler does not report meanwhile.
  vexoQuoteData* saved_quote = _dataQuote;
  vexoQuoteData quote;
  _dataQuote = &quote;
  tagStockBaseIndex known = stock("600000", 2);
  quote.SetStockCodeList(0, &known, 1, 16);
  const std::vector<int32_t> days = strategy_test::weekdays(20240102, 5);
  quote.AddTradeDate(0, static_cast<int32_t>(days.size()), days.data());
  quote.SetLastTradeDate(0, days.back());
  vexoStrategyChart& c = chart();
  // Without an overlay PreData returns at once.
  c.PreData();
  tagStockBaseIndex s = known;
  tagStockBaseIndex* list[] = {&s};
  SendMessageW(c.m_hWnd, WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(list), 1);
  c.m_feed.begin_date = days[0];
  c.m_feed.end_date = days[1];
  PostQuitMessage(3);
  c.PreData();
  // Still 0: PreData came back because of the quit, not because the run had ended.
  EXPECT_EQ(c.m_feed.done, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The exit code given to PostQuitMessage must survive the reposting.
  EXPECT_EQ(msg.wParam, 3u);
  // The clear command empties the feed.
  c.OnCommand(0xFF0904, 0);
  c.m_feed.VisitNodes([](const std::map<std::string, FeedCodeNode*>& nodes) { EXPECT_TRUE(nodes.empty()); });
  // The run ends with the chart: its pre-handler goes before the quote store.
  embedder_.reset();
  vexo::testing::run_until_idle();
  _dataQuote = saved_quote;
}

// ---------------------------------------------------------------------------------------------
// Threads

TEST_F(FeedTest, APublishThreadAddsRecordsWhileTheWindowThreadDrawsAndChangesNodes) {
  StrategyDataFeed feed;
  feed.AddOverlayCode(stock("600000", 2));
  feed.AddOverlayCode(stock("CUS01", 2, 1));
  constexpr int kRecords = 3000;
  // Record i comes i seconds after 09:30:00 (HHMMSSt) and costs 10 + i.
  auto time_of = [](int i) {
    // 34200 is 09:30:00 in seconds. Record 61 falls on 34261, which is 09:31:01 and gives 931010;
    // index_of turns that back into 61.
    const int s = 34200 + i;
    return (s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60) * 10;
  };
  auto index_of = [](int32_t hhmmsst) { return hhmmsst_to_tenths(hhmmsst) / 10 - 34200; };
  std::atomic<int> sent{0};
  // The publisher alternates the codes: even records are SH600000, the overlay and first related
  // code, odd ones SH600001. The record is a local of the loop, so it is valid just for the
  // duration of the call.
  std::thread publisher([&] {
    for (int i = 0; i < kRecords; ++i) {
      tagAnsCPlusSubQuoteTick r = tick(i % 2 ? "SH600001" : "SH600000", 20240102, time_of(i), 10.0 + i);
      StrategyDataFeed::OnSubQuote(&feed, vexo::kSubQuoteTick, reinterpret_cast<intptr_t>(&r), 0);
      sent.fetch_add(1);
    }
  });
  // Each drawn value is whole: its price belongs to its time.
  auto whole = [&](const tagOverlayData& v) { return v.price == (10 + index_of(v.time)) * 100; };
  int torn = 0;
  for (int round = 0; sent.load() < kRecords; ++round) {
    feed.VisitNodes([&](const std::map<std::string, FeedCodeNode*>& nodes) {
      for (const auto& [key, node] : nodes) {
        const LONG n = node->overlay_values.Length();
        // Looks at the last five values, the end where the publisher is adding. The max covers a
        // node that has just been replaced and holds fewer.
        for (LONG i = std::max<LONG>(0, n - 5); i < n; ++i) torn += whole(node->overlay_values.at(i)) ? 0 : 1;
      }
    });
    // Replacing the node now and then makes the feed drop one while the publisher may be adding to
    // it. Node pointers are therefore used inside VisitNodes and not kept between rounds.
    if (round % 50 == 49) feed.AddOverlayCode(stock("600000", 2));
  }
  // After the join nothing changes the lists any more, so they can be read through once in full.
  publisher.join();
  EXPECT_EQ(torn, 0);
  // The number of values depends on when the node was last replaced, so just their content is
  // checked.
  for (const tagOverlayData& v : overlays(feed, "0_600000")) EXPECT_TRUE(whole(v)) << v.time;
  // Custom points came while nodes were replaced: each is SH600000's price less twice SH600001's.
  for (const tagCustomFormulaValue& p : points(feed)) {
    const int32_t i = index_of(p.nTime);
    // An even record i meets the price of record i - 1. For i = 2 that is 12 - 2 * 11 = -10.
    // Record 0 makes no point because the other code has not come yet.
    EXPECT_DOUBLE_EQ(p.dValue[0], (10.0 + i) - 2 * (10.0 + i - 1)) << p.nTime;
  }
}

}  // namespace
}  // namespace feed_test
