// Outside indicators and signs: installing an indicator of indicator.data (written by Python's
// struct) from its staging folder, the notices a host logs, malformed records, switching an
// indicator off, and the sign marks over the shown minute bars.
#include <filesystem>

#include "base/mathbase/market_session.h"
#include "data/datacache/common_data.h"
#include "shared/messages.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

namespace fs = std::filesystem;

// Installs, moves, stops and closes outside indicators on a history chart, and turns sign records
// into marks on minute bars. The chart reports to a hidden window whose procedure appends a line
// per notice to this one log, which the tests compare in order. The fixture replaces two globals,
// the user name and _commonData, and prepares indicator.data and a staging folder before a chart
// is made. The log outlives a single test, so SetUp empties it.
std::vector<std::string>& host_log() {
  static std::vector<std::string> log;
  return log;
}

// The two path notices carry UTF-16 text in wParam, the other two a plain char name. The text is
// copied into the log at once, so the sender's buffer need not outlive the call.
LRESULT CALLBACK logging_host(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto text = [wParam] { return std::string(reinterpret_cast<const char*>(wParam)); };
  auto path = [wParam] { return *vexo::u16_to_utf8(reinterpret_cast<const char16_t*>(wParam)); };
  switch (msg) {
    case WM_VEXO_INDICATOR_COPIED: host_log().push_back("COPIED " + path()); return 0;
    case WM_VEXO_INDICATOR_INSTALLED: host_log().push_back("INSTALLED " + path()); return 0;
    case WM_VEXO_INDICATOR_STOPPED: host_log().push_back("STOPPED " + text()); return 0;
    case WM_VEXO_INDICATOR_CLOSED: host_log().push_back("CLOSED " + text()); return 0;
    default: return DefWindowProcW(window, msg, wParam, lParam);
  }
}

// Gives a test its own user folder, indicator records and notice window, and puts the replaced
// globals back afterwards.
class HistoryIndicators : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    host_log().clear();
    std::memcpy(savedUser_, __user_name__, sizeof savedUser_);
    std::memset(__user_name__, 0, sizeof __user_name__);
    std::memcpy(__user_name__, u"trader", sizeof u"trader");
    // A window class can be registered under a name only once per process, so the static keeps the
    // result for the later tests.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = logging_host;
      wc.lpszClassName = u"IndicatorTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    logger_ = CreateWindowExW(0, u"IndicatorTestHost", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // indicator.data: a sound record, a folder that climbs out, one whose folder fills its field.
    const auto result = vexo::testing::run_python(R"(
import struct, sys
def record(name, folder):
    return struct.pack('<50s50s40s', name, folder, bytes(range(40)))
data = record(b'EXTA', b'exta') + record(b'CLIMB', b'../../x') + record(b'FULL', b'f' * 50) + record(b'SLASH', b'a/b')
open(sys.argv[1], 'wb').write(data)
)",
                                                  {config() + "/indicator.data"});
    // A record is 50 + 50 + 40 = 140 bytes. struct fills short names with zeros, so of the four
    // folders only the one of FULL, 50 letters long, has no terminating zero.
    ASSERT_EQ(result.exit_code, 0);
    savedCommon_ = _commonData;
    common_ = std::make_unique<vexoCommonData>();
    _commonData = common_.get();
    // The user name and the file have to be in place before the records are read.
    common_->ReadIndicatorInfo();
    // The file sits one folder down, so an install that copied only the top level would be
    // noticed.
    fs::create_directories(user() + "/indicator/temp/exta/sub");
    vexo::testing::write_file(user() + "/indicator/temp/exta/sub/a.ind", "formula");
  }
  void TearDown() override {
    common_.reset();
    _commonData = savedCommon_;
    std::memcpy(__user_name__, savedUser_, sizeof savedUser_);
    HistoryTest::TearDown();
  }

  // The folder name must equal the user name that SetUp writes into __user_name__.
  std::string user() const { return home_.path() + "/trader"; }
  std::string config() const {
    fs::create_directories(user() + "/config");
    return user() + "/config";
  }

  vexoHistoryChart* chart_of_type(uint8_t type) {
    vexoHistoryChart* chart = make();
    show_instrument(chart, instrument(type));
    // Set after the instrument is shown, so the log holds only what the test itself causes.
    chart->m_notifyHwnd = logger_;
    return chart;
  }

  HWND logger_ = nullptr;
  WCHAR savedUser_[MAX_PATH] = {};
  vexoCommonData* savedCommon_ = nullptr;
  std::unique_ptr<vexoCommonData> common_;
};

TEST_F(HistoryIndicators, AddIndicatorInstallsTheStagingFolderOnceAndTellsTheHost) {
  vexoHistoryChart* chart = chart_of_type(0);
  chart->AddIndicator("EXTA", 2);
  const std::string installed = user() + "/indicator/沪深股票/exta";
  EXPECT_EQ(vexo::testing::read_file(installed + "/sub/a.ind"), "formula");
  EXPECT_EQ(host_log(), (std::vector<std::string>{"COPIED " + installed, "INSTALLED " + installed}));
  // Checked with count first, because operator[] would insert an empty record and hide a missing
  // one.
  ASSERT_EQ(chart->m_indicators.count("EXTA"), 1u);
  EXPECT_EQ(chart->m_indicators["EXTA"].pane, 2);
  EXPECT_EQ(chart->m_indicators["EXTA"].active, 1);

  // Off: the record stays and its answers are ignored; a second AddIndicator only moves it.
  chart->stopIndicator("EXTA");
  EXPECT_EQ(chart->m_indicators["EXTA"].active, 0);
  // One request is marked as posted, so an answer is due; the answered count staying 0 shows that
  // the switched-off indicator dropped it.
  chart->m_postedCount["EXTA"] = 1;
  const double value = 1.5;
  chart->AddIndicatorPillar("EXTA", &value, 1, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(chart->m_answeredCount["EXTA"], 0);
  chart->AddIndicator("EXTA", 3);
  EXPECT_EQ(chart->m_indicators["EXTA"].pane, 3);
  EXPECT_EQ(chart->m_indicators["EXTA"].active, 1);
  // Two lines from the install and one from the stop: the second AddIndicator changed pane and
  // active but copied and reported nothing.
  EXPECT_EQ(host_log().size(), 3u);
  EXPECT_EQ(host_log().back(), "STOPPED EXTA");

  DestroyWindow(chart->m_hWnd);
  EXPECT_EQ(host_log().back(), "CLOSED EXTA");
}

TEST_F(HistoryIndicators, TheCategoryFolderFollowsTheSecurityType) {
  // Types 0 and 8 have a category folder; 9 and 40 have none and install directly under indicator.
  // The last case therefore installs over the folder left by the one before and must still report
  // it.
  const std::pair<uint8_t, std::string> cases[] = {
      {0, "/indicator/沪深股票/exta"}, {8, "/indicator/上海夜盘/exta"}, {9, "/indicator/exta"}, {40, "/indicator/exta"}};
  for (const auto& [type, folder] : cases) {
    host_log().clear();
    vexoHistoryChart* chart = chart_of_type(type);
    chart->AddIndicator("EXTA", 1);
    EXPECT_EQ(host_log().back(), "INSTALLED " + user() + folder) << int{type};
    DestroyWindow(chart->m_hWnd);
  }
}

TEST_F(HistoryIndicators, MalformedOrUnknownRecordsInstallNothing) {
  vexoHistoryChart* chart = chart_of_type(0);
  // In turn: a folder that climbs upwards, one without a terminating zero, one with a separator
  // inside, and a name that is not in the file.
  for (const char* name : {"CLIMB", "FULL", "SLASH", "NOSUCH"}) {
    chart->AddIndicator(name, 1);
    EXPECT_EQ(chart->m_indicators.count(name), 0u) << name;
  }
  EXPECT_TRUE(host_log().empty());
  EXPECT_FALSE(fs::exists(home_.path() + "/x"));
  chart->stopIndicator("NOSUCH");
  EXPECT_TRUE(host_log().empty());
}

TEST_F(HistoryIndicators, SignsBecomeMarksOnTheirShownMinuteBars) {
  vexoHistoryChart* chart = chart_of_type(0);
  // Five-minute bars: the shown series is not the source series.
  chart->m_minuteMode = 1;
  chart->m_periodIndex = 8;
  chart->m_minuteMultiple = 5;
  chart->m_minBufferFull = 1;
  constexpr int kBars = 240;
  for (int i = 0; i < kBars; ++i) {
    tagMinuteDataBase& m = chart->m_minSrc[i];
    std::memset(&m, 0, sizeof m);
    m.trade_date = 20241226;
    // Time is seconds since midnight times ten, one bar a minute from 9:30 without a midday break.
    // Bar 235 is 13:25, and the last, 239, is 13:29.
    m.time = (9 * 3600 + 30 * 60 + i * 60) * 10;
    m.open = m.high = m.low = 1000;
    m.close = 1000 + i;
    m.volume = 10;
  }
  chart->m_minSrcCount = kBars;
  chart->OnSize(1200, 800);
  auto sign = [](int32_t date, int32_t time, const char* symbol, uint8_t type) {
    tagSignRecord s;
    std::memset(&s, 0, sizeof s);
    s.date = date;
    s.time = time;
    std::strcpy(s.symbol, symbol);
    s.type = type;
    std::strcpy(s.text, "\xc2\xf2\xc8\xeb");  // GBK
    return s;
  };
  // Only the first sign may leave a mark: the second has another date and the third another
  // symbol. The fourth fits both, at 9:30:00, yet the single mark expected below leaves it out.
  // The signs must be set before ResetData, which builds the marks.
  chart->m_signs = {sign(20241226, 132512, "SH600000", 1), sign(20241225, 132500, "SH600000", 2),
                    sign(20241226, 132500, "SZ000001", 3), sign(20241226, 93000, "SH600000", 2)};
  chart->ResetData(1, 0);
  int target = -1;
  for (int j = 0; j < chart->m_showCount && target < 0; ++j) {
    // Dividing by 100 drops the seconds: 132500 becomes 1325. The sign's own time, 13:25:12, thus
    // belongs to the shown bar of 13:25.
    if (timestamp_to_himmss(chart->m_minShow[j].time / 10) / 100 == 1325) target = j;
  }
  ASSERT_GT(target, 0);
  const auto& marks = chart->m_panes[0].m_signMarks;
  ASSERT_EQ(marks.size(), 1u);
  // The index counts from the first bar in view, not from the start of the series.
  EXPECT_EQ(marks[0].barIndex, target - chart->m_firstShown);
  EXPECT_EQ(marks[0].type, 1);
  EXPECT_DOUBLE_EQ(marks[0].price, chart->m_minShow[target].close / 100.0);
  EXPECT_EQ(std::u16string(marks[0].label), u"2024/12/26 13:25");
  EXPECT_EQ(std::u16string(marks[0].text), u"买入");
  // Painted, the mark is a bubble of the main pane's tip dialog, shown when the mouse is on it.
  chart->DrawAllChart(1);
  CVexoToolTip& tip = chart->m_panes[0].m_tipDialog;
  ASSERT_NE(tip.m_hWnd, nullptr);
  ASSERT_EQ(tip.m_items.size(), 1u);
  const RECT area = tip.m_items[0].area;
  // The middle of the bubble's area is sent as a client point of the pane, x in the low word and y
  // in the high word.
  SendMessageW(chart->m_panes[0].GetSafeHwnd(), WM_MOUSEMOVE, 0,
               MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2));
  vexo::testing::run_until_idle();
  EXPECT_TRUE(IsWindowVisible(tip.m_hWnd));
  EXPECT_EQ(tip.m_current.text2, u"2024/12/26 13:25");
  EXPECT_EQ(tip.m_current.text3, u"买入");

  // A daily period leaves the marks alone.
  chart->m_minuteMode = 0;
  // marks refers to the pane's own list, so a mark added or dropped by this call would show in the
  // size.
  chart->AddSign(chart->m_minShow, chart->m_showCount);
  EXPECT_EQ(marks.size(), 1u);
}

}  // namespace
}  // namespace history_test
