// The stop rule for the data engine's thread owners: a pre-handler or a data processor whose
// thread is held inside a message box or the consumer's callback past the stop's bound is
// destroyed within that bound, and the thread, once released, ends on its own without reading
// the freed owner (ASan) and without spinning.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/collector_queue.h"
#include "data/dataengine/data_prehandle.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/tests/data_processor_fixture.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/test_window.h"
#include "platform/kernel/clock.h"
#include "platform/window/messagebox.h"
#include "testing/held_thread.h"

namespace vexo::dataengine::test {
namespace {

using vexo::testing::HeldThread;

// Generous bounds of the CPU time a held thread may use (it should use none).
constexpr int64_t kHeldCpuNs = 50'000'000;
constexpr int64_t kEndingCpuNs = 200'000'000;
constexpr uint32_t kDefaultSweepMs = 10000;

LRESULT CALLBACK quiet_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return DefWindowProcW(hwnd, msg, w, l);
}

class ThreadStopTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The pool's sweepers wait on the clock too; without a sweep interval they wait untimed and
    // the clock is moved only while the code under test waits on it.
    vexo_memory_set_sweep_interval(INFINITE);
    set_clock(&clock_);
    window_ = make_test_window(u"VexoThreadStopWindow", quiet_proc);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    set_message_box_hook(nullptr);
    DestroyWindow(window_);
    set_clock(nullptr);
    vexo_memory_set_sweep_interval(kDefaultSweepMs);
    EngineTest::TearDown();
  }
  // Message boxes hold the thread that shows them.
  void hold_in_message_boxes() {
    set_message_box_hook([this](HWND, const std::u16string&, const std::u16string&, UINT) {
      held_.hold();
      return IDOK;
    });
  }
  // The thread was held past the stop: it used no CPU meanwhile, and once released it ends.
  void release_and_expect_end() {
    EXPECT_LT(held_.cpu_ns_while_held(), kHeldCpuNs) << "the held thread spun";
    held_.release();
    int64_t cpu = 0;
    ASSERT_TRUE(held_.wait_ended(&cpu)) << "the released thread did not end";
    EXPECT_LT(cpu, kEndingCpuNs) << "the released thread spun before it ended";
  }

  VirtualClock clock_;
  HeldThread held_;
  HWND window_ = nullptr;
};

// A history wait that timed out shows its message box; the window closes meanwhile.
TEST_F(ThreadStopTest, PreHandlerHeldInAMessageBoxIsDeletedWithinItsBound) {
  hold_in_message_boxes();
  // The caller's request; freed right after the pre-handler, as a window may do.
  auto request = std::make_unique<tagCPlusSubscribeQuote>();
  set_text_field(request->szName, "batch");
  set_text_field(request->szCodes, "SH600000");
  request->nRangeMode = 1;
  request->nBarNum = 10;
  request->nBackDays = 3;
  request->nEndDate = 20240103;

  const size_t before = timed_wait_count();
  vexoDataPreHandle* handler = vexoCreateDataPreHandle(window_);
  ASSERT_NE(handler, nullptr);
  handler->AddSubQuote(request.get());
  ASSERT_EQ(handler->StartPreHandle(), 0);
  // No collector scheduler runs: the history step waits out kHistoryWaitMs.
  ASSERT_TRUE(vexo::testing::advance_until_held(clock_, 1000, before, held_));

  const int64_t moved = vexo::testing::advance_until_stopped(
      clock_, 100, [this] { vexoCleanDataPreHandle(window_); });
  EXPECT_GT(moved, 0) << "the deletion did not return";
  EXPECT_LE(moved, vexoDataPreHandle::kStopWaitMs) << "the deletion waited past its bound";
  request.reset();
  release_and_expect_end();
}

// A processor of one request over [begin, end].
std::unique_ptr<tagCPlusSubscribeQuote> request_for(int32_t begin, int32_t end) {
  return std::make_unique<tagCPlusSubscribeQuote>(processor_test::request("R", 0, "SH600000", begin, end));
}

int32_t hold_in_callback(void* context, uint32_t, intptr_t, int32_t) {
  static_cast<HeldThread*>(context)->hold();
  return 0;
}

// A processor whose thread is held in the callback or a message box is destroyed within the
// bound of its two threads' stops; released, the thread ends on its own.
TEST_F(ThreadStopTest, ProcessorWithAHeldThreadIsDestroyedWithinItsBound) {
  struct Case {
    const char* what;
    int32_t begin, end;
  } cases[] = {
      // History before the last trade date: its end marker reaches the callback.
      {"publish thread in the callback", 20240102, 20240103},
      // Today's data is asked for and never comes: the request thread shows its message box.
      {"request thread in a message box", kLastTradeDate, kLastTradeDate},
  };
  hold_in_message_boxes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    held_.reset();
    const size_t before = timed_wait_count();
    auto* processor = new vexoDataProcessor;
    processor->InitDataProcessor(&held_, window_);
    processor->SetCallbackFcn(&hold_in_callback);
    const auto request = request_for(c.begin, c.end);
    ASSERT_EQ(processor->AddRequestQuote(request.get()), 1);
    ASSERT_EQ(processor->StartDataProcessor(), 1);
    ASSERT_TRUE(vexo::testing::advance_until_held(clock_, 1000, before, held_));

    const int64_t moved =
        vexo::testing::advance_until_stopped(clock_, 100, [processor] { delete processor; });
    EXPECT_GT(moved, 0) << "the destructor did not return";
    EXPECT_LE(moved, 2 * vexoDataProcessor::kStopWaitMs) << "the destructor waited past its bound";
    release_and_expect_end();
  }
}

// Stopped and started again while the old publish thread is still held: the new run delivers,
// and the old thread, released, ends without delivering anything more.
TEST_F(ThreadStopTest, ProcessorRestartedWhileAnAbandonedThreadIsHeldRunsAlone) {
  // The first call holds its thread; the test waits for the second.
  struct Calls {
    HeldThread* held;
    std::mutex mu;
    std::condition_variable cv;
    int count = 0;
    bool wait_for(int n) {
      std::unique_lock<std::mutex> lock(mu);
      return cv.wait_for(lock, std::chrono::milliseconds(vexo::testing::kHeldWaitCapMs),
                         [&] { return count >= n; });
    }
    int seen() {
      std::lock_guard<std::mutex> lock(mu);
      return count;
    }
  } calls{&held_};
  const auto callback = [](void* context, uint32_t, intptr_t, int32_t) -> int32_t {
    auto* c = static_cast<Calls*>(context);
    int n = 0;
    {
      std::lock_guard<std::mutex> lock(c->mu);
      n = ++c->count;
      c->cv.notify_all();
    }
    if (n == 1) c->held->hold();
    return 0;
  };
  vexoDataProcessor processor;
  processor.InitDataProcessor(&calls, window_);
  processor.SetCallbackFcn(callback);
  const auto request = request_for(20240102, 20240103);
  ASSERT_EQ(processor.AddRequestQuote(request.get()), 1);
  ASSERT_EQ(processor.StartDataProcessor(), 1);
  ASSERT_TRUE(held_.wait_held());
  ASSERT_GT(vexo::testing::advance_until_stopped(clock_, 100, [&] { processor.StopDataProcessor(); }), 0);

  ASSERT_EQ(processor.StartDataProcessor(), 1);
  ASSERT_TRUE(calls.wait_for(2)) << "the new run delivered its end marker";
  release_and_expect_end();
  EXPECT_EQ(calls.seen(), 2) << "the abandoned thread delivered after its release";
  processor.StopDataProcessor();
}

// A reply whose digestion holds the scheduler thread, and replies that count themselves.
class HoldingReply : public vexoMessege {
 public:
  explicit HoldingReply(HeldThread& held) : held_(held) {}
  void Process() override { held_.hold(); }

 private:
  HeldThread& held_;
};
class CountedReply : public vexoMessege {
 public:
  CountedReply(std::mutex& mu, std::condition_variable& cv, int& count) : mu_(mu), cv_(cv), count_(count) {}
  void Process() override {
    std::lock_guard<std::mutex> lock(mu_);
    ++count_;
    cv_.notify_all();
  }

 private:
  std::mutex& mu_;
  std::condition_variable& cv_;
  int& count_;
};

// The scheduler held inside a message past its exit's bound: the exit returns at its bound, and
// the old thread, released, ends at its next check while a scheduler started again serves the
// queues (once the old one has let go of the processing lock).
TEST_F(ThreadStopTest, CollectorSchedulerHeldInAMessageIsLeftToEndOnItsOwn) {
  ASSERT_EQ(vexoDataCollecterInit(), 1);
  _recv_messege_queue_.Post(new HoldingReply(held_));
  ASSERT_TRUE(held_.wait_held());
  const int64_t moved = vexo::testing::advance_until_stopped(clock_, 100, [] { vexoDataCollecterExit(); });
  EXPECT_GT(moved, 0) << "the exit did not return";
  EXPECT_LE(moved, kCollectorExitWaitMs) << "the exit waited past its bound";

  ASSERT_EQ(vexoDataCollecterInit(), 1);
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
  _recv_messege_queue_.Post(new CountedReply(mu, cv, count));
  release_and_expect_end();
  {
    std::unique_lock<std::mutex> lock(mu);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(vexo::testing::kHeldWaitCapMs),
                            [&] { return count == 1; }));
  }
  vexoDataCollecterExit();
}

}  // namespace
}  // namespace vexo::dataengine::test
