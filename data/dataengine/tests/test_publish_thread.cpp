// The publish thread: the callback log of queued ticks, minutes and daily bars, minute batches
// (complete, halted code, end markers), pacing of the standard symbol, the all-published
// notice, and the callback ending the thread.
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/tests/data_processor_fixture.h"
#include "shared/messages.h"

namespace vexo::dataengine::processor_test {
namespace {

using ::testing::ElementsAreArray;

TEST_F(ProcessorTest, GoldenLogOfTicksMinutesAndDailyBarsOfSeveralCodes) {
  add(request("T", 0, "SH600000,SZ000001"));
  add(request("M", 1, "SH600000,SZ000001"));
  add(request("D", 100, "SH600000, SZ000001"));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);

  FeedProcessor& p = *processor_;
  p.Push(p.Tick("T", "SH600000", kDate, 930010));
  p.Push(p.Tick("T", "SZ000001", kDate, 930010));
  p.Push(p.Minute("M", "SH600000", kDate, 931000));
  p.Push(p.Tick("T", "SH600000", kDate, 930020));
  p.Push(p.Minute("M", "SZ000001", kDate, 931000));  // completes 09:31
  p.Push(p.Tick("T", "SH600000", kDate, 930020));    // not newer: dropped
  p.Push(p.Minute("M", "SZ000001", kDate, 932000));
  p.Push(p.Minute("M", "SH600000", kDate, 932000));  // completes 09:32
  p.Push(p.Daily("D", "SH600000", kDate));
  p.Push(p.Daily("D", "SZ000001", kDate));
  p.Push(p.Tick("T", "SH999999", kDate, 930030));    // unknown instrument: dropped
  p.Push(p.Tick("X", "SH600000", kDate, 930040));    // unknown request: dropped
  for (const char* name : {"T", "M", "D"}) {
    const auto requests = p.WorkRequests();
    for (const auto& r : requests) {
      if (std::string(r.szName) == name) p.SendDataProcessorOver(&r);
    }
  }

  const std::vector<std::string> golden = {
      "0 T SH600000 20240102 2 930010 last=0",
      "0 T SZ000001 20240102 2 930010 last=0",
      "0 T SH600000 20240102 2 930020 last=0",
      "1 M SH600000 20240102 2 931000 last=0",
      "1 M SZ000001 20240102 2 931000 last=0",
      "1 M SZ000001 20240102 2 932000 last=0",
      "1 M SH600000 20240102 2 932000 last=0",
      "2 D SH600000 20240102 last=0",
      "2 D SZ000001 20240102 last=0",
      "0 T - 0 0 0 last=1",
      "1 M - 0 0 0 last=1",
      "2 D - 0 last=1",
  };
  ASSERT_TRUE(recorder_.WaitFor(golden.size()));
  EXPECT_THAT(recorder_.Lines(), ElementsAreArray(golden));
  // Prices are divided by the instrument's scale (two decimals).
  EXPECT_DOUBLE_EQ(recorder_.Calls()[0].price, 10.0);
  EXPECT_TRUE(notices(WM_VEXO_PUBLISH_DONE).empty()) << "no notice in the history phase";
}

TEST_F(ProcessorTest, StandardSymbolClosesEachMinuteAndAHaltedCodeIsReported) {
  add(request("M", 1, "SH600000,SH60000,SZ000001"));
  processor_->SetStdSymbol_Frequency_Delay("SH600000", 1, -1);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  FeedProcessor& p = *processor_;
  // 10:31: SH60000 is halted; its name is a prefix of SH600000, which did come.
  p.Push(p.Minute("M", "SH600000", kDate, 1031000));
  p.Push(p.Minute("M", "SZ000001", kDate, 1031000));
  // 10:32: all three, the standard symbol first.
  p.Push(p.Minute("M", "SH600000", kDate, 1032000));
  p.Push(p.Minute("M", "SZ000001", kDate, 1032000));
  p.Push(p.Minute("M", "SH60000", kDate, 1032000));

  const std::vector<std::string> golden = {
      "1 M SZ000001 20240102 2 1031000 last=0",
      "1 M SH600000 20240102 2 1031000 last=1",
      "1 M SZ000001 20240102 2 1032000 last=0",
      "1 M SH60000 20240102 2 1032000 last=0",
      "1 M SH600000 20240102 2 1032000 last=1",
  };
  ASSERT_TRUE(recorder_.WaitFor(golden.size()));
  EXPECT_THAT(recorder_.Lines(), ElementsAreArray(golden));

  std::vector<MSG> lost = notices(WM_VEXO_MINUTE_DATA_LOST);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].lParam, kDate);
  void* text = reinterpret_cast<void*>(lost[0].wParam);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(text)),
            u"分钟数据丢失，时间点为：20240102,103100，代码个数为1，代码为：SH60000");
  vexo_memory_release(text);  // the receiver owns the text
}

TEST_F(ProcessorTest, EndMarkerFlushesAnOpenMinuteAndFuturesCodesAreExpected) {
  // Futures have no master code; they are still expected, so the batch completes on its own.
  add(request("M", 1, "SQcu2401,SH600000"));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  EXPECT_EQ(processor_->GetCurMinuteQuoteDataCount(kDate, 2, 1031000), 2);
  FeedProcessor& p = *processor_;
  p.Push(p.Minute("M", "SQcu2401", kDate, 1031000));
  p.Push(p.Minute("M", "SH600000", kDate, 1031000));
  p.Push(p.Minute("M", "SQcu2401", kDate, 1032000));
  p.SendDataProcessorOver(&p.WorkRequests()[0]);
  const std::vector<std::string> golden = {
      "1 M SQcu2401 20240102 2 1031000 last=0",
      "1 M SH600000 20240102 2 1031000 last=0",
      "1 M SQcu2401 20240102 2 1032000 last=0",
      "1 M - 0 0 0 last=1",
  };
  ASSERT_TRUE(recorder_.WaitFor(golden.size()));
  EXPECT_THAT(recorder_.Lines(), ElementsAreArray(golden));
  std::vector<MSG> lost = notices(WM_VEXO_MINUTE_DATA_LOST);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(lost[0].wParam)),
            u"分钟数据丢失，时间点为：20240102,103200，代码个数为1，代码为：SH600000");
  void* text = reinterpret_cast<void*>(lost[0].wParam);
  vexo_memory_release(text);
}

TEST_F(ProcessorTest, LostMinuteTextIsReleasedWhenItCannotBePosted) {
  processor_->InitDataProcessor(&recorder_, nullptr);  // no window to receive it
  add(request("M", 1, "SH600000,SZ000001"));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  const int64_t before = vexo_memory_blocks_in_use();
  FeedProcessor& p = *processor_;
  p.Push(p.Minute("M", "SH600000", kDate, 1031000));
  p.Push(p.Minute("M", "SH600000", kDate, 1032000));
  ASSERT_TRUE(recorder_.WaitFor(1));
  processor_->StopDataProcessor();
  // The 10:32 bar still waits in its batch (one counted block); nothing else is held.
  EXPECT_EQ(processor_->kel_memory_statics(), 1);
  EXPECT_EQ(vexo_memory_blocks_in_use() - before, 1);
}

// Pacing runs on the platform clock, here a virtual one that moves only when the test moves it:
// each step of the standard symbol waits for exactly its delay, the other code's records and the
// live records for nothing.
TEST_F(ProcessorTest, StandardSymbolIsPacedAndLiveRecordsAreNot) {
  vexo::testing::ScopedVirtualClock clock;
  add(request("T", 0, "SH600000,SZ000001"));
  processor_->SetStdSymbol_Frequency_Delay("SH600000", 0, 500);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  FeedProcessor& p = *processor_;
  // 21 history ticks of the standard symbol, another code's tick between each pair.
  for (int i = 0; i <= 20; ++i) {
    p.Push(p.Tick("T", "SH600000", kDate, 930000 + i * 10));
    p.Push(p.Tick("T", "SZ000001", kDate, 930000 + i * 10));
  }
  // The first step goes out at once; each later one only once the clock has moved 500 ms on.
  ASSERT_TRUE(recorder_.WaitFor(2));
  for (size_t step = 1; step <= 20; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(vexo::testing::wait_until_waiting(p.PublishThreadId(), true)) << "no pacing wait";
    clock.advance(499);
    EXPECT_EQ(vexo::thread_wait(p.PublishThreadId()), vexo::ThreadWait::timed) << "499 of 500 ms";
    EXPECT_EQ(recorder_.Count(), 2 * step);
    clock.advance(1);
    ASSERT_TRUE(recorder_.WaitFor(2 * step + 2));
  }
  const std::vector<Call> calls = recorder_.Calls();
  ASSERT_EQ(calls.size(), 42u);
  for (size_t i = 0; i < 42; i += 2) {
    EXPECT_NE(calls[i].line.find("SH600000"), std::string::npos);
    EXPECT_NE(calls[i].line.find("last=1"), std::string::npos) << "the standard symbol closes a step";
    EXPECT_EQ(calls[i].tick - calls[0].tick, 500 * (i / 2)) << i;
    EXPECT_EQ(calls[i + 1].tick, calls[i].tick) << "the other code is not paced";
  }

  // Live ticks (bOver 1) of the same symbol go out without the clock moving at all.
  p.EnterLivePhase();
  for (int i = 0; i < 5; ++i) {
    auto e = p.Tick("T", "SH600000", kDate, 940000 + i * 10, 1000, 1);
    ASSERT_EQ(p.PushLiveElement(e), 1);
  }
  ASSERT_TRUE(recorder_.WaitFor(47));
  EXPECT_EQ(recorder_.Calls().back().tick, calls.back().tick);
}

// Without a positive delay nothing waits: every record goes out on a virtual clock that never
// moves.
TEST_F(ProcessorTest, NoPacingWithoutAPositiveDelay) {
  for (int delay : {0, -1}) {
    SCOPED_TRACE(delay);
    processor_->InitDataProcessor(&recorder_, window_);
    add(request("T", 0, "SH600000"));
    processor_->SetStdSymbol_Frequency_Delay("SH600000", 0, delay);
    ASSERT_EQ(processor_->StartDataProcessor(), 1);
    const size_t base = recorder_.Count();
    vexo::testing::ScopedVirtualClock clock;
    for (int i = 0; i < 5; ++i) processor_->Push(processor_->Tick("T", "SH600000", kDate, 930000 + i * 10));
    ASSERT_TRUE(recorder_.WaitFor(base + 5));
    EXPECT_EQ(recorder_.Calls().back().tick, clock.tick_ms());
  }
}

TEST_F(ProcessorTest, PublishDoneFollowsEachLiveBurstOnly) {
  add(request("T", 0, "SH600000"));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  FeedProcessor& p = *processor_;
  p.Push(p.Tick("T", "SH600000", kDate, 930000));
  ASSERT_TRUE(recorder_.WaitFor(1));
  // The history queue ran dry without a notice.
  ASSERT_TRUE(p.WaitPublishIdle());
  EXPECT_TRUE(notices(WM_VEXO_PUBLISH_DONE).empty());

  p.EnterLivePhase();
  std::vector<MSG> done;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    for (const MSG& m : notices(WM_VEXO_PUBLISH_DONE)) done.push_back(m);
    return !done.empty();
  }));
  ASSERT_TRUE(p.WaitPublishIdle());
  for (const MSG& m : notices(WM_VEXO_PUBLISH_DONE)) done.push_back(m);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].wParam, 1u);
  EXPECT_EQ(done[0].lParam, 0);

  for (int i = 1; i <= 3; ++i) {
    auto e = p.Tick("T", "SH600000", kDate, 930000 + i * 10, 1000, 1);
    ASSERT_EQ(p.PushLiveElement(e), 1);
  }
  ASSERT_TRUE(recorder_.WaitFor(4));
  ASSERT_TRUE(p.WaitPublishIdle());
  // The publish thread may empty the queue between two of the three pushes, and each emptying
  // of the live queue is announced: at least one notice, never more than one per record.
  const size_t after_burst = notices(WM_VEXO_PUBLISH_DONE).size();
  EXPECT_GE(after_burst, 1u) << "a notice after the burst";
  EXPECT_LE(after_burst, 3u);
  for (const std::string& line : recorder_.Lines()) {
    if (line.find("930000 ") != std::string::npos) continue;
    EXPECT_NE(line.find("last=1"), std::string::npos) << line;
  }
}

// A callback that returns -2 ends the publish thread; later elements stay queued, and a pause
// counts the ended thread as idle instead of waiting out its bound (virtual time).
TEST_F(ProcessorTest, CallbackReturningMinusTwoEndsThePublishThread) {
  add(request("T", 0, "SH600000"));
  add(request("M", 1, "SH600000,SZ000001"));
  recorder_.StopAt(2);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  FeedProcessor& p = *processor_;
  p.Push(p.Minute("M", "SH600000", kDate, 931000));
  p.Push(p.Minute("M", "SZ000001", kDate, 931000));  // the batch: the second call says -2
  p.Push(p.Tick("T", "SH600000", kDate, 931010));
  p.Push(p.Tick("T", "SH600000", kDate, 931020));
  ASSERT_TRUE(recorder_.WaitFor(2));
  ASSERT_TRUE(vexo::testing::wait_until([&] { return p.PublishEnded(); })) << "the publish thread runs on";
  EXPECT_EQ(recorder_.Count(), 2u);
  EXPECT_EQ(p.QueueSize(), 2u) << "later elements stay queued";
  EXPECT_EQ(p.IsAlreadyStarted(), 1);
  {
    vexo::testing::ScopedVirtualClock clock;
    uint64_t spent = 0;
    EXPECT_EQ(p.PauseStepping(clock.clock(), spent), 1);
    EXPECT_LT(spent, FeedProcessor::kPauseWaitMs) << "the ended publish thread held the pause up";
  }
  EXPECT_EQ(p.StopDataProcessor(), 1);
}

TEST_F(ProcessorTest, HistoryProducerWaitsAtTheHighWaterMark) {
  add(request("T", 0, "SH600000"));
  processor_->SetWaterMarks(4, 2);
  processor_->SetStdSymbol_Frequency_Delay("SH600000", 0, 100);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  FeedProcessor& p = *processor_;
  for (int i = 0; i < 12; ++i) {
    p.Push(p.Tick("T", "SH600000", kDate, 930000 + i * 10));
    EXPECT_LE(p.QueueSize(), 4u);
  }
  ASSERT_TRUE(recorder_.WaitFor(12));
}

}  // namespace
}  // namespace vexo::dataengine::processor_test
