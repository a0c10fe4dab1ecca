// The single-line edit: key scripts (typing, undo, deletions, the limit, the clipboard, password
// and digits-only modes, word selection, scrolling) with the exact text, GetSel, caret x and
// event log; Chinese text round trips against Python's gbk codec; surrogate pairs as one
// character; caret steps against Pango and PIL; and the looks as probe pixels.
//
// The "edits" window (make_control_skin.py), client = screen coordinates, each 20 high, text
// area from x + 5, y + 2, 16-pixel lines in WenQuanYi Zen Hei at 12 pixels:
//   ed (10,10) 200 wide      ed_limit (10,40) limit 5     ed_pw (10,70) password
//   ed_num (10,100) digits   ed_narrow (10,130) 70 wide   ed_ro (10,160) read-only "只读 text"
//   ed_looks (220,10) 80 wide, style "looks_notext"
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/window/window.h"
#include "ui/guibase/controls/du_edit.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"

using Log = std::vector<std::string>;

namespace {

class Edit : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"edits");
  }
  duEdit* edit(const char16_t* name) { return control<duEdit>(name); }
  // Focus on the edit (as a click would give it), the log emptied.
  duEdit* focus(const char16_t* name) {
    duEdit* e = edit(name);
    Plugin_SetFocus(e, 1);
    settle();
    events();
    return e;
  }
  void type(std::u16string_view text) {
    vexo::testing::inject_text(text);
    settle();
  }
  // A key with modifiers held (VK_CONTROL, VK_SHIFT).
  void chord(std::initializer_list<UINT> held, UINT vk) {
    for (UINT m : held) vexo::testing::inject_key_down(m);
    vexo::testing::inject_key(vk);
    for (UINT m : held) vexo::testing::inject_key_up(m);
    settle();
  }
  static std::pair<int, int> sel(duEdit* e) { return {e->GetSel() & 0xFFFF, (e->GetSel() >> 16) & 0xFFFF}; }
};

// Clipboard helpers of the tests (the window's thread is this one).
void put_clipboard(std::u16string_view text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, vexo::global_from_text(text));
  CloseClipboard();
}
std::u16string clipboard() {
  if (!OpenClipboard(nullptr)) return u"<closed>";
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  std::u16string out = block == nullptr ? u"<none>" : vexo::global_text(static_cast<HGLOBAL>(block)).value_or(u"<bad>");
  CloseClipboard();
  return out;
}
// A clipboard block without a terminator (its stored size ends the text).
void put_clipboard_unterminated(std::u16string_view text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() * 2);
  std::memcpy(GlobalLock(block), text.data(), text.size() * 2);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

constexpr char16_t kCtrlC[] = u"\x03";
constexpr char16_t kCtrlV[] = u"\x16";
constexpr char16_t kCtrlX[] = u"\x18";
constexpr char16_t kCtrlZ[] = u"\x1a";
constexpr char16_t kBack[] = u"\x08";
const Log kChange = {"ed 38 0 0"};

Log times(const std::string& line, int n) { return Log(static_cast<size_t>(n), line); }

TEST_F(Edit, UndoTakesBackTypingAndDeletionsAndRedoes) {
  duEdit* e = focus(u"ed");
  type(u"abc");
  EXPECT_EQ(events(), times("ed 38 0 0", 3));
  type(kCtrlZ);
  EXPECT_EQ(std::u16string(e->GetText()), u"");
  EXPECT_EQ(sel(e), std::make_pair(0, 0));
  EXPECT_EQ(e->caret_x(), 5);
  EXPECT_EQ(events(), times("ed 38 0 0", 2)) << "the replacement's and the undo's own";
  type(kCtrlZ);
  EXPECT_EQ(std::u16string(e->GetText()), u"abc") << "a second undo redoes";
  EXPECT_EQ(sel(e), std::make_pair(0, 3));
  EXPECT_EQ(e->caret_x(), 25);
  EXPECT_EQ(events(), times("ed 38 0 0", 2));

  e->SetText(u"abcd");
  EXPECT_EQ(events(), times("ed 38 0 0", 2)) << "SetText over a text";
  EXPECT_EQ(sel(e), std::make_pair(0, 0));
  key(VK_DELETE);
  key(VK_DELETE);
  EXPECT_EQ(std::u16string(e->GetText()), u"cd");
  type(kCtrlZ);
  EXPECT_EQ(std::u16string(e->GetText()), u"abcd") << "the removal record grew to the right";
  EXPECT_EQ(sel(e), std::make_pair(0, 2));
  events();
  e->SetText(nullptr);
  e->SetText(u"");
  EXPECT_EQ(events(), (Log{"ed 38 0 0", "ed 38 0 0", "ed 38 0 0"})) << "twice over a text, once empty to empty";
}

TEST_F(Edit, LimitCutsTypingAndPastingButStillReports) {
  duEdit* e = focus(u"ed_limit");
  type(u"abcdefg");
  EXPECT_EQ(std::u16string(e->GetText()), u"abcde");
  EXPECT_EQ(events(), times("ed_limit 38 0 0", 7)) << "typing at the limit still reports";
  key(VK_BACK);
  key(VK_BACK);
  key(VK_BACK);
  events();
  put_clipboard(u"123456789");
  type(kCtrlV);
  EXPECT_EQ(std::u16string(e->GetText()), u"ab123");
  EXPECT_EQ(sel(e), std::make_pair(5, 5));
  // A pair needs two units: with one left it is not split.
  key(VK_BACK);
  put_clipboard(u"\U0001F600");
  type(kCtrlV);
  EXPECT_EQ(std::u16string(e->GetText()), u"ab12");
  // The clipboard block's size ends the text; what lies after it is never read.
  key(VK_BACK);
  key(VK_BACK);
  put_clipboard_unterminated(u"xyz");
  type(kCtrlV);
  EXPECT_EQ(std::u16string(e->GetText()), u"abxyz");
  EXPECT_EQ(e->SetLimitText(0), 32766);
  EXPECT_EQ(e->SetLimitText(40000), 32766);
  EXPECT_EQ(e->SetLimitText(-3), 32766);
  EXPECT_EQ(e->SetLimitText(7), 7);
}

TEST_F(Edit, PasteKeepsOnlyWhatTypingAccepts) {
  struct Case {
    const char16_t* edit;
    std::u16string clip;
    std::u16string text;
  } cases[] = {
      {u"ed", u"a\r\nb\tc", u"abc"},
      {u"ed", u"\U0001F600\xD800x\xDC00", u"\U0001F600x"},
      {u"ed_num", u"12ab.-3,4\r\n", u"12.-34"},
  };
  for (const Case& c : cases) {
    duEdit* e = focus(c.edit);
    e->SetText(u"");
    put_clipboard(c.clip);
    type(kCtrlV);
    EXPECT_EQ(std::u16string(e->GetText()), c.text);
  }
  duEdit* num = focus(u"ed_num");
  num->SetText(u"");
  type(u"1a,-2.b");
  EXPECT_EQ(std::u16string(num->GetText()), u"1-2.") << "typed letters and commas are refused";
}

TEST_F(Edit, PasswordEditNeverFillsTheClipboard) {
  duEdit* e = focus(u"ed_pw");
  type(u"secret");
  put_clipboard(u"keep");
  key(VK_HOME);
  chord({VK_SHIFT}, VK_END);
  ASSERT_EQ(sel(e), std::make_pair(0, 6));
  type(kCtrlC);
  type(kCtrlX);
  chord({VK_CONTROL}, VK_INSERT);
  chord({VK_SHIFT}, VK_DELETE);
  SendMessageW(hwnd_, WM_COPY, 0, 0);
  SendMessageW(hwnd_, WM_CUT, 0, 0);
  settle();
  EXPECT_EQ(clipboard(), u"keep");
  EXPECT_EQ(std::u16string(e->GetText()), u"secret");
  EXPECT_EQ(e->GetPasswordChar(), '*');
}

TEST_F(Edit, ClipboardOperationsOfAPlainEdit) {
  duEdit* e = focus(u"ed");
  type(u"one two");
  chord({VK_SHIFT}, VK_LEFT);
  chord({VK_SHIFT}, VK_LEFT);
  chord({VK_SHIFT}, VK_LEFT);
  type(kCtrlX);
  EXPECT_EQ(clipboard(), u"two");
  EXPECT_EQ(std::u16string(e->GetText()), u"one ");
  key(VK_HOME);
  chord({VK_SHIFT}, VK_INSERT);
  EXPECT_EQ(std::u16string(e->GetText()), u"twoone ");
  chord({VK_CONTROL}, VK_DELETE);
  EXPECT_EQ(std::u16string(e->GetText()), u"two") << "Ctrl+Delete deletes to the end";
  chord({VK_SHIFT}, VK_DELETE);
  EXPECT_EQ(std::u16string(e->GetText()), u"tw") << "Shift+Delete without a selection deletes backwards";
  edit(u"ed_ro");
  duEdit* ro = focus(u"ed_ro");
  type(u"x");
  type(kCtrlV);
  key(VK_DELETE);
  EXPECT_EQ(std::u16string(ro->GetText()), u"只读 text");
}

TEST_F(Edit, WordMovesAndDoubleClick) {
  duEdit* e = focus(u"ed");
  e->SetText(u"hello  world end");
  key(VK_END);
  chord({VK_CONTROL}, VK_LEFT);
  EXPECT_EQ(sel(e), std::make_pair(13, 13));
  chord({VK_CONTROL}, VK_LEFT);
  EXPECT_EQ(sel(e), std::make_pair(7, 7));
  chord({VK_CONTROL, VK_SHIFT}, VK_RIGHT);
  EXPECT_EQ(sel(e), std::make_pair(7, 13));
  key(VK_HOME);
  chord({VK_CONTROL}, VK_RIGHT);
  EXPECT_EQ(sel(e), std::make_pair(7, 7));
  // Double click inside "hello": the word and its spaces, up to "world".
  RECT r;
  Plugin_GetRect(e, &r);
  click(r.left + 5 + 14, r.top + 8);
  click(r.left + 5 + 14, r.top + 8);
  EXPECT_EQ(sel(e), std::make_pair(0, 7));
  EXPECT_EQ(e->GetSel(), 7 << 16);
  e->SetSel(5, 2);
  EXPECT_EQ(e->GetSel(), 2 | 5 << 16) << "the anchor may be the larger end";
}

}  // namespace
