// The market side of the main frame's answer handler: heartbeats with the settlement watch and
// the reload of changed markets, kick-out, the order-return subscription answer, series answers,
// pushes handed to the workers' queues, and the market-ready notice to the window tree.
#include "link/zipunit/zip_bars.h"
#include "platform/testing/waits.h"
#include "terminal/shell/tests/frame_fixture.h"
#include "terminal/shell/workers.h"
#include "testing/support.h"

namespace frame_test {
namespace {

// Every market starts with the stored version 2024010200, which is also what heartbeat() reports
// unless told otherwise, so a market counts as changed only when a test lists it in `bumped`.
class AnswerHandler : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    for (int32_t market = 0; market < kFrameMarkets; ++market) _dataQuote->SetLastMarketVersion(market, 2024010200);
  }
  // Builds a heartbeat of 264 bytes: market versions from 4, a second value per market from 124
  // and the settlement counter in the last four bytes, at 260. The version table has room for (124
  // - 4) / 4 = 30 markets.
  static std::string heartbeat(int32_t clearing, std::map<int, int32_t> bumped = {}) {
    Body body(264);
    body.put<uint32_t>(0, 7);
    for (int market = 0; market < kFrameMarkets; ++market) {
      const auto found = bumped.find(market);
      body.put<int32_t>(4 + 4 * market, found != bumped.end() ? found->second : 2024010200);
      body.put<uint32_t>(124 + 4 * market, 34200);
    }
    body.put<int32_t>(256, 1704159000).put<int32_t>(260, clearing);
    return body.bytes();
  }
  std::vector<uint32_t> commands() const {
    std::vector<uint32_t> out;
    for (const Sent& s : sent) out.push_back(s.command);
    return out;
  }
};

// The first heartbeat only records its counter, 5; an equal one changes nothing, and 6 is greater,
// so the link is stopped and the user asked to log in again.
TEST_F(AnswerHandler, GrownSettlementCounterStopsTheLinkAndPrompts) {
  deliver(kCmdActivePing, heartbeat(5));
  deliver(kCmdActivePing, heartbeat(5));
  EXPECT_TRUE(prompts.empty());
  EXPECT_TRUE(sent.empty());  // no market changed
  deliver(kCmdActivePing, heartbeat(6));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "后台收盘清算完毕,请重新登录！");
  EXPECT_EQ(elements.texts["btn_mainframe_status_bar_network_status"], "连接断开");
  EXPECT_EQ(elements.icons["btn_mainframe_status_bar_network_status"], "mainframe_status_bar_net_status_icon_error");
}

TEST_F(AnswerHandler, ShortHeartbeatIsDroppedWithoutTouchingTheWatch) {
  // One byte less than a full heartbeat. Had its counter 5 been kept, the 9 that follows would
  // count as growth and prompt; instead 9 becomes the first recorded value.
  deliver(kCmdActivePing, heartbeat(5).substr(0, 263));
  EXPECT_EQ(frame->m_firstClearingCheck, 1);
  deliver(kCmdActivePing, heartbeat(9));
  deliver(kCmdActivePing, heartbeat(9));
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(frame->m_clearingNumber, 9);
}

TEST_F(AnswerHandler, ChangedMarketsReloadOneAfterTheOther) {
  // Both markets differ from their stored versions, yet one heartbeat starts a single reload, here
  // that of market 0.
  deliver(kCmdActivePing, heartbeat(1, {{0, 2024010300}, {2, 2024010300}}));
  // Market 0 first, with its seeds and dividends; the whole market is unsubscribed.
  EXPECT_EQ(commands(), (std::vector<uint32_t>{kCmdCodeList, kCmdStockSeed, kCmdDividend}));
  EXPECT_EQ(sent[0].body, std::string("\0\0\0\0\0", 5));
  const auto items = tick_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(+items[0].operation, 3);
  EXPECT_EQ(+items[0].market, 0);
  // Its code list came (the answer stores the version and asks for the next heartbeat): market 2,
  // whose reload leaves the seeds alone.
  _dataQuote->SetLastMarketVersion(0, 2024010300);
  sent.clear();
  deliver(kCmdActivePing, heartbeat(1, {{0, 2024010300}, {2, 2024010300}}));
  EXPECT_EQ(commands(), (std::vector<uint32_t>{kCmdCodeList}));
  EXPECT_EQ(sent[0].body[0], 2);
  const auto texts = notices();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "[上证]初始化开始...");
  EXPECT_EQ(texts[1], "[中金]初始化开始...");
}

TEST_F(AnswerHandler, MarketsWithoutAShortNameShowTheirNumber) {
  deliver(kCmdActivePing, heartbeat(1, {{20, 2024010300}}));
  const auto texts = notices();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "[20]初始化开始...");
}

TEST_F(AnswerHandler, KickOutPromptsOnlyForMinusOne) {
  deliver(kCmdKickOut, Body(4).put<int32_t>(0, 0).bytes());
  EXPECT_TRUE(prompts.empty());
  deliver(kCmdKickOut, Body(4).put<int32_t>(0, -1).bytes());
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "您被服务器踢出,请稍后重新登录!可能原因:\r\n1. 后台收盘清算\r\n2. 系统数据更新\r\n3. 客户重置密码");
}

TEST_F(AnswerHandler, OrderReturnSubscriptionAnswer) {
  // Result at 0, subscribed and cancelled counts at 4 and 8, then keys of 26 bytes from 12. The
  // base 42 sits 13 bytes into the first key, 12 + 13 = 25.
  deliver(kCmdOrderReturnSubscribe, Body(12 + 26).put<int32_t>(0, 0).put<int32_t>(4, 1).put<int32_t>(8, 0).put<int32_t>(25, 42).bytes());
  EXPECT_EQ(frame->m_orderReturnBase, 42);
  deliver(kCmdOrderReturnSubscribe, Body(12).put<int32_t>(0, 3).bytes());
  // One key announced but none held: dropped, no notice of success.
  deliver(kCmdOrderReturnSubscribe, Body(12).put<int32_t>(0, 0).put<int32_t>(4, 1).bytes());
  EXPECT_EQ(frame->m_orderReturnBase, 42);
  const auto texts = notices();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "委托回报订阅成功，订阅数量:[1]，取消数量:[0]");
  EXPECT_EQ(texts[1], "委托回报订阅失败！");
}

TEST_F(AnswerHandler, SeriesAnswerReachesRequestersOnlyWhenItContinuesTheSnapshot) {
  tagMARKETDATABase snapshot{};
  // With ten ticks stored, only an answer with serial 11 continues the series.
  snapshot.tick_count = 10;
  snapshot.last = 1234;
  _dataQuote->SetMarketSnapShotByIndex(0, 0, snapshot);
  RecordingWindow chart, stranger;
  // Only this window is noted as a requester. The answers name both windows, so a bare handle in
  // the body is not enough to be sent the block.
  vexo::note_requester(chart.hwnd());
  const auto answer = [&](int32_t serial, int32_t windows, int32_t trailing, size_t extra) {
    Body body(722 + extra);
    // The handle list starts at 24 and has 50 places of four bytes; the snapshot slot follows at
    // 24 + 50 * 4 = 224, so 60 windows would run into it. The trailing length at 718 describes the
    // bytes from 722 on.
    body.text(1, "600000").put<int32_t>(16, serial).put<int32_t>(20, windows).put<int32_t>(718, trailing);
    body.put<uint32_t>(24, chart.value()).put<uint32_t>(28, stranger.value());
    return body.bytes();
  };
  deliver(kCmdMarketSerial, answer(10, 2, 0, 0));   // one behind: dropped
  deliver(kCmdMarketSerial, answer(11, 60, 0, 0));  // 60 windows: dropped
  deliver(kCmdMarketSerial, answer(11, 2, 50, 10)); // trailing data past the body: dropped
  // Runs the posted messages first; without this the empty list would prove nothing.
  vexo::testing::run_until_idle();
  EXPECT_TRUE(chart.seen(WM_VEXO_SOCKET_ANSWER).empty());
  deliver(kCmdMarketSerial, answer(11, 2, 8, 8));
  vexo::testing::run_until_idle();
  const auto got = chart.seen(WM_VEXO_SOCKET_ANSWER);
  ASSERT_EQ(got.size(), 1u);
  void* block = reinterpret_cast<void*>(got[0].l);
  EXPECT_EQ(vexoSocketAnswerLength(block), 730);
  tagMARKETDATABase forwarded{};
  std::memcpy(&forwarded, static_cast<char*>(block) + 224, sizeof(forwarded));
  EXPECT_EQ(+forwarded.last, 1234);  // the stored snapshot goes in the slot
  // The window that receives the block owns it and releases it after its last read.
  vexoSocketAnswerRelease(block);
  EXPECT_TRUE(stranger.seen(WM_VEXO_SOCKET_ANSWER).empty());  // never a requester
}

TEST_F(AnswerHandler, PushesGoToTheWorkersQueues) {
  deliver(kCmdPublishMarket, std::string(8, '\0'));
  deliver(kCmdPublishMinute, std::string(8, '\0'));
  deliver(kCmdOrderReturnPush, std::string(8, '\0'));
  EXPECT_EQ(frame->workers().Waiting(WorkerSet::kTickQueue), 1u);
  EXPECT_EQ(frame->workers().Waiting(WorkerSet::kMinuteQueue), 1u);
  EXPECT_EQ(frame->workers().Waiting(WorkerSet::kOrderReturnQueue), 1u);
}

TEST_F(AnswerHandler, MarketReadyReachesTheWindowTreeDepthFirstAfter500ms) {
  vexo::testing::ScopedVirtualClock clock;
  RecordingWindow child(hwnd);
  RecordingWindow grandchild(child.hwnd());
  // The recorder is shared by all recording windows, hence cleared and told which message to log
  // before the timer starts.
  RecordingWindow::order().clear();
  RecordingWindow::ordered_message() = WM_VEXO_MARKET_READY;
  // The timer id carries the market: base + 2 reaches the windows as wParam 2.
  frame->SetTimer(kMarketReadyTimerBase + 2, 500);
  vexo::testing::advance_and_run(clock.clock(), 499);
  EXPECT_TRUE(RecordingWindow::order().empty());
  vexo::testing::advance_and_run(clock.clock(), 1);
  EXPECT_EQ(RecordingWindow::order(), (std::vector<HWND>{grandchild.hwnd(), child.hwnd()}));
  ASSERT_EQ(child.seen(WM_VEXO_MARKET_READY).size(), 1u);
  EXPECT_EQ(child.seen(WM_VEXO_MARKET_READY)[0].w, 2u);
  vexo::testing::advance_and_run(clock.clock(), 1000);
  EXPECT_EQ(RecordingWindow::order().size(), 2u);  // one-shot
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

// Daily bars for no window join the instrument's file only after its last date, so an answer
// that repeats days never doubles them.
TEST_F(AnswerHandler, DailyBarsForNoWindowAppendOnlyAfterTheFilesLastDate) {
  vexo::testing::TempDir home;
  WCHAR saved[MAX_PATH];
  std::memcpy(saved, __main_home__, sizeof(saved));
  // The frame builds its data paths from this global, so it points at the temporary folder during
  // the test. The slash is needed because names are appended directly.
  lstrcpynW(__main_home__, vexo::utf8_to_u16(home.path() + "/").value().c_str(), MAX_PATH);
  const auto answer = [](std::vector<uint32_t> dates) {
    std::vector<tagHistoryData> bars(dates.size());
    for (size_t i = 0; i < dates.size(); ++i) {
      bars[i].date = dates[i];
      bars[i].close = 1000 + static_cast<int32_t>(i);
    }
    // Room for the largest packed form, then cut to the length zip_hisdata returns; the answer has
    // to state that length at 32, ahead of the bytes.
    std::string packed(dates.size() * ZIP_HISDATA_RECORD_MAX, '\0');
    packed.resize(static_cast<size_t>(zip_hisdata(0, bars.data(), static_cast<int>(bars.size()), packed.data())));
    Body body(36);
    body.put<int32_t>(0, 0).text(4, "600000").put<int32_t>(28, static_cast<int32_t>(dates.size()));
    body.put<int32_t>(32, static_cast<int32_t>(packed.size()));
    return body.bytes() + packed;
  };
  deliver(kCmdHistoryData, answer({20240102, 20240103}));
  // 20240103 comes a second time and is skipped since the file already ends there; only 20240104
  // is added, giving three records, not four.
  deliver(kCmdHistoryData, answer({20240103, 20240104}));
  const std::string file = vexo::testing::read_file(home.path() + "/data/SH600000/daily/SH600000.quote");
  // Put back before the first ASSERT, which on failure would leave the test at once and hand the
  // temporary path to later tests.
  std::memcpy(__main_home__, saved, sizeof(saved));
  ASSERT_EQ(file.size(), 3 * sizeof(tagHistoryData));
  std::vector<uint32_t> dates;
  for (size_t at = 0; at < file.size(); at += sizeof(tagHistoryData)) {
    uint32_t date = 0;
    std::memcpy(&date, file.data() + at, 4);
    dates.push_back(date);
  }
  EXPECT_EQ(dates, (std::vector<uint32_t>{20240102, 20240103, 20240104}));
}

// A change that would take shares from a position the frame does not hold is reported and
// appends nothing.
TEST_F(AnswerHandler, NegativeChangeOfAPositionNotHeldIsReportedAndNotAppended) {
  tagPositionRecord change{};
  change.market = 0;
  vexo::set_text_field(change.code, "600036");
  change.quantity = -100;
  frame->m_positionChanges["0_600036"] = change;
  // No position of 600036 exists to take the 100 shares from, so the change ends in a single
  // prompt.
  frame->ApplyPositionChanges();
  EXPECT_TRUE(frame->m_positions.empty());
  EXPECT_EQ(prompts, (std::vector<std::string>{"调仓出错"}));
}

}  // namespace
}  // namespace frame_test
