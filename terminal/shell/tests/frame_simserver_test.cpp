// The main frame's answer handler against tools/simserver after a real login: heartbeats over the
// link, a market whose code-list version the server bumps is reloaded, and a grown settlement
// counter ends the link with its prompt; the account records of the server's account book and
// its scripted day of order returns, which the server replays after a dropped link and the
// link's re-login without changing anything.
#include <mutex>

#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/testing/testing.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/tests/linked_frame_fixture.h"
#include "testing/wait_until.h"

namespace shell_test {
namespace {

class FrameOnSimServer : public LinkedFrameHome {
 protected:
  void heartbeat() {
    const uint8_t zero[4] = {};
    vexoSocketRequest(hwnd_, 0x10003, zero, sizeof(zero), 0);
  }
  bool requested(uint32_t command, uint8_t first) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [c, body] : requests_) {
      if (c == command && !body.empty() && static_cast<uint8_t>(body[0]) == first) return true;
    }
    return false;
  }
  bool prompted(const std::string& text) {
    for (const std::string& t : prompts_.texts()) {
      if (t == text) return true;
    }
    return false;
  }

  std::mutex lock_;
  std::vector<std::pair<uint32_t, std::string>> requests_;
};

TEST_F(FrameOnSimServer, BumpedMarketReloadsAndGrownSettlementEndsTheLink) {
  SimServer server({"--server-version", "270"});
  ASSERT_NO_FATAL_FAILURE(log_on(server));
  // The frame's requests are recorded on their way to the link; no workers, no account records.
  ASSERT_NO_FATAL_FAILURE(open_frame());
  frame_->SetRequestSink([this](uint32_t command, const void* body, uint32_t length) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.emplace_back(command, std::string(static_cast<const char*>(body), length));
    }
    vexoSocketRequest(hwnd_, command, body, length, 0);
  });
  ASSERT_EQ(vexoSocketInit(&_mySocket), 1);

  heartbeat();
  ASSERT_TRUE(pump_until([&] { return frame_->m_firstClearingCheck == 0; }));
  EXPECT_FALSE(requested(0x20001, 2));

  EXPECT_EQ(server.control("bump 2"), "ok bump 1");
  heartbeat();
  ASSERT_TRUE(pump_until([&] { return requested(0x20001, 2); }));
  EXPECT_FALSE(requested(0x2000a, 0));  // market 2 leaves the seeds alone

  EXPECT_EQ(server.control("settle"), "ok settle 1");
  heartbeat();
  ASSERT_TRUE(pump_until([&] { return prompted("后台收盘清算完毕,请重新登录！"); }));
}

// What a replayed day must leave as it was.
// The account's figures apart from the market value, which follows the live quotes the frame
// applies to its positions.
struct DayFigures {
  std::vector<std::string> orders, trades, positions;
  double cash, frozen_money, total_without_market_value, available;
  bool operator==(const DayFigures&) const = default;
};

std::string order_text(const tagOrderRecord& o) {
  return std::string(vexo::text_field(o.code)) + " " + std::to_string(o.side) + " " + std::to_string(o.quantity) + " " +
         std::to_string(o.filled) + " " + std::to_string(o.status) + " " + std::string(vexo::text_field(o.status_text));
}

DayFigures figures_of(const CMainFrame& frame) {
  DayFigures f{{}, {}, {}, frame.m_cash, frame.m_frozenMoney, frame.m_totalAssets - frame.m_marketValue,
               frame.m_availableFunds};
  for (const tagOrderRecord& o : frame.m_todayOrders) f.orders.push_back(order_text(o));
  for (const tagTradeRecord& t : frame.m_todayTrades) {
    f.trades.push_back(std::string(vexo::text_field(t.code)) + " " + std::to_string(t.quantity));
  }
  for (const tagPositionRecord& p : frame.m_positions) {
    f.positions.push_back(std::string(vexo::text_field(p.code)) + " " + std::to_string(p.quantity) + " " +
                          std::to_string(p.frozen) + " " + std::to_string(p.total_cost));
  }
  return f;
}

TEST_F(FrameOnSimServer, AccountBookAndScriptedDaySurviveAReplay) {
  SimServer server({"--server-version", "270", "--book", vexo::testing::source_dir() + "/tools/simserver/demo/book.txt"});

  // Account, agent, product, money and yesterday's settlement from the book.
  ASSERT_NO_FATAL_FAILURE(start_frame(server, [this] {
    return position_of(*frame_, "600028") != nullptr && !frame_->m_bannedCodePatterns.empty() &&
           frame_->m_orderReturnBase != 0;
  }));
  EXPECT_EQ(vexo::text_field(frame_->m_accountInfo.account_id), "A001");
  EXPECT_EQ(vexo::text_field(frame_->m_agentInfo.agent_code), "SIM");
  EXPECT_EQ(frame_->m_bannedCodePatterns, (std::vector<std::u16string>{u"688*", u"300*"}));
  EXPECT_DOUBLE_EQ(frame_->m_cash, 100000.0);
  EXPECT_DOUBLE_EQ(frame_->m_frozenBase, 2000.0);
  EXPECT_EQ(+position_of(*frame_, "600028")->frozen, 200);  // settled today: not sellable
  EXPECT_EQ(+position_of(*frame_, "600000")->quantity, 1000);
  EXPECT_EQ(frame_->m_orderReturnBase, 1001);

  // The day, a few returns at a time.
  EXPECT_EQ(server.control("returns 3"), "ok returns 1");  // buy 1,000 at 10.00, filled
  ASSERT_TRUE(pump_until([&] { return position_of(*frame_, "600004") != nullptr; }));
  EXPECT_EQ(+position_of(*frame_, "600004")->quantity, 1000);
  EXPECT_DOUBLE_EQ(+position_of(*frame_, "600004")->total_cost, 10000.0);

  EXPECT_EQ(server.control("returns 3"), "ok returns 1");  // sell 1,000: 300 filled, the rest cancelled
  ASSERT_TRUE(pump_until([&] { return frame_->m_todayTrades.size() == 2; }));
  EXPECT_EQ(+position_of(*frame_, "600000")->quantity, 700);
  EXPECT_EQ(+position_of(*frame_, "600000")->frozen, 0);  // the 700 not sold are free again
  ASSERT_EQ(frame_->m_todayOrders.size(), 2u);
  EXPECT_EQ(vexo::gbk_to_u16(vexo::text_field(frame_->m_todayOrders[1].status_text)).value(), u"部成已撤");

  EXPECT_EQ(server.control("returns 6"), "ok returns 1");  // the rest sold, a refused buy, money
  ASSERT_TRUE(pump_until([&] { return frame_->m_orderReturnVersion == 1012; }));
  EXPECT_EQ(position_of(*frame_, "600000"), nullptr);
  ASSERT_EQ(frame_->m_todayOrders.size(), 4u);
  EXPECT_EQ(vexo::gbk_to_u16(vexo::text_field(frame_->m_todayOrders[3].status_text)).value(), u"委托失败：资金不足");
  const DayFigures before = figures_of(*frame_);

  // The server drops the link; the link thread reconnects and logs on again by itself, the order
  // returns are subscribed again on the new connection and the server replays the day.
  EXPECT_EQ(server.control("drop"), "ok drop 1");
  tagSubscribeOrderItem again{};
  again.operation = SUBSCRIBE_OP_RENEW_ALL;
  vexo_subscribeOrderReturn(again);
  ASSERT_TRUE(pump_until([&] { return frame_->m_orderReturnBase == 1012; }));
  EXPECT_EQ(server.control("connections"), "ok connections 1");
  // The day's last return (a refused cancel, which changes no figure) comes after the replay.
  EXPECT_EQ(server.control("returns 1"), "ok returns 1");
  ASSERT_TRUE(pump_until([&] { return frame_->m_orderReturnVersion == 1013; }));
  EXPECT_EQ(figures_of(*frame_), before);
}

}  // namespace
}  // namespace shell_test
