// The splitter: scripted drags with the ghost inverted on the headless screen and the minimum
// extents that stop it, a release without movement, and the panes' rectangles after moves for
// each anchor rule (table).
//
// "split_a" (400 x 200 at the screen's origin): left (0,0)-(100,200) fixed, bar (100,0)-(106,200),
// right (106,0)-(400,200) stretched; minimum extents 50 and 40.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text/text.h"

#include "ui/guibase/core/du_splitter.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/scroll_test_util.h"

using scroll_test::as_vector;
using vexo::testing::Mouse;
using guibase_test::Log;
using guibase_test::Rect;

namespace {

class SplitterTest : public scroll_test::ScrollTest {
 protected:
  // The DUM_SPLITTERMOVED events since the last call, "left right" for one that names the
  // panes left and right.
  Log moved(HWND hwnd) {
    const std::string panes = "bar 36 " + std::to_string(reinterpret_cast<intptr_t>(element(hwnd, u"left"))) + " " +
                              std::to_string(reinterpret_cast<intptr_t>(element(hwnd, u"right")));
    Log out;
    for (const std::string& e : events_of({DUM_SPLITTERMOVED})) out.push_back(e == panes ? "left right" : e);
    return out;
  }
  // Whether the screen shows the window's picture inverted in a checkerboard over `r` (pixels
  // with x + y odd inverted, the others as the window shows them), or plainly.
  void expect_screen(HWND hwnd, const RECT& r, bool ghost) {
    const vexo::display::Picture screen = vexo::testing::screen_image();
    const vexo::display::Picture window = vexo::testing::window_image(hwnd);
    int wrong = 0;
    for (LONG y = r.top; y < r.bottom; y += 7) {
      for (LONG x = r.left; x < r.right; ++x) {
        const uint32_t shown = window.at(x, y) & 0xFFFFFF;
        const uint32_t expected = ghost && (x + y) % 2 == 1 ? shown ^ 0xFFFFFF : shown;
        if ((screen.at(x, y) & 0xFFFFFF) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << (ghost ? "ghost expected" : "no ghost expected");
  }
};

TEST_F(SplitterTest, DragShowsAGhostWithinTheLimitsAndMovesOnRelease) {
  HWND hwnd = attach(u"split_a");
  auto* bar = static_cast<duSplitter*>(element(hwnd, u"bar"));
  struct Case {
    int to_x;
    Rect ghost, left, bar, right;
    const char* why;
  } cases[] = {
      {30, {50, 0, 56, 200}, {0, 0, 50, 200}, {50, 0, 56, 200}, {56, 0, 400, 200}, "stopped 50 from the start"},
      {390, {354, 0, 360, 200}, {0, 0, 354, 200}, {354, 0, 360, 200}, {360, 0, 400, 200}, "stopped 40 from the end"},
      {200, {197, 0, 203, 200}, {0, 0, 197, 200}, {197, 0, 203, 200}, {203, 0, 400, 200}, "free"},
  };
  for (const Case& c : cases) {
    RECT r{};
    Plugin_GetRect(bar, &r);
    const int press = r.left + 3;
    mouse(Mouse::kMove, press, 100);
    mouse(Mouse::kLeftDown, press, 100);
    EXPECT_EQ(Plugin_GetState(bar), 4);
    mouse(Mouse::kMove, (press + c.to_x) / 2, 100);
    mouse(Mouse::kMove, c.to_x, 100);
    EXPECT_EQ(as_vector(bar->GetGhostRect()), c.ghost) << c.why;
    expect_screen(hwnd, bar->GetGhostRect(), true);
    if (const char* out = std::getenv("VEXO_TEST_OUTPUT"); out != nullptr && c.to_x == 30) {
      vexo::testing::save_screen_png(vexo::utf8_to_u16(std::string(out) + "/split_ghost.png").value());
    }
    mouse(Mouse::kLeftUp, c.to_x, 100);
    expect_screen(hwnd, RECT{0, 0, 400, 200}, false);
    EXPECT_EQ(rect_of(hwnd, u"left"), c.left) << c.why;
    EXPECT_EQ(rect_of(hwnd, u"bar"), c.bar) << c.why;
    EXPECT_EQ(rect_of(hwnd, u"right"), c.right) << c.why;
    EXPECT_EQ(moved(hwnd), (Log{"left right"})) << c.why;
    EXPECT_EQ(Plugin_GetState(bar), 8) << "normal again, shown focused: the press gave it the focus";
    EXPECT_EQ(Plugin_GetCapture(bar), nullptr);
  }
}

TEST_F(SplitterTest, AReleaseWithoutMovementStillTellsTheHost) {
  HWND hwnd = attach(u"split_a");
  mouse(Mouse::kMove, 103, 100);
  mouse(Mouse::kLeftDown, 103, 100);
  mouse(Mouse::kLeftUp, 103, 100);
  EXPECT_EQ(moved(hwnd), (Log{"left right"}));
  EXPECT_EQ(rect_of(hwnd, u"left"), (Rect{0, 0, 100, 200}));
  EXPECT_EQ(rect_of(hwnd, u"right"), (Rect{106, 0, 400, 200}));
}

TEST_F(SplitterTest, MovesRewriteThePanesByTheirAnchors) {
  struct Case {
    const char16_t* window;
    std::vector<int> deltas;
    Rect left, bar, right;
    const char* why;
  } cases[] = {
      {u"split_a", {30}, {0, 0, 70, 200}, {70, 0, 76, 200}, {76, 0, 400, 200}, "fixed | stretched"},
      {u"split_b", {-20}, {0, 0, 120, 200}, {120, 0, 126, 200}, {126, 0, 400, 200}, "stretched | from the far edge"},
      {u"split_c", {-40}, {0, 0, 140, 200}, {140, 0, 146, 200}, {146, 0, 398, 200}, "percent: 35 and 63"},
      {u"split_c", {-40, 13}, {0, 0, 128, 200}, {128, 0, 134, 200}, {134, 0, 398, 200}, "127 px is 31.75 %: 32"},
  };
  for (const Case& c : cases) {
    HWND hwnd = attach(c.window);
    auto* bar = static_cast<duSplitter*>(element(hwnd, u"bar"));
    for (int delta : c.deltas) bar->MoveHorz(delta);
    EXPECT_EQ(rect_of(hwnd, u"left"), c.left) << c.why;
    EXPECT_EQ(rect_of(hwnd, u"bar"), c.bar) << c.why;
    EXPECT_EQ(rect_of(hwnd, u"right"), c.right) << c.why;
    DestroyWindow(hwnd);
    settle();
  }
  HWND hwnd = attach(u"split_b");
  static_cast<duSplitter*>(element(hwnd, u"bar"))->MoveHorz(-20);
  EXPECT_EQ(element(hwnd, u"right")->GetLeft(), -274) << "still measured from the far edge";
  EXPECT_EQ(element(hwnd, u"left")->GetRight(), 280);

  HWND stacked = attach(u"vsplit");
  auto* vbar = static_cast<duSplitter*>(element(stacked, u"bar"));
  vbar->MoveVert(-20);
  EXPECT_EQ(rect_of(stacked, u"top"), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(rect_of(stacked, u"bar"), (Rect{0, 100, 200, 104}));
  EXPECT_EQ(rect_of(stacked, u"bottom"), (Rect{0, 104, 200, 300}));
}

TEST_F(SplitterTest, TheBarFollowsTheFirstPaneWhenPlaced) {
  HWND hwnd = attach(u"split_a");
  duPlugin* left = element(hwnd, u"left");
  left->SetWidth(150);
  element(hwnd, u"bar")->SetLeft(10);
  element(hwnd, u"bar")->GetParent()->Resize(nullptr);
  EXPECT_EQ(rect_of(hwnd, u"bar"), (Rect{150, 0, 156, 200}));
  EXPECT_EQ(rect_of(hwnd, u"right"), (Rect{156, 0, 400, 200}));
  auto* bar = static_cast<duSplitter*>(element(hwnd, u"bar"));
  EXPECT_EQ(bar->GetFirstMinPixel(), 50);
  bar->SetSecondMinPixel(7);
  EXPECT_EQ(bar->GetSecondMinPixel(), 7);
  Plugin_Delete(element(hwnd, u"right"));
  EXPECT_EQ(bar->MoveHorz(10), 0) << "a pane missing";
}

}  // namespace
