// Order returns applied through the order-return ring from built records: orders placed,
// changed, filled and refused, trades, money changes and the figures that follow, records that
// lie about their texts. The scripted day against the simulated server (a cancelled sell, the
// replay of a renewed subscription) is in frame_simserver_test.cpp.
#include "terminal/shell/tests/frame_fixture.h"

namespace frame_test {
namespace {

// One order return as the server pushes it (kinds 3 and 5 are shorter records).
class Return {
 public:
  // The kind fixes the starting size, and each kind keeps its number at byte 44 and its version at
  // bytes 45 to 48. The body starts at byte 49, which is what at(), text() and reason() add to
  // their offsets.
  Return(uint8_t kind, int32_t version) : body_(kind == 3 ? 104 : kind == 5 ? 117 : 218) {
    body_.text(4, "A001").text(17, "test").put<uint8_t>(44, kind).put<int32_t>(45, version);
  }
  template <class T>
  Return& at(size_t body_offset, const T& value) {
    grow(49 + body_offset + sizeof(T));
    body_.put(49 + body_offset, value);
    return *this;
  }
  Return& text(size_t body_offset, const std::string& text) {
    // The extra byte keeps room for the ending NUL, so a text at the very end of a record is still
    // terminated.
    grow(49 + body_offset + text.size() + 1);
    body_.text(49 + body_offset, text);
    return *this;
  }
  // A failure reason at body byte 226; byte 216 makes the record (217 + it) reach past it.
  Return& reason(const std::string& text) {
    // A reason of 10 bytes gives an end of 286 and puts 69 into byte 216, so 217 + 69 lands
    // exactly on the end. One byte holds at most 255, which limits a reason to 196 bytes.
    const size_t end = 49 + 226 + text.size() + 1;
    body_.bytes().resize(end);
    body_.put<uint8_t>(216, static_cast<uint8_t>(end - 217));
    return this->text(226, text);
  }
  std::string bytes() const { return body_.bytes(); }

 private:
  // Growing only, never shrinking, lets the fields be set in any order without losing what was
  // written before; the added bytes are zero.
  void grow(size_t size) {
    if (body_.bytes().size() < size) body_.bytes().resize(size);
  }
  Body body_;
};

// The server's id is the last three digits of the reference: 93000003 becomes 3. A later changed()
// or trade() must name that id to reach the same order.
Return placed(int32_t version, int32_t reference, uint8_t side, int32_t quantity, double price, uint8_t status) {
  Return r(1, version);
  r.at<int32_t>(0, reference).at<int32_t>(4, 93001).at<uint8_t>(12, status).at<int32_t>(33, reference % 1000);
  r.text(37, "N" + std::to_string(reference)).at<uint8_t>(58, 0).text(59, "600000").at<uint8_t>(75, side);
  r.at<int32_t>(77, quantity).at<double>(81, price);
  return r;
}

// Carries no reference, only the server's id at the offset where placed() puts it, so the order
// has to be placed first.
Return changed(int32_t version, int32_t server_id, uint8_t side, int32_t quantity, double price, uint8_t status,
               int32_t filled, double average) {
  Return r(2, version);
  r.at<int32_t>(33, server_id).at<uint8_t>(58, 0).text(59, "600000").at<uint8_t>(75, side).at<uint8_t>(76, status);
  r.at<int32_t>(77, quantity).at<double>(81, price).at<int32_t>(89, filled).at<double>(93, average);
  return r;
}

// The price is in thousandths, so 9000 means 9.0, unlike the doubles of placed() and changed().
// The server's id opens the body here instead of standing at offset 33.
Return trade(int32_t version, int32_t server_id, uint8_t side, int32_t quantity, int32_t price_milli) {
  Return r(3, version);
  r.at<int32_t>(0, server_id).text(4, "T1").at<uint8_t>(25, 0).text(26, "600000").at<uint8_t>(42, side);
  r.at<int32_t>(43, quantity).at<int32_t>(47, price_milli).at<int32_t>(51, 93500);
  return r;
}

class OrderReturns : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    deliver(kCmdAccountInfo, account_answer(account()));
    // Each test starts with 100000 in cash and one position, 1000 of 600000 at 8.0. The queues are
    // drained afterwards so that tick_items() returns just what the test itself causes.
    deliver(kCmdMoney, money_answer(100000, 100000, {{0, "600000", 1000, 8.0}}));
    drain_queues();
  }
};

TEST_F(OrderReturns, BuyOrderMovesItsCostFromCashToFrozen) {
  const double total = frame->m_totalAssets;
  order_return(placed(1, 93000001, 1, 1000, 10.0, 3).bytes());
  ASSERT_EQ(frame->m_todayOrders.size(), 1u);
  EXPECT_EQ(utf8(vexo::gbk_to_u16(vexo::text_field(frame->m_todayOrders[0].status_text)).value()), "未成交");
  EXPECT_EQ(vexo::text_field(frame->m_todayOrders[0].time_text), "09:30:01");
  // The order's value, 1000 at 10.0, plus its fees is frozen. The same sum leaves the cash, so the
  // total must not move.
  const double moved = 10000 + table_cost(1000, 10.0);
  EXPECT_DOUBLE_EQ(frame->m_cash, 100000 - moved);
  EXPECT_DOUBLE_EQ(frame->m_frozenMoney, moved);
  EXPECT_DOUBLE_EQ(frame->m_totalAssets, total);
}

TEST_F(OrderReturns, SellingEverythingRemovesThePositionAndUnsubscribes) {
  order_return(placed(1, 93000003, 2, 1000, 9.0, 3).bytes());
  // The trade sells exactly the 1000 held. The quantity reaches zero, the position goes, and the
  // single tick item with operation 0 is its unsubscription.
  order_return(trade(2, 3, 2, 1000, 9000).bytes());
  EXPECT_TRUE(frame->m_positions.empty());
  EXPECT_EQ(frame->m_todayTrades.size(), 1u);
  const auto items = tick_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(+items[0].operation, 0);
  EXPECT_STREQ(items[0].code, "600000");
}

TEST_F(OrderReturns, BuyTradeOfANewInstrumentAppendsAPosition) {
  Return r = trade(1, 9, 1, 200, 12500);
  // Overwrites the code that trade() wrote. No order was placed for server id 9, so the position
  // has to come from the trade alone: 200 at 12.5 makes 2500.
  r.text(26, "600036");
  order_return(r.bytes());
  ASSERT_EQ(frame->m_positions.size(), 2u);
  EXPECT_EQ(+frame->m_positions[1].quantity, 200);
  EXPECT_DOUBLE_EQ(+frame->m_positions[1].average_cost, 12.5);
  EXPECT_DOUBLE_EQ(+frame->m_positions[1].total_cost, 2500.0);
  const auto items = tick_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].code, "600036");
}

TEST_F(OrderReturns, FailureReasonTexts) {
  struct Case {
    const char16_t* reason;
    // A reason that already opens with the failure words is shown as it is; another one gets them
    // put in front.
    const char* text;
  } cases[] = {{u"委托失败，资金不足", "委托失败，资金不足"}, {u"超过涨停价", "委托失败：超过涨停价"}};
  // The version keeps rising across the cases, since both feed the same frame.
  int32_t version = 1;
  for (const Case& c : cases) {
    frame->m_todayOrders.clear();
    order_return(placed(version++, 93000004, 1, 100, 10.0, 3).bytes());
    Return r = changed(version++, 4, 1, 100, 10.0, 12, 0, 0);
    r.at<uint8_t>(167, 1);
    r.reason(gbk(c.reason));
    order_return(r.bytes());
    ASSERT_EQ(frame->m_todayOrders.size(), 1u);
    EXPECT_EQ(utf8(vexo::gbk_to_u16(vexo::text_field(frame->m_todayOrders[0].status_text)).value()), c.text);
  }
}

TEST_F(OrderReturns, ReturnsBelowTheBaseChangeRecordsButDoNotRefresh) {
  // Versions 1 and 2 lie below the base and change the records silently; version 3 reaches it and
  // brings the refresh.
  frame->m_orderReturnBase = 3;
  // SetUp has already filled texts and panels, so both logs are emptied for the checks below to
  // mean anything.
  elements.texts.clear();
  panels.refills.clear();
  order_return(placed(1, 93000005, 1, 100, 10.0, 3).bytes());
  order_return(trade(2, 5, 1, 100, 10000).bytes());
  EXPECT_EQ(frame->m_todayOrders.size(), 1u);
  EXPECT_EQ(+frame->m_positions[0].quantity, 1100);
  EXPECT_TRUE(panels.refills.empty());
  EXPECT_TRUE(elements.texts.empty());
  order_return(Return(5, 3).at<int32_t>(52, 1).at<uint32_t>(56, 0).at<int32_t>(60, 1).bytes());
  EXPECT_FALSE(panels.refills.empty());
  EXPECT_FALSE(elements.texts.empty());
}

TEST_F(OrderReturns, AnUnreadableSlotIsLogged) {
  // Slot 70000 holds no return, so the handler must leave the orders untouched.
  SendMessageW(hwnd, WM_VEXO_ORDER_RETURN, 0, 70000);
  EXPECT_TRUE(frame->m_todayOrders.empty());
}

TEST_F(OrderReturns, ReasonWithoutItsNulStaysInsideTheRecord) {
  order_return(placed(1, 93000008, 1, 100, 10.0, 3).bytes());
  Return r = changed(2, 8, 1, 100, 10.0, 12, 0, 0);
  r.at<uint8_t>(167, 1);
  std::string bytes = r.bytes();
  bytes.resize(418);
  // The x bytes run from 275 to the end at 418 with no NUL, and 217 + 201 states that same end. A
  // reader looking for the NUL has to stop after 418 - 275 = 143 bytes.
  std::fill(bytes.begin() + 49 + 226, bytes.end(), 'x');
  bytes[216] = static_cast<char>(201);
  order_return(bytes);
  // "委托失败：" and the 143 bytes of the reason up to the record's end.
  const std::string_view text = vexo::text_field(frame->m_todayOrders[0].status_text);
  EXPECT_EQ(text.size(), gbk(u"委托失败：").size() + 143);
}

}  // namespace
}  // namespace frame_test
