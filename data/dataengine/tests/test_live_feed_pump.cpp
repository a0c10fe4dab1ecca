// The live-feed stand-in against the simulated server's feed over the real link thread: a window
// that subscribes through the link's queues gets the subscription answer's notice, then the
// pushes' notices, and reads the generated records back from the quote store's rings; and the
// stand-in's body walk stays inside what it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_memory.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "testing/live_feed_pump.h"
#include "data/dataengine/tests/live_support.h"
#include "data/dataengine/tests/test_window.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/net_records.h"
#include "shared/record_io.h"
#include "testing/simserver_child.h"
#include "tools/simserver/sim_bar_handlers.h"

namespace vexo::dataengine::test {
namespace {

using vexo::testing::LiveFeedPump;

// A notice a subscriber received, with the record read back from the ring at once.
struct Notice {
  UINT command = 0;
  uint32_t slot = 0;
  bool read = false;
  tagItemIndex2 index{};
  tagMARKETDATABase tick{};
  tagMinuteDataBase bar{};
};

struct Seen {
  LiveFeedPump* pump = nullptr;
  std::vector<Notice> notices;             // of the subscriber windows
  std::vector<UINT> main_commands;         // answers the main window handled, in order
};
Seen* g_seen = nullptr;

LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SOCKET_ANSWER && g_seen != nullptr) g_seen->main_commands.push_back(static_cast<UINT>(w));
  if (LiveFeedPump::serve_frame(g_seen != nullptr ? g_seen->pump : nullptr, msg, w, l)) return 0;
  return DefWindowProcW(hwnd, msg, w, l);
}

LRESULT CALLBACK subscriber_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SOCKET_ANSWER && g_seen != nullptr) {
    Notice n;
    n.command = static_cast<UINT>(w);
    n.slot = static_cast<uint32_t>(l);
    if (n.command == cmd_marketsubscribe || n.command == cmd_publishmarket) {
      n.read = _dataQuote->getMktItemPointerByIndex(n.slot, n.index) && _dataQuote->getMktSnapshotFromCache(n.index, n.tick);
    } else {
      n.read = _dataQuote->getMinItemPointerByIndex(n.slot, n.index) && _dataQuote->getMinSnapshotFromCache(n.index, n.bar);
    }
    g_seen->notices.push_back(n);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

tagSubscribeItem subscription(uint8_t market, const char* code, uint8_t operation, HWND window) {
  tagSubscribeItem item;
  std::memset(&item, 0, sizeof item);
  item.market = market;
  item.operation = operation;
  set_text_field(item.code, code);
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  return item;
}


class LiveFeedPumpTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    drain_tick_queue();
    drain_minute_queue();
    for (int32_t market : {0, 1, 6}) {
      quote_->SetMarketSnapShot(market, nullptr, 0, 16);
      quote_->SetMinuteSnapShot(market, nullptr, 0, 16);
    }
    main_ = make_test_window(u"VexoLiveFeedMain", main_proc);
    ASSERT_NE(main_, nullptr);
    pump_ = std::make_unique<LiveFeedPump>(main_);
    seen_.pump = pump_.get();
    g_seen = &seen_;
  }
  void TearDown() override {
    if (linked_) {
      vexoSocketExit();
      socket_.close();
    }
    // The request queue outlives the link: the subscription lists a test without a link made
    // the pump send would go out on the next test's link and bring it pushes it never asked for.
    while (vexo::RequestNode* node = vexo::request_pop_front()) vexo::release_request(node);
    vexoMainFrameSocketComm(nullptr);
    g_seen = nullptr;
    server_.reset();
    for (HWND w : windows_) DestroyWindow(w);
    DestroyWindow(main_);
    drain_tick_queue();
    drain_minute_queue();
    EngineTest::TearDown();
  }

  // Starts the server with the fixture's code list and links to it.
  void start_feed(int rate) {
    std::string codes;
    for (int32_t market : {0, 1, 6}) {
      std::vector<tagStockBaseIndex> list(static_cast<size_t>(quote_->GetStockNumByIndex(market)));
      ASSERT_EQ(quote_->GetStockCodeList(market, list.data()), 1);
      for (const tagStockBaseIndex& r : list) codes += std::to_string(market) + " " + std::string(text_field(r.code)) + "\n";
    }
    vexo::testing::write_file(home() + "codes.txt", codes);
    server_ = std::make_unique<vexo::testing::SimServerChild>(
        std::vector<std::string>{"--codes", home() + "codes.txt", "--last-trade-date", std::to_string(kLastTradeDate),
                                 "--feed-rate", std::to_string(rate)});
    ASSERT_NE(server_->port(), 0);
    vexoMainFrameSocketComm(main_);
    ASSERT_TRUE(linktest::start_demo_link(socket_, server_->port()));
    linked_ = true;
  }

  HWND subscriber() {
    HWND w = make_test_window(u"VexoLiveFeedSubscriber", subscriber_proc);
    windows_.push_back(w);
    return w;
  }

  // Pumps and serves this thread's windows until `done` holds (at most the test patience).
  template <class Done>
  bool serve_until(Done done) {
    return vexo::testing::wait_until([&] {
      pump_->pump();
      vexo::testing::run_until_idle();
      return done();
    });
  }

  size_t main_count(UINT command, size_t from = 0) const {
    size_t n = 0;
    for (size_t i = from; i < seen_.main_commands.size(); ++i) n += seen_.main_commands[i] == command ? 1 : 0;
    return n;
  }

  HWND main_ = nullptr;
  std::vector<HWND> windows_;
  std::unique_ptr<LiveFeedPump> pump_;
  std::unique_ptr<vexo::testing::SimServerChild> server_;
  vexoSocket socket_;
  bool linked_ = false;
  Seen seen_;
};

TEST_F(LiveFeedPumpTest, TickSubscriberReadsTheSnapshotThenThePushedTicksInTimeOrder) {
  start_feed(20);
  const HWND window = subscriber();
  tagSubscribeItem add = subscription(0, "600001", SUBSCRIBE_OP_ADD, window);
  vexo_subscribeHQTick(add);
  ASSERT_TRUE(serve_until([&] { return seen_.notices.size() >= 6; }));
  ASSERT_EQ(pump_->subscribers(LiveFeedPump::Kind::ticks, 0, "600001"), std::vector<HWND>{window});
  int32_t previous = -1;
  for (size_t k = 0; k < seen_.notices.size(); ++k) {
    SCOPED_TRACE(k);
    const Notice& n = seen_.notices[k];
    EXPECT_EQ(n.command, k == 0 ? static_cast<UINT>(cmd_marketsubscribe) : static_cast<UINT>(cmd_publishmarket));
    ASSERT_TRUE(n.read);
    EXPECT_EQ(n.index.market(), 0u);
    EXPECT_EQ(n.index.position(), 1u);
    // The answer carries the day's last tick, the k-th push the k-th tick after it.
    const tagMARKETDATABase want = sim::generated_tick("600001", kLastTradeDate, sim::kTicksPerDay + static_cast<int32_t>(k));
    EXPECT_EQ(+n.tick.time, +want.time);
    EXPECT_EQ(+n.tick.last, +want.last);
    EXPECT_EQ(+n.tick.pre_close, +want.pre_close);
    EXPECT_EQ(+n.tick.volume, +want.volume);
    EXPECT_EQ(+n.tick.amount, +want.amount);
    EXPECT_EQ(+n.tick.trade_date, kLastTradeDate);
    EXPECT_GT(+n.tick.time, previous);
    previous = n.tick.time;
  }
  // The store holds the newest of them.
  tagMARKETDATABase stored;
  ASSERT_EQ(quote_->GetMarketSnapShotByIndex(0, 1, stored), 1);
  EXPECT_GE(+stored.time, previous);

  // A second window of the same code hears of the newest record at once.
  const HWND second = subscriber();
  const size_t before = seen_.notices.size();
  tagSubscribeItem add_second = subscription(0, "600001", SUBSCRIBE_OP_ADD, second);
  vexo_subscribeHQTick(add_second);
  ASSERT_TRUE(serve_until([&] { return seen_.notices.size() > before; }));
  EXPECT_EQ(seen_.notices[before].command, static_cast<UINT>(cmd_marketsubscribe));

  // Both leave: the pump sends the removal, and after its answer no push reaches the link.
  const size_t mark = seen_.main_commands.size();
  for (HWND w : {window, second}) {
    tagSubscribeItem remove = subscription(0, "600001", SUBSCRIBE_OP_REMOVE, w);
    vexo_subscribeHQTick(remove);
  }
  ASSERT_TRUE(serve_until([&] { return main_count(cmd_marketsubscribe, mark) >= 1; }));
  EXPECT_TRUE(pump_->subscribers(LiveFeedPump::Kind::ticks, 0, "600001").empty());
  tagMARKETDATABase at_removal;
  ASSERT_EQ(quote_->GetMarketSnapShotByIndex(0, 1, at_removal), 1);
  // A witness on another code shows the feed going on after the removal's answer; meanwhile the
  // removed code's record in the store stays as it was.
  const HWND witness = subscriber();
  const size_t witness_from = seen_.notices.size();
  tagSubscribeItem watch = subscription(0, "600000", SUBSCRIBE_OP_ADD, witness);
  vexo_subscribeHQTick(watch);
  ASSERT_TRUE(serve_until([&] {
    size_t pushes = 0;
    for (size_t i = witness_from; i < seen_.notices.size(); ++i) pushes += seen_.notices[i].command == cmd_publishmarket;
    return pushes >= 3;
  }));
  tagMARKETDATABase later;
  ASSERT_EQ(quote_->GetMarketSnapShotByIndex(0, 1, later), 1);
  EXPECT_EQ(+later.time, +at_removal.time) << "a push of the removed code reached the link";
}

TEST_F(LiveFeedPumpTest, MinuteSubscriberReadsTheLastBarThenThePushedBars) {
  start_feed(20);
  const HWND window = subscriber();
  tagSubscribeItem add = subscription(1, "000001", SUBSCRIBE_OP_ADD, window);
  vexo_subscribeHQMinute(add);
  ASSERT_TRUE(serve_until([&] { return seen_.notices.size() >= 6; }));
  int32_t previous = -1;
  for (size_t k = 0; k < seen_.notices.size(); ++k) {
    SCOPED_TRACE(k);
    const Notice& n = seen_.notices[k];
    EXPECT_EQ(n.command, k == 0 ? static_cast<UINT>(cmd_minutesubscribe) : static_cast<UINT>(cmd_publishminute));
    ASSERT_TRUE(n.read);
    EXPECT_EQ(n.index.market(), 1u);
    EXPECT_EQ(n.index.position(), 0u);
    const tagMinuteDataBase want = sim::generated_minute("000001", kLastTradeDate, 252 + static_cast<int32_t>(k));
    EXPECT_EQ(+n.bar.time, +want.time);
    EXPECT_EQ(+n.bar.close, +want.close);
    EXPECT_EQ(+n.bar.volume, +want.volume);
    EXPECT_EQ(+n.bar.trade_date, kLastTradeDate);
    EXPECT_GT(+n.bar.time, previous);
    previous = n.bar.time;
  }
  // No tick notices: only minutes were subscribed.
  EXPECT_EQ(main_count(cmd_publishmarket), 0u);
}

// --- The body walk, without a server ------------------------------------------------------------

std::string snapshot_record(int market, int position, int32_t last) {
  tagMARKETDATABase t;
  std::memset(&t, 0, sizeof t);
  t.time = 342000;
  t.last = last;
  t.pre_close = 1000;
  tagStockBaseIndex ins = instrument(market, "x");
  char out[ZIP_SNAPSHOT_ITEM_MAX];
  const int n = zip_snapshot_client(position, &t, &ins, out);
  return n > 0 ? std::string(out, static_cast<size_t>(n)) : std::string();
}

std::string answer_body(const std::string& records, int32_t stated) {
  std::string body(8, '\0');
  std::memcpy(body.data() + 4, &stated, 4);
  return body + records;
}

TEST_F(LiveFeedPumpTest, BodyWalkAppliesWhatIsWholeAndStopsAtWhatRunsPastTheBody) {
  const HWND window = subscriber();
  for (const char* code : {"600000", "600001"}) {
    tagSubscribeItem add = subscription(0, code, SUBSCRIBE_OP_ADD, window);
    vexo_subscribeHQTick(add);
  }
  pump_->pump();
  const std::string good0 = snapshot_record(0, 0, 1011);
  const std::string good1 = snapshot_record(0, 1, 1022);
  const std::string unknown = snapshot_record(0, 9, 1033);  // no instrument at position 9
  std::string cut = good1;
  cut.resize(cut.size() - 1);
  struct Case {
    const char* what;
    std::string body;
    int32_t last0, last1;  // what the store holds afterwards (0: nothing stored)
    int skipped;
  } cases[] = {
      {"two records", answer_body(good0 + good1, static_cast<int32_t>((good0 + good1).size())), 1011, 1022, 0},
      {"unknown instrument skipped", answer_body(unknown + good1, static_cast<int32_t>((unknown + good1).size())), 0, 1022, 1},
      {"stated length past the body", answer_body(good0, static_cast<int32_t>(good0.size()) + 1), 0, 0, 0},
      {"negative stated length", answer_body(good0, -4), 0, 0, 0},
      {"record running past the body", answer_body(good0 + cut, static_cast<int32_t>((good0 + cut).size())), 1011, 0, 0},
      {"stray bytes after the records", answer_body(good0 + "\x01\x02", static_cast<int32_t>(good0.size()) + 2), 1011, 0, 0},
      {"short header", std::string(7, '\0'), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quote_->SetMarketSnapShot(0, nullptr, 0, 16);
    seen_.notices.clear();
    const int skipped_before = pump_->skipped();
    // The walk gets exactly the body's bytes: a copy on the heap shows a read past it.
    std::vector<char> bytes(c.body.begin(), c.body.end());
    EXPECT_TRUE(pump_->apply_body(cmd_marketsubscribe, bytes.data(), bytes.data() + bytes.size()));
    tagMARKETDATABase s0, s1;
    ASSERT_EQ(quote_->GetMarketSnapShotByIndex(0, 0, s0), 1);
    ASSERT_EQ(quote_->GetMarketSnapShotByIndex(0, 1, s1), 1);
    EXPECT_EQ(+s0.last, c.last0);
    EXPECT_EQ(+s1.last, c.last1);
    EXPECT_EQ(pump_->skipped() - skipped_before, c.skipped);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    const size_t stored = (c.last0 != 0 ? 1u : 0u) + (c.last1 != 0 ? 1u : 0u);
    ASSERT_EQ(seen_.notices.size(), stored);
    for (const Notice& n : seen_.notices) {
      ASSERT_TRUE(n.read);
      EXPECT_EQ(+n.tick.last, n.index.position() == 0 ? c.last0 : c.last1);
    }
  }
  EXPECT_FALSE(pump_->apply_body(cmd_historydata, nullptr, nullptr));
}

}  // namespace
}  // namespace vexo::dataengine::test
