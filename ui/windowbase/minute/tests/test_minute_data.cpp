// The minute chart's data road: day files read, minute requests queued, answers written to the
// day files and day buffers, the show buffers built, and the bookkeeping of outstanding requests.
// Requests and files are read back by Python's struct module.
#include <gtest/gtest.h>

#include <sstream>

#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {
namespace {

// The request bodies as Python's struct reads them: "market code date first zero open zero".
std::string python_requests(const std::vector<tagReqMinuteData>& requests) {
  // The records contain zero bytes, which a command-line argument cannot carry, so each byte
  // travels as two hex digits.
  std::string hex;
  for (const tagReqMinuteData& r : requests) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    for (size_t k = 0; k < sizeof r; ++k) {
      char b[3];
      std::snprintf(b, sizeof b, "%02x", p[k]);
      hex += b;
    }
  }
  // The '<' format has no padding: 1 + 15 + 3 * 4 + 2 = 30 bytes, which is also the loop's step. A
  // change to the request's layout must be made in both places.
  return wb_test::python(R"(
import struct, sys
data = bytes.fromhex(sys.argv[1])
for off in range(0, len(data), 30):
    m, code, date, first, zero, open_, zero2 = struct.unpack_from('<B15siiiBB', data, off)
    print(m, code.rstrip(b'\0').decode(), date, first, zero, open_, zero2)
)", {hex});
}

// Records of a day file as Python reads them: "slot time close date" of each non-empty record.
std::string python_file(const std::string& path) {
  // A record is 227 bytes with the time at offset 1, the close at 18 and the date at 66. Date 0
  // marks an empty slot, which is counted in "records" but not printed. A "rest" other than 0
  // means the file does not end on a record boundary.
  return wb_test::python(R"(
import struct, sys, os
if not os.path.exists(sys.argv[1]):
    print('missing'); sys.exit(0)
data = open(sys.argv[1], 'rb').read()
print('records', len(data) // 227, 'rest', len(data) % 227)
for n in range(len(data) // 227):
    kind, time = struct.unpack_from('<Bi', data, n * 227)
    close, = struct.unpack_from('<i', data, n * 227 + 18)
    date, = struct.unpack_from('<i', data, n * 227 + 66)
    if date:
        print(n, time, close, date)
)", {path});
}

using Data = MinuteTest;

// 253 bars are the whole day, slots 0 to 252, so that file leaves nothing to ask for.
TEST_F(Data, TodayFileDecidesBetweenNoRequestAndARequestForTheRest) {
  const tagStockBaseIndex s = stock(0, 0);
  show(s);
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  EXPECT_EQ(chart_->GetMinuteData(chart_->m_pStock, kToday), 0);
  EXPECT_TRUE(drain_requests().empty());
  EXPECT_EQ(chart_->m_mapTodayReady["0_600000"], 1);
  EXPECT_EQ(chart_->m_nDataCount, 253);  // drawn at once

  // Without the release, the whole day loaded above would still be held when the shorter file is
  // read.
  chart_->ReleaseAllMinData();
  write_bars(today_file("SH600000"), sh_day(kToday, 100));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  // The file holds slots 0 to 99, so the request starts at slot 100. Those 100 bars are already in
  // the day buffer while the answer is outstanding, as the last check shows.
  EXPECT_EQ(python_requests(drain_requests()), "0 600000 20240105 100 0 1 0\n");
  EXPECT_EQ(chart_->m_mapTodayReady["0_600000"], 0);
  EXPECT_EQ(chart_->m_nPendingRequests, 1);
  EXPECT_EQ(+chart_->m_mapDayData["0_600000"][kToday][99].close, +sh_day(kToday, 100)[99].close);
}

TEST_F(Data, HistoryDayWithoutFileAsksForTheWholeDayAndLeavesReadinessAlone) {
  show(stock(0, 0));
  chart_->GetMinuteData(chart_->m_pStock, kYesterday);
  EXPECT_EQ(python_requests(drain_requests()), "0 600000 20240104 0 0 0 0\n");
  // count() is used because operator[] would insert the very entry whose absence is checked.
  EXPECT_EQ(chart_->m_mapTodayReady.count("0_600000"), 0u);
  EXPECT_EQ(chart_->GetMinuteData(nullptr, kToday), -1);
}

TEST_F(Data, AnswerWithOpenLastBarWritesAllButItAndFillsTheDayBuffer) {
  show(stock(0, 0));
  write_bars(today_file("SH600000"), sh_day(kToday, 100));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  drain_requests();
  std::vector<tagMinuteDataBase> three;
  for (int s = 100; s < 103; ++s) three.push_back(bar(kToday, sh_slot_time(s), 1000 + s, 1000));
  // The 1 after the first slot marks the last bar as still open, so of slots 100 to 102 the last
  // may not reach the file.
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kToday, 100, 1, three));

  // 100 old records plus two closed bars make 102. A request starts at the file's record count, so
  // the next one would ask for slot 102 again.
  const std::string file = python_file(today_file("SH600000"));
  EXPECT_NE(file.find("records 102 rest 0\n"), std::string::npos) << file;
  std::ostringstream tail;
  for (int s = 100; s < 102; ++s) tail << s << ' ' << sh_slot_time(s) << ' ' << 1000 + s << ' ' << kToday << '\n';
  EXPECT_NE(file.find(tail.str()), std::string::npos) << file;
  // The leading newline ties the match to the slot column; a bare "102 " could also match inside
  // another number.
  EXPECT_EQ(file.find("\n102 "), std::string::npos);

  // Unlike the file, the day buffer takes the open bar too, so 103 bars are drawn.
  const tagMinuteDataBase* day = chart_->m_mapDayData["0_600000"][kToday];
  for (int s = 100; s < 103; ++s) EXPECT_EQ(+day[s].close, 1000 + s) << s;
  EXPECT_EQ(+day[103].trade_date, 0);
  EXPECT_EQ(chart_->m_nPendingRequests, 0);
  EXPECT_EQ(chart_->m_mapTodayReady["0_600000"], 1);
  EXPECT_EQ(chart_->m_nDataCount, 103);
}

// The head carries date 0, yet the bars are held under kToday and written to today's file.
TEST_F(Data, AnswerDatedZeroIsTodayAndMarksItReady) {
  show(stock(0, 0));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  drain_requests();
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, 0, 0, 0, sh_day(kToday, 20)));
  EXPECT_EQ(chart_->m_mapTodayReady["0_600000"], 1);
  ASSERT_EQ(chart_->m_mapDayData["0_600000"].count(kToday), 1u);
  EXPECT_EQ(chart_->GetNumByMinData(chart_->m_pStock), 20);
  EXPECT_NE(python_file(today_file("SH600000")).find("records 20 rest 0"), std::string::npos);
}

TEST_F(Data, ShowBuffersDropAuctionBarsOfSeveralDaysAndFillZeroPrices) {
  show(stock(0, 0), 2, kYesterday);
  std::vector<tagMinuteDataBase> yesterday = sh_day(kYesterday, 253);
  // Slot 40 is past the auction bars, so it stays in the two-day buffer and shows how a zero price
  // is filled.
  yesterday[40].close = 0;
  write_bars(home() + "data/SH600000/minute/202401/SH600000_20240104.quote", yesterday);
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(chart_->m_pStock, kYesterday);
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  EXPECT_TRUE(drain_requests().empty());
  chart_->SourceToShowData();
  const tagMinuteDataBase* show = chart_->m_mapShowData["0_600000"];
  ASSERT_NE(show, nullptr);
  int bars = 0;
  // A record with date 0 ends the show buffer.
  while (show[bars].trade_date != 0) {
    EXPECT_GE(+show[bars].time, 34200) << bars;  // seconds in a show buffer, none before 09:30
    ++bars;
  }
  // Each day loses its 11 bars before 09:30: 253 - 11 = 242.
  EXPECT_EQ(bars, 2 * 242);
  // Source slot 40 moves to 29 once the 11 auction bars are gone. In the next check the average
  // reads 10000 for a price of 1000, ten times the price's scale.
  EXPECT_EQ(+show[40 - 11].close, 1000);        // the zero price shows the reference
  EXPECT_EQ(+show[40 - 11].average, 10000);
  EXPECT_EQ(+show[242].trade_date, kToday);

  // One day keeps the auction bars.
  chart_->m_nDays = 1;
  // The days are already loaded, so changing the window and rebuilding is enough; slot 0 is then
  // the 09:15 auction bar.
  chart_->m_nFirstDate = kToday;
  chart_->SourceToShowData();
  EXPECT_EQ(+chart_->m_mapShowData["0_600000"][0].time, 9 * 3600 + 15 * 60);
}

// A key is the market, an underscore and the code. The shown SR405 also matches as sr405, while
// the overlay ab405 does not match as AB405. The market has to agree as well, so 4_SR405 fails.
TEST_F(Data, KeysMatchTheShownInstrumentIgnoringCaseButOverlaysExactly) {
  show(stock(5, 0));
  tagStockBaseIndex lower = stock(5, 0);
  vexo::set_text_field(lower.code, "ab405");
  add_overlay(lower);
  EXPECT_TRUE(chart_->IsSelfReciveData("5_SR405"));
  EXPECT_TRUE(chart_->IsSelfReciveData("5_sr405"));
  EXPECT_TRUE(chart_->IsSelfReciveData("5_ab405"));
  EXPECT_FALSE(chart_->IsSelfReciveData("5_AB405"));
  EXPECT_FALSE(chart_->IsSelfReciveData("4_SR405"));
}

// The code would put a path separator into the file name. The request and the day buffer work
// without a file, and the search covers the whole home folder for stray day files.
TEST_F(Data, CodeThatIsNoSafeFileNameUsesNoFileButIsStillRequested) {
  const tagStockBaseIndex unsafe = stock(0, 2);  // "../x"
  show(unsafe);
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  EXPECT_EQ(python_requests(drain_requests()), "0 ../x 20240105 0 0 1 0\n");
  answer(cmd_minutedata, minute_answer(unsafe, kToday, 0, 0, sh_day(kToday, 5)));
  EXPECT_EQ(chart_->GetNumByMinData(chart_->m_pStock), 5);
  EXPECT_EQ(vexo::testing::run({"/usr/bin/find", home(), "-name", "*.quote"}).out, "");
}

TEST_F(Data, OverlayOfAnotherMarketTakesTodayFromItsOwnMarket) {
  quote_->SetLastTradeDate(1, kYesterday);  // SZ closed a day earlier than SH
  show(stock(0, 0));
  const tagStockBaseIndex sz = stock(1, 0);
  add_overlay(sz);
  chart_->GetMinuteData(&sz, kYesterday);
  // The date is yesterday, yet the flag before the last zero is 1, as in a request for today; the
  // history request for the same date above has 0. What counts as today follows the instrument's
  // own market.
  EXPECT_EQ(python_requests(drain_requests()), "1 000001 20240104 0 0 1 0\n");
  answer(cmd_minutedata, minute_answer(sz, kYesterday, 0, 0, sh_day(kYesterday, 30)));
  EXPECT_NE(python_file(today_file("SZ000001")).find("records 30 rest 0"), std::string::npos);
  // The day is now held: asking again reads today's file and requests only the rest.
  chart_->GetMinuteData(&sz, kYesterday);
  EXPECT_EQ(python_requests(drain_requests()), "1 000001 20240104 30 0 1 0\n");
}

TEST_F(Data, AnswersCountDownOnlyTheRequestsTheirInstrumentStillWaitsFor) {
  show(stock(0, 0));
  const tagStockBaseIndex other = stock(0, 1);
  add_overlay(other);
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  chart_->GetMinuteData(&other, kToday);
  // Taking requests off the queue does not lower the pending count, which still stands at 2 below.
  EXPECT_EQ(drain_requests().size(), 2u);
  EXPECT_EQ(chart_->m_nPendingRequests, 2);

  // The overlay is removed while its request is out: its count goes with it.
  chart_->ReleaseMinData(&other);
  chart_->m_vecOverlay.clear();
  EXPECT_EQ(chart_->m_nPendingRequests, 1);
  // This late answer must neither use up the shown instrument's count nor create a day buffer for
  // the removed overlay.
  answer(cmd_minutedata, minute_answer(other, kToday, 0, 0, sh_day(kToday, 3)));
  EXPECT_EQ(chart_->m_nPendingRequests, 1);
  EXPECT_EQ(chart_->m_mapDayData.count("0_600001"), 0u);

  // A second answer for the shown instrument than was asked for counts nothing either.
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kToday, 0, 0, sh_day(kToday, 3)));
  EXPECT_EQ(chart_->m_nPendingRequests, 0);
  // The count stays at 0 instead of going negative, and the four bars are not stored: the chart
  // still holds the three of the first answer.
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kToday, 0, 0, sh_day(kToday, 4)));
  EXPECT_EQ(chart_->m_nPendingRequests, 0);
  EXPECT_EQ(chart_->GetNumByMinData(chart_->m_pStock), 3);
}

}  // namespace
}  // namespace minute_test
