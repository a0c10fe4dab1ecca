// The strategy chart's statistics against pandas over the same block files, the value
// properties the embedder hands in, the visible window, the signal points that follow it, and
// the replay step.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/windowbase/minute/tests/strategy_fixture.h"

namespace strategy_test {
namespace {

// pandas over the block files of a folder (0.cache, 1.cache ... until the first missing one):
// day begin/end money, daily performance and the fund's drawdown, as text.
constexpr const char* kPandasScript = R"(
import os, sys
import numpy as np, pandas as pd
folder = sys.argv[1]
dt = np.dtype([('date', '<i4'), ('time', '<i4'), ('kind', '<i4'), ('day', '<f8'), ('fund', '<f8'),
               ('engine', 'V32'), ('values', '<f8', 15), ('tail', 'u1')])
assert dt.itemsize == 181
parts, k = [], 0
while os.path.exists(os.path.join(folder, '%d.cache' % k)):
    parts.append(np.fromfile(os.path.join(folder, '%d.cache' % k), dtype=dt))
    k += 1
a = np.concatenate(parts)
df = pd.DataFrame({'date': a['date'], 'day': a['day'], 'fund': a['fund']})
g = df.groupby('date', sort=False)
end = g['day'].last()
begin = end.shift(1)
begin.iloc[0] = df['day'].iloc[0]
for d in end.index:
    print('day %d %.4f %.4f' % (d, begin[d], end[d]))
fend = g['fund'].last()
fbegin = fend.shift(1)
fbegin.iloc[0] = df['day'].iloc[0]
for d in fend.index:
    print('perf %d %.4f %.4f %.4f' % (d, fbegin[d], fend[d], fend[d] - fbegin[d]))
peak = df['fund'].cummax()
fall = peak - df['fund']
i = fall.idxmax()
print('drawdown %.6f %.6f' % (fall[i], fall[i] / peak[i] if fall[i] > 0 else 0.0))
)";

std::string chart_statistics(vexoStrategyChart& chart) {
  std::string out;
  char line[160];
  std::vector<day_stock_money> days;
  std::vector<pillor_stock_money> bars;
  EXPECT_EQ(chart.StatisticMoneyInfo(bars, days), 1);
  for (const day_stock_money& d : days) {
    std::snprintf(line, sizeof line, "day %d %.4f %.4f\n", d.date, d.beginMoney, d.endMoney);
    out += line;
  }
  // The money bars: the first day's begin, then every day's end.
  EXPECT_EQ(bars.size(), days.empty() ? 0 : days.size() + 1);
  if (!days.empty() && bars.size() == days.size() + 1) {
    EXPECT_EQ(+bars[0].money, +days[0].beginMoney);
    for (size_t i = 0; i < days.size(); ++i) EXPECT_EQ(+bars[i + 1].money, +days[i].endMoney);
  }
  std::vector<daily_proformance> perf;
  chart.GetdailyMoneyInfo(perf);
  for (const daily_proformance& d : perf) {
    std::snprintf(line, sizeof line, "perf %d %.4f %.4f %.4f\n", d.date, d.beginMoney, d.endMoney, d.profit);
    out += line;
  }
  tagDrawdownInfo dd;
  chart.GetMaxDrawdown(dd);
  std::snprintf(line, sizeof line, "drawdown %.6f %.6f\n", dd.money, dd.percent);
  EXPECT_EQ(chart.GetMaxDrawdownPercent(), dd.percent);
  return out + line;
}

TEST_F(StrategyTest, StatisticsEqualPandasOverTheBlockFiles) {
  strategy_engine::Engine engine;
  strategy_engine::AddDemoStrategy(engine, 50000.0);
  // Several rows a day: three intraday rows per simulated daily bar, 2,400 rows in two blocks.
  const std::vector<strategy_engine::StepResult> run = engine.Run(sim_bars("600036", weekdays(20190102, 800)));
  const std::u16string store = folder("stats");
  embedder_->Prepare(engine, store, 0, 50000.0);
  for (const strategy_engine::StepResult& step : run) {
    for (int t = 0; t < 3; ++t) {
      tagStrategyInfo r = step.row;
      r.kind = 1;
      r.time = 93000 * 10 + t * 6000;
      r.fund += 37.0 * (t - 1);
      r.dayMoney = r.fund - 11.0 * t;
      chart().UpdateChart(r, nullptr, nullptr, nullptr, 0);
    }
  }
  chart().SaveHisStrategyFile();
  const std::string ours = chart_statistics(chart());
  EXPECT_EQ(ours, wb_test::python(kPandasScript, {wb_test::utf8(store)}));
  EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 800 * 2 + 1);

  // A trailing partial row is left out and logged; with block 1 gone only block 0 counts.
  vexo::testing::write_file(path("stats/1.cache"), vexo::testing::read_file(path("stats/1.cache")) + "xyz");
  std::filesystem::copy_file(path("stats/1.cache"), path("stats/2.cache"));
  std::filesystem::remove(path("stats/1.cache"));
  const std::string blockZero = chart_statistics(chart());
  EXPECT_EQ(blockZero, wb_test::python(kPandasScript, {wb_test::utf8(store)}));
  EXPECT_LT(blockZero.size(), ours.size());
  std::filesystem::copy_file(path("stats/2.cache"), path("stats/1.cache"));
  chart_statistics(chart());
  EXPECT_NE(logged().find("1.cache ends in a partial row of 3 bytes; left out"), std::string::npos);

  // Without rows: empty, and no drawdown.
  chart().SetStrategyManagerPath(folder("empty").c_str(), 0.0);
  EXPECT_EQ(chart_statistics(chart()), "drawdown 0.000000 0.000000\n");
}

tagStrategyValueProp prop(const char* name, int pane, int style, COLORREF colour = 0) {
  tagStrategyValueProp p{};
  std::strncpy(p.name, name, sizeof p.name - 1);
  p.visible = 1;
  p.decimals = 2;
  p.pane = pane;
  p.style = style;
  p.colour = colour;
  return p;
}

TEST_F(StrategyTest, ValuePropertiesOutsideTheirRangesDrawNowhere) {
  chart().SetFundLineShowProp(0, 0, 0x123456, 1);
  // Each property and the line slot it gets in its pane (-1: drawn nowhere).
  struct Case {
    tagStrategyValueProp p;
    int slot;
  };
  const Case cases[] = {
      {prop("K", 1, 3), 0},           // candle group reads values[0..3]
      {prop("MA", 0, 0), 1},          // after a candle group: values[v + 3]
      {prop("far", 9, 0), -1},       // pane 9
      {prop("odd", 1, 7), -1},       // style 7
      {prop("neg", -1, 0), -1},      // pane -1
      {prop("ord", 2, 4), -1},       // order group would read values[5..16]: past values[14]
      {prop("L6", 2, 2), 0},          // the order group drew nowhere: values[6 + 3]
      {prop("L7", 2, 1), 1},
      {prop("L8", 3, 0), 0},
      {prop("L9", 3, 0), 1},
      {prop("L10", 3, 0), 2},
      {prop("L11", 3, 0), 3},
      {prop("L12", 3, 0), -1},       // values[15] does not exist
  };
  std::vector<tagStrategyValueProp> props;
  for (const Case& c : cases) props.push_back(c.p);
  chart().SetStrategyValueProp(props.data(), static_cast<unsigned>(props.size()), 20, -1);
  EXPECT_EQ(chart().m_signalValueIndex, -1);  // outside -1 .. 14: the fund
  EXPECT_EQ(chart().m_signalPane, 0);
  for (size_t v = 0; v < props.size(); ++v) {
    SCOPED_TRACE(props[v].name);
    EXPECT_EQ(chart().m_lineSlot[v], cases[v].slot);
  }
  EXPECT_EQ(chart().m_paneCount, 4);
  // Colours: property v without one takes table entry v + 1, wrapping past the table's 11.
  EXPECT_EQ(+chart().m_props[1].colour, strategy::kLineColors[2]);
  EXPECT_EQ(+chart().m_props[11].colour, strategy::kLineColors[1]);
  EXPECT_EQ(chart().m_panes[0].GetLineColor(6), 0x123456u);
  const std::string log = logged();
  EXPECT_NE(log.find("value 2 (pane 9, style 0) is not drawn"), std::string::npos) << log;
  EXPECT_NE(log.find("value 3 (pane 1, style 7) is not drawn"), std::string::npos);
  EXPECT_NE(log.find("value 5 reaches past the row's values"), std::string::npos);
  EXPECT_NE(log.find("signal value index 20 is no value"), std::string::npos);

  // A maximum pane index of 2 shows three panes.
  chart().SetStrategyValueProp(props.data(), static_cast<unsigned>(props.size()), -1, 2);
  EXPECT_EQ(chart().m_paneCount, 3);
  EXPECT_EQ(chart().m_paneLayout[0], 60);
}

TEST_F(StrategyTest, WindowFollowsTheEndAndSignalsOnItsFirstBarAreShown) {
  strategy_engine::Engine engine;
  engine.DeclareLine("A", 0, 0);
  embedder_->Prepare(engine, folder("win"), 0, 1000.0);
  chart().RefreshChartView(0);
  const int visible = chart().m_visibleCount;  // what fits the pane at the chart's zoom level
  ASSERT_GT(visible, 70);
  ASSERT_LT(visible, 900);
  const int first = 1000 - visible + 1;  // the last bar position of the window stays empty
  char names[1][10] = {"s"};
  int placement = 0, icon = 1;
  // Signals on row 59, the bar before the window, the window's first bar and the last row.
  const int signalRows[] = {59, first - 1, first, 999};
  for (int i = 0; i < 1000; ++i) {
    tagStrategyInfo r = row_of(20200101 + i, 0, 100.0 + i);
    const bool signal = std::find(std::begin(signalRows), std::end(signalRows), i) != std::end(signalRows);
    chart().UpdateChart(r, names, &placement, &icon, signal ? 1 : 0);
    if (i == 59) {  // all rows fit
      chart().RefreshChartView(0);
      EXPECT_EQ(chart().m_firstShown, 0);
      EXPECT_EQ(chart().m_panes[0]._numData, 60);
    }
  }
  chart().RefreshChartView(0);
  EXPECT_EQ(chart().m_firstShown, first);
  EXPECT_EQ(chart().m_panes[0]._numData, visible - 1);
  const SignalPointStore& points = chart().m_panes[0].m_signalPoints;
  ASSERT_EQ(points.Count(), 4);
  const int shown[] = {0, 0, 1, 1};
  const int slots[] = {-1, -1, 0, 999 - first};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(+points.At(i)->shown, shown[i]) << i;
    if (shown[i]) {
      EXPECT_EQ(+points.At(i)->shownPos, slots[i]) << i;
    }
  }
  // The visible count stays within 1 .. 2000 wherever it is set.
  chart().m_visibleCount = 0;
  chart().RefreshChartView(0);
  EXPECT_GE(chart().m_visibleCount, 1);
  EXPECT_LE(chart().m_visibleCount, 2000);
  EXPECT_EQ(vexoStrategyChart::ClampVisibleCount(0), 1);
  EXPECT_EQ(vexoStrategyChart::ClampVisibleCount(5000), 2000);

  // Replay: counts the signals of a bar from the cursor; a cursor outside the store starts at 0.
  chart().m_visibleCount = 300;
  struct Step {
    long bar, cursorIn;
    int result;
    long cursorOut, count;
  };
  const Step steps[] = {
      {1000, 0, 1, 0, 0},   // not below the row count: nothing
      {59, 0, 0, 1, 1},     // counts row 59, stops at the next signal
      {first - 1, 1, 0, 2, 1},
      {first, 77, 0, 3, 1},   // cursor 77 is outside the four points: from 0
      {999, -5, 0, 0, 1},   // a negative cursor starts at 0 and keeps it at the end
  };
  for (const Step& s : steps) {
    long cursor = s.cursorIn, count = 0;
    EXPECT_EQ(chart().replay(s.bar, cursor, count), s.result) << s.bar;
    EXPECT_EQ(count, s.count) << s.bar;
    EXPECT_EQ(cursor, s.cursorOut) << s.bar;
    if (s.result == 0) {
      EXPECT_EQ(chart().m_replayPos, s.bar + 1);
    }
  }
}

}  // namespace
}  // namespace strategy_test
