// The live feed of the simulated server: the change encoder against the client's decoder, the
// code list file, and subscriptions, answers and pushes over a real connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "shared/record_io.h"
#include "testing/demo_account.h"
#include "testing/loopback.h"
#include "testing/support.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_frame.h"
#include "tools/simserver/sim_link_handlers.h"
#include "tools/simserver/sim_live_handlers.h"
#include "tools/simserver/sim_server.h"
#include "tools/simserver/tests/frame_client.h"
#include "tools/simserver/tests/in_process_server.h"

namespace {

// Two layers are tested against the same generated ticks and minute bars. The encoder and the code
// list are called directly, while the fixture's tests send subscription lists to a running server,
// cut the answers and pushes into records, and decode those with the client's own unzip functions.
// Decoded ticks are kept between pushes, since a change builds on the tick before it. Absence of a
// push is shown by reading on to a frame that must come, a heartbeat answer or a few pushes of the
// other kind, and looking at what came before it.
constexpr int32_t kDate = 20240105;

// Only the key and the multiplier are set; the rest is zeroed so that the decoders never read
// indeterminate fields.
tagStockBaseIndex stock(int market) {
  tagStockBaseIndex ins;
  std::memset(&ins, 0, sizeof ins);
  ins.key = vexo::make_stock_key(static_cast<uint8_t>(market), 1, 2);
  ins.multiplier = 1;
  return ins;
}

tagMARKETDATABase zero_tick() {
  tagMARKETDATABase t;
  std::memset(&t, 0, sizeof t);
  return t;
}

// The fields a change item carries, compared one by one (by value: the record is packed).
void expect_carried_fields(const tagMARKETDATABase& got, const tagMARKETDATABase& want) {
  // The unary plus makes a temporary of each field, because EXPECT_EQ takes references and these
  // cannot bind to packed members. It also widens byte-sized fields, so a failure prints a number.
  // The tick_count is not compared here; the round trip test checks it separately.
  EXPECT_EQ(+got.time, +want.time);
  EXPECT_EQ(+got.last, +want.last);
  EXPECT_EQ(+got.pre_close, +want.pre_close);
  EXPECT_EQ(+got.open, +want.open);
  EXPECT_EQ(+got.high, +want.high);
  EXPECT_EQ(+got.low, +want.low);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(+got.bid_price[i], +want.bid_price[i]) << i;
    EXPECT_EQ(+got.ask_price[i], +want.ask_price[i]) << i;
    EXPECT_EQ(+got.bid_volume[i], +want.bid_volume[i]) << i;
    EXPECT_EQ(+got.ask_volume[i], +want.ask_volume[i]) << i;
  }
  EXPECT_EQ(+got.further_figure, +want.further_figure);
  EXPECT_EQ(+got.volume, +want.volume);
  EXPECT_EQ(+got.amount, +want.amount);
  EXPECT_EQ(+got.pre_settle, +want.pre_settle);
  EXPECT_EQ(+got.settle, +want.settle);
  EXPECT_EQ(+got.third_figure, +want.third_figure);
  EXPECT_EQ(+got.future.open_interest, +want.future.open_interest);
  EXPECT_EQ(+got.stock_figure64, +want.stock_figure64);
  EXPECT_EQ(+got.status, +want.status);
}

// Encodes the step from one tick to another and decodes it again on a copy of the first. Times
// count tenths of a second, so the 3 s step adds 30. The cases cover falling values, a volume
// beyond 32 bits, differences that overflow and must wrap back to the exact value, and a last case
// that alters nothing yet must still give an item.
TEST(SimStockChange, DecodesBackToTheNewTickInBothForms) {
  const tagMARKETDATABase base = sim::generated_tick("600000", kDate, 7);
  struct Case {
    const char* what;
    void (*change)(tagMARKETDATABase&);
  } cases[] = {
      {"3 s step, price and volume", [](tagMARKETDATABase& t) { t.time += 30; t.last += 3; t.volume += 500; t.amount += 5015; }},
      {"5 s step", [](tagMARKETDATABase& t) { t.time += 50; }},
      {"time going back, prices falling", [](tagMARKETDATABase& t) { t.time -= 1234; t.last -= 40; t.open -= 2; t.pre_close = 0; }},
      {"depth, high and low, figures", [](tagMARKETDATABase& t) {
         t.high = 1100; t.low = 990; t.bid_price[0] = 1009; t.ask_price[4] = 1015; t.bid_volume[2] = 7000000000LL;
         t.ask_volume[0] = 300; t.further_figure = -5; t.pre_settle = 11; t.settle = 12; t.third_figure = 13;
         t.future.open_interest = 14; t.stock_figure64 = -15; t.status = 1;
       }},
      {"extreme values wrap", [](tagMARKETDATABase& t) { t.last = INT32_MIN; t.volume = INT64_MAX; t.amount = INT64_MIN; }},
      {"nothing but the time", [](tagMARKETDATABase&) {}},
  };
  const tagStockBaseIndex ins = stock(1);
  for (const Case& c : cases) {
    // The flag is passed to the encoder and comes back in the leading word; the decoder is then
    // told the form from that word, not from this loop.
    for (bool absolute : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (absolute ? " (absolute)" : " (change)"));
      tagMARKETDATABase after = base;
      c.change(after);
      const std::string item = sim::zip_stock_change(1, 4321, base, after, absolute);
      ASSERT_FALSE(item.empty());
      tagItemIndex word{};
      std::memcpy(&word.value, item.data(), 4);
      EXPECT_EQ(word.market(), 1u);
      EXPECT_EQ(word.position(), 4321u);
      EXPECT_EQ(word.absolute(), absolute);
      // The length in the leading word leaves out the word's own four bytes. Anything that steps
      // through records has to add them, as records() does.
      EXPECT_EQ(word.length() + 4, item.size());
      // The decoder must start from the tick the item was made against. Starting from zero would
      // turn a change of +3 in the price into a price of 3.
      tagMARKETDATABase decoded = base;
      const int used = unzip_snapshot_incre2(kDate, item.data(), item.data() + item.size(), &decoded, &ins,
                                             word.absolute(), true);
      ASSERT_EQ(used, static_cast<int>(item.size()));
      expect_carried_fields(decoded, after);
      // The count is not taken from the new tick: the decoder raises it by one for the item it has
      // applied.
      EXPECT_EQ(+decoded.tick_count, base.tick_count + 1);
    }
  }
  // What the leading word cannot address is refused.
  EXPECT_EQ(sim::zip_stock_change(2, 0, base, base, false), "");
  // The two ticks are the same valid ones as above, so the address alone causes the refusal, which
  // is an empty string.
  EXPECT_EQ(sim::zip_stock_change(0, 6000, base, base, false), "");
  EXPECT_EQ(sim::zip_stock_change(0, -1, base, base, false), "");
}

TEST(SimCodeList, GivesPositionsPerMarketAndRefusesMalformedLines) {
  vexo::testing::TempDir dir;
  const std::string path = dir.file("codes.txt");
  // Mixes both line endings, a blank line and an indented comment, and interleaves the markets.
  vexo::testing::write_file(path, "# codes\r\n0 600000\r\n1 000001\n\n0 600001\n  # indented comment\n1 000002\n");
  std::string error;
  auto codes = sim::load_code_list(path, error);
  ASSERT_TRUE(codes) << error;
  // Positions count within a market in file order. 600001 gets 1 although 000001 stands between it
  // and 600000, and comment and blank lines take up no position.
  EXPECT_EQ(*codes, (sim::CodePositions{{{0, "600000"}, 0}, {{0, "600001"}, 1}, {{1, "000001"}, 0}, {{1, "000002"}, 1}}));
  // One fault per entry: a market out of range, a negative one, one that is not a number, a
  // missing code, an extra word, a code too long for its field, and the same code twice in a
  // market.
  for (const char* bad : {"30 600000\n", "-1 600000\n", "x 600000\n", "0\n", "0 600000 extra\n",
                          "0 123456789012345\n", "0 600000\n0 600000\n"}) {
    SCOPED_TRACE(bad);
    vexo::testing::write_file(path, bad);
    EXPECT_FALSE(sim::load_code_list(path, error));
    EXPECT_NE(error, "");
  }
  EXPECT_FALSE(sim::load_code_list(dir.file("missing.txt"), error));
}

// --- Over a connection -------------------------------------------------------------------------

tagSubscribeItem item(uint8_t market, const char* code, uint8_t operation) {
  tagSubscribeItem it;
  std::memset(&it, 0, sizeof it);
  it.market = market;
  // An operation of 1 subscribes and 0 withdraws.
  it.operation = operation;
  vexo::set_text_field(it.code, code);
  it.hwnd = 0x1234;
  return it;
}

// A subscription list body as the client's pumps lay it out.
std::string tick_list(const std::vector<tagSubscribeItem>& items) {
  // The layout is a 4-byte count followed by the packed items. The count is taken from the vector,
  // so tests that need a wrong count build the body by hand.
  const int32_t n = static_cast<int32_t>(items.size());
  std::string body(reinterpret_cast<const char*>(&n), 4);
  for (const tagSubscribeItem& it : items) body.append(reinterpret_cast<const char*>(&it), sizeof it);
  return body;
}
std::string minute_list(const std::vector<tagSubscribeItem>& items) {
  // One extra byte in front and one missing at the end leave the length equal to the tick list's,
  // while the items start at byte 5 instead of 4. With one item that is 1 + 4 + sizeof - 1 bytes.
  std::string body = std::string(1, '\0') + tick_list(items);
  body.pop_back();  // the stated length ends one byte before the last item's end
  return body;
}

// Serves a small code list to one logged-on client. The helpers below read frames in order and
// consume them, so a frame passed over by one call cannot be found by a later one.
class LiveFeedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::LiveOptions live;
    live.last_trade_date = kDate;
    // Positions restart in each market, so 600000, 000001 and rb2405 are all at 0; a record is
    // identified by market and position together.
    live.codes = {{{0, "600000"}, 0}, {{0, "600001"}, 1}, {{1, "000001"}, 0}, {{6, "rb2405"}, 0}};
    // 600000 is listed without a type (packed as a fund).
    live.security_types = {{{0, "600001"}, 0}, {{1, "000001"}, 3}};
    // The handlers have to be in place before start(), which hands the server to its own thread.
    feed_ = sim::add_live_handlers(served_.server(), live);
    ASSERT_TRUE(served_.start());
    server_ = &served_.server();

    ASSERT_TRUE(client_.log_on(served_.port()));
  }

  void send_frame(uint32_t command, const std::string& body, uint32_t window) { client_.send_frame(command, body, window); }
  std::optional<sim::Frame> next_frame() { return client_.next_frame(); }
  // The next frame of the command, skipping others (heartbeats, pushes of the other kind); the
  // commands of the frames skipped go to `skipped` when given.
  std::optional<sim::Frame> next_of(uint32_t command, std::vector<uint32_t>* skipped = nullptr) {
    // The patience in next_frame() applies to one frame at a time, so a running feed keeps this
    // loop reading until the wanted command turns up or the connection falls silent.
    for (;;) {
      auto frame = next_frame();
      if (!frame || frame->command == command) return frame;
      if (skipped != nullptr) skipped->push_back(frame->command);
    }
  }
  // Reads frames until `count` frames of `command` have come; the commands of every frame read.
  std::vector<uint32_t> commands_until(uint32_t command, int count) {
    // The wanted frames are included, so after a complete read the last entry is the command
    // itself. On a timeout the test is marked as failed and the shorter list is returned.
    std::vector<uint32_t> seen;
    for (int got = 0; got < count;) {
      auto frame = next_frame();
      if (!frame) {
        ADD_FAILURE() << "no frame 0x" << std::hex << command;
        break;
      }
      seen.push_back(frame->command);
      got += frame->command == command ? 1 : 0;
    }
    return seen;
  }
  // The commands of the frames that come before the answer to a heartbeat sent now.
  std::vector<uint32_t> commands_before_heartbeat() {
    // The heartbeat works as a fence: its answer comes after what the server had already sent on
    // this connection, so an unwanted push would stand in front of it. The answer itself is
    // dropped from the result.
    send_frame(cmd_activeping, std::string(4, '\0'), 0);
    std::vector<uint32_t> seen = commands_until(cmd_activeping, 1);
    if (!seen.empty()) seen.pop_back();
    return seen;
  }
  static bool holds(const std::vector<uint32_t>& commands, uint32_t command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
  }

  // The records of an answer (header 8 bytes) or a push (header 4 bytes), each as its bytes;
  // the test fails when the stated length does not match the body.
  static std::vector<std::string> records(const std::string& body, bool answer) {
    std::vector<std::string> out;
    // An answer starts with a record count and then the length; a push has only the length. The
    // length covers the records without the header.
    const size_t header = answer ? 8 : 4;
    int32_t length = -1;
    if (body.size() < header) {
      ADD_FAILURE() << "body of " << body.size() << " bytes";
      return out;
    }
    std::memcpy(&length, body.data() + (answer ? 4 : 0), 4);
    EXPECT_EQ(static_cast<size_t>(length), body.size() - header);
    size_t at = header;
    // Each step moves on by at least the four bytes of the word, so the loop ends even for a
    // record of length zero. One to three stray bytes at the end stop it early and are caught by
    // the comparison of `at` with the body size.
    while (at + 4 <= body.size()) {
      tagItemIndex word{};
      std::memcpy(&word.value, body.data() + at, 4);
      const size_t size = 4 + word.length();
      if (at + size > body.size()) {
        ADD_FAILURE() << "record runs past the body";
        break;
      }
      out.push_back(body.substr(at, size));
      at += size;
    }
    EXPECT_EQ(at, body.size());
    if (answer) {
      int32_t count = -1;
      std::memcpy(&count, body.data(), 4);
      EXPECT_EQ(static_cast<size_t>(count), out.size());
    }
    return out;
  }

  // Leaves out the market, so it tells records apart only where the subscribed codes have
  // different positions.
  static uint32_t position_of(const std::string& record) {
    tagItemIndex word{};
    std::memcpy(&word.value, record.data(), 4);
    return word.position();
  }

  // Members are destroyed in reverse order: the client closes its connection first, and the server
  // is stopped and its thread joined last.
  sim::InProcessServer served_;
  sim::SimServer* server_ = nullptr;
  std::shared_ptr<sim::LiveFeed> feed_;
  sim::FrameClient client_;
};

TEST_F(LiveFeedServer, TickSubscriptionAnswersSnapshotsPushesChangesAndStopsOnRemoval) {
  // SZ 000001 (position 0) and SH 600001 (position 1); a code outside the list and a market the
  // feed does not generate get no record.
  send_frame(cmd_marketsubscribe,
             tick_list({item(1, "000001", 1), item(0, "600001", 1), item(0, "688888", 1), item(6, "rb2405", 1)}), 0x55);
  auto answer = next_of(cmd_marketsubscribe);
  ASSERT_TRUE(answer);
  // The answer carries the window number of the request frame, not the hwnd stored in the items.
  EXPECT_EQ(answer->reply_hwnd, 0x55u);
  const std::vector<std::string> full = records(answer->body, true);
  ASSERT_EQ(full.size(), 2u);
  struct Code {
    int market;
    const char* code;
    uint32_t position;
  } const codes[] = {{1, "000001", 0}, {0, "600001", 1}};
  // Holds what a client would hold for each code. The pushes below are applied to these ticks in
  // turn, so a lost or repeated change would show up as wrong fields in later rounds.
  std::vector<tagMARKETDATABase> stored;
  for (size_t i = 0; i < 2; ++i) {
    tagItemIndex word{};
    std::memcpy(&word.value, full[i].data(), 4);
    EXPECT_EQ(word.market(), static_cast<uint32_t>(codes[i].market));
    EXPECT_EQ(word.position(), codes[i].position);
    tagMARKETDATABase snap = zero_tick();
    const tagStockBaseIndex ins = stock(codes[i].market);
    ASSERT_EQ(unzip_snapshot_client(kDate, full[i].data(), full[i].data() + full[i].size(), &snap, &ins),
              static_cast<int>(full[i].size()));
    const tagMARKETDATABase want = sim::generated_tick(codes[i].code, kDate, sim::kTicksPerDay);
    expect_carried_fields(snap, want);
    stored.push_back(snap);
  }
  // No pushes while the feed is off.
  EXPECT_FALSE(holds(commands_before_heartbeat(), cmd_publishmarket));

  // The number in the reply is 1 with this one client logged on; the control test, where nobody is
  // connected, gets 0.
  ASSERT_EQ(sim::live_control(*server_, *feed_, "feed 20"), "ok feed 1");
  std::vector<int32_t> times;
  for (int k = 1; k <= 5; ++k) {
    auto push = next_of(cmd_publishmarket);
    ASSERT_TRUE(push) << "push " << k;
    EXPECT_EQ(push->reply_hwnd, 0u);
    const std::vector<std::string> changes = records(push->body, false);
    ASSERT_EQ(changes.size(), 2u);
    for (const std::string& change : changes) {
      // Pushed records are matched by position, not by their order in the frame: 0 is 000001 and 1
      // is 600001.
      const size_t i = position_of(change) == 0 ? 0 : 1;
      tagItemIndex word{};
      std::memcpy(&word.value, change.data(), 4);
      const tagStockBaseIndex ins = stock(codes[i].market);
      ASSERT_EQ(unzip_snapshot_incre2(kDate, change.data(), change.data() + change.size(), &stored[i], &ins,
                                      word.absolute(), true),
                static_cast<int>(change.size()));
      // The snapshot was the day's last tick, so round k must bring tick kTicksPerDay + k.
      expect_carried_fields(stored[i], sim::generated_tick(codes[i].code, kDate, sim::kTicksPerDay + k));
    }
    times.push_back(+stored[0].time);
  }
  // A round moves the market time on by 3 s, or 30 tenths, however fast the feed is running.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 30);

  // Removing SH 600001 leaves only SZ 000001 in the pushes that follow the answer.
  send_frame(cmd_marketsubscribe, tick_list({item(0, "600001", 0)}), 0);
  // Pushes already on their way with both codes are skipped while waiting for this answer; what
  // follows it must hold one record.
  auto removed = next_of(cmd_marketsubscribe);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(records(removed->body, true).empty());
  for (int k = 0; k < 3; ++k) {
    auto push = next_of(cmd_publishmarket);
    ASSERT_TRUE(push);
    const std::vector<std::string> changes = records(push->body, false);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(position_of(changes[0]), 0u);
  }
  // Subscribing SH 600001 again answers its newest tick: the feed went on where it stopped.
  send_frame(cmd_marketsubscribe, tick_list({item(0, "600001", 1)}), 0);
  auto again = next_of(cmd_marketsubscribe);
  ASSERT_TRUE(again);
  const std::vector<std::string> newest = records(again->body, true);
  ASSERT_EQ(newest.size(), 1u);
  tagMARKETDATABase snap = zero_tick();
  const tagStockBaseIndex sh = stock(0);
  ASSERT_GT(unzip_snapshot_client(kDate, newest[0].data(), newest[0].data() + newest[0].size(), &snap, &sh), 0);
  // The 5 is the number of rounds read above while this code was subscribed. Rounds pushed for the
  // other code in the meantime do not move it on, so this figure has to change along with that
  // loop.
  expect_carried_fields(snap, sim::generated_tick("600001", kDate, sim::kTicksPerDay + 5));

  // Removing both ends the tick pushes: the feed goes on (a minute subscription shows its rounds)
  // without them. "feed off" stops the timer.
  send_frame(cmd_minutesubscribe, minute_list({item(0, "600000", 1)}), 0);
  ASSERT_TRUE(next_of(cmd_minutesubscribe));
  send_frame(cmd_marketsubscribe, tick_list({item(0, "600001", 0), item(1, "000001", 0)}), 0);
  ASSERT_TRUE(next_of(cmd_marketsubscribe));
  // Three minute pushes prove that the rounds went on, which makes the missing tick pushes
  // meaningful. Without them, a feed that had simply stopped would pass too.
  EXPECT_FALSE(holds(commands_until(cmd_publishminute, 3), cmd_publishmarket)) << "a tick push after the removal";
  EXPECT_EQ(sim::live_control(*server_, *feed_, "feed off"), "ok feed 1");
}

TEST_F(LiveFeedServer, MinuteSubscriptionAnswersTheNewestBarAndPushesTheNextSlots) {
  // The feed may run before anything is subscribed; its first push for the code then comes after
  // the subscription.
  ASSERT_EQ(sim::set_feed_rate(*server_, *feed_, 20), 1);
  send_frame(cmd_minutesubscribe, minute_list({item(0, "600000", 1)}), 0);
  auto answer = next_of(cmd_minutesubscribe);
  ASSERT_TRUE(answer);
  const std::vector<std::string> bars = records(answer->body, true);
  ASSERT_EQ(bars.size(), 1u);
  // Nothing was pushed for the code before: the answer holds the day's last slot.
  auto decode = [](const std::string& record, int& index) {
    // The bar is cleared for each record, so nothing decoded earlier can hide a field that was not
    // written. The 1 is the type form used for a code listed without a type, as 600000 is here.
    tagMinuteDataBase bar;
    std::memset(&bar, 0, sizeof bar);
    EXPECT_EQ(unzip_minutedata(0, 1, &bar, kDate, &index, record.data(), record.data() + record.size()),
              static_cast<int>(record.size()));
    return bar;
  };
  int index = -1;
  tagMinuteDataBase bar = decode(bars[0], index);
  EXPECT_EQ(index, 252);
  EXPECT_EQ(+bar.close, +sim::generated_minute("600000", kDate, 252).close);
  EXPECT_EQ(+bar.time, +sim::generated_minute("600000", kDate, 252).time);
  int32_t previous_time = +bar.time;
  std::vector<uint32_t> skipped;
  for (int k = 1; k <= 5; ++k) {
    auto push = next_of(cmd_publishminute, &skipped);
    ASSERT_TRUE(push) << "push " << k;
    const std::vector<std::string> pushed = records(push->body, false);
    ASSERT_EQ(pushed.size(), 1u);
    bar = decode(pushed[0], index);
    // Slots go on past 252, the day's last, and the generator is asked for the same numbers: the
    // first push is 253 and the fifth 257.
    const tagMinuteDataBase want = sim::generated_minute("600000", kDate, 252 + k);
    EXPECT_EQ(index, 252 + k);
    EXPECT_EQ(+bar.close, +want.close);
    EXPECT_EQ(+bar.volume, +want.volume);
    EXPECT_GT(+bar.time, previous_time);
    previous_time = +bar.time;
  }
  // No tick pushes: only minutes were subscribed.
  EXPECT_FALSE(holds(skipped, cmd_publishmarket));
  // Withdrawn, the minutes are pushed no more: the feed goes on (a tick subscription shows its
  // rounds) without them.
  send_frame(cmd_minutesubscribe, minute_list({item(0, "600000", 0)}), 0);
  ASSERT_TRUE(next_of(cmd_minutesubscribe));
  send_frame(cmd_marketsubscribe, tick_list({item(1, "000001", 1)}), 0);
  ASSERT_TRUE(next_of(cmd_marketsubscribe));
  // Counting starts after both answers, so minute pushes sent before the withdrawal took effect
  // have already been read away.
  EXPECT_FALSE(holds(commands_until(cmd_publishmarket, 3), cmd_publishminute)) << "a minute push after the withdrawal";
}

// The minute answer and pushes pack each bar in the form of the code's listed security type, as
// the client unpacks them: a stock (0), an index (3, no average) and an untyped code (a fund).
TEST_F(LiveFeedServer, MinuteAnswersAndPushesArePackedByTheListedSecurityType) {
  ASSERT_EQ(sim::set_feed_rate(*server_, *feed_, 20), 1);
  struct Case {
    uint8_t market;
    const char* code;
    uint32_t position;
    int type;
  };
  // Position 0 appears twice, for 000001 in market 1 and for 600000 in market 0, which is why the
  // lookup below compares both parts of the address.
  const Case cases[] = {{0, "600001", 1, 0}, {1, "000001", 0, 3}, {0, "600000", 0, 1}};
  std::vector<tagSubscribeItem> items;
  for (const Case& c : cases) items.push_back(item(c.market, c.code, 1));
  send_frame(cmd_minutesubscribe, minute_list(items), 0);
  // The records may come in whatever order. A failing ASSERT in here leaves only this lambda, so
  // the test itself carries on to the push.
  auto check = [&](const std::vector<std::string>& got, int32_t slot) {
    ASSERT_EQ(got.size(), std::size(cases));
    for (const std::string& record : got) {
      tagItemIndex word{};
      std::memcpy(&word.value, record.data(), 4);
      const Case* c = nullptr;
      for (const Case& each : cases) {
        if (each.market == word.market() && each.position == word.position()) c = &each;
      }
      ASSERT_NE(c, nullptr) << "a record of market " << word.market() << " position " << word.position();
      SCOPED_TRACE(std::string(c->code) + " slot " + std::to_string(slot));
      tagMinuteDataBase bar;
      std::memset(&bar, 0, sizeof bar);
      int index = -1;
      EXPECT_EQ(unzip_minutedata(c->market, c->type, &bar, kDate, &index, record.data(), record.data() + record.size()),
                static_cast<int>(record.size()));
      const tagMinuteDataBase want = sim::generated_minute(c->code, kDate, slot);
      EXPECT_EQ(index, slot);
      EXPECT_EQ(+bar.close, +want.close);
      EXPECT_EQ(+bar.volume, +want.volume);
      EXPECT_EQ(+bar.amount, +want.amount);
      // The index form carries no average, so the zero from the cleared bar must remain; for the
      // other two types it has to match the generator.
      EXPECT_EQ(+bar.average, c->type == 3 ? 0 : +want.average);
    }
  };
  auto answer = next_of(cmd_minutesubscribe);
  ASSERT_TRUE(answer);
  check(records(answer->body, true), 252);
  auto push = next_of(cmd_publishminute);
  ASSERT_TRUE(push);
  // One list subscribed all three codes, so the first push holds them together, each one slot
  // after the 252 of the answer.
  check(records(push->body, false), 253);
}

TEST_F(LiveFeedServer, MalformedListsAreRefusedWholeAndTheConnectionGoesOn) {
  // Running the feed first makes a wrongly accepted item visible, because it would begin to
  // produce pushes.
  ASSERT_EQ(sim::set_feed_rate(*server_, *feed_, 50), 1);
  tagSubscribeItem no_terminator = item(0, "600000", 1);
  // Fills the whole field, leaving no zero byte to end the code.
  std::memset(no_terminator.code, '6', sizeof no_terminator.code);
  const int32_t minus_one = -1, two = 2;
  struct Case {
    const char* what;
    uint32_t command;
    std::string body;
  } cases[] = {
      {"empty", cmd_marketsubscribe, ""},
      {"negative count", cmd_marketsubscribe, std::string(reinterpret_cast<const char*>(&minus_one), 4)},
      {"more items than bytes", cmd_marketsubscribe,
       std::string(reinterpret_cast<const char*>(&two), 4) + tick_list({item(0, "600000", 1)}).substr(4)},
      {"market 30", cmd_marketsubscribe, tick_list({item(0, "600000", 1), item(30, "600001", 1)})},
      {"code without terminator", cmd_marketsubscribe, tick_list({no_terminator})},
      {"minute list cut short", cmd_minutesubscribe, minute_list({item(0, "600000", 1)}).substr(0, 20)},
      {"minute negative count", cmd_minutesubscribe, std::string(1, '\0') + std::string(reinterpret_cast<const char*>(&minus_one), 4)},
  };
  // The count of two with a single item behind it must not be read past the body, and in the
  // "market 30" case the valid first item is refused along with the bad one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    send_frame(c.command, c.body, 0);
    send_frame(cmd_activeping, std::string(4, '\0'), 0);
    // Uses next_frame() and not next_of(), which would skip over the very answer or push this
    // check is meant to catch.
    auto next = next_frame();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->command, static_cast<uint32_t>(cmd_activeping));  // no answer, nothing pushed
  }
  // Zeroed (withdrawn) items are skipped; the rest of the list is served.
  tagSubscribeItem zero;
  std::memset(&zero, 0, sizeof zero);
  send_frame(cmd_marketsubscribe, tick_list({zero, item(0, "600000", 1), zero}), 0);
  auto answer = next_of(cmd_marketsubscribe);
  ASSERT_TRUE(answer);
  // The zeroed items still count in the list's own count, but the answer counts only the records
  // it holds.
  EXPECT_EQ(records(answer->body, true).size(), 1u);
  // The empty minute list (length 4, its count's last byte left out) is a list of nothing.
  send_frame(cmd_minutesubscribe, std::string(4, '\0'), 0);
  auto empty = next_of(cmd_minutesubscribe);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(records(empty->body, true).empty());
}

TEST(SimLiveControl, ParsesTheFeedCommands) {
  sim::InProcessServer served;
  sim::SimServer& server = served.server();
  auto feed = sim::add_live_handlers(server, sim::LiveOptions{});
  ASSERT_TRUE(served.start());
  // A rate is accepted with no client connected; the reply then reports 0.
  EXPECT_EQ(sim::live_control(server, *feed, "feed 20"), "ok feed 0");
  EXPECT_EQ(sim::live_control(server, *feed, "feed off"), "ok feed 0");
  // A missing rate, zero, a negative one, one above the limit, trailing letters and an extra word
  // are all errors.
  for (const char* bad : {"feed", "feed 0", "feed -3", "feed 1001", "feed 2x", "feed 5 6"}) {
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the wording free.
    EXPECT_EQ(sim::live_control(server, *feed, bad).rfind("error", 0), 0u) << bad;
  }
  // The direct call reports a rate above the limit as -1, which keeps it distinct from 0, the
  // result with nobody connected.
  EXPECT_EQ(sim::set_feed_rate(server, *feed, sim::kMaxFeedRate + 1), -1);
}

}  // namespace
