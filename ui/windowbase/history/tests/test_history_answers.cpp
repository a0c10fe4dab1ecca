// Server answers of the history chart as the link hands them over (pool blocks with their
// recorded lengths): minute days decoded, written and merged, malformed or stale answers refused
// and released, daily answers released in every state, and snapshot series collected per
// instrument and applied at their last chunk.
#include <filesystem>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/bar_request_records.h"
#include "link/socketcomm/socket_answers.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_live_handlers.h"
#include "ui/windowbase/history/history_records.h"
#include "ui/windowbase/history/tests/answer_fixture.h"
#include "ui/windowbase/minute/minute_records.h"

namespace history_test {
namespace {

// A Friday one week before kLastTradeDate, so it is in the weekday calendar and counts as a
// completed day, whose answer goes to disk.
constexpr int32_t kFinishedDay = 20241220;

class HistoryAnswers : public AnswerTest {};

TEST_F(HistoryAnswers, AFinishedDayIsWrittenWholeAndMergedTrimmed) {
  chart_->m_minDateLimit = kFinishedDay;
  deliver(cmd_period_minutedata, minute_answer(kFinishedDay, 0, 241));
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
  const std::string bytes = vexo::testing::read_file(day_file(kFinishedDay));
  // A finished day has slots 0 to 240, and the size shows that the file is a bare array of 241
  // records with no header. The file keeps them all even though the merged series is trimmed.
  ASSERT_EQ(bytes.size(), 241 * sizeof(tagMinuteDataBase));
  for (int32_t slot = 0; slot < 241; ++slot) {
    SCOPED_TRACE(slot);
    tagMinuteDataBase stored;
    // Copied out because the string's bytes need not be aligned for the record.
    std::memcpy(&stored, bytes.data() + slot * sizeof stored, sizeof stored);
    const tagMinuteDataBase sent = sim::generated_minute("600000", kFinishedDay, slot);
    // Unary plus yields a temporary value; EXPECT_EQ takes its arguments by reference, which
    // cannot bind to a field of a packed record.
    EXPECT_EQ(+stored.time, +sent.time);
    EXPECT_EQ(+stored.close, +sent.close);
    EXPECT_EQ(+stored.volume, +sent.volume);
    EXPECT_EQ(+stored.trade_date, kFinishedDay);
  }
  EXPECT_GT(chart_->m_minSrcCount, 0);
  EXPECT_EQ(chart_->m_minOldestDate, kFinishedDay);
  EXPECT_LT(chart_->m_minTodayStart, 0);  // not today
  // The chain asked for the day before, the panes not being full... or rebuilt when they are.
  EXPECT_FALSE(sent().empty() && chart_->m_minSrcCount < chart_->m_barsFit);
}

TEST_F(HistoryAnswers, DateZeroIsTheLastTradeDateThroughout) {
  chart_->m_minDateLimit = kLastTradeDate;
  // The head keeps date 0 while the bars are generated for kLastTradeDate, so the chart has to
  // resolve the date itself.
  deliver(cmd_period_minutedata, minute_answer(0, 0, 30));
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
  // An unresolved zero would give this folder, since the path uses date / 100 and 0 / 100 is 0.
  EXPECT_FALSE(std::filesystem::exists(home_.path() + "/data/SH600000/minute/0"));
  EXPECT_FALSE(std::filesystem::exists(day_file(kLastTradeDate)));  // today is never written
  EXPECT_EQ(chart_->m_minOldestDate, kLastTradeDate);
  // The field acts as a count of today's merged bars: with nothing but today in the series it
  // equals the whole count.
  EXPECT_EQ(chart_->m_minTodayStart, chart_->m_minSrcCount);
  EXPECT_GT(chart_->m_minSrcCount, 0);
}

TEST_F(HistoryAnswers, AnEmptyDayOfTheLastTradeDateStartsTheLiveMerge) {
  chart_->m_minDateLimit = kLastTradeDate;
  // With a count of 0 the body is the head alone with length 0. Such an answer still moves
  // m_minTodayStart from negative, meaning unknown, to 0, meaning known and empty.
  deliver(cmd_period_minutedata, minute_answer(kLastTradeDate, 0, 0));
  EXPECT_EQ(chart_->m_minTodayStart, 0);
  EXPECT_EQ(chart_->m_minOldestDate, kLastTradeDate);
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
}

TEST_F(HistoryAnswers, AnOverlayOfAnotherMarketKeepsItsOwnLastTradeDate) {
  // SZ is a day behind SH: its day of 2024-12-26 is still open.
  constexpr int32_t kSzToday = 20241226;
  tagStockBaseIndex sz = instrument(0, "000001", 0);
  // Replaces the market 0 key that instrument() made; the market in the key has to match the list
  // it is installed in.
  sz.key = vexo::make_stock_key(1, 0, 2);
  quote_->AddTradeDate(1, static_cast<int32_t>(calendar_.size()), calendar_.data());
  quote_->SetLastTradeDate(1, kSzToday);
  quote_->SetStockCodeList(1, &sz, 1, 16);
  ASSERT_EQ(chart_->OverlayStock(sz), 0);
  // The head says date 0 and market 1, so the 20241226 expected below can come only from market
  // 1's own last trade date, not from market 0's 20241227.
  deliver(cmd_period_minutedata, minute_answer(0, 0, 30, "000001", -1, 1));
  const vexoHistoryChart::tagHisStockIndex& entry = chart_->m_overlayIndex.begin()->second;
  EXPECT_EQ(entry.minOldestDate, kSzToday);
  EXPECT_EQ(entry.todayMinuteCount, entry.minSrcCount);
  EXPECT_GT(entry.minSrcCount, 0);
  EXPECT_FALSE(std::filesystem::exists(home_.path() + "/data/SZ000001/minute/202412/SZ000001_20241226.quote"));
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
}

TEST_F(HistoryAnswers, MalformedAndStaleMinuteAnswersAreReleasedWithoutEffect) {
  // Starts from a head with no bars, then adds 64 bytes and patches the head's length to 64. The
  // length check therefore passes and the refusal has to come from decoding.
  std::string garbage = minute_answer(kFinishedDay, 0, 0);
  garbage += std::string(64, '\xff');
  tagAnsMinuteData head;
  std::memcpy(&head, garbage.data(), sizeof head);
  head.length = 64;
  std::memcpy(garbage.data(), &head, sizeof head);
  struct Case {
    const char* name;
    std::string body;
    bool merges;
  };
  // Slots run from 0 to 1439. Starting at 1440 is refused, while 1430 with 10 bars ends at 1439
  // and is merged.
  const Case cases[] = {
      {"first minute past the day", minute_answer(kFinishedDay, 1440, 3), false},
      {"negative first minute", minute_answer(kFinishedDay, -1, 3), false},
      {"length past the body", minute_answer(kFinishedDay, 0, 3, "600000", 100000), false},
      {"shorter than its head", std::string(20, '\0'), false},
      {"an instrument not shown", minute_answer(kFinishedDay, 0, 3, "600001"), false},
      {"an unknown code", minute_answer(kFinishedDay, 0, 3, "999999"), false},
      {"undecodable bytes", garbage, false},
      {"the last minutes of the day", minute_answer(kFinishedDay, 1430, 10), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show_instrument(chart_, instrument());
    // Cleared after the reset, so that only requests caused by the answer are counted.
    sent().clear();
    deliver(cmd_period_minutedata, c.body);
    EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
    EXPECT_EQ(chart_->m_minSrcCount > 0, c.merges);
    if (!c.merges) {
      // A refused answer must not set off the request for a further day.
      EXPECT_TRUE(sent().empty());
    }
  }
}

TEST_F(HistoryAnswers, DailyAnswersAreReleasedInEveryState) {
  tagAnsHistorydataHead head{};
  vexo::set_text_field(head.code, "600000");
  const std::string ours(reinterpret_cast<const char*>(&head), sizeof head);
  vexo::set_text_field(head.code, "600001");
  const std::string stale(reinterpret_cast<const char*>(&head), sizeof head);
  vexo::set_text_field(head.code, "999999");
  const std::string unknown(reinterpret_cast<const char*>(&head), sizeof head);
  struct Case {
    const char* name;
    // A reference is enough: the named strings outlive the array, and brace initialization of the
    // aggregate extends the life of the temporary from substr to that of cases. A constructor
    // taking the string would leave it dangling.
    const std::string& body;
    int32_t minuteMode;
    bool hidden;
  };
  const Case cases[] = {
      {"minute mode", ours, 1, false}, {"stale", stale, 0, false},   {"unknown", unknown, 0, false},
      {"hidden chart", ours, 0, true}, {"short", ours.substr(0, 10), 0, false}, {"ours", ours, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chart_->m_minuteMode = c.minuteMode;
    // Set for each case, so the chart hidden by one case is visible again in the next.
    ShowWindow(chart_->m_hWnd, c.hidden ? SW_HIDE : SW_SHOW);
    deliver(cmd_historydata, c.body);
    // Once posted, the block belongs to the receiver, so every early exit has to release it. The
    // baseline is from SetUp, so a block lost in one case fails the later ones too.
    EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
  }
}

class HistorySeries : public HistoryAnswers {
 protected:
  void SetUp() override {
    AnswerTest::SetUp();
    // Zero says today's count is known, so a completed series is applied at once instead of being
    // held back as in the last test.
    chart_->m_minTodayStart = 0;
    chart_->m_minSrcCount = 0;
  }

  // A chunk of ticks [from, to) of `code`, each as the change from the one before.
  static std::string chunk(const char* code, int from, int to, bool more, int32_t statedLength = -1) {
    std::string packed;
    for (int k = from; k < to; ++k) {
      // Tick k is packed against tick k - 1, so consecutive chunks must meet exactly: [2, 6) holds
      // ticks 2 to 5 and the next starts at 6.
      packed += sim::zip_stock_change(0, 0, sim::generated_tick(code, kLastTradeDate, k - 1),
                                      sim::generated_tick(code, kLastTradeDate, k), false);
    }
    tagAnsMarketSerial head{};
    vexo::set_text_field(head.code, code);
    // Every chunk carries tick 1 as its base, even one starting at tick 6, so later chunks decode
    // only after the earlier ones.
    head.snapshot = sim::generated_tick(code, kLastTradeDate, 1);
    head.moreChunks = more ? 1 : 0;
    head.chunkLength = statedLength < 0 ? static_cast<int32_t>(packed.size()) : statedLength;
    return std::string(reinterpret_cast<const char*>(&head), sizeof head) + packed;
  }
};

TEST_F(HistorySeries, ThreeChunksAreAppliedAtTheThird) {
  deliver(cmd_marketserial, chunk("600000", 2, 6, true));
  deliver(cmd_marketserial, chunk("600000", 6, 12, true));
  EXPECT_EQ(chart_->m_minSrcCount, 0);
  EXPECT_GT(chart_->m_serialLength, 0);
  deliver(cmd_marketserial, chunk("600000", 12, 21, false));
  EXPECT_EQ(chart_->m_serialLength, 0);
  EXPECT_EQ(chart_->m_serialBuffer, nullptr);
  ASSERT_GT(chart_->m_minSrcCount, 0);
  // The upper bound 21 is exclusive, so tick 20 is the last one and sets the final bar's close.
  const tagMARKETDATABase last = sim::generated_tick("600000", kLastTradeDate, 20);
  EXPECT_EQ(+chart_->m_minSrc[chart_->m_minSrcCount - 1].close, +last.last);
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
}

TEST_F(HistorySeries, BadSeriesAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
  };
  const std::string big(sizeof(tagAnsMarketSerial) + 3 * 1024 * 1024, '\0');
  // Holds no ticks but states 3 MiB, and the resize pads the body to match. One such chunk is
  // within the limit; the second brings the total to 6 MiB, past 4 MiB.
  std::string bigChunk = chunk("600000", 2, 2, true, 3 * 1024 * 1024);
  bigChunk.resize(big.size());
  const Case cases[] = {
      {"chunk past its body", {chunk("600000", 2, 6, true), chunk("600000", 6, 21, false, 100000)}},
      {"interleaved instruments", {chunk("600000", 2, 6, true), chunk("600001", 6, 21, false)}},
      {"over 4 MiB", {bigChunk, bigChunk}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The chart is not reset between cases, so a refusal must also drop the chunks already
    // collected, or they would leak into the next case.
    for (const std::string& body : c.chunks) deliver(cmd_marketserial, body);
    EXPECT_EQ(chart_->m_minSrcCount, 0);
    EXPECT_EQ(chart_->m_serialLength, 0);
    EXPECT_EQ(chart_->m_serialBuffer, nullptr);
    EXPECT_EQ(vexo_memory_blocks_in_use(), blocks_);
  }
}

TEST_F(HistorySeries, TheMainSeriesWaitsWhileTodaysCountIsUnknown) {
  chart_->m_minTodayStart = -1;
  deliver(cmd_marketserial, chunk("600000", 2, 21, false));
  EXPECT_EQ(chart_->m_minSrcCount, 0);
  // Ticks 2 to 20 make 19; they are decoded and kept in order rather than dropped, while no bar is
  // built.
  EXPECT_EQ(chart_->m_pendingTicks.size(), 19u);
  EXPECT_EQ(+chart_->m_pendingTicks.back().last, +sim::generated_tick("600000", kLastTradeDate, 20).last);
}

}  // namespace
}  // namespace history_test
