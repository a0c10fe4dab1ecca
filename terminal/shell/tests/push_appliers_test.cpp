// The appliers' body walkers: snapshots and minute bars into the cache with their version items,
// order returns into the ring, and bodies that lie about their lengths or markets.
#include <cstring>

#include <gtest/gtest.h>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "shared/record_io.h"
#include "terminal/shell/push_appliers.h"

namespace {

using vexo::shell::ApplyTickBody;
using vexo::shell::WriteOrderReturnBody;

tagStockBaseIndex stock(const char* code, uint16_t position) {
  tagStockBaseIndex record{};
  // The key is the same for each instrument built here; the market is set by the list the record
  // is put into, and the position must match its place in that list.
  record.key = vexo::make_stock_key(0, 0, 2);
  vexo::set_text_field(record.code, code);
  record.list_index = position;
  return record;
}

class Appliers : public ::testing::Test {
 protected:
  void SetUp() override {
    _dataQuote = new vexoQuoteData();
    _dataReturn = new vexoReturnData();
    const tagStockBaseIndex sh[] = {stock("600000", 0), stock("600036", 1)};
    _dataQuote->SetStockCodeList(0, sh, 2, 10);
    // Passing no snapshots still gives market 0 its array with room for 10, which the tests store
    // into. Market 1 goes without one on purpose.
    _dataQuote->SetMarketSnapShot(0, nullptr, 0, 10);
    const tagStockBaseIndex sz[] = {stock("000001", 0)};
    _dataQuote->SetStockCodeList(1, sz, 1, 10);  // no snapshot array: nothing stored for SZ
    drain();
  }
  void TearDown() override {
    // The queues outlive the fixture, so what a test leaves in them is removed here before the
    // next one runs.
    drain();
    delete _dataQuote;
    delete _dataReturn;
    _dataQuote = nullptr;
    _dataReturn = nullptr;
  }
  static void drain() {
    tagSubscribeItem item;
    while (vexo_popSubscribeHQTickData(item)) {}
    tagSubscribeOrderItem order;
    while (vexo_popSubscribeOrderReturnData(order)) {}
  }
  // Reading empties the queue, so a second call returns just what was queued since the first.
  static std::vector<tagSubscribeItem> versions() {
    std::vector<tagSubscribeItem> items;
    tagSubscribeItem item;
    while (vexo_popSubscribeHQTickData(item)) items.push_back(item);
    return items;
  }

  // A subscription answer (records from 8) or a push (records from 4) holding `records`.
  static std::string tick_body(bool answer, const std::string& records, int32_t stated = -1) {
    // A negative `stated` means the true length, so this helper cannot itself write a negative
    // one; a test that needs that patches the body afterwards.
    const int32_t length = stated >= 0 ? stated : static_cast<int32_t>(records.size());
    std::string body(answer ? 8 : 4, '\0');
    // An answer keeps its length at byte 4, after four bytes left zero here, while a push starts
    // with it.
    std::memcpy(body.data() + (answer ? 4 : 0), &length, 4);
    return body + records;
  }
  static std::string snapshot_item(int position, int32_t last, int32_t volume) {
    tagMARKETDATABase snapshot{};
    snapshot.last = last;
    snapshot.open = last - 10;
    snapshot.volume = volume;
    snapshot.time = 342000;
    const tagStockBaseIndex instrument = stock(position == 0 ? "600000" : "600036", static_cast<uint16_t>(position));
    char out[ZIP_SNAPSHOT_ITEM_MAX];
    // The packed size depends on the values, so the string is cut to the n bytes written and the
    // next record can follow directly.
    const int n = zip_snapshot_client(position, &snapshot, &instrument, out);
    EXPECT_GT(n, 0);
    return std::string(out, static_cast<size_t>(n));
  }
  // A bare item word with no data behind it. Length 0 is a valid record standing for an all-zero
  // snapshot; a larger length promises bytes that the caller must append or leave out on purpose.
  static std::string word(uint32_t market, uint32_t position, uint32_t length) {
    const tagItemIndex w = tagItemIndex::make(1, false, length, true, market, position);
    return std::string(reinterpret_cast<const char*>(&w), 4);
  }
  static bool run(uint32_t command, const std::string& body, vexo::shell::WalkResult* result = nullptr) {
    const auto r = ApplyTickBody(command, reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
    if (result != nullptr) *result = r;
    return !r.cut;
  }
};

TEST_F(Appliers, AnswerStoresSnapshotsRingsThemAndQueuesVersions) {
  // Two records in one answer: a packed snapshot for position 0 and an empty one for position 1.
  // Each must be stored and queue one version item, in the order of the body.
  run(0x20002, tick_body(true, snapshot_item(0, 1050, 300) + word(0, 1, 0)));
  tagMARKETDATABase stored{};
  ASSERT_EQ(_dataQuote->GetMarketSnapShotByIndex(0, 0, stored), 1);
  EXPECT_EQ(+stored.last, 1050);
  const auto items = versions();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(+items[0].operation, 5);
  EXPECT_EQ(+items[0].whole, 1);
  EXPECT_STREQ(items[0].code, "600000");
  tagItemIndex2 index{};
  tagMARKETDATABase ringed{};
  // The item carries a slot instead of the data. Following it through the ring must give the same
  // bytes as the stored snapshot.
  ASSERT_TRUE(_dataQuote->getMktItemPointerByIndex(items[0].slot, index));
  ASSERT_TRUE(_dataQuote->getMktSnapshotFromCache(index, ringed));
  EXPECT_EQ(std::memcmp(&ringed, &stored, sizeof(stored)), 0);
  // Length bits 0: the second instrument's snapshot is stored all zero.
  tagMARKETDATABase zero{}, second{};
  // A value that is not zero beforehand shows that the read really wrote the zero.
  second.last = 77;
  ASSERT_EQ(_dataQuote->GetMarketSnapShotByIndex(0, 1, second), 1);
  EXPECT_EQ(+second.last, 0);
  EXPECT_STREQ(items[1].code, "600036");
  (void)zero;
}

TEST_F(Appliers, PushWithoutAStoredSnapshotIsSkipped) {
  vexo::shell::WalkResult result;
  // The skipped record comes first, so the count of one stored also proves that the walk goes on
  // after it. Both words have length 0 and take four bytes each.
  run(0x20003, tick_body(false, word(1, 0, 0) + word(0, 0, 0)), &result);
  EXPECT_EQ(result.skipped, 1);  // SZ 000001 has no stored snapshot
  EXPECT_EQ(result.stored, 1);
  const auto items = versions();
  ASSERT_EQ(items.size(), 1u);
  // Items from a push have `whole` at 0, where those from an answer have 1.
  EXPECT_EQ(+items[0].whole, 0);
}

TEST_F(Appliers, LyingBodiesAreDroppedAndKeepWhatCameBefore) {
  struct Case {
    const char* what;
    std::string body;
    int32_t stored;
    // `cut` is set when a record starts but its bytes run out, as with 200 promised and 3 present.
    // A stated length of 5000 is held to the real body, and an unknown market is passed over, so
    // neither counts as cut.
    bool cut;
  } cases[] = {
      {"record longer than the body", tick_body(true, snapshot_item(0, 1000, 1) + word(0, 1, 200) + "abc"), 1, true},
      {"stated length past the body", tick_body(true, snapshot_item(0, 1000, 1), 5000), 1, false},
      {"market 31", tick_body(true, word(31, 0, 0) + snapshot_item(0, 1000, 1)), 1, false},
      {"half a word", tick_body(true, snapshot_item(0, 1000, 1) + "ab"), 1, true},
      {"negative length", tick_body(true, snapshot_item(0, 1000, 1), -1) + std::string("\xff\xff\xff\xff"), 0, false},
  };
  for (Case& c : cases) {
    // Sets the length field of the answer to -1, which tick_body() cannot do. Nothing is then
    // walked, not even the good snapshot.
    if (std::string(c.what) == "negative length") std::memset(c.body.data() + 4, 0xff, 4);
    vexo::shell::WalkResult result;
    run(0x20002, c.body, &result);
    EXPECT_EQ(result.stored, c.stored) << c.what;
    EXPECT_EQ(result.cut, c.cut) << c.what;
    // Empties the queue so that the items of one case do not pile up into the next.
    versions();
  }
}

TEST_F(Appliers, OrderReturnPushOfKinds351WalksTheirLengths) {
  std::string records;
  const auto record = [](uint8_t kind, size_t size, int32_t version, uint8_t text_length) {
    std::string r(size, '\0');
    std::memcpy(r.data() + 17, "test", 4);
    r[44] = static_cast<char>(kind);
    std::memcpy(r.data() + 45, &version, 4);
    // Of the three records just the one of kind 1 is long enough for this byte. Its size is 217
    // plus the text, here 217 + 20 = 237, while kinds 3 and 5 have fixed sizes.
    if (size > 216) r[216] = static_cast<char>(text_length);
    return r;
  };
  // A wrong length for one kind would shift the start of the next record, so the versions 1, 2, 3
  // read back below also prove each step of the walk.
  records += record(3, 104, 1, 0) + record(5, 117, 2, 0) + record(1, 237, 3, 20);
  ASSERT_EQ(records.size(), 104u + 117u + 237u);
  std::string body(4, '\0');
  const int32_t length = static_cast<int32_t>(records.size());
  std::memcpy(body.data(), &length, 4);
  body += records;
  const auto result = WriteOrderReturnBody(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
  EXPECT_EQ(result.stored, 3);
  EXPECT_FALSE(result.cut);
  std::vector<int32_t> seen;
  tagSubscribeOrderItem item;
  while (vexo_popSubscribeOrderReturnData(item)) seen.push_back(int32_t{item.version} + 0);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));

  // The same push cut inside its last record: the first two are kept, the rest dropped.
  const std::string cut = body.substr(0, body.size() - 10);
  // The length word still says 458 but 448 bytes remain, which leaves 227 for the last record of
  // 237.
  const auto cut_result = WriteOrderReturnBody(reinterpret_cast<const uint8_t*>(cut.data()), static_cast<int32_t>(cut.size()));
  EXPECT_EQ(cut_result.stored, 2);
  EXPECT_TRUE(cut_result.cut);
}

}  // namespace

namespace {

TEST_F(Appliers, MinuteAnswerStoresBarsAndAnEmptyRecordAsAZeroBar) {
  // Gives market 0 its minute array, as SetUp does for the snapshots, so that the bars have a
  // place to go.
  _dataQuote->SetMinuteSnapShot(0, nullptr, 0, 10);
  tagMinuteDataBase bar{};
  bar.time = 342000;
  bar.open = 1000;
  bar.high = 1010;
  char out[ZIP_MINUTE_ITEM_MAX];
  const int n = zip_minutedata(0, 0, 0, 12, &bar, out);
  ASSERT_GT(n, 0);
  char empty[4];
  // The empty record is the bare four-byte word, addressed to position 1, with no bar and no
  // version behind it.
  ASSERT_EQ(zip_empty_minutedata(0, 1, empty), 4);
  const std::string records = std::string(out, static_cast<size_t>(n)) + std::string(empty, 4);
  const std::string body = tick_body(true, records);
  const auto result = vexo::shell::ApplyMinuteBody(0x20015, reinterpret_cast<const uint8_t*>(body.data()),
                                                   static_cast<int32_t>(body.size()));
  EXPECT_EQ(result.stored, 2);
  tagMinuteDataBase stored{}, zero{};
  ASSERT_EQ(_dataQuote->GetMinuteSnapShotByIndex(0, 0, stored), 1);
  EXPECT_EQ(+stored.high, 1010);
  // `stored` still holds the first bar, so matching the zero bar afterwards shows that the second
  // read replaced all of it.
  stored.open = 5;
  ASSERT_EQ(_dataQuote->GetMinuteSnapShotByIndex(0, 1, stored), 1);
  EXPECT_EQ(std::memcmp(&stored, &zero, sizeof(zero)), 0);
  std::vector<int32_t> minutes;
  tagSubscribeItem item;
  while (vexo_popSubscribeHQMinuteData(item)) minutes.push_back(int32_t{item.version} + 0);
  // The 12 is the number packed with the first bar; the empty record has none and queues 0.
  EXPECT_EQ(minutes, (std::vector<int32_t>{12, 0}));
}

}  // namespace
