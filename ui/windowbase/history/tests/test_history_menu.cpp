// The history chart's right menu read back item by item for a click in the main pane and in an
// indicator pane, and each command's effect: the fields it changes, whether it rebuilds, the
// requests it sends to the host and the own list it writes.
#include <cmath>

#include "base/calculation/vexo_calc_formula.h"
#include "data/datacache/common_data.h"
#include "platform/testing/testing.h"
#include "platform/user/menu.h"
#include "shared/messages.h"
#include "tools/strategyengine/history_bridge_engine.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/history/history_commands.h"
#include "ui/windowbase/history/tests/history_fixture.h"
#include "ui/windowbase/modules/ini_functions.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace history_test {
namespace {

// "id text" of each item ("*" before a checked one), submenus as "[text: items]", separators "-".
std::string read_menu(HMENU menu) {
  std::string out;
  for (int k = 0; k < GetMenuItemCount(menu); ++k) {
    char16_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(k), text, 64, MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(menu, k)) {
      out += "[" + wb_test::utf8(text) + ": " + read_menu(sub) + "] ";
      continue;
    }
    const UINT state = GetMenuState(menu, static_cast<UINT>(k), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      out += "- ";
      continue;
    }
    char id[16];
    std::snprintf(id, sizeof id, "%#x ", GetMenuItemID(menu, k));
    out += std::string(state & MF_CHECKED ? "*" : "") + id + wb_test::utf8(text) + " ";
  }
  return out;
}

// The host's window procedure records the requests it is sent.
std::vector<std::string>& menu_host_log() {
  static std::vector<std::string> log;
  return log;
}

LRESULT CALLBACK menu_host_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VEXO_FORMULA_PARAM_REQUEST) menu_host_log().push_back("param " + std::to_string(wParam));
  if (msg == WM_VEXO_INDICATOR_STOPPED) menu_host_log().push_back("stopped " + std::string(reinterpret_cast<const char*>(wParam)));
  if (msg == WM_VEXO_PANE_TOOL_DBLCLK) {
    auto* tool = reinterpret_cast<tagDrawGDI*>(wParam);
    menu_host_log().push_back("style " + std::to_string(tool != nullptr ? static_cast<int>(tool->dwType) : -1));
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MenuCommands : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    menu_host_log().clear();
    SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(menu_host_proc));
    chart_ = make(1200, 800);
    show_instrument(chart_, instrument());
    for (int32_t i = 0; i < 300; ++i) {
      const int32_t mid = 1000 + static_cast<int32_t>(100 * std::sin(i / 17.0));
      chart_->m_daySrc[i] = bar(static_cast<uint32_t>(calendar_[400 + i]), mid, mid + 9, mid - 9, mid + 2);
    }
    chart_->m_daySrcCount = 300;
    chart_->m_firstShown = -1;
    chart_->ResetData(1, 1);
    vexo::testing::run_until_idle();
  }

  std::string menu_for(int pane) {
    int extra = 0;
    HMENU menu = chart_->GetRightMenu(chart_->m_panes[pane].GetSafeHwnd(), extra);
    if (menu == nullptr) return "none";
    const std::string text = read_menu(menu);
    DestroyMenu(menu);
    return text;
  }

  // Whether a command rebuilt the panes: the rebuild fills pane 0's bars again.
  bool rebuilt(WPARAM id, LPARAM param = 0, LRESULT* result = nullptr) {
    chart_->m_panes[0]._numData = -7;
    const LRESULT r = SendMessageW(chart_->m_hWnd, WM_COMMAND, id, param);
    if (result != nullptr) *result = r;
    return chart_->m_panes[0]._numData != -7;
  }

  vexoHistoryChart* chart_ = nullptr;
};

const char* const kCommonItems =
    "[分析周期: *0xff0001 日线 0xff0002 周线 0xff0003 月线 0xff0004 季线 0xff0005 年线 - 0xff0007 一分钟 "
    "0xff0008 三分钟 0xff0009 五分钟 0xff000a 十五分钟 0xff000b 三十分钟 0xff000c 六十分钟 - 0xff000e 二小时 "
    "0xff000f 三小时 0xff0010 四小时 ] "
    "[窗口数目: 0xff0701 一个窗口 0xff0702 二个窗口 *0xff0703 三个窗口 0xff0704 四个窗口 0xff0705 五个窗口 0xff0706 六个窗口 ] "
    "[行情复权: *0xff0801 不复权 0xff0802 前复权 0xff0803 后复权 ] ";

TEST_F(MenuCommands, TerminalMenusOfTheMainAndAnIndicatorPane) {
  ASSERT_EQ(chart_->m_paneCount, 3);
  EXPECT_EQ(menu_for(0), std::string(kCommonItems) + "[主图类型: *0xff0101 K线图 0xff0102 美国线 0xff0103 收盘价线 ] ");
  // The indicator list: the table's ids, each item "%-8s %s" of name and description.
  std::string indicators = "[切换技术指标: ";
  for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
           {0x307, "VOL"}, {0x309, "KDJ"}, {0x30A, "MACD"}, {0x30B, "VMACD"}, {0x30C, "BIAS"}, {0x310, "RSI"},
           {0x311, "TRIX"}, {0x314, "VR"}, {0x315, "WR"}, {0x317, "ROC"}, {0x318, "MTM"}, {0x319, "PSY"},
           {0x31A, "UDL"}, {0x31F, "STOCH"}}) {
    const tagVexoCalcFormula* f = vexoCalc_GetFormula(wb_test::u16(name).c_str());
    ASSERT_NE(f, nullptr) << name;
    char head[32];
    std::snprintf(head, sizeof head, "%#x %-8s ", 0xFF0000 + id, name.c_str());
    indicators += head + wb_test::utf8(f->description) + " ";
  }
  EXPECT_EQ(menu_for(1), std::string(kCommonItems) + indicators + "] ");
  EXPECT_EQ(chart_->m_activePane, 1);
  // A selected drawing adds the style item first; the strategy run shows no menu.
  chart_->m_selectedDrawing = 0;
  EXPECT_EQ(menu_for(0).rfind("0xff0908 修改选中画线样式 [分析周期", 0), 0u);
  chart_->m_strategyMode = 1;
  EXPECT_EQ(menu_for(0), "none");
}

TEST_F(MenuCommands, ChartOfType0OffersOutsideIndicatorsAndTheParameterItemByThePaneName) {
  vexoCommonData common;
  common.m_indicators["DUAL"] = {};
  common.m_indicators["ALPHA"] = {};
  common.m_indicators[std::string(50, 'X')] = {};  // does not fit a pane's name row
  _commonData = &common;
  chart_->m_chartType = 0;
  const std::string pane2 = menu_for(2);
  EXPECT_NE(pane2.find("[切换自定义指标: 0xff0501 ALPHA    0xff0502 DUAL     ] 0xff0012 设置RSI参数 "), std::string::npos) << pane2;
  EXPECT_EQ(chart_->m_paramPane, 2);
  // VOL has no parameter item.
  EXPECT_EQ(menu_for(1).find("0xff0012"), std::string::npos);
  // A pane showing an outside indicator has no formula record: its name row names the item.
  chart_->m_paneFormula[2] = nullptr;
  std::strcpy(chart_->m_paneFormulaName[2].name, "DUAL");
  chart_->m_paneFormulaName[2].isOutside = 1;
  EXPECT_NE(menu_for(2).find("0xff0012 设置DUAL参数 "), std::string::npos);
  _commonData = nullptr;
}

// Records the popup flag while the menu's own loop runs, then closes the menu with Escape.
int32_t g_flagInLoop = -1;
RECT g_menuRect{};
HWND g_menuSeen = nullptr;
LRESULT CALLBACK menu_probe(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) {
    g_flagInLoop = __in_menu_pop__;
    HWND menu = FindWindowW(u"@VexoMenu", nullptr);
    g_menuSeen = menu;
    if (menu != nullptr) GetWindowRect(menu, &g_menuRect);
    if (menu != nullptr) SendMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(MenuCommands, PopupFlagIsSetOnlyWhileTheMenuRuns) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = menu_probe;
    wc.lpszClassName = u"HistoryMenuProbe";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND probe = CreateWindowExW(0, u"HistoryMenuProbe", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_flagInLoop = -1;
  g_menuSeen = nullptr;
  PostMessageW(probe, WM_USER + 1, 0, 0);
  EXPECT_EQ(__in_menu_pop__, 0);
  // A click just left of the pane (under capture): the menu opens there, not at the far right.
  SendMessageW(chart_->m_hWnd, WM_VEXO_CHILD_RBUTTONDOWN, reinterpret_cast<WPARAM>(chart_->m_panes[1].GetSafeHwnd()),
               static_cast<LPARAM>(0xFFFB | 30 << 16));
  EXPECT_EQ(g_flagInLoop, 1);
  EXPECT_LT(g_menuRect.left, 100);
  EXPECT_EQ(__in_menu_pop__, 0);
  // The menu is gone. (A lookup by class would also ask the other programs of the user, where
  // another test program's menu may stand open at that moment.)
  ASSERT_NE(g_menuSeen, nullptr);
  EXPECT_FALSE(IsWindow(g_menuSeen));
  // No menu in the strategy run: the flag never rises.
  chart_->m_strategyMode = 1;
  g_flagInLoop = -1;
  g_menuSeen = nullptr;
  PostMessageW(probe, WM_USER + 1, 0, 0);
  SendMessageW(chart_->m_hWnd, WM_VEXO_CHILD_RBUTTONDOWN, reinterpret_cast<WPARAM>(chart_->m_panes[1].GetSafeHwnd()),
               static_cast<LPARAM>(40 | 30 << 16));
  EXPECT_EQ(g_flagInLoop, -1);
  vexo::testing::run_until_idle();
  EXPECT_EQ(g_flagInLoop, 0);
  DestroyWindow(probe);
}

TEST_F(MenuCommands, CommandsAlreadyInForceChangeNothing) {
  struct Case {
    WPARAM id;
    bool rebuilds;
  };
  for (const Case& c : {Case{0xFF0001, false}, Case{0xFF0101, false}, Case{0xFF0801, false}, Case{0xFF0703, false},
                        Case{0xFF0802, true}, Case{0xFF0102, true}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(rebuilt(c.id), c.rebuilds);
  }
  EXPECT_EQ(chart_->m_fuquanMode, 1);
  EXPECT_EQ(chart_->m_panes[0].m_paneKind, 202);
}

TEST_F(MenuCommands, PeriodsSwitchTheSeriesKind) {
  // Weekly: daily bars are loaded, the series is rebuilt at once.
  EXPECT_TRUE(rebuilt(0xFF0002));
  EXPECT_EQ(chart_->m_periodIndex, 1);
  EXPECT_EQ(chart_->m_minuteMode, 0);
  EXPECT_EQ(chart_->m_panes[3].m_period, 101);
  EXPECT_LT(chart_->m_showCount, 300);
  EXPECT_TRUE(sent().empty());
  // Fifteen minutes without minute bars: asks for them, and the rebuild waits.
  EXPECT_FALSE(rebuilt(0xFF000A));
  EXPECT_EQ(chart_->m_minuteMode, 1);
  EXPECT_EQ(chart_->m_minuteMultiple, 15);
  EXPECT_EQ(chart_->m_panes[5].m_dataKind, vexoChartBase::kMinuteData);
  EXPECT_FALSE(sent().empty());
}

TEST_F(MenuCommands, DailyPeriodRebuildsWhenOnlyAnOverlayOfTheSameInstrumentLacksBars) {
  chart_->m_periodIndex = 6;
  chart_->m_minuteMode = 1;
  ASSERT_EQ(chart_->OverlayStock(instrument()), 0);
  sent().clear();
  EXPECT_TRUE(rebuilt(0xFF0001));
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(chart_->m_minuteMode, 0);
}

TEST_F(MenuCommands, IndicatorCommandsTargetAVisiblePane) {
  int32_t count = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(count);
  const int macd = 0xFF030A - 0xFF0301;
  ASSERT_LT(macd, count);
  // The right-clicked pane 3, then fewer panes: the last visible pane takes the formula.
  chart_->m_activePane = 3;
  EXPECT_TRUE(rebuilt(0xFF0702));
  EXPECT_EQ(chart_->m_paneCount, 2);
  EXPECT_FALSE(IsWindowVisible(chart_->m_panes[3].GetSafeHwnd()));
  EXPECT_TRUE(rebuilt(0xFF030A));
  EXPECT_EQ(chart_->m_paneFormula[1], &table[macd]);
  EXPECT_STREQ(chart_->m_paneFormulaName[1].name, "MACD");
  EXPECT_NE(chart_->m_paneFormula[3], &table[macd]);
  // 0x100: no rebuild.
  EXPECT_FALSE(rebuilt(0xFF0309, 0x100));
  EXPECT_STREQ(chart_->m_paneFormulaName[1].name, "KDJ");
  // One pane: the command is not the chart's.
  EXPECT_TRUE(rebuilt(0xFF0701));
  LRESULT result = 1;
  EXPECT_FALSE(rebuilt(0xFF030A, 0, &result));
  EXPECT_EQ(result, 0);
  // Beyond the table: nothing, still the chart's.
  EXPECT_TRUE(rebuilt(0xFF0703));
  EXPECT_FALSE(rebuilt(0xFF0500, 0, &result));
  EXPECT_EQ(result, 1);
}

TEST_F(MenuCommands, ParameterAndStyleRequestsThenRefreshOrSave) {
  int extra = 0;
  chart_->m_chartType = 0;
  DestroyMenu(chart_->GetRightMenu(chart_->m_panes[2].GetSafeHwnd(), extra));
  ASSERT_EQ(chart_->m_paramPane, 2);
  LRESULT result = 1;
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0012, 0);
  EXPECT_EQ(menu_host_log(), (std::vector<std::string>{"param 5"}));  // RSI
  // Main pane: rebuilt.
  chart_->m_paramPane = 0;
  EXPECT_TRUE(rebuilt(0xFF0012, 0, &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(menu_host_log().back(), "param 14");  // MA

  // Drawings: the style request carries the selected drawing; an index outside the list does
  // nothing.
  menu_host_log().clear();
  ASSERT_NE(chart_->m_panes[0].m_drawings, nullptr);
  tagDrawGDI line{};
  line.dwType = 2;
  chart_->m_panes[0].m_drawings->AddCopy(line);
  chart_->m_selectedDrawing = 0;
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0908, 0);
  EXPECT_EQ(menu_host_log(), (std::vector<std::string>{"style 2"}));
  chart_->m_selectedDrawing = 1;
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0908, 0);
  EXPECT_FALSE(rebuilt(0xFF0905));
  EXPECT_EQ(chart_->m_panes[0].m_drawings->GetCount(), 1);
  chart_->m_selectedDrawing = 0;
  EXPECT_TRUE(rebuilt(0xFF0905));
  EXPECT_EQ(chart_->m_panes[0].m_drawings->GetCount(), 0);
  EXPECT_EQ(chart_->m_selectedDrawing, -1);
  EXPECT_EQ(menu_host_log().size(), 1u);
}

TEST_F(MenuCommands, ReloadingTheDrawingListDropsTheSelection) {
  chart_->m_selectedDrawing = 2;
  SendMessageW(chart_->m_hWnd, WM_VEXO_REMOVE_ALL_DRAWINGS, 0, 0);
  EXPECT_EQ(chart_->m_selectedDrawing, -1);
  chart_->m_selectedDrawing = 2;
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0003, 0);
  EXPECT_EQ(chart_->m_selectedDrawing, -1);
}

TEST_F(MenuCommands, OverlayPickAndOwnList) {
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0902, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, host_, WM_VEXO_OVERLAY_PICK_REQUEST, WM_VEXO_OVERLAY_PICK_REQUEST, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_EQ(msg.lParam, 0);

  vexoCommonData common;
  _commonData = &common;
  const std::string file = home_.file("optional.txt");
  const std::u16string path = wb_test::u16(file);
  std::memset(__optionalStockConfig__, 0, sizeof(__optionalStockConfig__));
  std::memcpy(__optionalStockConfig__, path.data(), path.size() * sizeof(char16_t));
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF1001, 0);
  EXPECT_NE(vexo::testing::read_file(file).find("0_600000_0"), std::string::npos);
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF1002, 0);
  EXPECT_EQ(vexo::testing::read_file(file).find("0_600000_0"), std::string::npos);
  _commonData = nullptr;
  __optionalStockConfig__[0] = 0;
}

// The outside-indicator commands with the stand-in engine holding its answers: the indicator
// table holds ALPHA, DUAL, an entry whose folder climbs out of the user's folder and one whose
// name does not fit a pane's row.
class OutsideCommands : public MenuCommands {
 protected:
  void SetUp() override {
    MenuCommands::SetUp();
    std::memcpy(savedUser_, __user_name__, sizeof savedUser_);
    std::memset(__user_name__, 0, sizeof __user_name__);
    std::memcpy(__user_name__, u"trader", sizeof u"trader");
    const auto entry = [](const char* name, const char* folder) {
      tagIndicatorInfo info{};
      std::strncpy(info.name, name, sizeof info.name);
      std::strncpy(info.folder, folder, sizeof info.folder);
      return info;
    };
    common_.m_indicators["ALPHA"] = entry("ALPHA", "alpha");
    common_.m_indicators["CLIMB"] = entry("CLIMB", "../../x");
    common_.m_indicators["DUAL"] = entry("DUAL", "dual");
    common_.m_indicators[std::string(50, 'X')] = entry("X", "x");
    savedCommon_ = _commonData;
    _commonData = &common_;
    // A chart of its full size, so that the panes draw bars.
    chart_->OnSize(1200, 800);
    chart_->m_firstShown = -1;
    chart_->ResetData(1, 1);
    engine_ = std::make_unique<strategy_engine::HistoryBridgeEngine>(chart_, "DUAL",
                                                                     strategy_engine::HistoryBridgeEngine::Mode::hold);
  }
  void TearDown() override {
    engine_.reset();
    DestroyWindow(chart_->m_hWnd);
    _commonData = savedCommon_;
    std::memcpy(__user_name__, savedUser_, sizeof savedUser_);
    MenuCommands::TearDown();
  }

  // Command ids by map position: ALPHA, CLIMB, DUAL, the long name, then past the end.
  static constexpr WPARAM kAlpha = 0xFF0501, kClimb = 0xFF0502, kDual = 0xFF0503, kLong = 0xFF0504, kPast = 0xFF0505;

  std::string row(int pane) const {
    const auto& r = chart_->m_paneFormulaName[pane];
    return std::string(r.name) + (r.isOutside != 0 ? "*" : "");
  }
  bool posting() const {
    vexo::CriticalSectionLock lock(chart_->m_bridgeLock);
    return chart_->m_historyPosting != 0;
  }
  const vexo::history::OutsideIndicator& record(const char* name) const { return chart_->m_indicators.at(name); }
  size_t records() { return engine_->Records().size(); }
  // Waits until the pane's posting thread has posted the whole shown series and ended.
  void join_posting(int pane) {
    const auto thread = chart_->m_postThreads.find(pane);
    ASSERT_NE(thread, chart_->m_postThreads.end());
    ASSERT_EQ(WaitForSingleObject(thread->second, 20000), WAIT_OBJECT_0);
    vexo::testing::run_until_idle();
  }

  vexoCommonData common_;
  vexoCommonData* savedCommon_ = nullptr;
  WCHAR savedUser_[MAX_PATH] = {};
  std::unique_ptr<strategy_engine::HistoryBridgeEngine> engine_;
};

TEST_F(OutsideCommands, ChoosingAnIndicatorInstallsItAndPostsTheShownSeries) {
  chart_->m_activePane = 2;
  LRESULT result = 0;
  EXPECT_FALSE(rebuilt(kDual, 0, &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(row(2), "DUAL*");
  EXPECT_EQ(chart_->m_paneFormula[2], nullptr);
  EXPECT_EQ(record("DUAL").pane, 2);
  EXPECT_EQ(record("DUAL").active, 1);
  join_posting(2);
  ASSERT_EQ(records(), static_cast<size_t>(chart_->m_showCount));
  EXPECT_TRUE(posting()) << "live bars wait for the answers";
  engine_->Declare();
  engine_->AnswerHeld();
  EXPECT_FALSE(posting());
  // The pane shows the engine's lines of the drawn bars.
  const vexoChartBase& pane = chart_->m_panes[2];
  ASSERT_EQ(pane.m_lineCount, strategy_engine::HistoryBridgeEngine::kLines);
  ASSERT_GT(chart_->m_visibleCount, 0);
  const std::vector<strategy_engine::HistoryBridgeEngine::Received> posted = engine_->Records();
  for (int32_t x = 0; x < chart_->m_visibleCount; x += 7) {
    const auto& r = posted[static_cast<size_t>(chart_->m_firstShown + x)];
    const std::vector<double> values = strategy_engine::HistoryBridgeEngine::ValuesOf(r.bytes, r.kind);
    for (int k = 0; k < strategy_engine::HistoryBridgeEngine::kLines; ++k) {
      ASSERT_DOUBLE_EQ(pane.m_lineValues[k][x], values[static_cast<size_t>(k)]) << "bar " << x << " line " << k;
    }
  }

  // Commands that change nothing: the name a visible pane shows already, a position past the map,
  // a name that does not fit a row, an indicator whose folder climbs out (never installed).
  for (const WPARAM id : {kDual, kPast, kLong, kClimb}) {
    SCOPED_TRACE(id);
    chart_->m_activePane = 1;
    EXPECT_FALSE(rebuilt(id, 0, &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(row(1), "VOL");
    EXPECT_EQ(row(2), "DUAL*");
  }
  EXPECT_EQ(chart_->m_indicators.count("CLIMB"), 0u);
  EXPECT_EQ(records(), static_cast<size_t>(chart_->m_showCount));
  EXPECT_TRUE(menu_host_log().empty());
  // One pane shown: the command is not the chart's.
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0701, 0);
  EXPECT_EQ(SendMessageW(chart_->m_hWnd, WM_COMMAND, kAlpha, 0), 0);
  EXPECT_EQ(row(1), "VOL");
}

TEST_F(OutsideCommands, AHiddenPaneShowingTheChosenIndicatorGoesBackToItsDefault) {
  chart_->m_activePane = 2;
  SendMessageW(chart_->m_hWnd, WM_COMMAND, kDual, 0);
  join_posting(2);
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0702, 0);
  EXPECT_EQ(menu_host_log(), (std::vector<std::string>{"stopped DUAL"}));
  chart_->m_activePane = 1;
  SendMessageW(chart_->m_hWnd, WM_COMMAND, kDual, 0);
  EXPECT_EQ(row(1), "DUAL*");
  EXPECT_EQ(row(2), "RSI");
  EXPECT_EQ(chart_->m_paneFormula[2], vexoCalc_GetFormula(u"RSI"));
  EXPECT_EQ(record("DUAL").pane, 1);
  WCHAR saved[33] = {};
  vexoReadString(chart_->m_iniSection, u"formula2", u"", saved, 33, __iniUserConfig__);
  EXPECT_EQ(std::u16string(saved), u"RSI");
  join_posting(1);
}

TEST_F(OutsideCommands, IndicatorAndPaneCountCommandsStopAndRestartThePostings) {
  const auto shown = static_cast<size_t>(chart_->m_showCount);
  chart_->m_activePane = 2;
  SendMessageW(chart_->m_hWnd, WM_COMMAND, kDual, 0);
  join_posting(2);
  // Fewer panes while DUAL's answers are still outstanding: it is switched off, and its
  // unanswered posting no longer holds back the live bars.
  ASSERT_TRUE(posting());
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0702, 0);
  EXPECT_EQ(menu_host_log(), (std::vector<std::string>{"stopped DUAL"}));
  EXPECT_EQ(record("DUAL").active, 0);
  EXPECT_FALSE(posting());
  // The pane comes back: DUAL runs again from the first shown bar.
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0703, 0);
  EXPECT_EQ(record("DUAL").active, 1);
  EXPECT_TRUE(posting());
  join_posting(2);
  const std::vector<strategy_engine::HistoryBridgeEngine::Received> all = engine_->Records();
  ASSERT_EQ(all.size(), 2 * shown);
  EXPECT_EQ(all[shown].bytes, all[0].bytes);
  EXPECT_EQ(menu_host_log().size(), 1u);

  // Another outside indicator in the pane switches DUAL off, as a built-in one does.
  SendMessageW(chart_->m_hWnd, WM_COMMAND, kAlpha, 0);
  EXPECT_EQ(row(2), "ALPHA*");
  EXPECT_EQ(record("DUAL").active, 0);
  EXPECT_EQ(record("ALPHA").active, 1);
  EXPECT_EQ(menu_host_log().back(), "stopped DUAL");
  join_posting(2);
  EXPECT_TRUE(rebuilt(0xFF030A));
  EXPECT_EQ(row(2), "MACD");
  EXPECT_EQ(chart_->m_paneFormula[2], vexoCalc_GetFormula(u"MACD"));
  EXPECT_EQ(record("ALPHA").active, 0);
  EXPECT_EQ(menu_host_log().back(), "stopped ALPHA");
  // A hidden pane without an outside indicator comes back without a posting.
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0702, 0);
  SendMessageW(chart_->m_hWnd, WM_COMMAND, 0xFF0703, 0);
  EXPECT_EQ(engine_->Records().size(), 3 * shown);
}

}  // namespace
}  // namespace history_test
