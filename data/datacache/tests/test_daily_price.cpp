// The daily price by trade date end to end: tools/simserver serves its generated weekday bars
// (packed as a fund's) for 0x20036, the link carries the request and the answers, a main window on the test thread hands
// the answers to quoteCallback, and GetQuoteByTradedate runs on a thread of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/tests/datacache_fixture.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/kernel/wait_probe.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/testing/waits.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/net_records.h"
#include "testing/simserver_child.h"
#include "testing/support.h"

namespace {

using vexo::datacache::test::stock;

constexpr uint32_t kServerLastDate = 20240110;  // the server's bars run from 20231201 to this Wednesday

// The main frame's part: answers addressed to no window go to quoteCallback.
LRESULT CALLBACK main_frame(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_VEXO_SOCKET_ANSWER) {
    _dataQuote->quoteCallback(static_cast<uint32_t>(w), reinterpret_cast<char*>(l));
    return 0;
  }
  if (message == WM_VEXO_STATUS_NOTICE) {
    // The text belongs to the link; nothing to release.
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
    ASSERT_TRUE(linktest::start_demo_link(socket_, server_.port()));
  }
  void TearDown() override {
    vexoSocketExit();
    // The request queue outlives the link: a request a silent server left unsent would go out
    // on the next test's link and take the answer lie meant for that test's own request.
    while (vexo::RequestNode* node = vexo::request_pop_front()) vexo::release_request(node);
    vexoMainFrameSocketComm(nullptr);
    DestroyWindow(window_);
    PublishedStore::TearDown();
  }

  // Runs the lookup on a thread of its own while this thread serves the main window.
  bool lookup(uint32_t date, int32_t& price) {
    tagStockBaseIndex unused{};
    auto result = std::async(std::launch::async, [&] {
      return quote().GetQuoteByTradedate(MARKET_SH, "510050", unused, date, price);
    });
    EXPECT_TRUE(vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    return result.get();
  }

  // A lookup on a thread of its own that the test watches on a virtual clock.
  struct Lookup {
    std::atomic<DWORD> thread_id{0};
    std::atomic<int> result{-1};  // -1 while it runs, then 0 or 1
    std::thread thread;
    ~Lookup() {
      if (thread.joinable()) thread.join();
    }
  };
  void start_lookup(Lookup& l, uint32_t date) {
    l.thread = std::thread([this, &l, date] {
      l.thread_id = GetCurrentThreadId();
      tagStockBaseIndex unused{};
      int32_t price = 0;
      l.result = quote().GetQuoteByTradedate(MARKET_SH, "510050", unused, date, price) ? 1 : 0;
    });
  }
  // Waits until the lookup has ended or waits for an answer (a timed wait); true when it ended.
  static bool ends_without_waiting(Lookup& l) {
    EXPECT_TRUE(vexo::testing::wait_until([&] {
      return l.result.load() != -1 ||
             (l.thread_id.load() != 0 && vexo::thread_wait(l.thread_id) == vexo::ThreadWait::timed);
    }));
    return l.result.load() != -1;
  }

  std::string daily_file() const { return home_.path() + "/data/SH510050/daily/SH510050.quote"; }

  std::vector<tagHistoryData> bars() const {
    const std::string bytes = vexo::testing::read_file(daily_file());
    std::vector<tagHistoryData> out(bytes.size() / sizeof(tagHistoryData));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(tagHistoryData));
    return out;
  }

  vexo::testing::TempDir home_;
  vexo::testing::SimServerChild server_{
      {"--history-from", "20231201", "--last-trade-date", std::to_string(kServerLastDate)}};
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
  // Saturday 6 January: the price of Friday the 5th; the file is filled from nothing.
  ASSERT_TRUE(lookup(20240106, price));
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
  ASSERT_TRUE(lookup(20240111, price));
  const std::vector<tagHistoryData> again = bars();
  ASSERT_EQ(again.size(), all.size());
  EXPECT_EQ(std::memcmp(again.data(), all.data(), all.size() * sizeof(tagHistoryData)), 0);
  EXPECT_EQ(price, +all.back().close);

  // Bars the file already has need no request: Thursday the 4th gives Wednesday the 3rd.
  ASSERT_TRUE(lookup(20240104, price));
  EXPECT_EQ(price, +friday[-2].close);
  EXPECT_EQ(+friday[-2].date, 20240103u);

  // From here the server is silent and the lookups wait on a virtual clock that moves only when
  // the test moves it: a lookup that asked the server would stay in its wait.
  ASSERT_EQ(server_.control("silent"), "ok silent 1");
  vexo::testing::ScopedVirtualClock clock;

  // The day after the last trade date: false at once, without a request.
  {
    Lookup after_last;
    start_lookup(after_last, 20240201);
    EXPECT_TRUE(ends_without_waiting(after_last)) << "it waits for an answer";
    if (after_last.result.load() == -1) clock.advance(3000);
    after_last.thread.join();
    EXPECT_EQ(after_last.result.load(), 0);
  }

  // A date beyond the file: the lookup asks and gives up after exactly 3,000 ms.
  Lookup beyond;
  start_lookup(beyond, 20240118);
  ASSERT_FALSE(ends_without_waiting(beyond));
  clock.advance(2999);
  EXPECT_EQ(vexo::thread_wait(beyond.thread_id), vexo::ThreadWait::timed) << "2,999 ms are not the time-out";
  clock.advance(1);
  beyond.thread.join();
  EXPECT_EQ(beyond.result.load(), 0);
  EXPECT_EQ(bars().size(), all.size());
}

// An answer whose packed bars claim more bytes than it holds stores nothing and says so in the
// log; the lookup still ends at once (the answer was the last), without a price.
TEST_F(DailyPrice, AnAnswerClaimingMorePackedBytesThanItHoldsIsLoggedAndStoresNothing) {
  set_logdir(vexo::utf8_to_u16(home_.path()).value().c_str(), nullptr);
  ASSERT_EQ(server_.control("lie 0x20036 cut"), "ok lie 0");
  int32_t price = -1;
  EXPECT_FALSE(lookup(20240106, price));
  EXPECT_TRUE(bars().empty());
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(home_.file("log"))) {
    log += vexo::testing::read_file(entry.path().string());
  }
  const std::u16string line = u"the daily bars of 510050 claim";
  EXPECT_NE(log.find(std::string(reinterpret_cast<const char*>(line.data()), line.size() * 2)), std::string::npos)
      << "no log line of the short answer";
}

}  // namespace
