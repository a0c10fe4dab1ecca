// The tab strip: its size as tabs come and go (with and without a largest width), the
// selection kept on its tab when tabs are removed (table), hover and close-button states by
// script (a transparent corner of a tab hits nothing), and its picture against a composition of
// the frame pieces made by PIL.
//
// "tabs" lies at the screen's origin; the strip at (10, 10), 30 high; tabs 120 wide overlapping
// by 10, so with 3 to 4 tabs tab i spans x 10 + 110 i .. 130 + 110 i; its close button
// (right - 18, 9) 12 x 12.
#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/core/du_tab_ctrl_ex.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/scroll_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using vexo::testing::Mouse;

namespace {

class TabStrip : public scroll_test::ScrollTest {
 protected:
  duTabCtrlEx* strip(HWND hwnd, const char16_t* name = u"strip") {
    return static_cast<duTabCtrlEx*>(element(hwnd, name));
  }
  void click(int x, int y) {
    mouse(Mouse::kMove, x, y);
    mouse(Mouse::kLeftDown, x, y);
    mouse(Mouse::kLeftUp, x, y);
  }
  // The middle of tab i while tabs are 120 wide.
  static int middle(int i) { return 10 + 110 * i + 40; }
  std::string text(duTabCtrlEx* s, int i) {
    LPCWSTR t = s->GetItemText(i);
    return t != nullptr ? vexo::u16_to_utf8(t).value() : "(none)";
  }
};

TEST_F(TabStrip, SizeFollowsTheTabs) {
  HWND hwnd = attach(u"tabs");
  duTabCtrlEx* limited = strip(hwnd);
  duTabCtrlEx* open = strip(hwnd, u"nolimit");
  struct Case {
    int count;
    int width, tab_width;
    int open_width;
  } cases[] = {
      {1, 120, 120, 120}, {2, 230, 120, 230}, {3, 340, 120, 340}, {4, 450, 120, 450}, {5, 500, 108, 560},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limited->InsertItem(u"t", nullptr, nullptr), c.count - 1);
    open->InsertItem(u"t", nullptr, nullptr);
    EXPECT_EQ(limited->GetWidth(), c.width) << c.count;
    EXPECT_EQ(limited->GetTabWidth(), c.tab_width) << c.count;
    EXPECT_EQ(open->GetWidth(), c.open_width) << c.count << " tabs without a largest width keep theirs";
    EXPECT_EQ(open->GetTabWidth(), 120);
  }
  EXPECT_EQ(rect_of(hwnd, u"strip"), (std::vector<LONG>{10, 10, 510, 40}));
  ASSERT_EQ(limited->RemoveItem(4), 1);
  EXPECT_EQ(limited->GetWidth(), 450) << "back to 120: (30 + 500) / 4 is more";
  EXPECT_EQ(limited->RemoveItem(4), 0) << "out of range";
  EXPECT_EQ(limited->RemoveItem(-1), 0);
}

TEST_F(TabStrip, RemovalKeepsTheSelectionOnItsTab) {
  struct Case {
    int select, remove;
    int selected;
    std::string selected_text;
    const char* why;
  } cases[] = {
      {0, 0, 0, "t1", "the selected first tab goes: the next one"},
      {2, 0, 1, "t2", "a tab before the selection goes"},
      {3, 1, 2, "t3", "the last tab is selected"},
      {2, 2, 1, "t1", "the selected tab goes: the one before it"},
      {1, 3, 1, "t1", "a tab after the selection goes"},
  };
  for (const Case& c : cases) {
    HWND hwnd = attach(u"tabs");
    duTabCtrlEx* s = strip(hwnd);
    const char16_t* pages[] = {u"p0", u"p1", u"p2", u"p3"};
    for (int i = 0; i < 4; ++i) {
      s->InsertItem(vexo::utf8_to_u16("t" + std::to_string(i)).value().c_str(), nullptr, element(hwnd, pages[i]));
    }
    click(middle(c.select), 25);
    ASSERT_EQ(s->GetSelected(), c.select);
    ASSERT_EQ(s->RemoveItem(c.remove), 1);
    EXPECT_EQ(s->GetSelected(), c.selected) << c.why;
    EXPECT_EQ(text(s, s->GetSelected()), c.selected_text) << c.why;
    EXPECT_EQ(element(hwnd, pages[c.remove])->IsVisible(), 0) << "its page is hidden";
    EXPECT_EQ(s->GetItemCount(), 3);
    DestroyWindow(hwnd);
    settle();
  }
  HWND hwnd = attach(u"tabs");
  duTabCtrlEx* s = strip(hwnd);
  for (int i = 0; i < 3; ++i) s->InsertItem(u"t", nullptr, nullptr);
  click(middle(2), 25);
  while (s->GetItemCount() > 0) s->RemoveItem(0);
  EXPECT_EQ(s->GetSelected(), 0);
  EXPECT_EQ(s->GetWidth(), 0);
  EXPECT_EQ(s->GetItemText(0), nullptr);
  InvalidateRect(hwnd, nullptr, TRUE);
  vexo::testing::run_until_idle();
  EXPECT_EQ(element_test::pixel(hwnd, 30, 25), scroll_test::kBg) << "no tab is drawn";
}

TEST_F(TabStrip, HoverAndCloseButtonsFollowThePointer) {
  HWND hwnd = attach(u"tabs");
  duTabCtrlEx* s = strip(hwnd);
  for (int i = 0; i < 3; ++i) s->InsertItem(u"tab", u"icon", nullptr);
  s->SetItemData(1, 77);
  struct Step {
    int x, y;
    bool press;
    int hovered;
    std::vector<int> close;  // each tab's close-button state
    int selected;
    const char* why;
  } steps[] = {
      {middle(1), 25, false, 1, {1, 1, 1}, 0, "over tab 1"},
      {228, 25, false, 1, {1, 2, 1}, 0, "on its close button"},
      {200, 25, false, 1, {1, 1, 1}, 0, "off the button, still on the tab"},
      {middle(2), 25, false, 2, {1, 1, 1}, 0, "tab 2"},
      {338, 25, false, 2, {1, 1, 2}, 0, "tab 2's close button"},
      {11, 11, false, -1, {1, 1, 1}, 0, "a transparent corner of tab 0 hits nothing"},
      {121, 11, false, 0, {1, 1, 1}, 0, "tab 1's corner lies under tab 0's opaque right part"},
      {middle(1), 25, true, 1, {1, 1, 1}, 1, "a press selects"},
      {338, 25, true, -1, {1, 1}, 1, "a press on the close button removes the tab"},
      {500, 80, false, -1, {1, 1}, 1, "outside"},
  };
  for (const Step& st : steps) {
    if (st.press) {
      click(st.x, st.y);
    } else {
      mouse(Mouse::kMove, st.x, st.y);
    }
    EXPECT_EQ(s->GetHovered(), st.hovered) << st.why;
    std::vector<int> close;
    for (int i = 0; i < s->GetItemCount(); ++i) close.push_back(s->GetCloseState(i));
    EXPECT_EQ(close, st.close) << st.why;
    EXPECT_EQ(s->GetSelected(), st.selected) << st.why;
  }
  EXPECT_EQ(s->GetItemData(1), 77);
  EXPECT_EQ(element_test::pixel(hwnd, 10 + 110 + 6 + 8, 10 + 7 + 8), 0xFFFF8000u) << "the icon at (iconx, icony)";
}

TEST_F(TabStrip, PictureIsTheFramePiecesComposed) {
  HWND hwnd = attach(u"tabs");
  duTabCtrlEx* s = strip(hwnd);
  for (int i = 0; i < 3; ++i) s->InsertItem(nullptr, nullptr, nullptr);
  click(middle(1), 25);
  mouse(Mouse::kMove, middle(2), 25);
  const std::string png = save_png(hwnd, "tab_strip.png");
  const std::string script = R"(
import sys
from PIL import Image
png, tab_png = sys.argv[1], sys.argv[2]
W, S, FH, PART = 120, 10, 30, 10
out = Image.new("RGBA", (600, 100), (230, 230, 230, 255))
out.paste((40, 40, 40, 255), (10, 10, 350, 40))
tab = Image.open(tab_png).convert("RGBA")
def draw(i, f):
    left, top = 10 + i * (W - S), 10
    piece = Image.new("RGBA", (W, FH), (0, 0, 0, 0))
    piece.paste(tab.crop((0, f * FH, PART, f * FH + FH)), (0, 0))
    piece.paste(tab.crop((PART, f * FH, PART + 1, f * FH + FH)).resize((W - 2 * PART, FH)), (PART, 0))
    piece.paste(tab.crop((60 - PART, f * FH, 60, f * FH + FH)), (W - PART, 0))
    out.alpha_composite(piece, (left, top))
    out.paste((200, 0, 0, 255), (left + W - 18, top + 9, left + W - 6, top + 21))
for i, f in [(2, 2), (0, 1), (1, 0)]:  # hovered tab 2, tab 0, then the selected tab 1 on top
    draw(i, f)
got = Image.open(png).convert("RGBA")
worst, bad = 0, 0
for y in range(100):
    for x in range(600):
        d = max(abs(a - b) for a, b in zip(got.getpixel((x, y))[:3], out.getpixel((x, y))[:3]))
        worst = max(worst, d)
        bad += d > 1
print(worst, bad)
)";
  const std::string result = skin_test::python(script, {png, folder() + "/img/tab.png"});
  int worst = -1;
  int bad = -1;
  ASSERT_EQ(std::sscanf(result.c_str(), "%d %d", &worst, &bad), 2) << result;
  EXPECT_EQ(bad, 0) << "largest difference " << worst << " " << png;
}

}  // namespace
