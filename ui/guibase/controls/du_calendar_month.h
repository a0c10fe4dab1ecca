// duCalendarMonth (type keyword "calendarctrl"): one month as a grid of 6 weeks by 7 days
// (weeks start on Sunday) under a header with the year and month ("%d年%d月") and four
// navigation buttons (previous year, previous month, next month, next year). Clicking a day
// selects it and sends DUM_CALENDARSELCHANGED with a pointer to its date (valid during the
// call). Everything is drawn from the style groups its attributes name.
//
// The selection is a date: it stays selected while other months are shown and its cell is
// marked whenever its month is. Dates from a host are checked: years 1601 to 30827, months 1 to
// 12 and days the month has; others are refused and change nothing. Navigation stops at the
// ends of that range. The header always names the month the grid shows.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store only (no repaint).
#pragma once

#include <array>

#include "platform/kernel/kernel.h"
#include "ui/guibase/core/du_plugin.h"

// One cell of the grid.
struct duCalendarDay {
  // Marks.
  static constexpr int kOrdinary = 0;
  static constexpr int kSelected = 1;
  static constexpr int kToday = 2;
  static constexpr int kBlank = 3;  // a grid position outside the month

  RECT rect{0, 0, 0, 0};  // element coordinates; a blank cell keeps the one it last had
  SYSTEMTIME date{};      // year, month, day, day of week (0 Sunday); a blank cell keeps its last
  int mark = kBlank;
};

// One navigation button of the header.
struct duCalendarButton {
  // Actions.
  static constexpr int kPreviousMonth = 0;
  static constexpr int kPreviousYear = 1;
  static constexpr int kNextMonth = 2;
  static constexpr int kNextYear = 3;

  RECT rect{0, 0, 0, 0};        // element coordinates
  int state = 1;                // skin state: 1 normal, 2 over, 4 press
  WCHAR style[128] = {};        // its style group
  int action = kPreviousMonth;
};

class VEXO_EXPORT duCalendarMonth : public duPlugin {
 public:
  duCalendarMonth();

  void Destroy() override;
  // "duCalendarMonth".
  LPCWSTR GetType() override;
  // A hot button returns to normal.
  void OnMouseLeave(int x, int y) override;
  // Presses the button under the point; a day cell under it becomes the selection
  // (DUM_CALENDARSELCHANGED when it changed). Blank cells are ignored.
  void OnMouseLDown(int x, int y) override;
  // A pressed button runs its action: the grid and the header move to that month.
  void OnMouseLUp(int x, int y) override;
  // The button under the pointer becomes hot (over).
  void OnMouseMove(int x, int y) override;
  // Registers the seventeen attributes (style names, panel heights, button size).
  void OnCreate() override;
  // Panel heights of 0 take 20 and 25, the buttons are placed, the grid shows today's month.
  void OnInit() override;
  void DrawObject(HDC dc) override;

  // Shows the date's month in the grid and the header; 0 (nothing changed) for a date out of
  // range, else 1.
  virtual int SetMonth(const SYSTEMTIME* date);
  // Year, month and day of the selection, else of the day the element was made; the other
  // fields of *date are not touched. Nothing for null.
  virtual void GetSelDate(SYSTEMTIME* date);
  // Selects the date (today's too) and shows its month; 0 (nothing changed) for a date out of
  // range, else 1.
  virtual int SetSelDate(const SYSTEMTIME* date);
  // Of the selection, else of the day the element was made.
  virtual int GetYear();
  virtual int GetMonth();
  virtual int GetDay();
  virtual LPCWSTR GetTopPanelStyle();
  // Null clears; unlike the other setters this one leaves the buttons as they are.
  virtual void SetTopPanelStyle(LPCWSTR style);
  virtual int GetTopPanelHeight();
  virtual void SetTopPanelHeight(int height);
  virtual LPCWSTR GetLeftMonthBtnStyle();
  virtual void SetLeftMonthBtnStyle(LPCWSTR style);
  virtual LPCWSTR GetLeftYearBtnStyle();
  virtual void SetLeftYearBtnStyle(LPCWSTR style);
  virtual LPCWSTR GetRightMonthBtnStyle();
  virtual void SetRightMonthBtnStyle(LPCWSTR style);
  virtual LPCWSTR GetRightYearBtnStyle();
  virtual void SetRightYearBtnStyle(LPCWSTR style);
  virtual int GetTopPanelBtnWidth();
  virtual void SetTopPanelBtnWidth(int width);
  virtual int GetTopPanelBtnHeight();
  virtual void SetTopPanelBtnHeight(int height);
  virtual LPCWSTR GetWeekPanelStyle();
  virtual void SetWeekPanelStyle(LPCWSTR style);
  virtual LPCWSTR GetWeekPanelWorkdayStyle();
  virtual void SetWeekPanelWorkdayStyle(LPCWSTR style);
  virtual LPCWSTR GetWeekPanelWeekendStyle();
  virtual void SetWeekPanelWeekendStyle(LPCWSTR style);
  virtual int GetWeekPanelHeight();
  virtual void SetWeekPanelHeight(int height);
  virtual LPCWSTR GetItemPanelStyle();
  virtual void SetItemPanelStyle(LPCWSTR style);
  virtual LPCWSTR GetItemPanelWorkdayStyle();
  virtual void SetItemPanelWorkdayStyle(LPCWSTR style);
  virtual LPCWSTR GetItemPanelWeekendStyle();
  virtual void SetItemPanelWeekendStyle(LPCWSTR style);
  virtual LPCWSTR GetItemFocusStyle();
  virtual void SetItemFocusStyle(LPCWSTR style);
  virtual LPCWSTR GetItemSelectedStyle();
  virtual void SetItemSelectedStyle(LPCWSTR style);

  // The grid, row by row (0..41), and the buttons in the order previous year, previous month,
  // next month, next year.
  const duCalendarDay& GetCell(int index) const { return cells_[static_cast<size_t>(index)]; }
  const duCalendarButton& GetButton(int index) const { return buttons_[static_cast<size_t>(index)]; }
  // The month the header and the grid show.
  int GetDisplayYear() const { return display_.wYear; }
  int GetDisplayMonth() const { return display_.wMonth; }

 protected:
  ~duCalendarMonth() override = default;

 private:
  // Rebuilds the grid for year-month (checked by the caller), marking today and the selection.
  void BuildGrid(int year, int month);
  void PlaceButtons();
  // The button under the element point, or -1.
  int ButtonAt(int x, int y) const;
  // Runs a navigation action from the shown month; nothing beyond the range.
  void Navigate(int action);

  WCHAR toppanelstyle_[DU_NAME_SIZE] = {};
  int toppanelheight_ = 20;
  WCHAR leftyearbtnstyle_[DU_NAME_SIZE] = {};
  WCHAR leftmonthbtnstyle_[DU_NAME_SIZE] = {};
  WCHAR rightmonthbtnstyle_[DU_NAME_SIZE] = {};
  WCHAR rightyearbtnstyle_[DU_NAME_SIZE] = {};
  int toppanelbtnwidth_ = 15;
  int toppanelbtnheight_ = 15;
  WCHAR weekpanelstyle_[DU_NAME_SIZE] = {};
  WCHAR weekpanelworkdaystyle_[DU_NAME_SIZE] = {};
  WCHAR weekpanelweekendstyle_[DU_NAME_SIZE] = {};
  int weekpanelheight_ = 25;
  WCHAR itempanelstyle_[DU_NAME_SIZE] = {};
  WCHAR itempanelworkdaystyle_[DU_NAME_SIZE] = {};
  WCHAR itempanelweekendstyle_[DU_NAME_SIZE] = {};
  WCHAR itemfocusstyle_[DU_NAME_SIZE] = {};
  WCHAR itemselectedstyle_[DU_NAME_SIZE] = {};
  std::array<duCalendarDay, 42> cells_;
  std::array<duCalendarButton, 4> buttons_;
  SYSTEMTIME created_{};     // the local date when the element was made
  SYSTEMTIME display_{};     // year and month shown, day 1
  bool has_selection_ = false;
  SYSTEMTIME selection_{};   // the selected date
  int hot_ = -1;             // the hot button, or -1
};
