// The strategy chart's header texts against Python's formatting of the same row, the decimals
// rule, and the time text of the cross-hair row.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/windowbase/minute/tests/strategy_fixture.h"

namespace strategy_test {
namespace {

TEST_F(StrategyTest, DecimalsCutWithoutRounding) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {1.23999, 2, "1.23"},          {1.23999, 0, "1"},       {-7.9, 0, "-7"},
      {2.5, 9, "2.500000000"},       {2.5, 10, "2.5000000000"}, {-0.125, 1, "-0.1"},
      {1e300, 0, "2147483647"},      {std::nan(""), 0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wb_test::utf8(vexoStrategyChart::FormatDecimals(c.value, c.decimals)), c.text) << c.value << " " << c.decimals;
  }
}

// Python: the header of one row as the chart formats it.
constexpr const char* kHeaderScript = R"(
import sys
date, time, kind, fund = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
values = [float(v) for v in sys.argv[5].split(',')]
def cut(v, d):
    t = '%.10f' % v
    return t[:t.index('.') + 1 + d] if 1 <= d <= 9 else (str(int(v)) if d == 0 else t)
if kind == 1:
    tt = '%02d:%02d' % (time // 100000, time // 1000 % 100)
elif kind == 0:
    tt = '%02d:%02d:%02d.%1d00' % (time // 100000, time // 1000 % 100, time // 10 % 100, time % 10)
else:
    tt = ''
out = ['当前时间:%02d-%02d-%02d %s' % (date // 10000, date // 100 % 100, date % 100, tt), '账户资金:%.02f' % fund]
# K: a candle group (values 0..3, 2 decimals); MA: 3 decimals reading values[1 + 3]; V: 0 decimals values[2 + 3].
out += [p + cut(values[i], 2) for i, p in enumerate(['高：', '开：', '低：', '收：'])]
out.append('MA:' + cut(values[4], 3))
out.append('V:' + cut(values[5], 0))
print('|'.join(out))
)";

TEST_F(StrategyTest, HeaderTextsEqualPython) {
  strategy_engine::Engine engine;
  engine.DeclareLine("K", 1, 3, 0, 2);
  engine.DeclareLine("MA", 0, 0, 0, 3);
  engine.DeclareLine("V", 0, 2, 0, 0);
  embedder_->Prepare(engine, folder("hdr"), 0, 1000.0);
  struct Case {
    int32_t date, time, kind;
    double fund;
  };
  const Case cases[] = {{20241231, 0, 2, 1234.5678}, {20250102, 931000, 1, 99.999}, {20250103, 1459583, 0, -5.0}};
  for (const Case& c : cases) {
    tagStrategyInfo r = row_of(c.date, c.time, c.fund, 1.23999, c.kind);
    r.values[5] = -42.7;
    std::string joined;
    for (const auto& [text, colour] : chart().HeaderTexts(r)) joined += (joined.empty() ? "" : "|") + wb_test::utf8(text);
    std::string values;
    for (int i = 0; i < 15; ++i) { const double v = r.values[i]; values += (values.empty() ? "" : ",") + std::to_string(v); }
    EXPECT_EQ(joined + "\n", wb_test::python(kHeaderScript, {std::to_string(c.date), std::to_string(c.time),
                                                             std::to_string(c.kind), std::to_string(c.fund), values}));
    chart().UpdateChart(r, nullptr, nullptr, nullptr, 0);
  }
  // The time text of the cross-hair row: none without a cross-hair; the last row beyond the rows.
  WCHAR text[32] = u"untouched";
  chart().m_crossOffset = -1;
  EXPECT_EQ(chart().GetTimeFromIndex(text), 0);
  EXPECT_EQ(wb_test::utf8(text), "untouched");
  chart().RefreshChartView(0);
  const char* expected[] = {"2024-12-31", "09:31", "14:59:58.300"};
  for (int offset = 0; offset < 3; ++offset) {
    chart().m_crossOffset = offset;
    EXPECT_EQ(chart().GetTimeFromIndex(text), 1);
    EXPECT_EQ(wb_test::utf8(text), expected[offset]);
  }
  // A host window that is gone: the row copy of the header cannot be posted and is freed (the
  // leak checker of the test build watches it).
  HWND gone = CreateWindowExW(0, u"StrategyTestHost", u"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  chart().m_notifyHwnd = gone;
  chart().RefreshChartView(0);
  chart().m_notifyHwnd = nullptr;
  chart().m_crossOffset = 40;
  EXPECT_EQ(chart().GetTimeFromIndex(text), 1);
  EXPECT_EQ(wb_test::utf8(text), "14:59:58.300");
}

}  // namespace
}  // namespace strategy_test
