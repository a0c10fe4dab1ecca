// CCalendarPopupWnd: the date picker under the history query's date buttons (skin window
// "calendar_popup_wnd" with the calendar "calendarctrl"). The owner sets owner, position and
// target (a skin element whose text is a date "%04d-%02d-%02d") and creates the window; the
// creation runs the whole popup and returns when it closed. A day picked in the calendar is kept
// in m_year/m_month/m_day; a double click on the day grid closes the popup.
//
// Ownership: the owner's object; the window is gone when the creation returns. Threads: the UI
// thread only.
#pragma once

#include <cstdint>

#include "terminal/panels/popup_wnd.h"

class CCalendarPopupWnd : public CNoActivePopupWnd {
 public:
  static constexpr const char16_t* kSkinWindow = u"calendar_popup_wnd";
  static constexpr const char16_t* kCalendar = u"calendarctrl";

  // Creates the popup (a topmost tool window at the popup position) and runs it to its end.
  void Popup();

  int32_t m_year = 0, m_month = 0, m_day = 0;

 protected:
  int OnCreate(CREATESTRUCTW* cs) override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  // A double click on the day grid (below the calendar's header and week panels) closes it.
  void OnLButtonDblClk(UINT flags, POINT point) override;
  // DUM_CALENDARSELCHANGED of "calendarctrl": param1 is the picked date (a SYSTEMTIME).
  void OnDatePicked(const SYSTEMTIME* date);
};
