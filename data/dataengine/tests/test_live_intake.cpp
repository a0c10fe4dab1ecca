// Live intake: pushed ticks and minute bars put straight into the quote store's rings, read back
// by slot and checked against the request that wants their code (window, range mode, trading
// time, longer minute periods), then converted at once or queued.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "data/dataengine/tests/data_processor_fixture.h"

namespace vexo::dataengine::processor_test {
namespace {

class LiveIntakeTest : public ProcessorTest {
 protected:
  // Stores a tick of the instrument at (market, position) in the snapshot ring; its slot.
  int32_t tick_slot(int32_t market, int32_t position, int32_t hhmmsst, int32_t day_kind = 2) {
    tagMARKETDATABase raw;
    std::memset(&raw, 0, sizeof raw);
    raw.day_kind = static_cast<uint8_t>(day_kind);
    raw.time = himmssms_to_timestamp(hhmmsst);
    raw.trade_date = kDate;
    raw.last = 1000;
    return static_cast<int32_t>(quote_->cacheMktSnapshot(
        tagItemIndex::make(0, false, 0, false, static_cast<uint32_t>(market),
                           static_cast<uint32_t>(position)),
        raw));
  }
  int32_t minute_slot(int32_t market, int32_t position, int32_t hhmmsst, int64_t volume = 1) {
    tagMinuteDataBase raw;
    std::memset(&raw, 0, sizeof raw);
    raw.day_kind = 2;
    raw.time = himmssms_to_timestamp(hhmmsst);
    raw.trade_date = kDate;
    raw.open = raw.high = raw.low = raw.close = 1000;
    raw.volume = volume;
    return static_cast<int32_t>(quote_->cacheMinSnapshot(
        tagItemIndex::make(1, false, 0, false, static_cast<uint32_t>(market),
                           static_cast<uint32_t>(position)),
        raw));
  }
  int32_t tick(int32_t slot, tagAnsCPlusSubQuoteTick* out) {
    if (out != nullptr) std::memset(out, 0, sizeof *out);
    return processor_->AnalyzeQuoteData(0x20003, slot, out);
  }
  int32_t minute(int32_t slot, tagAnsCPlusSubQuoteMinute* out) {
    if (out != nullptr) std::memset(out, 0, sizeof *out);
    return processor_->AnalyzeQuoteData(0x20016, slot, out);
  }
  static tagCPlusSubscribeQuote windowed(const char* name, int32_t frequency, const char* codes,
                                         int32_t range_mode) {
    tagCPlusSubscribeQuote r = request(name, frequency, codes);
    r.nRangeMode = range_mode;
    r.nBeginTime = 100000;
    r.nEndTime = 113000;
    return r;
  }
};

// Market 0 positions: 0 SH600000, 1 SH600001; market 1 position 0 SZ000001.
TEST_F(LiveIntakeTest, TicksFollowTheRequestWindowAndAreConvertedOnce) {
  add(windowed("T", 0, "SH600000", 0));
  add(windowed("W", 0, "SH600001", 1));
  add(request("M", 1, "SZ000001"));

  struct Case {
    int32_t market, position, time, day_kind, result;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 959599, 2, 0, "before the window"},
      {0, 0, 1000000, 2, 1, "the window's first tenth"},
      {0, 0, 1000000, 2, 0, "the same tick again is not newer"},
      {0, 0, 1130000, 2, 1, "the window's last tenth"},
      {0, 0, 1130001, 2, 0, "after the window"},
      {0, 0, 1100000, 3, 0, "a later day kind than the window's end"},
      {0, 1, 1130001, 2, 1, "range mode 1: every time passes"},
      {1, 0, 1000000, 2, 0, "a code only a minute request wants"},
  };
  for (const Case& c : cases) {
    tagAnsCPlusSubQuoteTick out;
    EXPECT_EQ(tick(tick_slot(c.market, c.position, c.time, c.day_kind), &out), c.result) << c.why;
    if (c.result == 1) {
      EXPECT_EQ(+out.nTime, c.time) << c.why;
      EXPECT_EQ(+out.dPrice[4], 10.0) << c.why;
    }
  }
  tagAnsCPlusSubQuoteTick out;
  EXPECT_EQ(tick(0, &out), 1) << "slot 0: nothing to take";
  EXPECT_EQ(tick(65536, &out), 0) << "outside the ring";
  EXPECT_EQ(tick(-5, &out), 0);
  EXPECT_EQ(processor_->kel_memory_statics(), 0) << "direct conversion keeps no block";
}

TEST_F(LiveIntakeTest, QueuedTicksGoWhereTheLiveQueuePoints) {
  add(request("T", 0, "SH600000"));
  // No queue designated yet: the record is taken and given back.
  EXPECT_EQ(tick(tick_slot(0, 0, 1000000), nullptr), 1);
  EXPECT_EQ(processor_->QueueSize(), 0u);
  EXPECT_EQ(processor_->kel_memory_statics(), 0);

  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  processor_->EnterLivePhase();
  EXPECT_EQ(tick(tick_slot(0, 1, 1000010), nullptr), 0) << "no request wants SH600001";
  EXPECT_EQ(tick(tick_slot(0, 0, 1000010), nullptr), 1);
  ASSERT_TRUE(recorder_.WaitFor(1));
  ASSERT_TRUE(processor_->WaitPublishIdle());
  EXPECT_THAT(recorder_.Lines(), ::testing::ElementsAre("0 T SH600000 20240102 2 1000010 last=1"));
}

TEST_F(LiveIntakeTest, TradingTimeCheckWhenTurnedOn) {
  add(request("T", 0, "SH600000,SZ000001"));
  tagAnsCPlusSubQuoteTick out;
  processor_->SetCheckValidTradeTime(1);
  EXPECT_EQ(tick(tick_slot(0, 0, 1200000), &out), 0) << "midday break";
  EXPECT_EQ(tick(tick_slot(0, 0, 1000000), &out), 1);
  processor_->SetCheckValidTradeTime(0);
  EXPECT_EQ(tick(tick_slot(0, 0, 1200000), &out), 1);
}

TEST_F(LiveIntakeTest, MinuteBarsOfALongerPeriodAreBuiltBeforeTheyGoOn) {
  add(request("F", 5, "SH600000"));
  add(request("One", 1, "SZ000001"));
  processor_->AddMinuteBuild("F", "SH600000");
  tagAnsCPlusSubQuoteMinute out;
  for (int32_t hhmm = 930; hhmm <= 934; ++hhmm) {
    EXPECT_EQ(minute(minute_slot(0, 0, hhmm * 1000), &out), 0) << hhmm << " leaves the bar open";
  }
  ASSERT_EQ(minute(minute_slot(0, 0, 935000), &out), 1);
  EXPECT_STREQ(out.szName, "F");
  EXPECT_EQ(+out.nTime, 935599) << "labelled with its bucket's end";
  EXPECT_EQ(+out.llValue[0], 6) << "the six bars 09:30 to 09:35";
  EXPECT_EQ(minute(minute_slot(0, 0, 936000), &out), 0) << "the next bar starts afresh";

  // One-minute bars go on unchanged; the window's begin is the end of the first minute.
  EXPECT_EQ(minute(minute_slot(1, 0, 930000), &out), 0);
  EXPECT_EQ(minute(minute_slot(1, 0, 931000), &out), 1);
  EXPECT_EQ(+out.nTime, 931000);
  EXPECT_EQ(minute(minute_slot(0, 1, 931000), &out), 0) << "no request wants SH600001";
}

// The request thread opens and cancels the work blocks while the consumer's thread builds bars
// in them: each use of a block happens under the subscription lock, so none is used after it
// was given back.
TEST_F(LiveIntakeTest, WorkBlocksChangeSafelyWhileBarsArrive) {
  add(request("F", 5, "SH600000"));
  std::vector<int32_t> slots;
  for (int32_t hhmm = 930; hhmm < 1000; ++hhmm) slots.push_back(minute_slot(0, 0, hhmm * 1000));
  std::atomic<bool> done{false};
  std::thread intake([&] {
    tagAnsCPlusSubQuoteMinute out;
    while (!done.load()) {
      for (int32_t slot : slots) minute(slot, &out);
    }
  });
  for (int i = 0; i < 300; ++i) {
    processor_->AddMinuteBuild("F", "SH600000");
    Sleep(0);
    processor_->CancelSubQuoteItem();
  }
  done = true;
  intake.join();
  EXPECT_EQ(processor_->kel_memory_statics(), 0);
}

}  // namespace
}  // namespace vexo::dataengine::processor_test
