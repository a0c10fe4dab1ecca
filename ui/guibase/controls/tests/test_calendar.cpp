// The month calendar: its grid against Python's calendar for every month from 1900 to 2100,
// selection by click as Python's dates, navigation across year ends keeping the selection,
// refused host dates, and its looks.
//
// The "calendar_plain" and "calendar" windows (make_control_skin.py): cal (0,0)-(280,220),
// header 20 high with buttons 15 x 15 at x 5, 25, 240 and 260 (y 2..17), weekday band 25 high,
// then 6 rows of (220 - 45) / 6 = 29 pixels and 7 columns of 40.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/kernel/kernel.h"
#include "ui/guibase/controls/du_calendar_month.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using control_test::look;
using control_test::rgb;
using guibase_test::Log;

namespace {

// Plain numbers without any check, so that tests can also build impossible dates such as month 13.
struct Date {
  int year, month, day;
};

// Only year, month and day are set; the weekday and the time stay 0. The calendar must therefore
// work from the date alone.
SYSTEMTIME systemtime(const Date& d) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(d.year);
  t.wMonth = static_cast<WORD>(d.month);
  t.wDay = static_cast<WORD>(d.day);
  return t;
}

std::string text(const Date& d) {
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", d.year, d.month, d.day);
  return out;
}

// Python's grid of each month from 1900-01 to 2100-12, weeks from Sunday padded to six weeks:
// "mark:day" per cell, mark 3 and day 0 for blanks, mark 2 on today, else 0.
std::map<std::pair<int, int>, std::string> python_grids(const Date& today) {
  // firstweekday=6 starts the weeks on Sunday, and monthdayscalendar writes 0 for days outside the
  // month. Short months are filled up to 42 cells: February 2015 starts on a Sunday and fills
  // exactly 28, so 14 blanks follow.
  const std::string script = R"(
import calendar, sys
today = tuple(map(int, sys.argv[1:4]))
c = calendar.Calendar(firstweekday=6)
for y in range(1900, 2101):
    for m in range(1, 13):
        days = [d for week in c.monthdayscalendar(y, m) for d in week]
        days += [0] * (42 - len(days))
        cells = ['3:0' if d == 0 else ('2:%d' % d if (y, m, d) == today else '0:%d' % d) for d in days]
        print(y, m, ' '.join(cells))
)";
  const vexo::testing::RunResult result = vexo::testing::run_python(
      script, {std::to_string(today.year), std::to_string(today.month), std::to_string(today.day)});
  EXPECT_EQ(result.exit_code, 0);
  std::map<std::pair<int, int>, std::string> grids;
  // Each line is "year month cells". After the two numbers are read, the rest still begins with
  // the separating space, which substr(1) drops.
  std::istringstream lines(result.out);
  int year = 0;
  int month = 0;
  std::string cells;
  while (lines >> year >> month && std::getline(lines, cells)) grids[{year, month}] = cells.substr(1);
  return grids;
}

// The element's grid in the same form.
std::string grid(duCalendarMonth* cal) {
  std::string out;
  for (int i = 0; i < 42; ++i) {
    const duCalendarDay& cell = cal->GetCell(i);
    if (i > 0) out += ' ';
    // Blank cells are written with day 0 whatever date they hold, to match Python's "3:0".
    out += std::to_string(cell.mark) + ":" + std::to_string(cell.mark == duCalendarDay::kBlank ? 0 : cell.date.wDay);
  }
  return out;
}

// The cell index of a day in a grid line.
int index_of(const std::string& cells, int day) {
  std::istringstream in(cells);
  std::string cell;
  // Splits a token such as "2:29" at the colon into mark and day. Blank cells are passed over, and
  // a day the month lacks gives -1, which callers use as the end of the month.
  for (int i = 0; in >> cell; ++i) {
    if (std::stoi(cell.substr(cell.find(':') + 1)) == day && cell[0] != '3') return i;
  }
  return -1;
}

// The centre of grid cell i in client coordinates.
POINT cell_centre(int i) { return POINT{(i % 7) * 40 + 20, 45 + (i / 7) * 29 + 14}; }

// Button centres: left edge plus 7 and top 2 plus 7, so the button at x 5 is hit at (12, 9).
constexpr POINT kPreviousYear{12, 9};
constexpr POINT kPreviousMonth{32, 9};
constexpr POINT kNextMonth{247, 9};
constexpr POINT kNextYear{267, 9};

class Calendar : public control_test::ControlTest {
 protected:
  // A calendar made on `today` (the virtual clock's local date, 09:30).
  duCalendarMonth* make(const Date& today, const char16_t* templ = u"calendar_plain") {
    // A test may call this more than once, so the window of the previous calendar is closed first.
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    SYSTEMTIME now = systemtime(today);
    now.wHour = 9;
    now.wMinute = 30;
    // The clock must be set before the window is attached, because the calendar takes its current
    // day when it is made.
    EXPECT_TRUE(clock_.set_local_time(now));
    attach(templ);
    return control<duCalendarMonth>(u"cal");
  }
  Date selected(duCalendarMonth* cal) {
    SYSTEMTIME t{};
    // A marker value outside the hours of a day, which shows whether GetSelDate writes more than
    // year, month and day.
    t.wHour = 77;
    cal->GetSelDate(&t);
    EXPECT_EQ(t.wHour, 77) << "only the date is written";
    return Date{t.wYear, t.wMonth, t.wDay};
  }
  void click_at(POINT p) {
    // The pointer enters the spot before the click, as it would with a real mouse.
    move(p.x, p.y);
    click(p.x, p.y);
  }
  // The selection-change events logged since the last call.
  Log selections() {
    Log out;
    for (const std::string& e : events()) {
      // Matches the code field between the element's name and its parameters, as in "cal 57
      // 2024-02-14 0".
      if (e.find(" 57 ") != std::string::npos) out.push_back(e);
    }
    return out;
  }
};

// Compares all 42 cells of every month with Python's grid for three different current days, a leap
// day and the last day of the range among them. The selection is read before and after, to show
// that turning months does not change it.
TEST_F(Calendar, EveryMonthMatchesPythonWithTodayMarked) {
  for (const Date& today : {Date{1970, 1, 1}, Date{2024, 2, 29}, Date{2100, 12, 31}}) {
    duCalendarMonth* cal = make(today);
    EXPECT_EQ(cal->GetDisplayYear(), today.year);
    EXPECT_EQ(cal->GetDisplayMonth(), today.month) << "made on today's month";
    EXPECT_EQ(text(selected(cal)), text(today)) << "no selection: the day it was made";
    const std::map<std::pair<int, int>, std::string> expected = python_grids(today);
    // 201 years of 12 months, 2412 grids. A script that stopped early fails here instead of
    // leaving months unchecked.
    ASSERT_EQ(expected.size(), 201u * 12);
    int wrong = 0;
    for (const auto& [month, cells] : expected) {
      const SYSTEMTIME first = systemtime(Date{month.first, month.second, 1});
      ASSERT_EQ(cal->SetMonth(&first), 1);
      if (grid(cal) == cells) continue;
      // Only the first three differing months are printed in full; the rest are just counted, so
      // one systematic error does not flood the output.
      if (++wrong <= 3) ADD_FAILURE() << month.first << "-" << month.second << " today " << text(today) << "\n"
                                      << grid(cal) << "\n" << cells;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(text(selected(cal)), text(today)) << "showing months selects nothing";
  }
}

// Clicks every day of chosen months: leap and common Februaries, year ends, and both ends of the
// range. Python's grid says where each day lies, so the calendar's own layout is not used to test
// itself.
TEST_F(Calendar, ClickedDaysAreSelectedAsPythonPlacesThem) {
  const Date today{2024, 2, 29};
  duCalendarMonth* cal = make(today);
  const std::map<std::pair<int, int>, std::string> grids = python_grids(today);
  const std::pair<int, int> months[] = {{1900, 2}, {1900, 12}, {1901, 1}, {1970, 1}, {1999, 12}, {2000, 2},
                                        {2000, 3}, {2024, 2}, {2038, 1}, {2099, 12}, {2100, 2}, {2100, 12}};
  for (const auto& [year, month] : months) {
    const SYSTEMTIME first = systemtime(Date{year, month, 1});
    ASSERT_EQ(cal->SetMonth(&first), 1);
    const std::string& cells = grids.at({year, month});
    // Stops at the first day the grid lacks: February 2100 ends after 28 because 2100 is not a
    // leap year, while February 2000 goes on to 29.
    for (int day = 1; index_of(cells, day) >= 0; ++day) {
      const int i = index_of(cells, day);
      click_at(cell_centre(i));
      const Date want{year, month, day};
      // Exactly one event per click; because events() empties the log, a late or doubled one would
      // show up here.
      ASSERT_EQ(selections(), (Log{"cal 57 " + text(want) + " 0"})) << text(want);
      EXPECT_EQ(text(selected(cal)), text(want));
      // Folds the date into one number, 1900-02-01 into 19000201, so that one comparison covers
      // all three getters.
      EXPECT_EQ(cal->GetYear() * 10000 + cal->GetMonth() * 100 + cal->GetDay(), year * 10000 + month * 100 + day);
      for (int c = 0; c < 42; ++c) {
        // Checks every cell in both directions: the clicked one is selected and the previous
        // selection has lost its mark.
        EXPECT_EQ(cal->GetCell(c).mark == duCalendarDay::kSelected, c == i) << text(want) << " cell " << c;
      }
    }
  }
  // The selected day again, and a blank cell (2100-12 ends on a Friday: cell 41 is blank).
  const Date last{2100, 12, 31};
  click_at(cell_centre(index_of(grids.at({2100, 12}), 31)));
  click_at(cell_centre(41));
  // One check for both clicks: neither the day already selected nor the blank cell sends an event.
  EXPECT_TRUE(selections().empty());
  EXPECT_EQ(text(selected(cal)), text(last)) << "a blank cell is ignored";
  EXPECT_EQ(cal->GetCell(index_of(grids.at({2100, 12}), 31)).mark, duCalendarDay::kSelected);
}

// Walks back and forth over New Year and compares the grid after each step. The selected day must
// be marked whenever its month is shown and must stay selected while other months are on view.
TEST_F(Calendar, NavigationCrossesYearEndsAndKeepsTheSelection) {
  const Date today{2024, 2, 29};
  duCalendarMonth* cal = make(today);
  const std::map<std::pair<int, int>, std::string> grids = python_grids(today);
  const SYSTEMTIME pick = systemtime(Date{2023, 12, 31});
  ASSERT_EQ(cal->SetSelDate(&pick), 1);
  std::string december = grids.at({2023, 12});
  // Turns Python's unmarked last day into a selected one, mark 0 into mark 1. The current day lies
  // in another month, so its mark does not interfere.
  december.replace(december.rfind("0:31"), 4, "1:31");
  EXPECT_EQ(grid(cal), december);
  struct Step {
    POINT button;
    int year, month;
  } steps[] = {
      {kNextMonth, 2024, 1}, {kNextYear, 2025, 1},  {kPreviousMonth, 2024, 12}, {kNextMonth, 2025, 1},
      {kPreviousYear, 2024, 1}, {kPreviousMonth, 2023, 12}, {kPreviousYear, 2022, 12}, {kNextYear, 2023, 12},
  };
  for (const Step& s : steps) {
    click_at(s.button);
    EXPECT_EQ(cal->GetDisplayYear() * 100 + cal->GetDisplayMonth(), s.year * 100 + s.month);
    // The path shows December 2023 twice, and both times the selection mark must be back.
    const std::string want = s.year == 2023 && s.month == 12 ? december : grids.at({s.year, s.month});
    EXPECT_EQ(grid(cal), want) << s.year << "-" << s.month;
    EXPECT_EQ(text(selected(cal)), "2023-12-31");
  }
  EXPECT_TRUE(selections().empty()) << "navigation sends nothing";
  // Pressed, moved off and released elsewhere: no action.
  press(kNextMonth.x, kNextMonth.y);
  move(150, 100);
  release(150, 100);
  // The last step ended in December, so a release away from the button must leave month 12 on
  // view.
  EXPECT_EQ(cal->GetDisplayMonth(), 12);
  EXPECT_EQ(cal->GetButton(2).state, 1);
}

// SYSTEMTIME years run from 1601 to 30827. A step that would leave this range must do nothing at
// all, not stop at the nearest month: from December 1601 a year back would be December 1600, so
// December 1601 stays.
TEST_F(Calendar, NavigationStopsAtTheEndsOfTheRange) {
  duCalendarMonth* cal = make(Date{2024, 2, 29});
  struct Case {
    Date date;
    POINT button;
  } cases[] = {
      {{1601, 1, 15}, kPreviousMonth},
      {{1601, 1, 15}, kPreviousYear},
      {{1601, 12, 15}, kPreviousYear},
      {{30827, 12, 15}, kNextMonth},
      {{30827, 12, 15}, kNextYear},
      {{30827, 1, 15}, kNextYear},
  };
  for (const Case& c : cases) {
    const SYSTEMTIME date = systemtime(c.date);
    ASSERT_EQ(cal->SetSelDate(&date), 1) << text(c.date);
    // Taken after the selection is set, so the comparison also covers the mark on the selected
    // day.
    const std::string before = grid(cal);
    click_at(c.button);
    EXPECT_EQ(cal->GetDisplayYear() * 100 + cal->GetDisplayMonth(), c.date.year * 100 + c.date.month) << text(c.date);
    EXPECT_EQ(grid(cal), before) << text(c.date);
  }
}

// Both setters must refuse each bad date and leave grid, selection and displayed month as they
// were. The list has months and days just out of range, February 29 in a common year, April 31,
// and the years on either side of the valid ones.
TEST_F(Calendar, HostDatesOutsideTheCalendarAreRefused) {
  duCalendarMonth* cal = make(Date{2024, 2, 29});
  const SYSTEMTIME pick = systemtime(Date{2024, 2, 14});
  ASSERT_EQ(cal->SetSelDate(&pick), 1);
  const std::string before = grid(cal);
  for (const Date& bad : {Date{2023, 13, 1}, Date{2023, 0, 1}, Date{2023, 2, 29}, Date{2024, 4, 31}, Date{2024, 1, 0},
                          Date{2024, 1, 32}, Date{1600, 12, 31}, Date{30828, 1, 1}, Date{0, 0, 0}}) {
    const SYSTEMTIME date = systemtime(bad);
    // SetMonth is given the same dates, so it must check the day as well, although it shows only
    // the month.
    EXPECT_EQ(cal->SetSelDate(&date), 0) << text(bad);
    EXPECT_EQ(cal->SetMonth(&date), 0) << text(bad);
    EXPECT_EQ(grid(cal), before) << text(bad);
    EXPECT_EQ(text(selected(cal)), "2024-02-14") << text(bad);
    EXPECT_EQ(cal->GetDisplayYear() * 100 + cal->GetDisplayMonth(), 202402) << text(bad);
  }
  EXPECT_EQ(cal->SetSelDate(nullptr), 0);
  EXPECT_EQ(cal->SetMonth(nullptr), 0);
  // Has no result to compare; the test only needs the call to return.
  cal->GetSelDate(nullptr);
  // Today can be selected, and the header follows any selected month.
  const SYSTEMTIME may = systemtime(Date{2024, 5, 20});
  ASSERT_EQ(cal->SetSelDate(&may), 1);
  EXPECT_EQ(cal->GetDisplayMonth(), 5);
  const SYSTEMTIME today = systemtime(Date{2024, 2, 29});
  ASSERT_EQ(cal->SetSelDate(&today), 1);
  EXPECT_EQ(cal->GetDisplayMonth(), 2);
  EXPECT_EQ(text(selected(cal)), "2024-02-29");
  // The first is in column 4, and the 29th comes 28 cells later, which makes cell 32. It is also
  // the current day, so this shows that the selected mark takes precedence over the today mark.
  EXPECT_EQ(cal->GetCell(4 + 28).mark, duCalendarDay::kSelected) << "2024-02-01 is a Thursday";
}

TEST_F(Calendar, LooksOfTheBandsButtonsAndDays) {
  duCalendarMonth* cal = make(Date{2024, 2, 29}, u"calendar");
  const SYSTEMTIME pick = systemtime(Date{2024, 2, 14});
  ASSERT_EQ(cal->SetSelDate(&pick), 1);
  // Puts the pointer on one button, so that the hot look can be compared with the normal look of
  // the other three.
  move(kNextMonth.x, kNextMonth.y);
  // 2024-02-01 is a Thursday: the 14th is cell 17 (row 2, column 3), the 29th cell 32 (row 4,
  // column 4), the 3rd a Saturday (cell 6), the 5th a Monday (cell 8), cell 0 blank.
  auto corner = [](int i) { return POINT{(i % 7) * 40 + 1, 45 + (i / 7) * 29 + 1}; };
  const struct {
    POINT at;
    uint32_t argb;
    const char* what;
  } table[] = {
      {{100, 1}, rgb(30, 30, 80), "header"},
      {{6, 3}, look(DU_STATE_NORMAL), "previous year"},
      {{26, 3}, look(DU_STATE_NORMAL), "previous month"},
      {{241, 3}, look(DU_STATE_OVER), "next month, hot"},
      {{261, 3}, look(DU_STATE_NORMAL), "next year"},
      {{1, 21}, rgb(70, 70, 70), "weekday band"},
      {corner(0), rgb(245, 245, 245), "blank cell: the day area"},
      {corner(17), rgb(0, 90, 200), "selected"},
      {corner(32), rgb(255, 210, 0), "today"},
      {corner(6), rgb(255, 235, 235), "Saturday"},
      {corner(7), rgb(255, 235, 235), "Sunday"},
      {corner(8), rgb(255, 255, 255), "Monday"},
  };
  std::vector<control_test::Probe> probes;
  // POINT holds LONG values while Probe has int fields, and braces do not allow a narrowing
  // conversion, hence the casts.
  for (const auto& row : table) probes.push_back({static_cast<int>(row.at.x), static_cast<int>(row.at.y), row.argb, row.what});
  expect_probes("calendar.png", probes);
}

}  // namespace
