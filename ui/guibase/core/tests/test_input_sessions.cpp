// Scripted input sessions on the virtual clock: the exact element events a host window gets
// ("name code param1 param2") for pointer moves, hover, leave, clicks, double clicks, a drag
// under element capture, a disabled element, Tab, keys and the wheel.
//
// The "session" window lies at (100, 100), 300 x 200; its elements in client coordinates:
//   a (10,10)-(90,50) taborder 2     b (100,10)-(180,50) taborder 1    c (190,10)-(270,50) taborder 3
//   h (10,60)-(90,100) hidden, tab 4  d (100,60)-(180,100)              p (190,60)-(270,100) probe
//   hot (10,120)-(90,160) alwayshot
#include <gtest/gtest.h>

#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "shared/messages.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/element_test_util.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

using element_test::Probe;
using vexo::testing::advance_and_run;
using vexo::testing::inject_click;
using vexo::testing::inject_key;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;
using vexo::testing::run_until_idle;
using guibase_test::Log;

namespace {

// Pointer injection takes screen coordinates while the logged events carry client ones, so a
// test's (30, 30) is injected at (130, 130).
constexpr int kWindowLeft = 100;
constexpr int kWindowTop = 100;

// events() returns what was logged since its last call, so a bare call just drops the setup's
// events. Codes in the log: 3 enter, 4 leave, 5 and 6 left press and release, 7 and 8 the same for
// the right button, 9 hover, 10 double click, 11 focus lost, 12 focus gained.
class InputSessions : public element_test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    hwnd_ = attach(u"session");
  }
  // Pointer input at a client point of the session window.
  void mouse(Mouse event, int x, int y, int wheel = 0) {
    inject_mouse(event, kWindowLeft + x, kWindowTop + y, wheel);
    run_until_idle();
  }
  void click(int x, int y) {
    inject_click(kWindowLeft + x, kWindowTop + y);
    run_until_idle();
  }

  HWND hwnd_ = nullptr;
};

TEST_F(InputSessions, EnterMoveLeaveAndHoverAfter200Ms) {
  mouse(Mouse::kMove, 30, 30);
  mouse(Mouse::kMove, 35, 32);
  EXPECT_EQ(events(), (Log{"a 3 30 30"})) << "entering a; moving inside it says nothing";
  // One millisecond short must stay silent. The hover then carries the last position, (35, 32),
  // not the one where the pointer entered.
  advance_and_run(clock_, 199);
  EXPECT_EQ(events(), Log{});
  advance_and_run(clock_, 1);
  EXPECT_EQ(events(), (Log{"a 9 35 32"})) << "hover once the pointer rested 200 ms";
  advance_and_run(clock_, 1000);
  EXPECT_EQ(events(), Log{}) << "hover comes once";
  // Leaving the window logs a leave but keeps a as the hover element. The return therefore logs no
  // enter, and the later move to b logs a second leave for the one enter.
  mouse(Mouse::kMove, -5, 30);
  EXPECT_EQ(events(), (Log{"a 4 0 0"})) << "leaving the window";
  mouse(Mouse::kMove, 30, 30);
  EXPECT_EQ(events(), Log{}) << "back over the same element: still its hover element";
  mouse(Mouse::kMove, 120, 30);
  mouse(Mouse::kMove, 95, 30);
  EXPECT_EQ(events(), (Log{"a 4 0 0", "b 3 120 30", "b 4 0 0", "session 3 95 30"}));
}

TEST_F(InputSessions, PressesReleasesAndDoubleClicks) {
  mouse(Mouse::kMove, 120, 30);
  events();
  click(120, 30);
  EXPECT_EQ(events(), (Log{"b 5 120 30", "b 12 0 0", "b 6 120 30"})) << "a click gives b the focus";
  mouse(Mouse::kRightDown, 121, 31);
  mouse(Mouse::kRightUp, 121, 31);
  EXPECT_EQ(events(), (Log{"b 7 121 31", "b 8 121 31"}));
  // The 600 ms keep the next press from pairing with the first click; the 100 ms below are short
  // enough to pair. Code 10 then replaces the second 5, while the release still logs 6.
  clock_.advance(600);
  click(120, 30);
  clock_.advance(100);
  click(120, 30);
  EXPECT_EQ(events(), (Log{"b 5 120 30", "b 6 120 30", "b 10 120 30", "b 6 120 30"})) << "the second press is a double click";
  EXPECT_EQ(GetFocusPlugin(hwnd_), element(hwnd_, u"b"));
}

TEST_F(InputSessions, AClickOnTheRootDoesNotTakeTheFocus) {
  click(120, 30);
  events();
  clock_.advance(1000);
  // (95, 150) lies just right of hot, on bare root. No move is needed first: the leave and the
  // enter are logged ahead of the press.
  click(95, 150);
  EXPECT_EQ(events(), (Log{"b 4 0 0", "session 3 95 150", "session 5 95 150", "session 6 95 150"}));
  EXPECT_EQ(GetFocusPlugin(hwnd_), element(hwnd_, u"b"));
  clock_.advance(1000);
  // Focus changes on the press, not the release: between a's 5 and 6 the old element logs 11, then
  // the new one 12.
  click(30, 30);
  EXPECT_EQ(events(), (Log{"session 4 0 0", "a 3 30 30", "a 5 30 30", "b 11 0 0", "a 12 0 0", "a 6 30 30"}));
}

TEST_F(InputSessions, CaptureDragGoesToTheCapturingElementAlsoBeyondTheWindow) {
  duPlugin* a = element(hwnd_, u"a");
  // Each element event reaches the host with the element in WPARAM and its details in LPARAM.
  // Capture is taken inside the press event, so it already holds when the first move of the drag
  // arrives.
  set_behaviour(hwnd_, [a](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg != WM_VEXO_SKIN_EVENT || reinterpret_cast<duPlugin*>(w) != a) return std::nullopt;
    const auto* info = reinterpret_cast<const duNotifyInfo*>(l);
    if (info->code == DUM_MOUSELDOWN) Plugin_SetCapture(a);
    if (info->code == DUM_MOUSELUP) Plugin_ReleaseCapture(a);
    return 0;
  });
  mouse(Mouse::kMove, 30, 30);
  mouse(Mouse::kLeftDown, 30, 30);
  EXPECT_EQ(events(), (Log{"a 3 30 30", "a 5 30 30", "a 12 0 0"}));
  EXPECT_EQ(Plugin_GetCapture(a), a);
  mouse(Mouse::kMove, 120, 30);
  mouse(Mouse::kMove, 220, 30);
  mouse(Mouse::kMove, -50, -60);
  mouse(Mouse::kLeftUp, -50, -60);
  EXPECT_EQ(events(), (Log{"a 6 -50 -60"})) << "no mouse-in for b or c while a holds the capture";
  EXPECT_EQ(Plugin_GetCapture(a), nullptr);
  // Releasing the capture logs no leave by itself. a stays the hover element until this move,
  // which logs its leave and then c's enter.
  mouse(Mouse::kMove, 220, 30);
  EXPECT_EQ(events(), (Log{"a 4 0 0", "c 3 220 30"}));
}

TEST_F(InputSessions, DisabledElementGetsNoEventsAndTheArrow) {
  duPlugin* d = element(hwnd_, u"d");
  EXPECT_EQ(Plugin_SetDisable(d, 1), 0) << "the previous flag";
  EXPECT_EQ(Plugin_SetDisable(d, 1), 0) << "unchanged";
  mouse(Mouse::kMove, 95, 80);
  events();
  // Without a different cursor set first, the arrow check below could pass even if the moves
  // changed nothing.
  SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
  mouse(Mouse::kMove, 120, 80);
  mouse(Mouse::kMove, 121, 80);
  click(121, 80);
  mouse(Mouse::kRightDown, 121, 80);
  mouse(Mouse::kRightUp, 121, 80);
  // 300 ms is past the 200 ms hover time, so the missing 9 comes from the disabled flag, not from
  // the clock.
  advance_and_run(clock_, 300);
  EXPECT_EQ(events(), (Log{"session 4 0 0"})) << "only the root's leave";
  EXPECT_EQ(GetCtrlManager(hwnd_)->GetHover(), d) << "a disabled element still becomes the hover element";
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(GetFocusPlugin(hwnd_), nullptr);
  EXPECT_EQ(Plugin_SetDisable(d, 0), 1);
  mouse(Mouse::kMove, 122, 80);
  click(122, 80);
  EXPECT_EQ(events(), (Log{"d 5 122 80", "d 12 0 0", "d 6 122 80"})) << "enabled again; still the hover element";
}

TEST_F(InputSessions, TabVisitsTheTabOrderSkippingHiddenElements) {
  // With no focus yet, the first Tab takes the lowest taborder, b; after c it wraps back to b.
  for (int i = 0; i < 4; ++i) inject_key(VK_TAB);
  run_until_idle();
  EXPECT_EQ(events(), (Log{"b 12 0 0", "b 11 0 0", "a 12 0 0", "a 11 0 0", "c 12 0 0", "c 11 0 0", "b 12 0 0"}))
      << "1, 2, 3, 1: h (taborder 4) is hidden";
  // Focus is on b, so with h shown three Tabs go to 2, 3 and 4, reaching h where the first round
  // wrapped.
  Plugin_SetVisible(element(hwnd_, u"h"), 1);
  events();
  inject_key(VK_TAB);
  inject_key(VK_TAB);
  inject_key(VK_TAB);
  run_until_idle();
  EXPECT_EQ(events(), (Log{"b 11 0 0", "a 12 0 0", "a 11 0 0", "c 12 0 0", "c 11 0 0", "h 12 0 0"}));
}

TEST_F(InputSessions, KeysAndTheWheelGoToTheFocusElement) {
  duPlugin* p = element(hwnd_, u"p");
  ASSERT_EQ(SetFocusPlugin(hwnd_, p), 1);
  EXPECT_EQ(events(), (Log{"p 12 0 0"}));
  mouse(Mouse::kMove, 30, 30);
  events();
  // The key is not pumped here; the run inside mouse() below delivers it together with the wheel.
  inject_key('A');
  mouse(Mouse::kWheel, 30, 30, -120);
  // p:init is left from the probe's creation. 65 is 'A', and the wheel reports its screen
  // position, 100 + 30.
  EXPECT_EQ(Probe::log(), (Log{"p:init", "p:key 65 1", "p:wheel 0 -120 130 130"}));
  EXPECT_EQ(events(), Log{}) << "the wheel over a, the hover element: no leave or enter";
}

TEST_F(InputSessions, AlwaysHotLayoutTracksThePointerOverItsArea) {
  duPlugin* hot = element(hwnd_, u"hot");
  EXPECT_EQ(Plugin_GetState(hot), 1);
  mouse(Mouse::kMove, 20, 130);
  EXPECT_EQ(Plugin_GetState(hot), 2);
  mouse(Mouse::kMove, 95, 130);
  EXPECT_EQ(Plugin_GetState(hot), 1);
}

// A host's event table: the first row whose code matches and whose pattern matches the
// element's name is called, and its result is the answer.
struct Router {
  int single(duPlugin* plugin, intptr_t x, intptr_t) {
    calls.push_back("single " + vexo::u16_to_utf8(plugin->GetName()).value() + " " + std::to_string(x));
    return 1;
  }
  int root(duPlugin*, intptr_t, intptr_t) {
    calls.push_back("root in");
    return 2;
  }
  int down(duPlugin* plugin, intptr_t, intptr_t) {
    calls.push_back("down " + vexo::u16_to_utf8(plugin->GetName()).value());
    return 3;
  }
  std::vector<std::string> calls;
};

// Both * rows fit a left press and the first one wins, so the second never runs. The ? row fits
// the name a, and se*n fits session.
const tagSkinEventEntry<Router> kRoutes[] = {
    {u"?", DUM_MOUSEIN, &Router::single},
    {u"se*n", DUM_MOUSEIN, &Router::root},
    {u"*", DUM_MOUSELDOWN, &Router::down},
    {u"*", DUM_MOUSELDOWN, &Router::single},
    {nullptr, 0, nullptr},
};

TEST_F(InputSessions, EventTableRoutesByCodeAndNamePattern) {
  Router router;
  std::vector<LRESULT> answers;
  set_behaviour(hwnd_, [&](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg != WM_VEXO_SKIN_EVENT) return std::nullopt;
    auto* plugin = reinterpret_cast<duPlugin*>(w);
    // Each handler returns its own number, so the answers name the rows: a's enter 1, a's leave 0,
    // the root's enter 2, its press 3, its release 0.
    answers.push_back(route_skin_event(&router, kRoutes, plugin, plugin->GetName(),
                                       reinterpret_cast<const duNotifyInfo*>(l), MatchString));
    return answers.back();
  });
  mouse(Mouse::kMove, 30, 30);
  mouse(Mouse::kMove, 95, 30);
  click(95, 30);
  EXPECT_EQ(router.calls, (Log{"single a 30", "root in", "down session"}));
  EXPECT_EQ(answers, (std::vector<LRESULT>{1, 0, 2, 3, 0})) << "a's leave and the release match no row";
  // The name x fits the ? row, yet null event details give 0, so single is not reached with the
  // null element.
  EXPECT_EQ(route_skin_event(&router, kRoutes, nullptr, u"x", nullptr, MatchString), 0);
}

}  // namespace
