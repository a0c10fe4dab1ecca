// The value filter dialog of a header cell and the choose commands 2000-2009, scripted through
// the platform's modal dialog hook.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/commctrl.h"
#include "platform/user/dialog.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/list_filter.h"
#include "ui/windowbase/modules/list_wnd.h"
#include "ui/windowbase/modules/tests/list_test_util.h"
#include "ui/windowbase/modules/tests/list_wnd_test_util.h"

namespace {

// Keeps the rows whose text starts with "A" (any case).
int starts_with_a(const void* cell) {
  // Index 0 is read without a length check, so the text must be NUL-terminated; an empty one
  // yields the terminator and does not match.
  const char16_t c = list_cell_text(static_cast<const tagListCell*>(cell))[0];
  return c == u'A' || c == u'a';
}
// Counts UTF-16 units, so both characters of 中文 count as one each and the text passes, while Ünï
// with three does not.
int shorter_than_three(const void* cell) {
  return std::u16string(list_cell_text(static_cast<const tagListCell*>(cell))).size() < 3;
}

// Ignoring case, rows 0, 2 and 8 share a value, as do rows 1 and 4, and rows 3 and 6. The dialog
// therefore lists six values for ten rows: item 1 is AA, 2 bb, 3 Ünï, 4 中文, 5 Abc, with item 0
// being select-all. The tests address items and rows by these positions, so a new or moved value
// shifts their expectations.
const std::vector<std::u16string> kValues = {u"AA", u"bb", u"aa", u"Ünï", u"BB", u"中文", u"ünÏ", u"Abc", u"aA", u""};

// Builds a ten-row list whose column 0 carries both the filter values and two choose entries. A
// test passes open_filter a script that works on the live dialog and ends by posting IDOK or
// IDCANCEL, then checks the row flags once the dialog has closed.
class FilterSession : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    vexoui_InitInstance();
    ASSERT_TRUE(owner.Make(400, 300));
    ASSERT_TRUE(list.List_Create(WS_VISIBLE, RECT{0, 0, 400, 300}, &owner, 0x9002));
    ASSERT_EQ(list.InitInstance(2, 1, 64, 64), 1);
    list.SetColumn(0, 0, u"code", 0xFFFFFF, 0, 150, 16, TRUE, nullptr, 0, 0, nullptr, 0);
    list.SetColumn(0, 1, u"n", 0xFFFFFF, 0, 150, 8, FALSE, nullptr, 0, 1, nullptr, 0);
    // The third argument is the entry's number: entry 0 answers command 2000 and is bit 0 of
    // chooseMask, entry 1 answers 2001 and is bit 1.
    list.SetChooseColumn(0, 0, 0, u"A", starts_with_a);
    list.SetChooseColumn(0, 0, 1, u"short", shorter_than_three);
    for (size_t r = 0; r < kValues.size(); ++r) {
      ASSERT_EQ(list.InsertItem(static_cast<int>(r), 0), 1);
      list.SetItemText(static_cast<int>(r), 0, 0xFFFFFF, kValues[r].c_str());
    }
    list.BindParentItem(1);  // "bb": a parent row keeps its flag
    list.MoveWindow(0, 0, 400, 300);
    vexo::testing::run_until_idle();
  }
  void TearDown() override {
    // Drops the hook before shutdown, because a script captures locals of the test body by
    // reference and those are gone by now.
    vexo::testing::set_dialog_hook({});
    vexoui_ExitInstance();
    ScreenTest::TearDown();
  }

  // The tree items of the dialog as (text, checked) after the select-all item.
  static std::vector<std::u16string> offered(HWND tree) {
    std::vector<std::u16string> out;
    auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // Follows siblings from the first root item, so positions in the result are the indexes that
    // item_at, check and checked take.
    for (; item; item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      WCHAR buffer[64] = {};
      TVITEMW tv{};
      tv.mask = TVIF_TEXT | TVIF_HANDLE;
      tv.hItem = item;
      tv.pszText = buffer;
      tv.cchTextMax = 64;
      ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
      out.emplace_back(buffer);
    }
    return out;
  }
  // Index 0 is the select-all item. An index past the end gives null.
  static HTREEITEM item_at(HWND tree, int index) {
    auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (item && index-- > 0) {
      item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    return item;
  }
  // Sets the box through the item state instead of a click. State image 1 is unchecked and 2
  // checked, stored from bit 12 up, so checked is 0x2000; the state mask leaves the item's other
  // state bits alone.
  static void check(HWND tree, int index, bool on) {
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item_at(tree, index);
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    ::SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  }
  static bool checked(HWND tree, int index) {
    const auto s = ::SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_at(tree, index)), TVIS_STATEIMAGEMASK);
    return ((static_cast<UINT>(s) >> 12) & 0xF) == 2;
  }

  // Opens the filter from the header (the rightmost 20 pixels of the column) with `script`
  // running inside the dialog.
  void open_filter(std::function<void(HWND dialog, HWND tree)> script) {
    vexo::testing::set_dialog_hook([script](HWND dialog) { script(dialog, GetDlgItem(dialog, kListFilterTree)); });
    // Column 0 is 150 wide, so x 140 falls in its last 20 pixels. The dialog is modal and runs
    // inside this call, so a script that posts no closing command would keep it from returning.
    wb_test::mouse(list, WM_LBUTTONDOWN, 140, 12);
    vexo::testing::set_dialog_hook({});
  }
  std::vector<int> hidden() const {
    std::vector<int> out;
    for (int r = 0; r < list._numRow; ++r) out.push_back(list.RowHead(r)->hidden == 1);
    return out;
  }

  // Declared before the list so that it is destroyed after it, since members go in reverse order
  // and the list was created with this window as its parent.
  wb_test::Recorder owner;
  vexoListWnd list;
};

TEST_F(FilterSession, OffersEachValueOnceAsFirstSpelledAndHidesWhatPythonHides) {
  std::vector<std::u16string> seen;
  // Filled while the dialog is open, because its window can no longer be queried after the click
  // returns.
  RECT placed{};
  std::u16string caption;
  open_filter([&](HWND dialog, HWND tree) {
    seen = offered(tree);
    GetWindowRect(dialog, &placed);
    WCHAR text[16] = {};
    GetWindowTextW(dialog, text, 16);
    caption = text;
    check(tree, 1, true);  // AA
    check(tree, 3, true);  // Ünï
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(caption, u"筛选");
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"", u"AA", u"bb", u"Ünï", u"中文", u"Abc", u""}));
  POINT at{140, 12};
  ClientToScreen(list.m_hWnd, &at);
  EXPECT_EQ(placed.left, at.x);
  EXPECT_EQ(placed.top, at.y);
  EXPECT_EQ(placed.right - placed.left, 205);
  EXPECT_EQ(placed.bottom - placed.top, 320);
  // Python's case-insensitive match over the normal rows (row 1 is a parent and keeps its flag).
  std::string values;
  // Each value ends in a newline, so the peer's split yields one extra empty piece, which its
  // [:-1] drops; a trailing empty value is still kept.
  for (const std::u16string& v : kValues) values += wb_test::utf8(v) + "\n";
  std::string got;
  for (int h : hidden()) got += h ? '1' : '0';
  const vexo::testing::RunResult peer = vexo::testing::run_python(
      "import sys\n"
      "values = sys.stdin.read().split('\\n')[:-1]\n"
      "chosen = {'AA'.casefold(), 'Ünï'.casefold()}\n"
      "print(''.join('0' if i == 1 or v.casefold() in chosen else '1' for i, v in enumerate(values)))\n",
      {}, values);
  ASSERT_EQ(peer.exit_code, 0);
  // Rows 0, 2, 3, 6 and 8 match and row 1 is exempt, so both sides read 0000110101; print adds the
  // newline.
  EXPECT_EQ(got + "\n", peer.out);
  EXPECT_EQ(list._numShowRow, 6);  // AA aa Ünï ünÏ aA and the parent
  EXPECT_EQ(list._cbVertOffset, 0);
  EXPECT_EQ(list._rowOffset, 0);
}

TEST_F(FilterSession, CancelAndAnEmptyOkChangeNothing) {
  list.ShowRow(4, TRUE);  // a filter the user set earlier stays
  const std::vector<int> before = hidden();
  open_filter([&](HWND dialog, HWND tree) {
    // Item 2 also matches the hidden row 4 (BB), so applying this choice by mistake would show
    // that row and hide others.
    check(tree, 2, true);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(hidden(), before);
  // With nothing checked, OK must not be taken as a choice that matches no row, which would hide
  // the normal ones.
  open_filter([&](HWND dialog, HWND) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(hidden(), before);
}

TEST_F(FilterSession, TheSelectAllBoxSetsEveryOtherItemToItsNewState) {
  // all_on starts false so that the test fails if the script does not run.
  bool all_on = false, all_off = true, single = false;
  open_filter([&](HWND dialog, HWND tree) {
    // One item is checked beforehand: if the box inverted the items instead of setting them, this
    // one would end up unchecked.
    check(tree, 2, true);
    // Find the select-all item's check box and click it as the user would.
    TVHITTESTINFO hit{};
    // Probes downwards at x 8 until the point lies on item 0's check box, so the test does not
    // depend on the tree's item height.
    for (int y = 0; y < 40; ++y) {
      hit = TVHITTESTINFO{{8, y}, 0, nullptr};
      ::SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.hItem == item_at(tree, 0) && (hit.flags & TVHT_ONITEMSTATEICON)) break;
    }
    POINT p = hit.pt;
    // The hit test works in client coordinates, the injected click in screen coordinates.
    ClientToScreen(tree, &p);
    vexo::testing::inject_click(p.x, p.y);
    vexo::testing::run_until_idle();
    all_on = true;
    for (int i = 0; i < 7; ++i) all_on = all_on && checked(tree, i);
    vexo::testing::inject_click(p.x, p.y);
    vexo::testing::run_until_idle();
    for (int i = 0; i < 7; ++i) all_off = all_off && !checked(tree, i);
    check(tree, 5, true);  // 中文 alone
    single = checked(tree, 5) && !checked(tree, 4);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(all_on);
  EXPECT_TRUE(all_off);
  EXPECT_TRUE(single);
  EXPECT_EQ(list._numShowRow, 2);  // 中文 and the parent row
}

TEST_F(FilterSession, ChooseCommandsToggleTheTargetMaskAndNarrowOrRecompute) {
  auto included = [&] {
    std::string out;
    for (int r = 0; r < list._numRow; ++r) out += list.RowHead(r)->included ? '1' : '0';
    return out;
  };
  // Scrolled away from the top so that the command's return to row 0 can be seen.
  list._rowOffset = 2;
  // A command clears its target when it is done, so the target is set again before each one.
  list._chooseLevel = 0, list._chooseColumn = 0;
  list.SendMessage(WM_COMMAND, 2000, 0);
  EXPECT_EQ(+list.columns[0][0].chooseMask, 1u);
  // Rows 0, 2, 7 and 8 start with A. Row 1 drops out although it is a parent: its exemption
  // applies to the value filter's hidden flag, not to this one.
  EXPECT_EQ(included(), "1010000110");
  EXPECT_EQ(list._chooseColumn, -1);
  EXPECT_EQ(list._rowOffset, 0);
  list._chooseLevel = 0, list._chooseColumn = 0;
  list.SendMessage(WM_COMMAND, 2001, 0);  // narrows further: short and starting with A
  // Row 7 (Abc) has three characters and leaves; 0, 2 and 8 pass both entries.
  EXPECT_EQ(included(), "1010000010");
  list._chooseLevel = 0, list._chooseColumn = 0;
  list.SendMessage(WM_COMMAND, 2000, 0);  // off: recomputed from the short entry alone
  EXPECT_EQ(+list.columns[0][0].chooseMask, 2u);
  // Rows such as 1 and 5 come back, which narrowing the previous result could not do; the flags
  // have to be rebuilt from the remaining mask.
  EXPECT_EQ(included(), "1110110011");
  // Without a target, or with one that names no record, the command is taken and ignored.
  for (auto [level, column] : {std::pair{-1, -1}, std::pair{0, 2}, std::pair{1, 0}, std::pair{0, -5}, std::pair{7, 900}}) {
    list._chooseLevel = level, list._chooseColumn = column;
    EXPECT_EQ(list.SendMessage(WM_COMMAND, 2009, 0), 0);
    EXPECT_EQ(+list.columns[0][0].chooseMask, 2u);
    EXPECT_EQ(+list.columns[0][1].chooseMask, 0u);
  }
  // A left click clears the target.
  list._chooseLevel = 0, list._chooseColumn = 0;
  // The point lies below the header, so this click opens no filter dialog.
  wb_test::mouse(list, WM_LBUTTONDOWN, 20, 100);
  EXPECT_EQ(list._chooseLevel, -1);
}

}  // namespace
