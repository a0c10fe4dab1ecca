// The eight worker threads end to end: a pushed answer goes from the frame's handler through the
// applier, the cache and the pump to the subscribing window; an order return reaches the frame
// through the cache writer and the order-return pump; every thread stops within its wait.
// Threads run on the real clock; the test waits for the condition it means.
#include <mutex>

#include "link/zipunit/zip_snapshot.h"
#include "terminal/shell/tests/frame_fixture.h"
#include "terminal/shell/workers.h"
#include "testing/wait_until.h"

namespace frame_test {
namespace {

class Workers : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    vexo::shell::PumpIo io = vexo::shell::default_pump_io();
    io.send = [this](uint32_t command, const void* body, uint32_t length) {
      std::lock_guard<std::mutex> hold(lock_);
      server_.push_back({command, std::string(static_cast<const char*>(body), length)});
    };
    ASSERT_TRUE(frame->workers().Start(hwnd, io));
  }
  void TearDown() override {
    EXPECT_TRUE(frame->StopWorkers());
    FrameTest::TearDown();
  }
  // Runs the test thread's messages until `done` holds.
  template <class Done>
  bool pump_until(Done&& done) {
    return vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      return done();
    });
  }
  size_t sent_to_server(uint32_t command) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t n = 0;
    for (const Sent& s : server_) n += s.command == command;
    return n;
  }

 private:
  std::mutex lock_;
  std::vector<Sent> server_;
};

TEST_F(Workers, SnapshotAnswerReachesTheSubscribingWindowAsARingSlot) {
  RecordingWindow chart;
  tagSubscribeItem item{};
  item.operation = 1;
  vexo::set_text_field(item.code, "600000");
  item.hwnd = chart.value();
  vexo_subscribeHQTick(item);
  ASSERT_TRUE(pump_until([&] { return sent_to_server(0x20002) == 1; }));

  tagMARKETDATABase snapshot{};
  snapshot.last = 1088;
  snapshot.time = 342000;
  const tagStockBaseIndex stock = instrument(0, "600000", 0);
  char packed[ZIP_SNAPSHOT_ITEM_MAX];
  const int n = zip_snapshot_client(0, &snapshot, &stock, packed);
  ASSERT_GT(n, 0);
  Body answer(8 + static_cast<size_t>(n));
  answer.put<int32_t>(0, 1).put<int32_t>(4, n);
  std::memcpy(answer.bytes().data() + 8, packed, static_cast<size_t>(n));
  deliver(kCmdMarketSubscribe, answer.bytes());

  ASSERT_TRUE(pump_until([&] { return !chart.seen(WM_VEXO_SOCKET_ANSWER).empty(); }));
  const auto notice = chart.seen(WM_VEXO_SOCKET_ANSWER)[0];
  EXPECT_EQ(notice.w, 0x20002u);
  tagItemIndex2 index{};
  tagMARKETDATABase ringed{};
  ASSERT_TRUE(_dataQuote->getMktItemPointerByIndex(static_cast<uint32_t>(notice.l), index));
  ASSERT_TRUE(_dataQuote->getMktSnapshotFromCache(index, ringed));
  EXPECT_EQ(+ringed.last, 1088);
}

TEST_F(Workers, OrderReturnPushIsAppliedByTheFrame) {
  tagSubscribeOrderItem item{};
  vexo::set_text_field(item.key, "test");
  item.operation = 1;
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
  vexo_subscribeOrderReturn(item);
  ASSERT_TRUE(pump_until([&] { return sent_to_server(0x10000063) == 1; }));

  Body record(218);
  record.text(4, "A001").text(17, "test").put<uint8_t>(44, 1).put<int32_t>(45, 1);
  record.put<int32_t>(49, 93000001).put<uint8_t>(49 + 12, 3).put<int32_t>(49 + 77, 100).put<double>(49 + 81, 10.0);
  record.put<uint8_t>(49 + 75, 1).text(49 + 59, "600000");
  Body push(4 + 218);
  push.put<int32_t>(0, 218);
  std::memcpy(push.bytes().data() + 4, record.bytes().data(), 218);
  deliver(kCmdOrderReturnPush, push.bytes());
  ASSERT_TRUE(pump_until([&] { return frame->m_todayOrders.size() == 1; }));
  EXPECT_EQ(+frame->m_todayOrders[0].quantity, 100);
}

}  // namespace
}  // namespace frame_test
