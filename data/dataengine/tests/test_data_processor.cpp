// The data processor's requests and control: adding and appending requests, the standard
// symbol's order, start/stop/restart cycles, suspend, pause, continue and restart from a
// position with and without retreat.
#include <string>
#include <vector>

#include "data/dataengine/tests/data_processor_fixture.h"

namespace vexo::dataengine::processor_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Ordering in range mode 0 goes field by field: dates first, then day kinds, and times only when
// the kinds end up equal. Each row holds the seven inputs in field order, then the six expected
// values.
TEST_F(ProcessorTest, AddRequestOrdersTheRangeInModeZeroOnly) {
  struct Case {
    int32_t mode, begin, end, begin_kind, end_kind, begin_time, end_time;
    int32_t want_begin, want_end, want_begin_kind, want_end_kind, want_begin_time, want_end_time;
  };
  const Case cases[] = {
      // dates swapped; kinds equal afterwards, so the times are swapped too
      {0, 20240110, 20240105, 2, 2, 140000, 100000, 20240105, 20240110, 2, 2, 100000, 140000},
      // open end: nothing swapped
      {0, 20240110, 0, 2, 2, 100000, 140000, 20240110, 0, 2, 2, 100000, 140000},
      // kinds swapped to 1..2, then unequal: the times stay
      {0, 20240105, 20240110, 2, 1, 140000, 100000, 20240105, 20240110, 1, 2, 140000, 100000},
      // range mode 1: as given
      {1, 20240110, 20240105, 2, 2, 140000, 100000, 20240110, 20240105, 2, 2, 140000, 100000},
  };
  for (const Case& c : cases) {
    // Initialising again for every row leaves the processor without the preceding row's request,
    // which is what lets at(0) below read the request just added.
    processor_->InitDataProcessor(&recorder_, window_);
    tagCPlusSubscribeQuote r = request("R", 0, "SH600000", c.begin, c.end);
    r.nRangeMode = c.mode;
    r.nBeginDayKind = c.begin_kind;
    r.nEndDayKind = c.end_kind;
    r.nBeginTime = c.begin_time;
    r.nEndTime = c.end_time;
    add(r);
    const tagCPlusSubscribeQuote got = processor_->Requests().at(0);
    // The unary plus yields a temporary value, so the macro's reference parameters bind to that
    // and not to the record's own field.
    EXPECT_EQ(+got.nBeginDate, c.want_begin);
    EXPECT_EQ(+got.nEndDate, c.want_end);
    EXPECT_EQ(+got.nBeginDayKind, c.want_begin_kind);
    EXPECT_EQ(+got.nEndDayKind, c.want_end_kind);
    EXPECT_EQ(+got.nBeginTime, c.want_begin_time);
    EXPECT_EQ(+got.nEndTime, c.want_end_time);
  }
}

// The result is sorted and free of duplicates across requests: SZ comes before SH in the first
// list and SH occurs in both, yet the markets read 0, 1, 3. XX1 adds nothing.
TEST_F(ProcessorTest, AddRequestCollectsTheMarketsOfResolvedNames) {
  add(request("A", 0, "SZ000001,SH600000,XX1,SH999999"));
  add(request("B", 1, "SQcu2401,SH600001"));
  EXPECT_THAT(processor_->Markets(), ElementsAre(0, 1, 3));
  EXPECT_EQ(processor_->AddRequestQuote(nullptr), -1);
}

// A code counts as new per frequency, not by name alone. When an append adds something, the begin
// dates of the requests already held are lowered as well, so that they cover the new one's range.
TEST_F(ProcessorTest, AppendAddsOnlyNewCodesAndReachesBackToTheEarlierBeginDate) {
  add(request("A", 0, "SH600000,SZ000001", 20240105));
  add(request("B", 1, "SH600001", 20240104));
  EXPECT_EQ(processor_->AppendRequestQuote(nullptr), -1);

  // Both codes are already held at frequency 0 by A. The reversed order and the blank after the
  // comma make no difference to the match, so the call returns 0 and adds no request.
  tagCPlusSubscribeQuote known = request("C", 0, "SZ000001, SH600000", 20240103);
  EXPECT_EQ(processor_->AppendRequestQuote(&known), 0);
  EXPECT_EQ(processor_->Requests().size(), 2u);

  // SZ000001 is dropped because A has it at frequency 0. SH600001 stays although B has it, since
  // B's frequency is 1.
  tagCPlusSubscribeQuote fresh = request("C", 0, "SZ000001,SH600001,SQcu2401", 20240103);
  EXPECT_EQ(processor_->AppendRequestQuote(&fresh), 1);
  const auto requests = processor_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_STREQ(requests[2].szCodes, "SH600001,SQcu2401");
  // The earlier requests now begin at the smaller of their own and the new begin date.
  EXPECT_EQ(+requests[0].nBeginDate, 20240103);
  EXPECT_EQ(+requests[1].nBeginDate, 20240103);

  // Begin date 0 is smaller than any real date, so taking the minimum pulls all four requests down
  // to 0. SH600000 at frequency 100 is new, hence the return value 1.
  tagCPlusSubscribeQuote from_start = request("D", 100, "SH600000", 0);
  EXPECT_EQ(processor_->AppendRequestQuote(&from_start), 1);
  for (const auto& r : processor_->Requests()) EXPECT_EQ(+r.nBeginDate, 0) << r.szName;
}

// The move happens on two levels: the request holding the symbol at the given frequency goes
// behind the others, and within it the symbol goes behind the other codes. The symbol has to be
// set before the start, whose working list is what gets checked.
TEST_F(ProcessorTest, StandardSymbolIsMovedLastAtStart) {
  add(request("A", 1, "SH600000,SZ000001"));
  add(request("B", 0, "SH600001"));
  processor_->SetStdSymbol_Frequency_Delay("SH600000", 1, -1);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  const auto work = processor_->WorkRequests();
  ASSERT_EQ(work.size(), 2u);
  EXPECT_STREQ(work[0].szName, "B");
  EXPECT_STREQ(work[1].szName, "A");
  EXPECT_STREQ(work[1].szCodes, "SZ000001,SH600000");
}

TEST_F(ProcessorTest, StartStopRestartCyclesEndCleanly) {
  add(request("T", 0, "SH600000"));
  EXPECT_EQ(processor_->StopDataProcessor(), 0) << "not started";
  for (int cycle = 0; cycle < 5; ++cycle) {
    ASSERT_EQ(processor_->StartDataProcessor(), 1);
    EXPECT_EQ(processor_->StartDataProcessor(), 0) << "already started";
    EXPECT_EQ(processor_->IsAlreadyStarted(), 1);
    // Published positions live for the configuration: each run sends newer ticks.
    for (int i = 0; i < 3; ++i) {
      // Ten units are one second here, so cycle 1 sends 930030, 930040 and 930050, following on
      // from the 930020 that ended cycle 0. Repeating a time would get the tick dropped as already
      // published.
      processor_->Push(processor_->Tick("T", "SH600000", kDate, 930000 + (cycle * 3 + i) * 10));
    }
    // The recorder keeps counting across cycles, so the target is the running total: 3 after the
    // first cycle, 15 after the fifth.
    ASSERT_TRUE(recorder_.WaitFor(static_cast<size_t>(cycle + 1) * 3));
    if (cycle % 2 == 1) {
      EXPECT_EQ(processor_->PauseDataProcessor(), 1);  // stopping a paused processor
    }
    EXPECT_EQ(processor_->StopDataProcessor(), 1);
    EXPECT_EQ(processor_->IsAlreadyStarted(), 0);
    EXPECT_EQ(processor_->StopDataProcessor(), 0);
  }
}

TEST_F(ProcessorTest, SuspendHoldsDeliveryUntilResumed) {
  add(request("T", 0, "SH600000"));
  EXPECT_EQ(processor_->SuspendDataProcessor(), 0) << "not started";
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  EXPECT_EQ(processor_->ResumeDataProcessor(), 0) << "not suspended";
  EXPECT_EQ(processor_->SuspendDataProcessor(), 1);
  // Suspension is a state and not a counter: the second call returns 0, and the one resume further
  // down is enough to let delivery go on.
  EXPECT_EQ(processor_->SuspendDataProcessor(), 0);
  EXPECT_EQ(processor_->IsSuspend(), 1);
  // A pass already past the gate finishes; the next one stops there (a wait without a time-out).
  ASSERT_TRUE(vexo::testing::wait_until(
      [&] { return vexo::thread_wait(processor_->PublishThreadId()) == vexo::ThreadWait::blocked; }));
  // The producer itself waits at the gate while suspended; a live push does not, and its record
  // stays queued.
  processor_->EnterLivePhase();
  auto e = processor_->Tick("T", "SH600000", kDate, 930000, 1000, 1);
  ASSERT_EQ(processor_->PushLiveElement(e), 1);
  // The push wakes the publish thread, which finds the gate shut and waits there again.
  ASSERT_TRUE(vexo::testing::wait_until(
      [&] { return vexo::thread_wait(processor_->PublishThreadId()) == vexo::ThreadWait::blocked; }));
  // One record queued and none recorded shows that the woken thread stopped at the gate before
  // taking the record out.
  EXPECT_EQ(processor_->QueueSize(), 1u);
  EXPECT_EQ(recorder_.Count(), 0u);
  EXPECT_EQ(processor_->ResumeDataProcessor(), 1);
  ASSERT_TRUE(recorder_.WaitFor(1));
  // Stop resumes a suspended processor first.
  EXPECT_EQ(processor_->SuspendDataProcessor(), 1);
  EXPECT_EQ(processor_->StopDataProcessor(), 1);
}

TEST_F(ProcessorTest, PauseAndContinueReturnZeroInTheWrongState) {
  add(request("T", 0, "SH600000"));
  EXPECT_EQ(processor_->PauseDataProcessor(), 0) << "not started";
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  EXPECT_EQ(processor_->ContinueDataProcessor(), 0) << "running";
  // Restarting from a position needs a paused processor, just as continuing does; on a running one
  // it returns 0.
  EXPECT_EQ(processor_->UpdateDataProcessor(kDate, 2, 930000, 0), 0) << "running";
  EXPECT_EQ(processor_->PauseDataProcessor(), 1);
  EXPECT_EQ(processor_->IsPaused(), 1);
  EXPECT_EQ(processor_->PauseDataProcessor(), 0) << "already paused";
  // A paused processor delivers nothing.
  auto e = processor_->Tick("T", "SH600000", kDate, 930000, 1000, 1);
  processor_->EnterLivePhase();
  // Pausing does not refuse live input: the push is accepted with 1 and the record waits in the
  // queue.
  ASSERT_EQ(processor_->PushLiveElement(e), 1);
  // The publish thread waits with the record queued.
  ASSERT_TRUE(vexo::testing::wait_until_waiting(processor_->PublishThreadId()));
  EXPECT_EQ(processor_->QueueSize(), 1u);
  EXPECT_EQ(recorder_.Count(), 0u);
  EXPECT_EQ(processor_->ContinueDataProcessor(), 1);
  EXPECT_EQ(processor_->IsPaused(), 0);
}

// The recorder's total tells which pushes got through: 5, then 10, 11, 12 and 13. Each wait must
// finish before the next pause, because the following restart is judged against the position
// published by then.
TEST_F(ProcessorTest, RestartWithRetreatMarksRedeliveredPositions) {
  add(request("T", 0, "SH600000,SZ000001"));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  FeedProcessor& p = *processor_;
  for (int s = 1; s <= 5; ++s) p.Push(p.Tick("T", "SH600000", kDate, 930000 + s * 10));
  ASSERT_TRUE(recorder_.WaitFor(5));

  // Back to 09:30:03 with retreat: the request thread reads from there again.
  ASSERT_EQ(p.PauseDataProcessor(), 1);
  // The restart also ends the pause, so no separate continue follows.
  ASSERT_EQ(p.UpdateDataProcessor(kDate, 2, 930030, 1), 1);
  EXPECT_EQ(p.IsPaused(), 0);
  // Seconds 3 to 5 were published before and come again with the "u" mark; 6 and 7 are new and
  // come without it. That makes 5 + 5 = 10 records.
  for (int s = 3; s <= 7; ++s) p.Push(p.Tick("T", "SH600000", kDate, 930000 + s * 10));
  ASSERT_TRUE(recorder_.WaitFor(10));

  // Back to 09:30:04 without retreat: what was published is dropped.
  ASSERT_EQ(p.PauseDataProcessor(), 1);
  ASSERT_EQ(p.UpdateDataProcessor(kDate, 2, 930040, 0), 1);
  // Seconds 4 to 7 are at or before the last published position, 930070, and are dropped. Only
  // second 8 is delivered, giving 11.
  for (int s = 4; s <= 8; ++s) p.Push(p.Tick("T", "SH600000", kDate, 930000 + s * 10));
  ASSERT_TRUE(recorder_.WaitFor(11));

  // A later position than the current one restarts from the current one; Continue keeps the
  // position and goes on.
  ASSERT_EQ(p.PauseDataProcessor(), 1);
  // The requested position lies two days past the current one, so the current 930080 is used. As
  // retreat is on, the tick at 930080 is delivered a second time, marked "u".
  ASSERT_EQ(p.UpdateDataProcessor(20240104, 2, 100000, 1), 1);
  EXPECT_EQ(p.Current().nDate, kDate);
  EXPECT_EQ(timestamp_to_himmssms(p.Current().nTime), 930080);
  p.Push(p.Tick("T", "SH600000", kDate, 930080));
  ASSERT_TRUE(recorder_.WaitFor(12));
  ASSERT_EQ(p.PauseDataProcessor(), 1);
  ASSERT_EQ(p.ContinueDataProcessor(), 1);
  p.Push(p.Tick("T", "SH600000", kDate, 930090));
  ASSERT_TRUE(recorder_.WaitFor(13));

  EXPECT_THAT(recorder_.Lines(), ElementsAreArray(std::vector<std::string>{
                                     "0 T SH600000 20240102 2 930010 last=0",
                                     "0 T SH600000 20240102 2 930020 last=0",
                                     "0 T SH600000 20240102 2 930030 last=0",
                                     "0 T SH600000 20240102 2 930040 last=0",
                                     "0 T SH600000 20240102 2 930050 last=0",
                                     "0u T SH600000 20240102 2 930030 last=0",
                                     "0u T SH600000 20240102 2 930040 last=0",
                                     "0u T SH600000 20240102 2 930050 last=0",
                                     "0 T SH600000 20240102 2 930060 last=0",
                                     "0 T SH600000 20240102 2 930070 last=0",
                                     "0 T SH600000 20240102 2 930080 last=0",
                                     "0u T SH600000 20240102 2 930080 last=0",
                                     "0 T SH600000 20240102 2 930090 last=0",
                                 }));
}

// The restart date is compared with each request's end date: an earlier end finishes the request,
// an equal one leaves it as it was, and an open end (0) keeps it with its begin moved up to the
// restart date.
TEST_F(ProcessorTest, RestartEndsRequestsThatEndBeforeTheRestartDate) {
  add(request("old", 0, "SH600000", 20240101, 20240101));
  add(request("same", 0, "SZ000001", 20231201, 20240102));
  add(request("open", 1, "SH600001", 20231201, 0));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  FeedProcessor& p = *processor_;
  // This tick moves the current position to 20240103. Without it the restart on 20240102 would not
  // be a step back, and a position later than the current one is replaced by the current one.
  p.Push(p.Tick("same", "SZ000001", 20240103, 930010));
  ASSERT_TRUE(recorder_.WaitFor(1));
  ASSERT_EQ(p.PauseDataProcessor(), 1);
  ASSERT_EQ(p.UpdateDataProcessor(20240102, 2, 930000, 0), 1);
  ASSERT_TRUE(recorder_.WaitFor(2));
  // The finished request still gets its closing record, with "-" for the code, zeros for the
  // position and last=1, so its consumer learns that nothing more will come.
  EXPECT_EQ(recorder_.Lines()[1], "0 old - 0 0 0 last=1");
  const auto work = p.WorkRequests();
  ASSERT_EQ(work.size(), 2u);
  EXPECT_STREQ(work[0].szName, "same");
  EXPECT_EQ(+work[0].nBeginDate, 20231201) << "ends on the restart date: begin kept";
  EXPECT_EQ(+work[1].nBeginDate, 20240102);
}

// One closing record per request is expected, in the order the requests were added. No tick is
// pushed, so the marks do not depend on data having been delivered.
TEST_F(ProcessorTest, DataProcessorOverMarksEveryRequestWithoutALivePart) {
  add(request("T", 0, "SH600000"));
  add(request("D", 100, "SH600000"));
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  EXPECT_EQ(processor_->DataProcessorOver(), 1);
  ASSERT_TRUE(recorder_.WaitFor(2));
  EXPECT_THAT(recorder_.Lines(), ElementsAre("0 T - 0 0 0 last=1", "2 D - 0 last=1"));
}

}  // namespace
}  // namespace vexo::dataengine::processor_test
