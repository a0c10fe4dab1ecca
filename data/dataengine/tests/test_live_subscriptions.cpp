// Live subscriptions and today's replies of the data processor: codes are subscribed and
// unsubscribed on the link's queues as the clock moves through a trading day, ended requests
// leave with their end marker, the history phase's wait ends with the first answer of each
// awaited code, reply parts are joined and stored, and a live daily answer becomes the last
// trade date's bar.
#include <atomic>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "base/mathbase/market_session.h"
#include "data/dataengine/bar_readers.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/tests/data_processor_fixture.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/live_support.h"
#include "data/dataengine/tests/request_support.h"
#include "data/dataengine/tests/test_window.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/window/messagebox.h"
#include "shared/command_codes.h"
#include "shared/messages.h"

namespace vexo::dataengine::test {
namespace {

using processor_test::FeedProcessor;
using processor_test::Recorder;

class LiveSubscriptionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    window_ = make_test_window(u"VexoSubscriptionTestWindow", processor_test::notice_proc);
    ASSERT_NE(window_, nullptr);
    processor_ = std::make_unique<FeedProcessor>();
    processor_->InitDataProcessor(&recorder_, window_);
    processor_->SetCallbackFcn(&Recorder::Callback);
    drain_tick_queue();
    drain_minute_queue();
    for (int32_t market : {0, 1, 6}) set_market_time(market, 0, 0);
  }
  void TearDown() override {
    processor_->InitDataProcessor(nullptr, nullptr);
    EXPECT_EQ(processor_->kel_memory_statics(), 0);
    processor_.reset();
    drain_tick_queue();
    drain_minute_queue();
    for (int32_t market : {0, 1, 6}) set_market_time(market, 0, 0);
    DestroyWindow(window_);
    EngineTest::TearDown();
  }
  void add(const char* name, int32_t frequency, const char* codes, int32_t begin, int32_t end,
           int32_t begin_time = 0, int32_t end_time = 0) {
    tagCPlusSubscribeQuote r = processor_test::request(name, frequency, codes, begin, end);
    r.nBeginTime = begin_time;
    r.nEndTime = end_time;
    ASSERT_EQ(processor_->AddRequestQuote(&r), 1);
  }
  // A link answer block holding `body`, as the window receives it.
  intptr_t answer(uint32_t command, const std::string& body) {
    vexo::note_requester(window_);
    EXPECT_EQ(vexo::deliver_answer(nullptr, command, body.data(), static_cast<uint32_t>(body.size()),
                                   window_),
              vexo::AnswerFate::posted);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, window_, WM_VEXO_SOCKET_ANSWER, WM_VEXO_SOCKET_ANSWER, PM_REMOVE));
    return static_cast<intptr_t>(msg.lParam);
  }

  HWND window_ = nullptr;
  Recorder recorder_;
  std::unique_ptr<FeedProcessor> processor_;
};

// A trading day of SH and SZ on a virtual clock, minute by minute from 09:00 to 15:10; the
// terminal's trading time follows the server time from 09:15 and stays at 15:00 after the close.
// Each step the request thread's live pass runs; every item it puts on the link's queues is
// noted with its minute.
TEST_F(LiveSubscriptionTest, CodesAreSubscribedWhileTheirWindowIsOpen) {
  add("ticks", 0, "SH600000", kLastTradeDate, 0, 100100, 113000);
  add("minutes", 1, "SZ000001", kLastTradeDate, 0);
  add("past", 0, "SH600001", 20240102, 20240104);
  ASSERT_EQ(processor_->FindSubscribeForWork(), 1);
  EXPECT_EQ(processor_->Groups(), 2u) << "the request that ended before today has no group";

  VirtualClock clock(1000, 1704416400000);  // 2024-01-05 09:00:00 in Asia/Shanghai
  set_clock(&clock);
  std::vector<std::string> events;
  bool first = true;
  for (int step = 0; step <= 370; ++step) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int32_t hhmmss = now.wHour * 10000 + now.wMinute * 100 + now.wSecond;
    const int32_t trade = hhmmss < 91500 ? 0 : std::min(hhmmss, 150000);
    set_market_time(0, hhmmss, trade);
    set_market_time(1, hhmmss, trade);
    ASSERT_EQ(processor_->Subscribe(first ? 1 : 0), 1);
    first = false;
    char minute[16];
    std::snprintf(minute, sizeof minute, "%02d%02d", now.wHour, now.wMinute);
    for (const auto& [kind, items] : {std::pair{"tick", drain_tick_queue()},
                                      std::pair{"minute", drain_minute_queue()}}) {
      for (const tagSubscribeItem& item : items) {
        events.push_back(std::string(minute) + " " + kind + " " + std::to_string(+item.operation) +
                         " " + std::to_string(+item.market) + " " + std::string(text_field(item.code)));
        EXPECT_EQ(+item.hwnd, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window_)));
        EXPECT_EQ(+item.whole, 1);
      }
    }
    clock.advance(60000);
  }
  set_clock(nullptr);
  // SZ000001 opens three minutes before 09:30 and closes once 15:03 has passed (the market then
  // counts as closed); SH600000's window 10:01-11:30 opens at 09:58:00, three minutes before its
  // begin in seconds, and closes after 11:33.
  EXPECT_EQ(events, (std::vector<std::string>{"0927 minute 1 1 000001", "0958 tick 1 0 600000",
                                              "1134 tick 0 0 600000", "1504 minute 0 1 000001"}));
  EXPECT_TRUE(processor_->CancelSubQuoteItem());
  EXPECT_EQ(drain_tick_queue().size(), 1u) << "cancelling removes every item of every group";
  EXPECT_EQ(drain_minute_queue().size(), 1u);
}

// A request that ends on the last trade date stays subscribed through the day; once the market
// moves to its next trade date the group goes and the request receives its end marker.
TEST_F(LiveSubscriptionTest, AnEndedRequestLeavesWithItsEndMarker) {
  add("today", 0, "SH600000", kLastTradeDate, kLastTradeDate);
  set_market_time(0, 100000, 100000);
  ASSERT_EQ(processor_->FindSubscribeForWork(), 1);
  ASSERT_EQ(processor_->Subscribe(1), 1);
  EXPECT_EQ(drain_tick_queue().size(), 1u);
  EXPECT_EQ(processor_->Groups(), 1u);
  EXPECT_EQ(processor_->QueueSize(), 0u);

  set_market_time(0, 90000, 0);  // the next morning, before the open: the window closes
  quote_->SetLastTradeDate(0, 20240108);
  ASSERT_EQ(processor_->Subscribe(0), 1);
  const auto items = drain_tick_queue();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(+items[0].operation, 0);
  ASSERT_EQ(processor_->Subscribe(0), 1);
  EXPECT_EQ(processor_->Groups(), 0u);
  EXPECT_EQ(processor_->QueueSize(), 1u) << "one end marker";
}

// The history phase waits for the first answer of each code it subscribed; answers to later
// changes (a code it was not waiting for) leave the count alone instead of driving it below 0.
TEST_F(LiveSubscriptionTest, TheWaitEndsWithTheFirstAnswerOfEachAwaitedCode) {
  add("ticks", 0, "SH600000", kLastTradeDate, 0);
  add("minutes", 1, "SZ000001", kLastTradeDate, 0);
  set_market_time(0, 100000, 100000);
  set_market_time(1, 100000, 100000);
  ASSERT_EQ(processor_->FindSubscribeForWork(), 1);
  ASSERT_EQ(processor_->Subscribe(1), 1);
  EXPECT_EQ(processor_->Pending(), 2);

  tagMARKETDATABase tick{};
  tick.day_kind = 2;
  tick.trade_date = kLastTradeDate;
  tick.time = himmss_to_timestamp(100000) * 10;
  const auto tick_slot = [&](uint32_t position) {
    return static_cast<intptr_t>(quote_->cacheMktSnapshot(tagItemIndex::make(0, false, 0, false, 0, position), tick));
  };
  tagMinuteDataBase bar{};
  bar.day_kind = 2;
  bar.trade_date = kLastTradeDate;
  bar.time = himmss_to_timestamp(100000) * 10;
  const intptr_t minute_slot =
      static_cast<intptr_t>(quote_->cacheMinSnapshot(tagItemIndex::make(1, false, 0, false, 1, 0), bar));

  EXPECT_EQ(processor_->RecvRequestQuote(cmd_marketsubscribe, tick_slot(1)), 1);
  EXPECT_EQ(processor_->Pending(), 2) << "SH600001 was not awaited";
  EXPECT_EQ(processor_->RecvRequestQuote(cmd_marketsubscribe, tick_slot(0)), 1);
  EXPECT_EQ(processor_->RecvRequestQuote(cmd_marketsubscribe, tick_slot(0)), 1);
  EXPECT_EQ(processor_->Pending(), 1);
  EXPECT_EQ(WaitForSingleObject(processor_->SubscribeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(processor_->RecvRequestQuote(cmd_minutesubscribe, minute_slot), 1);
  EXPECT_EQ(processor_->Pending(), 0);
  EXPECT_EQ(WaitForSingleObject(processor_->SubscribeEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(processor_->RecvRequestQuote(cmd_minutesubscribe, minute_slot), 1);
  EXPECT_EQ(processor_->Pending(), 0);
  EXPECT_EQ(WaitForSingleObject(processor_->SubscribeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  processor_->CancelSubQuoteItem();
}

// A reply of today's ticks in three parts is stored once, with the data of all three parts in
// order from the first part's sequence number; a part whose length runs past its answer drops
// the reply and ends the wait.
TEST_F(LiveSubscriptionTest, ReplyPartsAreJoinedAndStoredOnce) {
  std::vector<tagMARKETDATABase> ticks;
  for (int i = 0; i < 6; ++i) {
    ticks.push_back(stock_tick(himmss_to_timestamp(93000 + i * 3) * 10, 1000 + i, 100 * (i + 1)));
  }
  tagMARKETDATABase before{};
  const std::string items = tick_items(ticks, before);
  // Cut between whole items: each tick's item is whole in one part.
  std::vector<std::string> parts;
  {
    tagMARKETDATABase prev{};
    for (size_t i = 0; i < ticks.size(); i += 2) {
      std::string part = tick_items({ticks[i], ticks[i + 1]}, prev);
      prev = ticks[i + 1];
      parts.push_back(part);
    }
  }
  ASSERT_EQ(parts[0] + parts[1] + parts[2], items);
  const auto part_body = [](const std::string& data, uint32_t first, bool more) {
    tagAnsMarketData h{};
    set_text_field(h.code, "600000");
    h.date = kLastTradeDate;
    h.first_sequence = first;
    h.more = more ? 1 : 0;
    h.length = static_cast<uint32_t>(data.size());
    return record_bytes(h) + data;
  };
  ASSERT_EQ(processor_->RecvRequestQuote(cmd_marketdata_processor, answer(cmd_marketdata_processor, part_body(parts[0], 1, true))), 1);
  ASSERT_EQ(processor_->RecvRequestQuote(cmd_marketdata_processor, answer(cmd_marketdata_processor, part_body(parts[1], 3, true))), 1);
  EXPECT_EQ(WaitForSingleObject(processor_->ReplyEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(processor_->ReadyReplies(), 0u);
  ASSERT_EQ(processor_->RecvRequestQuote(cmd_marketdata_processor, answer(cmd_marketdata_processor, part_body(parts[2], 5, false))), 1);
  EXPECT_EQ(WaitForSingleObject(processor_->ReplyEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_EQ(processor_->ReadyReplies(), 1u);
  const std::string path = u16_to_utf8(today_file_path(BAR_TICK, u"SH600000").value()).value();
  EXPECT_EQ(bytes(path.substr(home().size())), "") << "nothing is written on the consumer's thread";

  processor_->StoreReady();
  const auto lines = python_records(path, 492, "i@1");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::to_string(himmss_to_timestamp(93000) * 10));
  EXPECT_EQ(lines[5], std::to_string(himmss_to_timestamp(93015) * 10));

  const int records = vexo::answer_records();
  // A lying length ends the reply: the first part is dropped with it, the wait ends.
  std::string lying = part_body(parts[0], 1, true);
  ASSERT_EQ(processor_->RecvRequestQuote(cmd_marketdata_processor, answer(cmd_marketdata_processor, lying)), 1);
  std::string bad = part_body(parts[1], 3, false);
  bad.resize(bad.size() - 2);
  ASSERT_EQ(processor_->RecvRequestQuote(cmd_marketdata_processor, answer(cmd_marketdata_processor, bad)), 1);
  EXPECT_EQ(WaitForSingleObject(processor_->ReplyEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(processor_->ReadyReplies(), 0u);
  EXPECT_EQ(vexo::answer_records(), records) << "every answer block was given back";
}

// A live daily answer in two parts: the first returns 1 and delivers nothing; the second stores
// the bars and gives the last trade date's bar, once for each daily request listing the code.
TEST_F(LiveSubscriptionTest, ALiveDailyAnswerGivesTheLastTradeDatesBar) {
  add("D1", 100, "SH600000", 20240102, 0);
  add("D2", 100, "SH600001,SH600000", 20240102, 0);
  const auto daily = [](int32_t date, int32_t close) {
    tagHistoryData d{};
    d.date = static_cast<uint32_t>(date);
    d.open = d.high = d.low = d.close = close;
    d.volume = 10;
    return d;
  };
  const auto part_body = [](const std::vector<tagHistoryData>& bars, int32_t begin, bool more) {
    const std::string data = daily_items(bars);
    tagAnsHistorydata h{};
    h.market = 0;
    set_text_field(h.code, "600000");
    h.begin_date = begin;
    h.end_date = kLastTradeDate;
    h.more = more ? 1 : 0;
    h.count = static_cast<int32_t>(bars.size());
    h.length = static_cast<uint32_t>(data.size());
    return record_bytes(h) + data;
  };
  tagAnsCPlusSubQuoteDaily out{};
  EXPECT_EQ(processor_->AnalyzeQuoteData(cmd_historydata_processor,
                                         answer(cmd_historydata_processor, part_body({daily(20240104, 4)}, 20240104, true)),
                                         &out),
            1);
  EXPECT_EQ(out.nDate, 0) << "nothing delivered before the last part";
  EXPECT_EQ(processor_->AnalyzeQuoteData(cmd_historydata_processor,
                                         answer(cmd_historydata_processor, part_body({daily(20240105, 5)}, 0, false)),
                                         &out),
            1);
  EXPECT_EQ(+out.nDate, kLastTradeDate);
  EXPECT_STREQ(out.szName, "D1");
  const std::string path = u16_to_utf8(daily_file_path(u"SH600000").value()).value();
  EXPECT_EQ(python_records(path, 122, "I@0"), (std::vector<std::string>{"20240104", "20240105"}));

  // Queued: one live element for each request that lists the code.
  processor_->EnterLivePhase();
  const intptr_t first = answer(cmd_historydata_processor, part_body({daily(20240105, 6)}, 20240105, false));
  EXPECT_EQ(processor_->AnalyzeQuoteData(cmd_historydata_processor, first, nullptr), 1);
  EXPECT_EQ(processor_->QueueSize(), 0u) << "stored by the request thread first";
  processor_->StoreReady();
  EXPECT_EQ(processor_->QueueSize(), 2u);
}

// A daily request that reaches today asks for the last trade date's bar three minutes after its
// market closed, and again every three minutes until the file holds it; a daily request whose
// end date falls behind its market's last trade date gets its end marker and goes.
TEST_F(LiveSubscriptionTest, DailyBarsAreFetchedAfterTheClose) {
  RecordingSender sender;
  add("daily", 100, "SH600000", 20240102, 0);
  add("ended", 100, "SZ000001", 20240102, kLastTradeDate);
  set_market_time(0, 100000, 100000);
  set_market_time(1, 100000, 100000);
  ASSERT_EQ(processor_->FindSubscribeForWork(), 1);
  EXPECT_EQ(processor_->QueueSize(), 0u);

  struct Step {
    int32_t server, trade;
    size_t requests;
    const char* why;
  };
  const Step steps[] = {
      {143000, 143000, 0, "trading"},
      {150100, 150000, 0, "closed, within the margin"},
      {150301, 150000, 1, "three minutes after the close"},
      {150400, 150000, 0, "asked a minute ago"},
      {150602, 150000, 1, "three more minutes without the bar"},
  };
  for (const Step& step : steps) {
    set_market_time(0, step.server, step.trade);
    processor_->SubscribeHistoryData();
    const std::vector<SentRequest> sent = RecordingSender::take();
    EXPECT_EQ(sent.size(), step.requests) << step.why;
    for (const SentRequest& r : sent) EXPECT_EQ(r.command, static_cast<unsigned long>(cmd_historydata_processor));
  }
  // The market of the ended request moved past its end date: its end marker, once.
  EXPECT_EQ(processor_->QueueSize(), 0u);
  quote_->SetLastTradeDate(1, 20240108);
  processor_->SubscribeHistoryData();
  processor_->SubscribeHistoryData();
  EXPECT_EQ(processor_->QueueSize(), 1u);

  // Once the file holds the last trade date nothing more is asked.
  tagHistoryData bar{};
  bar.date = kLastTradeDate;
  put("data/SH600000/daily/SH600000.quote", as_bytes(std::vector<tagHistoryData>{bar}));
  set_market_time(0, 151000, 150000);
  processor_->SubscribeHistoryData();
  set_market_time(0, 152000, 150000);
  processor_->SubscribeHistoryData();
  EXPECT_TRUE(RecordingSender::take().empty());
  processor_->CancelSubQuoteItem();
}

// A today request that gets no reply within its time goes on after a message box, shown from the
// request thread through the platform's MessageBoxW.
TEST_F(LiveSubscriptionTest, ATodayRequestWithoutReplyTimesOutWithAMessage) {
  RecordingSender sender;
  std::atomic<int> boxes{0};
  std::u16string text;
  vexo::set_message_box_hook([&](HWND, const std::u16string& t, const std::u16string&, UINT) {
    text = t;
    boxes.fetch_add(1);
    return IDOK;
  });
  {
    vexo::testing::ScopedVirtualClock clock;
    std::atomic<int32_t> result{-2};
    std::atomic<DWORD> requester{0};
    std::thread request([&] {
      requester = GetCurrentThreadId();
      result = processor_->RequestTodayData("SH600000", 0);
    });
    // The request goes out, then the thread waits for the reply: the box comes at exactly the
    // end of its wait.
    ASSERT_TRUE(vexo::testing::wait_until([] { return !RecordingSender::take().empty(); }));
    ASSERT_TRUE(vexo::testing::wait_until([&] { return requester.load() != 0; }));
    const bool waiting = vexo::testing::wait_until_waiting(requester, true);
    EXPECT_TRUE(waiting) << "no timed wait for the reply";
    if (waiting) {
      clock.advance(vexoDataProcessor::kReplyWaitMs - 1);
      EXPECT_EQ(vexo::thread_wait(requester), vexo::ThreadWait::timed) << "the wait ended early";
      EXPECT_EQ(boxes.load(), 0);
      clock.advance(1);
    } else {
      SetEvent(processor_->ReplyEvent());  // never hang
    }
    request.join();
    EXPECT_EQ(result.load(), 1);
  }
  vexo::set_message_box_hook({});
  EXPECT_EQ(boxes.load(), 1);
  EXPECT_EQ(text, u"请求今天数据等待超时！");
  EXPECT_EQ(processor_->RequestTodayData("SH999999", 0), -1) << "an unknown name asks nothing";
}

// With the notify switch on, every answer is left to the consumer once everything is published.
TEST_F(LiveSubscriptionTest, AllPublishedAnswersAreLeftToTheConsumer) {
  processor_->SetNotifyForReqOver(1);
  const uint32_t commands[] = {cmd_historydata_processor, cmd_minutedata_processor, cmd_marketdata_processor,
                               cmd_marketsubscribe, cmd_publishmarket, cmd_minutesubscribe, cmd_publishminute};
  for (uint32_t command : commands) EXPECT_EQ(processor_->RecvRequestQuote(command, 0), 1) << command;
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  processor_->EnterLivePhase();
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    MSG msg;
    return PeekMessageW(&msg, window_, WM_VEXO_PUBLISH_DONE, WM_VEXO_PUBLISH_DONE, PM_REMOVE) != FALSE;
  })) << "everything published, yet no notice";
  for (uint32_t command : commands) EXPECT_EQ(processor_->RecvRequestQuote(command, 0), -1) << command;
  processor_->StopDataProcessor();
}

}  // namespace
}  // namespace vexo::dataengine::test
