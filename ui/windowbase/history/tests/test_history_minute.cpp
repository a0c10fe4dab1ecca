// Minute history: day files written by an independent peer, the requests for missing days and
// the deferred first load.
#include <filesystem>

#include "shared/command_codes.h"
#include "shared/messages.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// Checks how GetMinuteData_history builds the chart's minute series from day files and asks the
// server for days that have none. A test writes files through Python, sets the oldest date allowed
// (m_minFirstDate) and the exclusive upper date (m_minDateLimit), and starts the walk at a trade
// day. The walk goes back day by day: a day with a file is put in front of m_minSrc, a missing one
// goes into a request that the fixture records in sent(). Each call lowers m_minDateLimit, so a
// following call has to start below it.
class MinuteLoading : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make();
    show_instrument(chart_, instrument());
    chart_->m_minuteMode = 1;
    chart_->m_periodIndex = 6;
    chart_->m_minuteMultiple = 1;
    chart_->m_barsFit = 2000;
    chart_->m_minFirstDate = trade_day_before(kLastTradeDate, 30);
  }

  // The month folder is the date without its last two digits, so 20240105 lies in minute/202401.
  std::string day_file(int32_t date) const {
    return home_.path() + "/data/SH600000/minute/" + std::to_string(date / 100) + "/SH600000_" + std::to_string(date) +
           ".quote";
  }

  // Python writes a day of `count` minute records from hh:mm on; the first `status1` have status 1,
  // the next `open0` open 0 (reference price 990).
  void write_day(int32_t date, int count, int startMinute, int status1 = 0, int open0 = 0) {
    // Python's open() does not create folders, so the month folder must exist first.
    std::filesystem::create_directories(std::filesystem::path(day_file(date)).parent_path());
    // A record is 227 bytes without padding: 26 bytes of leading fields, zeros up to offset 66,
    // the date and the reference price 990 as two int32, then zeros to the end. Time counts tenths
    // of a second, so a minute is 600. Bar i opens at 1000+i, with its high 5 above, its low 5
    // below and its close 1 above; a bar without an open has 0 in all four.
    wb_test::python(
        "import struct,sys\n"
        "path,date,count,start,s1,o0=sys.argv[1],*map(int,sys.argv[2:])\n"
        "out=b''\n"
        "for i in range(count):\n"
        "  t=(start+i)*600\n"
        "  status=1 if i<s1 else 0\n"
        "  p=0 if s1<=i<s1+o0 else 1000+i\n"
        "  rec=struct.pack('<BiBiiiii',2,t,status,p,p+5 if p else 0,p-5 if p else 0,p+1 if p else 0,0)\n"
        "  rec+=bytes(66-len(rec))+struct.pack('<ii',date,990)\n"
        "  out+=rec+bytes(227-len(rec))\n"
        "open(path,'wb').write(out)\n",
        {day_file(date), std::to_string(date), std::to_string(count), std::to_string(startMinute),
         std::to_string(status1), std::to_string(open0)});
  }

  // The dates and count of a recorded cmd_period_minutedata body, read by Python.
  std::string request_fields(const Sent& s) {
    // The body is packed: 1 + 15 + 8*4 + 4 + 1 + 1 = 54 bytes. The '<' in the format switches off
    // alignment, so unpack fails if the length differs.
    return wb_test::python(
        "import struct,sys\n"
        "b=bytes.fromhex(sys.argv[1])\n"
        "m,code,*rest=struct.unpack('<B15s8iiBB',b)\n"
        "dates,n,one,zero=rest[:8],rest[8],rest[9],rest[10]\n"
        "print(len(b),m,code.rstrip(b'\\0').decode(),n,one,zero,' '.join(map(str,dates)))\n",
        {hex_of(s.body)});
  }

  std::string dates_text(const std::vector<int32_t>& dates) {
    std::string out;
    // The body has eight date slots whatever the count is, so unused ones are expected as 0.
    for (size_t i = 0; i < 8; ++i) out += (i ? " " : "") + std::to_string(i < dates.size() ? dates[i] : 0);
    return out;
  }

  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(MinuteLoading, DayFilesAreTrimmedAndPrependedNewestLast) {
  const int32_t d1 = trade_day_before(kLastTradeDate, 1);
  const int32_t d2 = trade_day_before(kLastTradeDate, 2);
  write_day(d1, 20, 9 * 60 + 15);                // 09:15 on: ten auction minutes before 09:25
  write_day(d2, 12, 9 * 60 + 30, 3, 2);         // three of status 1, then two without an open
  // With d2 as the oldest date the walk ends after the second file, which is why no request is
  // expected at the end.
  chart_->m_minFirstDate = d2;
  chart_->m_minDateLimit = d1 + 1;
  EXPECT_EQ(chart_->GetMinuteData_history(chart_->m_stock, d1), 1);
  // Nine bars are left of d2 (12 less the three of status 1) and ten of d1 (20 less the ten before
  // 09:25). The two bars without an open are kept.
  ASSERT_EQ(chart_->m_minSrcCount, 9 + 10);
  EXPECT_EQ(chart_->m_minOldestDate, d2);
  EXPECT_EQ(chart_->m_minNewestDate, d1);
  EXPECT_EQ(chart_->m_minDateLimit, d2);
  // The older day first: its bars 3 and 4 show the reference price.
  EXPECT_EQ(+chart_->m_minSrc[0].trade_date, d2);
  // The unary plus hands gtest a copy of the value, so its const reference does not bind to the
  // record's own field.
  EXPECT_EQ(+chart_->m_minSrc[0].close, 990);
  EXPECT_EQ(+chart_->m_minSrc[1].high, 990);
  EXPECT_EQ(+chart_->m_minSrc[2].open, 1005);
  EXPECT_EQ(+chart_->m_minSrc[9].trade_date, d1);
  EXPECT_EQ(+chart_->m_minSrc[9].time, (9 * 60 + 25) * 600);
  EXPECT_EQ(chart_->m_showCount, 19);
  EXPECT_TRUE(sent().empty());
}

TEST_F(MinuteLoading, MissingDaysAreAskedNewestFirstUpToTheScreenOrEight) {
  struct Case {
    const char* name;
    int32_t multiple;
    int32_t barsFit;
    int dates;
  };
  // 253 minutes a day: with 200 five-minute bars, four days reach 1,012 > 1,004.
  const Case cases[] = {{"five minutes", 5, 200, 4}, {"one minute, a wide screen", 1, 5000, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent().clear();
    // One chart serves both cases. Without clearing its data and the recorded requests, the second
    // case would start from the date limit the first one left.
    chart_->ResetSelfData();
    chart_->m_minuteMultiple = c.multiple;
    chart_->m_barsFit = c.barsFit;
    const int32_t d1 = trade_day_before(kLastTradeDate, 1);
    chart_->m_minDateLimit = d1 + 1;
    // The result is 0 because no file was found and nothing was merged; the calls that merge a day
    // return 1.
    EXPECT_EQ(chart_->GetMinuteData_history(chart_->m_stock, d1), 0);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].command, static_cast<uint32_t>(cmd_period_minutedata));
    std::vector<int32_t> expected;
    // The second case would need about twenty days for 5,000 bars, but the request ends at its
    // eight date slots.
    for (int n = 1; n <= c.dates; ++n) expected.push_back(trade_day_before(kLastTradeDate, n));
    EXPECT_EQ(request_fields(sent()[0]),
              "54 0 600000 " + std::to_string(c.dates) + " 1 0 " + dates_text(expected) + "\n");
    // The limit moves to the oldest date asked for, so the next walk does not ask for the same
    // days again.
    EXPECT_EQ(chart_->m_minDateLimit, expected.back());
  }
}

TEST_F(MinuteLoading, ALongPeriodPostsTheBusyNoticeOnce) {
  chart_->m_minuteMultiple = 30;
  // 30 minutes times 100 bars is 3,000 minutes, about twelve days of 253, which is more than the
  // eight dates of one request. A second call is therefore needed to fill the screen.
  chart_->m_barsFit = 100;
  const int32_t d1 = trade_day_before(kLastTradeDate, 1);
  chart_->m_minDateLimit = d1 + 1;
  chart_->GetMinuteData_history(chart_->m_stock, d1);
  // Starts one trade day below the limit that the first call left, so this call asks for older
  // days.
  chart_->GetMinuteData_history(chart_->m_stock, trade_day_before(chart_->m_minDateLimit, 1));
  EXPECT_EQ(sent().size(), 2u);
  std::vector<std::pair<WPARAM, LPARAM>> notices;
  MSG msg;
  while (PeekMessageW(&msg, host_, WM_VEXO_CHART_BUSY, WM_VEXO_CHART_BUSY, PM_REMOVE)) {
    notices.emplace_back(msg.wParam, msg.lParam);
  }
  EXPECT_EQ(notices, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1}}));
}

TEST_F(MinuteLoading, AnOversizedDayFileIsReadWithinOneDay) {
  const int32_t d1 = trade_day_before(kLastTradeDate, 1);
  write_day(d1, 2000, 9 * 60 + 30);
  chart_->m_minFirstDate = d1;
  chart_->m_minDateLimit = d1 + 1;
  EXPECT_EQ(chart_->GetMinuteData_history(chart_->m_stock, d1), 1);
  // 1,440 is 24 * 60, the minutes of a whole day; the other 560 records of the file are not taken.
  EXPECT_EQ(chart_->m_minSrcCount, 1440);
}

TEST_F(MinuteLoading, ADayThatDoesNotFitTheBufferIsNotMergedAndTheWalkEnds) {
  const int32_t d1 = trade_day_before(kLastTradeDate, 1);
  const int32_t d2 = trade_day_before(kLastTradeDate, 2);
  const int32_t d3 = trade_day_before(kLastTradeDate, 3);  // no file: asked if the walk went on
  write_day(d1, 200, 9 * 60 + 30);
  write_day(d2, 200, 9 * 60 + 30);
  // The first day's 200 bars fit into 300, but adding the second day would make 400.
  chart_->m_minCapacity = 300;
  chart_->m_minFirstDate = d3;
  chart_->m_minDateLimit = d1 + 1;
  EXPECT_EQ(chart_->GetMinuteData_history(chart_->m_stock, d1), 1);
  ASSERT_EQ(chart_->m_minSrcCount, 200);
  EXPECT_EQ(+chart_->m_minSrc[0].trade_date, d1);
  EXPECT_EQ(+chart_->m_minSrc[199].trade_date, d1);
  // The slot after the last bar is still zero, so no part of the rejected day was copied.
  EXPECT_EQ(+chart_->m_minSrc[200].trade_date, 0);
  EXPECT_EQ(chart_->m_minOldestDate, d1);
  // The limit stays at the day that was merged; the rejected day does not move it.
  EXPECT_EQ(chart_->m_minDateLimit, d1);
  EXPECT_TRUE(sent().empty());
}

TEST_F(MinuteLoading, TheDeferredFirstLoadRunsOnce) {
  // A new chart is needed because SetUp has already given chart_ an instrument.
  vexoHistoryChart* fresh = make();
  EXPECT_EQ(fresh->GetDelayMinuteData(), 0);  // no instrument yet
  EXPECT_EQ(fresh->GetDelayMinuteData(), 0);
  show_instrument(fresh, instrument());
  EXPECT_EQ(fresh->GetDelayMinuteData(), 0);  // remembers it
  EXPECT_EQ(fresh->GetDelayMinuteData(), 1);  // loads it
  EXPECT_EQ(fresh->GetDelayMinuteData(), -1);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].command, static_cast<uint32_t>(cmd_historydata));
}

}  // namespace
}  // namespace history_test
