// The row list and its panel nodes: rows stacked under a fitted bar, presses and releases inside
// and outside with the event log, the right button and double click, keys that wheel the bar
// (rows shorter than the bar's step, a step of 0), a host deleting the selected row in its
// handler, and the panel-node levels.
//
// The "listexes" window (make_control_skin.py), client = screen coordinates:
//   lbx (10,10) 150 x 100, rows r0..r4 of 30, 30, 10, 30, 30; bar lbxbar (step 20)
//   lbx_short (170,10) 100 x 50, rows s0..s19 of 10; bar shortbar (step 20)
//   lbx_panel (10,130) 150 x 160: n1 (level 1), a0, a1, n2 (level 2), b0, n3 (level 1), c0, each 20
#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "ui/guibase/controls/du_im_panel_node.h"
#include "ui/guibase/controls/du_list_box_ex.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using guibase_test::Log;

namespace {

class ListBoxEx : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"listexes");
    lbx_ = control<duListBoxEx>(u"lbx");
    events();
  }
  // The events of the row lists and panel nodes since the last call.
  Log list_events() {
    Log out;
    for (const std::string& e : events()) {
      const int code = std::stoi(e.substr(e.find(' ') + 1));
      if ((code >= DUM_LBEXSELCHANGED && code <= DUM_LBEXCONTENTMENU) || code == DUM_LBEXKEYSELCHANGED ||
          code == DUM_IMPEXPAND) {
        out.push_back(e);
      }
    }
    return out;
  }
  int top_of(const char16_t* name) {
    RECT r;
    Plugin_GetRect(element(name), &r);
    return r.top;
  }
  duListBoxEx* lbx_ = nullptr;
};

TEST_F(ListBoxEx, RowsStackUnderAFittedBar) {
  std::vector<int> tops;
  for (const char16_t* name : {u"r0", u"r1", u"r2", u"r3", u"r4"}) tops.push_back(top_of(name));
  EXPECT_EQ(tops, (std::vector<int>{10, 40, 70, 80, 110}));
  auto* bar = control<duScroll>(u"lbxbar");
  EXPECT_EQ(bar->IsVisible(), 1);
  EXPECT_EQ(bar->GetMaxPos(), 130);
  EXPECT_EQ(bar->GetPage(), 100);
  RECT row;
  Plugin_GetRect(element(u"r0"), &row);
  EXPECT_EQ(row.right - row.left, 150 - 12) << "narrower by the shown bar";
  Plugin_SetVisible(element(u"r1"), 0);
  EXPECT_EQ(top_of(u"r2"), 40) << "a hidden row leaves no gap";
  EXPECT_EQ(bar->IsVisible(), 0) << "100 of rows fit";
}

TEST_F(ListBoxEx, PressAndReleaseInsideAndOutside) {
  move(50, 20);
  press(50, 20);
  release(50, 20);
  EXPECT_EQ(list_events(), Log{"lbx 22 null r0"});
  EXPECT_EQ(lbx_->GetSelectedItem(), element(u"r0"));
  advance(600);  // no double click
  list_events();
  press(50, 20);
  release(50, 20);
  EXPECT_EQ(list_events(), Log{"lbx 22 r0 r0"}) << "inside: sent even for the selected row";
  advance(600);
  move(50, 50);
  list_events();
  press(50, 50);
  move(250, 250);
  release(250, 250);
  EXPECT_EQ(list_events(), Log{}) << "released outside: selected without the event";
  EXPECT_EQ(lbx_->GetSelectedItem(), element(u"r1"));
  move(50, 20);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightDown, 50, 20);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightUp, 50, 20);
  settle();
  click(50, 20);
  click(50, 20);
  const Log log = list_events();
  EXPECT_EQ(log.front(), "lbx 25 r0 0");
  EXPECT_NE(std::find(log.begin(), log.end(), "lbx 23 r0 0"), log.end());
}

TEST_F(ListBoxEx, KeysWheelRowsShorterThanTheStepIntoView) {
  auto* list = control<duListBoxEx>(u"lbx_short");
  auto* bar = control<duScroll>(u"shortbar");
  move(200, 55);  // s4, the last row in view (50..60 of the list)
  click(200, 55);
  list_events();
  key(VK_DOWN);
  EXPECT_EQ(list->GetSelectedItem(), element(u"s5"));
  EXPECT_EQ(bar->GetPos(), 20) << "a 10-pixel row still turns one notch of 20";
  EXPECT_EQ(list_events(), Log{"lbx_short 55 s4 s5"});
  key(VK_UP);
  key(VK_UP);
  key(VK_UP);
  EXPECT_EQ(list->GetSelectedItem(), element(u"s2"));
  EXPECT_EQ(bar->GetPos(), 20) << "s2 still in view";
  key(VK_UP);
  EXPECT_EQ(bar->GetPos(), 0) << "s1 10 above the top: one notch back";
  bar->SetStep(0);
  for (int i = 0; i < 8; ++i) key(VK_DOWN);
  EXPECT_EQ(list->GetSelectedItem(), element(u"s9")) << "step 0: no division by zero, the selection moves";
  list->SetSelectedItem(element(u"s19"));
  key(VK_DOWN);
  EXPECT_EQ(list->GetSelectedItem(), element(u"s19")) << "the bar after the last row is no row";
}

TEST_F(ListBoxEx, AHostDeletingTheSelectedRowInItsHandler) {
  move(50, 20);
  click(50, 20);
  on_event([this](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    if (info.code == DUM_LBEXKEYSELCHANGED || info.code == DUM_LBEXSELCHANGED) {
      Plugin_Delete(reinterpret_cast<duPlugin*>(info.param2));
    }
    return std::nullopt;
  });
  key(VK_DOWN);
  EXPECT_EQ(lbx_->GetSelectedItem(), nullptr);
  move(50, 45);
  click(50, 45);
  EXPECT_EQ(lbx_->GetSelectedItem(), nullptr);
  EXPECT_EQ(lbx_->GetPressedItem(), nullptr);
}

TEST_F(ListBoxEx, PanelNodesHideUpToTheNextNodeOfTheirLevel) {
  auto* n1 = control<duIMPanelNode>(u"n1");
  EXPECT_EQ(n1->GetLevel(), 1);
  move(50, 140);
  click(50, 140);
  for (const char16_t* name : {u"a0", u"a1", u"n2", u"b0"}) EXPECT_EQ(element(name)->IsVisible(), 0);
  for (const char16_t* name : {u"n3", u"c0"}) EXPECT_EQ(element(name)->IsVisible(), 1);
  EXPECT_EQ(top_of(u"n3"), 150) << "laid out again under n1";
  EXPECT_EQ(n1->GetState(), static_cast<int>(DU_STATE_CHECKEDFOCUS)) << "checked (collapsed), and focused";
  EXPECT_EQ(list_events(), (Log{"lbx_panel 22 null n1", "n1 17 0 0"}));
  advance(600);
  list_events();
  click(50, 140);
  EXPECT_EQ(element(u"b0")->IsVisible(), 1);
  EXPECT_EQ(top_of(u"n3"), 230);
  EXPECT_EQ(list_events(), (Log{"lbx_panel 22 n1 n1", "n1 17 1 0"}));
}

}  // namespace
