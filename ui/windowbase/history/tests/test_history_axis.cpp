// Value-axis labels by axis kind and time-axis labels by period and zoom level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/calculation/vexo_calc_formula.h"
#include "ui/windowbase/history/history_axis.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

using vexo::history::history_value_labels;
using vexo::history::TimeLabelWalk;

// Reads just the first m_priceLabelCount labels, in index order, so comparing the result with an
// expected list checks the number of labels as well as their texts.
std::vector<std::string> right_texts(const vexoChartBase& pane) {
  std::vector<std::string> out;
  for (int j = 0; j < pane.m_priceLabelCount; ++j) out.push_back(wb_test::utf8(pane.m_priceLabels[j].right));
  return out;
}

std::vector<double> values(const vexoChartBase& pane) {
  std::vector<double> out;
  for (int j = 0; j < pane.m_priceLabelCount; ++j) out.push_back(pane.m_priceLabels[j].value);
  return out;
}

// Works on a copy of the MA formula, so changing range_kind leaves the looked-up entry as it was.
// The lookup result is dereferenced at once, so MA has to exist in the formula table.
tagVexoCalcFormula formula_of_kind(int kind) {
  tagVexoCalcFormula f = *vexoCalc_GetFormula(u"MA");
  f.range_kind = kind;
  return f;
}

// One row of the label table: the axis settings and value range given to the pane, then the texts,
// range and grid count it must hold afterwards. Rows are filled by position, so the field order
// matters.
struct LabelCase {
  const char* name;
  int kind;
  int pane;
  int overlays;
  int height;
  double max, min;
  // The price that counts as 0% on the percent axis: with 10.0, a top value of 11.0 reads
  // "10.00%".
  double reference;
  std::vector<std::string> texts;
  // The range is checked again because some kinds rewrite it: the volume rows lower a minimum of 5
  // to 0, and kind 4 turns 5 and -3 into 5 and -5.
  double newMax, newMin;
  int grid;
};

// In the plain rows, a height of 250 gives five labels, and 20 down to 10 is cut into steps of 10
// / 5 = 2. The last label is therefore 12, and the minimum itself gets none.
TEST(HistoryValueLabels, FollowTheAxisKind) {
  const tagStockBaseIndex stock = instrument();
  const LabelCase cases[] = {
      {"plain, big step", 0, 1, 0, 250, 20.0, 10.0, 0, {"20", "18", "16", "14", "12"}, 20.0, 10.0, 4},
      {"plain, small step", 0, 1, 0, 250, 1.5, 1.0, 0, {"1.50", "1.40", "1.30", "1.20", "1.10"}, 1.5, 1.0, 4},
      {"volume", 1, 1, 0, 150, 3000000.0, 5.0, 0, {"300.00万", "200.00万", "100.00万"}, 3000000.0, 0.0, 2},
      {"volume in 亿", 1, 1, 0, 150, 3e8, 5.0, 0, {"3.00亿", "2.00亿", "1.00亿"}, 3e8, 0.0, 2},
      {"rsi inside", 2, 2, 0, 300, 70.0, 30.0, 0, {"0", "20", "50", "80", "100"}, 100.0, 0.0, 8},
      {"rsi above", 2, 2, 0, 300, 105.0, 30.0, 0, {"0", "20", "50", "80", "100"}, 105.0, 0.0, 8},
      {"kind 3", 3, 2, 0, 300, 20.0, -5.0, 0, {"-100", "0", "100"}, 100.0, -100.0, 8},
      {"kind 4", 4, 2, 0, 300, 5.0, -3.0, 0, {"0"}, 5.0, -5.0, 8},
      {"main price", 0, 0, 0, 300, 12.345 * 9 / 9 + 0, 12.345 - 9 * 0.5, 0,
       {"12.34", "11.84", "11.34", "10.84", "10.34", "9.84", "9.34", "8.84", "8.34"}, 12.345, 12.345 - 4.5, 8},
      {"main percent", 0, 0, 1, 250, 11.0, 8.5, 10.0, {"10.00%", "5.00%", "0.00%", "-5.00%", "-10.00%"}, 11.0, 8.5, 4},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    vexoChartBase pane;
    pane.m_height = c.height;
    // Starting values that the call may replace: the rsi rows end with five labels yet keep the
    // grid count of 8, while the plain rows end with a grid count of 4.
    pane.m_priceLabelCount = 9;
    pane.m_hGridCount = 8;
    pane.m_maxValue = c.max;
    pane.m_minValue = c.min;
    const tagVexoCalcFormula formula = formula_of_kind(c.kind);
    history_value_labels(pane, c.pane, &formula, false, c.overlays, &stock, c.reference);
    EXPECT_EQ(right_texts(pane), c.texts);
    EXPECT_DOUBLE_EQ(pane.m_maxValue, c.newMax);
    EXPECT_DOUBLE_EQ(pane.m_minValue, c.newMin);
    EXPECT_EQ(pane.m_hGridCount, c.grid);
  }
}

TEST(HistoryValueLabels, PlainLabelsRunDownFromTheTop) {
  vexoChartBase pane;
  pane.m_height = 250;
  pane.m_maxValue = 20.0;
  pane.m_minValue = 10.0;
  const tagVexoCalcFormula formula = formula_of_kind(0);
  history_value_labels(pane, 1, &formula, false, 0, nullptr, 0);
  EXPECT_EQ(values(pane), (std::vector<double>{20.0, 18.0, 16.0, 14.0, 12.0}));
  // An outside indicator keeps what its labels held.
  pane.m_maxValue = 50.0;
  // The maximum is now 50, so recalculated labels would start at 50 instead of 20.
  history_value_labels(pane, 1, nullptr, true, 0, nullptr, 0);
  EXPECT_EQ(values(pane), (std::vector<double>{20.0, 18.0, 16.0, 14.0, 12.0}));
}

// The caller passes the count, taken from the walk that filled the pane. Each pair holds a label's
// x index and its text.
std::vector<std::pair<int, std::string>> labels(const vexoChartBase& pane, int count) {
  std::vector<std::pair<int, std::string>> out;
  for (int i = 0; i < count; ++i) out.emplace_back(pane.m_timeLabels[i].index, wb_test::utf8(pane.m_timeLabels[i].text));
  return out;
}

// Month-end daily records from 2001 on, one per month.
std::vector<tagHistoryData> monthly(int count) {
  std::vector<tagHistoryData> out;
  for (int i = 0; i < count; ++i) {
    // For example, i = 13 gives year 2002 and month 2, so the date is 20020228. Day 28 exists in
    // every month.
    const int y = 2001 + i / 12, m = 1 + i % 12;
    out.push_back(bar(static_cast<uint32_t>(y * 10000 + m * 100 + 28), 1, 1, 1, 1));
  }
  return out;
}

// The 48 bars cover 2001 to 2004. Zooms 14 and 15 label each June and December, which makes eight
// labels; zoom 16 labels years but leaves out 2001, where the series begins.
TEST(HistoryTimeLabels, MonthlyBarsByZoomLevel) {
  struct Case {
    int zoom;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {14, {"06", "12", "06", "12", "06", "12", "06", "12"}},
      {15, {"06", "12", "06", "12", "06", "12", "06", "12"}},
      {16, {"2002", "2003", "2004"}},
      {20, {"2004"}},
  };
  const std::vector<tagHistoryData> bars = monthly(48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    vexoChartBase pane;
    TimeLabelWalk walk(102, c.zoom, 48);
    walk.start_pane(70.0);  // spacing 1 bar
    walk.begin_labels();
    for (int k = 0; k < 48; ++k) walk.daily_bar(pane, bars[static_cast<size_t>(k)], k);
    std::vector<std::string> texts;
    for (auto& [x, text] : labels(pane, walk.count())) texts.push_back(text);
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(HistoryTimeLabels, OneMinuteBarsAtZoom15AndTheSpacing) {
  std::vector<tagMinuteDataBase> bars;
  for (int i = 0; i < 120; ++i) {
    tagMinuteDataBase m{};
    m.trade_date = 20241227;
    // Tenths of a second since midnight: bar 0 is 09:30 and bar 119 is 11:29.
    m.time = (9 * 3600 + 30 * 60 + 60 * i) * 10;
    bars.push_back(m);
  }
  vexoChartBase pane;
  TimeLabelWalk walk(1, 15, 120);
  walk.start_pane(70.0);
  walk.begin_labels();
  for (int k = 0; k < 120; ++k) walk.minute_bar(pane, bars[static_cast<size_t>(k)], k, k);
  std::vector<std::string> texts;
  for (auto& [x, text] : labels(pane, walk.count())) texts.push_back(text);
  // Minutes 8 .. 56 of each hour, never minute 0, and the last bar of the series.
  EXPECT_EQ(texts, (std::vector<std::string>{"09:32", "09:40", "09:48", "09:56", "10:08", "10:16", "10:24", "10:32",
                                             "10:40", "10:48", "10:56", "11:08", "11:16", "11:24", "11:29"}));
  // A spacing of 10 bars (bar pitch 7 pixels) keeps labels at least 11 bars apart.
  vexoChartBase spaced;
  TimeLabelWalk wide(1, 15, 120);
  wide.start_pane(7.0);
  wide.begin_labels();
  for (int k = 0; k < 120; ++k) wide.minute_bar(spaced, bars[static_cast<size_t>(k)], k, k);
  const auto placed = labels(spaced, wide.count());
  // Labels eight minutes apart, such as 09:32 and 09:40, would fail here.
  for (size_t i = 1; i < placed.size(); ++i) EXPECT_GE(placed[i].first - placed[i - 1].first, 11);
  // The stored index is one more than the bar number.
  EXPECT_EQ(placed.front().first, 3);  // bar 2 (09:32) at x index 3
}

// 600 months hold 100 Junes and Decembers, far more than the 32 labels at which the walk must stop
// counting.
TEST(HistoryTimeLabels, NoMoreThan32Labels) {
  const std::vector<tagHistoryData> bars = monthly(600);
  vexoChartBase pane;
  TimeLabelWalk walk(102, 14, 600);
  walk.start_pane(70.0);
  walk.begin_labels();
  for (int k = 0; k < 600; ++k) walk.daily_bar(pane, bars[static_cast<size_t>(k)], k);
  EXPECT_EQ(walk.count(), 32);
}

}  // namespace
}  // namespace history_test
