// The subscription pumps driven pass by pass on the virtual clock: batching within 100 ms, the
// immediate notice to a second window, zeroed adds, unsubscribing for a vanished window, whole-
// market operations, series requests capped at 50 windows, and the bodies read back by Python.
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "link/socketcomm/subscribe_queues.h"
#include "platform/testing/waits.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/shell/subscription_pump.h"
#include "testing/peers.h"
#include "testing/support.h"

namespace {

using vexo::shell::MarketPump;

// The body is copied into a string, so it can still be read after the send callback has returned.
struct Sent {
  uint32_t command;
  std::string body;
};
struct Notice {
  uint32_t window;
  UINT message;
  WPARAM code;
  LPARAM slot;
};

// These handles belong to no real window. The pump under test asks `is_window`, which answers from
// `live`, so plain numbers are enough.
constexpr uint32_t kFrame = 0x40000100;
constexpr uint32_t kChart = 0x40000200;
constexpr uint32_t kList = 0x40000300;

class PumpTest : public ::testing::Test {
 protected:
  // The subscribe queues are reached through free functions and outlive a fixture, so an item left
  // over from one test would be taken up by the next test's pump.
  void SetUp() override { drain(); }
  void TearDown() override { drain(); }
  static void drain() {
    tagSubscribeItem item;
    while (vexo_popSubscribeHQTickData(item)) {}
    while (vexo_popSubscribeHQMinuteData(item)) {}
  }

  // The callbacks capture the fixture. Each test makes its pump as a local of the test body, so
  // the pump is gone before the lists it writes to.
  vexo::shell::PumpIo io() {
    vexo::shell::PumpIo io;
    io.send = [this](uint32_t command, const void* body, uint32_t length) {
      sent.push_back({command, std::string(static_cast<const char*>(body), length)});
    };
    io.is_window = [this](uint32_t window) { return live.count(window) != 0; };
    io.post = [this](uint32_t window, UINT message, WPARAM w, LPARAM l) { notices.push_back({window, message, w, l}); };
    // Posted and sent messages share one recorder: a test sees their order, but not which of the
    // two ways was used.
    io.send_message = io.post;
    return io;
  }

  // Operation 1 adds and 0 removes; the whole-market test also uses 2, 3 and 4. The item starts
  // zeroed, so a field not set here stays 0. Market 0 with code 600000 is what the pump lists
  // under the key "0_600000".
  static tagSubscribeItem item(uint8_t operation, const char* code, uint32_t window, uint8_t series = 0) {
    tagSubscribeItem it{};
    it.market = 0;
    it.operation = operation;
    vexo::set_text_field(it.code, code);
    it.hwnd = window;
    it.whole = series;
    return it;
  }
  // Taking the item by value gives the queue call a named object even when the result of item() is
  // passed in directly.
  static void subscribe(tagSubscribeItem it) { vexo_subscribeHQTick(it); }

  // The items of a 0x20002 body.
  static std::vector<tagSubscribeItem> items_of(const std::string& body) {
    // The body is a four-byte count followed at once by the items. Both are copied out with
    // memcpy, since the bytes of a string need not be aligned for the item type. The count is used
    // as it stands, so the body must hold 4 + n * sizeof(tagSubscribeItem) bytes.
    int32_t n = 0;
    std::memcpy(&n, body.data(), 4);
    std::vector<tagSubscribeItem> items(static_cast<size_t>(n));
    std::memcpy(items.data(), body.data() + 4, items.size() * sizeof(tagSubscribeItem));
    return items;
  }

  vexo::testing::ScopedVirtualClock clock;
  std::vector<Sent> sent;
  std::vector<Notice> notices;
  // Windows that count as existing. Erasing one plays a window that went away without
  // unsubscribing.
  std::set<uint32_t> live{kFrame, kChart, kList};
};

TEST_F(PumpTest, TwoSubscribersWithin100msGiveOneAddAndTheSecondItsSlotAtOnce) {
  MarketPump pump(MarketPump::Kind::tick, kFrame, io());
  subscribe(item(1, "600000", kChart));
  pump.pass();
  clock.advance(40);
  subscribe(item(1, "600000", kList));
  pump.pass();
  EXPECT_TRUE(sent.empty());  // the batch is younger than 100 ms
  // 40 + 60 makes the first item exactly 100 ms old, so reaching the limit is enough. The second
  // item is only 60 ms old: joining a batch does not restart its wait.
  clock.advance(60);
  pump.pass();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(+sent[0].command, 0x20002u);
  ASSERT_EQ(items_of(sent[0].body).size(), 1u);
  // The server got one add, yet both windows are kept as subscribers of the instrument.
  EXPECT_EQ(pump.subscribers("0_600000"), 2u);

  // The answer's snapshot is announced: both windows hear of slot 7, the frame too once it joins,
  // at once with the current slot.
  vexo_updateHQTickVersion(1, 0, "600000", 1, 7);
  pump.pass();
  ASSERT_EQ(notices.size(), 2u);
  subscribe(item(1, "600000", kFrame));
  pump.pass();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(+notices[2].window, kFrame);
  // The pump was built with kFrame as its frame, and that window gets a message of its own; the
  // other subscribers get WM_VEXO_SOCKET_ANSWER, as notices[0] shows below.
  EXPECT_EQ(+notices[2].message, WM_VEXO_MAINFRAME_QUOTE_UPDATE);
  EXPECT_EQ(+notices[2].code, 0x20002u);
  EXPECT_EQ(+notices[2].slot, 7);
  EXPECT_EQ(+notices[0].message, WM_VEXO_SOCKET_ANSWER);
  // Well past the 100 ms limit, so an add still waiting for kFrame would have gone out by this
  // pass.
  clock.advance(200);
  pump.pass();
  EXPECT_EQ(sent.size(), 1u);  // no second subscription for a subscribed instrument
}

TEST_F(PumpTest, AddAndRemoveInOneBatchZeroTheAdd) {
  MarketPump pump(MarketPump::Kind::tick, kFrame, io());
  subscribe(item(1, "600036", kChart));
  subscribe(item(0, "600036", kChart));
  pump.pass();
  clock.advance(100);
  pump.pass();
  ASSERT_EQ(sent.size(), 1u);
  const auto items = items_of(sent[0].body);
  // The batch keeps its length: the cancelled add stays in its place as an all-zero item, and the
  // removal follows it.
  ASSERT_EQ(items.size(), 2u);
  const tagSubscribeItem zero{};
  EXPECT_EQ(std::memcmp(&items[0], &zero, sizeof(zero)), 0);
  EXPECT_EQ(+items[1].operation, 0);
}

TEST_F(PumpTest, VersionForAVanishedLastWindowUnsubscribesAtTheServer) {
  MarketPump pump(MarketPump::Kind::tick, kFrame, io());
  subscribe(item(1, "600000", kChart));
  pump.pass();
  clock.advance(100);
  pump.pass();
  // The window goes without a remove item, so the pump can learn of it only through `is_window`
  // when it has a version to announce.
  live.erase(kChart);
  vexo_updateHQTickVersion(0, 0, "600000", 2, 9);
  pump.pass();
  // The removal the pump makes itself waits out the 100 ms like a queued one.
  clock.advance(100);
  pump.pass();
  ASSERT_EQ(sent.size(), 2u);
  const auto items = items_of(sent[1].body);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(+items[0].operation, 0);
  EXPECT_STREQ(items[0].code, "600000");
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(pump.stored("0_600000"));
}

TEST_F(PumpTest, MinuteListOfTwoItemsIs66BytesStartingWithZero) {
  MarketPump pump(MarketPump::Kind::minute, kFrame, io());
  tagSubscribeItem a = item(1, "600000", kChart), b = item(1, "600036", kChart);
  vexo_subscribeHQMinute(a);
  vexo_subscribeHQMinute(b);
  pump.pass();
  clock.advance(100);
  pump.pass();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(+sent[0].command, 0x20015u);
  ASSERT_EQ(sent[0].body.size(), 66u);
  // Here a zero byte comes first and the count follows at offset 1, while a tick body has its
  // count at offset 0.
  EXPECT_EQ(sent[0].body[0], 0);
  int32_t n = 0;
  std::memcpy(&n, sent[0].body.data() + 1, 4);
  EXPECT_EQ(n, 2);
}

TEST_F(PumpTest, WholeMarketOperations) {
  MarketPump pump(MarketPump::Kind::tick, kFrame, io());
  // Only 600000 asks for the series, which is why the operations below expect at most one 0x20031
  // request although two instruments are listed.
  subscribe(item(1, "600000", kChart, 1));
  subscribe(item(1, "600036", kList));
  pump.pass();
  clock.advance(100);
  pump.pass();
  sent.clear();
  // Operations 2 and 4 send both instruments again as adds, with one series request for 600000.
  // Operation 3 sends both as removals and asks for no series.
  struct Case {
    uint8_t operation;
    uint8_t sent_operation;
    size_t series;
  } cases[] = {{2, 1, 1}, {3, 0, 0}, {4, 1, 1}};
  for (const Case& c : cases) {
    sent.clear();
    tagSubscribeItem whole = item(c.operation, "", 0);
    vexo_subscribeHQTick(whole);
    // The clock is not moved, so a whole-market operation has to go out in the very pass that
    // reads it, without the 100 ms wait.
    pump.pass();
    size_t series = 0;
    std::vector<tagSubscribeItem> listed;
    for (const Sent& s : sent) {
      if (s.command == 0x20031) ++series;
      if (s.command == 0x20002) listed = items_of(s.body);
    }
    EXPECT_EQ(series, c.series) << int(c.operation);
    // The count is still two for operation 4, after operation 3 sent removals: the pump keeps its
    // own list of instruments through them.
    ASSERT_EQ(listed.size(), 2u) << int(c.operation);
    for (const tagSubscribeItem& it : listed) {
      EXPECT_EQ(+it.operation, c.sent_operation);
      // In the adds the series flag is cleared even for 600000, whose series is asked for by its
      // own 0x20031 request.
      if (c.operation != 3) {
        EXPECT_EQ(+it.whole, 0);
      }
    }
  }
}

TEST_F(PumpTest, SeriesRequestsNameAtMost50Windows) {
  MarketPump pump(MarketPump::Kind::tick, kFrame, io());
  // Sixty windows, 0x40001000 to 0x4000103b, on one instrument: ten more than a request may name.
  for (uint32_t i = 0; i < 60; ++i) {
    live.insert(0x40001000 + i);
    subscribe(item(1, "600000", 0x40001000 + i, 1));
  }
  pump.pass();
  clock.advance(100);
  pump.pass();
  sent.clear();
  subscribe(item(2, "", 0));
  pump.pass();
  const Sent* serial = nullptr;
  for (const Sent& s : sent) {
    if (s.command == 0x20031) serial = &s;
  }
  ASSERT_NE(serial, nullptr);
  // A 24-byte head and 50 windows of 4 bytes: 24 + 200 = 224.
  ASSERT_EQ(serial->body.size(), 224u);

  // Python reads the request back with struct.
  vexo::testing::TempDir dir;
  const std::string path = dir.path() + "/serial.bin";
  vexo::testing::write_file(path, serial->body);
  // The "<" turns padding off, so the fields lie at offsets 0 (market), 1 (15-byte code), 16 and
  // 20, and the windows begin at 24.
  const std::string script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "m,code,v,n=struct.unpack_from('<B15sii',b,0)\n"
      "w=struct.unpack_from('<50I',b,24)\n"
      "print(m,code.rstrip(b'\\0').decode(),v,n,len([x for x in w if x]),hex(w[0]),hex(w[49]))\n";
  const auto out = vexo::testing::run({"/usr/bin/python3", "-c", script, path});
  // The first 50 windows are named in the order they subscribed: the last is 0x40001000 + 49 =
  // 0x40001031.
  EXPECT_EQ(out.out, "0 600000 1 50 50 0x40001000 0x40001031\n");
}

}  // namespace
