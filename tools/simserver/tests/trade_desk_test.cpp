// The trade desk of the simulated server over a connection: the checks that refuse a request
// (size, enciphered text, account, cancel-all count), refusals by control, and the returns of an
// accepted order and of a cancel of an unknown one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/command_codes.h"
#include "shared/record_io.h"
#include "shared/trade_requests.h"
#include "terminal/shell/blowfish.h"
#include "terminal/shell/cipher_key.h"
#include "terminal/shell/codec_base64.h"
#include "testing/support.h"
#include "tools/simserver/sim_account_book.h"
#include "tools/simserver/sim_trade_handlers.h"
#include "tools/simserver/tests/frame_client.h"
#include "tools/simserver/tests/in_process_server.h"

namespace {

// Drives the simulated trade desk through a real client connection and reads its replies as raw
// bytes. The fixture loads the demo book, adds the trade handlers, starts the server and logs the
// client on before each test body. Helper functions build request structs whose enciphered text
// repeats their fields, so a test can make the two disagree. Replies are checked at fixed byte
// offsets, while the desk's log and control commands show what it kept.
template <class T>
T at(const std::string& bytes, size_t offset) {
  // Stays zero when the bytes end before offset + sizeof(T), so a short or empty body reads as
  // status 0. Tests that expect 0 need a size check beside it.
  T value{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

template <class T>
std::string bytes_of(const T& value) {
  // Copies the object's memory as it lies, so T has to be a plain struct without pointers or owned
  // members.
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The enciphered Base64 form of `plain` (at most 63 bytes) into `text`; returns its length.
template <size_t N>
int32_t encipher(const std::string& plain, char (&text)[N]) {
  Blowfish cipher;
  cipher.SetKey(vexo::shell::kCipherKey, vexo::shell::kCipherKeyLength);
  uint8_t block[64] = {};
  std::memcpy(block, plain.data(), plain.size());
  // Rounds up to whole 8-byte cipher blocks, the tail being the zeros of `block`: a 33-character
  // order text gives (33 + 7) / 8 * 8 = 40 bytes.
  const size_t padded = (plain.size() + 7) / 8 * 8;
  cipher.Encrypt(block, padded);
  return Base64Encode(text, block, static_cast<int>(padded));
}

// `quantity` and `text_account` go only into the enciphered text; the quantity field stays 100.
// Passing 1000 therefore gives a request whose text and fields disagree.
tagOrderRequest order(const char* account, const std::string& text_account, int32_t quantity) {
  tagOrderRequest r{};
  vexo::set_text_field(r.head.account_id, account);
  vexo::set_text_field(r.code, "600000");
  r.side = r.kind = 1;
  r.price = 10000;
  r.quantity = 100;
  r.local_ref = 93000123;
  r.text_length = encipher("SIM102030," + text_account + ",0,600000,10000," + std::to_string(quantity), r.text);
  return r;
}

// The count is the same in the field and the text, so a refusal of 0 or 21 comes from the count
// and not from a mismatch. The server ids stay zero unless the caller fills them.
tagCancelAllRequest cancel_all(int32_t count) {
  tagCancelAllRequest r{};
  vexo::set_text_field(r.head.account_id, "A001");
  r.count = count;
  r.text_length = encipher("SIM102030,A001," + std::to_string(count), r.text);
  return r;
}

tagCancelOrderRequest cancel(int32_t server_id) {
  tagCancelOrderRequest r{};
  vexo::set_text_field(r.head.account_id, "A001");
  r.server_id = server_id;
  r.text_length = encipher("SIM102030,A001," + std::to_string(server_id), r.text);
  return r;
}

class TradeDesk : public ::testing::Test {
 protected:
  // A failed ASSERT here also keeps the test body from running, so the tests may use desk_ and
  // client_ without checking them.
  void SetUp() override {
    std::string error;
    auto books = sim::load_account_books(vexo::testing::source_dir() + "/tools/simserver/demo/book.txt", error);
    ASSERT_TRUE(books) << error;
    desk_ = sim::add_trade_handlers(served_.server(), *books);
    ASSERT_TRUE(served_.start());
    ASSERT_TRUE(client_.log_on(served_.port()));
  }
  // The answer of `command` to `body` and the frames that came before it.
  sim::Frame ask(uint32_t command, const std::string& body) {
    // Frames with another command that arrive before the answer are dropped, so next_push can only
    // find a push read after it. When no frame comes, the expectation fails and an empty frame is
    // returned.
    client_.send_frame(command, body, 0);
    for (;;) {
      std::optional<sim::Frame> frame = client_.next_frame();
      EXPECT_TRUE(frame);
      if (!frame || frame->command == command) return frame.value_or(sim::Frame{});
    }
  }
  // Returns an empty string when no frame comes; the caller's size or value check then fails.
  std::string next_push() {
    for (;;) {
      std::optional<sim::Frame> frame = client_.next_frame();
      if (!frame) return {};
      if (frame->command == static_cast<uint32_t>(cmd_trade_orderreturn_push)) return frame->body;
    }
  }

  void lie(uint32_t command, const char* kind) {
    served_.server().call([&] {
      served_.server().set_lie(command, kind);
      return 1;
    });
  }

  sim::InProcessServer served_;
  std::shared_ptr<sim::TradeDesk> desk_;
  sim::FrameClient client_;
};

// Size and count errors answer 75, text and account errors 79. In the B002 case field and text
// agree, so the account itself is what is refused.
TEST_F(TradeDesk, RequestsThatDoNotCheckOutAreRefused) {
  struct Case {
    const char* name;
    uint32_t command;
    std::string body;
    int32_t status;
  } cases[] = {
      {"short order", cmd_trade_order, bytes_of(order("A001", "A001", 100)).substr(0, 291), 75},
      {"text with another quantity", cmd_trade_order, bytes_of(order("A001", "A001", 1000)), 79},
      {"another account", cmd_trade_order, bytes_of(order("B002", "B002", 100)), 79},
      {"cancel-all of none", cmd_trade_cancelall, bytes_of(cancel_all(0)), 75},
      {"cancel-all of 21", cmd_trade_cancelall, bytes_of(cancel_all(21)), 75},
      {"long cancel", cmd_trade_cancel, std::string(250, '\0'), 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(at<int32_t>(ask(c.command, c.body).body, 0), c.status);
  }
  // Six requests, six entries: refused requests are logged too.
  EXPECT_EQ(sim::trade_log(served_.server(), *desk_).size(), 6u);
}

TEST_F(TradeDesk, AcceptedOrderIsReportedAndARefusalByControlAnswersWithItsDetail) {
  const sim::Frame accepted = ask(cmd_trade_order, bytes_of(order("A001", "A001", 100)));
  // The status is at 0, the local reference at 4 and the detail in the last four bytes, 34 to 37.
  ASSERT_EQ(accepted.body.size(), 38u);
  EXPECT_EQ(at<int32_t>(accepted.body, 0), 0);
  EXPECT_EQ(at<int32_t>(accepted.body, 4), 93000123);
  const std::string placed = next_push();
  // Has to be a fatal check, because placed[4 + 44] below is read without a bounds test.
  ASSERT_GE(placed.size(), 4u + 218u);
  EXPECT_EQ(placed[4 + 44], 1);                                   // kind 1
  EXPECT_EQ(at<uint8_t>(placed, 4 + 49 + 12), 3);                 // not filled
  EXPECT_EQ(at<int32_t>(placed, 4 + 49 + 33), 5001);              // server order id
  EXPECT_EQ(at<int32_t>(placed, 4 + 49 + 0), 93000123);           // local reference
  const std::vector<sim::TradeLogEntry> log = sim::trade_log(served_.server(), *desk_);
  ASSERT_EQ(log.size(), 1u);
  // The text comes back without its padding: 33 characters, though 40 bytes were enciphered.
  EXPECT_EQ(log[0].deciphered, "SIM102030,A001,0,600000,10000,100");

  EXPECT_EQ(sim::trade_control(served_.server(), *desk_, "refuse_order 96 77"), "ok refuse_order");
  const sim::Frame refused = ask(cmd_trade_order, bytes_of(order("A001", "A001", 100)));
  EXPECT_EQ(at<int32_t>(refused.body, 0), 96);
  EXPECT_EQ(at<int32_t>(refused.body, 34), 77);
  // The order holds 100, so a fill of 200 is refused and changes nothing; the full fill of 100
  // still succeeds after it.
  EXPECT_EQ(sim::trade_control(served_.server(), *desk_, "fill 5001 200 10"), "error fill: no open order 5001 with that much left");
  EXPECT_EQ(sim::trade_control(served_.server(), *desk_, "fill 5001 100 10"), "ok fill");
}

// A lying answer goes out alone: the order it answers is not kept (the next one gets the first
// server id), the cancel it answers cancels nothing (the order can still be filled).
TEST_F(TradeDesk, ALyingAnswerIsSentAloneAndItsRequestIsNotKept) {
  lie(cmd_trade_order, "cut");
  const sim::Frame cut = ask(cmd_trade_order, bytes_of(order("A001", "A001", 100)));
  // Half of the full 38-byte answer.
  EXPECT_EQ(cut.body.size(), 19u);
  EXPECT_EQ(at<int32_t>(cut.body, 0), 0);
  // Bytes 4 to 7 lie inside the 19 received, so this compares sent data and not the zero that `at`
  // gives for a short body.
  EXPECT_NE(at<int32_t>(cut.body, 4), 93000123);
  lie(cmd_trade_order, "count");  // fits no trade answer: answered truly
  const sim::Frame kept = ask(cmd_trade_order, bytes_of(order("A001", "A001", 100)));
  ASSERT_EQ(kept.body.size(), 38u);
  EXPECT_EQ(at<int32_t>(kept.body, 0), 0);
  // Had the cut order been kept, it would have taken 5001 and this one a later id.
  EXPECT_EQ(at<int32_t>(next_push(), 4 + 49 + 33), 5001);

  tagCancelAllRequest all = cancel_all(1);
  // Names the order that is really open, so a cancel that took effect would show in the last
  // check. The text carries only the count, so setting the id after enciphering leaves it valid.
  all.server_ids[0] = 5001;
  struct Case {
    uint32_t command;
    std::string body;
    const char* kind;
    size_t size;
    int32_t status;  // -1: none left
  } cases[] = {
      {cmd_trade_cancel, bytes_of(cancel(5001)), "code", 4, 7},
      {cmd_trade_cancel, bytes_of(cancel(5001)), "cut", 2, -1},
      {cmd_trade_cancelall, bytes_of(all), "code", 4, 7},
      {cmd_trade_cancelall, bytes_of(all), "cut", 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.kind);
    lie(c.command, c.kind);
    const sim::Frame answer = ask(c.command, c.body);
    EXPECT_EQ(answer.body.size(), c.size);
    // A 2-byte answer is too short for a status; `at` would give 0, which would look like success.
    if (c.status >= 0) {
      EXPECT_EQ(at<int32_t>(answer.body, 0), c.status);
    }
  }
  // Filling all 100 works only if none of the four cancels closed the order.
  EXPECT_EQ(sim::trade_control(served_.server(), *desk_, "fill 5001 100 10"), "ok fill");
}

}  // namespace
