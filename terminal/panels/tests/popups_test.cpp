// The calendar popup and the keyboard wizard on the headless screen with the skin eskin, each
// driven inside its own loop by a script posted before it runs.
#include <gtest/gtest.h>

#include <functional>

#include "platform/testing/testing.h"
#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "terminal/panels/calendar_popup.h"
#include "terminal/panels/tests/panels_fixture.h"
#include "ui/guibase/controls/du_calendar_month.h"

namespace {

using namespace panels_test;

constexpr UINT kScript = WM_USER + 7;

// A window that runs the test's script when kScript reaches it: posted before a popup's loop
// starts, the script runs inside the loop.
std::function<void()>& script() {
  static std::function<void()> s;
  return s;
}
// Input to the script window (a key up) runs the script too: it comes after what was queued
// before it.
LRESULT CALLBACK script_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if ((msg == kScript || msg == WM_KEYUP) && script()) script()();
  return DefWindowProcW(hwnd, msg, w, l);
}

class Popups : public PanelsHome {
 protected:
  void SetUp() override {
    PanelsHome::SetUp();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = script_proc;
    wc.lpszClassName = u"PopupsScript";
    RegisterClassW(&wc);
    // The owner: a skin window whose static serves as the popups' target element.
    owner_ = CreateWindowExW(0, u"PopupsScript", u"owner", WS_POPUP | WS_VISIBLE, 200, 300, 300, 160, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(WindowManager_Attach(skin_, owner_, u"system_prompt_dlg"));
    scripter_ = CreateWindowExW(0, u"PopupsScript", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    target_ = GetPluginByName(owner_, u"static_system_prompt_dlg_help");
    ASSERT_NE(target_, nullptr);
    SetActiveWindow(owner_);
    vexo::testing::run_until_idle();
  }
  void TearDown() override {
    script() = nullptr;
    DestroyWindow(owner_);
    DestroyWindow(scripter_);
    PanelsHome::TearDown();
  }

  HWND owner_ = nullptr, scripter_ = nullptr;
  duPlugin* target_ = nullptr;
};

TEST_F(Popups, TheCalendarOpensOnTheTargetsDateAndADoubleClickOnADayReturnsIt) {
  target_->SetText(u"2015-06-15");
  CCalendarPopupWnd calendar;
  calendar.SetOwner(owner_);
  calendar.SetPopupPos(220, 470);
  calendar.SetTargetPlugin(target_);
  int shownYear = 0, shownMonth = 0, selectedDay = 0;
  RECT window{};
  script() = [&] {
    HWND popup = calendar.m_hWnd;
    GetWindowRect(popup, &window);
    auto* month = dynamic_cast<duCalendarMonth*>(GetPluginByName(popup, CCalendarPopupWnd::kCalendar));
    ASSERT_NE(month, nullptr);
    shownYear = month->GetDisplayYear();
    shownMonth = month->GetDisplayMonth();
    selectedDay = month->GetDay();
    RECT where{};
    month->GetRect(&where);
    for (int i = 0; i < 42; ++i) {
      const duCalendarDay& cell = month->GetCell(i);
      if (cell.mark == duCalendarDay::kBlank || cell.date.wDay != 20) continue;
      const LPARAM at = MAKELPARAM(where.left + (cell.rect.left + cell.rect.right) / 2,
                                   where.top + (cell.rect.top + cell.rect.bottom) / 2);
      vexo::testing::queue_input(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
      vexo::testing::queue_input(popup, WM_LBUTTONUP, 0, at);
      vexo::testing::queue_input(popup, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      vexo::testing::queue_input(popup, WM_LBUTTONUP, 0, at);
    }
  };
  PostMessageW(scripter_, kScript, 0, 0);
  calendar.Popup();
  EXPECT_EQ(shownYear, 2015);
  EXPECT_EQ(shownMonth, 6);
  EXPECT_EQ(selectedDay, 15);
  EXPECT_EQ(window.left, 220);
  EXPECT_EQ(window.top, 470);
  EXPECT_EQ(window.right - window.left, 224);
  EXPECT_EQ(window.bottom - window.top, 192);
  EXPECT_FALSE(IsWindow(calendar.m_hWnd));
  EXPECT_EQ(calendar.m_year, 2015);
  EXPECT_EQ(calendar.m_month, 6);
  EXPECT_EQ(calendar.m_day, 20);
  EXPECT_EQ(GetActiveWindow(), owner_);
}

TEST_F(Popups, ACalendarWithoutADateInItsTargetPicksNothingAndADoubleClickOnTheHeaderKeepsItOpen) {
  target_->SetText(u"");
  CCalendarPopupWnd calendar;
  calendar.SetOwner(owner_);
  calendar.SetTargetPlugin(target_);
  bool openAfterHeaderClick = false;
  int step = 0;
  script() = [&] {
    HWND popup = calendar.m_hWnd;
    if (step++ == 0) {
      const LPARAM header = MAKELPARAM(110, 10);
      vexo::testing::queue_input(popup, WM_LBUTTONDBLCLK, MK_LBUTTON, header);
      vexo::testing::queue_input(popup, WM_LBUTTONUP, 0, header);
      vexo::testing::queue_input(scripter_, WM_KEYUP, 'Q', 0);
      return;
    }
    openAfterHeaderClick = IsWindow(popup) && calendar.m_exitFlag == 0;
    vexo::testing::queue_input(owner_, WM_KEYDOWN, 0x1B, 0);
  };
  PostMessageW(scripter_, kScript, 0, 0);
  calendar.Popup();
  EXPECT_TRUE(openAfterHeaderClick);
  EXPECT_FALSE(IsWindow(calendar.m_hWnd));
  EXPECT_EQ(calendar.m_year + calendar.m_month + calendar.m_day, 0);
}

}  // namespace
