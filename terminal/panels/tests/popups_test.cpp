// The calendar popup and the keyboard wizard on the headless screen with the skin eskin, each
// driven inside its own loop by a script posted before it runs.
#include <gtest/gtest.h>

#include <functional>

#include "platform/testing/testing.h"
#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/quote_data.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/panels/calendar_popup.h"
#include "terminal/panels/dlg_keynav.h"
#include "terminal/shell/mainframe.h"
#include "terminal/panels/tests/panels_fixture.h"
#include "ui/guibase/controls/du_calendar_month.h"
#include "ui/guibase/controls/du_list_box_ex.h"

namespace {

using namespace panels_test;

// Tests popups from inside their own blocking loops: a message posted beforehand makes script_proc
// call a stored function, which reads the popup's state and queues input while the loop runs.
// Popups builds the owner, the target element and the script window; Keynav adds a small set of
// instruments and the wizard. Scripts with several steps queue a key up to the script window
// behind their input, and its arrival starts the next step. Results are kept in locals and mostly
// checked after the loop returns, so a script must end by making the popup close.
constexpr UINT kScript = WM_USER + 7;

// A window that runs the test's script when kScript reaches it: posted before a popup's loop
// starts, the script runs inside the loop.
std::function<void()>& script() {
  // Empty until a test assigns it, which script_proc checks before calling. The assigned lambdas
  // refer to locals of the test, so the function must not outlive the test body.
  static std::function<void()> s;
  return s;
}
// Input to the script window (a key up) runs the script too: it comes after what was queued
// before it.
// The instruments the frame was told to show (WM_VEXO_CODE_CHOSEN reaches the script window,
// which stands in for the main frame).
std::vector<std::string>& chosen() {
  static std::vector<std::string> records;
  return records;
}
LRESULT CALLBACK script_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if ((msg == kScript || msg == WM_KEYUP) && script()) script()();
  // The message carries a pointer to the record. Its bytes are copied at once, so the log does not
  // depend on how long the sender keeps the record, and a test can compare the whole record.
  if (msg == WM_VEXO_CODE_CHOSEN && w == 2) {
    const char* record = reinterpret_cast<const char*>(l);
    chosen().emplace_back(record, record + sizeof(tagStockBaseIndex));
  }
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
    // The prompt box layout is used only for its named elements: its static becomes target_. The
    // skin must be loaded by now, which PanelsHome::SetUp does.
    ASSERT_TRUE(WindowManager_Attach(skin_, owner_, u"system_prompt_dlg"));
    scripter_ = CreateWindowExW(0, u"PopupsScript", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    target_ = GetPluginByName(owner_, u"static_system_prompt_dlg_help");
    ASSERT_NE(target_, nullptr);
    SetActiveWindow(owner_);
    vexo::testing::run_until_idle();
  }
  void TearDown() override {
    // Cleared first, because destroying the windows and draining the queue can still deliver
    // messages, and the script's references to the test's locals are dead by now.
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
    // Walks six weeks of seven cells and skips the blank ones. Day 20 differs from the opening day
    // 15, so the check of m_day cannot pass on the initial selection.
    for (int i = 0; i < 42; ++i) {
      const duCalendarDay& cell = month->GetCell(i);
      if (cell.mark == duCalendarDay::kBlank || cell.date.wDay != 20) continue;
      // Cell rectangles are relative to the calendar element and its rectangle to the window, so
      // the sum gives the cell's centre in the popup's client coordinates.
      const LPARAM at = MAKELPARAM(where.left + (cell.rect.left + cell.rect.right) / 2,
                                   where.top + (cell.rect.top + cell.rect.bottom) / 2);
      // Windows reports a double click as press, release, double-click press, release; the same
      // four messages are queued here.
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
    // The posted kScript makes the first call and the key up queued below makes the second, by
    // which time the header's double click has been handled.
    if (step++ == 0) {
      const LPARAM header = MAKELPARAM(110, 10);
      vexo::testing::queue_input(popup, WM_LBUTTONDBLCLK, MK_LBUTTON, header);
      vexo::testing::queue_input(popup, WM_LBUTTONUP, 0, header);
      vexo::testing::queue_input(scripter_, WM_KEYUP, 'Q', 0);
      return;
    }
    // A live window alone would not prove it: the exit flag could already be set while the window
    // still exists.
    openAfterHeaderClick = IsWindow(popup) && calendar.m_exitFlag == 0;
    vexo::testing::queue_input(owner_, WM_KEYDOWN, 0x1B, 0);
  };
  PostMessageW(scripter_, kScript, 0, 0);
  calendar.Popup();
  EXPECT_TRUE(openAfterHeaderClick);
  EXPECT_FALSE(IsWindow(calendar.m_hWnd));
  EXPECT_EQ(calendar.m_year + calendar.m_month + calendar.m_day, 0);
}

// --- Keyboard wizard -------------------------------------------------------------------------

tagStockBaseIndex instrument(uint8_t market, const char* code, const char16_t* name, uint8_t type,
                             bool bit23 = false) {
  tagStockBaseIndex record{};
  // Bit 23 is set on request only. 600091 is the one instrument that has it, and the first wizard
  // test expects that code to be absent from the matches.
  record.key = vexo::make_stock_key(market, type, 2) | (bit23 ? uint64_t{1} << 23 : 0);
  vexo::set_text_field(record.code, code);
  record.set_wide_code(std::u16string(code, code + std::strlen(code)));
  record.set_wide_name(name);
  return record;
}

class Keynav : public Popups {
 protected:
  void SetUp() override {
    Popups::SetUp();
    _dataQuote = new vexoQuoteData();
    _dataFinance = new vexoFinanceData();
    const tagStockBaseIndex sz[] = {instrument(1, "000001", u"平安银行", 0), instrument(1, "160001", u"基金一", 1),
                                    instrument(1, "160005", u"指数五", 3)};
    std::vector<tagStockBaseIndex> sh;
    for (int i = 0; i < 10; ++i) {
      const std::string code = "60000" + std::to_string(i);
      sh.push_back(instrument(0, code.c_str(), i == 3 ? u"ST华夏" : u"银行", 0));
    }
    // The next three probe the filters: type 4 is not offered, bit 23 excludes an instrument whose
    // type is offered, and type 2 is offered but has a lower-case name.
    sh.push_back(instrument(0, "600090", u"债券", 4));
    sh.push_back(instrument(0, "600091", u"退市", 0, true));
    sh.push_back(instrument(0, "600092", u"st小写", 2));
    _dataQuote->SetStockCodeList(1, sz, 3, 10);
    _dataQuote->SetStockCodeList(0, sh.data(), static_cast<int32_t>(sh.size()), 20);
    // A spelling that fills its 50 bytes: only the first 20 count.
    tagSecurityMasterCode master{};
    // The field is filled to its last byte, without a terminator. With PFYH copied over the start,
    // the part that counts is PFYH and 16 times Q.
    std::memset(master.spell, 'Q', sizeof master.spell);
    std::memcpy(master.spell, "PFYH", 4);
    _dataFinance->setMasterCode(0, "600000", master);
    // The wizard's choice is sent to the main frame, so this routes it to script_proc and into
    // chosen().
    _mainFrameWnd = scripter_;
    chosen().clear();
    // The default search text is found anywhere in a code, not just at its start: 160001 matches
    // 6000, while 000001 does not.
    target_->SetText(u"6000");
    wizard_.SetOwner(owner_);
    wizard_.SetTargetPlugin(target_);
  }
  void TearDown() override {
    _mainFrameWnd = nullptr;
    chosen().clear();
    Popups::TearDown();
  }

  std::vector<std::string> shown_codes() {
    std::vector<std::string> codes;
    for (duPlugin* row : wizard_.ShownRows()) codes.push_back(skin_fixture::utf8(row->GetFirstChild()->GetText()));
    return codes;
  }
  // Lists the whole result, including matches scrolled out of view; shown_codes gives only the
  // visible rows.
  std::vector<std::string> match_codes() {
    std::vector<std::string> codes;
    for (const tagKeynavMatch& m : wizard_.m_matches) codes.push_back(skin_fixture::utf8(m.code));
    return codes;
  }
  // Gives -1 when the list is missing or nothing is selected, so a failed lookup cannot pass for
  // row 0.
  int selected_index() {
    auto* box = dynamic_cast<duListBoxEx*>(GetPluginByName(wizard_.m_hWnd, CDlgKeynav::kList));
    return box && box->GetSelectedItem() ? CDlgKeynav::RowIndex(box->GetSelectedItem()) : -1;
  }
  // Runs the steps one after the other inside the wizard's loop: each step queues its input
  // and the next step runs once that input has been handled.
  void run(std::vector<std::function<void()>> steps) {
    size_t next = 0;
    // The lambda owns copies of the steps and of the counter, and is mutable so that the counter
    // survives from call to call.
    script() = [this, steps, next]() mutable {
      // The key up queued after the last step calls this once more, possibly after the wizard has
      // closed; it must do nothing then.
      if (next >= steps.size()) return;
      steps[next++]();
      vexo::testing::queue_input(scripter_, WM_KEYUP, 'Q', 0);
    };
    // Posted first because ShowMatches does not return until the wizard closes.
    PostMessageW(scripter_, kScript, 0, 0);
    wizard_.ShowMatches();
  }
  // Keys go to the owner, not to the wizard, and only as presses; a release could run the script
  // out of turn.
  void key(UINT vk) { vexo::testing::queue_input(owner_, WM_KEYDOWN, vk, 0); }

  CDlgKeynav wizard_;
};

TEST_F(Keynav, SixThousandListsSzBeforeShInListOrderEightRowsAndScrollsOnASecondDown) {
  std::vector<std::string> rows0, rowsArmed, rowsScrolled;
  int selectedAt8 = -1, armed = 0;
  run({[&] {
         rows0 = shown_codes();
         // The selection starts at row 0, so seven presses bring it to row 7, the last of the
         // eight visible rows.
         for (int i = 0; i < 7; ++i) key(0x28);
       },
       [&] {
         selectedAt8 = selected_index();
         // At the last row this press moves nothing and only sets m_downArmed; the press in the
         // next step scrolls by one.
         key(0x28);
       },
       [&] {
         rowsArmed = shown_codes();
         armed = wizard_.m_downArmed;
         key(0x28);
       },
       [&] {
         rowsScrolled = shown_codes();
         key(0x0D);
       }});
  // Two SZ and eleven SH codes remain. Left out are 000001, which lacks 6000, 600090 by its type
  // and 600091 by bit 23.
  EXPECT_EQ(match_codes(), (std::vector<std::string>{"160001", "160005", "600000", "600001", "600002", "600003",
                                                     "600004", "600005", "600006", "600007", "600008", "600009",
                                                     "600092"}));
  EXPECT_EQ(rows0, (std::vector<std::string>{"160001", "160005", "600000", "600001", "600002", "600003", "600004",
                                             "600005"}));
  EXPECT_EQ(selectedAt8, 7);
  EXPECT_EQ(armed, 1);
  EXPECT_EQ(rowsArmed, rows0);
  EXPECT_EQ(rowsScrolled, (std::vector<std::string>{"160005", "600000", "600001", "600002", "600003", "600004",
                                                    "600005", "600006"}));
  EXPECT_FALSE(IsWindow(wizard_.m_hWnd));
  vexo::testing::run_until_idle();
  ASSERT_EQ(chosen().size(), 1u);
  tagStockBaseIndex expected{};
  // After the scroll the selection is match 8, counted from 0. Two SZ codes come before the SH
  // ones, so that is SH entry 6, 600006.
  ASSERT_NE(_dataQuote->GetStockByIndex(0, 6, expected), -1);
  EXPECT_EQ(chosen()[0], std::string(reinterpret_cast<const char*>(&expected), sizeof expected));
}

TEST_F(Keynav, CaseDoesNotMatterTheSpellingCountsAndOnlyOfferedTypesAreListed) {
  std::vector<std::string> lower, upper, spelled, cut;
  run({[&] {
         target_->SetText(u"st");
         // Called inside the loop, ShowMatches refreshes the matches and returns with the wizard
         // still open, so one step can try several texts.
         wizard_.ShowMatches();
         lower = match_codes();
         target_->SetText(u"ST");
         wizard_.ShowMatches();
         upper = match_codes();
         target_->SetText(u"pfyh");
         wizard_.ShowMatches();
         spelled = match_codes();
         target_->SetText(u"PFYHQQQQQQQQQQQQQQQQ");  // 20 bytes
         wizard_.ShowMatches();
         cut = match_codes();
         target_->SetText(u"PFYHQQQQQQQQQQQQQQQQQ");  // 21: beyond what is read
         wizard_.ShowMatches();
         // Appends the number of matches as text, so cut holds the code found with 20 characters
         // followed by the count for 21.
         cut.push_back(std::to_string(wizard_.m_matches.size()));
         key(0x1B);
       }});
  // "st小写" is stored in lower case: the upper-cased text does not find it.
  EXPECT_EQ(lower, std::vector<std::string>{"600003"});
  EXPECT_EQ(upper, lower);
  EXPECT_EQ(spelled, std::vector<std::string>{"600000"});
  EXPECT_EQ(cut, (std::vector<std::string>{"600000", "0"}));
  EXPECT_FALSE(IsWindow(wizard_.m_hWnd));
}

TEST_F(Keynav, AnEmptyTextClosesIt) {
  run({[&] {
    target_->SetText(u"");
    wizard_.ShowMatches();
  }});
  EXPECT_FALSE(IsWindow(wizard_.m_hWnd));
  // Closing drops the target, so a wizard that is to be shown again needs SetTargetPlugin first.
  EXPECT_EQ(wizard_.m_target, nullptr);
  EXPECT_TRUE(chosen().empty());
}

TEST_F(Keynav, AClickIntoTheEditKeepsItOpenAClickElsewhereClosesIt) {
  bool openAfterEditClick = false;
  run({[&] {
         // The target is an element drawn in the owner, not a window, so both clicks go to owner_
         // and only their client coordinates tell inside from outside.
         vexo::testing::queue_input(owner_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 100));
         vexo::testing::queue_input(owner_, WM_LBUTTONUP, 0, MAKELPARAM(30, 100));
       },
       [&] {
         openAfterEditClick = IsWindow(wizard_.m_hWnd) && wizard_.m_exitFlag == 0;
         vexo::testing::queue_input(owner_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290, 150));
       }});
  EXPECT_TRUE(openAfterEditClick);
  EXPECT_FALSE(IsWindow(wizard_.m_hWnd));
  EXPECT_EQ(wizard_.m_target, nullptr);
  EXPECT_TRUE(chosen().empty());
}

// The wizard stands above its edit, 110 pixels wider and reaching further left; an edit whose
// bottom is less than the wizard's 267 pixels below the screen's top gets it below instead.
TEST_F(Keynav, StandsAboveItsEditOrBelowItWhenAboveWouldLeaveTheScreen) {
  struct Case {
    int ownerTop;
    bool below;
  };
  // With the owner at 300 the edit's bottom lies at least 267 down and the wizard fits above. With
  // it at 0, the 160-pixel owner cannot reach that far, so the wizard goes below.
  for (const Case c : {Case{300, false}, Case{0, true}}) {
    SCOPED_TRACE(c.ownerTop);
    ASSERT_TRUE(SetWindowPos(owner_, nullptr, 200, c.ownerTop, 300, 160, SWP_NOACTIVATE | SWP_NOSIZE));
    RECT edit{};
    target_->GetRect(&edit);
    POINT corner{edit.left, edit.bottom};
    ClientToScreen(owner_, &corner);
    RECT shown{};
    run({[&] {
      GetWindowRect(wizard_.m_hWnd, &shown);
      key(0x1B);
    }});
    EXPECT_EQ(shown.left, corner.x - 110);
    // The extra 110 pixels are all on the left, so the right edges of wizard and edit line up.
    EXPECT_EQ(shown.right - shown.left, edit.right - edit.left + 110);
    EXPECT_EQ(shown.bottom - shown.top, 236);
    EXPECT_GE(shown.top, 0) << "on the screen";
    // Above, the wizard's bottom ends 267 - 236 = 31 pixels over the edit's bottom; below, its top
    // touches that bottom exactly.
    EXPECT_EQ(shown.top, c.below ? corner.y : corner.y - 267);
    EXPECT_FALSE(IsWindow(wizard_.m_hWnd));
    wizard_.SetTargetPlugin(target_);
  }
}

}  // namespace
