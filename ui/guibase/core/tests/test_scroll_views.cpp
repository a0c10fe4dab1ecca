// The scrolled views and hosted windows: how a scroll view fits its bars to its content (table),
// content coordinates and offsets, the wheel that needs the focus, a scroll view's picture moved
// by its offsets and clipped beside its bars (pixel table), the scroll container's wheel after a
// click in its content, the remote control's clamped positions, and a real child window placed,
// shown and hidden by an hwndobj.
#include <gtest/gtest.h>

#include "platform/user/user.h"
#include "ui/guibase/core/du_hwnd_obj.h"
#include "ui/guibase/core/du_remote_ctrl.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_scroll_container.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/scroll_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using scroll_test::as_vector;
using scroll_test::SizedView;
using vexo::testing::Mouse;
using guibase_test::Log;
using guibase_test::Rect;

namespace {

class ScrollViews : public scroll_test::ScrollTest {
 protected:
  // The window is a parameter because each test attaches a different one. The cast is unchecked,
  // so the name must belong to a scroll bar.
  duScroll* bar(HWND hwnd, const char16_t* name) { return static_cast<duScroll*>(element(hwnd, name)); }
};

// A plain child window of `parent` at (0, 0), 40 x 30, visible.
HWND make_child(HWND parent) {
  // The static initialiser runs once per process. Several tests make a child, and registering the
  // same class name a second time would fail.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VexoScrollTestChild";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, u"VexoScrollTestChild", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, parent, nullptr,
                         nullptr, nullptr);
}

// The rectangle is in screen coordinates, unlike the part rectangles of a bar, and stays all zero
// when the call fails.
RECT child_window_rect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// The view is 400 x 400 and a bar is 17 thick. Each bar takes room from the other direction, so
// showing one can make the other necessary: with 390 x 500 the height needs the vertical bar, and
// then 390 + 17 = 407 > 400 brings in the horizontal one.
TEST_F(ScrollViews, BarsFitTheContent) {
  HWND hwnd = attach(u"fit");
  auto* view = static_cast<SizedView*>(element(hwnd, u"view"));
  duScroll* vs = bar(hwnd, u"vs");
  duScroll* hs = bar(hwnd, u"hs");
  struct Case {
    int cx, cy;
    int horz, vert;              // shown
    // The page is the room left in that direction: 400, or 383 when the other bar is shown as
    // well. -1 marks a hidden bar, whose page is not compared.
    int horz_page, vert_page;
    Rect hs_rect, view_rect;
    const char* why;
  } cases[] = {
      {500, 300, 1, 0, 400, -1, {0, 383, 400, 400}, {0, 0, 400, 383}, "17 + 300 > 400 is false: no vertical bar"},
      {390, 390, 0, 0, -1, -1, {}, {0, 0, 400, 400}, "nothing overflows"},
      {300, 500, 0, 1, -1, 400, {}, {0, 0, 383, 400}, "height only"},
      {383, 500, 0, 1, -1, 400, {}, {0, 0, 383, 400}, "the content just fits beside the bar"},
      {390, 500, 1, 1, 383, 383, {0, 383, 383, 400}, {0, 0, 383, 383}, "the vertical bar makes the width overflow"},
      {500, 390, 1, 1, 383, 383, {0, 383, 383, 400}, {0, 0, 383, 383}, "the horizontal bar makes the height overflow"},
      {600, 800, 1, 1, 383, 383, {0, 383, 383, 400}, {0, 0, 383, 383}, "both; the horizontal bar stops at the other"},
  };
  // The rows share one view, so going from row to row also checks that bars shown earlier are
  // hidden again.
  for (const Case& c : cases) {
    view->cx = c.cx;
    view->cy = c.cy;
    EXPECT_EQ(view->UpdateScrollBars(), 1);
    EXPECT_EQ(Plugin_IsVisible(hs), c.horz) << c.why;
    EXPECT_EQ(Plugin_IsVisible(vs), c.vert) << c.why;
    if (c.horz != 0) {
      EXPECT_EQ(hs->GetMaxPos(), c.cx) << c.why;
      EXPECT_EQ(hs->GetPage(), c.horz_page) << c.why;
      EXPECT_EQ(rect_of(hwnd, u"hs"), c.hs_rect) << c.why;
    }
    if (c.vert != 0) {
      EXPECT_EQ(vs->GetMaxPos(), c.cy) << c.why;
      EXPECT_EQ(vs->GetPage(), c.vert_page) << c.why;
      // The vertical bar keeps the full height even when both are shown; it is the horizontal one
      // that gives way at the corner.
      EXPECT_EQ(rect_of(hwnd, u"vs"), (Rect{383, 0, 400, 400})) << c.why;
    }
    RECT view_rect;
    view->GetViewRect(&view_rect);
    EXPECT_EQ(as_vector(view_rect), c.view_rect) << c.why;
  }
  // Naming an element that does not exist makes the update fail, and the view rectangle then comes
  // back as all zero. The rectangle below is deliberately left without a value, so the call has to
  // fill it.
  view->SetVertScrollBar(u"nothing");
  EXPECT_EQ(view->UpdateScrollBars(), 0) << "a bar missing";
  RECT none;
  view->GetViewRect(&none);
  EXPECT_EQ(as_vector(none), (Rect{0, 0, 0, 0}));
}

TEST_F(ScrollViews, OffsetsFollowTheBarsAndShrinkingContentPullsThemBack) {
  HWND hwnd = attach(u"fit");
  auto* view = static_cast<SizedView*>(element(hwnd, u"view"));
  duScroll* hs = bar(hwnd, u"hs");
  view->cx = 500;
  view->cy = 300;
  view->UpdateScrollBars();
  // Drag the horizontal thumb to the end: the offset is the bar's position.
  RECT thumb = hs->GetPartRect(DU_SCROLL_THUMB);
  // The thumb rectangle is relative to the bar. It can be used as a client x here because this bar
  // starts at x 0.
  mouse(Mouse::kMove, thumb.left + 5, 390);
  mouse(Mouse::kLeftDown, thumb.left + 5, 390);
  // 300 pixels is far beyond the track, so the position stops at its largest value, content less
  // page: 500 - 400 = 100.
  mouse(Mouse::kMove, thumb.left + 300, 390);
  mouse(Mouse::kLeftUp, thumb.left + 300, 390);
  POINT offset{};
  view->GetScrollOffset(&offset);
  EXPECT_EQ(offset.x, 100);
  mouse(Mouse::kMove, 50, 60);
  mouse(Mouse::kLeftDown, 50, 60);
  mouse(Mouse::kLeftUp, 50, 60);
  ASSERT_EQ(view->presses.size(), 1u);
  EXPECT_EQ(view->presses[0].x, 150) << "content x = client x + offset - view left";
  EXPECT_EQ(view->presses[0].y, 60);

  // The largest offset is now 450 - 400 = 50. View and bar both have to come back from 100,
  // otherwise the picture and the thumb would disagree.
  view->cx = 450;
  view->UpdateScrollBars();
  view->GetScrollOffset(&offset);
  EXPECT_EQ(offset.x, 50) << "back to the new end";
  EXPECT_EQ(hs->GetPos(), 50);
  view->cx = 390;
  view->UpdateScrollBars();
  view->GetScrollOffset(&offset);
  EXPECT_EQ(offset.x, 0) << "no bar, no offset";
  EXPECT_EQ(hs->GetPos(), 0);
}

TEST_F(ScrollViews, ScrollEventCodes) {
  HWND hwnd = attach(u"fit");
  auto* view = static_cast<SizedView*>(element(hwnd, u"view"));
  skin_test::DebugLines lines;
  // The handlers are called directly, without any bar, to show that the offset takes the position
  // exactly as it is passed.
  view->OnVScroll(DUSB_THUMBTRACK, 70);
  view->OnHScroll(DUSB_LINEDOWN, 20);
  POINT offset{};
  view->GetScrollOffset(&offset);
  EXPECT_EQ(offset.x, 20);
  EXPECT_EQ(offset.y, 70);
  // The reset ignores the position given with it: 33 is passed and the offset becomes 0.
  view->OnVScroll(DUSB_RESET, 33);
  view->OnVScroll(9, 44);
  view->OnHScroll(-1, 55);
  view->GetScrollOffset(&offset);
  EXPECT_EQ(offset.y, 0) << "code 0 resets; unknown codes change nothing";
  EXPECT_EQ(offset.x, 20);
  EXPECT_NE(lines.text().find("OnVScroll Error pos[44]"), std::string::npos) << lines.text();
  EXPECT_EQ(lines.text().find("pos[55]"), std::string::npos) << "only the vertical handler writes it";
  // Content of 800 in a view of 400 makes the vertical bar appear, and that change is logged.
  view->cy = 800;
  view->UpdateScrollBars();
  EXPECT_NE(lines.text().find("VertScrollBar Show[1]"), std::string::npos) << lines.text();
}

TEST_F(ScrollViews, WheelNeedsTheFocusAndThePointerInside) {
  HWND hwnd = attach(u"fit");
  auto* view = static_cast<SizedView*>(element(hwnd, u"view"));
  duScroll* vs = bar(hwnd, u"vs");
  view->cx = 100;
  view->cy = 800;
  view->UpdateScrollBars();
  mouse(Mouse::kMove, 100, 100);
  // The pointer is inside the view but the focus is not on it, so this wheel has to be dropped.
  view->OnMouseWheel(0, -360, 100, 100);
  EXPECT_EQ(vs->GetPos(), 0) << "no focus";
  ASSERT_EQ(Plugin_SetFocus(view, 1), 1);
  mouse(Mouse::kWheel, 100, 100, -360);
  // -360 is three notches, and each moves this bar by 1.
  EXPECT_EQ(vs->GetPos(), 3);
  // The view keeps the focus here, so the position of the pointer alone decides.
  mouse(Mouse::kWheel, 410, 410, -360);
  EXPECT_EQ(vs->GetPos(), 3) << "the pointer outside the view";
  POINT offset{};
  view->GetScrollOffset(&offset);
  EXPECT_EQ(offset.y, 3);
}

TEST_F(ScrollViews, PictureMovesByTheOffsetsAndStopsBesideTheBars) {
  HWND hwnd = attach(u"picture");
  duPlugin* pic = element(hwnd, u"pic");
  // The wheel that follows reaches the view only while it has the focus.
  ASSERT_EQ(Plugin_SetFocus(pic, 1), 1);
  mouse(Mouse::kWheel, 60, 60, -360);  // 3 notches of 10
  duScroll* phs = bar(hwnd, u"phs");
  const RECT thumb = phs->GetPartRect(DU_SCROLL_THUMB);
  // The horizontal bar lies at (10, 148); drag its thumb 20 pixels: 20 * 112 / 61.23 = 36.
  mouse(Mouse::kMove, 10 + thumb.left + 3, 153);
  mouse(Mouse::kLeftDown, 10 + thumb.left + 3, 153);
  // The pointer ends 23 from the thumb's left edge after pressing at 3, a travel of 20. The
  // rectangle was read before the drag, so the release can use the same value.
  mouse(Mouse::kMove, 10 + thumb.left + 23, 153);
  mouse(Mouse::kLeftUp, 10 + thumb.left + 23, 153);
  mouse(Mouse::kMove, 215, 165);
  // The press gave the bar the focus, and its style has no focused look: the view takes it back.
  Plugin_SetFocus(pic, 1);
  const std::string png = save_png(hwnd, "scroll_view.png");
  // Computes the colour the test picture has at a content position: the low byte of x in red, y in
  // green, and in blue a value that grows by 50 every 256 columns. Content (36,30) gives
  // 0xFF241E64. y is not masked and has to stay below 256; the largest used here is 137 + 30 =
  // 167.
  auto content = [](int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(x & 255) << 16) | (static_cast<uint32_t>(y) << 8) |
           static_cast<uint32_t>(100 + 50 * (x >> 8));
  };
  constexpr int kH = 36;
  constexpr int kV = 30;
  // A window pixel is turned into content by taking off the view's corner (10,10) and adding the
  // offsets: (197,147) shows content (187 + 36, 137 + 30). Both bars' tracks and thumbs are
  // sampled too, which shows that the picture does not paint over them.
  struct Case {
    int x, y;
    uint32_t expected;
    const char* why;
  } cases[] = {
      {10, 10, content(kH, kV), "the view's corner shows content (36, 30)"},
      {120, 90, content(110 + kH, 80 + kV), ""},
      {197, 147, content(187 + kH, 137 + kV), "the last pixel left of and above the bars"},
      {203, 25, scroll_test::kBarBg, "the vertical bar's track above its thumb (40 .. 127)"},
      {203, 80, scroll_test::kThumbNormal, ""},
      {160, 153, scroll_test::kBarBg, "the horizontal bar's track right of its thumb (41 .. 144)"},
      {100, 153, scroll_test::kThumbNormal, ""},
      {5, 5, scroll_test::kBg, "outside the view"},
      {215, 100, scroll_test::kBg, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(element_test::pixel(hwnd, c.x, c.y), c.expected) << c.x << "," << c.y << " " << c.why << " " << png;
  }
  POINT offset{};
  static_cast<duScrollView*>(pic)->GetScrollOffset(&offset);
  EXPECT_EQ(offset.x, kH);
  EXPECT_EQ(offset.y, kV);
}

TEST_F(ScrollViews, ContainerScrollsByWheelOnlyAfterAClickInItsContent) {
  HWND hwnd = attach(u"container");
  auto* box = static_cast<duScrollContainer*>(element(hwnd, u"box"));
  duScroll* cvs = bar(hwnd, u"cvs");
  EXPECT_EQ(Plugin_IsVisible(cvs), 1);
  EXPECT_EQ(Plugin_IsVisible(element(hwnd, u"chs")), 0) << "17 + 180 fits in 200";
  EXPECT_EQ(rect_of(hwnd, u"content"), (Rect{10, 10, 190, 410}));
  // The steps build on one another: position and focus carry over, and a notch that is accepted
  // adds 30. Reordering them changes the expected positions.
  struct Step {
    int click_x, click_y;  // 0: no click before the wheel
    int flag;
    int expected_pos;
    const char* why;
  } steps[] = {
      {0, 0, 0, 0, "no click yet"},
      {50, 50, 1, 30, "a click in the content"},
      {0, 0, 1, 60, ""},
      {200, 50, 0, 90, "a click on the bar gives the bar itself the focus, and it takes the wheel"},
      {50, 50, 1, 120, ""},
      {240, 30, 0, 120, "a click outside"},
  };
  for (const Step& s : steps) {
    if (s.click_x != 0) {
      mouse(Mouse::kMove, s.click_x, s.click_y);
      mouse(Mouse::kLeftDown, s.click_x, s.click_y);
      mouse(Mouse::kLeftUp, s.click_x, s.click_y);
    }
    // The flag and the scrolling are separate. After the click on the bar the flag is 0, yet the
    // position still goes from 60 to 90 because the bar handles the wheel itself.
    EXPECT_EQ(box->GetContentClicked(), s.flag) << s.why;
    mouse(Mouse::kWheel, 100, 100, -120);
    EXPECT_EQ(cvs->GetPos(), s.expected_pos) << s.why;
  }
  EXPECT_EQ(rect_of(hwnd, u"content"), (Rect{10, -110, 190, 290})) << "the view moved up by the offset";
  // Clears the events of the steps above, so that the next check sees just the one caused by the
  // resize.
  events();
  box->SetWidth(220);
  Plugin_Resize(box, nullptr);
  EXPECT_EQ(events_of({DUM_SCROLLCONTAINERSIZE}), (Log{"box 37 220 150"}));
  // Sets the flag again before hiding. Without this click the 0 at the end would prove nothing, as
  // the last step left it at 0.
  mouse(Mouse::kLeftDown, 50, 50);
  mouse(Mouse::kLeftUp, 50, 50);
  EXPECT_EQ(box->GetContentClicked(), 1);
  Plugin_SetVisible(box, 0);
  mouse(Mouse::kMove, 60, 60);
  Plugin_SetVisible(box, 1);
  EXPECT_EQ(box->GetContentClicked(), 0) << "hidden, the container forgot the click";
}

TEST_F(ScrollViews, RemoteControlReportsClampedPositions) {
  HWND hwnd = attach(u"remote");
  auto* holder = static_cast<duHwndObj*>(element(hwnd, u"host"));
  auto* rc = static_cast<duRemoteCtrl*>(element(hwnd, u"rc"));
  HWND child = make_child(hwnd);
  ASSERT_EQ(holder->Attach(child), 1);
  // Discards what attaching the window sent, so the event list below starts with the first
  // SetContentSize.
  events();
  rc->SetContentSize(500, 80);
  duScroll* rhs = bar(hwnd, u"rhs");
  duScroll* rvs = bar(hwnd, u"rvs");
  // The pages are the visible size, 200 x 100. With a content height of 80 nothing can be scrolled
  // vertically.
  EXPECT_EQ(std::vector<int>({rhs->GetMaxPos(), rhs->GetPage(), rvs->GetMaxPos(), rvs->GetPage()}),
            std::vector<int>({500, 200, 80, 100}));
  rhs->SetPos(250);
  rvs->SetPos(40);
  // The shrunken content leaves both stored positions out of range. What is reported is 300 - 200
  // = 100 for x, down from 250, and 0 for y, down from 40, since no height is left.
  rc->SetContentSize(300, -5);
  EXPECT_EQ(rc->GetContentWidth(), 300);
  EXPECT_EQ(rc->GetContentHeight(), 0) << "negative as 0";
  rhs->OnMouseWheel(0, -240, 0, 0);
  EXPECT_EQ(events_of({DUM_REMOTECTRLSCROLL}), (Log{"rc 52 0 0", "rc 52 100 0", "rc 52 100 0"}))
      << "250 within 300 - 200; a wheel at the end stays there";
  rhs->SetPos(30);
  rhs->OnMouseWheel(0, -120, 0, 0);
  EXPECT_EQ(events_of({DUM_REMOTECTRLSCROLL}), (Log{"rc 52 37 0"})) << "a step of 7";
}

TEST_F(ScrollViews, HwndObjPlacesShowsAndHidesItsWindow) {
  HWND hwnd = attach(u"hosted");
  auto* obj = static_cast<duHwndObj*>(element(hwnd, u"obj"));
  duPlugin* holder = element(hwnd, u"holder");
  HWND child = make_child(hwnd);
  // Null and a number that is no window are both refused, so obj has nothing attached before the
  // real child comes.
  EXPECT_EQ(obj->Attach(nullptr), 0);
  EXPECT_EQ(obj->Attach(reinterpret_cast<HWND>(0x1234)), 0);
  ASSERT_EQ(obj->Attach(child), 1);
  EXPECT_EQ(obj->GetHwnd(), child);
  // GetHwnd of the derived class hides that of the base and answers with the attached window. The
  // cast is needed to reach the base version, so the type of the pointer decides which window a
  // caller gets.
  EXPECT_EQ(static_cast<duPlugin*>(obj)->GetHwnd(), hwnd) << "the element's own window stays the host";
  // The child was made at (0,0) with 40 x 30. Attaching alone has moved it and stretched it to the
  // element's 100 x 50.
  EXPECT_EQ(as_vector(child_window_rect(child)), (Rect{30, 35, 130, 85}));
  EXPECT_TRUE(IsWindowVisible(child));

  Plugin_SetVisible(holder, 0);
  EXPECT_FALSE(IsWindowVisible(child)) << "an ancestor hidden";
  Plugin_SetVisible(holder, 1);
  EXPECT_TRUE(IsWindowVisible(child));
  Plugin_SetVisible(holder, 0);
  // Shows the window behind the element's back, so that the next Attach has something to correct:
  // it must apply the visibility of the ancestors and not keep the window's own.
  ShowWindow(child, SW_SHOW);
  obj->Attach(child);
  EXPECT_FALSE(IsWindowVisible(child)) << "attached under a hidden ancestor";
  Plugin_SetVisible(holder, 1);

  holder->SetLeft(60);
  Plugin_Resize(holder, nullptr);
  EXPECT_EQ(as_vector(child_window_rect(child)), (Rect{30, 35, 130, 85})) << "a resize does not move the window";
  // Attaching the same window again places it by the element's current rectangle: the holder has
  // moved 40 to the right, so 30 becomes 70.
  obj->Attach(child);
  EXPECT_EQ(as_vector(child_window_rect(child)), (Rect{70, 35, 170, 85})) << "re-attached";

  // The window is disabled directly and the element reports it, so while one is attached its own
  // state is what counts.
  EnableWindow(child, FALSE);
  EXPECT_EQ(obj->IsDisable(), 1);
  obj->SetDisable(0);
  EXPECT_EQ(IsWindowEnabled(child), TRUE);
  // Focus works on the real window as well: setting it moves the system focus to the child, and
  // clearing it gives the focus to the host window.
  obj->SetFocus(1);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_EQ(obj->IsFocus(), 1);
  obj->SetFocus(0);
  EXPECT_EQ(GetFocus(), hwnd);

  obj->Detach();
  EXPECT_EQ(obj->GetHwnd(), nullptr);
  EXPECT_TRUE(IsWindow(child)) << "the window itself is left alone";
  // After Detach the window must not be affected any more: the child stays enabled while the
  // element is disabled.
  obj->SetDisable(1);
  EXPECT_EQ(IsWindowEnabled(child), TRUE);
  EXPECT_EQ(obj->IsDisable(), 1) << "without a window the element's own flag";
  obj->SetDisable(0);
  // SetHwnd works as another way to attach: the element answers with the child again, which sits
  // in the same rectangle as before the Detach.
  obj->SetHwnd(child);
  EXPECT_EQ(obj->GetHwnd(), child);
  EXPECT_EQ(as_vector(child_window_rect(child)), (Rect{70, 35, 170, 85}));
}

}  // namespace
