// The eight worker threads end to end: a pushed answer goes from the frame's handler through the
// applier, the cache and the pump to the subscribing window; an order return reaches the frame
// through the cache writer and the order-return pump; every thread stops within its wait.
// Threads run on the real clock; the test waits for the condition it means.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "link/zipunit/zip_snapshot.h"
#include "platform/kernel/clock.h"
#include "testing/held_thread.h"
#include "terminal/shell/logon_answer.h"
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

namespace frame_test {
namespace {

// A window whose thread does not pump messages until released: a SendMessage to it blocks.
class DeafWindowThread {
 public:
  DeafWindowThread()
      : thread_([this] {
          RecordingWindow window;
          {
            std::unique_lock<std::mutex> hold(lock_);
            value_ = window.value();
            cv_.notify_all();
            cv_.wait(hold, [this] { return released_; });
          }
          vexo::testing::wait_until([&] {
            vexo::testing::run_until_idle();
            return !window.seen(WM_VEXO_ORDER_RETURN).empty();
          });
          heard_ = !window.seen(WM_VEXO_ORDER_RETURN).empty();
        }) {
    std::unique_lock<std::mutex> hold(lock_);
    cv_.wait(hold, [this] { return value_ != 0; });
  }
  ~DeafWindowThread() {
    release();
    if (thread_.joinable()) thread_.join();
  }
  uint32_t value() const { return value_; }
  void release() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    cv_.notify_all();
  }
  bool heard() {
    thread_.join();
    return heard_;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  uint32_t value_ = 0;
  bool released_ = false;
  bool heard_ = false;
  std::thread thread_;
};

class WorkerStop : public FrameTest {};

// The order-return pump waits in its send to a window that does not answer: the stop gives up on
// it after its bounded wait, the frame and its worker set go, and the pump, once the window
// answers, ends on its own with the queues and events it shares still alive.
TEST_F(WorkerStop, APumpHeldInItsSendOutlivesTheStopAndTheFrame) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> alive = token;
  vexo::shell::PumpIo io = vexo::shell::default_pump_io();
  auto subscribed = std::make_shared<std::atomic<int>>(0);
  io.send = [token, subscribed](uint32_t command, const void*, uint32_t) {
    if (command == 0x10000063) ++*subscribed;
  };
  ASSERT_TRUE(frame->workers().Start(hwnd, io));
  io = {};
  token.reset();

  DeafWindowThread deaf;
  tagSubscribeOrderItem item{};
  vexo::set_text_field(item.key, "test");
  item.operation = 1;
  item.hwnd = deaf.value();
  vexo_subscribeOrderReturn(item);
  ASSERT_TRUE(vexo::testing::wait_until([&] { return subscribed->load() == 1; }));
  Body record(104);
  record.text(17, "test").put<uint8_t>(44, 3).put<int32_t>(45, 1);
  const uint32_t slot = _dataReturn->cacheOrderReturn(record.bytes().data(), record.bytes().data() + 104);
  ASSERT_NE(slot, 0u);
  vexo_updateOrderReturnVersion("test", 1, slot);
  ASSERT_TRUE(vexo::testing::wait_until([] { return vexo_getOrderReturnSize() == 0; }));

  EXPECT_FALSE(frame->StopWorkers());  // the pump is still in its send
  DestroyWindow(hwnd);                  // the frame and its worker set are gone
  hwnd = nullptr;
  frame = nullptr;
  EXPECT_FALSE(alive.expired());        // the pump keeps what it shares
  EXPECT_NE(_dataReturn, nullptr);      // and the caches it may read stay
  EXPECT_NE(_dataQuote, nullptr);
  deaf.release();
  EXPECT_TRUE(deaf.heard());
  EXPECT_TRUE(vexo::testing::wait_until([&] { return alive.expired(); }));  // it ended by itself
}

// With every worker ended the teardown frees the caches and the kept log-on answer, after the
// link, the collector and the window library's exit ran.
TEST_F(WorkerStop, AFrameWhoseWorkersEndedFreesTheCaches) {
  ASSERT_TRUE(frame->StartWorkers());
  _logonAnswer = new tagUserLogonAnswer{};
  bool library_exit = false;
  frame->SetWindowLibraryExit([&library_exit] { library_exit = _dataQuote != nullptr; });
  DestroyWindow(hwnd);
  hwnd = nullptr;
  frame = nullptr;
  EXPECT_TRUE(library_exit);  // before the caches went
  EXPECT_EQ(_dataReturn, nullptr);
  EXPECT_EQ(_dataQuote, nullptr);
  EXPECT_EQ(_commonData, nullptr);
  EXPECT_EQ(_logonAnswer, nullptr);
  EXPECT_EQ(_mainFrame, nullptr);
}

// The link's thread is held inside a call past its stop's bound: the frame's teardown leaves it
// running and keeps the caches; released, the thread ends by itself.
TEST_F(WorkerStop, AFrameWhoseLinkThreadOutlivesItsStopKeepsTheCaches) {
  vexo_memory_set_sweep_interval(INFINITE);  // the pool's sweepers would move the clock
  vexo::testing::WallTimeHoldingClock clock;
  vexo::set_clock(&clock);
  static vexoSocket* const socket = new vexoSocket;  // lives on, as _mySocket does
  clock.arm();
  ASSERT_EQ(vexoSocketInit(socket), 1);
  ASSERT_TRUE(clock.held.wait_held());

  // The teardown runs on this thread; the clock moves only while a timed wait blocks.
  std::atomic<bool> destroyed{false};
  const size_t waits_before = vexo::timed_wait_count();
  std::thread ticker([&] {
    while (!destroyed.load()) {
      if (vexo::timed_wait_count() > waits_before) clock.advance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const uint64_t started = clock.tick_ms();
  DestroyWindow(hwnd);
  destroyed = true;
  ticker.join();
  hwnd = nullptr;
  frame = nullptr;
  EXPECT_GE(clock.tick_ms() - started, kSocketExitWaitMs) << "the link's stop did not wait";
  EXPECT_NE(_dataQuote, nullptr);
  EXPECT_NE(_dataReturn, nullptr);
  EXPECT_NE(_commonData, nullptr);

  clock.held.release();
  EXPECT_TRUE(clock.held.wait_ended(nullptr)) << "the released thread did not end";
  EXPECT_TRUE(vexoSocketExit());
  vexo::set_clock(nullptr);
  vexo_memory_set_sweep_interval(10000);
}

}  // namespace
}  // namespace frame_test
