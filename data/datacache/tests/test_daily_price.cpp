// The daily price by trade date end to end: tools/simserver serves its generated weekday bars
// (packed as a fund's) for 0x20036, the link carries the request and the answers, a main window on the test thread hands
// the answers to quoteCallback, and GetQuoteByTradedate runs on a thread of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/datacache/tests/datacache_fixture.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/net_records.h"
#include "testing/support.h"

namespace {

using Clock = std::chrono::steady_clock;
using vexo::datacache::test::stock;

constexpr uint32_t kServerLastDate = 20240110;  // the server's bars run from 20231201 to this Wednesday

// tools/simserver on a free port with the demo account, driven through its standard input.
class SimServerProcess {
 public:
  SimServerProcess() {
    const std::string accounts = dir_.file("accounts.txt");
    vexo::testing::write_file(accounts, "test CC03E747A6AFBBCBF8BE7668ACFEBEE5 20991231\n");
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      const std::string program = vexo::testing::bin_dir() + "/simserver";
      const std::string last = std::to_string(kServerLastDate);
      execl(program.c_str(), program.c_str(), "--accounts", accounts.c_str(), "--history-from",
            "20231201", "--last-trade-date", last.c_str(), "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    const std::optional<std::string> first = read_line(5000);  // "... listening on 127.0.0.1:<port>"
    if (first && first->rfind(':') != std::string::npos) port_ = static_cast<uint16_t>(std::stoi(first->substr(first->rfind(':') + 1)));
  }
  ~SimServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  uint16_t port() const { return port_; }
  std::optional<std::string> control(const std::string& line) {
    const std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
    return read_line(5000);
  }

 private:
  std::optional<std::string> read_line(int timeout_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const std::size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return std::nullopt;
      char buf[256];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  vexo::testing::TempDir dir_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  uint16_t port_ = 0;
  std::string pending_;
};

// The main frame's part: answers addressed to no window go to quoteCallback.
LRESULT CALLBACK main_frame(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_VEXO_SOCKET_ANSWER) {
    _dataQuote->quoteCallback(static_cast<uint32_t>(w), reinterpret_cast<char*>(l));
    return 0;
  }
  if (message == WM_VEXO_STATUS_NOTICE) {
    void* text = reinterpret_cast<void*>(l);
    vexo_memory_release(text);
    return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

class DailyPrice : public vexo::datacache::test::PublishedStore {
 protected:
  void SetUp() override {
    PublishedStore::SetUp();
    set_home(home_.path());
    const tagStockBaseIndex sh[] = {stock(MARKET_SH, "510050", 1)};
    quote().SetStockCodeList(MARKET_SH, sh, 1, 10);
    // The trade calendar: the weekdays of December 2023 and January 2024.
    std::vector<int32_t> days;
    for (int32_t date : {20231201, 20240101}) {
      for (int32_t d = 0; d < 31; ++d) {
        const int32_t day = vexoQuoteData::getPreNaturalDay(date, -d);
        std::tm t{};
        t.tm_year = day / 10000 - 1900;
        t.tm_mon = day / 100 % 100 - 1;
        t.tm_mday = day % 100;
        t.tm_hour = 12;
        timegm(&t);
        if (t.tm_wday != 0 && t.tm_wday != 6 && day / 100 == date / 100) days.push_back(day);
      }
    }
    quote().AddTradeDate(MARKET_SH, static_cast<int32_t>(days.size()), days.data());
    quote().SetLastTradeDate(MARKET_SH, 20240131);

    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = main_frame;
      wc.lpszClassName = u"vexoDailyPriceMainFrame";
      return RegisterClassW(&wc);
    }();
    ASSERT_NE(atom, 0);
    window_ = CreateWindowExW(0, u"vexoDailyPriceMainFrame", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    vexoMainFrameSocketComm(window_);

    ASSERT_NE(server_.port(), 0);
    tagNetConnInfo info{};
    std::strcpy(info.server_host, "127.0.0.1");
    info.server_port = server_.port();
    ASSERT_EQ(socket_.connect_server(&info), 1);
    tagUserLogonRequest logon{};
    std::strcpy(logon.user_name, "test");
    std::strcpy(logon.password_digest, "CC03E747A6AFBBCBF8BE7668ACFEBEE5");
    std::strcpy(logon.client_id, "vexotrader");
    logon.logon_type = vexo::kLogonTypeTerminal;
    socket_.set_logon(logon);
    unsigned long command = cmd_userlogon;
    unsigned long length = 0;
    ASSERT_NE(socket_.send_command(command, &logon, sizeof logon, sizeof(tagUserLogonAnswer), length, nullptr), nullptr);
    ASSERT_EQ(vexoSocketInit(&socket_), 1);
  }
  void TearDown() override {
    vexoSocketExit();
    vexoMainFrameSocketComm(nullptr);
    DestroyWindow(window_);
    PublishedStore::TearDown();
  }

  // Runs the lookup on a thread of its own while this thread serves the main window.
  bool lookup(uint32_t date, int32_t& price, int64_t& elapsed_ms) {
    const auto start = Clock::now();
    tagStockBaseIndex unused{};
    auto result = std::async(std::launch::async, [&] {
      return quote().GetQuoteByTradedate(MARKET_SH, "510050", unused, date, price);
    });
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return result.get();
  }

  std::string daily_file() const { return home_.path() + "/data/SH510050/daily/SH510050.quote"; }

  std::vector<tagHistoryData> bars() const {
    const std::string bytes = vexo::testing::read_file(daily_file());
    std::vector<tagHistoryData> out(bytes.size() / sizeof(tagHistoryData));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(tagHistoryData));
    return out;
  }

  vexo::testing::TempDir home_;
  SimServerProcess server_;
  vexoSocket socket_;
  HWND window_ = nullptr;
};

// The weekdays from the server's first date to its last, counted by Python.
std::size_t server_days() {
  const auto r = vexo::testing::run_python(
      "import datetime as d\n"
      "a, b = d.date(2023, 12, 1), d.date(2024, 1, 10)\n"
      "print(sum(1 for i in range((b - a).days + 1) if (a + d.timedelta(i)).weekday() < 5))\n");
  return static_cast<std::size_t>(std::stoul(r.out));
}

TEST_F(DailyPrice, FillsTheFileThenAppendsOnlyNewBarsAndGivesUpAfterThreeSeconds) {
  int32_t price = -1;
  int64_t elapsed = 0;
  // Saturday 6 January: the price of Friday the 5th; the file is filled from nothing.
  ASSERT_TRUE(lookup(20240106, price, elapsed));
  std::vector<tagHistoryData> all = bars();
  ASSERT_EQ(all.size(), server_days());
  for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LT(+all[i - 1].date, +all[i].date);
  EXPECT_EQ(+all.back().date, kServerLastDate);
  const auto friday = std::find_if(all.begin(), all.end(), [](const tagHistoryData& b) { return b.date == 20240105u; });
  ASSERT_NE(friday, all.end());
  EXPECT_EQ(price, +friday->close);

  // Cut the file back to the 5th: a lookup for the 10th asks for what follows and appends only
  // the three new bars.
  const std::size_t kept = static_cast<std::size_t>(friday - all.begin()) + 1;
  ASSERT_EQ(truncate(daily_file().c_str(), static_cast<off_t>(kept * sizeof(tagHistoryData))), 0);
  ASSERT_TRUE(lookup(20240111, price, elapsed));
  const std::vector<tagHistoryData> again = bars();
  ASSERT_EQ(again.size(), all.size());
  EXPECT_EQ(std::memcmp(again.data(), all.data(), all.size() * sizeof(tagHistoryData)), 0);
  EXPECT_EQ(price, +all.back().close);

  // Bars the file already has need no request: Thursday the 4th gives Wednesday the 3rd.
  ASSERT_TRUE(lookup(20240104, price, elapsed));
  EXPECT_EQ(price, +friday[-2].close);
  EXPECT_EQ(+friday[-2].date, 20240103u);

  // The day after the last trade date: false at once, without a request.
  EXPECT_FALSE(lookup(20240201, price, elapsed));
  EXPECT_LT(elapsed, 1000);

  // A silent server: the lookup for a date beyond the file gives up after 3,000 ms.
  ASSERT_EQ(server_.control("silent").value_or(""), "ok silent 1");
  EXPECT_FALSE(lookup(20240118, price, elapsed));
  EXPECT_GE(elapsed, 2900);
  EXPECT_LT(elapsed, 6000);
  EXPECT_EQ(bars().size(), all.size());
}

}  // namespace
