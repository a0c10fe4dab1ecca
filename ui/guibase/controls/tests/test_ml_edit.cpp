// The multi-line edit: line layout tables (words, a long word, tabs, CR CR LF, lone LF and CR,
// horizontal scrolling), Enter and Backspace, caret keys, the clipboard, a drag held right of the
// area, a resize that wraps again, and pixels: typing and scrolling never touch the border or
// the scroll bar.
//
// The "mledits" window (make_control_skin.py), client = screen coordinates:
//   ml (10,10) 124 x 84, text area (2,2)-(110,82) of the element: 108 wide, five lines of 16;
//      bar mlv at its right (12 wide). Ideographs are 12 wide: nine fit on a line.
//   ml_h (150,10) with both bars: lines never wrap.
#include <gtest/gtest.h>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/du_ml_edit.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

using Lines = std::vector<std::vector<int>>;  // {length, netLength, ending, index} per line

class MLEdit : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"mledits");
    ml_ = control<duMLEdit>(u"ml");
  }
  static Lines layout(duMLEdit* e) {
    Lines out;
    for (const duMLLine& l : e->lines()) out.push_back({l.length, l.netLength, l.ending, l.index});
    return out;
  }
  void focus(duMLEdit* e) {
    Plugin_SetFocus(e, 1);
    settle();
  }
  void type(std::u16string_view text) {
    vexo::testing::inject_text(text);
    settle();
  }
  void chord(std::initializer_list<UINT> held, UINT vk) {
    for (UINT m : held) vexo::testing::inject_key_down(m);
    vexo::testing::inject_key(vk);
    for (UINT m : held) vexo::testing::inject_key_up(m);
    settle();
  }
  static std::pair<int, int> sel(duMLEdit* e) {
    int s = 0, t = 0;
    e->GetSel(&s, &t);
    return {s, t};
  }
  duMLEdit* ml_ = nullptr;
};

TEST_F(MLEdit, LineLayout) {
  struct Case {
    std::u16string text;
    Lines lines;
    const char* why;
  } cases[] = {
      {u"中中中中中 中中中中中", {{6, 6, 1, 0}, {5, 5, 0, 6}}, "wraps after the word and its space"},
      {u"中中中中中中中中中中中中", {{9, 9, 1, 0}, {3, 3, 0, 9}}, "a long word: after the last character that fits"},
      {u"ab\r\ncd", {{4, 2, 2, 0}, {2, 2, 0, 4}}, "CR LF"},
      {u"ab\r\r\ncd", {{5, 2, 3, 0}, {2, 2, 0, 5}}, "CR CR LF"},
      {u"ab\ncd", {{3, 2, 4, 0}, {2, 2, 0, 3}}, "a lone LF"},
      {u"ab\rcd", {{5, 5, 0, 0}}, "a lone CR is an ordinary character"},
      {u"ab\r\n", {{4, 2, 2, 0}, {0, 0, 0, 4}}, "an empty last line"},
      {u"", {{0, 0, 0, 0}}, "at least one line"},
  };
  for (const Case& c : cases) {
    ml_->SetText(c.text.c_str());
    EXPECT_EQ(layout(ml_), c.lines) << c.why;
  }
  std::u16string faces;
  for (int i = 0; i < 14; ++i) faces += i % 2 == 0 ? u"\U0001F600" : u"\U00020000";
  ml_->SetText(faces.c_str());
  ASSERT_GT(ml_->lines().size(), 1u);
  for (const duMLLine& line : ml_->lines()) EXPECT_EQ(line.index % 2, 0) << "a wrap never splits a pair";
  ml_->SetText(u"a\tb");
  const int with_tab = ml_->lines()[0].width;
  ml_->SetText(u"a    b");
  EXPECT_EQ(with_tab, ml_->lines()[0].width) << "a tab measures as four spaces";
  auto* h = control<duMLEdit>(u"ml_h");
  h->SetText(u"中中中中中中中中中中中中中中中中");
  EXPECT_EQ(layout(h), (Lines{{16, 16, 0, 0}})) << "with a horizontal bar lines never wrap";
  EXPECT_EQ(control<duScroll>(u"mlhh")->GetMaxPos(), 16 * 12);
}

TEST_F(MLEdit, EnterBackspaceAndTheBreakAsOneStep) {
  focus(ml_);
  type(u"ab\r");
  EXPECT_EQ(std::u16string(ml_->GetText()), u"ab\r\n");
  EXPECT_EQ(sel(ml_), std::make_pair(4, 4));
  type(u"\x08");
  EXPECT_EQ(std::u16string(ml_->GetText()), u"ab") << "one Backspace takes both";
  type(u"\rc");
  key(VK_LEFT);
  key(VK_LEFT);
  EXPECT_EQ(sel(ml_), std::make_pair(2, 2)) << "Left steps over CR LF at once";
  key(VK_RIGHT);
  EXPECT_EQ(sel(ml_), std::make_pair(4, 4));
  key(VK_BACK);
  key(VK_DELETE);
  EXPECT_EQ(std::u16string(ml_->GetText()), u"ab");
  type(u"\U0001F600");
  key(VK_LEFT);
  EXPECT_EQ(sel(ml_), std::make_pair(2, 2)) << "a pair is one character";
}

TEST_F(MLEdit, CaretKeysAndTheClipboard) {
  std::u16string text;
  for (int i = 0; i < 12; ++i) text += u"L" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"xyz\r\n";
  ml_->SetText(text.c_str());
  focus(ml_);
  chord({VK_CONTROL}, VK_HOME);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 0));
  key(VK_NEXT);
  EXPECT_EQ(sel(ml_), std::make_pair(35, 35)) << "five lines down";
  EXPECT_EQ(ml_->first_visible_line(), 1) << "line 5 the last visible";
  key(VK_END);
  EXPECT_EQ(sel(ml_), std::make_pair(40, 40));
  key(VK_HOME);
  EXPECT_EQ(sel(ml_), std::make_pair(35, 35));
  key(VK_PRIOR);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 0));
  EXPECT_EQ(ml_->first_visible_line(), 0);
  chord({VK_SHIFT}, VK_DOWN);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 7));
  chord({VK_CONTROL}, VK_END);
  EXPECT_EQ(sel(ml_), std::make_pair(84, 84));
  type(u"\x01\x03");
  ASSERT_TRUE(OpenClipboard(nullptr));
  const std::u16string copied = vexo::global_text(static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT))).value_or(u"");
  CloseClipboard();
  EXPECT_EQ(copied, text) << "Ctrl+A then Ctrl+C copies the whole text";
  int low = -1;
  EXPECT_EQ(ml_->GetSel(nullptr, nullptr), 84 << 16);
  ml_->GetSel(&low, nullptr);
  EXPECT_EQ(low, 0);
}

TEST_F(MLEdit, DragHeldRightOfTheAreaGainsOneCharacterPerTick) {
  ml_->SetText(u"abcdef\r\nghijkl");
  focus(ml_);
  press(14, 14);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 0));
  move(200, 14);
  const int reached = sel(ml_).second;
  EXPECT_EQ(reached, 6) << "the end of the first line";
  advance(100);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 8)) << "the break is one step";
  advance(200);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 10));
  release(200, 14);
  advance(300);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 10));
}

TEST_F(MLEdit, AResizeWrapsToTheNewWidth) {
  ml_->SetText(u"中中中中中中中中中中中中");
  RECT wide{0, 0, 300, 200};
  ml_->SetWidth(184);  // 60 wider: fourteen fit
  Plugin_Resize(ml_, &wide);
  EXPECT_EQ(layout(ml_), (Lines{{12, 12, 0, 0}}));
}

// Typing many lines and scrolling repaint only inside the text area: the frame and the bar keep
// every pixel.
TEST_F(MLEdit, TypingAndScrollingNeverTouchTheBorderOrTheBar) {
  repaint();
  const vexo::display::Picture before = picture();
  focus(ml_);
  for (int i = 0; i < 4; ++i) type(u"中中中中中中中中中中 wide\r");  // eight lines in five
  chord({VK_CONTROL}, VK_HOME);
  EXPECT_EQ(sel(ml_), std::make_pair(0, 0));
  auto* bar = control<duScroll>(u"mlv");
  EXPECT_GT(bar->GetMaxPos(), 5);
  const vexo::display::Picture after = picture();
  int changed_outside = 0;
  for (int y = 10; y < 94; ++y) {
    for (int x = 10; x < 134; ++x) {
      const bool in_area = x >= 12 && x < 120 && y >= 12 && y < 92;
      const bool bar_track = x >= 122 && y >= 22 && y < 82;  // the thumb moves there
      if (in_area || bar_track) continue;
      if (before.at(x, y) != after.at(x, y)) ++changed_outside;
    }
  }
  save_png("mledit_typed.png");
  EXPECT_EQ(changed_outside, 0) << "the frame and the bar's arrows";
}

// Selected text keeps the text colour on the opaque selection colour (unlike the single-line
// edit, which inverts it).
TEST_F(MLEdit, SelectionLooks) {
  ml_->SetText(u"HH HH\r\nHH");
  focus(ml_);
  ml_->SetSel(3, 5, 0);
  repaint();
  expect_probes("mledit_selection.png", {{40, 13, control_test::rgb(0, 0, 200), "selection ground"},
                                         {33, 19, control_test::rgb(0, 0, 0), "selected text in textcolor"},
                                         {13, 19, control_test::rgb(0, 0, 0), "unselected text"},
                                         {14, 13, control_test::rgb(200, 200, 200), "unselected: the frame shows"},
                                         {14, 50, control_test::rgb(200, 200, 200), "no third line"}});
}

}  // namespace
