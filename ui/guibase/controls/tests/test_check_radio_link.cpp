// Check box, radio and link: looks by state, toggles by click and space, the radio group rule,
// hosts that delete elements or destroy the window inside a notification, and links that hand
// only web addresses to the shell.
//
// The "checks" window (make_control_skin.py), client = screen coordinates:
//   chk (10,10)-(90,34)   chk_on (100,10)-(180,34) checked   chk_fade (190,10)-(270,34)
//   layout group (10,50): radio1 (10..70), radio2 (80..140) checked, radio3 (150..210) of group 1,
//                         radio_b (220..280) of group 2 checked; rows 50..74
//   layout group2 (10,90): radio4 (10..70) of group 1 checked
//   link_web (10,130)-(90,150) https   link_file (100..180) file:   link_prog (190..270) a program
//   link_empty (10,160)-(90,180) no url
#include <gtest/gtest.h>

#include "platform/shell/shell_execute.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/du_check_box.h"
#include "ui/guibase/controls/du_link.h"
#include "ui/guibase/controls/du_radio.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

using control_test::look;
using guibase_test::Log;

namespace {

// Loads the "checks" window for each test, then drives it with simulated mouse and keys and
// compares three things: the notification log, the elements' own state and probed pixels. Log
// entries read "name code param1 param2". Reading events() also empties the log, so each
// comparison covers only what happened since the previous one; the order of the reads therefore
// matters within a test.
class CheckRadioLink : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"checks");
  }
};

TEST_F(CheckRadioLink, CheckBoxLooksFollowTheState) {
  duCheckBox* chk = control<duCheckBox>(u"chk");
  // `state` and `disable` go in, `look` is what must be painted. They differ only in the disabled
  // rows: the check part of the state picks the look, so over becomes disable and checked becomes
  // checkeddisable.
  struct Case {
    const char* name;
    int state, disable;
    UINT look;
  } cases[] = {
      {"normal", DU_STATE_NORMAL, 0, DU_STATE_NORMAL},
      {"over", DU_STATE_OVER, 0, DU_STATE_OVER},
      {"press", DU_STATE_PRESS, 0, DU_STATE_PRESS},
      {"checked", DU_STATE_CHECKED, 0, DU_STATE_CHECKED},
      {"checkedover", DU_STATE_CHECKEDOVER, 0, DU_STATE_CHECKEDOVER},
      {"checkedpress", DU_STATE_CHECKEDPRESS, 0, DU_STATE_CHECKEDPRESS},
      {"disable", DU_STATE_OVER, 1, DU_STATE_DISABLE},
      {"checkeddisable", DU_STATE_CHECKED, 1, DU_STATE_CHECKEDDISABLE},
  };
  for (const Case& c : cases) {
    // Every case sets both values, so nothing carries over from the row before.
    chk->SetState(c.state);
    Plugin_SetDisable(chk, c.disable);
    Plugin_Redraw(chk, 1);
    settle();
    // The right and bottom edges are exclusive: (10,10) and (89,33) are the first and last pixels
    // of the box (10,10)-(90,34).
    expect_probes(std::string("checkbox_") + c.name + ".png",
                  {{10, 10, look(c.look), c.name}, {89, 33, look(c.look), c.name}});
  }
}

TEST_F(CheckRadioLink, CheckBoxTogglesByClickAndSpace) {
  duCheckBox* chk = control<duCheckBox>(u"chk");
  move(50, 22);
  click(50, 22);
  // The toggle (15) is reported between the press (5) and the release (6), with the new check
  // value as its first parameter.
  EXPECT_EQ(events(), (Log{"chk 3 50 22", "chk 5 50 22", "chk 12 0 0", "chk 15 1 0", "chk 6 50 22"}));
  EXPECT_EQ(chk->GetCheck(), 1);
  EXPECT_EQ(pixel(12, 12), look(DU_STATE_CHECKEDFOCUS)) << "checked, with the focus";
  // Keeps the two clicks apart in time; two quick presses on one spot could count as a double
  // click, and the log expects a plain press.
  clock_.advance(1000);
  click(50, 22);
  EXPECT_EQ(events(), (Log{"chk 5 50 22", "chk 15 0 0", "chk 6 50 22"}));
  EXPECT_EQ(chk->GetCheck(), 0);
  // Two spaces bring the box back to 0, which the last check of this test relies on. The letter
  // adds no entry.
  key(VK_SPACE);
  key(VK_SPACE);
  key(u'A');
  EXPECT_EQ(events(), (Log{"chk 15 1 0", "chk 15 0 0"})) << "space toggles like a click";
  clock_.advance(1000);
  press(50, 22);
  // x = 95 lies in the gap between chk (up to 90) and chk_on (from 100), so the window itself logs
  // the enter and the release.
  move(95, 22);
  release(95, 22);
  EXPECT_EQ(events(), (Log{"chk 5 50 22", "chk 4 0 0", "checks 3 95 22", "checks 6 95 22"}))
      << "press, leave, release outside: nothing";
  EXPECT_EQ(chk->GetCheck(), 0);
}

TEST_F(CheckRadioLink, CheckedAttributeAndSilentSetCheck) {
  duCheckBox* on = control<duCheckBox>(u"chk_on");
  EXPECT_EQ(on->GetCheck(), 1);
  EXPECT_EQ(pixel(102, 12), look(DU_STATE_CHECKED));
  on->SetCheck(0);
  // Lets any pending paint finish first; otherwise the old look below would not prove that
  // SetCheck leaves the repaint to its caller.
  settle();
  EXPECT_EQ(events(), Log{});
  EXPECT_EQ(pixel(102, 12), look(DU_STATE_CHECKED)) << "SetCheck does not repaint";
  Plugin_Redraw(on, 1);
  settle();
  EXPECT_EQ(pixel(102, 12), look(DU_STATE_NORMAL));
}

TEST_F(CheckRadioLink, HostDestroyingTheWindowInCkClickEndsTheToggleCleanly) {
  on_event([this](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    // Runs synchronously, while the box is still inside its toggle. The log must end at this
    // notification: no release (6) follows.
    if (info.code == DUM_CKCLICK) DestroyWindow(hwnd_);
    return std::nullopt;
  });
  move(50, 22);
  click(50, 22);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(events(), (Log{"chk 3 50 22", "chk 5 50 22", "chk 12 0 0", "chk 15 1 0"}));
}

TEST_F(CheckRadioLink, HostDeletingTheBoxInCkClickEndsTheToggleCleanly) {
  // After the deletion this address is only handed to Plugin_IsValid, never dereferenced.
  duPlugin* chk = element(u"chk");
  on_event([](duPlugin* plugin, const duNotifyInfo& info) -> std::optional<LRESULT> {
    if (info.code == DUM_CKCLICK) Plugin_Delete(plugin);
    return std::nullopt;
  });
  move(50, 22);
  click(50, 22);
  // The press gave the box the focus (12), so this checks that a key sent after the deletion no
  // longer reaches it.
  key(VK_SPACE);
  EXPECT_EQ(Plugin_IsValid(chk), 0);
  EXPECT_EQ(events(), (Log{"chk 3 50 22", "chk 5 50 22", "chk 12 0 0", "chk 15 1 0"}));
}

TEST_F(CheckRadioLink, RadioClickUnchecksItsGroupOnly) {
  move(180, 62);
  click(180, 62);
  // The old radio is told first (radio2, 0), then the clicked one (radio3, 1), both before the
  // release.
  EXPECT_EQ(events(), (Log{"radio3 3 180 62", "radio3 5 180 62", "radio3 12 0 0", "radio2 27 0 0", "radio3 27 1 0",
                           "radio3 6 180 62"}));
  struct Case {
    const char16_t* name;
    // A group is the same number under the same parent: radio_b shares only the parent and radio4
    // only the number, so both stay checked.
    int checked;
  } cases[] = {{u"radio1", 0}, {u"radio2", 0}, {u"radio3", 1}, {u"radio_b", 1}, {u"radio4", 1}};
  for (const Case& c : cases) EXPECT_EQ(control<duRadio>(c.name)->IsChecked(), c.checked);
  expect_probes("radio_after_click.png", {{82, 52, look(DU_STATE_NORMAL), "radio2 unchecked"},
                                          {152, 52, look(DU_STATE_CHECKEDFOCUS), "radio3 checked, focused"},
                                          {222, 52, look(DU_STATE_CHECKED), "other group"},
                                          {12, 92, look(DU_STATE_CHECKED), "other parent"}});
  clock_.advance(1000);
  click(180, 62);
  key(VK_SPACE);
  EXPECT_EQ(events(), (Log{"radio3 5 180 62", "radio3 6 180 62"})) << "a checked radio and the space key: nothing";
  EXPECT_EQ(pixel(152, 52), look(DU_STATE_CHECKEDPRESS)) << "the pressed look stays until the pointer leaves";
  move(250, 100);
  EXPECT_EQ(pixel(152, 52), look(DU_STATE_CHECKEDFOCUS));
}

TEST_F(CheckRadioLink, RadioSetCheckZeroClearsTheGroupTellingTheCheckedOnes) {
  // radio1 is not checked itself; the call still clears radio2, the only one notified.
  control<duRadio>(u"radio1")->SetCheck(0);
  EXPECT_EQ(events(), (Log{"radio2 27 0 0"}));
  for (const char16_t* name : {u"radio1", u"radio2", u"radio3"}) EXPECT_EQ(control<duRadio>(name)->IsChecked(), 0);
  // Unlike a click, SetCheck(1) sends no notification for the radio it checks.
  control<duRadio>(u"radio1")->SetCheck(1);
  EXPECT_EQ(events(), Log{}) << "nobody was checked";
  EXPECT_EQ(control<duRadio>(u"radio1")->IsChecked(), 1);
}

TEST_F(CheckRadioLink, HostDeletingTheGroupInRadioClickStopsTheWalk) {
  duPlugin* group = element(u"group");
  duPlugin* radio3 = element(u"radio3");
  on_event([group](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    // param1 == 0 picks the uncheck of radio2, so the parent goes, with radio3 in it, before
    // radio3 is checked. Neither its 27 nor its release may follow.
    if (info.code == DUM_RADIOCLICK && info.param1 == 0) Plugin_Delete(group);
    return std::nullopt;
  });
  move(180, 62);
  click(180, 62);
  EXPECT_EQ(events(), (Log{"radio3 3 180 62", "radio3 5 180 62", "radio3 12 0 0", "radio2 27 0 0"}));
  EXPECT_EQ(Plugin_IsValid(radio3), 0);
  EXPECT_EQ(control<duRadio>(u"radio4")->IsChecked(), 1);
}

TEST_F(CheckRadioLink, LinksOpenOnlyWebAddressesAndReportEveryClick) {
  // The record of shell opens is shared, so it is emptied here and after each link to make every
  // count that link's own.
  vexo::testing::clear_shell_opens();
  struct Case {
    const char16_t* name;
    std::string log;
    size_t opens;
  } cases[] = {{u"link_web", "link_web 33 0 0", 1},
               {u"link_file", "link_file 33 0 0", 0},
               {u"link_prog", "link_prog 33 0 0", 0},
               {u"link_empty", "link_empty 33 0 0", 0}};
  for (const Case& c : cases) {
    advance(1000);
    click_on(element(c.name));
    const std::vector<std::string> log = events();
    // Counts only the click entry, since the log also holds the pointer and focus events of the
    // same click.
    EXPECT_EQ(std::count(log.begin(), log.end(), c.log), 1) << c.log;
    EXPECT_EQ(vexo::testing::shell_opens().size(), c.opens) << c.log;
    vexo::testing::clear_shell_opens();
  }
  duLink* file = control<duLink>(u"link_file");
  // Follows the ShellExecute convention: a result above 32 means success, anything up to 32 a
  // failure.
  EXPECT_LE(reinterpret_cast<INT_PTR>(file->OpenUrl()), 32);
  // The scheme is matched without regard to case, and the address is passed on unchanged.
  file->SetUrl(u"HTTPS://example.com/a");
  EXPECT_GT(reinterpret_cast<INT_PTR>(file->OpenUrl()), 32);
  ASSERT_EQ(vexo::testing::shell_opens().size(), 1u);
  EXPECT_EQ(vexo::testing::shell_opens()[0].url, u"HTTPS://example.com/a");
  file->SetUrl(nullptr);
  EXPECT_EQ(std::u16string(file->GetUrl()), u"HTTPS://example.com/a") << "null changes nothing";
  // 20 + 1100 = 1120 characters, of which SetUrl keeps the first 1023; the last 97 are dropped.
  const std::u16string long_url = u"https://example.com/" + std::u16string(1100, u'a');
  file->SetUrl(long_url.c_str());
  EXPECT_EQ(std::u16string(file->GetUrl()), long_url.substr(0, 1023));
}

TEST_F(CheckRadioLink, LinkLooksFollowThePointer) {
  move(50, 140);
  EXPECT_EQ(pixel(12, 132), look(DU_STATE_OVER));
  press(50, 140);
  EXPECT_EQ(pixel(12, 132), look(DU_STATE_PRESS));
  // The button is still down here; leaving alone ends the pressed look. y = 190 is below
  // link_empty, which ends at 180, so no other link is entered.
  move(50, 190);
  EXPECT_EQ(pixel(12, 132), look(DU_STATE_FOCUS)) << "normal again, with the focus the press gave";
}

}  // namespace
