// Orders, refusals, fills and cancels of the main frame against tools/simserver after a real
// login: the server logs each trade request, whose bytes and deciphered text an independent
// Python reader checks, and the answers and order returns reach the frame's records.
#include <cstdio>
#include <mutex>

#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/testing/testing.h"
#include "terminal/panels/order_desk.h"
#include "terminal/panels/order_section_skin.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/skin_dialog.h"
#include "terminal/panels/tests/order_book.h"
#include "terminal/panels/tests/order_session.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/tests/shell_fixture.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "ui/guibase/core/exports.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace shell_test {
namespace {

// One line of the server's trade log: command, request bytes, deciphered text.
struct Logged {
  uint32_t command = 0;
  std::string bytes, deciphered;
};

using vexo::testing::from_hex;

class OrdersOnSimServer : public order_test::OrderSession {
 protected:
  // Reads the whole log again on each call; the lines come in the order in which the server logged
  // the requests.
  std::vector<Logged> logged() {
    std::vector<Logged> lines;
    std::istringstream in(vexo::testing::read_file(log_path_));
    std::string command, bytes, text;
    while (in >> command >> bytes) {
      // The deciphered text may be empty: the rest of the line.
      std::getline(in, text);
      // getline leaves the blank that follows the bytes in front of the text. A line without text
      // finds no start and gives an empty string.
      const size_t start = text.find_first_not_of(' ');
      lines.push_back({static_cast<uint32_t>(std::stoul(command, nullptr, 16)), from_hex(bytes),
                       from_hex(start == std::string::npos ? "" : text.substr(start))});
    }
    return lines;
  }

  // What the Python reader says of a logged request ("ok" when every field holds `fields`).
  std::string peer(const char* kind, const Logged& l, const std::string& fields) {
    // The server has logged the text already deciphered, so here the bytes just need turning into
    // hex.
    std::string hex;
    char two[3];
    for (unsigned char c : l.bytes) {
      std::snprintf(two, sizeof(two), "%02x", c);
      hex += two;
    }
    // The logon values are those of the simulated server's login, so they are the same for each
    // request.
    const std::string json = "{\"logon_agent\":\"SIM\",\"stamp\":102030,\"product\":\"P01\",\"account\":\"A001\"," + fields + "}";
    const std::string script =
        vexo::testing::read_file(vexo::testing::source_dir() + "/terminal/panels/tests/trade_request_peer.py");
    const vexo::testing::RunResult r = vexo::testing::run_python(script, {kind, hex, l.deciphered, json});
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  }

  // Gives null when no order has this reference, which is how a test sees that a refused order was
  // removed. The pointer goes into m_todayOrders and may not outlast a change to that list, so
  // tests look the order up again after pumping.
  const tagOrderRecord* order_with(int32_t local_ref) {
    for (const tagOrderRecord& o : frame_->m_todayOrders) {
      if (o.local_ref == local_ref) return &o;
    }
    return nullptr;
  }
  static std::string status_text(const tagOrderRecord& o) {
    // The record holds GBK. Text that does not convert becomes "?", which fails the comparison
    // instead of ending the test run.
    return vexo::u16_to_utf8(vexo::gbk_to_u16(vexo::text_field(o.status_text)).value_or(u"?")).value_or("?");
  }
  bool prompted(const std::string& text) {
    for (const std::string& t : prompts_.texts()) {
      if (t == text) return true;
    }
    return false;
  }

  OrderTicket ticket(const char* code, uint8_t side, int32_t price, int32_t quantity, int32_t reference) {
    // Zeroes the ticket, which sets the market to 0 and keeps the code terminated after strncpy.
    OrderTicket t{};
    std::strncpy(t.code, code, sizeof(t.code) - 1);
    // Side and kind get the same value: 1 for a buy, 2 for a sell.
    t.side = t.kind = side;
    t.price = price;
    t.quantity = quantity;
    t.reference = reference;
    return t;
  }

  // dir_ belongs to the base class and is therefore ready when this member is initialised.
  std::string log_path_ = dir_.file("trades.log");
};

// Follows one order of 1000 shares from the local record with status 2, through the server's
// number, to two fills that complete it.
TEST_F(OrdersOnSimServer, OrderIsLoggedWholeThenReportedAndFilled) {
  SimServer server({"--server-version", "270", "--book", vexo::testing::source_dir() + "/tools/simserver/demo/book.txt",
                    "--trade-log", log_path_});
  // A failed ASSERT inside start returns from start alone; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(start(server));

  ASSERT_EQ(frame_->SendOrder(ticket("600000", 1, 10000, 1000, 10050)), 1);
  // The local reference is the key for finding the order from now on, since the server's number is
  // not known yet.
  const int32_t tag = frame_->m_lastOrderTag;
  ASSERT_NE(order_with(tag), nullptr);
  EXPECT_EQ(+order_with(tag)->status, 2);
  // The answer reaches the records while messages are pumped, so the test waits for the server's
  // number, 5001, before it reads the other fields.
  ASSERT_TRUE(pump_until([&] { return order_with(tag) != nullptr && order_with(tag)->server_id == 5001; }));
  EXPECT_EQ(status_text(*order_with(tag)), "未成交");
  EXPECT_EQ(vexo::text_field(order_with(tag)->order_number), "W5001");

  const std::vector<Logged> lines = logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].command, 0x10000061u);
  EXPECT_EQ(peer("order", lines[0],
                 "\"open_api\":0,\"agent\":\"SIM\",\"local_ref\":" + std::to_string(tag) +
                     ",\"market\":0,\"code\":\"600000\",\"side\":1,\"kind\":1,\"price\":10000,\"quantity\":1000,"
                     "\"reference\":10050"),
            "ok");

  EXPECT_EQ(server.control("fill 5001 400 10.00"), "ok fill");
  // The trade list and the order are separate records, so the wait covers both: one trade, and 400
  // of 1000 shares filled.
  ASSERT_TRUE(pump_until([&] { return frame_->m_todayTrades.size() == 1 && order_with(tag)->filled == 400; }));
  EXPECT_EQ(status_text(*order_with(tag)), "部分成交");
  EXPECT_EQ(server.control("fill 5001 600 10.00"), "ok fill");
  // 400 + 600 fills the order, and status 5 marks it as complete.
  ASSERT_TRUE(pump_until([&] { return frame_->m_todayTrades.size() == 2 && order_with(tag)->status == 5; }));
  EXPECT_EQ(status_text(*order_with(tag)), "全部成交");
  EXPECT_EQ(+frame_->m_todayTrades[1].server_order_id, 5001);
  EXPECT_EQ(+frame_->m_todayTrades[1].quantity, 600);
}

// A refused answer removes the local order and gives back its frozen shares, whereas a rejected
// return keeps the order with status 12 and the reason. A refused cancel leaves the order open, so
// that it can be cancelled again.
TEST_F(OrdersOnSimServer, RefusalsShowAndUndoTheLocalOrder) {
  SimServer server({"--server-version", "270", "--book", vexo::testing::source_dir() + "/tools/simserver/demo/book.txt",
                    "--trade-log", log_path_});
  ASSERT_NO_FATAL_FAILURE(start(server));

  // A refusing answer: the prompt with the detail number, the sell's frozen shares come back.
  EXPECT_EQ(server.control("refuse_order 95 300"), "ok refuse_order");
  ASSERT_EQ(frame_->SendOrder(ticket("600000", 2, 9000, 500, 9000)), 1);
  const int32_t refused = frame_->m_lastOrderTag;
  // Frozen by the send itself; the 0 expected further down shows that the refusal undid it.
  EXPECT_EQ(+frame_->m_positions[0].frozen, 500);
  ASSERT_TRUE(pump_until([&] { return order_with(refused) == nullptr; }));
  EXPECT_TRUE(prompted("超过代理商单票比例，可买股数为:300")) << testing::PrintToString(prompts_.texts());
  EXPECT_EQ(+frame_->m_positions[0].frozen, 0);

  // A refusing return: the reason in the status text.
  EXPECT_EQ(server.control("reject_order 资金不足"), "ok reject_order");
  ASSERT_EQ(frame_->SendOrder(ticket("600000", 1, 10000, 100, 10000)), 1);
  const int32_t rejected = frame_->m_lastOrderTag;
  ASSERT_TRUE(pump_until([&] { return order_with(rejected) != nullptr && order_with(rejected)->status == 12; }));
  EXPECT_EQ(status_text(*order_with(rejected)), "委托失败：资金不足");

  // A cancel the server refuses, then one it carries out.
  ASSERT_EQ(frame_->SendOrder(ticket("600000", 1, 10000, 100, 10000)), 1);
  const int32_t open = frame_->m_lastOrderTag;
  // Only an order that the server has reported has the id a cancel needs, so the test waits for
  // status 3 first.
  ASSERT_TRUE(pump_until([&] { return order_with(open) != nullptr && order_with(open)->status == 3; }));
  EXPECT_EQ(server.control("fail_cancel 已成交"), "ok fail_cancel");
  // The cancel buttons set this flag before they send. SendCancelOrder is called directly here, so
  // the test sets it.
  frame_->m_cancelPending = 1;
  ASSERT_EQ(frame_->SendCancelOrder(*order_with(open)), 1);
  ASSERT_TRUE(pump_until([&] { return prompted("撤单失败：已成交"); })) << testing::PrintToString(prompts_.texts());
  // The order is still open after the refused cancel, and this second attempt brings it to status
  // 6.
  frame_->OnBtnCancelAll();
  ASSERT_TRUE(pump_until([&] { return order_with(open)->status == 6; }));
  EXPECT_EQ(status_text(*order_with(open)), "已撤单");

  const std::vector<Logged> lines = logged();
  // Three orders, one cancel and one cancel-all: requests that the server refuses are logged too.
  // This fixes the indexes 3 and 4 below.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(peer("cancel", lines[3], "\"server_id\":" + std::to_string(order_with(open)->server_id)), "ok");
  // The count is 1 because the first order was removed and the second, with status 12, cannot be
  // cancelled.
  EXPECT_EQ(peer("cancel_all", lines[4], "\"count\":1"), "ok");
}

// The order page of the skin window "mainframe" on the logged-on frame, driven through its
// handlers as the frame's event table calls them: the typed code, price and quantity, the buy
// button and OK in the confirmation give one logged order and its return.
TEST_F(OrdersOnSimServer, TheBuyPageSendsTheConfirmedOrder) {
  skin_fixture::register_input_stand_ins();
  duWindowManager* skin = LoadStyleW(wide(skin_fixture::eskin_folder() + "config.xml").c_str());
  ASSERT_NE(skin, nullptr);
  SetPanelSkin(skin);
  // Cleans up on each way out, including a failed ASSERT. It is declared before the server, the
  // section and the panel, so it is destroyed after them and the skin is released last.
  struct Restore {
    ~Restore() {
      vexo::testing::set_dialog_hook(nullptr);
      _panelFrame = nullptr;
      SetPanelSkin(nullptr);
      ReleaseStyle(skin);
    }
    duWindowManager* skin;
  } restore{skin};
  const std::string book = order_test::write_ratio_book(dir_.file("book.txt"));
  SimServer server({"--server-version", "270", "--book", book, "--trade-log", log_path_});
  ASSERT_NO_FATAL_FAILURE(start(server));
  // Needs the window that start has created, so it cannot come earlier.
  ASSERT_TRUE(WindowManager_Attach(skin, hwnd_, u"mainframe"));
  SkinOrderSection section(hwnd_);
  frame_->m_orderElements = &section;
  PanelFrame panel;
  panel.hwnd = hwnd_;
  _panelFrame = &panel;
  std::vector<std::string> confirmed;
  // Answers the confirmation that OnBtnBuy opens. The money text is read first, because the click
  // on OK may close the dialog.
  vexo::testing::set_dialog_hook([&](HWND dialog) {
    confirmed.push_back(skin_fixture::utf8(GetPluginByName(dialog, u"static_entrust_confim_dlg_money_text")->GetText()));
    skin_fixture::click_element(dialog, u"btn_entrust_confim_dlg_OK");
  });

  // Setting the text is not enough here; the test calls the change handler itself, as the event
  // table would.
  section.SetText(kBuyPage.code, u"600016");
  EXPECT_EQ(frame_->OnOrderCodeChanged(), 0);
  EXPECT_EQ(narrow(section.GetText(kBuyPage.name)), "民泰示范银行");
  const int32_t price = frame_->m_orderInstrument.pre_close * 10;  // two decimals: thousandths
  section.SetText(kBuyPage.price, vexo::format(u"%.2f", price / 1000.0));
  frame_->OnOrderPriceChanged();
  section.SetText(kBuyPage.quantity, u"100");
  frame_->OnOrderNumChanged();
  // The price is in thousandths, so 100 shares cost price / 10: at 10.00 that is 10000 / 10 =
  // 1000. The trade cost is added on top.
  const double money = price / 10.0 + CalcTradeCost(&frame_->m_accountInfo, 1, 0, "600016", 100, price / 1000.0);
  EXPECT_EQ(narrow(section.GetText(kBuyPage.amount)), narrow(vexo::format(u"买入金额：%.2f元", money)));
  EXPECT_EQ(frame_->OnBtnBuy(), 0);
  // The dialog shows the same sum as the page, fees included but without the label and the unit.
  // One entry means that the user was asked once.
  EXPECT_EQ(confirmed, std::vector<std::string>{narrow(vexo::format(u"%.2f", money))});
  const int32_t tag = frame_->m_lastOrderTag;
  ASSERT_TRUE(pump_until([&] { return order_with(tag) != nullptr && order_with(tag)->status == 3; }))
      << testing::PrintToString(prompts_.texts());

  const std::vector<Logged> lines = logged();
  ASSERT_EQ(lines.size(), 1u);
  tagMARKETDATABase snapshot{};
  _dataQuote->GetMarketSnapShotByIndex(0, frame_->m_orderInstrument.list_index, snapshot);
  const int32_t last = snapshot.last;
  // The reference is the newest price, turned from hundredths into thousandths: 1010 becomes
  // 10100. Without a newest price it is the previous close, which is also the order price here.
  const int32_t reference = last != 0 ? last * 10 : price;
  EXPECT_EQ(peer("order", lines[0],
                 "\"open_api\":0,\"agent\":\"SIM\",\"local_ref\":" + std::to_string(tag) +
                     ",\"market\":0,\"code\":\"600016\",\"side\":1,\"kind\":1,\"price\":" + std::to_string(price) +
                     ",\"quantity\":100,\"reference\":" + std::to_string(reference)),
            "ok");
}

}  // namespace
}  // namespace shell_test
