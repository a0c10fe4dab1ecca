// The scroll bar: its part rectangles (table), the page and overflow cases that have no thumb
// and must not divide by zero, the wheel with its host notification, and scripted sessions: line
// and page presses repeated on the virtual clock, thumb drags landing where the tracking formula
// puts them, and the looks of the parts by state.
//
// The "bars" window lies at the screen's origin; its bars (client coordinates):
//   vbar (10,10)-(27,210)   hbar (40,10)-(240,27)   both maxpos 300, page 20, arrows 15, step 20
//   equal (40,40)-(240,57) page = maxpos    over (40,70)-(240,87) page > maxpos
//   tiny (250,10)-(267,210) maxpos 2000000000, page 1    mini (40,100)-(240,117) minthumbsize 40
#include <gtest/gtest.h>

#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/scroll_test_util.h"

using scroll_test::as_vector;
using scroll_test::ScrollProbe;
using vexo::testing::advance_and_run;
using vexo::testing::Mouse;
using guibase_test::Log;
using guibase_test::Rect;

namespace {

// Every test gets a freshly attached window with all the bars. The tests press and move through
// the mouse helper and then read two records: the calls logged by the probe and the events sent to
// the host.
class ScrollBar : public scroll_test::ScrollTest {
 protected:
  void SetUp() override {
    // The base has to be set up first, since attach and the virtual clock belong to it.
    ScrollTest::SetUp();
    hwnd_ = attach(u"bars");
  }
  // The cast is unchecked, so the name must be that of a scroll bar in the window.
  duScroll* bar(const char16_t* name) { return static_cast<duScroll*>(element(hwnd_, name)); }
  // The scroll calls the bars made since the last call.
  Log calls() {
    Log out;
    // Swapping with an empty log both reads and clears the shared one. Each check therefore sees
    // what happened since the previous check, and a call made just to look would swallow entries.
    // An entry holds the bar's letter, the scroll code and the position, as in "v 5 20".
    out.swap(ScrollProbe::calls());
    return out;
  }

  HWND hwnd_ = nullptr;
};

TEST(ScrollGeometry, PartRectangles) {
  struct Case {
    // At position 140 the thumb starts 140 / 280 * 158.67 = 79.33 into the track: its top 15 +
    // 79.33 is rounded down to 94, and its bottom, 11.33 further, is rounded up to 106. With a
    // minimum of 40 and position 260 the top would be 162 and the bottom 202, past the arrow at
    // 185, so the thumb moves back to 145. Without any track the minimum length still counts back
    // from the down arrow, which puts the top at 5, above the up arrow's end.
    int length, maxpos, page, pos, arrow, min_thumb;
    Rect page_up, thumb, page_down;
    const char* why;
  } cases[] = {
      // track 170, thumb 20 / 300 * 170 = 11.33 -> 12 high, free track 158.67
      {200, 300, 20, 0, 15, 10, {0, 15, 17, 15}, {0, 15, 17, 27}, {0, 27, 17, 185}, "at the top"},
      {200, 300, 20, 140, 15, 10, {0, 15, 17, 94}, {0, 94, 17, 106}, {0, 106, 17, 185}, "79.33 down"},
      {200, 300, 20, 280, 15, 10, {0, 15, 17, 173}, {0, 173, 17, 185}, {0, 185, 17, 185}, "ends at the down arrow"},
      {200, 300, 20, 0, 15, 40, {0, 15, 17, 15}, {0, 15, 17, 55}, {0, 55, 17, 185}, "lengthened downwards"},
      {200, 300, 20, 200, 15, 40, {0, 15, 17, 128}, {0, 128, 17, 168}, {0, 168, 17, 185}, "fits"},
      {200, 300, 20, 260, 15, 40, {0, 15, 17, 145}, {0, 145, 17, 185}, {0, 185, 17, 185}, "pushed back to the end"},
      {200, 300, 20, 600, 15, 10, {0, 15, 17, 175}, {0, 175, 17, 185}, {0, 185, 17, 185}, "a position past the end"},
      {200, 100, 100, 0, 15, 10, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, "page = maxpos: arrows only"},
      {200, 100, 150, 30, 15, 10, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, "page > maxpos: arrows only"},
      {200, 0, 0, 0, 15, 10, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, "no range"},
      {30, 100, 10, 50, 15, 10, {0, 15, 17, 5}, {0, 5, 17, 15}, {0, 15, 17, 15}, "no track between the arrows"},
  };
  for (const Case& c : cases) {
    const duScrollRects r = vexo::guibase::scroll_rects(17, c.length, true, c.maxpos, c.page, c.pos, c.arrow, c.min_thumb);
    // The arrows are checked in each row, including those without a thumb, because they depend on
    // the length and the arrow size alone.
    EXPECT_EQ(as_vector(r.up), (Rect{0, 0, 17, c.arrow})) << c.why;
    EXPECT_EQ(as_vector(r.down), (Rect{0, c.length - c.arrow, 17, c.length})) << c.why;
    EXPECT_EQ(as_vector(r.page_up), c.page_up) << c.why;
    EXPECT_EQ(as_vector(r.thumb), c.thumb) << c.why;
    EXPECT_EQ(as_vector(r.page_down), c.page_down) << c.why;
    // The horizontal bar is the mirror image.
    const duScrollRects h = vexo::guibase::scroll_rects(c.length, 17, false, c.maxpos, c.page, c.pos, c.arrow, c.min_thumb);
    // Swapping x and y turns the vertical thumb (0,94,17,106) into (94,0,106,17), so one table
    // serves both directions.
    EXPECT_EQ(as_vector(h.thumb), (Rect{c.thumb[1], c.thumb[0], c.thumb[3], c.thumb[2]})) << c.why;
  }
}

TEST_F(ScrollBar, ElementsTakeTheSkinValues) {
  duScroll* v = bar(u"vbar");
  // Part rectangles are relative to the bar: vbar lies at (10,10) in the window, yet its thumb
  // starts at x 0. Mouse positions in these tests need the bar's corner added.
  EXPECT_EQ(as_vector(v->GetPartRect(DU_SCROLL_THUMB)), (Rect{0, 15, 17, 27}));
  v->SetPos(280);
  EXPECT_EQ(as_vector(v->GetPartRect(DU_SCROLL_THUMB)), (Rect{0, 173, 17, 185}));
  duScroll* h = bar(u"hbar");
  h->SetPos(280);
  EXPECT_EQ(as_vector(h->GetPartRect(DU_SCROLL_THUMB)), (Rect{173, 0, 185, 17}));
  EXPECT_EQ(as_vector(h->GetPartRect(DU_SCROLL_DOWNARROW)), (Rect{185, 0, 200, 17}));
  EXPECT_EQ(as_vector(bar(u"mini")->GetPartRect(DU_SCROLL_THUMB)), (Rect{15, 0, 55, 17}));
  EXPECT_EQ(bar(u"equal")->GetStep(), 1) << "default step";

  // Negative values are ignored; setters recompute but do not clamp.
  v->SetMaxPos(-1);
  v->SetPage(-5);
  v->SetPos(-3);
  v->SetArrowHeight(-2);
  v->SetStep(-4);
  EXPECT_EQ(std::vector<int>({v->GetMaxPos(), v->GetPage(), v->GetPos(), v->GetArrowHeight(), v->GetStep()}),
            std::vector<int>({300, 20, 280, 15, 20}));
  // With the page as large as the range the thumb goes at once, although the position stays at
  // 280.
  v->SetPage(300);
  EXPECT_EQ(as_vector(v->GetPartRect(DU_SCROLL_THUMB)), (Rect{0, 0, 0, 0}));
  // A null style name is stored as an empty string, so the getter can still be dereferenced.
  v->SetUpStyle(nullptr);
  EXPECT_EQ(v->GetUpStyle()[0], 0);
}

TEST_F(ScrollBar, NoThumbBarsIgnorePressesAndTheWheel) {
  for (const char16_t* name : {u"equal", u"over"}) {
    duScroll* b = bar(name);
    RECT r;
    Plugin_GetRect(b, &r);
    mouse(Mouse::kMove, r.left + 100, r.top + 8);
    mouse(Mouse::kLeftDown, r.left + 100, r.top + 8);
    mouse(Mouse::kLeftUp, r.left + 100, r.top + 8);
    // 190 along a bar of 200 is on the down arrow, which begins at 185.
    mouse(Mouse::kMove, r.left + 190, r.top + 8);
    mouse(Mouse::kLeftDown, r.left + 190, r.top + 8);
    // 300 ms would be enough for three repetitions if the press had started the timer.
    advance_and_run(clock_, 300);
    mouse(Mouse::kLeftUp, r.left + 190, r.top + 8);
    // Calling the handler directly leaves the focus out of it, so the bar itself has to refuse the
    // two notches.
    b->OnMouseWheel(0, -240, 0, 0);
    EXPECT_EQ(calls(), Log{});
    EXPECT_EQ(b->GetPos(), 0);
  }
}

TEST_F(ScrollBar, WheelStepsWholeNotchesAndTellsTheHost) {
  Log seen;
  for (const char16_t* name : {u"vbar", u"hbar"}) {
    duScroll* b = bar(name);
    ASSERT_EQ(Plugin_SetFocus(b, 1), 1);
    // Drops the events collected so far, those of the focus change among them.
    events();
    RECT r;
    Plugin_GetRect(b, &r);
    // The deltas are divided by 120 and cut towards zero: 60 gives 0 notches but is still
    // reported, -240 moves 2 * 20 down to 40, -1200 moves 200 further to 240, and 250 counts as 2
    // notches up, back to 200.
    mouse(Mouse::kWheel, r.left + 5, r.top + 5, 60);
    mouse(Mouse::kWheel, r.left + 5, r.top + 5, -240);
    mouse(Mouse::kWheel, r.left + 5, r.top + 5, -1200);
    mouse(Mouse::kWheel, r.left + 5, r.top + 5, 250);
    const Log told = events_of({DUM_VSCROLL, DUM_HSCROLL});
    seen.insert(seen.end(), told.begin(), told.end());
  }
  EXPECT_EQ(calls(), (Log{"v 6 0", "v 7 40", "v 7 240", "v 6 200", "h 6 0", "h 7 40", "h 7 240", "h 6 200"}));
  EXPECT_EQ(seen, (Log{"vbar 28 6 0", "vbar 28 7 40", "vbar 28 7 240", "vbar 28 6 200", "hbar 29 6 0",
                                  "hbar 29 7 40", "hbar 29 7 240", "hbar 29 6 200"}))
      << "60 is no whole notch; 10 notches of 20 from 40 reach 240";
}

TEST_F(ScrollBar, HoldingInThePageRegionRepeatsUntilTheThumbReachesThePointer) {
  // The pointer at bar y 150 lies in page k = trunc(135 / 11.33) = 11: pages stop at 220.
  mouse(Mouse::kMove, 18, 160);
  mouse(Mouse::kLeftDown, 18, 160);
  EXPECT_EQ(calls(), (Log{"v 5 20"})) << "the press moves one page at once";
  advance_and_run(clock_, 99);
  EXPECT_EQ(calls(), Log{}) << "no repetition before 100 ms";
  // Together with the 99 ms before, this makes 1200 ms and thus twelve repetitions. Ten of them go
  // from 40 to 220; the last two move nothing but are still reported.
  advance_and_run(clock_, 1101);
  EXPECT_EQ(calls(), (Log{"v 5 40", "v 5 60", "v 5 80", "v 5 100", "v 5 120", "v 5 140", "v 5 160", "v 5 180",
                          "v 5 200", "v 5 220", "v 5 220", "v 5 220"}));
  // Bar y 180 is 165 into the track, and 165 / 11.33 cut to a whole number is 14, so the new limit
  // is 14 * 20 = 280. The held press picks this up without another click.
  mouse(Mouse::kMove, 18, 190);
  advance_and_run(clock_, 400);
  EXPECT_EQ(calls(), (Log{"v 5 240", "v 5 260", "v 5 280", "v 5 280"})) << "page 14 under the pointer now";
  mouse(Mouse::kMove, 100, 190);
  advance_and_run(clock_, 500);
  mouse(Mouse::kMove, 18, 190);
  advance_and_run(clock_, 500);
  EXPECT_EQ(calls(), Log{}) << "leaving the bar stopped it; coming back does not restart it";
  mouse(Mouse::kLeftUp, 18, 190);
}

TEST_F(ScrollBar, HeldArrowRepeatsUntilTheRelease) {
  duScroll* h = bar(u"hbar");
  mouse(Mouse::kMove, 230, 18);
  // The part states seen here are 1 for normal, 2 with the pointer over the part and 4 while it is
  // pressed.
  EXPECT_EQ(h->GetPartState(DU_SCROLL_DOWNARROW), 2);
  mouse(Mouse::kLeftDown, 230, 18);
  EXPECT_EQ(h->GetPartState(DU_SCROLL_DOWNARROW), 4);
  // The press scrolls to 20 at once, and the repetitions at 100 and 200 ms give 40 and 60.
  advance_and_run(clock_, 250);
  mouse(Mouse::kLeftUp, 230, 18);
  EXPECT_EQ(h->GetPartState(DU_SCROLL_DOWNARROW), 2) << "over again after the release";
  // The timer has to be stopped by the release: any step in these 300 ms would appear in the log
  // checked at the end.
  advance_and_run(clock_, 300);
  mouse(Mouse::kMove, 45, 18);
  mouse(Mouse::kLeftDown, 45, 18);
  mouse(Mouse::kLeftUp, 45, 18);
  EXPECT_EQ(calls(), (Log{"h 2 20", "h 2 40", "h 2 60", "h 1 40"}));
  EXPECT_EQ(h->GetPartState(DU_SCROLL_DOWNARROW), 1);
}

TEST_F(ScrollBar, ThumbDragsLandWhereTheTrackingFormulaPutsThem) {
  // newPos = (trunc(start / 280 * 158.67) + pointer travel) * 280 / 158.67, within 0 .. 280.
  struct Case {
    int start_pos;
    int press_y;
    std::vector<int> moves;
    Log expected;
  } cases[] = {
      {0, 30, {80, 250, 30}, {"v 3 88", "v 3 280", "v 3 0"}},
      {140, 110, {160, 10}, {"v 3 227", "v 3 0"}},
      {280, 190, {191, 140}, {"v 3 280", "v 3 190"}},
  };
  duScroll* v = bar(u"vbar");
  // From 140 the thumb starts at trunc(79.33) = 79. The pointer goes from 110 to 160, so 129 * 280
  // / 158.67 = 227.6 is cut to 227. Travel is measured from the press and not from the last move,
  // which is why returning to y 30 in the first row gives 0 again.
  for (const Case& c : cases) {
    v->SetPos(c.start_pos);
    mouse(Mouse::kMove, 18, c.press_y);
    mouse(Mouse::kLeftDown, 18, c.press_y);
    EXPECT_EQ(v->GetPartState(DU_SCROLL_THUMB), 4);
    // The capture keeps the moves coming once the pointer is off the bar, as at y 250, below its
    // end at 210.
    EXPECT_EQ(Plugin_GetCapture(v), v);
    for (int y : c.moves) mouse(Mouse::kMove, 18, y);
    mouse(Mouse::kLeftUp, 18, c.moves.back());
    EXPECT_EQ(calls(), c.expected) << "from " << c.start_pos;
    EXPECT_EQ(Plugin_GetCapture(v), nullptr);
    // The thumb goes back to 1 and not to 2, even when the pointer is still on it, as in the first
    // row. A released arrow behaves differently and shows 2.
    EXPECT_EQ(v->GetPartState(DU_SCROLL_THUMB), 1);
  }
}

TEST_F(ScrollBar, DragsSurviveTheHostChangingTheBar) {
  duScroll* v = bar(u"vbar");
  mouse(Mouse::kMove, 18, 30);
  mouse(Mouse::kLeftDown, 18, 30);
  // Two arrows of 100 fill the bar's length of 200, so there is no free track to divide by, and
  // the drag has to report 0.
  v->SetArrowHeight(100);  // the host shrinks the track to nothing during the drag
  mouse(Mouse::kMove, 18, 80);
  mouse(Mouse::kLeftUp, 18, 80);
  EXPECT_EQ(calls(), (Log{"v 3 0"}));

  v->SetArrowHeight(15);
  advance_and_run(clock_, 1000);  // a new press, not a double click
  mouse(Mouse::kLeftDown, 18, 30);
  ASSERT_EQ(Plugin_GetCapture(v), v);
  v->SetPage(300);  // everything on one page now: the bar ignores presses, but the drag must end
  mouse(Mouse::kLeftUp, 18, 30);
  EXPECT_EQ(Plugin_GetCapture(v), nullptr);
  EXPECT_EQ(v->GetPartState(DU_SCROLL_THUMB), 1);
}

TEST_F(ScrollBar, TinyThumbPagesStayInRange) {
  duScroll* t = bar(u"tiny");
  // On the down arrow the pointer lies 2.16e9 thumb lengths down, beyond int32.
  mouse(Mouse::kMove, 258, 209);
  mouse(Mouse::kMove, 258, 190);
  // Bar y 180 is still above the down arrow, so this is a page press: one page of 1 at once and
  // one more at 100 and at 200 ms.
  mouse(Mouse::kLeftDown, 258, 190);
  advance_and_run(clock_, 200);
  mouse(Mouse::kLeftUp, 258, 190);
  EXPECT_EQ(calls(), (Log{"v 5 1", "v 5 2", "v 5 3"}));
  // Near the far end the pointer at bar y 20 lies above the thumb, so a page up takes exactly 1
  // off a position close to the int32 limit.
  t->SetPos(1999999000);
  mouse(Mouse::kMove, 258, 30);
  mouse(Mouse::kLeftDown, 258, 30);
  mouse(Mouse::kLeftUp, 258, 30);
  EXPECT_EQ(calls(), (Log{"v 4 1999998999"}));
}

TEST_F(ScrollBar, PartsLookTheirState) {
  const std::string png = save_png(hwnd_, "scroll_bars.png");
  EXPECT_EQ(element_test::pixel(hwnd_, 18, 15), scroll_test::kArrowNormal) << png;
  EXPECT_EQ(element_test::pixel(hwnd_, 18, 30), scroll_test::kThumbNormal);
  EXPECT_EQ(element_test::pixel(hwnd_, 18, 100), scroll_test::kBarBg) << "the page regions show the bar";
  EXPECT_EQ(element_test::pixel(hwnd_, 100, 48), scroll_test::kBarBg) << "no thumb when page = maxpos";
  mouse(Mouse::kMove, 18, 15);
  EXPECT_EQ(element_test::pixel(hwnd_, 18, 15), scroll_test::kArrowOver);
  // Moving on to the thumb must also repaint the arrow that was left, or it would keep its
  // highlighted look.
  mouse(Mouse::kMove, 18, 30);
  EXPECT_EQ(element_test::pixel(hwnd_, 18, 15), scroll_test::kArrowNormal);
  mouse(Mouse::kLeftDown, 18, 30);
  EXPECT_EQ(element_test::pixel(hwnd_, 18, 30), scroll_test::kThumbPress);
  mouse(Mouse::kLeftUp, 18, 30);
  EXPECT_EQ(element_test::pixel(hwnd_, 18, 30), scroll_test::kThumbNormal);
}

}  // namespace
