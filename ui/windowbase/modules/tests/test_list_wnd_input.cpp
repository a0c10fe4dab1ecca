// The grid list window's sessions: paints, keys, wheel, clicks and drags with the exact
// notifications its owner and parent receive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/input.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/list_wnd.h"
#include "ui/windowbase/modules/tests/list_test_util.h"
#include "ui/windowbase/modules/tests/list_wnd_test_util.h"

namespace {

using wb_test::Note;

// A list of `rows` rows and two 100-pixel columns ("n<r>" and a number) in a 300 x 250 window:
// title 24, data 22, so ten rows make a page.
class ListSession : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    vexoui_InitInstance();
    ASSERT_TRUE(owner.Make(300, 250));
  }
  void TearDown() override {
    list.reset();
    vexoui_ExitInstance();
    ScreenTest::TearDown();
  }
  void make(int rows, bool notify = true) {
    list = std::make_unique<vexoListWnd>();
    ASSERT_TRUE(list->List_Create(WS_VISIBLE, RECT{0, 0, 300, 250}, &owner, 0x9001));
    ASSERT_EQ(list->InitInstance(2, 1, 64, 64), 1);
    // Yellow titles: their edge pixels are never the grey of the sort arrows.
    list->SetColumn(0, 0, u"name", 0x00FFFF, 0, 100, 16, TRUE, nullptr, 0, 7, nullptr, 0);
    list->SetColumn(0, 1, u"price", 0x00FFFF, 2, 100, 16, TRUE, vexoListWnd_SortByDouble, 0, 8, nullptr, 0);
    for (int r = 0; r < rows; ++r) {
      ASSERT_EQ(list->InsertItem(r, 0), 1);
      const std::u16string name = u"n" + wb_test::u16(std::to_string(r));
      list->SetItemText(r, 0, 0xC0C0C0, name.c_str());
      list->SetItemText(r, 1, 0xC0C0C0, u"x", static_cast<double>((r * 7) % rows));
    }
    if (notify) list->_hNotifyWnd = owner.m_hWnd;
    list->MoveWindow(0, 0, 300, 250);
    vexo::testing::run_until_idle();
  }
  // The rows' display order by their first column.
  std::vector<std::u16string> names() const {
    std::vector<std::u16string> out;
    for (int p = 0; p < list->_numRow; ++p) out.push_back(wb_test::text_at(*list, p, 0));
    return out;
  }
  Note note(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return Note{msg, w, l}; }
  WPARAM self() const { return reinterpret_cast<WPARAM>(list->m_hWnd); }

  wb_test::Recorder owner;
  std::unique_ptr<vexoListWnd> list;
};

TEST_F(ListSession, FirstPaintNotifiesOnceAndPageDownPagesUntilTheLastPageIsFull) {
  make(25);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_LIST_PAINTED)}));
  EXPECT_EQ(list->_numPageRow, 10);
  list->_rowFocus = 0;
  ASSERT_TRUE(wb_test::press(*list, VK_NEXT));
  EXPECT_EQ(list->_rowOffset, 10);
  EXPECT_EQ(list->_rowFocus, 10);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_CHILD_KEYDOWN, self()), note(WM_VEXO_LIST_PAINTED)}));
  ASSERT_TRUE(wb_test::press(*list, VK_NEXT));
  EXPECT_EQ(list->_rowOffset, 15);  // 20, pulled back by the paint so that the last page is full
  EXPECT_EQ(list->_cbVertOffset, 15);
  EXPECT_EQ(list->_rowFocus, 20);
  EXPECT_EQ(owner.take().size(), 2u);
  ASSERT_TRUE(wb_test::press(*list, VK_NEXT));
  EXPECT_EQ(list->_rowOffset, 15);
  EXPECT_TRUE(owner.take().empty());
  ASSERT_TRUE(wb_test::press(*list, VK_PRIOR));
  EXPECT_EQ(list->_rowOffset, 5);
  EXPECT_EQ(list->_rowFocus, 10);
}

TEST_F(ListSession, WheelStepsSettleIntoOnePaintedNoticeAfter400Milliseconds) {
  make(25);
  owner.take();
  wb_test::wheel(*list, -120);
  wb_test::wheel(*list, -360);  // one row per message whatever the delta
  EXPECT_EQ(list->_rowOffset, 2);
  EXPECT_EQ(list->_cbVertOffset, 2);
  vexo::testing::advance_and_run(clock_, 300);
  EXPECT_TRUE(owner.take().empty());
  vexo::testing::advance_and_run(clock_, 100);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_LIST_PAINTED)}));
  vexo::testing::advance_and_run(clock_, 1000);
  EXPECT_TRUE(owner.take().empty());
  // At the last page a step down changes nothing and posts nothing.
  list->_rowOffset = 15;
  list->Invalidate(FALSE);
  vexo::testing::run_until_idle();
  owner.take();
  wb_test::wheel(*list, -120);
  vexo::testing::advance_and_run(clock_, 1000);
  EXPECT_EQ(list->_rowOffset, 15);
  EXPECT_TRUE(owner.take().empty());
  wb_test::wheel(*list, 120);
  EXPECT_EQ(list->_rowOffset, 14);
}

TEST_F(ListSession, EnterF5AndDeleteReachOnlyAnOwnerThatIsSet) {
  make(5);
  owner.take();
  EXPECT_TRUE(wb_test::press(*list, VK_RETURN));
  EXPECT_TRUE(wb_test::press(*list, VK_F5));
  EXPECT_TRUE(wb_test::press(*list, VK_DELETE));
  EXPECT_FALSE(wb_test::press(*list, 'A'));
  EXPECT_FALSE(wb_test::press(*list, 12));
  EXPECT_FALSE(wb_test::press(*list, 117));
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_CHILD_DBLCLK, self()), note(WM_VEXO_CHILD_DBLCLK, self()),
                                             note(WM_VEXO_LIST_DELETE_KEY, self())}));
  list->_hNotifyWnd = nullptr;
  EXPECT_TRUE(wb_test::press(*list, VK_RETURN));
  EXPECT_TRUE(wb_test::press(*list, VK_DELETE));
  wb_test::mouse(*list, WM_RBUTTONDOWN, 50, 24 + 11);
  EXPECT_TRUE(owner.take().empty());
}

TEST_F(ListSession, LockedInputTakesEveryKeyAndChangesNothing) {
  make(25);
  owner.take();
  list->_lockInput = 1;
  list->_rowFocus = 3;
  for (UINT vk : {VK_RETURN, VK_NEXT, VK_DOWN, VK_DELETE, UINT{'A'}}) EXPECT_TRUE(wb_test::press(*list, vk)) << vk;
  wb_test::mouse(*list, WM_LBUTTONDOWN, 50, 24 + 5 * 22 + 11);
  wb_test::mouse(*list, WM_LBUTTONDOWN, 150, 12);  // a sortable header
  wb_test::wheel(*list, -120);
  EXPECT_EQ(list->_rowFocus, 3);
  EXPECT_EQ(list->_rowOffset, 0);
  EXPECT_EQ(wb_test::text_at(*list, 0, 0), u"n0");
  EXPECT_TRUE(owner.take().empty());
}

TEST_F(ListSession, ClicksHitRowsStrictlyInsideTheirEdgesAndRightClicksPostThePoint) {
  make(25);
  owner.take();
  wb_test::mouse(*list, WM_LBUTTONDOWN, 50, 24 + 3 * 22 + 11);
  EXPECT_EQ(list->_rowFocus, 3);
  EXPECT_EQ(list->_colFocus, 0);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_CHILD_LBUTTONDOWN, self())}));
  // The bottom edge of row 4 (= the top of row 5) hits no row: nothing changes, nothing is sent.
  wb_test::mouse(*list, WM_LBUTTONDOWN, 50, 24 + 5 * 22);
  EXPECT_EQ(list->_rowFocus, 3);
  EXPECT_TRUE(owner.take().empty());
  // A right click: the left handling first, then the point.
  wb_test::mouse(*list, WM_RBUTTONDOWN, 150, 24 + 6 * 22 + 4);
  EXPECT_EQ(list->_rowFocus, 6);
  EXPECT_EQ(list->_colFocus, 1);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_CHILD_LBUTTONDOWN, self()),
                                             note(WM_VEXO_CHILD_RBUTTONDOWN, self(), wb_test::xy(150, 24 + 6 * 22 + 4))}));
  // On an edge the right click clears the focus row and still tells the owner.
  wb_test::mouse(*list, WM_RBUTTONDOWN, 150, 24 + 7 * 22);
  EXPECT_EQ(list->_rowFocus, -1);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_CHILD_RBUTTONDOWN, self(), wb_test::xy(150, 24 + 7 * 22))}));
  // A double click posts the point; on the header it is ignored.
  wb_test::mouse(*list, WM_LBUTTONDBLCLK, 20, 24 + 2 * 22 + 9);
  wb_test::mouse(*list, WM_LBUTTONDBLCLK, 20, 10);
  EXPECT_EQ(list->_rowFocus, 2);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_CHILD_DBLCLK, self(), wb_test::xy(20, 24 + 2 * 22 + 9))}));
}

TEST_F(ListSession, LeftAndRightStopAtTheColumnLimits) {
  make(3);
  EXPECT_TRUE(wb_test::press(*list, VK_LEFT));
  EXPECT_EQ(list->_colOffset, 0);
  EXPECT_TRUE(wb_test::press(*list, VK_RIGHT));
  EXPECT_EQ(list->_colOffset, 1);
  EXPECT_EQ(+list->columns[0][0].right, 0);  // scrolled out
  EXPECT_TRUE(wb_test::press(*list, VK_RIGHT));  // 1 + 0 + 1 reaches the column count
  EXPECT_EQ(list->_colOffset, 1);
  EXPECT_TRUE(wb_test::press(*list, VK_LEFT));
  EXPECT_EQ(list->_colOffset, 0);
  list->_hScroll.disabled = 1;
  EXPECT_TRUE(wb_test::press(*list, VK_RIGHT));
  EXPECT_EQ(list->_colOffset, 0);
}

// Up over a hidden row skips it; the skip marks that move only, so paging still works and later
// arrow keys keep the top row.
TEST_F(ListSession, PagingStillWorksAfterAnArrowKeySkippedAHiddenRow) {
  make(40);
  list->ShowRow(11, TRUE);
  list->_rowFocus = 12;
  list->_rowOffset = 5;
  list->Invalidate(FALSE);
  vexo::testing::run_until_idle();
  owner.take();
  ASSERT_TRUE(wb_test::press(*list, VK_UP));
  EXPECT_EQ(list->_rowFocus, 10);
  EXPECT_EQ(list->_rowOffset, 0);  // the move that skipped
  ASSERT_TRUE(wb_test::press(*list, VK_NEXT));
  EXPECT_EQ(list->_rowOffset, 10);
  ASSERT_TRUE(wb_test::press(*list, VK_DOWN));  // a plain move: the top follows the focus by one
  EXPECT_EQ(list->_rowOffset, 11);
  EXPECT_EQ(list->_rowFocus, 21);
  ASSERT_TRUE(wb_test::press(*list, VK_PRIOR));
  EXPECT_EQ(list->_rowOffset, 1);
  EXPECT_EQ(owner.take().size(), 8u);  // four moves: KEYDOWN and PAINTED each
}

// The sort arrow image in a header box: 1 pointing up (its first wide row is narrower than its
// last), -1 down, 0 none. The arrow images are RGB(220,220,220) triangles; rows with fewer than
// three such pixels (the apex, stray text pixels) are not counted.
int arrow_in(const vexo::display::Picture& p, int left, int top, int right, int bottom) {
  int first = -1, first_count = 0, last_count = 0;
  for (int y = top; y < bottom; ++y) {
    int count = 0;
    for (int x = left; x < right; ++x) count += wb_test::px(p, x, y) == 0xDCDCDCu;
    if (count < 3) continue;
    if (first < 0) first = y, first_count = count;
    last_count = count;
  }
  if (first < 0) return 0;
  return first_count < last_count ? 1 : -1;
}

TEST_F(ListSession, HeaderClickWithoutComparatorReportsToTheParentAndMarksTheTitle) {
  make(4, false);  // the header click reaches the parent even without an owner
  owner.take();
  EXPECT_EQ(arrow_in(vexo::testing::window_image(owner.m_hWnd), 0, 0, 100, 24), 0);
  wb_test::mouse(*list, WM_LBUTTONDOWN, 50, 12);
  EXPECT_EQ(wb_test::utf8(list_title(list->columns[0][0])), "name↓");
  EXPECT_EQ(arrow_in(vexo::testing::window_image(owner.m_hWnd), 0, 0, 100, 24), 1);
  vexo::testing::save_window_png(owner.m_hWnd, wb_test::u16(wb_test::picture_dir() + "/list_header_arrow.png"));
  wb_test::mouse(*list, WM_LBUTTONDOWN, 50, 12);
  EXPECT_EQ(wb_test::utf8(list_title(list->columns[0][0])), "name↑");
  EXPECT_EQ(arrow_in(vexo::testing::window_image(owner.m_hWnd), 0, 0, 100, 24), -1);
  EXPECT_EQ(owner.take(), (std::vector<Note>{note(WM_VEXO_LIST_HEADER_CLICK, 7, 1), note(WM_VEXO_LIST_HEADER_CLICK, 7, 0)}));
  EXPECT_EQ(list->_sortColumn, 7);
  EXPECT_EQ(list->_sortAscending, 0);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"n0", u"n1", u"n2", u"n3"}));  // the owner sorts
}

TEST_F(ListSession, HeaderClickWithComparatorSortsUpThenDownAndARightClickSortsToo) {
  make(4);
  // prices: 0, 3, 2, 1
  wb_test::mouse(*list, WM_LBUTTONDOWN, 150, 12);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"n0", u"n3", u"n2", u"n1"}));
  EXPECT_EQ(wb_test::utf8(list_title(list->columns[0][1])), "price↓");
  wb_test::mouse(*list, WM_RBUTTONDOWN, 150, 12);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"n1", u"n2", u"n3", u"n0"}));
  EXPECT_EQ(wb_test::utf8(list_title(list->columns[0][1])), "price↑");
  for (const Note& n : owner.take()) EXPECT_NE(n.msg, WM_VEXO_LIST_HEADER_CLICK);
  // Another column's click takes the arrow away from this one.
  wb_test::mouse(*list, WM_LBUTTONDOWN, 50, 12);
  EXPECT_EQ(wb_test::utf8(list_title(list->columns[0][1])), "price");
  EXPECT_EQ(wb_test::utf8(list_title(list->columns[0][0])), "name↓");
}

TEST_F(ListSession, DraggingEdgesResizesColumnsAndRows) {
  make(5);
  // Column 0's edge at x 100 in the header: drag it to 140.
  wb_test::mouse(*list, WM_MOUSEMOVE, 100, 10);
  wb_test::mouse(*list, WM_LBUTTONDOWN, 100, 10);
  wb_test::mouse(*list, WM_MOUSEMOVE, 140, 10, MK_LBUTTON);
  wb_test::mouse(*list, WM_LBUTTONUP, 140, 10);
  EXPECT_EQ(+list->columns[0][0].width, 140);
  EXPECT_EQ(+list->columns[0][1].left, 140);
  // To 4 pixels right of the left edge: refused.
  wb_test::mouse(*list, WM_MOUSEMOVE, 140, 10);
  wb_test::mouse(*list, WM_LBUTTONDOWN, 140, 10);
  wb_test::mouse(*list, WM_LBUTTONUP, 4, 10);
  EXPECT_EQ(+list->columns[0][0].width, 140);
  wb_test::mouse(*list, WM_MOUSEMOVE, 140, 10);
  wb_test::mouse(*list, WM_LBUTTONDOWN, 140, 10);
  wb_test::mouse(*list, WM_LBUTTONUP, 5, 10);
  EXPECT_EQ(+list->columns[0][0].width, 5);
  // Row 1's bottom edge at y 24 + 44: drag it down 10 pixels.
  const int edge = 24 + 2 * 22;
  wb_test::mouse(*list, WM_MOUSEMOVE, 200, edge);
  wb_test::mouse(*list, WM_LBUTTONDOWN, 200, edge);
  wb_test::mouse(*list, WM_LBUTTONUP, 200, edge + 10);
  EXPECT_EQ(+list->RowHead(1)->height, 32);
  EXPECT_EQ(+list->RowHead(2)->top, edge + 10);
}

// The messages of the tracker and the scroll bars carry values a caller could forge: a grid
// without columns, unknown ids and a list without shown rows change nothing and crash nothing.
TEST_F(ListSession, TraceAndScrollbarMessagesOutsideTheirRangesAreIgnored) {
  make(0);
  ASSERT_EQ(list->InitInstance(0, 1, 8, 8), 1);
  EXPECT_EQ(list->SendMessage(WM_VEXO_LIST_TRACE, 0x10003, 50), 0);
  make(3);
  for (WPARAM id : {WPARAM{0}, WPARAM{0xFFFF}, WPARAM{0x30000}, WPARAM{0x20003}, WPARAM{0x7FFFFFFF}}) {
    list->SendMessage(WM_VEXO_LIST_TRACE, id, 60);
  }
  EXPECT_EQ(+list->columns[0][0].width, 100);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(+list->RowHead(r)->height, 0);
  list->SendMessage(WM_VEXO_LIST_TRACE, 0x10000 + 3, 150);  // column 3 mod 2 = 1: 150 - 100
  EXPECT_EQ(+list->columns[0][1].width, 50);
  for (int r = 0; r < 3; ++r) list->ShowRow(r, TRUE);
  list->SendMessage(WM_VEXO_LIST_SCROLLBAR, 0, 7);
  EXPECT_EQ(list->_cbVertOffset, 0);
  list->SendMessage(WM_VEXO_LIST_SCROLLBAR, 1, 9);
  EXPECT_EQ(list->_colOffset, 1);
  list->SendMessage(WM_VEXO_LIST_SCROLLBAR, 1, -4);
  EXPECT_EQ(list->_colOffset, 0);
  // A data height the terminal wrote as 0 paints as 1.
  list->_heightData = 0;
  list->Invalidate(FALSE);
  vexo::testing::run_until_idle();
  EXPECT_EQ(list->_numPageRow, 0);
}

}  // namespace
