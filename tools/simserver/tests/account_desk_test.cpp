// The account side and the series answers of the simulated server: the account book file, the
// account answers over a connection, order-return subscriptions with the scripted day and its
// replay, notices by control, and the tick and minute series decoded by the client's decoders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "shared/account_records.h"
#include "shared/record_io.h"
#include "testing/support.h"
#include "tools/simserver/sim_account_book.h"
#include "tools/simserver/sim_account_handlers.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_market_data.h"
#include "tools/simserver/sim_serial_handlers.h"
#include "tools/simserver/tests/in_process_server.h"
#include "tools/simserver/tests/frame_client.h"

namespace {

constexpr int32_t kDate = 20240105;

// The next frame of the command, skipping others (heartbeats, pushes).
std::optional<sim::Frame> next_of(sim::FrameClient& client, uint32_t command) {
  for (;;) {
    std::optional<sim::Frame> frame = client.next_frame();
    if (!frame || frame->command == command) return frame;
  }
}

std::string demo_book_path() { return vexo::testing::source_dir() + "/tools/simserver/demo/book.txt"; }

sim::AccountBook demo_book() {
  std::string error;
  auto books = sim::load_account_books(demo_book_path(), error);
  EXPECT_TRUE(books) << error;
  return books ? (*books)["test"] : sim::AccountBook{};
}

template <class T>
T at(const std::string& bytes, size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

template <class T>
std::string bytes_of(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

std::string account_request(const char* user) {
  tagAccountRequest request{};
  vexo::set_text_field(request.agent_code, "SIM");
  vexo::set_text_field(request.user_name, user);
  return bytes_of(request);
}

// The lengths of the records of an order-return push body, walked by the kind rules.
std::vector<std::string> returns_of(const std::string& body) {
  std::vector<std::string> records;
  size_t offset = 4;
  const size_t end = 4 + static_cast<size_t>(at<int32_t>(body, 0));
  EXPECT_EQ(end, body.size());
  while (offset < end && offset + 49 <= body.size()) {
    const uint8_t kind = static_cast<uint8_t>(body[offset + 44]);
    const uint8_t text = static_cast<uint8_t>(body[offset + 216 < body.size() ? offset + 216 : offset]);
    const size_t length = kind == 3 ? 104 : kind == 5 ? 117 : text != 0 ? 217u + text : 218u;
    records.push_back(body.substr(offset, length));
    offset += length;
  }
  EXPECT_EQ(offset, end);
  return records;
}

TEST(SimAccountBook, DemoDayHasAscendingVersionsAndRecordsOfTheirKindsLength) {
  const sim::AccountBook book = demo_book();
  EXPECT_EQ(vexo::text_field(book.account.account_id), "A001");
  EXPECT_EQ(vexo::text_field(book.account.holder_name), sim::convert("GBK", "UTF-8", "张三").value());
  EXPECT_EQ(vexo::text_field(book.product.code_rules), "688*,300*");
  ASSERT_FALSE(book.day.empty());
  for (size_t i = 0; i < book.day.size(); ++i) {
    const std::string& r = book.day[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(at<int32_t>(r, 45), sim::kFirstReturnVersion + static_cast<int32_t>(i));
    EXPECT_EQ(vexo::text_field(reinterpret_cast<const char(&)[13]>(*(r.data() + 17))), "test");
    const uint8_t kind = static_cast<uint8_t>(r[44]);
    ASSERT_GE(kind, 1);
    ASSERT_LE(kind, 5);
    const size_t want = kind == 3 ? 104 : kind == 5 ? 117 : r[216] != 0 ? 217u + static_cast<uint8_t>(r[216]) : 218u;
    EXPECT_EQ(r.size(), want);
  }
  // The refused buy carries its reason at body byte 226.
  const std::string& refused = book.day[10];
  EXPECT_EQ(std::string(refused.data() + 49 + 226), sim::convert("GBK", "UTF-8", "资金不足").value());
}

TEST(SimAccountBook, MalformedLinesAreRefusedWithTheirLine) {
  vexo::testing::TempDir dir;
  const std::string path = dir.file("book.txt");
  for (const char* bad : {"account A001 x P01 20991231\n",              // a line before any user
                          "[test]\nrisk 5 130 100 0 0 0 0\n",            // risk kind above 4
                          "[test]\nposition 30 600000 100 1.0\n",        // market 30
                          "[test]\nposition 0 600000 100 abc\n",         // price not a number
                          "[test]\nposition 0 1234567890123456 100 1\n",  // code too long
                          "[test]\ntrade 1 0 600000 3 100 1000\n",       // side 3
                          "[test]\nmoney 1 2 3\n",                       // extra word
                          "[test]\nunknown 1\n",
                          "[averyveryverylongname]\n"}) {
    SCOPED_TRACE(bad);
    vexo::testing::write_file(path, bad);
    std::string error;
    EXPECT_FALSE(sim::load_account_books(path, error));
    EXPECT_NE(error.find("book.txt:"), std::string::npos) << error;
  }
  // A reason that would make the return outgrow its 419-byte slot.
  vexo::testing::write_file(path, "[test]\ncancel 1 13 " + std::string(150, 'x') + "\n");
  std::string error;
  EXPECT_FALSE(sim::load_account_books(path, error));
}

class AccountDesk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto books = sim::load_account_books(demo_book_path(), error);
    ASSERT_TRUE(books) << error;
    book_ = (*books)["test"];
    desk_ = sim::add_account_handlers(served_.server(), std::move(*books));
    ASSERT_TRUE(served_.start());
  }
  std::string control(const std::string& line) { return sim::account_control(served_.server(), *desk_, line); }
  sim::Frame ask(sim::FrameClient& client, uint32_t command, const std::string& body) {
    client.send_frame(command, body, 0);
    std::optional<sim::Frame> answer = next_of(client, command);
    EXPECT_TRUE(answer);
    return answer.value_or(sim::Frame{});
  }
  static std::string subscribe(const char* key, uint8_t operation) {
    tagSubscribeOrderItem item{};
    vexo::set_text_field(item.key, key);
    item.operation = operation;
    const int32_t n = 1;
    return bytes_of(n) + bytes_of(item);
  }

  sim::InProcessServer served_;
  std::shared_ptr<sim::AccountDesk> desk_;
  sim::AccountBook book_;
};

TEST_F(AccountDesk, AnswersCarryTheBookOfTheLoggedOnUserOnly) {
  sim::FrameClient client;
  ASSERT_TRUE(client.log_on(served_.port()));
  const sim::Frame info = ask(client, cmd_trade_accountinfo, account_request("test"));
  EXPECT_EQ(info.body, std::string(4, '\0') + bytes_of(book_.account));

  const sim::Frame money = ask(client, cmd_trade_money, account_request("test"));
  ASSERT_GE(money.body.size(), 34 + sizeof(tagMoneyRecord));
  const int32_t money_bytes = at<int32_t>(money.body, 30);
  EXPECT_EQ(static_cast<size_t>(money_bytes), money.body.size() - 34);
  EXPECT_EQ(at<int32_t>(money.body, 34 + 50), money_bytes - static_cast<int32_t>(sizeof(tagMoneyRecord)));
  EXPECT_DOUBLE_EQ(at<double>(money.body, 34 + 26), book_.total_assets);
  EXPECT_DOUBLE_EQ(at<double>(money.body, 34 + 34), book_.cash);
  EXPECT_EQ(money.body.substr(4, 26), account_request("test"));

  EXPECT_EQ(ask(client, cmd_trade_productinfo, std::string("P01\0\0\0\0\0\0\0\0\0\0", 13)).body,
            std::string(4, '\0') + bytes_of(book_.product));
  EXPECT_EQ(ask(client, cmd_trade_agentinfo, std::string("SIM\0\0\0\0\0\0\0\0\0\0", 13)).body,
            std::string(4, '\0') + bytes_of(book_.agent));

  const sim::Frame settlement = ask(client, 0x3000039, account_request("test"));
  EXPECT_EQ(std::string(settlement.body.data() + 17), "A001");
  EXPECT_EQ(static_cast<size_t>(at<int32_t>(settlement.body, 30)), sizeof(tagSettlementRecord));
  EXPECT_EQ(settlement.body.size(), 34 + sizeof(tagSettlementRecord));

  // Refusals: another user, an unknown product or agent.
  struct Refused {
    uint32_t command;
    std::string body;
  } refused[] = {{cmd_trade_accountinfo, account_request("other")},
                 {cmd_trade_money, account_request("other")},
                 {cmd_trade_productinfo, std::string("P99\0\0\0\0\0\0\0\0\0\0", 13)},
                 {cmd_trade_agentinfo, std::string("XYZ\0\0\0\0\0\0\0\0\0\0", 13)},
                 {0x3000039, account_request("other")}};
  for (const Refused& r : refused) EXPECT_EQ(at<int32_t>(ask(client, r.command, r.body).body, 0), 1) << std::hex << r.command;
}

TEST_F(AccountDesk, HistoryQueriesGiveTheRowsOfTheDates) {
  sim::FrameClient client;
  ASSERT_TRUE(client.log_on(served_.port()));
  struct Case {
    int32_t kind, from, to;
    size_t rows, row_bytes;
  } cases[] = {{0, 20240101, 20240110, 2, 82}, {0, 20240104, 20240104, 1, 82}, {0, 20240105, 20240110, 0, 82},
               {1, 20240101, 20240110, 1, 98}, {2, 20240103, 20240103, 1, 69}};
  for (const Case& c : cases) {
    std::string request(25, '\0');
    std::memcpy(request.data(), "A001", 4);
    std::memcpy(request.data() + 13, &c.kind, 4);
    std::memcpy(request.data() + 17, &c.from, 4);
    std::memcpy(request.data() + 21, &c.to, 4);
    const sim::Frame answer = ask(client, 0x3000031, request);
    EXPECT_EQ(at<int32_t>(answer.body, 0), 0);
    EXPECT_EQ(at<int32_t>(answer.body, 17), c.kind);
    EXPECT_EQ(static_cast<size_t>(at<int32_t>(answer.body, 22)), c.rows * c.row_bytes) << c.kind << " " << c.from;
    EXPECT_EQ(answer.body.size(), 26 + c.rows * c.row_bytes);
  }
  std::string bad_kind(25, '\0');
  std::memcpy(bad_kind.data(), "A001", 4);
  bad_kind[13] = 3;
  EXPECT_EQ(at<int32_t>(ask(client, 0x3000031, bad_kind).body, 0), 1);
}

TEST_F(AccountDesk, ReleasedReturnsArePushedAndReplayedToANewSubscription) {
  sim::FrameClient first;
  ASSERT_TRUE(first.log_on(served_.port()));
  sim::Frame answer = ask(first, cmd_trade_orderreturn_subscribe, subscribe("test", SUBSCRIBE_OP_ADD));
  EXPECT_EQ(at<int32_t>(answer.body, 0), 0);
  EXPECT_EQ(at<int32_t>(answer.body, 4), 1);
  EXPECT_EQ(at<int32_t>(answer.body, 25), sim::kFirstReturnVersion);  // nothing released yet

  EXPECT_EQ(control("returns 3"), "ok returns 1");
  std::optional<sim::Frame> push = next_of(first, cmd_trade_orderreturn_push);
  ASSERT_TRUE(push);
  const std::vector<std::string> day = returns_of(push->body);
  ASSERT_EQ(day.size(), 3u);
  for (size_t i = 0; i < day.size(); ++i) EXPECT_EQ(day[i], book_.day[i]);

  // After a re-login the subscription replays the day so far, the newest version as its base.
  sim::FrameClient second;
  ASSERT_TRUE(second.log_on(served_.port()));
  answer = ask(second, cmd_trade_orderreturn_subscribe, subscribe("test", SUBSCRIBE_OP_ADD));
  EXPECT_EQ(at<int32_t>(answer.body, 25), sim::kFirstReturnVersion + 2);
  push = next_of(second, cmd_trade_orderreturn_push);
  ASSERT_TRUE(push);
  EXPECT_EQ(returns_of(push->body), day);

  // The next release reaches both; a cancelled subscription gets no more.
  answer = ask(first, cmd_trade_orderreturn_subscribe, subscribe("test", SUBSCRIBE_OP_REMOVE));
  EXPECT_EQ(at<int32_t>(answer.body, 8), 1);
  EXPECT_EQ(control("returns 1"), "ok returns 1");
  push = next_of(second, cmd_trade_orderreturn_push);
  ASSERT_TRUE(push);
  EXPECT_EQ(returns_of(push->body), std::vector<std::string>{book_.day[3]});

  // Another user's key and a list that does not fit its body subscribe nothing.
  answer = ask(first, cmd_trade_orderreturn_subscribe, subscribe("other", SUBSCRIBE_OP_ADD));
  EXPECT_EQ(at<int32_t>(answer.body, 4), 0);
  std::string lying = subscribe("test", SUBSCRIBE_OP_ADD);
  lying[0] = 2;
  EXPECT_EQ(at<int32_t>(ask(first, cmd_trade_orderreturn_subscribe, lying).body, 0), 1);
}

TEST_F(AccountDesk, NoticesByControlCarryTheirKindsPayload) {
  sim::FrameClient client;
  ASSERT_TRUE(client.log_on(served_.port()));
  struct Case {
    std::string line;
    uint8_t kind;
    size_t payload;
    size_t value_at;
    int32_t value;
  } cases[] = {{"notice 18 82=20301231", 18, 86, 82, 20301231},
               {"notice 9 52=2 56=800 60=20240105 64=3", 9, 68, 56, 800},
               {"notice 4", 4, 15 + sizeof(tagAccountInfo), 15 + 82, 20991231},
               {"notice 2", 2, 1 + sizeof(tagProductInfo), 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(control(c.line), "ok notice 1");
    std::optional<sim::Frame> notice = next_of(client, 0x10000035);
    ASSERT_TRUE(notice);
    EXPECT_EQ(static_cast<uint8_t>(notice->body[0]), c.kind);
    EXPECT_EQ(static_cast<size_t>(at<int32_t>(notice->body, 1)), c.payload);
    EXPECT_EQ(notice->body.size(), 5 + c.payload);
    if (c.kind == 2) {
      EXPECT_EQ(notice->body[5], 2);
    } else {
      EXPECT_EQ(at<int32_t>(notice->body, 5 + c.value_at), c.value);
    }
  }
  for (const char* bad : {"notice", "notice 256", "notice 9 52", "notice 9 =1", "notice 9 5000=1", "returns 0"}) {
    EXPECT_EQ(control(bad).rfind("error", 0), 0u) << bad;
  }
}

class SerialAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::add_serial_handlers(served_.server(), {{{0, "600000"}, 0}, {{0, "600004"}, 1}}, kDate);
    ASSERT_TRUE(served_.start());
  }
  sim::InProcessServer served_;
};

TEST_F(SerialAnswers, TickSeriesChunksDecodeToTheDaysTicks) {
  sim::FrameClient client;
  ASSERT_TRUE(client.log_on(served_.port()));
  tagStockBaseIndex ins{};
  ins.key = vexo::make_stock_key(0, 1, 2);
  ins.multiplier = 1;
  for (int32_t serial : {1, 3, sim::kTicksPerDay, sim::kTicksPerDay + 5}) {
    SCOPED_TRACE(serial);
    std::string request(224, '\0');
    request[0] = 0;
    std::memcpy(request.data() + 1, "600004", 6);
    std::memcpy(request.data() + 16, &serial, 4);
    client.send_frame(cmd_marketserial, request, 0);
    std::string stream;
    tagMARKETDATABase snapshot{};
    for (;;) {
      std::optional<sim::Frame> chunk = next_of(client, cmd_marketserial);
      ASSERT_TRUE(chunk);
      ASSERT_GE(chunk->body.size(), 722u);
      EXPECT_EQ(chunk->body.substr(0, 224), request);
      std::memcpy(&snapshot, chunk->body.data() + 224, sizeof snapshot);
      const int32_t length = at<int32_t>(chunk->body, 718);
      ASSERT_EQ(static_cast<size_t>(length), chunk->body.size() - 722);
      stream += chunk->body.substr(722);
      if (chunk->body[717] == 0) break;
    }
    const int32_t first = std::max(serial, 1);
    const tagMARKETDATABase base = first > 1 ? sim::generated_tick("600004", kDate, std::min(first - 1, sim::kTicksPerDay))
                                             : tagMARKETDATABase{};
    EXPECT_EQ(+snapshot.last, +base.last);
    const char* at_item = stream.data();
    const char* end = stream.data() + stream.size();
    for (int32_t count = first; count <= sim::kTicksPerDay; ++count) {
      ASSERT_LT(at_item, end) << count;
      tagItemIndex word{};
      std::memcpy(&word.value, at_item, 4);
      EXPECT_EQ(word.position(), 1u);
      const int used = unzip_snapshot_incre2(kDate, at_item, end, &snapshot, &ins, word.absolute(), true);
      ASSERT_GT(used, 0);
      at_item += used;
      const tagMARKETDATABase want = sim::generated_tick("600004", kDate, count);
      EXPECT_EQ(+snapshot.last, +want.last) << count;
      EXPECT_EQ(+snapshot.time, +want.time) << count;
      EXPECT_EQ(+snapshot.volume, +want.volume) << count;
    }
    EXPECT_EQ(at_item, end);
  }
}

TEST_F(SerialAnswers, MinuteSeriesGivesTheBarsFromTheWantedSlot) {
  sim::FrameClient client;
  ASSERT_TRUE(client.log_on(served_.port()));
  std::string request(226, '\0');
  std::memcpy(request.data() + 1, "600000", 6);
  const int32_t first = 250;
  std::memcpy(request.data() + 16, &first, 4);
  client.send_frame(cmd_minuteserial, request, 0);
  std::optional<sim::Frame> answer = next_of(client, cmd_minuteserial);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body.substr(0, 226), request);
  EXPECT_EQ(at<int32_t>(answer->body, 226), 3);
  ASSERT_EQ(static_cast<size_t>(at<int32_t>(answer->body, 230)), answer->body.size() - 234);
  const char* item = answer->body.data() + 234;
  const char* end = answer->body.data() + answer->body.size();
  for (int32_t slot = first; slot <= 252; ++slot) {
    tagMinuteDataBase bar{};
    int index = -1;
    const int used = unzip_minutedata(0, 1, &bar, kDate, &index, item, end);
    ASSERT_GT(used, 0) << slot;
    item += used;
    EXPECT_EQ(index, slot);
    const tagMinuteDataBase want = sim::generated_minute("600000", kDate, slot);
    EXPECT_EQ(+bar.close, +want.close) << slot;
  }
  EXPECT_EQ(item, end);

  // Requests the server cannot serve get no answer: a short one, market 30, an unknown code.
  std::string market30 = request;
  market30[0] = 30;
  std::string unknown = request;
  std::memcpy(unknown.data() + 1, "999999", 6);
  for (const std::string& bad : {request.substr(0, 100), market30, unknown}) client.send_frame(cmd_minuteserial, bad, 0);
  client.send_frame(cmd_activeping, std::string(4, '\0'), 0);
  std::optional<sim::Frame> next = client.next_frame();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->command, static_cast<uint32_t>(cmd_activeping));
}

}  // namespace
