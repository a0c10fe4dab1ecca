// The trade requests of the main frame: their bytes read by an independent Python reader, the
// local bookkeeping after an order, and the refusals that send and record nothing.
#include <cstdio>

#include "platform/kernel/clock.h"
#include "platform/window/messagebox.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/shell/config_cipher.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/panel_hooks.h"
#include "testing/support.h"
#include "terminal/panels/tests/order_fixture.h"

namespace order_test {
namespace {

// The date that the logon answer hands out for the trade text. The peer gets the same number as
// its expected stamp.
constexpr int32_t kStamp = 20261217;

// Gives each test a fixed local time and a known logon, the two sources of an order's reference
// number and enciphered text. Requests land in trades, message boxes in prompts, and list refills
// in order_panels, so a test can check what was sent and what was recorded side by side.
class RequestTest : public OrderTest {
 protected:
  void SetUp() override {
    // Comes before the base set-up, so hooks installed there are not wiped out.
    SetPanelHooks(PanelHooks{});
    OrderTest::SetUp();
    vexo::set_clock(&clock);
    // Thursday 17 December 2026, 10:31:05.123; the 4 is the day of the week. The order reference
    // is this time written as hours, minutes, seconds and milliseconds: 103105123.
    SYSTEMTIME local{2026, 12, 4, 17, 10, 31, 5, 123};
    ASSERT_TRUE(clock.set_local_time(local));
    logon("AGT9");
  }
  void TearDown() override {
    OrderTest::TearDown();
    // The clock is a member of the fixture, so the global pointer must be reset before the fixture
    // is destroyed.
    vexo::set_clock(nullptr);
    // A test may have pointed this at a local PanelFrame that no longer exists.
    _panelFrame = nullptr;
  }

  // Stores the agent code both in the logon answer, where the frame finds it, and in logon_agent,
  // which the peer compares with. Changing one without the other makes the peer's check fail.
  void logon(const std::string& agent) {
    tagUserLogonAnswer answer{};
    answer.server_version = 1;
    vexo::set_text_field(answer.trade_id_prefix, agent);
    answer.trade_id_date = kStamp;
    StoreLogonAnswer(answer);
    logon_agent = agent;
  }

  // What the Python reader says of one captured request ("ok" when every field holds `fields`).
  std::string peer(const char* kind, const frame_test::Sent& sent, const std::string& fields) {
    std::string hex;
    char two[3];
    // The bytes must be unsigned: a negative char would be widened to int and print as eight
    // digits, too many for the buffer.
    for (unsigned char c : sent.body) {
      std::snprintf(two, sizeof(two), "%02x", c);
      hex += two;
    }
    // The enciphered text starts after the fixed fields, at byte 57 of an order and at byte 44 of
    // both kinds of cancel.
    const size_t text_at = std::string(kind) == "order" ? 57 : 44;
    char text[202] = {};
    // Copies at most 201 bytes into 202 zeroed ones, so the text always ends in a null.
    std::memcpy(text, sent.body.data() + text_at, std::min<size_t>(201, sent.body.size() - text_at));
    char deciphered[65] = {};
    DecryptText(deciphered, text);
    const std::string json = "{\"logon_agent\":\"" + logon_agent + "\",\"stamp\":" + std::to_string(kStamp) +
                             ",\"product\":\"P001\",\"account\":\"80001234\"," + fields + "}";
    const std::string script =
        vexo::testing::read_file(vexo::testing::source_dir() + "/terminal/panels/tests/trade_request_peer.py");
    const vexo::testing::RunResult r = vexo::testing::run_python(script, {kind, hex, deciphered, json});
    // Drops trailing newlines. For empty output the search gives npos, and npos + 1 wraps to 0,
    // which leaves an empty string.
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  }

  vexo::VirtualClock clock;
  std::string logon_agent;
};

TEST_F(RequestTest, BuyOrderCarriesEveryFieldAndIsRecordedNotReported) {
  // Ticket prices are in thousandths: 10000 goes out unchanged in the request and is stored in the
  // order record as 10.0.
  OrderTicket t = ticket(0, "600000", 1, 10000, 1000);
  t.reference = 10050;
  ASSERT_EQ(frame->SendOrder(t), 1);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].command, 0x10000061u);
  EXPECT_EQ(peer("order", trades[0],
                 "\"open_api\":0,\"open_api_account\":\"\",\"agent\":\"AG01\",\"local_ref\":103105123,\"market\":0,"
                 "\"code\":\"600000\",\"side\":1,\"kind\":1,\"price\":10000,\"quantity\":1000,\"reference\":10050"),
            "ok");
  // The tag equals the local_ref of the request and of the record. It is what ties a later answer
  // to the order while server_id is still 0.
  EXPECT_EQ(+frame->m_lastOrderTag, 103105123);
  ASSERT_EQ(frame->m_todayOrders.size(), 1u);
  const tagOrderRecord& o = frame->m_todayOrders[0];
  EXPECT_EQ(+o.status, 2);
  EXPECT_EQ(+o.local_ref, 103105123);
  EXPECT_EQ(+o.server_id, 0);
  EXPECT_EQ(+o.quantity, 1000);
  EXPECT_EQ(+o.price, 10.0);
  EXPECT_EQ(+o.side, 1);
  EXPECT_EQ(vexo::text_field(o.code), "600000");
  EXPECT_EQ(order_panels.refills[kListOrders], 1);
  EXPECT_EQ(order_panels.handed, 1);
  EXPECT_TRUE(prompts.empty());
}

TEST_F(RequestTest, SellWithOpenApiAccountFreezesThePositionAtOnce) {
  PanelFrame panel_frame;
  // A non-empty account here sets the open_api flag of the request to 1 and is sent along with it.
  panel_frame.openApiAccount = "OPENAPI01";
  _panelFrame = &panel_frame;
  select(1, "000001");
  frame->m_positions.push_back(position(1, "000001", 300, 0, 11));
  const OrderTicket t = ticket(1, "000001", 2, 11500, 200);
  ASSERT_EQ(check(t), "");
  // 1001 milliseconds carry into the next second: 10:31:05.123 becomes 10:31:06.124, hence the
  // reference 103106124.
  clock.advance(1001);
  ASSERT_EQ(frame->SendOrder(t), 1);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(peer("order", trades[0],
                 "\"open_api\":1,\"open_api_account\":\"OPENAPI01\",\"local_ref\":103106124,\"market\":1,"
                 "\"code\":\"000001\",\"side\":2,\"kind\":2,\"price\":11500,\"quantity\":200"),
            "ok");
  // 200 of the 300 shares are frozen as soon as the sell is queued, before an answer from the
  // server.
  EXPECT_EQ(+frame->m_positions[0].frozen, 200);
  EXPECT_EQ(order_panels.refills[kListPositions], 1);
  // The second sell of the same position sees only the unfrozen 100.
  EXPECT_EQ(check(t), "委托失败：仓位不足");
}

TEST_F(RequestTest, TextOfTheLongestAgentCodeIsSentWholeAndALongerOneRefused) {
  // agent + "20261217" + ",80001234" + ",0,600000,10000,1000": 63 bytes with 26 characters of agent.
  logon(std::string(26, 'A'));
  ASSERT_EQ(frame->SendOrder(ticket(0, "600000", 1, 10000, 1000)), 1);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(peer("order", trades[0], "\"price\":10000,\"quantity\":1000"), "ok");

  // One more character makes 64 bytes. The order is refused before anything is queued or recorded,
  // so both counts below stay at 1.
  logon(std::string(27, 'A'));
  EXPECT_EQ(frame->SendOrder(ticket(0, "600000", 1, 10000, 1000)), 0);
  EXPECT_EQ(trades.size(), 1u);
  EXPECT_EQ(frame->m_todayOrders.size(), 1u);
  EXPECT_EQ(prompts, std::vector<std::string>{"委托失败：委托内容过长，无法发送"});
}

TEST_F(RequestTest, FullPoolPromptsAndChangesNothing) {
  // Makes the queue take nothing, so each send below returns 0.
  queued = 0;
  frame->m_positions.push_back(position(0, "600000", 300, 0, 10));
  EXPECT_EQ(frame->SendOrder(ticket(0, "600000", 2, 10000, 100)), 0);
  // Recording, freezing and the new tag must follow a successful send. Done earlier, a failed sell
  // would leave 100 shares frozen for an order that does not exist.
  EXPECT_TRUE(frame->m_todayOrders.empty());
  EXPECT_EQ(+frame->m_positions[0].frozen, 0);
  EXPECT_EQ(+frame->m_lastOrderTag, 0);
  // Status 3 with a server id can be cancelled, so the refusal comes from the queue and not from
  // the state of the order.
  EXPECT_EQ(frame->SendCancelOrder(order(0, "600000", 1, 100, 10, 3, 7)), 0);
  EXPECT_EQ(frame->SendCancelAll({order(0, "600000", 1, 100, 10, 3, 7)}), 0);
  EXPECT_EQ(prompts, (std::vector<std::string>{"委托失败：委托请求未能发送", "撤单失败：撤单请求未能发送",
                                               "撤单失败：撤单请求未能发送"}));
}

// An order can be cancelled with a status from 0 to 4 and a server_id other than 0. The last case
// has a good status but no id yet, so the server could not be told which order is meant.
TEST_F(RequestTest, OnlyReportedOpenOrdersCanBeCancelled) {
  struct Case {
    int32_t status;
    int32_t server_id;
    bool sent;
  } cases[] = {{0, 7, true},  {1, 7, true},  {2, 7, true},  {3, 7, true},   {4, 7, true},  {5, 7, false},
               {6, 7, false}, {7, 7, false}, {8, 7, false}, {12, 7, false}, {13, 7, false}, {255, 7, false},
               {2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Requests and prompts add up over the loop and are emptied to count for one case alone.
    trades.clear();
    prompts.clear();
    EXPECT_EQ(frame->SendCancelOrder(order(0, "600000", 1, 100, 10, c.status, c.server_id)), c.sent ? 1 : 0);
    EXPECT_EQ(trades.size(), c.sent ? 1u : 0u);
    EXPECT_EQ(prompts, c.sent ? std::vector<std::string>{} : std::vector<std::string>{"该委托单不可撤！"});
  }
  trades.clear();
  frame->SendCancelOrder(order(0, "600000", 1, 100, 10, 3, 123456));
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].command, 0x10000062u);
  EXPECT_EQ(peer("cancel", trades[0], "\"open_api\":0,\"server_id\":123456"), "ok");
}

TEST_F(RequestTest, CancelAllSendsTwentyAtATimeInListOrderLeavingOutUnreportedOrders) {
  for (int32_t i = 0; i < 45; ++i) {
    // 45 orders that can be cancelled, with ids 101 to 145 and statuses 0 to 4.
    frame->m_todayOrders.push_back(order(0, "600000", 1, 100, 10, i % 5, 101 + i));
    // Five orders without a server id are mixed in, and below them seven with statuses 5 to 8.
    // Were one of them taken, the ids in the requests would shift.
    if (i % 9 == 0) frame->m_todayOrders.push_back(order(0, "600000", 1, 100, 10, 2, 0));
    if (i % 7 == 0) frame->m_todayOrders.push_back(order(0, "600000", 1, 100, 10, 5 + i % 4, 900 + i));
  }
  frame->OnBtnCancelAll();
  EXPECT_EQ(prompts, std::vector<std::string>{"您确定要撤除所有委托单吗？"});
  EXPECT_EQ(+frame->m_cancelPending, 1);
  ASSERT_EQ(trades.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(trades[r].command, 0x10000065u);
    // 45 ids split into 20, 20 and 5. Each request has room for 20 ids; the third holds 141 to 145
    // and then 15 zeros.
    const int count = r < 2 ? 20 : 5;
    std::string ids;
    for (int i = 0; i < 20; ++i) ids += (i ? "," : "") + std::to_string(i < count ? 101 + 20 * r + i : 0);
    EXPECT_EQ(peer("cancel_all", trades[r], "\"count\":" + std::to_string(count) + ",\"server_ids\":[" + ids + "]"),
              "ok");
  }
}

TEST_F(RequestTest, CancelButtonsAskFirstAndNeedASelection) {
  frame->m_todayOrders.push_back(order(0, "600000", 1, 100, 10, 5, 11));
  frame->OnBtnCancelAll();  // nothing cancellable: asks, marks the cancel pending, sends nothing
  EXPECT_EQ(+frame->m_cancelPending, 1);
  EXPECT_TRUE(trades.empty());

  // Reset because the call above set it. From here on the flag shows whether a declined question
  // leaves it alone.
  frame->m_cancelPending = 0;
  frame->OnBtnCancelSelected();
  EXPECT_EQ(prompts.back(), "未选中委托单！");

  const tagOrderRecord selected = order(0, "600000", 1, 100, 10, 3, 77);
  order_panels.selected = &selected;
  vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
    prompts.push_back(utf8(text));
    // Declines each question but still records its text.
    return IDCANCEL;
  });
  frame->OnBtnCancelSelected();
  // Adds an order that can be cancelled, so that declining is the one reason why nothing is sent.
  frame->m_todayOrders.push_back(order(0, "600000", 1, 100, 10, 3, 12));
  frame->OnBtnCancelAll();
  EXPECT_TRUE(trades.empty());
  EXPECT_EQ(+frame->m_cancelPending, 0);

  vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
    prompts.push_back(utf8(text));
    return IDOK;
  });
  frame->OnBtnCancelSelected();
  EXPECT_EQ(prompts.back(), "您确定要撤除所选委托单吗？");
  EXPECT_EQ(+frame->m_cancelPending, 1);
  // One request, for the selected order 77; the open order 12 is not touched.
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(peer("cancel", trades[0], "\"server_id\":77"), "ok");
}

// Each call flips m_cancellableOnly and refills the order list, so two calls restore the filter
// and count two refills.
TEST_F(RequestTest, AllOrderCheckboxTogglesTheFilterAndRefills) {
  frame->OnAllOrderChanged();
  EXPECT_EQ(+frame->m_cancellableOnly, 1);
  frame->OnAllOrderChanged();
  EXPECT_EQ(+frame->m_cancellableOnly, 0);
  EXPECT_EQ(order_panels.refills[kListOrders], 2);
}

}  // namespace
}  // namespace order_test
