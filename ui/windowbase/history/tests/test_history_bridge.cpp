// The strategy data bridge with the stand-in engine: the records the callback receives (read by
// Python's struct), the lines and signal points the answers bring, live bars held back while a
// posting is unanswered, postings restarted and a chart destroyed while the engine holds the
// callback. Its posting threads run under ThreadSanitizer.
#include <cmath>
#include <chrono>
#include <sstream>
#include <thread>

#include "base/calculation/vexo_calc_formula.h"
#include "platform/kernel/wait_probe.h"

#include "tools/strategyengine/history_bridge_engine.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

using strategy_engine::HistoryBridgeEngine;

constexpr char kName[] = "EXT";
constexpr int kPane = 2;

class HistoryBridge : public HistoryTest {
 protected:
  // A daily chart of `days` bars whose pane 2 shows the outside indicator kName.
  vexoHistoryChart* daily_chart(int days) {
    vexoHistoryChart* chart = make();
    show_instrument(chart, instrument());
    int32_t n = 0;
    for (int32_t d : calendar_) {
      if (d < 20200101 || n >= days) continue;
      const int32_t mid = 1000 + static_cast<int32_t>(150 * std::sin(n / 13.0));
      chart->m_daySrc[n] = bar(static_cast<uint32_t>(d), mid - 3, mid + 12, mid - 11, mid + 4 + n % 7, 1000 + n);
      chart->m_daySrc[n].status = static_cast<uint8_t>(n % 3);
      chart->m_daySrc[n].further_price = mid;
      ++n;
    }
    chart->m_daySrcCount = n;
    show_outside(chart);
    chart->OnSize(1200, 800);
    return chart;
  }

  // A one-minute chart of `count` bars of one day, the bridge's pane set as above.
  vexoHistoryChart* minute_chart(int count) {
    vexoHistoryChart* chart = make();
    show_instrument(chart, instrument());
    chart->m_minuteMode = 1;
    chart->m_periodIndex = 6;
    chart->m_minBufferFull = 1;  // no older day is asked for
    for (int i = 0; i < count; ++i) chart->m_minSrc[i] = minute(i);
    chart->m_minSrcCount = count;
    show_outside(chart);
    chart->OnSize(1200, 800);
    return chart;
  }

  static tagMinuteDataBase minute(int i) {
    tagMinuteDataBase m;
    std::memset(&m, 0, sizeof m);
    m.trade_date = 20241226;
    m.time = (9 * 3600 + 31 * 60 + i * 60) * 10;
    m.open = 1000 + i;
    m.high = 1010 + i;
    m.low = 990 + i;
    m.close = 1003 + i;
    m.average = 10012 + i;
    m.ref_price = 998;
    m.volume = 500 + i;
    m.amount = 50000 + i;
    m.total_volume = 9000 + i;
    m.total_amount = 900000 + i;
    m.status = static_cast<uint8_t>(i % 2);
    return m;
  }

  static void show_outside(vexoHistoryChart* chart) {
    std::memset(chart->m_paneFormulaName[kPane].name, 0, sizeof chart->m_paneFormulaName[kPane].name);
    std::strcpy(chart->m_paneFormulaName[kPane].name, kName);
    chart->m_paneFormulaName[kPane].isOutside = 1;
    chart->m_paneFormula[kPane] = nullptr;
    vexo::history::OutsideIndicator record;
    record.pane = kPane;
    record.active = 1;
    chart->m_indicators[kName] = record;
  }

  static int32_t posted(vexoHistoryChart* chart) {
    vexo::CriticalSectionLock lock(chart->m_bridgeLock);
    return chart->m_postedCount[kName];
  }

  static bool awaiting(vexoHistoryChart* chart) {
    vexo::CriticalSectionLock lock(chart->m_bridgeLock);
    return chart->m_indicators[kName].awaitingAnswers != 0;
  }

  // Waits until the posting thread of the pane has ended.
  static void join_posting(vexoHistoryChart* chart) {
    const auto thread = chart->m_postThreads.find(kPane);
    if (thread != chart->m_postThreads.end()) {
      ASSERT_EQ(WaitForSingleObject(thread->second, 20000), WAIT_OBJECT_0);
    }
  }

  // The pane's shown lines equal the engine's values of the shown bars.
  static void expect_lines(vexoHistoryChart* chart, const std::vector<HistoryBridgeEngine::Received>& records) {
    const vexoChartBase& pane = chart->m_panes[kPane];
    ASSERT_EQ(pane.m_lineCount, HistoryBridgeEngine::kLines);
    ASSERT_GT(chart->m_visibleCount, 0);
    for (int32_t x = 0; x < chart->m_visibleCount; ++x) {
      const auto& record = records[static_cast<size_t>(chart->m_firstShown + x)];
      const std::vector<double> values = HistoryBridgeEngine::ValuesOf(record.bytes, record.kind);
      for (int k = 0; k < HistoryBridgeEngine::kLines; ++k) {
        ASSERT_DOUBLE_EQ(pane.m_lineValues[k][x], values[static_cast<size_t>(k)]) << "bar " << x << " line " << k;
      }
    }
  }

  // Python's reading of the records: one line per record with the fields named.
  static std::vector<std::string> python_fields(const std::vector<HistoryBridgeEngine::Received>& records) {
    std::string input;
    for (const auto& r : records) input += std::to_string(r.kind) + " " + hex_of(r.bytes) + "\n";
    const auto result = vexo::testing::run_python(R"(
import struct, sys
for line in sys.stdin:
    kind, hexed = line.split()
    b = bytes.fromhex(hexed)
    if kind == '1':
        assert len(b) == 213
        name, sym, date, zero, time = struct.unpack_from('<100s20siii', b, 0)
        ref, o, h, l, c, avg = struct.unpack_from('<6d', b, 132)
        vol, tamt, tvol, amt = struct.unpack_from('<4q', b, 180)
        flag = b[212]
        print(name.rstrip(b'\0').decode(), sym.rstrip(b'\0').decode(), date, zero, time,
              '%.4f %.4f %.4f %.4f %.4f %.4f' % (ref, o, h, l, c, avg), vol, tamt, tvol, amt, flag)
    else:
        assert len(b) == 189
        name, sym, date = struct.unpack_from('<100s20si', b, 0)
        pre, o, h, l, c, extra = struct.unpack_from('<6d', b, 124)
        vol, amt = struct.unpack_from('<2q', b, 172)
        print(name.rstrip(b'\0').decode(), sym.rstrip(b'\0').decode(), date,
              '%.4f %.4f %.4f %.4f %.4f %.4f' % (pre, o, h, l, c, extra), vol, amt, b[188])
)",
                                                  {}, input);
    EXPECT_EQ(result.exit_code, 0);
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static std::string money(int64_t hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(hundredths) / 100.0);
    return text;
  }
};

TEST_F(HistoryBridge, DailyRecordsMatchTheShownBarsAndLinesWaitForEveryAnswer) {
  vexoHistoryChart* chart = daily_chart(60);
  HistoryBridgeEngine engine(chart, kName, HistoryBridgeEngine::Mode::hold);
  engine.Declare();
  chart->ResetData(1, 0);  // a new series starts the postings
  const int32_t shown = chart->m_showCount;
  ASSERT_EQ(shown, 60);
  ASSERT_TRUE(engine.WaitForRecords(static_cast<size_t>(shown)));
  join_posting(chart);
  vexo::testing::run_until_idle();
  EXPECT_TRUE(awaiting(chart));
  EXPECT_EQ(chart->m_historyPosting, 1);
  const auto records = engine.Records();
  const vexoChartBase& pane = chart->m_panes[kPane];
  for (int32_t x = 0; x < chart->m_visibleCount; ++x) {  // the lines are not copied yet
    EXPECT_NE(pane.m_lineValues[0][x], HistoryBridgeEngine::ValuesOf(records[static_cast<size_t>(x)].bytes, 2)[0]) << x;
  }

  const std::vector<std::string> fields = python_fields(records);
  ASSERT_EQ(fields.size(), static_cast<size_t>(shown));
  for (int32_t j = 0; j < shown; ++j) {
    const tagHistoryData& b = chart->m_dayShow[j];
    const std::string expected = std::string("EXT SH600000 ") + std::to_string(b.date) + " " + money(b.pre_close) +
                                 " " + money(b.open) + " " + money(b.high) + " " + money(b.low) + " " +
                                 money(b.close) + " " + money(b.further_price) + " " + std::to_string(b.volume) +
                                 " " + std::to_string(b.amount) + " " + std::to_string(b.status);
    EXPECT_EQ(fields[static_cast<size_t>(j)], expected) << j;
  }

  engine.AnswerHeld();
  vexo::testing::run_until_idle();
  EXPECT_FALSE(awaiting(chart));
  EXPECT_EQ(chart->m_historyPosting, 0);
  expect_lines(chart, records);
}

TEST_F(HistoryBridge, MinuteRecordsCarryTheBarsTimeAverageAndTotals) {
  vexoHistoryChart* chart = minute_chart(30);
  HistoryBridgeEngine engine(chart, kName);
  engine.Declare();
  chart->ResetData(1, 0);
  ASSERT_EQ(chart->m_showCount, 30);
  ASSERT_TRUE(engine.WaitForRecords(30));
  join_posting(chart);
  vexo::testing::run_until_idle();
  const auto records = engine.Records();
  const std::vector<std::string> fields = python_fields(records);
  ASSERT_EQ(fields.size(), 30u);
  for (int j = 0; j < 30; ++j) {
    const tagMinuteDataBase& m = chart->m_minShow[j];
    char prices[200];
    std::snprintf(prices, sizeof prices, "%.4f %.4f %.4f %.4f %.4f %.4f", m.ref_price / 100.0, m.open / 100.0,
                  m.high / 100.0, m.low / 100.0, m.close / 100.0, m.average / 1000.0);
    const std::string expected = "EXT SH600000 20241226 0 " + std::to_string(m.time * 10 + 9) + " " + prices + " " +
                                 std::to_string(m.volume) + " " + std::to_string(m.total_amount) + " " +
                                 std::to_string(m.total_volume) + " " + std::to_string(m.amount) + " " +
                                 std::to_string(m.status);
    EXPECT_EQ(fields[static_cast<size_t>(j)], expected) << j;
  }
  EXPECT_EQ(chart->m_historyPosting, 0);
  expect_lines(chart, records);
}

TEST_F(HistoryBridge, LiveMinutesHeldBackWhileUnansweredFollowInArrivalOrder) {
  vexoHistoryChart* chart = minute_chart(20);
  HistoryBridgeEngine engine(chart, kName, HistoryBridgeEngine::Mode::hold);
  engine.Declare();
  chart->ResetData(1, 0);
  ASSERT_TRUE(engine.WaitForRecords(20));
  join_posting(chart);
  // Three live updates while the history is unanswered: held back, nothing posted.
  for (int i = 0; i < 3; ++i) chart->PostAllSubscribeData(minute(100 + i), 19);
  EXPECT_EQ(engine.Records().size(), 20u);
  engine.AnswerHeld();
  EXPECT_EQ(chart->m_historyPosting, 0);
  chart->PostAllSubscribeData(minute(200), 19);
  const auto records = engine.Records();
  ASSERT_EQ(records.size(), 24u);
  const int opens[] = {1100, 1101, 1102, 1200};
  for (int i = 0; i < 4; ++i) {
    double open = 0;
    std::memcpy(&open, records[static_cast<size_t>(20 + i)].bytes.data() + 140, sizeof open);
    EXPECT_DOUBLE_EQ(open, opens[i] / 100.0) << i;
  }
  // All four carry the index of the update that let them go.
  {
    vexo::CriticalSectionLock lock(chart->m_bridgeLock);
    for (int32_t n = 20; n < 24; ++n) EXPECT_EQ(chart->m_postedBars[kName][n], 19) << n;
  }
  engine.AnswerHeld();
  vexo::CriticalSectionLock lock(chart->m_bridgeLock);
  EXPECT_DOUBLE_EQ(chart->m_strategyLines[kName].lines[2][19], 12.00);  // the open of the last live bar
}

TEST_F(HistoryBridge, ASecondPostingRestartsAtBarZeroAndSurplusAnswersAreIgnored) {
  vexoHistoryChart* chart = daily_chart(40);
  HistoryBridgeEngine engine(chart, kName, HistoryBridgeEngine::Mode::hold);
  engine.Declare();
  chart->ResetData(1, 0);
  ASSERT_TRUE(engine.WaitForRecords(40));
  chart->PostData2Matlab(kPane);
  ASSERT_TRUE(engine.WaitForRecords(80));
  join_posting(chart);
  const auto records = engine.Records();
  EXPECT_EQ(records[40].bytes.substr(120, 4), records[0].bytes.substr(120, 4));  // bar 0's date again
  EXPECT_EQ(posted(chart), 40);
  // 80 answers for 40 posted records: the last 40 find no record and change nothing.
  engine.AnswerHeld();
  const double stray[3] = {99999.0, 99999.0, 99999.0};
  chart->AddIndicatorPillar(kName, stray, 3, nullptr, nullptr, nullptr, 0);
  vexo::testing::run_until_idle();
  {
    vexo::CriticalSectionLock lock(chart->m_bridgeLock);
    EXPECT_EQ(chart->m_answeredCount[kName], 40);
  }
  expect_lines(chart, records);
}

TEST_F(HistoryBridge, SignalPointsShowAtTheirBarsInsideTheWindow) {
  vexoHistoryChart* chart = daily_chart(400);
  HistoryBridgeEngine engine(chart, kName);
  engine.Declare();
  chart->ResetData(1, 0);
  ASSERT_TRUE(engine.WaitForRecords(400));
  join_posting(chart);
  vexo::testing::run_until_idle();
  ASSERT_GT(chart->m_firstShown, 0);
  const vexoChartBase& pane = chart->m_panes[kPane];
  int expected = 0;
  for (int32_t j = 0; j < 400; ++j) expected += chart->m_dayShow[j].close % 10 == 0 ? 1 : 0;
  ASSERT_GT(expected, 0);
  ASSERT_EQ(pane.m_signalPoints.Count(), expected);
  for (int i = 0; i < pane.m_signalPoints.Count(); ++i) {
    const tagSignalPoint* p = pane.m_signalPoints.At(i);
    const int32_t bar = p->barIndex;
    EXPECT_EQ(chart->m_dayShow[bar].close % 10, 0);
    EXPECT_EQ(p->shownPos, bar - chart->m_firstShown);
    EXPECT_EQ(p->shown, bar >= chart->m_firstShown && bar < chart->m_firstShown + chart->m_visibleCount ? 1 : 0);
    EXPECT_DOUBLE_EQ(p->price, chart->m_dayShow[bar].close / 100.0);
  }
}

TEST_F(HistoryBridge, WithoutACallbackNothingIsPostedAndNothingWaits) {
  vexoHistoryChart* chart = minute_chart(20);
  vexoHistoryChart::SetCallBack(nullptr);
  chart->ResetData(1, 0);
  chart->PostAllHistoryData();
  EXPECT_TRUE(chart->m_postThreads.empty());
  EXPECT_EQ(chart->m_historyPosting, 0);
  EXPECT_FALSE(awaiting(chart));
  chart->PostAllSubscribeData(minute(50), 19);
  EXPECT_TRUE(chart->m_postMinuteQueue.empty());
}

TEST_F(HistoryBridge, DeclarationsAndAnswersStayInsideTheirArrays) {
  vexoHistoryChart* chart = daily_chart(10);
  tagStrategyValueProp props[20];
  std::memset(props, 0, sizeof props);
  struct Case {
    uint32_t count;
    int32_t priceIndex;
    uint32_t lines;
    int32_t storedIndex;
  };
  const Case cases[] = {{5, -1, 5, 0}, {5, 5, 5, 0}, {5, 4, 5, 4}, {3, 2, 3, 2}, {20, 14, 15, 14}, {20, 16, 15, 0}};
  for (const Case& c : cases) {
    chart->SetStrategyValueProp(kName, props, c.count, c.priceIndex);
    vexo::CriticalSectionLock lock(chart->m_bridgeLock);
    const auto& record = chart->m_indicators[kName];
    EXPECT_EQ(record.propCount, c.lines) << c.count;
    EXPECT_EQ(record.priceIndex, c.storedIndex) << c.count << " " << c.priceIndex;
    const auto& lines = chart->m_strategyLines[kName];
    for (uint32_t k = 0; k < 15; ++k) EXPECT_EQ(lines.lines[k] != nullptr, k < c.lines) << c.count << " line " << k;
  }
  // Three lines, price index 2; an answer with more values than lines stores three, and one with
  // fewer values than the price index adds no signal point.
  chart->SetStrategyValueProp(kName, props, 3, 2);
  {
    vexo::CriticalSectionLock lock(chart->m_bridgeLock);
    chart->m_postedCount[kName] = 2;
    chart->m_postedBars[kName] = {{0, 4}, {1, 7}};
  }
  std::vector<double> many(20, 5.0);
  char names[1][10] = {"S"};
  int32_t placements[1] = {0};
  int32_t icons[1] = {1};
  chart->AddIndicatorPillar(kName, many.data(), 20, names, placements, icons, 1);
  const double two[2] = {1.0, 2.0};
  chart->AddIndicatorPillar(kName, two, 2, names, placements, icons, 1);
  vexo::CriticalSectionLock lock(chart->m_bridgeLock);
  const auto& lines = chart->m_strategyLines[kName];
  EXPECT_DOUBLE_EQ(lines.lines[2][4], 5.0);
  EXPECT_DOUBLE_EQ(lines.lines[1][7], 2.0);
  EXPECT_DOUBLE_EQ(lines.lines[2][7], 0.0);
  EXPECT_EQ(chart->m_panes[kPane].m_signalPoints.Count(), 1);
}

TEST_F(HistoryBridge, TheCallbackGetsThePostingChartAsItsContext) {
  // Two charts share the one callback: each record names the chart it came from, whether the
  // history came on a posting thread or a live bar on the window thread.
  vexoHistoryChart* first = daily_chart(30);
  vexoHistoryChart* second = minute_chart(20);
  HistoryBridgeEngine engine(first, kName, HistoryBridgeEngine::Mode::hold);
  first->ResetData(1, 0);
  ASSERT_TRUE(engine.WaitForRecords(30));
  join_posting(first);
  second->ResetData(1, 0);
  ASSERT_TRUE(engine.WaitForRecords(50));
  join_posting(second);
  second->PostSubscribeData(kName, minute(20), 20);
  const auto records = engine.Records();
  ASSERT_EQ(records.size(), 51u);
  for (size_t n = 0; n < records.size(); ++n) {
    EXPECT_EQ(records[n].context, n < 30 ? static_cast<void*>(first) : static_cast<void*>(second)) << "record " << n;
  }
  vexo::testing::run_until_idle();
}

TEST_F(HistoryBridge, TheWindowThreadMayTurnAPaneToABuiltInFormulaWhileItsHistoryIsPosted) {
  // The window thread gives the pane MACD while the posting thread walks the bars and reads the
  // pane's flag at each one: under ThreadSanitizer the two threads meet there. The thread ends
  // after the record in hand or at the end of the series, and a new round posts nothing for the
  // pane.
  vexoHistoryChart* chart = daily_chart(400);
  HistoryBridgeEngine engine(chart, kName, HistoryBridgeEngine::Mode::hold);
  engine.Declare();
  chart->ResetData(1, 0);
  ASSERT_TRUE(engine.WaitForRecords(1));
  chart->m_activePane = kPane;
  SendMessageW(chart->m_hWnd, WM_COMMAND, 0xFF030A, 0x100);  // MACD, no rebuild
  ASSERT_EQ(chart->m_paneFormulaName[kPane].isOutside, 0);
  join_posting(chart);
  const size_t sent = engine.Records().size();
  chart->PostAllHistoryData();
  join_posting(chart);
  EXPECT_EQ(engine.Records().size(), sent);
  vexo::testing::run_until_idle();
}

TEST_F(HistoryBridge, AnOutsideIndicatorTheChartDoesNotHoldLeavesThePaneWithoutLines) {
  // The pane showed MACD; then an outside indicator whose record is gone (its installation was
  // refused): none of MACD's lines stays drawn on the new bars.
  vexoHistoryChart* chart = daily_chart(30);
  chart->m_paneFormula[kPane] = vexoCalc_GetFormula(u"MACD");
  chart->m_paneFormulaName[kPane].isOutside = 0;
  chart->ResetData(1, 1);
  ASSERT_GT(chart->m_panes[kPane].m_lineCount, 0);
  show_outside(chart);
  chart->m_indicators.erase(kName);
  chart->ResetData(1, 1);
  EXPECT_EQ(chart->m_panes[kPane].m_lineCount, 0);
}

TEST_F(HistoryBridge, DestroyingTheChartWhileTheEngineHoldsTheCallbackLeavesTheThreadHarmless) {
  vexoHistoryChart* chart = daily_chart(30);
  HistoryBridgeEngine engine(chart, kName, HistoryBridgeEngine::Mode::block);
  engine.Declare();
  chart->ResetData(1, 0);
  ASSERT_TRUE(engine.WaitForBlocked());
  // The chart waits its bound for the posting thread on the virtual clock, then abandons it.
  const uint64_t due = clock_.tick_ms() + 1000;
  std::thread advancer([this, due] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (vexo::timed_waits_due_at(due) == 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    clock_.advance(1000);
  });
  DestroyWindow(chart->m_hWnd);
  advancer.join();
  vexo::testing::run_until_idle();
  engine.Detach();
  engine.Release();
  ASSERT_TRUE(engine.WaitForIdle());
  // The abandoned thread ends without touching the chart: nothing more reaches the engine.
  EXPECT_EQ(engine.Records().size(), 1u);
}

}  // namespace
}  // namespace history_test
