// Tab buttons: the selected look and pages at start, the host asked before a selection and told
// of the tab that lost it, refusals, Select, and hosts that delete tabs in their handler.
//
// The "tabs" window (make_control_skin.py), client = screen coordinates:
//   layout strip (0,0)-(300,30): A (0..60) selected with pageA, B (70..130) pageB, C (140..200) pageC,
//                                a plain layout (205..215), D (220..280) whose page does not exist
//   pageA, pageB, pageC: (0,40)-(300,200) in red, green and blue
#include <gtest/gtest.h>

#include "ui/guibase/controls/du_tab_button.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using control_test::look;
using control_test::rgb;
using guibase_test::Log;

namespace {

// Fixture for the "tabs" window that SetUp attaches anew for each test. The tests drive it with
// move() and click(), then compare the log from events(), the state of tabs and pages, and single
// pixels. A log entry is the sender's name, the notification code and its two parameters. Code 30
// is DUM_TBBSELECTED: first parameter 1 asks about the tab to be selected, 0 tells the tab that
// lost the selection.
class TabButton : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"tabs");
  }
  // Which pages are visible, as "ABC" letters.
  std::string visible_pages() {
    // The letter is name[4], the one after "page". D has no page, so with D selected the result is
    // empty.
    std::string out;
    for (const char16_t* name : {u"pageA", u"pageB", u"pageC"}) {
      if (Plugin_IsVisible(element(name)) != 0) out += static_cast<char>(name[4]);
    }
    return out;
  }
  std::string selected_tabs() {
    std::string out;
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
      // The cast yields null for a name that finds no tab button, so this also works after a
      // handler has deleted tabs.
      auto* tab = dynamic_cast<duTabButton*>(GetPluginByName(hwnd_, name));
      if (tab != nullptr && tab->IsSelected() != 0) out += static_cast<char>(name[0]);
    }
    return out;
  }
};

TEST_F(TabButton, StartsWithTheSelectedTabCheckedAndOnlyItsPageShown) {
  EXPECT_EQ(visible_pages(), "A");
  EXPECT_EQ(selected_tabs(), "A");
  // The probes sit 2 pixels inside each tab's left edge (A at 0, B at 70, D at 220); the last one
  // lies within the area all three pages share.
  expect_probes("tabs_start.png", {{2, 2, look(DU_STATE_CHECKED), "A selected"},
                                   {72, 2, look(DU_STATE_NORMAL), "B"},
                                   {222, 2, look(DU_STATE_NORMAL), "D without page"},
                                   {150, 100, rgb(220, 0, 0), "page A"}});
  // Hover and selection combine: A looks checked and hovered under the pointer and falls back to
  // plain checked when the pointer goes to B, which only gets the hover look.
  move(30, 15);
  EXPECT_EQ(pixel(2, 2), look(DU_STATE_CHECKEDOVER));
  move(100, 15);
  EXPECT_EQ(pixel(2, 2), look(DU_STATE_CHECKED));
  EXPECT_EQ(pixel(72, 2), look(DU_STATE_OVER));
}

TEST_F(TabButton, ClickAsksTheHostThenTheSelectedTabGivesUp) {
  move(170, 15);
  click(170, 15);
  // The order matters to hosts: C is asked first, A is told of its loss next, then pageA hides (2
  // 0) and pageC shows (2 1), all before the button-up entry.
  EXPECT_EQ(events(), (Log{"C 3 170 15", "C 5 170 15", "C 12 0 0", "C 30 1 0", "A 30 0 0", "pageA 2 0 0",
                           "pageC 2 1 0", "C 6 170 15"}));
  EXPECT_EQ(visible_pages(), "C");
  EXPECT_EQ(selected_tabs(), "C");
  EXPECT_EQ(element(u"C")->GetState(), static_cast<int>(DU_STATE_CHECKEDOVER));
  expect_probes("tabs_c.png", {{142, 2, look(DU_STATE_CHECKEDOVER), "C hovered and selected"},
                               {2, 2, look(DU_STATE_NORMAL), "A"},
                               {150, 100, rgb(0, 0, 220), "page C"}});
  // Sets the clicks apart in time, so that the second is not taken as the second half of a double
  // click.
  clock_.advance(1000);
  click(170, 15);
  EXPECT_EQ(events(), (Log{"C 5 170 15", "C 6 170 15"})) << "the selected tab sends nothing";
}

TEST_F(TabButton, ARefusingHostChangesNothing) {
  // A nonzero answer to the question refuses the selection.
  answer(DUM_TBBSELECTED, 1);
  move(100, 15);
  click(100, 15);
  // The log stops after the question: no "A 30 0 0" and no page entries.
  EXPECT_EQ(events(), (Log{"B 3 100 15", "B 5 100 15", "B 12 0 0", "B 30 1 0", "B 6 100 15"}));
  EXPECT_EQ(visible_pages(), "A");
  EXPECT_EQ(selected_tabs(), "A");
  EXPECT_EQ(element(u"B")->GetState(), static_cast<int>(DU_STATE_OVER)) << "back to the hover look";
}

TEST_F(TabButton, AHostDeletingTheSelectedTabInItsHandlerStillSelectsTheClickedOne) {
  duPlugin* a = element(u"A");
  on_event([](duPlugin* plugin, const duNotifyInfo& info) -> std::optional<LRESULT> {
    // Parameter 0 limits the delete to the tab losing the selection; the question to C passes
    // through.
    if (info.code == DUM_TBBSELECTED && info.param1 == 0) Plugin_Delete(plugin);
    return std::nullopt;
  });
  // Must exist before the click, as it collects the debug output written during it.
  skin_test::DebugLines debug;
  move(170, 15);
  click(170, 15);
  // Compared with an ordinary switch, "pageA 2 0 0" is missing: with A gone, its page gets no
  // hide.
  EXPECT_EQ(events(), (Log{"C 3 170 15", "C 5 170 15", "C 12 0 0", "C 30 1 0", "A 30 0 0", "pageC 2 1 0",
                           "C 6 170 15"}));
  EXPECT_EQ(Plugin_IsValid(a), 0);
  EXPECT_NE(debug.text().find("error: delete tabbutton in DUM_TBBSELECTED notify\n"), std::string::npos)
      << debug.text();
  EXPECT_EQ(selected_tabs(), "C");
  EXPECT_NE(Plugin_IsVisible(element(u"pageC")), 0);
}

TEST_F(TabButton, AHostDeletingSiblingsOrTheClickedTabRunsClean) {
  on_event([this](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    // The question comes before the other tabs are visited, so B and D vanish between the question
    // and that walk.
    if (info.code == DUM_TBBSELECTED && info.param1 == 1) {
      Plugin_Delete(GetPluginByName(hwnd_, u"B"));
      Plugin_Delete(GetPluginByName(hwnd_, u"D"));
    }
    return std::nullopt;
  });
  move(170, 15);
  click(170, 15);
  EXPECT_EQ(selected_tabs(), "C");
  EXPECT_EQ(visible_pages(), "C");
  duPlugin* a = element(u"A");
  on_event([a](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    // The notice goes to C, the tab losing the selection, but the handler deletes A, the tab being
    // clicked.
    if (info.code == DUM_TBBSELECTED && info.param1 == 0) Plugin_Delete(a);
    return std::nullopt;
  });
  clock_.advance(1000);
  move(30, 15);
  click(30, 15);
  EXPECT_EQ(Plugin_IsValid(a), 0);
  EXPECT_EQ(selected_tabs(), "C") << "the clicked tab is gone: the walk stops, C keeps the selection";
  EXPECT_EQ(visible_pages(), "C");
}

TEST_F(TabButton, SelectSwitchesWithoutAskingOrRepainting) {
  auto* b = control<duTabButton>(u"B");
  EXPECT_EQ(b->Select(0), 1);
  // No code 30 entries: Select does not consult the host, it only swaps the pages.
  EXPECT_EQ(events(), (Log{"pageA 2 0 0", "pageB 2 1 0"}));
  EXPECT_EQ(selected_tabs(), "B");
  EXPECT_EQ(visible_pages(), "B");
  // Select gives the state CHECKEDOVER although the pointer was never moved onto B.
  EXPECT_EQ(b->GetState(), static_cast<int>(DU_STATE_CHECKEDOVER));
  EXPECT_EQ(pixel(72, 2), look(DU_STATE_NORMAL)) << "nothing repainted";
  repaint();
  EXPECT_EQ(pixel(72, 2), look(DU_STATE_CHECKEDOVER));
  auto* d = control<duTabButton>(u"D");
  EXPECT_EQ(d->Select(0), 1) << "a tab without page still selects";
  EXPECT_EQ(selected_tabs(), "D");
  // pageB is hidden as B loses the selection, and D has nothing to show instead.
  EXPECT_EQ(visible_pages(), "");
}

}  // namespace
