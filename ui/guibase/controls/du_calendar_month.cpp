#include "ui/guibase/controls/du_calendar_month.h"

#include <cstdio>
#include <string>

#include "platform/text/text.h"
#include "shared/civil_date.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::clamp_to_int;

namespace {

duPlugin* create_calendar() { return new duCalendarMonth; }

const vexo::guibase::PluginClassRegistrar kCalendar({"calendarctrl", create_calendar, nullptr, nullptr});

// The range of dates a SYSTEMTIME holds.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

constexpr const char16_t* kWeekdayNames[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

int64_t day_number(int64_t year, int64_t month, int64_t day) { return vexo::days_from_civil(year, month, day); }

int days_in_month(int year, int month) {
  const int64_t next_year = month == 12 ? year + 1 : year;
  const int64_t next_month = month == 12 ? 1 : month + 1;
  return static_cast<int>(day_number(next_year, next_month, 1) - day_number(year, month, 1));
}

// 0 Sunday .. 6 Saturday; day 0 (1970-01-01) was a Thursday.
int weekday(int64_t number) { return static_cast<int>(((number % 7) + 7 + 4) % 7); }

bool valid_month(int year, int month) { return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12; }

bool valid_date(const SYSTEMTIME* date) {
  return date != nullptr && valid_month(date->wYear, date->wMonth) && date->wDay >= 1 &&
         date->wDay <= days_in_month(date->wYear, date->wMonth);
}

bool same_day(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

SYSTEMTIME local_date() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return SYSTEMTIME{now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, 0, 0, 0, 0};
}

}  // namespace

duCalendarMonth::duCalendarMonth() {
  const int actions[4] = {duCalendarButton::kPreviousYear, duCalendarButton::kPreviousMonth,
                          duCalendarButton::kNextMonth, duCalendarButton::kNextYear};
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].action = actions[i];
  created_ = local_date();
  display_ = created_;
  display_.wDay = 1;
}

void duCalendarMonth::Destroy() { delete this; }

LPCWSTR duCalendarMonth::GetType() { return u"duCalendarMonth"; }

void duCalendarMonth::OnCreate() {
  AddProperty(u"toppanelstyle", DU_PROPERTY_STRING, toppanelstyle_);
  AddProperty(u"toppanelheight", DU_PROPERTY_LONG, &toppanelheight_);
  AddProperty(u"leftyearbtnstyle", DU_PROPERTY_STRING, leftyearbtnstyle_);
  AddProperty(u"leftmonthbtnstyle", DU_PROPERTY_STRING, leftmonthbtnstyle_);
  AddProperty(u"rightmonthbtnstyle", DU_PROPERTY_STRING, rightmonthbtnstyle_);
  AddProperty(u"rightyearbtnstyle", DU_PROPERTY_STRING, rightyearbtnstyle_);
  AddProperty(u"toppanelbtnwidth", DU_PROPERTY_LONG, &toppanelbtnwidth_);
  AddProperty(u"toppanelbtnheight", DU_PROPERTY_LONG, &toppanelbtnheight_);
  AddProperty(u"weekpanelstyle", DU_PROPERTY_STRING, weekpanelstyle_);
  AddProperty(u"weekpanelworkdaystyle", DU_PROPERTY_STRING, weekpanelworkdaystyle_);
  AddProperty(u"weekpanelweekendstyle", DU_PROPERTY_STRING, weekpanelweekendstyle_);
  AddProperty(u"weekpanelheight", DU_PROPERTY_LONG, &weekpanelheight_);
  AddProperty(u"itempanelstyle", DU_PROPERTY_STRING, itempanelstyle_);
  AddProperty(u"itempanelworkdaystyle", DU_PROPERTY_STRING, itempanelworkdaystyle_);
  AddProperty(u"itempanelweekendstyle", DU_PROPERTY_STRING, itempanelweekendstyle_);
  AddProperty(u"itemfocusstyle", DU_PROPERTY_STRING, itemfocusstyle_);
  AddProperty(u"itemselectedstyle", DU_PROPERTY_STRING, itemselectedstyle_);
}

void duCalendarMonth::OnInit() {
  if (toppanelheight_ == 0) toppanelheight_ = 20;
  if (weekpanelheight_ == 0) weekpanelheight_ = 25;
  PlaceButtons();
  const SYSTEMTIME today = local_date();
  SetMonth(&today);
}

void duCalendarMonth::PlaceButtons() {
  RECT rect;
  GetRect(&rect);
  const int64_t w = int64_t{rect.right} - rect.left;
  const int64_t b = toppanelbtnwidth_;
  const int64_t top = (int64_t{toppanelheight_} - toppanelbtnheight_) / 2;
  const int64_t lefts[4] = {5, b + 10, w - 2 * b - 10, w - b - 5};
  const WCHAR* styles[4] = {leftyearbtnstyle_, leftmonthbtnstyle_, rightmonthbtnstyle_, rightyearbtnstyle_};
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].rect = RECT{clamp_to_int(lefts[i]), clamp_to_int(top), clamp_to_int(lefts[i] + b),
                            clamp_to_int(top + toppanelbtnheight_)};
    duCopyName(buttons_[i].style, DU_NAME_SIZE, styles[i]);
  }
}

int duCalendarMonth::SetMonth(const SYSTEMTIME* date) {
  if (!valid_date(date)) return 0;
  BuildGrid(date->wYear, date->wMonth);
  return 1;
}

void duCalendarMonth::BuildGrid(int year, int month) {
  const SYSTEMTIME today = local_date();
  const int64_t first = day_number(year, month, 1);
  const int n = days_in_month(year, month);
  const int w = weekday(first);
  RECT rect;
  GetRect(&rect);
  const int64_t column_width = (int64_t{rect.right} - rect.left) / 7;
  const int64_t row_height = (int64_t{rect.bottom} - rect.top - weekpanelheight_ - toppanelheight_) / 6;
  int d = 0;
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 7; ++column) {
      duCalendarDay& cell = cells_[static_cast<size_t>(row * 7 + column)];
      if ((row == 0 && column < w) || d == n) {
        cell.mark = duCalendarDay::kBlank;
        continue;
      }
      cell.date = SYSTEMTIME{static_cast<WORD>(year), static_cast<WORD>(month), static_cast<WORD>(weekday(first + d)),
                             static_cast<WORD>(d + 1), 0, 0, 0, 0};
      const int64_t x = column * column_width;
      const int64_t y = int64_t{toppanelheight_} + weekpanelheight_ + row * row_height;
      cell.rect = RECT{clamp_to_int(x), clamp_to_int(y), clamp_to_int(x + column_width), clamp_to_int(y + row_height)};
      if (has_selection_ && same_day(cell.date, selection_)) {
        cell.mark = duCalendarDay::kSelected;
      } else {
        cell.mark = same_day(cell.date, today) ? duCalendarDay::kToday : duCalendarDay::kOrdinary;
      }
      ++d;
    }
  }
  display_.wYear = static_cast<WORD>(year);
  display_.wMonth = static_cast<WORD>(month);
  display_.wDay = 1;
}

void duCalendarMonth::GetSelDate(SYSTEMTIME* date) {
  if (date == nullptr) return;
  const SYSTEMTIME& from = has_selection_ ? selection_ : created_;
  date->wYear = from.wYear;
  date->wMonth = from.wMonth;
  date->wDay = from.wDay;
}

int duCalendarMonth::SetSelDate(const SYSTEMTIME* date) {
  if (!valid_date(date)) return 0;
  has_selection_ = true;
  selection_ = SYSTEMTIME{date->wYear, date->wMonth,
                          static_cast<WORD>(weekday(day_number(date->wYear, date->wMonth, date->wDay))), date->wDay,
                          0, 0, 0, 0};
  BuildGrid(date->wYear, date->wMonth);
  return 1;
}

int duCalendarMonth::GetYear() { return has_selection_ ? selection_.wYear : created_.wYear; }
int duCalendarMonth::GetMonth() { return has_selection_ ? selection_.wMonth : created_.wMonth; }
int duCalendarMonth::GetDay() { return has_selection_ ? selection_.wDay : created_.wDay; }

int duCalendarMonth::ButtonAt(int x, int y) const {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const RECT& r = buttons_[i].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void duCalendarMonth::OnMouseMove(int x, int y) {
  RECT rect;
  GetRect(&rect);
  const int over = ButtonAt(x - rect.left, y - rect.top);
  if (over == hot_) return;
  if (over < 0 && hot_ < 0) return;
  if (hot_ >= 0) buttons_[static_cast<size_t>(hot_)].state = 1;
  if (over >= 0) buttons_[static_cast<size_t>(over)].state = 2;
  hot_ = over;
  Plugin_Redraw(this, 1);
}

void duCalendarMonth::OnMouseLeave(int, int) {
  if (hot_ < 0) return;
  buttons_[static_cast<size_t>(hot_)].state = 1;
  hot_ = -1;
  Plugin_Redraw(this, 1);
}

void duCalendarMonth::OnMouseLDown(int x, int y) {
  RECT rect;
  GetRect(&rect);
  const int px = x - rect.left;
  const int py = y - rect.top;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const RECT& r = buttons_[i].rect;
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) continue;
    buttons_[i].state = 4;
    hot_ = static_cast<int>(i);
  }
  duCalendarDay* taken = nullptr;
  for (duCalendarDay& cell : cells_) {
    if (cell.mark != duCalendarDay::kBlank && px >= cell.rect.left && px < cell.rect.right && py >= cell.rect.top &&
        py < cell.rect.bottom) {
      taken = &cell;
      break;
    }
  }
  const bool changed = taken != nullptr && !(has_selection_ && same_day(taken->date, selection_));
  if (changed) {
    const SYSTEMTIME today = local_date();
    for (duCalendarDay& cell : cells_) {
      if (cell.mark == duCalendarDay::kSelected) {
        cell.mark = same_day(cell.date, today) ? duCalendarDay::kToday : duCalendarDay::kOrdinary;
      }
    }
    taken->mark = duCalendarDay::kSelected;
    has_selection_ = true;
    selection_ = taken->date;
  }
  Plugin_Redraw(this, 1);
  if (!changed) return;
  SYSTEMTIME chosen = selection_;  // valid during the call, whatever the host changes meanwhile
  NotifyUser(DUM_CALENDARSELCHANGED, reinterpret_cast<intptr_t>(&chosen), 0);
}

void duCalendarMonth::OnMouseLUp(int, int) {
  if (hot_ < 0) return;
  duCalendarButton& button = buttons_[static_cast<size_t>(hot_)];
  const bool pressed = button.state == 4;
  button.state = 2;
  hot_ = -1;
  if (pressed) Navigate(button.action);
  Plugin_Redraw(this, 1);
}

void duCalendarMonth::Navigate(int action) {
  int year = display_.wYear;
  int month = display_.wMonth;
  switch (action) {
    case duCalendarButton::kPreviousMonth:
      if (--month == 0) {
        month = 12;
        --year;
      }
      break;
    case duCalendarButton::kPreviousYear:
      --year;
      break;
    case duCalendarButton::kNextMonth:
      if (++month == 13) {
        month = 1;
        ++year;
      }
      break;
    case duCalendarButton::kNextYear:
      ++year;
      break;
    default:
      return;
  }
  if (valid_month(year, month)) BuildGrid(year, month);
}

void duCalendarMonth::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  const UINT state = static_cast<UINT>(GetState());
  const int alpha = GetAlpha();
  auto draw = [&](LPCWSTR style, const RECT& area, UINT look, LPCWSTR text) {
    DrawByStyle(this, style, dc, &area, look, text, alpha);
  };
  DrawOwnStyle(dc);
  const std::u16string header = vexo::format(u"%d年%d月", display_.wYear, display_.wMonth);
  draw(toppanelstyle_, RECT{0, 0, w, toppanelheight_}, state, header.c_str());
  for (const duCalendarButton& button : buttons_) draw(button.style, button.rect, static_cast<UINT>(button.state), nullptr);
  const int week_top = toppanelheight_;
  const int week_bottom = clamp_to_int(int64_t{toppanelheight_} + weekpanelheight_);
  draw(weekpanelstyle_, RECT{0, week_top, w, week_bottom}, state, nullptr);
  const int column_width = w / 7;
  for (int column = 0; column < 7; ++column) {
    const RECT cell{column * column_width, week_top, (column + 1) * column_width, week_bottom};
    const bool weekend = column == 0 || column == 6;
    draw(weekend ? weekpanelweekendstyle_ : weekpanelworkdaystyle_, cell, state, kWeekdayNames[column]);
  }
  draw(itempanelstyle_, RECT{0, week_bottom, w, h}, state, nullptr);
  for (const duCalendarDay& cell : cells_) {
    LPCWSTR style = nullptr;
    switch (cell.mark) {
      case duCalendarDay::kSelected:
        style = itemselectedstyle_;
        break;
      case duCalendarDay::kToday:
        style = itemfocusstyle_;
        break;
      case duCalendarDay::kOrdinary:
        style = cell.date.wDayOfWeek == 0 || cell.date.wDayOfWeek == 6 ? itempanelweekendstyle_ : itempanelworkdaystyle_;
        break;
      default:
        continue;
    }
    draw(style, cell.rect, state, vexo::format(u"%d", cell.date.wDay).c_str());
  }
}

LPCWSTR duCalendarMonth::GetTopPanelStyle() { return toppanelstyle_; }
void duCalendarMonth::SetTopPanelStyle(LPCWSTR style) { duCopyName(toppanelstyle_, DU_NAME_SIZE, style); }
int duCalendarMonth::GetTopPanelHeight() { return toppanelheight_; }
void duCalendarMonth::SetTopPanelHeight(int height) {
  toppanelheight_ = height;
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetLeftMonthBtnStyle() { return leftmonthbtnstyle_; }
void duCalendarMonth::SetLeftMonthBtnStyle(LPCWSTR style) {
  duCopyName(leftmonthbtnstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetLeftYearBtnStyle() { return leftyearbtnstyle_; }
void duCalendarMonth::SetLeftYearBtnStyle(LPCWSTR style) {
  duCopyName(leftyearbtnstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetRightMonthBtnStyle() { return rightmonthbtnstyle_; }
void duCalendarMonth::SetRightMonthBtnStyle(LPCWSTR style) {
  duCopyName(rightmonthbtnstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetRightYearBtnStyle() { return rightyearbtnstyle_; }
void duCalendarMonth::SetRightYearBtnStyle(LPCWSTR style) {
  duCopyName(rightyearbtnstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
int duCalendarMonth::GetTopPanelBtnWidth() { return toppanelbtnwidth_; }
void duCalendarMonth::SetTopPanelBtnWidth(int width) {
  toppanelbtnwidth_ = width;
  PlaceButtons();
}
int duCalendarMonth::GetTopPanelBtnHeight() { return toppanelbtnheight_; }
void duCalendarMonth::SetTopPanelBtnHeight(int height) {
  toppanelbtnheight_ = height;
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetWeekPanelStyle() { return weekpanelstyle_; }
void duCalendarMonth::SetWeekPanelStyle(LPCWSTR style) {
  duCopyName(weekpanelstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetWeekPanelWorkdayStyle() { return weekpanelworkdaystyle_; }
void duCalendarMonth::SetWeekPanelWorkdayStyle(LPCWSTR style) {
  duCopyName(weekpanelworkdaystyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetWeekPanelWeekendStyle() { return weekpanelweekendstyle_; }
void duCalendarMonth::SetWeekPanelWeekendStyle(LPCWSTR style) {
  duCopyName(weekpanelweekendstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
int duCalendarMonth::GetWeekPanelHeight() { return weekpanelheight_; }
void duCalendarMonth::SetWeekPanelHeight(int height) {
  weekpanelheight_ = height;
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetItemPanelStyle() { return itempanelstyle_; }
void duCalendarMonth::SetItemPanelStyle(LPCWSTR style) {
  duCopyName(itempanelstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetItemPanelWorkdayStyle() { return itempanelworkdaystyle_; }
void duCalendarMonth::SetItemPanelWorkdayStyle(LPCWSTR style) {
  duCopyName(itempanelworkdaystyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetItemPanelWeekendStyle() { return itempanelweekendstyle_; }
void duCalendarMonth::SetItemPanelWeekendStyle(LPCWSTR style) {
  duCopyName(itempanelweekendstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetItemFocusStyle() { return itemfocusstyle_; }
void duCalendarMonth::SetItemFocusStyle(LPCWSTR style) {
  duCopyName(itemfocusstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
LPCWSTR duCalendarMonth::GetItemSelectedStyle() { return itemselectedstyle_; }
void duCalendarMonth::SetItemSelectedStyle(LPCWSTR style) {
  duCopyName(itemselectedstyle_, DU_NAME_SIZE, style);
  PlaceButtons();
}
