// The header control: sort marks and their flags over several columns, the check box (only
// while shown, never pressing or sorting), separator drags (below 1 pixel to 0, the scrolled
// header at its end, only from a separator band), widths passed to the list control, and its
// picture by state.
//
// The "listctrls" window (make_control_skin.py), client = screen coordinates:
//   hdr (0,0)-(260,24): border 1, separator band 2 (img/sep.png, yellow), check box at (2,7)
//   10 x 10 in the first column from img/ckstrip.png (white, black, grey frames), sort mark
//   8 x 8 at 10 pixels left of a column's right edge, 8 from the top ("sortmark": orange
//   normal, violet checked), captions in "looks".
//   list (0,24)-(260,224) under it, rows cloned from "row" (cells c0, c1) or "tallrow" (t0).
#include <gtest/gtest.h>

#include "ui/guibase/controls/du_header_ctrl.h"
#include "ui/guibase/controls/du_list_ctrl.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using control_test::look;
using control_test::rgb;
using guibase_test::Log;

namespace {

constexpr uint32_t kSep = rgb(255, 255, 0);
constexpr uint32_t kSortNormal = rgb(255, 128, 0);
constexpr uint32_t kSortChecked = rgb(128, 0, 255);
constexpr uint32_t kHeaderBg = rgb(60, 60, 60);

class HeaderCtrl : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"listctrls");
    hdr_ = control<duHeaderCtrl>(u"hdr");
    list_ = control<duListCtrl>(u"list");
  }
  // Columns A (80), B (60) and C (flag 1: width 0): cells at x 1-81, 83-143, 145-145.
  void three_columns() {
    ASSERT_EQ(hdr_->InsertItem(-1, u"A", 0, 80, nullptr), 1);
    ASSERT_EQ(hdr_->InsertItem(-1, u"B", 0, 60, nullptr), 1);
    ASSERT_EQ(hdr_->InsertItem(-1, u"C", 1, 70, nullptr), 1);
  }
  // A click apart in time from the last one (no double click).
  void click_at(int x, int y) {
    move(x, y);
    click(x, y);
    advance(1000);
  }
  // The header's own events (the engine's mouse events left out).
  Log header_events() {
    Log out;
    for (const std::string& e : events()) {
      if (e.rfind("hdr 45 ", 0) == 0 || e.rfind("hdr 46 ", 0) == 0) out.push_back(e);
    }
    return out;
  }
  void drag(int from_x, int to_x) {
    move(from_x, 12);
    press(from_x, 12);
    move(to_x, 12);
    release(to_x, 12);
    advance(1000);
  }

  duHeaderCtrl* hdr_ = nullptr;
  duListCtrl* list_ = nullptr;
};

TEST_F(HeaderCtrl, ColumnsAndGeometry) {
  EXPECT_EQ(hdr_->GetTotalWidth(), 0) << "no columns";
  three_columns();
  EXPECT_EQ(hdr_->InsertItem(5, u"X", 0, 10, nullptr), 0) << "past the end";
  EXPECT_EQ(hdr_->InsertItem(-2, u"X", 0, 10, nullptr), 0);
  EXPECT_EQ(hdr_->InsertItem(0, nullptr, 0, 10, u"icon"), 1);
  EXPECT_EQ(hdr_->GetCount(), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(hdr_->GetItemText(0)), "");
  EXPECT_EQ(hdr_->GetItemWidth(3), 0) << "flag 1: width 0, band still counted";
  EXPECT_EQ(hdr_->GetTotalWidth(), 10 + 80 + 60 + 0 + 4 * 2 + 2 * 1);
  EXPECT_EQ(hdr_->GetItemText(4), nullptr);
  hdr_->SetItemWidth(1, -30);
  EXPECT_EQ(hdr_->GetItemWidth(1), 0) << "a negative width is stored as 0";
  EXPECT_EQ(hdr_->GetTotalWidth(), 10 + 0 + 60 + 0 + 4 * 2 + 2 * 1);
}

TEST_F(HeaderCtrl, SortFlagsOverTwoColumns) {
  three_columns();
  struct Step {
    int x;
    const char* event;
    int sorted0, dir0, sorted1, dir1;
  } steps[] = {
      {100, "hdr 45 1 0", 0, 0, 1, 0},  // B becomes sorted, its flag unchanged
      {100, "hdr 45 1 1", 0, 0, 1, 1},  // again: the flag flips
      {40, "hdr 45 0 0", 1, 0, 0, 0},   // A: B loses the mark and its flag flips
      {100, "hdr 45 1 0", 0, 1, 1, 0},  // B again: A flips, B sorted with the flag it kept
  };
  for (const Step& s : steps) {
    click_at(s.x, 3);
    EXPECT_EQ(header_events(), Log{s.event}) << s.x;
    EXPECT_EQ(hdr_->column(0)->sorted, s.sorted0);
    EXPECT_EQ(hdr_->column(0)->sort_direction, s.dir0);
    EXPECT_EQ(hdr_->column(1)->sorted, s.sorted1);
    EXPECT_EQ(hdr_->column(1)->sort_direction, s.dir1);
    EXPECT_EQ(hdr_->column(s.x < 81 ? 0 : 1)->state, DU_STATE_NORMAL) << "back to normal, not over";
  }
  move(40, 3);
  EXPECT_EQ(hdr_->column(0)->state, DU_STATE_OVER);
  move(300, 100);
  EXPECT_EQ(hdr_->column(0)->state, DU_STATE_NORMAL) << "leave";
}

TEST_F(HeaderCtrl, CheckBoxTogglesWithoutPressOrSort) {
  three_columns();
  const int bx = 1 + 2 + 5;
  const int by = 7 + 5;
  click_at(bx, by);
  EXPECT_EQ(header_events(), Log{"hdr 46 2 0"});
  EXPECT_EQ(hdr_->column(0)->sorted, 0);
  EXPECT_EQ(hdr_->column(0)->state, DU_STATE_OVER) << "not pressed";
  click_at(bx, by);
  EXPECT_EQ(header_events(), Log{"hdr 46 1 0"});
  hdr_->SetCheckState(3);
  click_at(bx, by);
  EXPECT_EQ(header_events(), Log{"hdr 46 1 0"}) << "mixed becomes unchecked";
  click_at(bx + 20, by);
  EXPECT_EQ(header_events(), Log{"hdr 45 0 0"}) << "beside the box: a column click";
  hdr_->SetShowCheckBox(0);
  click_at(bx, by);
  EXPECT_EQ(header_events(), Log{"hdr 45 0 1"}) << "no box shown: a column click, no toggle";
  EXPECT_EQ(hdr_->GetCheckState(), 1);
}

TEST_F(HeaderCtrl, SeparatorDrags) {
  three_columns();
  for (int i = 0; i < 3; ++i) ASSERT_NE(list_->InsertRow(-1, u"row"), nullptr);
  struct Case {
    int to_x;
    int width;
  } cases[] = {{90, 88}, {3, 1}, {2, 0}, {-40, 0}, {180, 178}};
  for (const Case& c : cases) {
    hdr_->SetItemWidth(0, 80);
    drag(82, c.to_x);  // the band after A lies at x 81-82
    EXPECT_EQ(hdr_->GetItemWidth(0), c.width) << "to " << c.to_x;
    EXPECT_FALSE(hdr_->dragging());
    EXPECT_EQ(list_->GetRow(0)->GetFirstChild()->GetWidth(), c.width + 2) << "cells take width + separator";
    EXPECT_EQ(list_->GetRow(2)->GetWidth(), hdr_->GetTotalWidth());
  }
  EXPECT_TRUE(header_events().empty()) << "a drag sends nothing";

  hdr_->SetItemWidth(0, 80);
  move(82, 12);
  move(40, 12);
  drag(258, 200);  // past the last column: the pointer left the band over a cell
  EXPECT_EQ(hdr_->GetItemWidth(0), 80);
  move(82, 12);
  move(258, 12);
  press(258, 12);
  move(200, 12);
  release(200, 12);
  EXPECT_EQ(hdr_->GetItemWidth(0), 80) << "over nothing the candidate is cleared too";
  EXPECT_EQ(hdr_->GetItemWidth(2), 0);
}

TEST_F(HeaderCtrl, DragOfAScrolledHeaderAtItsEnd) {
  ASSERT_EQ(hdr_->InsertItem(-1, u"A", 0, 200, nullptr), 1);
  ASSERT_EQ(hdr_->InsertItem(-1, u"B", 0, 150, nullptr), 1);
  ASSERT_EQ(hdr_->GetTotalWidth(), 356);
  ASSERT_NE(list_->InsertRow(-1, u"row"), nullptr);
  auto* bar = control<duScroll>(u"lhs");
  bar->SetPos(96);  // the header's right edge at the content's end
  list_->OnHScroll(DUSB_THUMBTRACK, 96);
  ASSERT_EQ(hdr_->GetScrollX(), 96);
  ASSERT_EQ(list_->GetRow(0)->GetLeft(), -96);
  // B's band: content 353-354, client 257-258.
  move(258, 12);
  press(258, 12);
  move(248, 12);
  EXPECT_EQ(hdr_->GetScrollX(), 0) << "the scroll offset is taken out of the column";
  EXPECT_EQ(hdr_->GetItemWidth(1), 150 - 10 - 96);
  EXPECT_EQ(list_->GetRow(0)->GetLeft(), 0) << "the list scrolled back too";
  move(238, 12);
  EXPECT_EQ(hdr_->GetItemWidth(1), 150 - 96 - 20) << "from the reduced start width";
  release(238, 12);

  hdr_->SetItemWidth(1, 150);
  bar->SetPos(50);  // not at the end: a plain drag of A's band (content 201-202)
  list_->OnHScroll(DUSB_THUMBTRACK, 50);
  drag(152, 142);
  EXPECT_EQ(hdr_->GetScrollX(), 50);
  EXPECT_EQ(hdr_->GetItemWidth(0), 190);
}

TEST_F(HeaderCtrl, WidthsReachOnlyTheCellsARowHas) {
  three_columns();
  duPlugin* tall = list_->InsertRow(-1, u"tallrow");
  duPlugin* row = list_->InsertRow(-1, u"row");
  ASSERT_NE(tall, nullptr);
  ASSERT_NE(row, nullptr);
  hdr_->SetItemWidth(1, 33);
  EXPECT_EQ(tall->GetFirstChild()->GetNextSibling(), nullptr) << "no cell made up";
  EXPECT_EQ(tall->GetFirstChild()->GetWidth(), 82);
  EXPECT_EQ(row->GetFirstChild()->GetNextSibling()->GetWidth(), 35);
  hdr_->SetItemWidth(2, 12);  // no row has a third cell
  EXPECT_EQ(row->GetWidth(), hdr_->GetTotalWidth());
}

TEST_F(HeaderCtrl, PictureByState) {
  ASSERT_EQ(hdr_->InsertItem(-1, u"", 0, 80, nullptr), 1);
  ASSERT_EQ(hdr_->InsertItem(-1, u"", 0, 60, nullptr), 1);
  ASSERT_EQ(hdr_->InsertItem(-1, u"", 0, 50, nullptr), 1);
  move(100, 3);  // B over
  press(160, 3);
  move(170, 3);  // C pressed, pointer still on it: no release yet
  repaint();
  expect_probes("header_states.png", {
                                         {0, 3, kHeaderBg, "border before column A"},
                                         {40, 3, look(DU_STATE_NORMAL), "A normal"},
                                         {81, 3, kSep, "separator after A"},
                                         {82, 20, kSep, "separator after A, bottom"},
                                         {100, 3, look(DU_STATE_NORMAL), "B no longer over: the press moved on"},
                                         {170, 3, look(DU_STATE_PRESS), "C pressed"},
                                         {195, 3, kSep, "separator after C"},
                                         {197, 3, kHeaderBg, "right border"},
                                         {250, 3, kHeaderBg, "past the content"},
                                         {3, 8, control_test::kWhite, "check frame 1 (unchecked)"},
                                         {12, 16, control_test::kWhite, "check frame 1, last pixel"},
                                         {13, 8, look(DU_STATE_NORMAL), "right of the box"},
                                     });
}

TEST_F(HeaderCtrl, SortMarksAndCheckFrames) {
  ASSERT_EQ(hdr_->InsertItem(-1, u"", 0, 80, nullptr), 1);
  ASSERT_EQ(hdr_->InsertItem(-1, u"", 0, 60, nullptr), 1);
  click_at(100, 3);  // B sorted, flag clear: checked look
  events();
  hdr_->SetCheckState(2);
  move(300, 100);
  repaint();
  expect_probes("header_sort_checked.png", {
                                               {83 + 60 - 10, 8, kSortChecked, "sort mark, flag clear"},
                                               {83 + 60 - 3, 15, kSortChecked, "sort mark, last pixel"},
                                               {83 + 60 - 2, 15, look(DU_STATE_NORMAL), "right of the mark"},
                                               {83 + 60 - 10, 16, look(DU_STATE_NORMAL), "below the mark"},
                                               {3, 8, rgb(0, 0, 0), "check frame 2 (checked)"},
                                               {60, 8, look(DU_STATE_NORMAL), "A has no mark"},
                                           });
  click_at(100, 3);  // flag set: normal look
  hdr_->SetCheckState(3);
  move(300, 100);
  repaint();
  expect_probes("header_sort_normal.png", {
                                              {83 + 60 - 10, 8, kSortNormal, "sort mark, flag set"},
                                              {3, 8, rgb(128, 128, 128), "check frame 3 (mixed)"},
                                          });
}

}  // namespace
