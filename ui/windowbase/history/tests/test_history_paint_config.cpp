// The saved drawings of the history chart: what Python's configparser reads from the file the
// chart writes and what the chart reads from a file Python writes, the bounded keys, malformed
// files, anchors on bars that are not shown, saves around a rebuild, and the overlay colours.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared/messages.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/history/history_commands.h"
#include "ui/windowbase/history/tests/history_fixture.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace history_test {
namespace {

// Drives the main pane's drawing list through its file in both directions and uses Python as the
// independent party. One way, a test fills m_panes[0].m_drawings, has writePanitConfig save it and
// lets a script print what the file holds. The other way, a test or script writes the file and
// readPaintConfig or ResetData turns it into drawings. Direct calls of readPaintConfig follow a
// RemoveAll, so whatever the list then holds came from the file. Sections are named by period and
// number, such as graph_100_1, with a count per period. The last test leaves the file aside and
// checks ResetColor.
constexpr int kDays = 50;

// The user name is a process-wide buffer and part of the file's path, so the fixture swaps in a
// fixed name and puts the old one back after each test.
class HistoryPaintConfig : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    std::memcpy(savedUser_, __user_name__, sizeof savedUser_);
    // The whole buffer is zeroed first, so no tail of a longer name stays behind the new one.
    std::memset(__user_name__, 0, sizeof __user_name__);
    // sizeof of the literal counts bytes and includes the terminator. The name must agree with the
    // one in file().
    std::memcpy(__user_name__, u"trader", sizeof u"trader");
  }
  void TearDown() override {
    std::memcpy(__user_name__, savedUser_, sizeof savedUser_);
    HistoryTest::TearDown();
  }

  // A daily chart of kDays bars from 2024-01-02 on; the saved drawings are read.
  vexoHistoryChart* daily_chart() {
    vexoHistoryChart* chart = make();
    show_instrument(chart, instrument());
    int32_t n = 0;
    for (int32_t d : calendar_) {
      // The date filter and the bar limit share one test, so n is both the next free slot and the
      // number of bars stored.
      if (d < 20240102 || n >= kDays) continue;
      chart->m_daySrc[n] = bar(static_cast<uint32_t>(d), 1000, 1020, 990, 1010 + n);
      ++n;
    }
    chart->m_daySrcCount = n;
    chart->OnSize(1200, 800);
    // This rebuild reads the drawings file as it is now. A file written later is seen only after
    // another ResetData or a readPaintConfig.
    chart->ResetData(1, 0);
    return chart;
  }

  // A 5-minute chart over 60 one-minute bars of one day.
  vexoHistoryChart* five_minute_chart() {
    vexoHistoryChart* chart = make();
    show_instrument(chart, instrument());
    chart->m_minuteMode = 1;
    chart->m_periodIndex = 8;
    chart->m_minuteMultiple = 5;
    chart->m_minBufferFull = 1;
    for (int i = 0; i < 60; ++i) {
      tagMinuteDataBase& m = chart->m_minSrc[i];
      std::memset(&m, 0, sizeof m);
      m.trade_date = 20241226;
      // Times are tenths of a second since midnight: the first bar, 09:31, is (32400 + 1860) * 10
      // = 342600. The last is 10:30, so the 60 minutes give twelve five-minute bars, enough for
      // the check on more than 8 shown bars.
      m.time = (9 * 3600 + 31 * 60 + i * 60) * 10;
      m.open = m.high = m.low = m.close = 1000 + i;
      m.volume = 10;
    }
    chart->m_minSrcCount = 60;
    chart->OnSize(1200, 800);
    chart->ResetData(1, 0);
    return chart;
  }

  // Follows the name set in SetUp and the instrument shown. If either changes, the scripts would
  // look at a file the chart does not use.
  std::string file() const { return home_.path() + "/trader/config/paintConfig/history/0_600000.conf"; }

  // Runs a Python script with the drawings file as its argument; its standard output.
  std::string python(const std::string& script, const std::string& argument = "") const {
    // The script finds the file in path and the optional argument in sys.argv[2], which is an
    // empty string when none is given.
    const auto result =
        vexo::testing::run_python("import configparser, sys\npath = sys.argv[1]\n" + script, {file(), argument});
    // An EXPECT, because a function that returns a value cannot use ASSERT. The caller goes on and
    // compares whatever output there was.
    EXPECT_EQ(result.exit_code, 0) << script;
    return result.out;
  }

  static tagDrawGDI drawing(int32_t type, double x1, double y1, double x2, double y2, int32_t period,
                            const char16_t* text = u"") {
    tagDrawGDI d;
    d.dwType = type;
    d.period = period;
    // Saved in decimal, as 1193046.
    d.penColor = 0x123456;
    d.lineType = 2;
    d.lineWidth = 3;
    d.xStart = x1;
    d.yStart = y1;
    d.xEnd = x2;
    d.yEnd = y2;
    // The third point is derived from the other two: one bar right of the start and 0.5 above the
    // end price.
    d.xThrid = x1 + 1;
    d.yThrid = y2 + 0.5;
    // Copies at most 31 units and does not copy the terminator.
    for (int i = 0; text[i] != 0 && i < 31; ++i) d.text[i] = text[i];
    return d;
  }

  WCHAR savedUser_[MAX_PATH] = {};
};

// Nineteen types. 8 is left out because the reader refuses it, as BoundedKeysReadAsTheirDefaults
// shows.
constexpr int32_t kToolTypes[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Every section's keys in order and values, one line per section, as configparser reads them.
constexpr char kDump[] = R"(
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(path, encoding='gbk')
for s in c.sections():
    print(s, ' '.join('%s=%s' % (k, v) for k, v in c.items(s)))
)";

TEST_F(HistoryPaintConfig, DrawingsOfEveryToolSaveAsPythonReadsThem) {
  struct Period {
    bool minute;
    int32_t value;
  };
  for (const Period& p : {Period{false, 100}, Period{true, 5}}) {
    // A save keeps the sections of other periods, so without this the five-minute round would also
    // find the daily sections of the round before.
    std::filesystem::remove(file());
    vexoHistoryChart* chart = p.minute ? five_minute_chart() : daily_chart();
    ASSERT_GT(chart->m_showCount, 8) << p.value;
    DrawGDIList& list = *chart->m_panes[0].m_drawings;
    // Positions are indexes into the shown series, cut to whole bars when saved: the start at 2.7
    // goes to bar 2, the end to bar 5 and the third point at 3.7 to bar 3.
    for (int32_t type : kToolTypes) list.AddCopy(drawing(type, 2.7, 12.3456, 5, 10.0009, p.value, u"标注"));
    chart->writePanitConfig();
    // The script sets optionxform to str because configparser otherwise turns keys into lower
    // case. The comparison covers the order of the keys as well as their values.
    const std::string out = python(kDump);
    std::ostringstream expected;
    expected << "Count count_" << p.value << "=" << std::size(kToolTypes) << "\n";
    // Builds the two keys of one anchor. A minute bar needs date and time to be found again, while
    // a daily bar has its date alone and a time of -1.
    auto when = [&](int index, const char* key) {
      std::string text = std::string(key) + "Date=";
      if (p.minute) {
        const tagMinuteDataBase& m = chart->m_minShow[index];
        return text + std::to_string(m.trade_date) + " " + key + "TradeTime=" + std::to_string(m.time);
      }
      return text + std::to_string(chart->m_dayShow[index].date) + " " + key + "TradeTime=-1";
    };
    int n = 1;
    for (int32_t type : kToolTypes) {
      // Prices are saved as thousandths with the rest cut off, not rounded: 12.3456 becomes 12345,
      // 10.0009 becomes 10000, and the third price of 10.5009 becomes 10500.
      expected << "graph_" << p.value << "_" << n++ << " penColor=1193046 dwType=" << type << " period=" << p.value
               << " lineType=2 lineWidth=3 " << when(2, "start") << " startPrice=12345 " << when(5, "end")
               << " endPrice=10000 " << when(3, "ext") << " extPrice=10500 text=标注\n";
    }
    EXPECT_EQ(out, expected.str()) << p.value;

    // Read back: the same bars (positions truncated), prices with three decimals.
    list.RemoveAll();
    chart->readPaintConfig();
    ASSERT_EQ(list.GetCount(), static_cast<int>(std::size(kToolTypes)));
    const tagDrawGDI& d = *list.GetAt(0);
    EXPECT_EQ(d.xStart, 2);
    EXPECT_DOUBLE_EQ(d.yStart, 12.345);
    EXPECT_EQ(d.xEnd, 5);
    EXPECT_DOUBLE_EQ(d.yEnd, 10.0);
    EXPECT_EQ(d.xThrid, 3);
    EXPECT_EQ(std::u16string(d.text), u"标注");
    DestroyWindow(chart->m_hWnd);
  }
}

// One drawing section as Python writes it, and what the chart reads from it.
struct ReadCase {
  const char* keys;      // "key=value;..." of graph_100_1 (Count says 1)
  int32_t type, width;   // read back
  double startPrice;
  double xExt;           // the ext anchor's bar (its time is ignored in a daily period)
  // When false, the list must stay empty and the other expected values are not looked at.
  bool loaded;
};

TEST_F(HistoryPaintConfig, BoundedKeysReadAsTheirDefaults) {
  vexoHistoryChart* chart = daily_chart();
  const std::string day3 = std::to_string(chart->m_dayShow[3].date);
  // A line width of 0, a missing one and one that is not a number all read as 1. A price of -5 or
  // 90000001 is out of range and reads as 0, while 12x keeps its digits and gives 12 thousandths,
  // 0.012. Without an extDate the third anchor sits on bar 0. A bad type has no default: 8 and
  // 99999999 drop the whole drawing.
  const ReadCase cases[] = {
      {"dwType=2;lineWidth=4;startPrice=12345;extDate=DAY3", 2, 4, 12.345, 3, true},
      {"dwType=2;lineWidth=0;startPrice=-5;extDate=DAY3", 2, 1, 0, 3, true},
      {"dwType=2;startPrice=90000001;extDate=DAY3;extTradeTime=1000001", 2, 1, 0, 3, true},
      {"dwType=2;lineWidth=abc;startPrice=12x", 2, 1, 0.012, 0, true},  // leading digits count, as on Windows
      {"dwType=8;lineWidth=2", 0, 0, 0, 0, false},
      {"dwType=99999999", 0, 0, 0, 0, false},
  };
  for (const ReadCase& c : cases) {
    std::string keys = c.keys;
    // DAY3 is a placeholder for the date of shown bar 3, which is known only once the chart is
    // built.
    const size_t at = keys.find("DAY3");
    if (at != std::string::npos) keys.replace(at, 4, day3);
    // Each case replaces the whole file. Python's newline setting turns each \n it writes into
    // \r\n.
    python(R"(
with open(path, 'w', encoding='gbk', newline='\r\n') as f:
    f.write('[Count]\ncount_100=1\n[graph_100_1]\nperiod=100\n')
    for pair in sys.argv[2].split(';'):
        f.write(pair + '\n')
)",
           keys);
    DrawGDIList& list = *chart->m_panes[0].m_drawings;
    list.RemoveAll();
    chart->readPaintConfig();
    ASSERT_EQ(list.GetCount(), c.loaded ? 1 : 0) << c.keys;
    if (!c.loaded) continue;
    const tagDrawGDI& d = *list.GetAt(0);
    EXPECT_EQ(d.dwType, c.type) << c.keys;
    EXPECT_EQ(d.lineWidth, c.width) << c.keys;
    EXPECT_DOUBLE_EQ(d.yStart, c.startPrice) << c.keys;
    EXPECT_EQ(d.xThrid, c.xExt) << c.keys;
  }
}

TEST_F(HistoryPaintConfig, MalformedFilesLoadWhatIsSoundAndLeaveOtherPeriodsAlone) {
  vexoHistoryChart* chart = daily_chart();
  const std::string day = std::to_string(chart->m_dayShow[4].date);
  // Kept as exact bytes, line ends included, since the file is searched for this very text after
  // the chart has saved.
  const std::string weekly = "[graph_101_1]\r\ndwType=2\r\nperiod=101\r\nstartDate=20240105\r\ntext=week\r\n";
  struct Case {
    std::string text;
    int loaded;
  };
  // The first file claims 101 drawings, one over the limit, so nothing is loaded although section
  // 1 is sound. In the second, type 77 costs only its own section, and section 2 still loads.
  const Case cases[] = {
      {"[Count]\r\ncount_100=101\r\ncount_101=1\r\n[graph_100_1]\r\ndwType=2\r\n" + weekly, 0},
      {std::string("\x01\xb9\xfe\x7f garbage\r\n==\r\n\xd6\xd0]]\r\n[Count]\r\ncount_100=2\r\ncount_101=1\r\n") +
           "[graph_100_1]\r\ndwType=77\r\n[graph_100_2]\r\ndwType=4\r\nperiod=100\r\nstartDate=" + day + "\r\n" + weekly,
       1},
  };
  for (const Case& c : cases) {
    vexo::testing::write_file(file(), c.text);
    DrawGDIList& list = *chart->m_panes[0].m_drawings;
    list.RemoveAll();
    chart->readPaintConfig();
    ASSERT_EQ(list.GetCount(), c.loaded);
    if (c.loaded == 1) {
      EXPECT_EQ(list.GetAt(0)->xStart, 4);
    }
    // Gives the save something new to write in the daily period, so the weekly text has to survive
    // a real change of the file.
    list.AddCopy(drawing(2, 1, 11, 2, 12, 100));
    chart->writePanitConfig();
    EXPECT_NE(vexo::testing::read_file(file()).find(weekly), std::string::npos);  // byte for byte
    if (c.loaded == 1) continue;  // Python's reader refuses the garbage lines
    // strict=False lets configparser accept repeated sections and keys instead of raising an
    // error.
    const std::string weeklyDump = python(R"(
c = configparser.ConfigParser(interpolation=None, strict=False)
c.optionxform = str
c.read(path, encoding='gbk')
print(c['Count']['count_101'], dict(c['graph_101_1']))
)");
    EXPECT_EQ(weeklyDump, "1 {'dwType': '2', 'period': '101', 'startDate': '20240105', 'text': 'week'}\n");
  }
}

TEST_F(HistoryPaintConfig, DeletingAllSavesAnEmptyListAndSurplusSectionsStayEmpty) {
  vexoHistoryChart* chart = daily_chart();
  DrawGDIList& list = *chart->m_panes[0].m_drawings;
  for (int i = 0; i < 3; ++i) list.AddCopy(drawing(2, i, 11, i + 2, 12, 100));
  chart->writePanitConfig();
  // Removing index 0 twice leaves the last of the three drawings, which the next save writes as
  // section 1.
  list.RemoveAt(0);
  list.RemoveAt(0);
  chart->writePanitConfig();
  // A saved drawing has 15 keys, three for each of its three anchors and six others. Sections 2
  // and 3 are still there but hold no keys, so asking for their length does not fail.
  EXPECT_EQ(python(R"(
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(path, encoding='gbk')
print(c['Count']['count_100'], [len(c['graph_100_%d' % n]) for n in (1, 2, 3)])
)"),
            "1 [15, 0, 0]\n");
  SendMessageW(chart->m_hWnd, WM_VEXO_REMOVE_ALL_DRAWINGS, 0, 0);
  // The rebuild reads the file again, so the list stays empty only if the removal was saved too.
  chart->ResetData(1, 0);
  EXPECT_EQ(list.GetCount(), 0);
  // Another period sees none of them; the daily ones come back when it is daily again.
  list.AddCopy(drawing(2, 1, 11, 2, 12, 100));
  chart->writePanitConfig();
  // The rebuild loads the drawings of the new period, and the file has none for this one.
  chart->m_periodIndex = 1;
  chart->ResetData(1, 0);
  EXPECT_EQ(list.GetCount(), 0);
  chart->m_periodIndex = 0;
  chart->ResetData(1, 0);
  EXPECT_EQ(list.GetCount(), 1);
}

// The right menu's drawing commands save what they change: deleting the selected drawing, then
// deleting them all, leaves the file with the drawings still on the chart.
TEST_F(HistoryPaintConfig, TheDrawingCommandsSaveWhatTheyChange) {
  vexoHistoryChart* chart = daily_chart();
  DrawGDIList& list = *chart->m_panes[0].m_drawings;
  for (int i = 0; i < 3; ++i) list.AddCopy(drawing(2, i, 11, i + 2, 12, 100));
  chart->writePanitConfig();
  const std::string count = R"(
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(path, encoding='gbk')
print(c['Count']['count_100'])
)";
  ASSERT_EQ(python(count), "3\n");
  // The middle of the three is selected.
  chart->m_selectedDrawing = 1;
  // SendMessageW returns after the command has been handled, so the file can be read at once. No
  // explicit save follows here.
  SendMessageW(chart->m_hWnd, WM_COMMAND, vexo::history::kCmdDeleteDrawing, 0);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(python(count), "2\n");
  SendMessageW(chart->m_hWnd, WM_COMMAND, vexo::history::kCmdDeleteAllDrawings, 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(python(count), "0\n");
}

TEST_F(HistoryPaintConfig, AnAnchorOnABarNotShownKeepsItsDateAndTime) {
  vexoHistoryChart* chart = daily_chart();
  const int32_t last = chart->m_showCount - 1;
  vexo::testing::write_file(file(), "[Count]\r\ncount_100=1\r\n[graph_100_1]\r\ndwType=2\r\nperiod=100\r\n"
                                    "startDate=20230301\r\nstartPrice=10000\r\nendDate=20250301\r\nendPrice=11000\r\n"
                                    "extDate=" + std::to_string(chart->m_dayShow[6].date) + "\r\n");
  // 2023-03-01 lies before the first bar and 2025-03-01 after the last, so the anchors are put at
  // 0 and at one past the last bar. Those positions have no bar of the same date, so the save must
  // write the dates that were read.
  chart->ResetData(1, 0);
  DrawGDIList& list = *chart->m_panes[0].m_drawings;
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0)->xStart, 0);
  EXPECT_EQ(list.GetAt(0)->xEnd, last + 1);
  chart->writePanitConfig();
  const char* dates = R"(
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(path, encoding='gbk')
s = c['graph_100_1']
print(s['startDate'], s['startTradeTime'], s['endDate'], s['extDate'])
)";
  EXPECT_EQ(python(dates), "20230301 -1 20250301 " + std::to_string(chart->m_dayShow[6].date) + "\n");
  // Moved by the user, the anchor takes the bar it was moved to.
  list.GetAt(0)->xStart = 3;
  chart->writePanitConfig();
  // Only the start date changes. The end anchor was not moved and keeps its date beyond the chart.
  EXPECT_EQ(python(dates), std::to_string(chart->m_dayShow[3].date) + " -1 20250301 " +
                               std::to_string(chart->m_dayShow[6].date) + "\n");
}

TEST_F(HistoryPaintConfig, AtMostAHundredDrawingsAndOneLineOfTextAreSaved) {
  vexoHistoryChart* chart = daily_chart();
  DrawGDIList& list = *chart->m_panes[0].m_drawings;
  // Added first, so it is within the hundred that are kept and comes back at index 0.
  list.AddCopy(drawing(18, 1, 11, 1, 11, 100, u"第一行\r\n第二行"));
  // With the text this makes 101 drawings. The remainder keeps both ends within the chart's 50
  // bars.
  for (int i = 1; i < 101; ++i) list.AddCopy(drawing(2, i % 40, 11, i % 40 + 1, 12, 100));
  chart->writePanitConfig();
  list.RemoveAll();
  chart->readPaintConfig();
  // A file with a count of 101 would load nothing, so 100 drawings here mean that the save itself
  // cut the list.
  ASSERT_EQ(list.GetCount(), 100);
  EXPECT_EQ(std::u16string(list.GetAt(0)->text), u"第一行");
}

TEST_F(HistoryPaintConfig, AToolAddedBeforeARebuildIsInTheFileAfterwards) {
  vexoHistoryChart* chart = daily_chart();
  DrawGDIList& list = *chart->m_panes[0].m_drawings;
  // The pane made a tool and queued its notice; a live rebuild runs before the notice.
  list.AddCopy(drawing(4, 3, 10.5, 8, 11.25, 100));
  // A posted message waits in the queue until run_until_idle, which lets ResetData run first. With
  // SendMessageW the notice would be handled before the rebuild and the order under test would be
  // lost.
  PostMessageW(chart->m_hWnd, WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
  chart->ResetData(1, 0);
  vexo::testing::run_until_idle();
  ASSERT_EQ(list.GetCount(), 1);
  // With the list emptied, the tool can come back only from the file.
  list.RemoveAll();
  chart->readPaintConfig();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0)->dwType, 4);
  EXPECT_EQ(list.GetAt(0)->xEnd, 8);
}

// Pens 56 to 60 share five palette colours. After a removal the remaining overlays keep their
// colours and move down, and the unused colours follow in palette order.
TEST_F(HistoryPaintConfig, OverlayPensGetTheirColoursBack) {
  vexoHistoryChart* chart = daily_chart();
  vexoChartBase& pane = chart->m_panes[0];
  COLORREF c[5];
  for (int k = 0; k < 5; ++k) c[k] = uwpEnv.lineColors[20 + k];
  struct Case {
    int first, count;
    COLORREF before[3];
    COLORREF after[5];
  };
  // In each case first is the index removed and count the number of overlays left. With the second
  // of three gone, c[0] and c[2] stay in use, so pen 57 takes c[2] and the freed c[1] goes to pen
  // 58. In the third case only c[1] is left in use, and c[0], c[2], c[3] and c[4] follow it.
  const Case cases[] = {
      {1, 2, {c[0], c[1], c[2]}, {c[0], c[2], c[1], c[3], c[4]}},  // the second of three removed
      {2, 2, {c[0], c[1], c[2]}, {c[0], c[1], c[2], c[3], c[4]}},  // the last of three removed
      {0, 1, {c[3], c[1], c[4]}, {c[1], c[0], c[2], c[3], c[4]}},  // the first of two removed
      {-1, 0, {c[3], c[1], c[4]}, {c[0], c[1], c[2], c[3], c[4]}},  // none left
  };
  for (const Case& k : cases) {
    for (int i = 0; i < 3; ++i) pane.SetLinePen(56 + i, k.before[i], 1, PS_SOLID);
    chart->ResetColor(k.first, k.count);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pane.GetLineColor(56 + i), k.after[i]) << k.first << " pen " << 56 + i;
  }
}

}  // namespace
}  // namespace history_test
