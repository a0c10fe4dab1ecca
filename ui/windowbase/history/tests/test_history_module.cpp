// The history chart's object: configuration, pane layout, pens, the ini sections and the date
// search.
#include <filesystem>

#include "base/calculation/vexo_calc_formula.h"
#include "ui/windowbase/history/tests/history_fixture.h"
#include "ui/windowbase/modules/ini_functions.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace history_test {
namespace {

using vexo::history::kPaneCount;

// Builds charts with make(), changes their fields or the ini file, and reads back what the chart
// did to its panes. Layout tests go through OnSize, which turns the percentages in m_panePercent
// into pane windows; pane_rect then gives a pane's place relative to the chart's parent window.
// Stored settings have to be in user.ini before the chart is made, because they are read while it
// is set up. The last tests call the date search directly on arrays of daily and minute bars.
RECT pane_rect(vexoHistoryChart* chart, int i) {
  RECT r{};
  GetWindowRect(chart->m_panes[i].GetSafeHwnd(), &r);
  RECT host{};
  // Both rectangles are in screen coordinates, so subtracting the parent's corner makes the result
  // independent of where the window stands.
  GetWindowRect(GetParent(chart->m_hWnd), &host);
  r.left -= host.left;
  r.right -= host.left;
  r.top -= host.top;
  r.bottom -= host.top;
  return r;
}

TEST_F(HistoryTest, TheTerminalsConfigurationGivesThreeDarkPanesWithTheDefaultFormulas) {
  vexoHistoryChart* chart = make(1200, 526);
  EXPECT_EQ(chart->m_queryInterval, 150);
  EXPECT_EQ(chart->m_paneCount, 3);
  EXPECT_EQ(chart->m_minuteMode, 0);
  const char* names[] = {"MA", "VOL", "RSI", "KDJ", "BIAS", "VMACD"};
  // All the panes exist from the start with formula, control id and colours; those past
  // m_paneCount are only hidden.
  for (int i = 0; i < kPaneCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(chart->m_paneFormulaName[i].name, names[i]);
    EXPECT_EQ(chart->m_paneFormulaName[i].isOutside, 0);
    // Compares pointers: the pane must hold the very formula object that the lookup by name
    // returns.
    EXPECT_EQ(chart->m_paneFormula[i], vexoCalc_GetFormula(vexo::utf8_to_u16(names[i])->c_str()));
    EXPECT_EQ(chart->m_panes[i].GetDlgCtrlID(), 0x2000 + i);
    EXPECT_EQ(chart->m_panes[i].m_bkColor, 0x29292Au);
    EXPECT_EQ(chart->m_panes[i].IsWindowVisible() != 0, i < 3);
    EXPECT_EQ(chart->m_panes[i].m_marginRight, 60);
  }
  EXPECT_EQ(chart->m_panes[0].m_paneKind, vexoChartBase::kCandlePane);
  EXPECT_EQ(chart->m_panes[0].m_dataKind, vexoChartBase::kDailyData);
  EXPECT_EQ(chart->m_panes[0].m_period, 100);
  // Lower edges of 60, 80 and 100 percent below the 26-pixel strip of a 526-pixel chart.
  chart->OnSize(1200, 526);
  // The percentages apply to 526 - 26 = 500 pixels and the strip is added back: 300 + 26 = 326,
  // 400 + 26 = 426 and 500 + 26 = 526.
  const int bottoms[] = {326, 426, 526};
  int top = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RECT r = pane_rect(chart, i);
    // Pane 0 starts at 0 and so takes in the strip; the others start where the pane above ends,
    // without a gap.
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.bottom, bottoms[i]);
    top = bottoms[i];
  }
  EXPECT_EQ(chart->m_panes[0].m_marginTop, 30);
  // Only the lowest pane shown keeps 16 pixels free at its bottom.
  EXPECT_EQ(chart->m_panes[2].m_marginBottom, 16);
  EXPECT_EQ(chart->m_panes[1].m_marginBottom, 0);
}

TEST_F(HistoryTest, StoredPanePositionsAreTakenOnlyWhenTheyRise) {
  struct Case {
    std::vector<int> stored;
    std::vector<int> used;
  };
  // One bad value rejects the whole set: 40, 90, 101 gives 60, 80, 100 and not a mixture of stored
  // and default edges.
  const Case cases[] = {
      {{50, 75, 100}, {50, 75, 100}},
      {{60, 60, 100}, {60, 80, 100}},   // not rising
      {{0, 50, 100}, {60, 80, 100}},    // below 1
      {{40, 90, 101}, {60, 80, 100}},   // above 100
      {{}, {60, 80, 100}},              // none stored
  };
  for (const Case& c : cases) {
    // Removes what the case before stored; otherwise the case with no stored values would still
    // find some.
    std::filesystem::remove(home_.file("user.ini"));
    for (size_t i = 0; i < c.stored.size(); ++i) {
      vexoWriteInt(u"stock_his", vexo::format(u"position%d", static_cast<int>(i)).c_str(), c.stored[i], __iniUserConfig__);
    }
    vexoHistoryChart* chart = make();
    EXPECT_EQ(std::vector<int>(chart->m_panePercent, chart->m_panePercent + 3), c.used);
    DestroyWindow(chart->m_hWnd);
  }
}

TEST_F(HistoryTest, AnIncomePaneIsOneMoreLastPane) {
  vexoHistoryChart* chart = make(1200, 800, 1);
  EXPECT_EQ(chart->m_paneCount, 4);
  // INCOME takes the place that KDJ has in the default list, while the formulas before it stay
  // where they were.
  EXPECT_STREQ(chart->m_paneFormulaName[3].name, "INCOME");
  EXPECT_STREQ(chart->m_paneFormulaName[2].name, "RSI");
  // The values are lower edges, so the panes take 50, 20, 15 and 15 percent of the height.
  EXPECT_EQ(std::vector<int>(chart->m_panePercent, chart->m_panePercent + 4), (std::vector<int>{50, 70, 85, 100}));
  EXPECT_TRUE(chart->m_panes[3].IsWindowVisible());
}

TEST_F(HistoryTest, AMaximizedPaneFillsTheSpaceBelowPaneZero) {
  vexoHistoryChart* chart = make(1200, 526);
  chart->m_maximizedPane = 2;
  // Changing m_maximizedPane moves nothing by itself; the new layout comes with the next OnSize,
  // here and after the reset to -1.
  chart->OnSize(1200, 526);
  EXPECT_FALSE(chart->m_panes[1].IsWindowVisible());
  EXPECT_TRUE(chart->m_panes[2].IsWindowVisible());
  const RECT zero = pane_rect(chart, 0);
  const RECT two = pane_rect(chart, 2);
  EXPECT_EQ(zero.top, 0);
  EXPECT_EQ(zero.bottom, 326);
  // Pane 2 gets the space of panes 1 and 2 together, and pane 0 keeps its 60 percent.
  EXPECT_EQ(two.top, 326);
  EXPECT_EQ(two.bottom, 526);
  EXPECT_EQ(chart->m_panes[2].m_marginBottom, 16);
  chart->m_maximizedPane = -1;
  chart->OnSize(1200, 526);
  EXPECT_TRUE(chart->m_panes[1].IsWindowVisible());
}

TEST_F(HistoryTest, ValueLabelCountFollowsThePaneHeight) {
  struct Case {
    int paneHeight;
    int labels;
  };
  vexoHistoryChart* chart = make();
  chart->m_paneCount = 3;
  // The heights lie on both sides of the step at 300: 299 still has five labels and 300 has nine.
  // Likewise 150 and 199 both have three.
  for (const Case& c : {Case{150, 3}, Case{250, 5}, Case{300, 9}, Case{199, 3}, Case{299, 5}}) {
    SCOPED_TRACE(c.paneHeight);
    // Pane 1 spans 50 % of the height below the strip.
    chart->m_panePercent[0] = 25;
    chart->m_panePercent[1] = 75;
    chart->m_panePercent[2] = 100;
    // Pane 1 covers half of the height below the strip, hence twice the height plus 26. For 199
    // that is 424: the edges at 25 and 75 percent of 398 are 99.5 and 298.5, still 199 apart.
    chart->OnSize(1200, c.paneHeight * 2 + 26);
    EXPECT_EQ(chart->m_panes[1].m_height, c.paneHeight);
    EXPECT_EQ(chart->m_panes[1].m_priceLabelCount, c.labels);
    EXPECT_EQ(chart->m_panes[1].m_hGridCount, c.labels - 1);
  }
}

TEST_F(HistoryTest, ASecurityTypeOutsideTheSectionTableReadsAndWritesNothing) {
  // Five differs from the three that a chart without a section uses, so a value read from the
  // wrong section would show up in the commands.
  vexoWriteInt(u"stock_his", u"numchart", 5, __iniUserConfig__);
  const std::string before = vexo::testing::read_file(home_.file("user.ini"));
  for (int type : {19, 200, 255}) {
    SCOPED_TRACE(type);
    vexoHistoryChart* chart = make();
    chart->m_secType = type;
    // The type is set after the chart was made, so the set-up has to run again for the section
    // name to be chosen from it.
    chart->InitHistoryChart(2, 1, 0, 0);
    EXPECT_EQ(chart->m_iniSection[0], 0);
    EXPECT_EQ(std::vector<int>(chart->m_panePercent, chart->m_panePercent + 3), (std::vector<int>{60, 80, 100}));
    chart->OnStockChanage();
    MSG msg;
    std::vector<WPARAM> commands;
    while (PeekMessageW(&msg, chart->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(msg.wParam);
    // The low byte of the first command is the number of panes, here the default 3.
    EXPECT_EQ(commands, (std::vector<WPARAM>{0xFF0703, 0xFF0802, 0xFF0001}));
    DestroyWindow(chart->m_hWnd);
  }
  EXPECT_EQ(vexo::testing::read_file(home_.file("user.ini")), before);
  // A known type reads its own section.
  vexoHistoryChart* chart = make();
  chart->OnStockChanage();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, chart->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  // The low byte is now 5, the numchart stored in stock_his at the start of the test.
  EXPECT_EQ(msg.wParam, 0xFF0705u);
}

TEST_F(HistoryTest, EnvironmentResetGivesEveryPaneItsPens) {
  vexoHistoryChart* chart = make();
  // Reads the environment as a plain array of colour words, so the indexes below depend on the
  // order and size of its fields.
  const auto* words = reinterpret_cast<const COLORREF*>(&uwpEnv);
  for (int i = 0; i < kPaneCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chart->m_panes[i].m_upColor, words[15]);
    EXPECT_EQ(chart->m_panes[i].m_downColor, words[16]);
    EXPECT_EQ(chart->m_panes[i].GetLineColor(6), words[32]);
    EXPECT_EQ(chart->m_panes[i].GetLineColor(11), words[31]);
    EXPECT_EQ(chart->m_crossCursor[i].m_linePen, chart->m_crossPen);
  }
  // Slots 56 to 60 take words 37 to 41 in turn, and pane 0 is the one that has them.
  for (int slot = 56; slot <= 60; ++slot) EXPECT_EQ(chart->m_panes[0].GetLineColor(slot), words[37 + slot - 56]);
  // A line slot without a colour reads as all bits set.
  EXPECT_EQ(chart->m_panes[1].GetLineColor(56), 0xFFFFFFFFu);
}

// One search: atOrBefore is 0 to get the next later bar when the date has none, and 1 to get the
// bar before it. The expected value is an index into the test's bars, and dates outside their
// range end on the first or last bar.
struct DateCase {
  int32_t date;
  int32_t atOrBefore;
  int32_t expected;
};

TEST_F(HistoryTest, DateSearchOverDailyBars) {
  vexoHistoryChart* chart = make();
  const std::vector<tagHistoryData> bars = {bar(20240102, 1, 1, 1, 1), bar(20240104, 1, 1, 1, 1),
                                            bar(20240108, 1, 1, 1, 1), bar(20240110, 1, 1, 1, 1)};
  // 20240105 falls between index 1 (0104) and index 2 (0108), so flag 0 gives 2 and flag 1 gives
  // 1. 20240111 lies after the last bar and gives 3 with either flag.
  const DateCase cases[] = {
      {20240104, 0, 1}, {20240104, 1, 1}, {20240105, 0, 2}, {20240105, 1, 1}, {20231231, 1, 0},
      {20240101, 0, 0}, {20240111, 0, 3}, {20240111, 1, 3}, {20240109, 1, 2}, {20240109, 0, 3},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.date * 10 + c.atOrBefore);
    EXPECT_EQ(chart->GetIndexFromDate_min(4, c.date, bars.data(), c.atOrBefore, 0), c.expected);
  }
  // An empty array also gives 0, so a caller has to check the count before using the index.
  EXPECT_EQ(chart->GetIndexFromDate_min(0, 20240104, bars.data(), 0, 0), 0);
}

TEST_F(HistoryTest, DateSearchOverMinuteBarsEndsOnTheFirstOrLastBarOfTheDate) {
  vexoHistoryChart* chart = make();
  chart->m_minuteMode = 1;
  // Dates with 1, 7, 2 and 40 bars: wherever the search hits inside a date, it moves to its edge.
  std::vector<tagMinuteDataBase> bars;
  // The dates take indexes 0, 1 to 7, 8 to 9 and 10 to 49. Flag 0 asks for the first bar of a date
  // and flag 1 for its last, so 20240103 gives 1 or 7.
  for (auto [date, n] : {std::pair{20240102, 1}, {20240103, 7}, {20240104, 2}, {20240105, 40}}) {
    for (int i = 0; i < n; ++i) {
      tagMinuteDataBase m{};
      m.trade_date = date;
      m.time = (34200 + 60 * i) * 10;
      bars.push_back(m);
    }
  }
  const int32_t count = static_cast<int32_t>(bars.size());
  const DateCase cases[] = {
      {20240103, 0, 1}, {20240103, 1, 7}, {20240104, 0, 8},  {20240104, 1, 9},
      {20240105, 0, 10}, {20240105, 1, 49}, {20240106, 0, 49}, {20240101, 1, 0},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.date * 10 + c.atOrBefore);
    // The last argument tells the search which record type the array holds: 1 for minute bars, 0
    // for daily bars.
    EXPECT_EQ(chart->GetIndexFromDate_min(count, c.date, bars.data(), c.atOrBefore, 1), c.expected);
  }
}

}  // namespace
}  // namespace history_test
