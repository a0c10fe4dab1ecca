// The list box: insertion and deletion indices, hover and selection by mouse and keys with the
// event log (a press on no row selects nothing), disabled rows, the hover fade on the virtual
// clock, the scroll bar fitted to the rows, and the rows' looks as probe pixels.
//
// The "lists" window (make_control_skin.py), client = screen coordinates:
//   lb (10,10) 120 x 100, rows 20 high in the "looks" colours, icon (2,6) 8 x 8, bar lbbar 12 wide
//   lb_fade (150,10) 120 x 100, rows white with a green over-look that fades in
//   lb_zero (150,120) itemheight 0, bar zbar
#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "ui/guibase/controls/du_list_box.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using guibase_test::Log;

namespace {

class ListBox : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"lists");
    lb_ = control<duListBox>(u"lb");
    events();
  }
  void fill(duListBox* list, int n) {
    for (int i = 0; i < n; ++i) list->InsertItem(-1, (u"row" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10))).c_str(), nullptr);
  }
  // The list events (18 to 21) since the last call.
  Log list_events() {
    Log out;
    for (const std::string& e : events()) {
      const int code = std::stoi(e.substr(e.find(' ') + 1));
      if (code >= DUM_LBSELCHANGED && code <= DUM_LBLBUTTONDBCLICK) out.push_back(e);
    }
    return out;
  }
  duListBox* lb_ = nullptr;
};

TEST_F(ListBox, InsertAndDeleteIndices) {
  struct Case {
    int index;
    int result;
    int count;
    const char* why;
  } cases[] = {
      {-1, 1, 1, "append"}, {1, 1, 2, "at the count appends"}, {3, 0, 2, "count + 1 refused"},
      {-2, 0, 2, "-2 refused"}, {0, 1, 3, "at the front"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lb_->InsertItem(c.index, u"x", nullptr), c.result) << c.why;
    EXPECT_EQ(lb_->GetCount(), c.count) << c.why;
  }
  EXPECT_EQ(lb_->SetCurSel(1), lb_->SetCurSel(1));
  EXPECT_EQ(lb_->SetCurSel(-1), nullptr);
  EXPECT_EQ(lb_->GetCurSel(), 1) << "-1 keeps the selection";
  EXPECT_EQ(lb_->DeleteItem(0), 1);
  EXPECT_EQ(lb_->GetCurSel(), 0) << "the selected row moved up";
  EXPECT_EQ(lb_->DeleteItem(0), 1);
  EXPECT_EQ(lb_->GetCurSel(), -1) << "deleting the selected row";
  EXPECT_EQ(lb_->DeleteItem(5), 0);
  EXPECT_EQ(lb_->GetItemText(9), nullptr);
  EXPECT_EQ(lb_->GetItemIconX(9), 2) << "out of range: the list's attribute";
  EXPECT_EQ(lb_->GetItemIconY(0), 6);
  EXPECT_EQ(lb_->IsItemDisable(9), 0);
}

TEST_F(ListBox, MouseSelectionAndTheEmptySpaceBelowTheRows) {
  fill(lb_, 3);  // rows at y 10..30, 30..50, 50..70
  move(40, 55);
  click(40, 55);
  EXPECT_EQ(list_events(), Log{"lb 18 -1 2"});
  move(40, 35);
  move(40, 90);  // below the rows: row 1 stays hovered
  EXPECT_EQ(lb_->HoverIndex(), 1);
  click(40, 90);
  EXPECT_EQ(list_events(), Log{"lb 18 2 -1"}) << "a press on no row acts as with nothing hovered";
  EXPECT_EQ(lb_->GetCurSel(), -1);
  click(40, 90);
  EXPECT_EQ(list_events(), Log{}) << "nothing to change";
  move(40, 15);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightDown, 40, 15);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightUp, 40, 15);
  settle();
  advance(600);
  click(40, 15);
  click(40, 15);
  EXPECT_EQ(list_events(), (Log{"lb 20 0 0", "lb 19 0 0", "lb 18 -1 0", "lb 21 0 0"}))
      << "right press, the hover message of the resting pointer, the press, the double click";
}

TEST_F(ListBox, DisabledRowsAreNeverHovered) {
  fill(lb_, 3);
  move(40, 35);
  EXPECT_EQ(lb_->HoverIndex(), 1);
  lb_->SetItemDisable(1, 1);
  EXPECT_EQ(lb_->HoverIndex(), -1) << "disabling the hover row clears the hover";
  move(40, 15);
  move(40, 35);
  EXPECT_EQ(lb_->HoverIndex(), -1);
  click(40, 35);
  EXPECT_EQ(lb_->GetCurSel(), -1);
}

TEST_F(ListBox, KeysMoveTheSelectionAndScrollItToTheTop) {
  fill(lb_, 10);  // 200 of content in 100: the bar shows
  auto* bar = control<duScroll>(u"lbbar");
  EXPECT_EQ(bar->IsVisible(), 1);
  EXPECT_EQ(bar->GetMaxPos(), 200);
  EXPECT_EQ(bar->GetPage(), 100);
  Plugin_SetFocus(lb_, 1);
  settle();
  key(VK_UP);
  EXPECT_EQ(lb_->GetCurSel(), 0) << "Up with no selection picks row 0";
  lb_->SetCurSel(8);
  key(VK_DOWN);
  key(VK_DOWN);
  EXPECT_EQ(lb_->GetCurSel(), 9);
  EXPECT_EQ(lb_->scroll_offset(), 100) << "scrolled as far as the range allows";
  key(VK_UP);
  EXPECT_EQ(lb_->scroll_offset(), 100);
  lb_->SetCurSel(2);
  key(VK_UP);
  EXPECT_EQ(lb_->scroll_offset(), 20) << "row 1 at the top";
  EXPECT_EQ(list_events(), Log{}) << "keys do not notify";
  lb_->DeleteAllItems();
  EXPECT_EQ(bar->IsVisible(), 0);
  key(VK_DOWN);
  EXPECT_EQ(lb_->GetCurSel(), -1);

  auto* zero = control<duListBox>(u"lb_zero");
  fill(zero, 5);
  EXPECT_EQ(control<duScroll>(u"zbar")->IsVisible(), 0) << "rows of height 0 never need the bar";
  move(200, 125);
  EXPECT_EQ(zero->HoverIndex(), -1);
}

TEST_F(ListBox, HoverFadesInByTenEveryThirtyMs) {
  auto* fade = control<duListBox>(u"lb_fade");
  fill(fade, 2);
  move(200, 15);
  EXPECT_EQ(fade->fade_alpha(), 0);
  std::vector<int> alphas;
  for (int i = 0; i < 27; ++i) {
    advance(30);
    alphas.push_back(fade->fade_alpha());
  }
  std::vector<int> expected;
  for (int i = 1; i <= 27; ++i) expected.push_back(std::min(10 * i, 255));
  EXPECT_EQ(alphas, expected);
  // The green over-look at full alpha over the white row.
  expect_probes("listbox_faded.png", {{262, 15, control_test::rgb(0, 200, 0), "faded in"}});
}

TEST_F(ListBox, RowLooks) {
  using control_test::look;
  fill(lb_, 4);
  lb_->SetItemIcon(0, u"icon");
  lb_->SetItemDisable(3, 1);
  lb_->SetCurSel(1);
  move(100, 55);
  repaint();
  expect_probes("listbox_rows.png", {{100, 12, look(DU_STATE_NORMAL), "row 0 normal"},
                                     {16, 20, control_test::kIcon, "row 0 icon at (2,6) 8 x 8"},
                                     {100, 32, look(DU_STATE_PRESS), "row 1 selected"},
                                     {100, 52, look(DU_STATE_OVER), "row 2 hovered"},
                                     {100, 72, look(DU_STATE_DISABLE), "row 3 disabled"},
                                     {100, 95, control_test::kWhite, "no row"}});
}

}  // namespace
