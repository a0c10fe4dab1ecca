// Untrusted input: the regression table of the fuzz targets, and items whose leading word,
// lengths or texts do not fit what they address.
#include <gtest/gtest.h>

#include <filesystem>

#include "link/zipunit/fuzz_harness.h"
#include "link/zipunit/tests/snapshot_support.h"
#include "testing/support.h"

namespace {

using namespace vexo::zipunit::testing;
using vexo::zipunit::fuzz::Decoder;

constexpr int kDateForTests = 20240315;

const struct {
  const char* name;
  Decoder decoder;
  bool all_ff_accepted = false;  // 0xFF is a symbol header of kind 7: one byte, no code
} kDecoders[] = {
    {"number", Decoder::number},
    {"symbol", Decoder::symbol, true},
    {"codelist", Decoder::codelist},
    {"snapshot_client", Decoder::snapshot_client},
    {"future_client", Decoder::future_client},
    {"commodity_client", Decoder::commodity_client},
    {"option_client", Decoder::option_client},
    {"snapshot_incre2", Decoder::snapshot_incre2},
    {"future_incre", Decoder::future_incre},
    {"commodity_incre", Decoder::commodity_incre},
    {"option_incre", Decoder::option_incre},
    {"spohlc", Decoder::spohlc},
    {"minutedata", Decoder::minutedata},
    {"hisdata", Decoder::hisdata},
};

// The regression inputs beside the fuzz targets' source.
std::string regression_dir(const char* name) {
  return vexo::testing::source_dir() + "/link/zipunit/fuzz/zipunit_" + name;
}

// Every decoder over its regression inputs: a valid body is read to its end, a 1-byte, a
// truncated and an all-0xFF input are refused, and every check of the harness holds.
TEST(ZipRegression, EveryDecoderOverItsRegressionInputs) {
  const struct {
    const char* file;
    bool accepted;
  } inputs[] = {{"valid", true}, {"one_byte", false}, {"truncated", false}, {"all_ff", false}};
  for (const auto& d : kDecoders) {
    const std::string dir = regression_dir(d.name);
    for (const auto& in : inputs) {
      SCOPED_TRACE(std::string(d.name) + "/" + in.file);
      const std::string bytes = vexo::testing::read_file(dir + "/" + in.file);
      ASSERT_FALSE(bytes.empty());
      const auto out = vexo::zipunit::fuzz::run(
          d.decoder, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      EXPECT_TRUE(out.sound);
      const bool accepted = in.accepted || (d.all_ff_accepted && std::string(in.file) == "all_ff");
      EXPECT_EQ(out.last_result > 0, accepted) << out.last_result;
    }
    // Inputs the fuzzer found and kept are replayed too.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string bytes = vexo::testing::read_file(entry.path().string());
      EXPECT_TRUE(vexo::zipunit::fuzz::run(d.decoder, reinterpret_cast<const uint8_t*>(bytes.data()),
                                           bytes.size())
                      .sound)
          << entry.path();
    }
  }
}

// A whole stock item of market `market` at `position`, from a record with a last price.
std::string stock_item(int market, int position) {
  tagMARKETDATABase rec = empty_snapshot();
  rec.last = 1234;
  rec.volume = 10;
  rec.amount = 12340;
  const tagStockBaseIndex ins = instrument_of(0, 0, 2);
  std::string item = encode_whole(Family::stock, 1, rec, ins);
  const tagItemIndex word = tagItemIndex::make(1, false, static_cast<uint32_t>(item.size() - 4), true,
                                               static_cast<uint32_t>(market),
                                               static_cast<uint32_t>(position));
  std::memcpy(item.data(), &word.value, 4);
  return item;
}

std::string cut(const std::string& item) { return item.substr(0, item.size() - 1); }

TEST(ZipItems, LeadingWordIsCheckedBeforeAnythingIsWritten) {
  const tagStockBaseIndex ins = instrument_of(0, 0, 2);
  const struct {
    const char* what;
    std::string item;
    int result;
  } cases[] = {
      {"market 29 is the last slot", stock_item(29, 5999), 0},
      {"market 30 has no slot", stock_item(30, 0), ZIP_E_MARKET},
      {"market 31 has no slot", stock_item(31, 0), ZIP_E_MARKET},
      {"position 6000 is past the arrays", stock_item(0, 6000), ZIP_E_POSITION},
      {"position 8191", stock_item(1, 8191), ZIP_E_POSITION},
      {"item longer than the input", cut(stock_item(0, 1)), ZIP_E_SHORT},
      {"leading word cut", std::string("\x11\x20", 2), ZIP_E_SHORT},
  };
  for (const auto& c : cases) {
    tagMARKETDATABase rec = empty_snapshot();
    rec.last = 77;
    const tagMARKETDATABase before = rec;
    const int r = unzip_snapshot_client(kDateForTests, begin_of(c.item), end_of(c.item), &rec, &ins);
    if (c.result == 0) {
      EXPECT_EQ(r, static_cast<int>(c.item.size())) << c.what;
      EXPECT_EQ(+rec.last, 1234) << c.what;
    } else {
      EXPECT_EQ(r, c.result) << c.what;
      EXPECT_EQ(first_difference(rec, before), -1) << c.what;
    }
  }
}

TEST(ZipItems, FieldsMustFitTheItemsOwnLength) {
  const tagStockBaseIndex ins = instrument_of(0, 0, 2);
  // The presence word announces a last price, but the item's length ends before it; the
  // bytes after the item (the next item) must not be read as its fields.
  std::string item = ItemBuilder(0, 1).bit(4).bytes();
  item += std::string("\x14\x14\x14\x14", 4);
  tagMARKETDATABase rec = empty_snapshot();
  EXPECT_EQ(unzip_snapshot_incre2(kDateForTests, begin_of(item), end_of(item), &rec, &ins, false, true),
            ZIP_E_FORMAT);
  EXPECT_EQ(+rec.last, 0);
  EXPECT_EQ(+rec.tick_count, 0);

  // An empty item changes nothing and is stepped over.
  char empty[4];
  ASSERT_EQ(zip_empty_marketdata(3, 9, empty), 4);
  rec.last = 5;
  EXPECT_EQ(unzip_future_incre(kDateForTests, empty, empty + 4, &rec, &ins, true), 4);
  EXPECT_EQ(+rec.last, 5);
  EXPECT_EQ(+rec.tick_count, 0);
}

TEST(ZipItems, TextsLongerThanTheirFieldsAreBadRecords) {
  const tagStockBaseIndex ins = instrument_of(2, 5, 0);
  // Whole futures item: 301 set, flag 3, length 16 for 15-byte texts.
  std::string whole = ItemBuilder(2, 1).num(0).byte(0).num(0).num(0).num(0).num(0).byte(0)
                          .byte(1).byte(0).byte(0).byte(3).byte(16).raw(std::string(32, 'x').data(), 32)
                          .num(0).num(0).bytes();
  tagMARKETDATABase rec = empty_snapshot();
  EXPECT_EQ(unzip_future_client(kDateForTests, begin_of(whole), end_of(whole), &rec, &ins), ZIP_E_FORMAT);
  EXPECT_EQ(rec.future.text1[0], 0);

  // The same with length 15 fits.
  std::string fits = ItemBuilder(2, 1).num(0).byte(0).num(0).num(0).num(0).num(0).byte(0)
                         .byte(1).byte(0).byte(0).byte(3).byte(15).raw(std::string(30, 'y').data(), 30)
                         .num(0).num(0).bytes();
  EXPECT_EQ(unzip_future_client(kDateForTests, begin_of(fits), end_of(fits), &rec, &ins),
            static_cast<int>(fits.size()));
  EXPECT_EQ(std::string(rec.future.text1, 15), std::string(15, 'y'));

  // A minute item of an option market with a 13-byte text for its 12 bytes.
  std::string minute = ItemBuilder(10, 1, true, 2).num(0).num(0).num(0).num(0).num(0).num(0).num(0)
                           .num(0).num(0).num(0).num(0).num(0).byte(0).num(0).num(0).num(0).num(0)
                           .num(0).byte(13).raw(std::string(13, 'z').data(), 13).bytes();
  // ItemBuilder writes a presence word; a minute item has none: drop it.
  minute.erase(4, 8);
  const tagItemIndex word =
      tagItemIndex::make(2, false, static_cast<uint32_t>(minute.size() - 4), false, 10, 1);
  std::memcpy(minute.data(), &word.value, 4);
  tagMinuteDataBase bar;
  std::memset(&bar, 0, sizeof bar);
  int index = -1;
  EXPECT_EQ(unzip_minutedata(10, 9, &bar, kDateForTests, &index, begin_of(minute), end_of(minute)),
            ZIP_E_FORMAT);
  EXPECT_EQ(index, -1);
  minute[minute.size() - 14] = 12;  // length 12: fits, one byte left over inside the item
  EXPECT_EQ(unzip_minutedata(10, 9, &bar, kDateForTests, &index, begin_of(minute), end_of(minute)),
            static_cast<int>(minute.size()));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bar.option.raw), 12), std::string(12, 'z'));
}

}  // namespace
