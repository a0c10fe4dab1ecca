/*
 * Runs a modal date picker from inside its own window creation. OnCreate attaches the skin,
 * preselects the date read from the target element, sizes the window to the skin and then enters
 * the popup loop. While the loop runs, skin events store each picked date in the year, month and
 * day fields, and a double click on the day grid sets the exit flag.
 */
#include "terminal/panels/calendar_popup.h"

#include <cstdio>
#include <string>

#include "base/memoryfactory/vexo_log.h"
#include "shared/messages.h"
#include "shared/skin_events.h"
#include "terminal/panels/skin_dialog.h"
#include "ui/guibase/controls/du_calendar_month.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"

namespace {

// Year, month and day of a "%04d-%02d-%02d" text; false when it is no such date.
bool parse_date(const char16_t* text, int* year, int* month, int* day) {
  if (text == nullptr) return false;
  std::string ascii;
  // Characters outside ASCII become "?", which stops the number scan, and at most 32 characters
  // are copied.
  for (const char16_t* c = text; *c && ascii.size() < 32; ++c) ascii += *c < 0x80 ? static_cast<char>(*c) : '?';
  return std::sscanf(ascii.c_str(), "%4d-%2d-%2d", year, month, day) == 3;
}

}  // namespace

void CCalendarPopupWnd::Popup() {
  CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, u"", WS_POPUP, m_x, m_y, 0, 0, m_hOwner, nullptr);
}

int CCalendarPopupWnd::OnCreate(CREATESTRUCTW* cs) {
  if (CNoActivePopupWnd::OnCreate(cs) == -1) return -1;
  duWindowManager* style = PanelSkin();
  if (style == nullptr || !WindowManager_Attach(style, m_hWnd, kSkinWindow)) {
    write_log(u"calendar: the skin window %s is not attached", kSkinWindow);
  }
  int year = 0, month = 0, day = 0;
  // A text of "0000-00-00" parses but means no date: the fields and the calendar's selection then
  // stay as they are.
  if (m_target != nullptr && parse_date(m_target->GetText(), &year, &month, &day) && (year || month || day)) {
    m_year = year;
    m_month = month;
    m_day = day;
    if (auto* calendar = dynamic_cast<duCalendarMonth*>(GetPluginByName(m_hWnd, kCalendar))) {
      SYSTEMTIME date{};
      date.wYear = static_cast<WORD>(year);
      date.wMonth = static_cast<WORD>(month);
      date.wDay = static_cast<WORD>(day);
      calendar->SetSelDate(&date);
    }
  }
  // The window was created with zero size. Its real size is that of the skin's root element, known
  // only after the attach.
  RECT size{0, 0, 0, 0};
  if (duPlugin* window = GetPluginByName(m_hWnd, kSkinWindow)) window->GetRect(&size);
  SetWindowPos(m_hWnd, HWND_TOPMOST, m_x, m_y, size.right - size.left, size.bottom - size.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The flag must be cleared before the loop starts, since an earlier run of the same object may
  // have left it set.
  m_exitFlag = 0;
  RunPopupLoop();
  return 0;
}

LRESULT CCalendarPopupWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SKIN_EVENT) {
    auto* plugin = reinterpret_cast<duPlugin*>(w);
    const auto* info = reinterpret_cast<const duNotifyInfo*>(l);
    if (plugin != nullptr && info != nullptr && plugin->GetName() != nullptr &&
        std::u16string_view(plugin->GetName()) == kCalendar && info->code == DUM_CALENDARSELCHANGED) {
      OnDatePicked(reinterpret_cast<const SYSTEMTIME*>(info->param1));
    }
    return 0;
  }
  return CNoActivePopupWnd::WindowProc(msg, w, l);
}

void CCalendarPopupWnd::OnDatePicked(const SYSTEMTIME* date) {
  if (date == nullptr) return;
  m_year = date->wYear;
  m_month = date->wMonth;
  m_day = date->wDay;
}

void CCalendarPopupWnd::OnLButtonDblClk(UINT flags, POINT point) {
  if (auto* calendar = dynamic_cast<duCalendarMonth*>(GetPluginByName(m_hWnd, kCalendar))) {
    RECT r{};
    calendar->GetRect(&r);
    // Leaves out the two panels above the days: with top 10, a header of 30 and a week row of 20,
    // hits count from y = 60.
    r.top += calendar->GetTopPanelHeight() + calendar->GetWeekPanelHeight();
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) m_exitFlag = 1;
  }
  CNoActivePopupWnd::OnLButtonDblClk(flags, point);
}
