// The hidden order-test mode: its buttons, the orders it sends and its cooperative stop.
#include <cstring>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "shared/trade_requests.h"
#include "terminal/shell/order_test.h"
#include "terminal/shell/tests/window_fixture.h"
#include "testing/wait_until.h"

namespace window_test {
namespace {

tagOrderRequest order_of(const Sent& sent) {
  tagOrderRequest request{};
  EXPECT_EQ(sent.body.size(), sizeof request);
  std::memcpy(&request, sent.body.data(), std::min(sent.body.size(), sizeof request));
  return request;
}

TEST_F(WindowTest, TheTestButtonsStartOnceAndStopSafely) {
  skin_event(u"btn_mainframe_right_listctrl_test_stop", DUM_BTNCLICK);  // off: nothing
  EXPECT_EQ(frame->m_testRunning.load(), 0);
  skin_event(u"btn_mainframe_right_listctrl_test_start", DUM_BTNCLICK);
  ASSERT_EQ(frame->m_testRunning.load(), 1);
  const std::vector<tagStockBaseIndex> first = frame->TestInstruments();
  skin_event(u"btn_mainframe_right_listctrl_test_start", DUM_BTNCLICK);  // a second start does nothing
  ASSERT_EQ(frame->TestInstruments().size(), 10u);
  EXPECT_EQ(std::memcmp(first.data(), frame->TestInstruments().data(), sizeof(tagStockBaseIndex) * 10), 0);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(std::string(vexo::text_field(first[i].code)), kOrderTestCodes[i]);
  }
  // The thread buys every 500 ms until it is stopped.
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    std::lock_guard<std::mutex> lock(trades_lock);
    return trades.size() >= 2;
  }));
  skin_event(u"btn_mainframe_right_listctrl_test_stop", DUM_BTNCLICK);
  EXPECT_EQ(frame->m_testRunning.load(), 0);
  EXPECT_TRUE(frame->TestInstruments().empty());
  std::lock_guard<std::mutex> lock(trades_lock);
  const size_t after_stop = trades.size();
  for (const Sent& sent : trades) {
    EXPECT_EQ(sent.command, 0x10000061u);
    const tagOrderRequest request = order_of(sent);
    EXPECT_EQ(request.market, 1);
    EXPECT_EQ(request.side, 1);
    const int32_t quantity = request.quantity;
    EXPECT_TRUE(quantity == 100 || quantity == 200 || quantity == 300) << quantity;
  }
  EXPECT_EQ(trades.size(), after_stop);
  EXPECT_TRUE(frame->m_todayOrders.empty()) << "the mode's orders arrive through their returns";
}

// Each pass buys at the last price, else at the reference price; an instrument without either,
// or one the cache does not know, gets no order.
TEST_F(WindowTest, TestOrdersBuyAtTheLastOrTheReferencePrice) {
  // 000005 has a last price of 10.37; 000007 is unknown to the cache; 000008 has no price.
  std::vector<tagStockBaseIndex> sz = {instrument(1, "000004", 0, 502), instrument(1, "000005", 1, 503),
                                       instrument(1, "000008", 2, 0), instrument(1, "399300", 3)};
  _dataQuote->SetStockCodeList(1, sz.data(), static_cast<int32_t>(sz.size()), 10);
  tagMARKETDATABase snapshots[4] = {};
  snapshots[1].last = 1037;
  _dataQuote->SetMarketSnapShot(1, snapshots, 4, 10);
  std::u16string error;
  ASSERT_TRUE(frame->StartOrderTest(error));
  // Keep the thread out of the way: the passes below are driven by hand.
  struct Case {
    int32_t pick;
    int32_t size;
    bool sent;
    int32_t price;
    int32_t quantity;
  };
  const Case cases[] = {{0, 0, true, 5020, 100}, {1, 2, true, 10370, 300}, {2, 1, false, 0, 0}, {3, 1, false, 0, 0}};
  for (const Case& c : cases) {
    size_t before = 0;
    {
      std::lock_guard<std::mutex> lock(trades_lock);
      before = trades.size();
    }
    EXPECT_EQ(frame->SendTestOrder(c.pick, c.size), c.sent) << c.pick;
    std::lock_guard<std::mutex> lock(trades_lock);
    if (!c.sent) continue;
    ASSERT_GT(trades.size(), before);
    // The hand-driven order is the last one sent (the thread only adds orders of 000004/000005).
    bool found = false;
    for (size_t i = before; i < trades.size(); ++i) {
      const tagOrderRequest request = order_of(trades[i]);
      if (request.price == c.price && request.quantity == c.quantity) found = true;
      EXPECT_EQ(request.reference, request.price);
    }
    EXPECT_TRUE(found) << c.pick;
  }
  frame->StopOrderTest();
}

// A stop that comes while the thread is inside its send leaves that order to the thread: it is
// not recorded locally (from the thread, beside the frame's own writes); and an order the user
// sends while the mode runs is recorded as every order of the user is.
TEST_F(WindowTest, AStopDuringATestSendRecordsNothingAndTheUsersOwnOrderIsRecorded) {
  std::atomic<bool> in_send{false};
  const std::thread::id ui_thread = std::this_thread::get_id();
  frame->SetTradeSink([&, ui_thread](uint32_t command, const void* body, uint32_t length) {
    {
      std::lock_guard<std::mutex> lock(trades_lock);
      trades.push_back({command, std::string(static_cast<const char*>(body), length)});
    }
    if (std::this_thread::get_id() != ui_thread) {
      // The thread's send waits here until the mode is switched off.
      in_send = true;
      while (frame->m_testRunning.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
  });
  std::u16string error;
  ASSERT_TRUE(frame->StartOrderTest(error));
  OrderTicket own{};
  own.market = 1;
  vexo::set_text_field(own.code, "000004");
  own.side = 1;
  own.kind = 1;
  own.price = 5020;
  own.quantity = 100;
  own.reference = 5020;
  EXPECT_EQ(frame->SendOrder(own), 1);
  ASSERT_EQ(frame->m_todayOrders.size(), 1u) << "the user's order while the mode runs";
  ASSERT_TRUE(vexo::testing::wait_until([&] { return in_send.load(); }));
  frame->StopOrderTest();
  EXPECT_EQ(frame->m_todayOrders.size(), 1u) << "the thread's order was recorded";
  EXPECT_TRUE(prompts.empty());
}

// The account and product answers rewrite the records the thread's orders are made from while it
// runs: the writes wait for a send in progress (ThreadSanitizer shows any that does not), and the
// orders after them carry the new account, agent and product.
TEST_F(WindowTest, TestOrdersCarryTheAccountAndProductTheFrameRewritesWhileTheyRun) {
  std::u16string error;
  ASSERT_TRUE(frame->StartOrderTest(error));
  tagAccountInfo account{};
  vexo::set_text_field(account.account_id, "A002");
  vexo::set_text_field(account.agent_code, "AG02");
  vexo::set_text_field(account.product_code, "P02");
  auto deliver = [&](uint32_t command, const std::string& body) {
    ASSERT_EQ(vexo::deliver_answer(hwnd, command, body.data(), static_cast<uint32_t>(body.size()), nullptr),
              vexo::AnswerFate::posted);
    vexo::testing::run_until_idle();
  };
  deliver(0x10000051, frame_test::Body(4 + sizeof account).put<int32_t>(0, 0).put(4, account).bytes());
  tagProductInfo product{};
  vexo::set_text_field(product.product_code, "P02");
  deliver(0x10000053, frame_test::Body(4 + sizeof product).put<int32_t>(0, 0).put(4, product).bytes());
  ASSERT_EQ(vexo::text_field(frame->m_productInfo.product_code), "P02");
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    std::lock_guard<std::mutex> lock(trades_lock);
    for (const Sent& sent : trades) {
      const tagOrderRequest request = order_of(sent);
      if (vexo::text_field(request.head.account_id) == "A002" && vexo::text_field(request.head.product_code) == "P02" &&
          vexo::text_field(request.agent_code) == "AG02") {
        return true;
      }
    }
    return false;
  }));
  frame->StopOrderTest();
}

}  // namespace
}  // namespace window_test
