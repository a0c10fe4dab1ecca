// The multi-grid host: page geometry, scrolling, keys across lists, clicks and header clicks with
// the notifications its owner and parent receive, and hit-tests against what the paint drew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/messages.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/list_defaults.h"
#include "ui/windowbase/modules/multi_list_wnd.h"
#include "ui/windowbase/modules/tests/list_test_util.h"
#include "ui/windowbase/modules/tests/list_wnd_test_util.h"

namespace {

using wb_test::Note;

constexpr UINT VK_PGDN = 34, VK_U = 38, VK_D = 40, VK_ENTER = 13, VK_DEL = 46;

// A list of `rows` rows and three 90-pixel columns on `levels` header levels.
List* make_list(int rows, int levels = 1, const char16_t* title = u"list") {
  auto* list = new List();
  list->InitInstance(3, levels, 16, 16);
  for (int l = 0; l < levels; ++l) {
    for (int c = 0; c < 3; ++c) {
      list->SetColumn(l, c, u"col", 0xFFFFFF, 1, 90, 8, TRUE, nullptr, 0, 40 + c, nullptr, 0);
    }
  }
  for (int r = 0; r < rows; ++r) {
    list->InsertItem(r, 0);
    const std::u16string text = u"r" + wb_test::u16(std::to_string(r));
    list->SetItemText(r, 0, 0xFFFFFF, text.c_str());
  }
  list->SetListTitle(title);
  return list;
}

class HostSession : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    vexoui_InitInstance();
    ASSERT_TRUE(owner.Make(400, 400));
  }
  void TearDown() override {
    host.reset();
    vexoui_ExitInstance();
    ScreenTest::TearDown();
  }
  // Three lists of 2, 1 and 5 rows in a host of the given height.
  void make(int h, bool lists = true) {
    host = std::make_unique<MutilListWnd>();
    ASSERT_TRUE(host->Create(nullptr, nullptr, WS_VISIBLE, RECT{0, 0, 300, h}, &owner, 0x9100));
    if (lists) {
      host->AddList(make_list(2));
      host->AddList(make_list(1));
      host->AddList(make_list(5));
    }
    host->_hNotifyWnd = owner.m_hWnd;
    host->MoveWindow(0, 0, 300, h);
    vexo::testing::run_until_idle();
  }
  List& list(int i) { return *host->_lists[static_cast<size_t>(i)]; }
  WPARAM self() const { return reinterpret_cast<WPARAM>(host->m_hWnd); }

  wb_test::Recorder owner;
  std::unique_ptr<MutilListWnd> host;
};

TEST_F(HostSession, ListHeightsMakeTheRangeAndOffsetsFindTheFirstElement) {
  make(200);
  EXPECT_STREQ(host->GetRuntimeClass()->m_lpszClassName, "MutilListWnd");
  EXPECT_EQ(host->_hScroll.owner, host->m_hWnd);
  EXPECT_EQ(host->_vScroll.owner, host->m_hWnd);
  EXPECT_EQ(list(0).height, 92);
  EXPECT_EQ(list(1).height, 70);
  EXPECT_EQ(list(2).height, 158);
  EXPECT_EQ(host->TotalHeight(), 320);
  EXPECT_EQ(host->_vScroll.total, 320);
  EXPECT_EQ(owner.take(), (std::vector<Note>{Note{WM_VEXO_LIST_PAINTED, 0, 0}}));
  struct Case {
    int offset, list, title, header, row;
  };
  for (const Case& c : {Case{15, 0, 1, 0, -1}, Case{16, 0, 0, 1, -1}, Case{61, 0, 0, 0, 0}, Case{63, 0, 0, 0, 1},
                        Case{92 + 15, 1, 1, 0, -1}, Case{320 - 9, 2, 0, 0, 4}}) {
    host->SendMessage(WM_VEXO_LIST_SCROLLBAR, 0, c.offset);
    EXPECT_EQ(host->_firstList, c.list) << c.offset;
    EXPECT_EQ(host->_startTitle, c.title) << c.offset;
    EXPECT_EQ(host->_startHeader, c.header) << c.offset;
    EXPECT_EQ(host->_firstRow, c.row) << c.offset;
  }
  // The first visible element is drawn at the top of the client area.
  host->SendMessage(WM_VEXO_LIST_SCROLLBAR, 0, 63);
  vexo::testing::run_until_idle();
  EXPECT_EQ(+list(0).RowAt(1)->top, 0);
  EXPECT_EQ(+list(0).RowAt(0)->bottom, 0);  // not drawn
}

TEST_F(HostSession, WheelMovesTwentyPixelsAndSettles) {
  make(200);
  owner.take();
  wb_test::wheel(*host, -120);
  EXPECT_EQ(host->_vertOffset, 20);
  wb_test::wheel(*host, -360);
  EXPECT_EQ(host->_vertOffset, 40);
  EXPECT_EQ(host->_firstRow, 0);  // 40 - 48 + 14 < 0 ... row 0 of list 0
  vexo::testing::advance_and_run(clock_, 404);
  EXPECT_TRUE(owner.take().empty());
  vexo::testing::advance_and_run(clock_, 101);
  EXPECT_EQ(owner.take(), (std::vector<Note>{Note{WM_VEXO_LIST_PAINTED, 0, 0}}));
  wb_test::wheel(*host, 120);
  wb_test::wheel(*host, 120);
  wb_test::wheel(*host, 120);  // at the top: nothing
  EXPECT_EQ(host->_vertOffset, 0);
}

TEST_F(HostSession, PageDownOnAPageTallerThanAllListsKeepsTheTop) {
  make(380);
  EXPECT_TRUE(wb_test::press(*host, VK_PGDN));
  EXPECT_EQ(host->_vertOffset, 0);
  make(200);
  EXPECT_TRUE(wb_test::press(*host, VK_PGDN));
  EXPECT_EQ(host->_vertOffset, 120);  // at most 320 - 200
}

TEST_F(HostSession, UpAndDownCarryTheFocusAcrossLists) {
  make(120);
  owner.take();
  wb_test::mouse(*host, WM_LBUTTONDOWN, 20, 48 + 22 + 11);  // list 0 row 1
  EXPECT_EQ(host->_curList, 0);
  EXPECT_EQ(list(0)._rowFocus, 1);
  EXPECT_EQ(owner.take(), (std::vector<Note>{Note{WM_VEXO_CHILD_LBUTTONDOWN, self(), 0}}));
  EXPECT_TRUE(wb_test::press(*host, VK_D));
  EXPECT_EQ(host->_curList, 1);
  EXPECT_EQ(host->_curRow, 0);
  EXPECT_EQ(list(0)._rowFocus, -1);
  EXPECT_EQ(list(1)._rowFocus, 0);
  EXPECT_EQ(host->_vertOffset, 92 + 48 + 22 - 120);  // the focus row's bottom at the page bottom
  EXPECT_TRUE(wb_test::press(*host, VK_U));
  EXPECT_EQ(host->_curList, 0);
  EXPECT_EQ(list(0)._rowFocus, 1);
  EXPECT_EQ(list(1)._rowFocus, -1);
  EXPECT_TRUE(wb_test::press(*host, VK_U));
  EXPECT_TRUE(wb_test::press(*host, VK_U));  // at row 0 of the first list: back to the top
  EXPECT_EQ(list(0)._rowFocus, 0);
  EXPECT_EQ(host->_vertOffset, 0);
  for (int i = 0; i < 9; ++i) wb_test::press(*host, VK_D);
  EXPECT_EQ(host->_curList, 2);
  EXPECT_EQ(list(2)._rowFocus, 4);
  owner.take();
  EXPECT_TRUE(wb_test::press(*host, VK_D));  // the last row keeps the focus and still posts
  EXPECT_EQ(list(2)._rowFocus, 4);
  EXPECT_EQ(owner.take(), (std::vector<Note>{Note{WM_VEXO_LIST_PAINTED, 0, 0}}));
  EXPECT_EQ(host->_vertOffset, 320 - 120);
  EXPECT_TRUE(wb_test::press(*host, VK_ENTER));
  EXPECT_TRUE(wb_test::press(*host, VK_DEL));
  EXPECT_FALSE(wb_test::press(*host, 'Q'));
  EXPECT_EQ(owner.take(), (std::vector<Note>{Note{WM_VEXO_CHILD_DBLCLK, self(), 0}, Note{WM_VEXO_LIST_DELETE_KEY, self(), 0}}));
}

TEST_F(HostSession, TitleBandClicksKeepTheFocusAndRightClicksAreSilent) {
  make(380);
  list(0)._rowFocus = 1;
  list(1)._rowFocus = 0;
  list(2)._rowFocus = 3;
  owner.take();
  wb_test::mouse(*host, WM_LBUTTONDOWN, 20, 92 + 10);  // the title band of list 1
  EXPECT_EQ(host->_curList, 1);
  EXPECT_EQ(host->_curRow, -1);
  EXPECT_EQ(list(1)._rowFocus, 0);
  EXPECT_EQ(list(0)._rowFocus, -1);
  EXPECT_EQ(list(2)._rowFocus, -1);
  owner.take();
  wb_test::mouse(*host, WM_RBUTTONDOWN, 20, 92 + 48 + 10);
  EXPECT_EQ(list(1)._rowFocus, 0);
  EXPECT_EQ(host->_curList, 1);
  EXPECT_TRUE(owner.take().empty());
}

TEST_F(HostSession, HeaderClicksReportToTheParentAndMarkTheTitle) {
  make(380);
  host->_hNotifyWnd = nullptr;
  owner.take();
  wb_test::mouse(*host, WM_LBUTTONDOWN, 100, 92 + 24 + 10);  // list 1, column 1 header
  EXPECT_EQ(wb_test::utf8(list_title(list(1).columns[0][1])), "col↓");
  wb_test::mouse(*host, WM_LBUTTONDOWN, 100, 92 + 24 + 10);
  EXPECT_EQ(wb_test::utf8(list_title(list(1).columns[0][1])), "col↑");
  EXPECT_EQ(owner.take(), (std::vector<Note>{Note{WM_VEXO_LIST_HEADER_CLICK, 41, 1}, Note{WM_VEXO_LIST_HEADER_CLICK, 41, 0}}));
  EXPECT_EQ(list(1)._sortColumn, 41);
  EXPECT_EQ(list(1)._sortAscending, 0);
  // With a comparator the list sorts itself and the parent hears nothing.
  list(2).SetColumnSortCallBack(0, 0, vexoListWnd_SortByString);
  wb_test::mouse(*host, WM_LBUTTONDOWN, 20, 162 + 24 + 10);
  wb_test::mouse(*host, WM_LBUTTONDOWN, 20, 162 + 24 + 10);
  EXPECT_EQ(wb_test::text_at(list(2), 0, 0), u"r4");
  EXPECT_TRUE(owner.take().empty());
}

TEST_F(HostSession, AResizeGivesEveryListTheFirstListsTitleColours) {
  make(200);
  list(0).List_SetTitleColor(0x112233, 0x445566, FALSE);
  list(2).List_SetTitleColor(0x778899, 0xAABBCC, FALSE);
  host->MoveWindow(0, 0, 250, 200);
  vexo::testing::run_until_idle();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list(i)._colorTitle, 0x112233u) << i;
    EXPECT_EQ(list(i)._colorTitle2, 0x445566u) << i;
    EXPECT_EQ(list(i).width, 250) << i;
  }
}

TEST_F(HostSession, AnEmptyHostPaintsItsDefaultsAndIgnoresKeys) {
  make(200, false);
  host->AddList(nullptr);
  EXPECT_TRUE(host->_lists.empty());
  for (UINT vk : {VK_U, VK_D, VK_PGDN}) EXPECT_TRUE(wb_test::press(*host, vk));
  wb_test::mouse(*host, WM_LBUTTONDOWN, 50, 50);
  wb_test::wheel(*host, -120);
  const vexo::display::Picture p = vexo::testing::window_image(owner.m_hWnd);
  ASSERT_GE(p.width, 300);
  EXPECT_EQ(wb_test::px(p, 150, 100), wb_test::rgb_of(vexo::windowbase::list_defaults().colorBk));
  // The default border on both sides, no bar inside it.
  EXPECT_NE(wb_test::px(p, 0, 100), wb_test::rgb_of(vexo::windowbase::list_defaults().colorBk));
  EXPECT_EQ(wb_test::px(p, 299, 100), wb_test::px(p, 0, 100));
  EXPECT_EQ(wb_test::px(p, 150, 199), wb_test::px(p, 0, 100));
  EXPECT_EQ(wb_test::px(p, 290, 100), wb_test::rgb_of(vexo::windowbase::list_defaults().colorBk));
  EXPECT_EQ(host->_vScrollShown, 0);
}

// A filtered, collapsed list on two header levels: every click lands on the row drawn under it.
TEST_F(HostSession, EveryClickSelectsTheRowDrawnUnderIt) {
  make(380, false);
  host->AddList(make_list(3));
  List* tricky = make_list(12, 2);
  tricky->ShowRow(2, TRUE);
  tricky->ShowRow(3, TRUE);
  tricky->OnDoChoose(0, 0, [](const void* cell) -> int {
    return std::u16string(list_cell_text(static_cast<const tagListCell*>(cell))) != u"r5";
  });
  tricky->BindParentItem(6);
  tricky->BindChildItem(6, 7);
  tricky->BindChildItem(6, 8);  // collapsed: 7 and 8 are not drawn
  tricky->SetFixedRowBottom(1);
  host->AddList(tricky);
  host->MoveWindow(0, 0, 300, 379);  // a resize gives the lists their width
  vexo::testing::run_until_idle();
  int drawn = 0;
  for (int p = 0; p < tricky->_numRow; ++p) {
    const tagListDIndex* head = tricky->RowAt(p);
    if (head->bottom <= head->top) continue;
    ++drawn;
    wb_test::mouse(*host, WM_LBUTTONDOWN, 20, (head->top + head->bottom) / 2);
    EXPECT_EQ(host->_curList, 1) << p;
    EXPECT_EQ(tricky->_rowFocus, p) << p;
  }
  EXPECT_EQ(drawn, 12 - 2 - 1 - 2);
  // Both header bands of the second list are header hits, not rows.
  const int header_top = 3 * 22 + 48 + 24;
  for (int y : {header_top + 5, header_top + 24 + 5}) {
    int l = -1, row = -9, column = -1, header = 0, level = -1;
    host->GetPointposition(POINT{100, y}, &l, &row, &column, &header, &level);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(header, 1);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(level, (y - header_top) / 24);
  }
}

}  // namespace
