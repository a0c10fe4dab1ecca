// The list control: row cloning and names, the top row and its offset under insertion,
// deletion and scrolling (tables and a random session against a model recomputed from scratch,
// with mixed row heights), the keys, presses and double clicks with their notifications, hosts
// that delete the pressed row or the list in their handlers, and the window's walks, which must
// not visit the rows outside the view.
//
// The "listctrls" window (make_control_skin.py): list (0,24)-(260,224), bars lvs (12 wide, on the
// right) and lhs (12 high, at the bottom) in front of the rows; header hdr above it; row
// templates "row" (20 high, cells c0 and c1) and "tallrow" (35 high, cell t0).
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "platform/text/text.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "ui/guibase/controls/du_header_ctrl.h"
#include "ui/guibase/controls/du_list_ctrl.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_zorder_list.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using guibase_test::Log;

namespace {

constexpr int kListTop = 24;
constexpr int kListHeight = 200;

class ListCtrl : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"listctrls");
    list_ = control<duListCtrl>(u"list");
    vbar_ = control<duScroll>(u"lvs");
    hbar_ = control<duScroll>(u"lhs");
  }
  void add_rows(int n, const char16_t* tpl = u"row") {
    for (int i = 0; i < n; ++i) ASSERT_NE(list_->InsertRow(-1, tpl), nullptr);
  }
  // Scrolls as the bar does: its position, then the code to the list.
  void scroll_to(int pos) {
    vbar_->SetPos(pos);
    list_->OnVScroll(DUSB_THUMBTRACK, pos);
  }
  int offset() {
    POINT p{0, 0};
    list_->GetScrollOffset(&p);
    return p.y;
  }
  int row_top(int index) {
    RECT r;
    list_->GetRow(index)->GetRect(&r);
    return r.top;
  }
  // The list's own events (the engine's mouse events of the cells are left out).
  Log list_events() {
    Log out;
    for (const std::string& e : events()) {
      if (e.rfind("list 53 ", 0) == 0 || e.rfind("list 54 ", 0) == 0) out.push_back(e);
    }
    return out;
  }
  // A click apart in time from the last one (no double click).
  void tap(int x, int y) {
    click(x, y);
    advance(1000);
  }
  void double_click(int x, int y) { SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y)); }
  // Row index -> its name.
  std::string name_of(int index) { return vexo::u16_to_utf8(list_->GetRow(index)->GetName()).value(); }

  // The rows the list must show for its offset, from scratch: the first row whose bottom lies
  // below the offset, then the rows that start inside the view, at their content top minus the
  // offset; every other row hidden.
  void expect_matches_model(const std::string& when) {
    const int n = list_->GetRowCount();
    std::vector<int> heights(n);
    for (int i = 0; i < n; ++i) heights[i] = list_->GetRow(i)->GetHeight();
    ASSERT_EQ(list_->GetContentHeight(), std::accumulate(heights.begin(), heights.end(), 0)) << when;
    const int v = offset();
    int top = 0;
    int at = 0;
    while (top < n - 1 && at + heights[top] <= v) at += heights[top++];
    std::vector<bool> shown(n, false);
    for (int k = top, y = at - v; k < n && y < kListHeight; y += heights[k++]) {
      shown[k] = true;
      ASSERT_EQ(row_top(k), kListTop + y) << when << ": row " << k;
    }
    if (n > 0) {
      ASSERT_EQ(list_->top_index(), top) << when;
      ASSERT_EQ(list_->top_offset(), at) << when;
    }
    for (int k = 0; k < n; ++k) ASSERT_EQ(list_->GetRow(k)->IsVisible() != 0, shown[k]) << when << ": row " << k;
  }

  duListCtrl* list_ = nullptr;
  duScroll* vbar_ = nullptr;
  duScroll* hbar_ = nullptr;
};

TEST_F(ListCtrl, RowsAreClonedFromTemplates) {
  duPlugin* first = list_->InsertRow(-1, u"row");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(list_->GetContentHeight(), 20);
  EXPECT_EQ(row_top(0), kListTop);
  EXPECT_NE(first->IsVisible(), 0);
  EXPECT_EQ(first->GetParent(), list_);
  EXPECT_EQ(element(u"row0"), first);
  EXPECT_EQ(element(u"c10"), first->GetFirstChild()->GetNextSibling()) << "descendants take the suffix";
  struct Refused {
    int index;
    const char16_t* tpl;
    const char* why;
  } refused[] = {{-1, u"nosuch", "no such template"}, {-1, nullptr, "no name"}, {2, u"row", "past the end"},
                 {-2, u"row", "below -1"}};
  for (const Refused& r : refused) {
    EXPECT_EQ(list_->InsertRow(r.index, r.tpl), nullptr) << r.why;
    EXPECT_EQ(list_->clone_counter(), 1) << r.why << ": the counter is unchanged";
  }
  duPlugin* tall = list_->InsertRow(0, u"tallrow");
  EXPECT_EQ(tall, element(u"tallrow1"));
  EXPECT_EQ(list_->GetContentHeight(), 55);
  EXPECT_EQ(row_top(1), kListTop + 35);
  EXPECT_EQ(list_->SwapRows(1, 1), 0);
  EXPECT_EQ(list_->SwapRows(0, 2), 0);
  EXPECT_EQ(list_->SwapRows(0, 1), 1);
  EXPECT_EQ(list_->GetRow(0), first);
  EXPECT_EQ(list_->GetRow(2), nullptr);
  EXPECT_EQ(list_->GetLastVisibleRow(2), -1);
}

TEST_F(ListCtrl, TopRowUnderScrollsAndInsertions) {
  add_rows(30);
  scroll_to(7);
  EXPECT_EQ(list_->top_index(), 0) << "shorter than the top row";
  EXPECT_EQ(row_top(0), kListTop - 7);
  EXPECT_EQ(row_top(1), kListTop + 13);
  scroll_to(100);
  EXPECT_EQ(list_->top_index(), 5);
  EXPECT_EQ(row_top(5), kListTop);
  EXPECT_EQ(list_->GetRow(4)->IsVisible(), 0);
  const std::string above = name_of(4);
  ASSERT_NE(list_->InsertRow(2, u"row"), nullptr);
  EXPECT_EQ(list_->top_index(), 5) << "equal heights: the index stays";
  EXPECT_EQ(list_->top_offset(), 100);
  EXPECT_EQ(vexo::u16_to_utf8(list_->GetTopRow()->GetName()).value(), above) << "the row just above the old top";
  list_->ScrollRows(-500);
  EXPECT_EQ(list_->top_index(), 0) << "past row 0";
  EXPECT_EQ(list_->top_offset(), 0);
  EXPECT_EQ(row_top(0), kListTop);
  scroll_to(240);
  list_->ResetScroll();
  EXPECT_EQ(offset(), 0);
  EXPECT_EQ(vbar_->GetPos(), 0);
  expect_matches_model("after the reset");
  EXPECT_EQ(list_->GetLastVisibleRow(0), 9);
  EXPECT_EQ(list_->GetLastVisibleRow(25), 30);
}

TEST_F(ListCtrl, RandomSessionsMatchTheModel) {
  std::mt19937 random(20261217);
  for (int step = 0; step < 400; ++step) {
    const int n = list_->GetRowCount();
    const int op = static_cast<int>(random() % 10);
    std::string what;
    if (op < 4 || n < 3) {
      const int index = n == 0 ? -1 : static_cast<int>(random() % (n + 1));
      ASSERT_NE(list_->InsertRow(index, random() % 3 == 0 ? u"tallrow" : u"row"), nullptr);
      what = "insert at " + std::to_string(index);
    } else if (op < 6) {
      const int index = static_cast<int>(random() % n);
      ASSERT_EQ(list_->DeleteRow(index), 1);
      what = "delete " + std::to_string(index);
    } else if (op < 9) {
      const int end = std::max(vbar_->GetMaxPos() - vbar_->GetPage(), 0);
      const int pos = static_cast<int>(random() % (end + 1));
      scroll_to(pos);
      what = "scroll to " + std::to_string(pos);
    } else {
      list_->ResetScroll();
      what = "reset";
    }
    expect_matches_model("step " + std::to_string(step) + ", " + what);
    if (HasFatalFailure()) return;
  }
}

TEST_F(ListCtrl, WalksOfTheWindowSkipRowsOutOfView) {
  duZorderList* zorder = GetCtrlManager(hwnd_)->GetZorderList();
  add_rows(11);  // the view full and the bar shown
  const int with_rows = zorder->GetShownCount();
  add_rows(289);
  EXPECT_EQ(zorder->GetShownCount(), with_rows) << "rows below the view are not walked";
  scroll_to(3000);
  EXPECT_EQ(zorder->GetShownCount(), with_rows);
  EXPECT_TRUE(zorder->IsShown(list_->GetRow(150)));
  EXPECT_FALSE(zorder->IsShown(list_->GetRow(149)->GetFirstChild()));
  Plugin_SetVisible(list_, 0);
  EXPECT_FALSE(zorder->IsShown(list_->GetRow(150)->GetFirstChild())) << "hidden with the list";
  Plugin_SetVisible(list_, 1);
  EXPECT_TRUE(zorder->IsShown(list_->GetRow(150)->GetFirstChild()));
  EXPECT_EQ(zorder->GetShownCount(), with_rows);
}

TEST_F(ListCtrl, KeysMoveTheSelectionAndTurnTheBars) {
  add_rows(5);
  tap(100, 200);  // below the rows: active, nothing selected
  EXPECT_EQ(list_->active(), 1);
  struct Key {
    UINT vk;
    int selected;
  } first[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_UP, 0}, {VK_UP, 0}, {VK_DOWN, 1}};
  for (const Key& k : first) {
    key(k.vk);
    EXPECT_EQ(list_->GetCurSel(), k.selected) << k.vk;
  }
  EXPECT_TRUE(list_events().empty()) << "keys notify nothing";
  tap(100, 250);  // outside: inactive
  key(VK_DOWN);
  EXPECT_EQ(list_->GetCurSel(), 1);

  for (int i = 0; i < 5; ++i) list_->DeleteRow(0);
  add_rows(30);
  vbar_->SetStep(1);
  tap(50, kListTop + 9 * 20 + 5);  // row 9, the last one in view
  EXPECT_EQ(list_events(), Log{"list 53 9 null"});
  struct Step {
    UINT vk;
    int selected;
    int offset;
  } steps[] = {
      {VK_DOWN, 10, 20},  // beyond the last row in view: down by its height
      {VK_UP, 9, 20},
  };
  for (const Step& s : steps) {
    key(s.vk);
    EXPECT_EQ(list_->GetCurSel(), s.selected);
    EXPECT_EQ(offset(), s.offset);
  }
  scroll_to(7);
  list_->SetCurSel(1);
  key(VK_UP);
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_EQ(offset(), 0) << "the hidden part of the top row comes into view";
  scroll_to(100);
  list_->SetCurSel(5);
  key(VK_UP);
  EXPECT_EQ(list_->GetCurSel(), 4);
  EXPECT_EQ(offset(), 80) << "the new row lies above the top: up by its height";
  list_->SetCurSel(99);
  EXPECT_EQ(list_->GetCurSel(), 4) << "out of range changes nothing";
}

TEST_F(ListCtrl, LeftAndRightWheelTheHorizontalBar) {
  auto* hdr = control<duHeaderCtrl>(u"hdr");
  ASSERT_EQ(hdr->InsertItem(-1, u"A", 0, 200, nullptr), 1);
  ASSERT_EQ(hdr->InsertItem(-1, u"B", 0, 150, nullptr), 1);
  add_rows(30);
  list_->ApplyHeaderWidths();
  hbar_->SetStep(1);
  ASSERT_NE(hbar_->IsVisible(), 0);
  tap(50, kListTop + 5);
  list_events();
  const int end = hbar_->GetMaxPos() - hbar_->GetPage();
  key(VK_RIGHT);  // by the first cell at a non-negative left: c0, 202 wide
  EXPECT_EQ(hbar_->GetPos(), std::min(202, end));
  EXPECT_EQ(list_->GetRow(0)->GetLeft(), -hbar_->GetPos());
  EXPECT_EQ(hdr->GetScrollX(), hbar_->GetPos());
  key(VK_RIGHT);
  EXPECT_EQ(hbar_->GetPos(), end) << "at the end nothing more";
  key(VK_LEFT);  // by the last cell reached from the first at a non-negative left: c1, 152 wide
  EXPECT_EQ(hbar_->GetPos(), std::max(end - 152, 0));
}

TEST_F(ListCtrl, PressesAndDoubleClicksNotify) {
  add_rows(30);
  const auto row_y = [](int k) { return kListTop + k * 20 + 5; };
  tap(50, row_y(3));
  EXPECT_EQ(list_events(), Log{"list 53 3 null"});
  tap(50, row_y(5));
  EXPECT_EQ(list_events(), Log{"list 53 5 row3"});
  EXPECT_EQ(list_->GetRow(3)->GetState(), DU_STATE_NORMAL);
  EXPECT_EQ(list_->GetRow(5)->GetState(), DU_STATE_PRESS);
  tap(50, row_y(5));
  EXPECT_TRUE(list_events().empty()) << "a press on the selected row";
  double_click(50, row_y(5));
  EXPECT_EQ(list_events(), Log{"list 54 5 row5"});
  double_click(50, row_y(2));
  EXPECT_EQ(list_events(), Log{"list 54 2 row5"});
  EXPECT_EQ(list_->GetCurSel(), 2);
  move(50, row_y(4));
  EXPECT_EQ(list_->hover_row(), list_->GetRow(4));
  EXPECT_EQ(list_->GetRow(4)->GetState(), DU_STATE_OVER);
  move(50, row_y(2));
  EXPECT_EQ(list_->hover_row(), nullptr) << "on the selected row";
  EXPECT_EQ(list_->GetRow(4)->GetState(), DU_STATE_NORMAL);
  move(50, row_y(4));
  move(254, row_y(4));
  EXPECT_EQ(list_->hover_row(), nullptr) << "on the bar";
  EXPECT_EQ(list_->GetRow(4)->GetState(), DU_STATE_NORMAL);
  move(50, row_y(4));
  ASSERT_EQ(list_->DeleteRow(4), 1);
  EXPECT_EQ(list_->hover_row(), nullptr) << "the deleted hover row is forgotten";
}

TEST_F(ListCtrl, HostsDeleteThePressedRowOrTheList) {
  add_rows(30);
  on_event([this](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    if (info.code == DUM_LCSELCHANGED) list_->DeleteRow(static_cast<int>(info.param1));
    return std::nullopt;
  });
  tap(50, kListTop + 3 * 20 + 5);
  EXPECT_EQ(list_->GetCurSel(), -1) << "the deleted row is not selected";
  EXPECT_EQ(list_->GetRowCount(), 29);
  expect_matches_model("after the host's deletion");
  duPlugin* row = list_->GetRow(7);
  Plugin_Delete(row);  // deleted behind the list's back
  EXPECT_EQ(list_->GetRowCount(), 28);
  expect_matches_model("after Plugin_Delete");

  on_event([this](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    if (info.code == DUM_LCDBCLICK) Plugin_Delete(list_);
    return std::nullopt;
  });
  double_click(50, kListTop + 5);
  EXPECT_EQ(Plugin_IsValid(list_), 0);
  move(100, 100);
  key(VK_DOWN);
}

TEST_F(ListCtrl, DeletionWithoutHeaderKeepsRowsShown) {
  list_->SetHeaderCtrl(nullptr);
  add_rows(12);
  scroll_to(30);
  ASSERT_EQ(list_->DeleteRow(0), 1);
  expect_matches_model("after a deletion without header");
  EXPECT_NE(list_->GetTopRow()->IsVisible(), 0);
  EXPECT_EQ(list_->GetRow(0)->GetWidth(), 100) << "widths untouched";
}

}  // namespace
