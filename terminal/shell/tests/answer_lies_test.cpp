// A session of the main frame against tools/simserver in which the server makes one answer of
// each account command, of the order, cancel and cancel-all requests, of the daily bars, of the
// tick series, of the tick and minute subscriptions, of the order-return subscription, of the heartbeat and of the code-list, seed and dividend reloads lie
// (a body cut short, an overstated length or count, an error code with the records behind it, a
// broken stream): each lie is refused with a line in the daily log (the error code with its
// prompt too), the cache files and the daily bars' file keep every byte (compared directly here),
// the account and order records keep the values they had before the lie, and afterwards the
// frame still applies the server's true answers and handles input. The tray exit then ends the
// message loop with code 0, the link and the workers stopped (no teardown line about a thread
// still running).
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "data/datacache/datacache_globals.h"
#include "data/dataengine/bar_request_records.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/framework/app.h"
#include "platform/testing/testing.h"
#include "shared/account_records.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/subscription_pump.h"
#include "terminal/shell/tests/linked_frame_fixture.h"
#include "testing/wait_until.h"

namespace shell_test {
namespace {

template <class T>
std::string bytes_of(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof(T));
}

// The account records and figures a lie must leave as they were; of the total assets the part
// apart from the market value, which follows the live quotes.
struct AccountState {
  std::string account, agent, product, money, history_orders, today_orders;
  std::vector<std::string> positions;
  int32_t order_return_base;
  double cash, frozen_base, total_without_market_value, available;
  bool operator==(const AccountState&) const = default;
};

void PrintTo(const AccountState& s, std::ostream* out) {
  const auto hex = [](const std::string& bytes) {
    std::string text;
    for (unsigned char b : bytes) text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
    return text;
  };
  *out << "account " << hex(s.account) << "\nagent " << hex(s.agent) << "\nproduct " << hex(s.product) << "\nmoney "
       << hex(s.money) << "\nhistory orders " << hex(s.history_orders)
       << "\ntoday's orders " << hex(s.today_orders) << "\norder-return base " << s.order_return_base << "\npositions " << testing::PrintToString(s.positions) << "\ncash " << s.cash << " frozen "
       << s.frozen_base << " total less market value " << s.total_without_market_value << " available " << s.available;
}

AccountState account_state(const CMainFrame& frame) {
  AccountState s{bytes_of(frame.m_accountInfo),
                 bytes_of(frame.m_agentInfo),
                 bytes_of(frame.m_productInfo),
                 std::string(frame.m_moneyRecord.begin(), frame.m_moneyRecord.end()),
                 std::string(reinterpret_cast<const char*>(frame.m_historyOrders.data()),
                             frame.m_historyOrders.size() * sizeof(tagQueryOrderRecord)),
                 std::string(reinterpret_cast<const char*>(frame.m_todayOrders.data()),
                             frame.m_todayOrders.size() * sizeof(tagOrderRecord)),
                 {},
                 frame.m_orderReturnBase,
                 frame.m_cash,
                 frame.m_frozenBase,
                 frame.m_totalAssets - frame.m_marketValue,
                 frame.m_availableFunds};
  for (const tagPositionRecord& p : frame.m_positions) {
    s.positions.push_back(std::string(vexo::text_field(p.code)) + " " + std::to_string(p.quantity) + " " +
                          std::to_string(p.frozen) + " " + std::to_string(p.total_cost));
  }
  return s;
}

class LyingAnswers : public LinkedFrameHome {
 protected:

  // Every file under the cache folder and the daily bars' data folder with its bytes.
  std::map<std::string, std::string> cache_files() {
    std::map<std::string, std::string> files;
    for (const char* folder : {"cache", "data"}) {
      if (!std::filesystem::exists(home_ + folder)) continue;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(home_ + folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = vexo::testing::read_file(entry.path().string());
      }
    }
    return files;
  }

  // The cache files whose bytes differ from `before`, or that came or went.
  std::vector<std::string> changed_files(const std::map<std::string, std::string>& before) {
    const std::map<std::string, std::string> now = cache_files();
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : now) {
      const auto it = before.find(name);
      if (it == before.end() || it->second != bytes) changed.push_back(name);
    }
    for (const auto& [name, bytes] : before) {
      if (now.count(name) == 0) changed.push_back(name);
    }
    return changed;
  }

  static size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  size_t prompts_of(const std::string& text) {
    size_t n = 0;
    for (const std::string& t : prompts_.texts()) n += t == text ? 1 : 0;
    return n;
  }

  void ask(uint32_t command, const void* body, uint32_t length) { vexoSocketRequest(hwnd_, command, body, length, 0); }
  void ask_account(uint32_t command) {
    tagAccountRequest request{};
    std::memcpy(request.agent_code, _logonAnswer->trade_id_prefix, sizeof(request.agent_code) - 1);
    vexo::set_text_field(request.user_name, "test");
    ask(command, &request, sizeof(request));
  }

  // The history query of every order of the account.
  void ask_history_orders() {
    std::string body(25, '\0');
    std::memcpy(body.data(), "A001", 4);
    const int32_t kind = 0, from = 0, to = 99999999;
    std::memcpy(body.data() + 13, &kind, 4);
    std::memcpy(body.data() + 17, &from, 4);
    std::memcpy(body.data() + 21, &to, 4);
    ask(0x3000031, body.data(), static_cast<uint32_t>(body.size()));
  }
  // The daily bars of 600000 from `begin` to `end`, answered to the frame, which stores them.
  void ask_daily(int32_t begin, int32_t end) {
    tagReqHistorydata request{};
    vexo::set_text_field(request.code, "600000");
    request.begin_date = begin;
    request.end_date = end;
    ask(kCmdHistoryData, &request, sizeof(request));
  }
  // Today's tick series of 600000 from its first tick, for no window.
  void ask_series() {
    tagMarketSerialRequest request{};
    vexo::set_text_field(request.code, "600000");
    request.version = 1;
    ask(kCmdMarketSerial, &request, sizeof(request));
  }
  // The snapshots (0x20002) or minute bars (0x20015) of three instruments the frame has not
  // subscribed yet (three: the lie's half ends inside a record). The minute list puts its count
  // at 1 and leaves out its last byte, as the minute pump sends it.
  void subscribe(uint32_t command) {
    const char* codes[] = {"600004", "600009", "600016"};
    const size_t first = command == kCmdMinuteSubscribe ? 5 : 4;
    std::string body(first + std::size(codes) * sizeof(tagSubscribeItem), '\0');
    const int32_t n = static_cast<int32_t>(std::size(codes));
    std::memcpy(body.data() + first - 4, &n, 4);
    for (int i = 0; i < n; ++i) {
      tagSubscribeItem item{};
      item.operation = SUBSCRIBE_OP_ADD;
      vexo::set_text_field(item.code, codes[i]);
      std::memcpy(body.data() + first + i * sizeof(item), &item, sizeof(item));
    }
    if (command == kCmdMinuteSubscribe) body.pop_back();
    ask(command, body.data(), static_cast<uint32_t>(body.size()));
  }
  std::string daily_file() { return vexo::testing::read_file(home_ + "data/SH600000/daily/SH600000.quote"); }

  // The order returns subscribed again on the link (the subscription pump sends 0x10000063).
  static void renew_order_returns() {
    tagSubscribeOrderItem again{};
    again.operation = SUBSCRIBE_OP_RENEW_ALL;
    vexo_subscribeOrderReturn(again);
  }

  static OrderTicket buy(const char* code, int32_t price, int32_t quantity) {
    OrderTicket t{};
    vexo::set_text_field(t.code, code);
    t.side = t.kind = 1;
    t.price = t.reference = price;
    t.quantity = quantity;
    return t;
  }
  // Today's order with the server order id `id`, or null.
  const tagOrderRecord* order_of(int32_t id) const {
    for (const tagOrderRecord& o : frame_->m_todayOrders) {
      if (o.server_id == id) return &o;
    }
    return nullptr;
  }
};

TEST_F(LyingAnswers, EachLieIsRefusedAndLeavesFilesAndRecordsAsTheyWere) {
  SimServer server({"--server-version", "270", "--book", vexo::testing::source_dir() + "/tools/simserver/demo/book.txt"});
  ASSERT_NO_FATAL_FAILURE(start_frame(server, [this] {
    return position_of(*frame_, "600028") != nullptr && frame_->m_productInfo.product_code[0] != 0 &&
           frame_->m_agentInfo.agent_code[0] != 0 && frame_->m_orderReturnBase != 0;
  }));
  ask_history_orders();
  ASSERT_TRUE(pump_until([&] { return frame_->m_historyOrders.size() == 2; }));
  // An order the server keeps open (its first server order id), for the cancels to name.
  ASSERT_EQ(frame_->SendOrder(buy("600000", 10000, 200)), 1);
  ASSERT_TRUE(pump_until([&] { return order_of(5001) != nullptr && order_of(5001)->status == 3; }));
  const tagOrderRecord open = *order_of(5001);
  // The daily file of 600000 with the first half of December 2023: a lying answer for the whole
  // month that were stored would add the second half.
  ask_daily(20231201, 20231215);
  ASSERT_TRUE(pump_until([&] { return !daily_file().empty(); }));
  const std::map<std::string, std::string> files = cache_files();
  ASSERT_FALSE(files.empty());

  struct Case {
    const char* lie;                   // the control line's command and kind
    std::function<void()> trigger;     // sends the request whose answer lies
    const char* log_line;              // the refusal's log line
    const char* prompt;                // and its prompt (nullptr: none)
  };
  const Case cases[] = {
      {"0x10000051 cut", [&] { ask_account(0x10000051); }, "account answer 0x10000051 of", nullptr},
      {"0x10000051 code", [&] { ask_account(0x10000051); }, "account answer 0x10000051 of", "获取账户信息失败！"},
      {"0x10000054 cut", [&] { ask(0x10000054, frame_->m_agentInfo.agent_code, 13); }, "account answer 0x10000054 of", nullptr},
      {"0x10000054 code", [&] { ask(0x10000054, frame_->m_agentInfo.agent_code, 13); }, "account answer 0x10000054 of", "获取代理商信息失败！"},
      {"0x10000053 cut", [&] { ask(0x10000053, frame_->m_accountInfo.product_code, 13); }, "account answer 0x10000053 of", nullptr},
      {"0x10000053 code", [&] { ask(0x10000053, frame_->m_accountInfo.product_code, 13); }, "account answer 0x10000053 of", "获取产品信息失败！"},
      {"0x10000052 cut", [&] { ask_account(0x10000052); }, "account answer 0x10000052 of", nullptr},
      {"0x10000052 count", [&] { ask_account(0x10000052); }, "account answer 0x10000052 of", nullptr},
      {"0x10000052 code", [&] { ask_account(0x10000052); }, "account answer 0x10000052 of", "获取昨日清算信息失败！"},
      {"0x3000039 cut", [&] { ask_account(0x3000039); }, "account answer 0x3000039 of", nullptr},
      {"0x3000039 count", [&] { ask_account(0x3000039); }, "account answer 0x3000039 of", nullptr},
      {"0x3000031 cut", [&] { ask_history_orders(); }, "account answer 0x3000031 of", nullptr},
      {"0x3000031 count", [&] { ask_history_orders(); }, "account answer 0x3000031 of", nullptr},
      // The order is kept locally as not reported when it is sent; the answer changes no record
      // (the code's local order reference is flipped: it names none of today's orders).
      {"0x10000061 cut", [&] { EXPECT_EQ(frame_->SendOrder(buy("600000", 10000, 200)), 1); }, "account answer 0x10000061 of", nullptr},
      {"0x10000061 code", [&] { EXPECT_EQ(frame_->SendOrder(buy("600000", 10000, 300)), 1); }, "account answer 0x10000061 of", "您的账号权限不够，请联系客服！"},
      {"0x10000062 cut", [&] { EXPECT_EQ(frame_->SendCancelOrder(open), 1); }, "account answer 0x10000062 of", nullptr},
      {"0x10000062 code", [&] { EXPECT_EQ(frame_->SendCancelOrder(open), 1); }, "account answer 0x10000062 of", "您的账号权限不够，请联系客服！"},
      {"0x10000065 cut", [&] { EXPECT_EQ(frame_->SendCancelAll({open}), 1); }, "account answer 0x10000065 of", nullptr},
      {"0x10000065 code", [&] { EXPECT_EQ(frame_->SendCancelAll({open}), 1); }, "account answer 0x10000065 of", "您的账号权限不够，请联系客服！"},
      {"0x20021 cut", [&] { ask_daily(0, 20231231); }, "daily answer of", nullptr},
      {"0x20021 count", [&] { ask_daily(0, 20231231); }, "daily answer of", nullptr},
      {"0x20031 cut", [&] { ask_series(); }, "series answer of", nullptr},
      {"0x20031 count", [&] { ask_series(); }, "series answer of", nullptr},
      {"0x20002 cut", [&] { subscribe(kCmdMarketSubscribe); }, "snapshot answer of", nullptr},
      {"0x20015 cut", [&] { subscribe(kCmdMinuteSubscribe); }, "minute answer of", nullptr},
      {"0x10000063 cut", [&] { renew_order_returns(); }, "order-return subscription answer of", nullptr},
      {"0x10000063 count", [&] { renew_order_returns(); }, "order-return subscription answer of", nullptr},
      {"0x10003 short", [&] {
         const uint8_t zero[4] = {};
         ask(0x10003, zero, sizeof(zero));
       }, "heartbeat answer of", nullptr},
      // A code list reloaded after the server raised the market's version.
      {"0x20001 count", [&] {
         EXPECT_EQ(server.control("bump 2"), "ok bump 1");
         const uint8_t zero[4] = {};
         ask(0x10003, zero, sizeof(zero));
       }, "code-list answer of", nullptr},
      // Market 0's code list, the seeds and the dividends reloaded after the server raised the
      // market's and the seeds' versions (the dividends come whole: this home has none yet). The
      // market stays without a list until the next heartbeat asks again (after the table).
      {"0x2000a zlib", [&] {
         EXPECT_EQ(server.control("lie 0x20001 garbage"), "ok lie 0");
         EXPECT_EQ(server.control("lie 0x2000e length"), "ok lie 0");
         EXPECT_EQ(server.control("version seed 99999999"), "ok version 0");
         EXPECT_EQ(server.control("bump 0"), "ok bump 1");
         const uint8_t zero[4] = {};
         ask(0x10003, zero, sizeof(zero));
       }, "seed answer of", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lie);
    const std::string log_before = daily_log();
    const size_t prompts_before = c.prompt != nullptr ? prompts_of(c.prompt) : 0;
    ASSERT_EQ(server.control(std::string("lie ") + c.lie), "ok lie 0");
    c.trigger();
    const AccountState before = account_state(*frame_);  // the answer is read only while pumping
    const size_t seen = occurrences(log_before, c.log_line);
    ASSERT_TRUE(pump_until([&] { return occurrences(daily_log(), c.log_line) > seen; })) << daily_log();
    const std::string new_lines = daily_log().substr(log_before.size());
    if (c.prompt != nullptr) {
      EXPECT_NE(new_lines.find("refused: status 7"), std::string::npos) << new_lines;
      EXPECT_TRUE(pump_until([&] { return prompts_of(c.prompt) > prompts_before; }));
    } else {
      EXPECT_TRUE(new_lines.find("dropped") != std::string::npos || new_lines.find("refused") != std::string::npos)
          << new_lines;
    }
    EXPECT_EQ(account_state(*frame_), before);
    EXPECT_EQ(changed_files(files), std::vector<std::string>{});
  }

  // The true answers still come through: half of the order filled adds to the position (the
  // server's trade desk numbers its returns above the scripted day's: none of those can follow),
  // the cancel cancels the rest.
  const int32_t held = position_of(*frame_, "600000")->quantity;
  EXPECT_EQ(server.control("fill 5001 100 10.00"), "ok fill");
  ASSERT_TRUE(pump_until([&] { return position_of(*frame_, "600000")->quantity == held + 100; }));
  ASSERT_EQ(frame_->SendCancelOrder(*order_of(5001)), 1);
  ASSERT_TRUE(pump_until([&] { return order_of(5001)->status == 6; }));
  // The market whose code-list reload lied stays empty until the next heartbeat asks for it
  // again; then the daily bars of its instrument are stored.
  const uint8_t zero[4] = {};
  ask(0x10003, zero, sizeof(zero));
  ASSERT_TRUE(pump_until([&] {
    tagStockBaseIndex instrument{};
    return _dataQuote->GetIndexAnsi(0, "600000", instrument) == 1;
  }));
  const size_t daily_bytes = daily_file().size();
  ask_daily(0, 20231231);
  ASSERT_TRUE(pump_until([&] { return daily_file().size() > daily_bytes; })) << daily_log();
  // Answers the frame has no use for (the minute series, a command it does not know) are
  // released without a word: no refusal of theirs in the log.
  const std::string no_use(230, '\x01');
  for (uint32_t command : {0x20032u, 0x7777u}) {
    EXPECT_EQ(vexo::deliver_answer(hwnd_, command, no_use.data(), static_cast<uint32_t>(no_use.size()), nullptr),
              vexo::AnswerFate::posted);
  }
  vexo::testing::run_until_idle();
  EXPECT_EQ(daily_log().find("answer 0x20032"), std::string::npos) << daily_log();
  EXPECT_EQ(daily_log().find("answer 0x7777"), std::string::npos) << daily_log();
  // And input: a key resets the idle minutes.
  frame_->m_idleMinutes = 9;
  MSG key{hwnd_, WM_KEYDOWN, 'A', 0, 0, {}};
  frame_->PreTranslateMessage(&key);
  EXPECT_EQ(frame_->m_idleMinutes, 0);

  // The tray exit as the program's message loop runs it with the frame as its main window: the
  // window goes, the frame deletes itself and stops the link and the workers, and the loop ends
  // with the exit code 0.
  CWinApp app(u"vexoTrader");
  app.m_pMainWnd = frame_;
  frame_->OnTrayExit();
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(IsWindow(hwnd_));
  hwnd_ = nullptr;
  frame_ = nullptr;
  EXPECT_EQ(daily_log().find("main frame teardown"), std::string::npos) << daily_log();
}

}  // namespace
}  // namespace shell_test
