// The standard and common controls: tree check boxes toggled by click and Space (after NM_CLICK),
// tree items walked and read back; the edit's typing, selection, clipboard keys, read-only mode,
// limit and notifications, and its multi-line look with a scroll bar; a push button's click.
#include <gtest/gtest.h>

#include "platform/gdi/font.h"
#include "platform/user/tests/dialog_test_util.h"
#include "platform/window/messagebox.h"

namespace {

using dialog_test::DialogTest;
using user_test::Behaviours;
using user_test::make;
using vexo::testing::inject_key;

// Presses a key with Ctrl (or Shift) held.
void chord(UINT modifier, UINT vk, std::u16string_view text = {}) {
  // The key is pressed between the modifier's down and up, and the queue is run before returning,
  // so the caller can check the result at once. For Ctrl chords the text is the control character,
  // such as 0x03 for Ctrl+C.
  vexo::testing::inject_key_down(modifier);
  inject_key(vk, text);
  vexo::testing::inject_key_up(modifier);
  vexo::testing::run_until_idle();
}

std::u16string control_text(HWND hwnd) {
  // The extra unit holds the terminator that GetWindowTextW writes, and it is dropped again
  // afterwards. For "1234" the buffer has 5 units.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
  GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

std::u16string clipboard_text() {
  // Failures come back as texts of their own, so a failed comparison shows whether the clipboard
  // was held elsewhere or had no text.
  if (!OpenClipboard(nullptr)) return u"(busy)";
  std::optional<std::u16string> t = vexo::global_text(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  return t.value_or(u"(none)");
}

class ControlTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    parent_ = make(WS_POPUP | WS_VISIBLE, 100, 100, 600, 400);
    // The parent records what its controls report: the notification code from the high word of
    // WM_COMMAND, and the code of each WM_NOTIFY. Returning nullopt means that the recorder gives
    // no answer of its own.
    Behaviours::get().set(parent_, [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (m == WM_COMMAND) commands_.push_back(HIWORD(w));
      if (m == WM_NOTIFY) {
        const auto* nm = reinterpret_cast<const NMHDR*>(l);
        notices_.push_back(nm->code);
        if (on_notify_) on_notify_(nm);
      }
      return std::nullopt;
    });
  }
  HWND child(LPCWSTR cls, DWORD style, int x, int y, int w, int h, int id, LPCWSTR text = u"") {
    // For a child window the menu argument carries the control's id.
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  HWND parent_ = nullptr;
  std::vector<WORD> commands_;
  std::vector<UINT> notices_;
  // A test sets this to look at a control while its notification is still being handled; when
  // empty it is skipped.
  std::function<void(const NMHDR*)> on_notify_;
};

// Returns the state image index, which sits from bit 12 upwards: 1 is unchecked and 2 is checked,
// so a state of 0x2000 gives 2. An item that cannot be read gives 0, which is neither.
UINT check_state(HWND tree, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = item;
  tv.stateMask = TVIS_STATEIMAGEMASK;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return 0;
  return tv.state >> 12;
}

HTREEITEM insert(HWND tree, const char16_t* text, LPARAM data) {
  // The item is added last at the root, with data as its lParam. The const_cast is there because
  // the structure, shared with reading, has a writable text pointer.
  TVINSERTSTRUCTW ins{TVI_ROOT, TVI_LAST, {TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, const_cast<LPWSTR>(text), 0, 0, 0, 0, data}};
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

TEST_F(ControlTest, TreeCheckBoxesToggleByClickAndSpaceAfterTheParentHearsTheClick) {
  HWND tree = child(WC_TREEVIEWW, WS_BORDER | WS_TABSTOP | TVS_CHECKBOXES, 20, 20, 200, 150, 6004);
  ASSERT_NE(tree, nullptr);
  const HTREEITEM items[] = {insert(tree, u"全部", 0), insert(tree, u"600000", 1), insert(tree, u"000001", 2)};
  // Rows as commctrl.h gives them, in the default control font.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The rows follow the font, so the click points are computed from its height. A height of 13
  // gives rows of 17, which puts the middle of row 1 at y 17 + 8 = 25.
  const int row = std::max<int>(16, tm.tmHeight + 4);
  auto box = [&](int i) {
    // Client x 8 falls on the check box; the label helper uses x 28, beyond the box. Both are
    // turned into screen points because the mouse is injected in screen coordinates.
    POINT p{2 + 6, i * row + row / 2};
    ClientToScreen(tree, &p);
    return p;
  };
  auto label = [&](int i) {
    POINT p{2 + 13 + 3 + 10, i * row + row / 2};
    ClientToScreen(tree, &p);
    return p;
  };
  std::vector<UINT> state_seen_at_click;
  on_notify_ = [&](const NMHDR* nm) {
    // The state is read inside the notification, before the tree goes on with the click, so it
    // shows what the parent sees at that moment.
    if (nm->code == NM_CLICK) state_seen_at_click.push_back(check_state(tree, items[1]));
  };
  settle();
  EXPECT_EQ(check_state(tree, items[1]), 1u) << "new items start unchecked";
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<UINT> states;
  } steps[] = {
      {"click the box", [&] { dialog_test::click_at(box(1)); }, {1, 2, 1}},
      {"click it again", [&] { dialog_test::click_at(box(1)); }, {1, 1, 1}},
      {"click the label", [&] { dialog_test::click_at(label(1)); }, {1, 1, 1}},
      {"Space", [&] { inject_key(VK_SPACE, u" "); }, {1, 2, 1}},
      {"Down and Space", [&] {
         inject_key(VK_DOWN);
         inject_key(VK_SPACE, u" ");
       }, {1, 2, 2}},
  };
  // The steps build on each other and must run in this order. The clicks leave item 1 selected, so
  // Space toggles that one; Down then moves to item 2, and the next Space checks it while item 1
  // stays checked.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    vexo::testing::run_until_idle();
    EXPECT_EQ(std::vector<UINT>({check_state(tree, items[0]), check_state(tree, items[1]), check_state(tree, items[2])}),
              step.states);
  }
  // The first click finds 1 and turns it to 2, the second finds 2 and turns it back, and the click
  // on the label finds 1. The Space steps add no entry.
  EXPECT_EQ(state_seen_at_click, std::vector<UINT>({1, 2, 1})) << "NM_CLICK comes before the toggle";
  dialog_test::save_png(parent_, "tree_checkboxes");
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), items[2]);
}

TEST_F(ControlTest, TreeItemsAreWalkedReadAndChanged) {
  HWND tree = child(WC_TREEVIEWW, TVS_CHECKBOXES, 20, 20, 200, 150, 6004);
  const HTREEITEM a = insert(tree, u"甲", 10);
  const HTREEITEM c = insert(tree, u"丙", 30);
  // This item is inserted after a when c already exists, so it must land between the two instead
  // of at the end.
  TVINSERTSTRUCTW after_a{TVI_ROOT, a, {TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, const_cast<LPWSTR>(u"乙乙乙"), 0, 0, 0, 0, 20}};
  const auto b = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&after_a)));
  auto next = [&](UINT flag, HTREEITEM h) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(h)));
  };
  EXPECT_EQ(next(TVGN_ROOT, nullptr), a);
  EXPECT_EQ(next(TVGN_NEXT, a), b);
  EXPECT_EQ(next(TVGN_NEXT, b), c);
  EXPECT_EQ(next(TVGN_NEXT, c), nullptr);
  EXPECT_EQ(next(TVGN_PREVIOUS, c), b);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);

  WCHAR text[3];
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = b;
  tv.pszText = text;
  // The size counts the terminator: of the three characters, two fit in a buffer of 3.
  tv.cchTextMax = 3;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
  EXPECT_EQ(std::u16string(text), u"乙乙") << "cut to the buffer and terminated";
  EXPECT_EQ(tv.lParam, 20);

  TVITEMW set{};
  set.mask = TVIF_STATE | TVIF_HANDLE;
  set.hItem = c;
  // Index 2 shifted into the state image bits is 0x2000, the checked state that check_state reads
  // back as 2.
  set.state = INDEXTOSTATEIMAGEMASK(2);
  set.stateMask = TVIS_STATEIMAGEMASK;
  ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  EXPECT_EQ(check_state(tree, c), 2u);

  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(next(TVGN_NEXT, a), c);
  // The old request is sent again with the deleted item's handle, which must be refused and not
  // resolve to another item.
  tv.hItem = b;
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) << "a deleted item stays dead";
  // Deleting TVI_ROOT removes all the items at once.
  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlTest, EditTypesSelectsAndWorksTheClipboard) {
  HWND edit = child(u"Edit", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 20, 20, 200, 24, 7);
  SetFocus(edit);
  settle();
  // Drops what creating and focusing the edit reported, so the count below covers the typing
  // alone.
  commands_.clear();
  // The key code of a digit equals its character code, so one literal gives both the key and its
  // text.
  for (const char16_t* c : {u"1", u"2", u"3", u"4"}) inject_key(static_cast<UINT>(c[0]), c);
  vexo::testing::run_until_idle();
  EXPECT_EQ(control_text(edit), u"1234");
  // EN_CHANGE is counted on its own, so other notifications among the recorded commands do not
  // matter.
  EXPECT_EQ(std::count(commands_.begin(), commands_.end(), EN_CHANGE), 4);
  // The caret stands at 4 after the typing, and two steps left with Shift select from 2 to 4,
  // which is "34".
  chord(VK_SHIFT, VK_LEFT);
  chord(VK_SHIFT, VK_LEFT);
  DWORD b = 0, e = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&b), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(std::make_pair(b, e), std::make_pair(DWORD{2}, DWORD{4}));
  chord(VK_CONTROL, 'C', u"\x03");
  EXPECT_EQ(clipboard_text(), u"34");
  chord(VK_CONTROL, 'X', u"\x18");
  EXPECT_EQ(control_text(edit), u"12");
  // From the start, pasting "34" before "12" gives "3412" and leaves the caret at 2, where the
  // next keys act.
  inject_key(VK_HOME);
  chord(VK_CONTROL, 'V', u"\x16");
  EXPECT_EQ(control_text(edit), u"3412");
  inject_key(VK_DELETE);
  inject_key(VK_BACK);
  // After Delete and Backspace the text is "32" with the caret between the digits, so typing 4
  // gives "342".
  inject_key('4', u"4");
  vexo::testing::run_until_idle();
  EXPECT_EQ(control_text(edit), u"342") << "Delete takes the 1 after the caret, Backspace the 4 before it";

  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  // The range 0 to -1 selects everything, so a typed character, a paste or a cut would visibly
  // change the text if the edit accepted it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  inject_key('Z', u"z");
  chord(VK_CONTROL, 'V', u"\x16");
  chord(VK_CONTROL, 'X', u"\x18");
  EXPECT_EQ(control_text(edit), u"342") << "a read-only edit refuses changes";
  EXPECT_EQ(clipboard_text(), u"34") << "its Ctrl+X leaves the clipboard alone";
  chord(VK_CONTROL, 'C', u"\x03");
  EXPECT_EQ(clipboard_text(), u"342") << "but copies";

  SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
  SendMessageW(edit, EM_LIMITTEXT, 5, 0);
  // An empty selection at 3 puts the insertion at the end. The limit of 5 leaves room for two more
  // characters after "342", so "ab" goes in.
  SendMessageW(edit, EM_SETSEL, 3, 3);
  SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"abcdef\r\nx"));
  EXPECT_EQ(control_text(edit), u"342ab") << "cut to the limit; a single-line edit stops at the line break";

  commands_.clear();
  // Moving the focus away and back reports exactly one loss and one gain, in that order.
  SetFocus(parent_);
  SetFocus(edit);
  EXPECT_EQ(commands_, std::vector<WORD>({EN_KILLFOCUS, EN_SETFOCUS}));
}

TEST_F(ControlTest, MultiLineEditWrapsScrollsAndShowsItsBar) {
  HWND edit = child(u"Edit", WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 20, 20, 260, 120, 1000);
  std::u16string text = u"安装前请仔细阅读以下协议:\r\n";
  // Taking i modulo 10 keeps each number to a single digit character, so 10 and 20 are written as
  // 0.
  for (int i = 1; i <= 20; ++i) text += u"第" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"条 本软件按现状提供，使用者自行承担风险。\r\n";
  SetWindowTextW(edit, text.c_str());
  settle();
  const LRESULT lines = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 21) << "long lines wrap";
  dialog_test::save_png(parent_, "edit_multiline");
  const vexo::display::Picture before = vexo::testing::window_image(parent_);
  SetFocus(edit);
  // The point lies over the edit, which covers (120, 120) to (380, 240) on the screen, and the
  // edit has the focus too. A negative delta scrolls towards the end of the text.
  vexo::testing::inject_mouse(vexo::testing::Mouse::kWheel, 200, 180, -WHEEL_DELTA);
  settle();
  const vexo::display::Picture after = vexo::testing::window_image(parent_);
  EXPECT_NE(before.pixels, after.pixels) << "the wheel scrolls the text";
  // The read-only field has the dialog face; its bar's arrow boxes have the button face too.
  RECT r;
  GetWindowRect(edit, &r);
  // The picture starts at the parent's corner (100, 100), so that is subtracted from the screen
  // rectangle. The pixel checked is (23, 136), near the lower left corner of the edit.
  EXPECT_EQ(after.at(r.left - 100 + 3, r.bottom - 100 - 4), user_test::opaque(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(ControlTest, PushButtonClicksOnReleaseOverItAndBySpace) {
  HWND button = child(u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 20, 20, 90, 26, IDOK, u"确定");
  settle();
  // Drops what came in during creation, so the two clicks expected below are the test's own.
  commands_.clear();
  const POINT c = dialog_test::centre_of(button);
  dialog_test::click_at(c);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftDown, c.x, c.y);
  // The button is 90 wide and pressed at its centre, so 200 to the right is well outside it. That
  // press adds no click: the two recorded come from the first click and from Space, which reaches
  // the button because the clicks gave it the focus.
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, c.x + 200, c.y);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftUp, c.x + 200, c.y);  // released elsewhere: no click
  inject_key(VK_SPACE, u" ");
  vexo::testing::run_until_idle();
  EXPECT_EQ(commands_, std::vector<WORD>({BN_CLICKED, BN_CLICKED}));
  EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

}  // namespace

namespace {

// The ink of a rectangle of a picture: the columns and rows holding a pixel clearly darker than
// the face (0xF0).
struct Ink {
  // The starting values mean that no ink was found: right and bottom stay at -1, and any real
  // column is smaller than left.
  int left = INT32_MAX, right = -1, bottom = -1;
};
Ink ink_in(const vexo::display::Picture& p, const RECT& r) {
  Ink ink;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      // One colour byte is enough for dark text on a grey face. The limit of 0xE8 lies 8 below the
      // face's 0xF0, so slight differences from the face do not count as ink.
      if ((p.at(x, y) & 0xFF) < 0xE8) {
        // Positions are stored relative to the rectangle's corner, so the ink of controls at
        // different places can be compared directly.
        ink.left = std::min(ink.left, x - static_cast<int>(r.left));
        ink.right = std::max(ink.right, x - static_cast<int>(r.left));
        ink.bottom = std::max(ink.bottom, y - static_cast<int>(r.top));
      }
    }
  }
  return ink;
}

TEST_F(ControlTest, StaticTextUnderlinesItsMnemonicUnlessTold) {
  // The three controls have the same size and differ in text and style alone, so differences in
  // their ink come from the prefix handling.
  child(u"Static", SS_LEFT, 10, 10, 120, 20, 1, u"ab&c");
  child(u"Static", SS_LEFT | SS_NOPREFIX, 10, 40, 120, 20, 2, u"ab&c");
  child(u"Static", SS_LEFT | SS_NOPREFIX, 10, 70, 120, 20, 3, u"abc");
  vexo::testing::run_until_idle();
  const vexo::display::Picture p = vexo::testing::window_image(parent_);
  const Ink prefixed = ink_in(p, RECT{10, 10, 130, 30});
  const Ink literal = ink_in(p, RECT{10, 40, 130, 60});
  const Ink plain = ink_in(p, RECT{10, 70, 130, 90});
  // Without ink the right edge would be -1, and the comparisons below would say nothing about the
  // text.
  ASSERT_GE(plain.right, 0) << "the text is drawn";
  // The letters "abc" have no descenders, so ink lower than that of the plain text is the
  // underline.
  EXPECT_GT(prefixed.bottom, plain.bottom) << "the mnemonic is underlined below the text";
  // The margin of 3 columns asks for the width of a drawn character, more than a small shift of
  // the same letters would give.
  EXPECT_GT(literal.right, plain.right + 3) << "SS_NOPREFIX draws the '&'";
  EXPECT_LT(prefixed.right, literal.right) << "the '&' itself is not drawn";
  EXPECT_EQ(literal.bottom, plain.bottom);
}

}  // namespace
