// The single-line edit: key scripts (typing, undo, deletions, the limit, the clipboard, password
// and digits-only modes, word selection, scrolling) with the exact text, GetSel, caret x and
// event log; Chinese text round trips against Python's gbk codec; surrogate pairs as one
// character; caret steps against Pango and PIL; and the looks as probe pixels.
//
// The "edits" window (make_control_skin.py), client = screen coordinates, each 20 high, text
// area from x + 5, y + 2, 16-pixel lines in WenQuanYi Zen Hei at 12 pixels:
//   ed (10,10) 200 wide      ed_limit (10,40) limit 5     ed_pw (10,70) password
//   ed_num (10,100) digits   ed_narrow (10,130) 70 wide   ed_ro (10,160) read-only "只读 text"
//   ed_looks (220,10) 80 wide, style "looks_notext"   ed_ml (220,40) a multi-line edit 90 x 100
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "platform/kernel/global_memory.h"
#include "platform/text/text.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/window/window.h"
#include "testing/support.h"
#include "ui/guibase/controls/du_edit.h"
#include "ui/guibase/controls/du_ml_edit.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/controls/tests/pango_measure.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using guibase_test::Log;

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

TEST_F(Edit, SurrogatePairsAreOneCharacter) {
  duEdit* e = focus(u"ed");
  type(u"a\U0001F600");
  EXPECT_EQ(events(), times("ed 38 0 0", 2)) << "a pair typed as two WM_CHAR is one change";
  SendMessageW(hwnd_, WM_UNICHAR, 0x20000, 0);
  SendMessageW(hwnd_, WM_UNICHAR, 0x110000, 0);
  EXPECT_EQ(SendMessageW(hwnd_, WM_UNICHAR, 0xFFFF, 0), 0) << "the host's answer; the edit types nothing";
  type(u"\xDC00");   // a lone low half
  type(u"\xD800x");  // a high half followed by no low half
  EXPECT_EQ(std::u16string(e->GetText()), u"a\U0001F600\U00020000x");
  key(VK_LEFT);
  key(VK_LEFT);
  EXPECT_EQ(sel(e), std::make_pair(3, 3)) << "one step over U+20000";
  chord({VK_SHIFT}, VK_LEFT);
  EXPECT_EQ(sel(e), std::make_pair(1, 3));
  type(kCtrlC);
  EXPECT_EQ(clipboard(), u"\U0001F600");
  e->SetSel(2, 2);
  EXPECT_EQ(sel(e), std::make_pair(1, 1)) << "a selection end inside a pair moves to its start";
  // The nearest boundary of a point in the middle of the pair's glyph is never inside it.
  POINT before, after;
  e->PosFromChar(1, &before);
  e->PosFromChar(3, &after);
  for (int x = before.x; x <= after.x; ++x) {
    const int index = e->CharFromPos(x, 0);
    EXPECT_TRUE(index == 1 || index == 3) << x;
  }
  key(VK_RIGHT);
  key(VK_BACK);
  EXPECT_EQ(std::u16string(e->GetText()), u"a\U00020000x");
  key(VK_DELETE);
  EXPECT_EQ(std::u16string(e->GetText()), u"ax");
  SendMessageW(hwnd_, WM_UNICHAR, 0x10FFFD, 0);
  EXPECT_EQ(std::u16string(e->GetText()), u"a\U0010FFFDx") << "code points above 0xFFFFF are typed too";
}

TEST_F(Edit, ScrollingKeepsTheCaretAThirdInside) {
  duEdit* e = focus(u"ed_narrow");
  const RECT area = e->text_area();
  const int third = (area.right - area.left) / 3;
  type(u"0123456789abcdefghij");
  EXPECT_GT(e->scroll_index(), 0);
  EXPECT_LE(e->caret_x(), area.right);
  EXPECT_GE(e->caret_x(), area.right - third - 8) << "one character from (right - w/3)";
  key(VK_HOME);
  EXPECT_EQ(e->scroll_index(), 0);
  EXPECT_EQ(e->caret_x(), area.left);
  key(VK_END);
  const int scrolled = e->scroll_index();
  while (e->scroll_index() == scrolled) key(VK_LEFT);
  EXPECT_GE(e->caret_x(), area.left + third) << "the step that scrolls leaves the caret a third in";
  EXPECT_LT(e->caret_x(), area.left + third + 8);
  // Text wider than 32,767 pixels: positions are full integers inside.
  duEdit* wide = focus(u"ed");
  wide->SetText(std::u16string(5000, u'中').c_str());  // 12 pixels each: 60,000 pixels
  key(VK_END);
  EXPECT_GE(wide->caret_x(), wide->text_area().left);
  EXPECT_LE(wide->caret_x(), wide->text_area().right);
  POINT p;
  wide->PosFromChar(0, &p);
  EXPECT_EQ(p.x, -32768) << "packed into 16 bits only at the export";
  EXPECT_EQ(wide->CharFromPos(wide->text_area().right - 1, 0), 5000);
  key(VK_HOME);
  EXPECT_EQ(wide->scroll_index(), 0);
}

TEST_F(Edit, DragBeyondTheAreaGainsOneCharacterPerTick) {
  duEdit* e = focus(u"ed_narrow");
  e->SetText(u"0123456789abcdefghij");
  RECT r;
  Plugin_GetRect(e, &r);
  move(r.left + 6, r.top + 8);
  press(r.left + 6, r.top + 8);
  EXPECT_EQ(sel(e), std::make_pair(0, 0));
  move(r.right + 30, r.top + 8);
  const int reached = sel(e).second;
  advance(300);
  EXPECT_EQ(sel(e), std::make_pair(0, reached + 3));
  release(r.right + 30, r.top + 8);
  advance(300);
  EXPECT_EQ(sel(e), std::make_pair(0, reached + 3)) << "the release stops the timer";
}

// Python writes the GBK bytes of the start and of the expected end; the edit works on the
// converted text through selection, cut, caret moves, paste and Backspace, and its text goes back
// to GBK equal to Python's bytes.
TEST_F(Edit, ChineseEditingRoundTripsThroughGbk) {
  const vexo::testing::RunResult py = vexo::testing::run_python(
      "import sys\n"
      "start = '沪深行情 买入 卖出'\n"
      "# cut '买入 ' (5..8), paste it at 2, one step left, then Backspace\n"
      "cut = start[5:8]\n"
      "rest = start[:5] + start[8:]\n"
      "done = rest[:2] + cut + rest[2:]\n"
      "done = done[:3] + done[4:]\n"
      "sys.stdout.write(start.encode('gbk').hex() + ' ' + done.encode('gbk').hex())\n");
  ASSERT_EQ(py.exit_code, 0);
  const std::string start = vexo::testing::from_hex(py.out.substr(0, py.out.find(' ')));
  const std::string done = vexo::testing::from_hex(py.out.substr(py.out.find(' ') + 1));
  duEdit* e = focus(u"ed");
  e->SetText(vexo::gbk_to_u16(start).value().c_str());
  e->SetSel(5, 8);
  type(kCtrlX);
  key(VK_HOME);
  key(VK_RIGHT);
  key(VK_RIGHT);
  type(kCtrlV);
  key(VK_LEFT);
  key(VK_BACK);
  EXPECT_EQ(vexo::u16_to_gbk(e->GetText()).value(), done);
}

// Caret steps over CJK characters are the font's advances, rounded up to whole pixels as the
// platform measures them: within a pixel of Pango's own measure and of PIL's on the same
// WenQuanYi file (never below PIL's), an ideograph wider than a digit.
TEST_F(Edit, CaretStepsAreTheFontsAdvances) {
  duEdit* e = focus(u"ed");
  const std::u16string text = u"中文12行情";
  type(text);
  key(VK_HOME);
  std::vector<int> xs{e->caret_x()};
  for (size_t i = 0; i < text.size(); ++i) {
    key(VK_RIGHT);
    xs.push_back(e->caret_x());
  }
  const std::string script =
      "from PIL import ImageFont\nf = ImageFont.truetype('/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc', 12)\n"
      "for t in ['中', '1']:\n    print(f.getlength(t))\n";
  const vexo::testing::RunResult pil = vexo::testing::run_python(script);
  ASSERT_EQ(pil.exit_code, 0);
  std::istringstream lines(pil.out);
  double pil_cjk = 0, pil_digit = 0;
  lines >> pil_cjk >> pil_digit;
  const int pango_cjk = control_test::pango_width("中", "WenQuanYi Zen Hei", 12);
  const int pango_digit = control_test::pango_width("1", "WenQuanYi Zen Hei", 12);
  for (size_t i : {0u, 1u, 4u, 5u}) {
    EXPECT_NEAR(xs[i + 1] - xs[i], pango_cjk, 1) << i;
    EXPECT_GE(xs[i + 1] - xs[i], pil_cjk) << i;
    EXPECT_LT(xs[i + 1] - xs[i], pil_cjk + 1.0) << i;
  }
  for (size_t i : {2u, 3u}) {
    EXPECT_NEAR(xs[i + 1] - xs[i], pango_digit, 1) << i;
    EXPECT_GE(xs[i + 1] - xs[i], pil_digit) << i;
    EXPECT_LT(xs[i + 1] - xs[i], pil_digit + 1.0) << i;
  }
  EXPECT_GT(xs[1] - xs[0], xs[3] - xs[2]);
}

// ed: "HH HH" with 3..5 selected while focused (text area from (15,12), 16 high; "HH " is 20
// wide); ed_pw "abc" as three asterisks; ed_looks in the "looks_notext" colours by state.
TEST_F(Edit, Looks) {
  using control_test::look;
  using control_test::rgb;
  duEdit* looks = edit(u"ed_looks");
  looks->SetText(u"ab");
  edit(u"ed_pw")->SetText(u"abc");
  duEdit* e = focus(u"ed");
  e->SetText(u"HH HH");
  e->SetSel(3, 5);
  repaint();
  const uint32_t black = rgb(0, 0, 0);
  const uint32_t white = rgb(255, 255, 255);
  expect_probes("edit_focused.png", {{40, 13, rgb(0, 0, 200), "selection ground (selectcolor)"},
                                     {36, 16, rgb(255, 255, 55), "selected text in the complement colour"},
                                     {21, 19, black, "unselected text in textcolor"},
                                     {30, 19, white, "the field between the runs"},
                                     {52, 19, white, "right of the selection"},
                                     {18, 77, black, "password asterisk"},
                                     {22, 77, white, "between asterisks"},
                                     {290, 20, look(DU_STATE_NORMAL), "ed_looks normal"}});
  move(290, 20);
  expect_probes("edit_over.png", {{290, 20, look(DU_STATE_OVER), "ed_looks under the pointer"}});
  move(300, 150);
  Plugin_SetFocus(looks, 1);
  settle();
  repaint();
  expect_probes("edit_focus_look.png", {{290, 20, look(DU_STATE_FOCUS), "ed_looks focused"},
                                        {40, 13, white, "ed's selection is not drawn without the focus"}});
  Plugin_SetDisable(looks, 1);
  repaint();
  expect_probes("edit_disabled.png", {{290, 20, look(DU_STATE_DISABLE), "ed_looks disabled"}});
}

// Text copied from a single-line edit pastes exactly into a multi-line one and back; the
// multi-line edit's line break does not survive the way back into one line.
TEST_F(Edit, ClipboardRoundTripsBetweenSingleAndMultiLine) {
  const std::u16string text = u"行情 \U0001F600\U00020000 abc";
  duEdit* e = focus(u"ed");
  e->SetText(text.c_str());
  key(VK_HOME);
  chord({VK_SHIFT}, VK_END);
  type(kCtrlC);
  auto* ml = control<duMLEdit>(u"ed_ml");
  Plugin_SetFocus(ml, 1);
  settle();
  type(kCtrlV);
  EXPECT_EQ(std::u16string(ml->GetText()), text);
  type(u"\rx");
  type(u"\x01\x03");
  EXPECT_EQ(clipboard(), text + u"\r\nx");
  Plugin_SetFocus(e, 1);
  settle();
  e->SetText(u"");
  type(kCtrlV);
  EXPECT_EQ(std::u16string(e->GetText()), text + u"x") << "the pasted CR LF is dropped";
}

}  // namespace
