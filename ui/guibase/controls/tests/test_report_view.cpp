// The report view: rows and columns with their defaults, the cell matrix against a model over
// random sessions (with the cached row tops against sums from scratch), Shift and Control
// selection, the header's column drag and its last column filling the band, the hover index
// and the bars after deletions, and the picture: pressed and hovered rows under the fixed
// header.
//
// The "reports" window (make_control_skin.py): rv (0,0)-(200,150), header band 20 high in
// "looks", rows in "treerow" (white, over green-grey, press lilac), cells "celltext" (black
// text only), multiselect on, bars rvs (12 wide, step 18) and rhs.
#include <gtest/gtest.h>

#include <random>

#include "platform/text/text.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/du_report_view.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/xml_readers.h"

using control_test::look;
using control_test::kRowNormal;
using control_test::kRowOver;
using control_test::kRowPress;
using control_test::rgb;

namespace {

class ReportView : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"reports");
    rv_ = control<duReportView>(u"rv");
  }
  // Index -1 appends. The ASSERT leaves only this helper when it fails, not the test that called
  // it.
  void rows(int n, int height = 20) {
    for (int i = 0; i < n; ++i) ASSERT_GE(rv_->InsertRow(-1, height), 0);
  }
  // A click with a key held (0: none), apart in time from the next.
  void click_row(int index, UINT held = 0) {
    // The middle of the row on screen: 20 for the header band, 20 for each row above, 10 for half
    // a row, less the scroll offset. Row 2 unscrolled gives 70. This holds only while each row is
    // 20 high and the target is in view.
    const int y = 20 + index * 20 + 10 - offset();
    move(50, y);
    if (held != 0) vexo::testing::inject_key_down(held);
    settle();
    click(50, y);
    if (held != 0) vexo::testing::inject_key_up(held);
    settle();
    advance(1000);
  }
  // The selected indices run together, so "245" means rows 2, 4 and 5. It is unambiguous only
  // below ten rows.
  std::string selection() {
    std::string out;
    for (int k = 0; k < rv_->GetRowCount(); ++k) {
      if (rv_->row(k)->selected != 0) out += std::to_string(k);
    }
    return out;
  }
  int offset() {
    POINT p{0, 0};
    rv_->GetScrollOffset(&p);
    return p.y;
  }
  // Keeps a cell that does not exist, for which the view returns a null pointer, apart from an
  // existing cell with empty text.
  std::string text(int r, int c) {
    LPCWSTR t = rv_->GetCellText(r, c);
    return t == nullptr ? "null" : vexo::u16_to_utf8(t).value();
  }

  duReportView* rv_ = nullptr;
};

TEST_F(ReportView, RowsColumnsAndCells) {
  // The return values differ in kind: InsertRow gives the new index, so 0 is success and -1
  // failure, while InsertColumn and DeleteColumn give 1 for success and 0 for failure.
  EXPECT_EQ(rv_->InsertRow(-1, 0), 0);
  EXPECT_EQ(rv_->row(0)->height, 20) << "height 0 becomes 20";
  EXPECT_EQ(rv_->InsertRow(5, 10), -1);
  EXPECT_EQ(rv_->InsertColumn(-1, -5, u"A"), 1);
  EXPECT_EQ(rv_->GetColumnWidth(0), 4) << "width -5 becomes 4";
  EXPECT_EQ(rv_->InsertColumn(3, 10, u"X"), 0);
  // Inserting at 0 moves column "A" to index 1. A null title is accepted.
  EXPECT_EQ(rv_->InsertColumn(0, 50, nullptr), 1);
  EXPECT_EQ(text(0, 0), "") << "a column added after the rows has empty cells";
  EXPECT_EQ(text(0, 2), "null");
  EXPECT_EQ(text(1, 0), "null");
  rv_->SetCellText(0, 1, u"a");
  struct Bad {
    int row, column;
  } bad[] = {{1, 0}, {-1, 0}, {0, 2}, {0, -1}, {99, 99}};
  for (const Bad& b : bad) rv_->SetCellText(b.row, b.column, u"x");  // out of range: nothing
  EXPECT_EQ(text(0, 0), "");
  EXPECT_EQ(text(0, 1), "a");
  EXPECT_EQ(rv_->GetRowCount(), 1);
  RECT header;
  // The columns add up to 50 + 4 = 54, so the returned width is that of the view.
  EXPECT_EQ(rv_->GetHeaderRect(&header), 200) << "the view is wider than the columns";
  EXPECT_EQ(header.bottom, 20);
  EXPECT_EQ(rv_->DeleteColumn(2), 0);
  // Deleting a column takes its cells along: the "a" written to column 1 is then found in column
  // 0.
  EXPECT_EQ(rv_->DeleteColumn(0), 1);
  EXPECT_EQ(text(0, 0), "a");
}

TEST_F(ReportView, RandomSessionsMatchTheModel) {
  // The fixed seed gives the same session on each run, so a failure comes back at the step it
  // names.
  std::mt19937 random(32);
  std::vector<std::vector<std::string>> cells;  // [row][column]
  std::vector<int> heights;
  int columns = 0;
  for (int step = 0; step < 500; ++step) {
    // Of ten values, three insert a row and one each deletes a row, inserts a column and deletes a
    // column; four write a cell. A choice that cannot apply falls through to the next branch that
    // can, so with no rows a 3 inserts a column, if there is room. Rows arrive faster than they
    // go, so the matrix grows.
    const int op = static_cast<int>(random() % 10);
    const int n = static_cast<int>(heights.size());
    if (op < 3) {
      const int at = static_cast<int>(random() % (n + 1));
      // Heights run from -5 to 34. The model stores 20 for zero and below, as the view does.
      const int h = static_cast<int>(random() % 40) - 5;
      ASSERT_EQ(rv_->InsertRow(at, h), at);
      heights.insert(heights.begin() + at, h <= 0 ? 20 : h);
      cells.insert(cells.begin() + at, std::vector<std::string>(columns));
    } else if (op < 4 && n > 0) {
      const int at = static_cast<int>(random() % n);
      ASSERT_EQ(rv_->DeleteRow(at), 1);
      heights.erase(heights.begin() + at);
      cells.erase(cells.begin() + at);
    } else if (op < 5 && columns < 6) {
      const int at = static_cast<int>(random() % (columns + 1));
      ASSERT_EQ(rv_->InsertColumn(at, 30, u"c"), 1);
      for (auto& row : cells) row.insert(row.begin() + at, "");
      ++columns;
    } else if (op < 6 && columns > 0) {
      const int at = static_cast<int>(random() % columns);
      ASSERT_EQ(rv_->DeleteColumn(at), 1);
      for (auto& row : cells) row.erase(row.begin() + at);
      --columns;
    } else {
      // Row and column each reach one step outside the matrix on both sides. The view must ignore
      // such a write, and the model skips it.
      const int r = static_cast<int>(random() % (n + 2)) - 1;
      const int c = static_cast<int>(random() % (columns + 2)) - 1;
      const std::string value = "v" + std::to_string(step);
      rv_->SetCellText(r, c, vexo::utf8_to_u16(value).value().c_str());
      if (r >= 0 && r < n && c >= 0 && c < columns) cells[r][c] = value;
    }
    ASSERT_EQ(rv_->GetRowCount(), static_cast<int>(heights.size()));
    ASSERT_EQ(rv_->GetColumnCount(), columns);
    for (size_t r = 0; r < cells.size(); ++r) {
      for (int c = 0; c < columns; ++c) ASSERT_EQ(text(static_cast<int>(r), c), cells[r][c]) << "step " << step;
    }
    // Sums the heights afresh after each step, whatever the step was, so a cached row top left
    // stale by an insertion or deletion shows at once.
    int64_t top = 0;
    for (size_t r = 0; r < heights.size(); ++r) {
      ASSERT_EQ(rv_->RowTop(static_cast<int>(r)), top) << "step " << step << ", row " << r;
      top += heights[r];
    }
    int w = 0;
    int h = 0;
    rv_->GetViewSize(&w, &h);
    // After the loop `top` is the height of all rows; the other 20 is the header band.
    ASSERT_EQ(h, top + 20) << "step " << step;
  }
}

TEST_F(ReportView, ShiftAndControlSelection) {
  rv_->InsertColumn(-1, 100, u"A");
  rows(6);
  struct Step {
    int row;
    UINT held;
    const char* selected;
  } steps[] = {
      {2, 0, "2"},           {5, VK_SHIFT, "2345"},  {3, VK_CONTROL, "245"},
      {3, VK_SHIFT, "2345"}, {0, 0, "0"},            {4, VK_SHIFT, "01234"},
      {4, VK_SHIFT, "01234"},  // on a selected row: nothing changes
  };
  // The steps build on each other. Shift on row 5 fills from the selected row 2; Control takes row
  // 3 out; Shift on row 3 then finds row 2 as the nearest selected row above and fills 2..3, while
  // 4 and 5 stay.
  for (const Step& s : steps) {
    click_row(s.row, s.held);
    EXPECT_EQ(selection(), s.selected) << "row " << s.row << " key " << s.held;
  }
  click_row(5);
  click_row(1, VK_SHIFT);
  EXPECT_EQ(selection(), "15") << "nothing selected at or above: the row alone";
  rv_->SetMultiSelect(0);
  click_row(3, VK_SHIFT);
  EXPECT_EQ(selection(), "3") << "without multiselect a plain click";
  click_row(4, VK_CONTROL);
  EXPECT_EQ(selection(), "4");
}

TEST_F(ReportView, HeaderColumnDrag) {
  rv_->InsertColumn(-1, 60, u"A");
  rv_->InsertColumn(-1, 80, u"B");
  rv_->InsertColumn(-1, 40, u"C");
  struct Drag {
    int to;
    int width;
  } drags[] = {{100, 100}, {-100, 4}, {30, 30}};
  for (const Drag& d : drags) {
    // Column 0 starts at x 0, so its boundary lies at its current width. That is read again for
    // each drag because the last one moved it: 60 to 100, 100 to the minimum 4, 4 to 30.
    const int from = rv_->GetColumnWidth(0);
    move(from, 10);
    EXPECT_EQ(rv_->header().resize_candidate, 0);
    press(from, 10);
    move(d.to, 10);
    release(d.to, 10);
    advance(1000);
    EXPECT_EQ(rv_->GetColumnWidth(0), d.width) << "to " << d.to;
  }
  move(30 + 80 + 40, 10);
  EXPECT_EQ(rv_->header().resize_candidate, -1) << "no drag at the last boundary";
  EXPECT_EQ(rv_->header().hover, 2);
}

TEST_F(ReportView, DeletionsKeepTheHoverAndTheBars) {
  rv_->InsertColumn(-1, 100, u"A");
  rows(30);
  // y 130 is the middle of row 5, which covers 120..139.
  move(50, 20 + 5 * 20 + 10);
  ASSERT_EQ(rv_->hover_row(), 5);
  rv_->DeleteRow(2);
  EXPECT_EQ(rv_->hover_row(), 4) << "the hover index follows its row";
  EXPECT_EQ(rv_->row(4)->state, DU_STATE_OVER);
  rv_->DeleteRow(4);
  EXPECT_EQ(rv_->hover_row(), -1);
  move(50, 20 + 1 * 20 + 10);
  EXPECT_EQ(rv_->row(3)->state, DU_STATE_NORMAL) << "no other row was reset or left over";
  EXPECT_EQ(rv_->row(1)->state, DU_STATE_OVER);
  auto* bar = control<duScroll>(u"rvs");
  bar->SetPos(bar->GetMaxPos() - bar->GetPage());
  // The test moves the bar and then tells the view, so that bar and rows agree before the
  // deletions.
  rv_->OnVScroll(DUSB_THUMBTRACK, bar->GetPos());
  for (int i = 0; i < 21; ++i) rv_->DeleteRow(0);
  // 28 rows less 21 leaves 7, and 160 pixels with the header still exceed the 150 of the view, so
  // the bar stays.
  EXPECT_EQ(bar->GetMaxPos(), 7 * 20 + 20) << "the range follows the rows left";
  EXPECT_EQ(offset(), 160 - bar->GetPage()) << "the offset within the new range";
  // Six rows and the header take 140 pixels, less than 150, so scrolling ends.
  rv_->DeleteRow(0);
  EXPECT_EQ(bar->IsVisible(), 0) << "the rows fit";
  EXPECT_EQ(offset(), 0) << "no blank view";
}

TEST_F(ReportView, PictureOfRowsUnderTheHeader) {
  rv_->InsertColumn(-1, 60, u"");
  rv_->InsertColumn(-1, 50, u"");
  rows(12);
  click_row(2);
  move(150, 20 + 4 * 20 + 10);  // row 4 hovered, in the stretched last column
  auto* bar = control<duScroll>(u"rvs");
  // Scrolling comes after the hover, with the pointer at y 110. Row 4 moves up to 90..109 and
  // keeps its hovered look, since no mouse move follows.
  bar->SetPos(10);
  rv_->OnVScroll(DUSB_THUMBTRACK, 10);
  repaint();
  // With the offset of 10, row k starts at 20 + 20k - 10: row 0 at 10, half under the band, row 2
  // at 50, row 3 at 70. x 150 lies beyond the 110 pixels of the two columns, so it also shows that
  // the last one is stretched.
  expect_probes("report.png", {
                                  {5, 5, look(DU_STATE_NORMAL), "header band over row 0"},
                                  {150, 19, look(DU_STATE_NORMAL), "the last column reaches the right"},
                                  {150, 20, kRowNormal, "row 0 below the band, scrolled by 10"},
                                  {150, 50, kRowPress, "row 2, selected"},
                                  {5, 69, kRowPress, "row 2's last pixel row"},
                                  {5, 70, kRowNormal, "row 3"},
                                  {150, 95, kRowOver, "row 4, hovered"},
                              });
}

}  // namespace
