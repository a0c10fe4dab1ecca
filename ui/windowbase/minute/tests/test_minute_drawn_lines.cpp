// The drawn lines of the minute chart's price pane saved to and restored from the user's file
// (read and written by Python's configparser too), the selection across reloads, and the signal
// marks AddSign puts on the price line.
#include <gtest/gtest.h>

#include "ui/windowbase/minute/tests/minute_session.h"

namespace minute_test {
namespace {

class DrawnLines : public MinuteSession {
 protected:
  // Shows 600000 with a whole day of today's bars from its file.
  void show_today() {
    take(stock(0, 0));
    write_bars(today_file("SH600000"), sh_day(kToday, 253));
    chart_->GetMinuteData(chart_->m_pStock, kToday);
    take_log();
    ASSERT_EQ(chart_->m_nDataCount, 253);
  }

  std::string file() const { return home() + "trader/config/paintConfig/minute/0_600000.conf"; }
  DrawGDIList& lines() { return *chart_->m_pPricePane->m_drawings; }

  static tagDrawGDI line(int32_t type, double x1, double y1, double x2, double y2, const char16_t* text = u"") {
    tagDrawGDI d;
    d.dwType = type;
    d.penColor = 0x123456;
    d.lineType = 2;
    d.lineWidth = 3;
    d.xStart = x1;
    d.yStart = y1;
    d.xEnd = x2;
    d.yEnd = y2;
    for (int k = 0; text[k] != 0 && k + 1 < tagDrawGDI::kTextChars; ++k) d.text[k] = text[k];
    return d;
  }

  // Each section as configparser reads it: "[name] key=value ..." in the file's key order.
  std::string python_ini() const {
    return wb_test::python(R"(
import configparser, sys, os
if not os.path.exists(sys.argv[1]):
    print('missing'); sys.exit(0)
p = configparser.ConfigParser(interpolation=None)
p.optionxform = str
p.read(sys.argv[1], encoding='utf-8')
for s in p.sections():
    print('[' + s + ']', ' '.join(k + '=' + v for k, v in p[s].items()))
)", {file()});
  }
};

TEST_F(DrawnLines, EveryToolTypeIsSavedAndRestored) {
  show_today();
  const int32_t types[] = {DRAW_SEGMENT, DRAW_LINE, DRAW_END_DOT_SEGMENT, DRAW_RAY, DRAW_GOLDEN_LEVELS, DRAW_UP_MARK,
                           DRAW_DOWN_MARK, DRAW_CHANNEL, DRAW_ARC, DRAW_RECTANGLE, DRAW_GANN_FAN, DRAW_SPEED_LINES,
                           DRAW_CYCLE_LINES, DRAW_FIBONACCI_TIME, DRAW_OCTAVE_LINES, DRAW_PERCENT_LINES, DRAW_TEXT,
                           DRAW_HORIZONTAL_LINE, DRAW_VERTICAL_LINE};
  int k = 0;
  for (int32_t type : types) {
    tagDrawGDI d = line(type, 11 + k, 1000 + k, 132 + k, 1234.5, type == DRAW_TEXT ? u"note" : u"");
    if (type == DRAW_CHANNEL) d.xThrid = 40, d.yThrid = 990.25;
    lines().AddCopy(d);
    ++k;
  }
  chart_->writePaintConfig();
  const std::string ini = python_ini();
  // Count first; key order and values of a line; prices x 1000 truncated; the unused third
  // anchor sits on the first bar with price 0.
  EXPECT_EQ(ini.substr(0, ini.find('\n')), "[Count] count=19");
  EXPECT_NE(ini.find("[graph_1] penColor=1193046 dwType=1 lineType=2 lineWidth=3 startDate=20240105 "
                     "startTradeTime=34200 startPrice=1000000 endDate=20240105 endTradeTime=46800 endPrice=1234500 "
                     "extDate=20240105 extTradeTime=33300 extPrice=0 text=\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("[graph_8] penColor=1193046 dwType=9 lineType=2 lineWidth=3 startDate=20240105 "
                     "startTradeTime=34620 startPrice=1007000 endDate=20240105 endTradeTime=47220 endPrice=1234500 "
                     "extDate=20240105 extTradeTime=35940 extPrice=990250 text=\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("dwType=18 lineType=2 lineWidth=3 startDate=20240105 startTradeTime=35160 startPrice=1016000 "
                     "endDate=20240105 endTradeTime=47760 endPrice=1234500 extDate=20240105 extTradeTime=33300 "
                     "extPrice=0 text=note\n"),
            std::string::npos)
      << ini;

  // The reload restores them all at their slots and prices.
  chart_->RefreshChartView(1);
  ASSERT_EQ(lines().GetCount(), 19);
  for (int i = 0; i < 19; ++i) {
    const tagDrawGDI* d = lines().GetAt(i);
    EXPECT_EQ(d->dwType, types[i]);
    EXPECT_EQ(d->penColor, 0x123456u);
    EXPECT_EQ(d->lineType, 2);
    EXPECT_EQ(d->lineWidth, 3);
    EXPECT_DOUBLE_EQ(d->xStart, 11 + i);
    EXPECT_DOUBLE_EQ(d->yStart, 1000 + i);
    EXPECT_DOUBLE_EQ(d->xEnd, 132 + i);
    EXPECT_DOUBLE_EQ(d->yEnd, 1234.5);
  }
  EXPECT_DOUBLE_EQ(lines().GetAt(7)->xThrid, 40);
  EXPECT_DOUBLE_EQ(lines().GetAt(7)->yThrid, 990.25);
  EXPECT_EQ(std::u16string(lines().GetAt(16)->text), u"note");
}

TEST_F(DrawnLines, LinesOfDaysNotShownSurviveASaveAndOutOfRangeValuesReadAsDefaults) {
  show_today();
  // Python writes a file: one line on a day not shown, one on today with values out of range.
  wb_test::python(R"(
import configparser, sys, os
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
p = configparser.ConfigParser(interpolation=None)
p.optionxform = str
p['Count'] = {'count': '2'}
p['graph_1'] = {'penColor': '255', 'dwType': '2', 'lineType': '1', 'lineWidth': '2', 'startDate': '20240102',
                'startTradeTime': '34200', 'startPrice': '1000000', 'endDate': '20240102', 'endTradeTime': '36000',
                'endPrice': '1100000', 'extDate': '0', 'extTradeTime': '0', 'extPrice': '0', 'text': 'old'}
p['graph_2'] = {'penColor': '-5', 'dwType': '4', 'lineType': '99', 'lineWidth': '0', 'startDate': '20240105',
                'startTradeTime': '34260', 'startPrice': '1001000', 'endDate': '20240105', 'endTradeTime': '34320',
                'endPrice': '1002000', 'extDate': '0', 'extTradeTime': '0', 'extPrice': '0', 'text': 'x'}
with open(sys.argv[1], 'w') as f:
    p.write(f)
)", {file()});
  chart_->RefreshChartView(1);
  ASSERT_EQ(lines().GetCount(), 1);
  const tagDrawGDI* d = lines().GetAt(0);
  EXPECT_EQ(d->dwType, 4);
  EXPECT_EQ(d->penColor, 0x00FFFFu);  // -5 is out of range: the default, which the paint makes yellow
  EXPECT_EQ(d->lineType, 0);    // 99 too
  EXPECT_EQ(d->lineWidth, 1);   // 0 too
  EXPECT_DOUBLE_EQ(d->xStart, 12);
  EXPECT_DOUBLE_EQ(d->yEnd, 1002);

  chart_->writePaintConfig();
  const std::string ini = python_ini();
  EXPECT_NE(ini.find("[Count] count=2\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("startDate=20240102 startTradeTime=34200 startPrice=1000000 endDate=20240102 "
                     "endTradeTime=36000 endPrice=1100000"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("text=old"), std::string::npos) << ini;
}

TEST_F(DrawnLines, LimitsOfTheSavedFile) {
  // No show buffer: nothing is written.
  take(stock(0, 0));
  lines().AddCopy(line(DRAW_SEGMENT, 11, 1000, 20, 1001));
  chart_->writePaintConfig();
  EXPECT_EQ(python_ini(), "missing\n");

  // A code that cannot be a file name keeps its lines out of every file.
  tagStockBaseIndex unsafe = stock(0, 2);
  take(unsafe);
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  answer(cmd_minutedata, minute_answer(unsafe, kToday, 0, 1, sh_day(kToday, 30)));
  ASSERT_EQ(chart_->m_mapShowData.count("0_../x"), 1u);
  lines().AddCopy(line(DRAW_SEGMENT, 11, 1000, 20, 1001));
  chart_->writePaintConfig();
  EXPECT_EQ(vexo::testing::run({"/usr/bin/find", home() + "trader", "-name", "*.conf"}).out, "");

  show_today();
  // 101 lines: the first 100 are saved; a two-line text is saved up to its break.
  for (int k = 0; k < 101; ++k) lines().AddCopy(line(DRAW_SEGMENT, 11, 1000 + k, 20, 1001, u"ab\r\ncd"));
  chart_->writePaintConfig();
  std::string ini = python_ini();
  EXPECT_NE(ini.find("[Count] count=100\n"), std::string::npos);
  EXPECT_NE(ini.find("[graph_100]"), std::string::npos);
  EXPECT_EQ(ini.find("[graph_101]"), std::string::npos);
  EXPECT_NE(ini.find("startPrice=1099000 endDate=20240105 endTradeTime=34740 endPrice=1001000 extDate=20240105 "
                     "extTradeTime=33300 extPrice=0 text=ab\n"),
            std::string::npos)
      << ini;
  chart_->RefreshChartView(1);
  EXPECT_EQ(lines().GetCount(), 100);

  // A slot at the bar count keeps the last bar; below 0 the first.
  int32_t date = 0, time = 0;
  chart_->getDateTimebyoffset(date, time, 253);
  EXPECT_EQ(time, 15 * 3600);
  chart_->getDateTimebyoffset(date, time, -4);
  EXPECT_EQ(time, 9 * 3600 + 15 * 60);
  EXPECT_EQ(chart_->getoffsetbyDateTime(kToday, 13 * 3600), 132);
  EXPECT_EQ(chart_->getoffsetbyDateTime(kYesterday, 13 * 3600), -1);

  // Delete all: Count 0.
  EXPECT_EQ(send(WM_COMMAND, 0xFF0906, 0), 1);
  EXPECT_EQ(lines().GetCount(), 0);
  ini = python_ini();
  EXPECT_EQ(ini.substr(0, ini.find('\n')), "[Count] count=0");
  chart_->RefreshChartView(1);
  EXPECT_EQ(lines().GetCount(), 0);
}

TEST_F(DrawnLines, SelectionDoesNotOutliveAReload) {
  show_today();
  for (int k = 0; k < 3; ++k) lines().AddCopy(line(DRAW_SEGMENT, 11 + k, 1000, 20, 1001));
  chart_->writePaintConfig();
  send(WM_VEXO_PANE_TOOL_SELECTED, 2, 0);
  chart_->RefreshChartView(1);
  EXPECT_EQ(chart_->m_nSelDrawing, -1);
  EXPECT_EQ(send(WM_COMMAND, 0xFF0905, 0), 1);  // nothing selected: no line goes
  EXPECT_EQ(lines().GetCount(), 3);
  send(WM_VEXO_PANE_TOOL_SELECTED, 1, 0);
  EXPECT_EQ(send(WM_COMMAND, 0xFF0905, 0), 1);
  ASSERT_EQ(lines().GetCount(), 2);
  EXPECT_DOUBLE_EQ(lines().GetAt(1)->xStart, 13);
  EXPECT_NE(python_ini().find("[Count] count=2\n"), std::string::npos);
}

TEST_F(DrawnLines, SignalEntriesBecomeMarksAtTheirMinute) {
  show_today();
  const auto entry = [](const char16_t* name, int32_t date, int32_t time, uint8_t type, const char* text) {
    tagSignEntry e{};
    for (int k = 0; name[k] != 0; ++k) e.instrument[k] = name[k];
    e.date = date;
    e.time = time;
    e.type = type;
    std::snprintf(e.text, sizeof e.text, "%s", text);
    return e;
  };
  chart_->m_vecSign = {entry(u"SH600000", kToday, 93012, 2, "buy"), entry(u"SH600001", kToday, 93000, 1, "other"),
                       entry(u"SH600000", kYesterday, 93000, 1, "early"), entry(u"SH600000", kToday, 130059, 3, "sell")};
  chart_->RefreshChartView(1);
  const std::vector<tagSignMark>& marks = chart_->m_pPricePane->m_signMarks;
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].barIndex, 11);
  EXPECT_EQ(marks[0].type, 2);
  EXPECT_EQ(std::u16string(marks[0].title), u"N600000");
  EXPECT_EQ(std::u16string(marks[0].label), u"2024/01/05 09:30");
  EXPECT_EQ(std::u16string(marks[0].text), u"buy");
  EXPECT_DOUBLE_EQ(marks[0].price, chart_->m_pPricePane->m_lineValues[1][11]);
  EXPECT_EQ(marks[1].barIndex, 132);
  EXPECT_EQ(std::u16string(marks[1].label), u"2024/01/05 13:00");
  chart_->m_vecSign.clear();
  chart_->RefreshChartView(1);
  EXPECT_TRUE(chart_->m_pPricePane->m_signMarks.empty());
}

}  // namespace
}  // namespace minute_test
