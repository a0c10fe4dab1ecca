// Answers the minute chart must refuse or cut short: minute answers whose first slot, length or
// records do not hold, and snapshot series whose chunks overrun, outgrow the series buffer,
// interleave instruments or stop decoding. Every pool block taken for them goes back.
#include <gtest/gtest.h>

#include "link/zipunit/zip_snapshot.h"
#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {
namespace {

class Answers : public MinuteTest {
 protected:
  void SetUp() override {
    MinuteTest::SetUp();
    show(stock(0, 0));
  }

  // Asks for today's bars so that one answer is awaited.
  void await_one() {
    chart_->GetMinuteData(chart_->m_pStock, kToday);
    ASSERT_EQ(drain_requests().size(), 1u);
  }

  // A cmd_marketserial answer: head (market, code, snapshot, tail flag, more flag, stated
  // length) and the chunk bytes.
  static std::string serial(const tagStockBaseIndex& s, const std::string& chunk, bool more, int32_t stated = -1,
                            const tagMARKETDATABase* base = nullptr) {
    tagAnsMarketSerial head;
    std::memset(&head, 0, sizeof head);
    head.market = s.market();
    std::memcpy(head.code, s.code, sizeof s.code);
    if (base) head.snapshot = *base;
    head.moreChunks = more ? 1 : 0;
    head.chunkLength = stated < 0 ? static_cast<int32_t>(chunk.size()) : stated;
    return std::string(reinterpret_cast<const char*>(&head), sizeof head) + chunk;
  }
};

TEST_F(Answers, MinuteAnswersWithBadFirstSlotOrLengthStoreNothing) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t extra_length;  // added to the stated packed length
  } cases[] = {{"first slot -1", -1, 0}, {"first slot 1440", 1440, 0}, {"length past the body", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chart_->ReleaseAllMinData();
    await_one();
    const int64_t blocks = vexo_memory_blocks_in_use();
    std::string body = minute_answer(*chart_->m_pStock, kToday, c.first, 0, sh_day(kToday, 3));
    int32_t length;
    std::memcpy(&length, body.data() + 30, 4);
    length += c.extra_length;
    std::memcpy(body.data() + 30, &length, 4);
    answer(cmd_minutedata, body);
    EXPECT_EQ(chart_->GetNumByMinData(chart_->m_pStock), 0);
    EXPECT_EQ(chart_->m_nPendingRequests, 0);
    EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
  }
  // A body shorter than its head.
  await_one();
  const int64_t blocks = vexo_memory_blocks_in_use();
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kToday, 0, 0, {}).substr(0, 20));
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
}

TEST_F(Answers, MinuteAnswerStopsAtARecordThatDoesNotDecodeAndAtTheLastSlot) {
  await_one();
  // Three bars, the third cut short: its leading word states more bytes than follow.
  std::string body = minute_answer(*chart_->m_pStock, kToday, 0, 0, sh_day(kToday, 3));
  body.resize(body.size() - 3);
  int32_t length = static_cast<int32_t>(body.size() - sizeof(tagAnsMinuteData));
  std::memcpy(body.data() + 30, &length, 4);
  answer(cmd_minutedata, body);
  EXPECT_EQ(chart_->GetNumByMinData(chart_->m_pStock), 2);

  // Bars sent for slots beyond the day buffer are dropped; the walk ends there.
  chart_->ReleaseAllMinData();
  await_one();
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kToday, 1438, 0, sh_day(kToday, 3)));
  const tagMinuteDataBase* day = chart_->m_mapDayData["0_600000"][kToday];
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(+day[1439].trade_date, kToday);
  EXPECT_EQ(+day[1437].trade_date, 0);
}

TEST_F(Answers, SeriesChunksAreCheckedCollectedPerInstrumentAndReleased) {
  const tagStockBaseIndex shown = *chart_->m_pStock;
  const tagStockBaseIndex other = stock(0, 1);
  const int64_t blocks = vexo_memory_blocks_in_use();

  // A chunk that states more bytes than its body holds.
  answer(cmd_marketserial, serial(shown, std::string(10, 'x'), true, 11));
  EXPECT_EQ(chart_->m_pSerialBuf, nullptr);

  // Interleaved instruments: the unfinished series is dropped when another one starts.
  answer(cmd_marketserial, serial(shown, std::string(10, 'x'), true));
  EXPECT_EQ(chart_->m_nSerialLen, 10);
  answer(cmd_marketserial, serial(other, std::string(7, 'y'), true));
  EXPECT_EQ(chart_->m_nSerialLen, 7);
  EXPECT_EQ(chart_->m_serialKey, "0_600001");

  // The last chunk of an instrument neither shown nor overlaid: discarded whole.
  answer(cmd_marketserial, serial(other, std::string(5, 'y'), false));
  EXPECT_EQ(chart_->m_pSerialBuf, nullptr);
  EXPECT_EQ(chart_->m_mapDayData.count("0_600001"), 0u);

  // A series past 4 MiB is dropped, and so is the rest of it.
  const std::string big(2 * 1024 * 1024, 'z');
  answer(cmd_marketserial, serial(shown, big, true));
  answer(cmd_marketserial, serial(shown, big, true));
  EXPECT_EQ(chart_->m_nSerialLen, 4 * 1024 * 1024);
  answer(cmd_marketserial, serial(shown, "z", true));
  EXPECT_EQ(chart_->m_pSerialBuf, nullptr);
  answer(cmd_marketserial, serial(shown, "zz", false));
  EXPECT_EQ(chart_->m_pSerialBuf, nullptr);
  EXPECT_EQ(chart_->m_mapDayData.count("0_600000"), 0u);
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
}

TEST_F(Answers, SeriesRecordsMergeIntoTodayUntilOneDoesNotDecode) {
  const tagStockBaseIndex shown = *chart_->m_pStock;
  tagMARKETDATABase snapshot;
  std::memset(&snapshot, 0, sizeof snapshot);
  snapshot.day_kind = 2;
  snapshot.pre_close = 1000;
  snapshot.trade_date = kToday;
  snapshot.market = 0;
  std::string chunk;
  for (int k = 0; k < 3; ++k) {
    tagMARKETDATABase tick = snapshot;
    tick.time = (9 * 3600 + 31 * 60 + k * 60) * 10;
    tick.open = tick.high = tick.low = 1000;
    tick.last = 1001 + k;
    tick.volume = 100 * (k + 1);
    tick.amount = 100000 * (k + 1);
    char item[1024];
    const int n = zip_snapshot_client(shown.list_index, &tick, &shown, item);
    ASSERT_GT(n, 0);
    item[0] = static_cast<char>(item[0] | 0x08);  // the word's bit 3: the numbers are new values
    chunk.append(item, static_cast<size_t>(n));
  }
  const std::string first = chunk.substr(0, chunk.size() / 2);
  answer(cmd_marketserial, serial(shown, first, true, -1, &snapshot));
  // The last record is cut short: the walk ends before it.
  answer(cmd_marketserial, serial(shown, chunk.substr(first.size()) + chunk.substr(0, 6), false, -1, &snapshot));
  EXPECT_EQ(chart_->m_pSerialBuf, nullptr);
  const tagMinuteDataBase* day = chart_->m_mapDayData["0_600000"][kToday];
  ASSERT_NE(day, nullptr);
  int last = -1;
  for (int s = 0; s < 1440; ++s) {
    if (day[s].trade_date != 0) last = s;
  }
  ASSERT_GE(last, 13);
  EXPECT_EQ(+day[last].close, 1003);
}

}  // namespace
}  // namespace minute_test
