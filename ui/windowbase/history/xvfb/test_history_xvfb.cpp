// The history chart in a real SDL2 window on the shared Xvfb server: xdotool double-clicks a daily
// bar of the main pane, and the one-day minute window opens captioned with that bar's day.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/display/xvfb/xvfb_session.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "shared/civil_date.h"
#include "shared/record_io.h"
#include "testing/support.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/minute/dlg_min_chart.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

using vexo::xvfb::pump_until;
using vexo::xvfb::xdotool;

// Accepts every request with 1 and sends nothing, so the chart shows just the bars the test writes
// into it.
int ignore_request(HWND, uint32_t, const void*, uint32_t, int32_t) { return 1; }

// The buffer starts zeroed, so a window without a caption gives an empty string; a caption of more
// than 127 units is cut.
std::u16string title_of(HWND window) {
  WCHAR text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

TEST(HistoryXvfb, ADoubleClickOnABarOpensItsDay) {
  ASSERT_TRUE(vexo::xvfb::open_display());
  vexoui_InitInstance();
  vexo::testing::TempDir home;
  vexo::testing::use_home(home);
  // Both classes are needed: the test creates "@HistoryChart" itself, and the day dialog creates
  // "@MinuteChart" for its child. Without that child vexoShowDayMinutes returns 0 before it shows
  // the window.
  uwpMyRegister(u"@HistoryChart", [](LPCWSTR) -> vexoModuleWnd* { return new vexoHistoryChart; }, 1000, 600);
  uwpMyRegister(u"@MinuteChart", [](LPCWSTR) -> vexoModuleWnd* { return new vexoMinuteChart; }, 400, 300);

  vexoQuoteData quote;
  // The global points at a local object, so it must be reset before this test returns.
  _dataQuote = &quote;
  tagStockBaseIndex stock{};
  stock.key = vexo::make_stock_key(0, 0, 2);
  vexo::set_text_field(stock.code, "600000");
  stock.set_wide_code(u"600000");
  const std::u16string name = u"浦发银行";
  std::memcpy(stock.wname, name.data(), name.size() * sizeof(char16_t));
  quote.SetStockCodeList(0, &stock, 1, 16);
  quote.SetMarketSnapShot(0, nullptr, 0, 16);

  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"HistoryXvfbFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, u"HistoryXvfbFrame", u"vexo history", WS_POPUP | WS_VISIBLE, 100, 100, 1000, 600,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND window = CreateWindowExW(0, u"@HistoryChart", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1000, 600, frame, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  auto* chart = static_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(window));
  chart->m_requestSender = ignore_request;
  chart->InitChartType(eChartTypeDefault);
  chart->InitHistoryChart(2, 1, 0, 0);
  chart->m_notifyHwnd = frame;
  *chart->m_stock = stock;
  chart->ResetSelfData();
  // 120 weekdays of bars from 2024-01-02.
  int32_t count = 0;
  for (int64_t day = vexo::days_from_civil(2024, 1, 2); count < 120; ++day) {
    // Day 0, 1970-01-01, was a Thursday, so adding 4 puts Sunday at 0 and Saturday at 6.
    // 2024-01-02 is day 19724: 19724 % 7 = 5, and (5 + 7 + 4) % 7 = 2, a Tuesday.
    const int weekday = static_cast<int>(((day % 7) + 7 + 4) % 7);
    if (weekday == 0 || weekday == 6) continue;
    tagHistoryData& b = chart->m_daySrc[count];
    std::memset(&b, 0, sizeof b);
    const int32_t mid = 1000 + static_cast<int32_t>(80 * std::sin(count / 7.0));
    b.date = static_cast<uint32_t>(vexo::civil_from_days(day));
    b.pre_close = b.open = mid;
    b.high = mid + 15;
    b.low = mid - 15;
    b.close = mid + 3;
    b.volume = 1000;
    b.amount = 1000 * mid;
    ++count;
  }
  chart->m_daySrcCount = count;
  chart->m_firstShown = 0;
  chart->OnSize(1000, 600);
  chart->ResetData(1, 1);
  vexo::xvfb::settle();

  // Bar 12 of the main pane, in screen coordinates.
  const vexoChartBase& pane = chart->m_panes[0];
  // Slot k starts at the left margin plus one spacing plus k steps of width and spacing; half a
  // width more aims at the bar's middle, away from its neighbours.
  POINT at{static_cast<LONG>(pane.m_marginLeft + pane.m_barSpacing + pane.m_barWidth / 2 +
                             12 * (pane.m_barWidth + pane.m_barSpacing)),
           pane.m_height / 2};
  ClientToScreen(pane.GetSafeHwnd(), &at);
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
  // Waiting for the cursor index keeps the clicks from arriving before the mouse move has been
  // handled.
  ASSERT_TRUE(pump_until([&] { return chart->m_cursorIndex == 12; }));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
  // The dialog has no window until its first show, hence the null test. Its caption is set before
  // it is shown, so once it is visible the title can be compared.
  ASSERT_TRUE(pump_until([&] {
    HWND day = vexoDayMinuteDialog().GetSafeHwnd();
    return day != nullptr && IsWindowVisible(day);
  }));
  // The twelfth weekday after 2024-01-02 is 20240118, which the caption writes without padding as
  // "2024-1-18".
  const auto d = static_cast<int32_t>(chart->m_dayShow[12].date);
  EXPECT_EQ(title_of(vexoDayMinuteDialog().GetSafeHwnd()),
            u"浦发银行(600000) " + *vexo::utf8_to_u16(std::to_string(d / 10000) + "-" + std::to_string(d % 10000 / 100) +
                                                    "-" + std::to_string(d % 100)));

  // The day's minute chart takes the posted day (and frees its copy) before the window closes.
  vexo::testing::run_until_idle();
  // The day window was made without a parent, so destroying the frame would leave it open.
  vexoCloseDayMinuteDialog();
  // The chart goes with its frame while the quote data it may use still exists; the global is
  // cleared only afterwards.
  DestroyWindow(frame);
  vexo::xvfb::settle();
  _dataQuote = nullptr;
}

}  // namespace
