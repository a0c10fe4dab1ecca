// The control manager's life: attach refusals, a failed attach that leaves nothing behind, the
// teardown when the window goes (also from a host handler the manager is still inside), the
// host's own messages reaching its procedure, and a skin released or reloaded under attached
// windows.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "platform/text/text.h"
#include "shared/messages.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/element_test_util.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

using element_test::Probe;
using vexo::testing::advance_and_run;
using vexo::testing::inject_click;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;
using vexo::testing::run_until_idle;
using guibase_test::Log;

namespace {

class ControlManager : public element_test::ElementTest {
 protected:
  // A second load of the same config.xml, for tests that release or reload a skin and must not
  // disturb the shared one. The caller owns the result and releases it.
  duWindowManager* load_copy() {
    return LoadStyleW(vexo::utf8_to_u16(folder() + "/config.xml").value().c_str());
  }
};

TEST_F(ControlManager, AttachRefusals) {
  HWND hwnd = attach(u"session");
  HWND other = element_test::make_host();
  // Each call spoils one argument, so a refusal can be pinned to it. None of them may count as an
  // attached window, which the count of 1 below confirms.
  EXPECT_EQ(WindowManager_Attach(nullptr, other, u"session"), 0);
  EXPECT_EQ(WindowManager_Attach(skin(), other, nullptr), 0);
  EXPECT_EQ(WindowManager_Attach(skin(), other, u"Session"), 0) << "template names are case-sensitive";
  EXPECT_EQ(WindowManager_Attach(skin(), nullptr, u"session"), 0);
  EXPECT_EQ(WindowManager_Attach(skin(), hwnd, u"names"), 0) << "attached already";
  EXPECT_EQ(GetPluginByName(hwnd, u"a"), element(hwnd, u"a")) << "the first attach stands";
  EXPECT_EQ(skin()->GetWindowCount(), 1);
  EXPECT_EQ(GetCtrlManager(other), nullptr);
  // This call reports a window without a manager by -1, where the focus calls below return 0 and
  // the lookups null.
  EXPECT_EQ(SetMaxTipWidth(other, 300), -1);
  EXPECT_EQ(GetPluginByName(other, u"a"), nullptr);
  EXPECT_EQ(GetFocusPlugin(other), nullptr);
  EXPECT_EQ(SetFocusPlugin(other, element(hwnd, u"a")), 0);
  EXPECT_EQ(SetFocusPlugin(hwnd, nullptr), 0);
}

TEST_F(ControlManager, AttachRestylesAndSubclassesTheWindow) {
  // The host starts with every frame style that the attach has to remove, so the checks below
  // can't pass by default.
  HWND hwnd = element_test::make_host(WS_POPUP | WS_CAPTION | WS_THICKFRAME, WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME);
  const LONG_PTR procedure = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  ASSERT_EQ(WindowManager_Attach(skin(), hwnd, u"session"), 1);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_EQ(style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), static_cast<LONG_PTR>(WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME), 0);
  // These bits belong to the window class, so they change for every window of that class and not
  // just this one.
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_STYLE) & (CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), procedure);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 300) << "no frame left; placed at the template's size";
  EXPECT_EQ(client.bottom, 200);
}

TEST_F(ControlManager, FailedAttachAtTheLayerStepLeavesNothingLive) {
  HWND hwnd = element_test::make_host();
  const LONG_PTR procedure = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  // Taken before the attach, since the shared fixture may already hold probes; only the difference
  // counts.
  const int alive = Probe::alive();
  // A probe is no window element: the layers get no root and the attach fails after the tree
  // was made.
  tinyxml2::XMLElement* probe = skin()->FindWindowTemplate(u"names")->FirstChildElement("probe");
  ASSERT_NE(probe, nullptr);
  // The manager is driven directly because WindowManager_Attach takes a template name and could
  // not be given this element as root. Discard() is then the caller's duty after the failed
  // Attach.
  auto* manager = new duCtrlManager(skin());
  EXPECT_EQ(manager->Attach(hwnd, probe), 0);
  manager->Discard();
  EXPECT_EQ(Probe::alive(), alive) << "the elements made are destroyed";
  EXPECT_EQ(GetCtrlManager(hwnd), nullptr);
  // Both the procedure and the style must read as before, whether the attach never got to them or
  // put them back.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), procedure);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE), style);
  EXPECT_EQ(WindowManager_Attach(skin(), hwnd, u"session"), 1) << "the window can still attach";
}

TEST_F(ControlManager, DestroyingTheWindowInAHostHandlerIsClean) {
  // The host destroys its window while the manager is inside the event it is handling.
  struct Case {
    int code;
    int x, y;
  } cases[] = {{DUM_MOUSEIN, 30, 30}, {DUM_MOUSELDOWN, 30, 30}, {DUM_SETFOCUS, 30, 30}, {DUM_MOUSELUP, 30, 30},
               {DUM_MOUSELDOWN, 95, 150}};
  // Each case picks the event in which the window dies. One move followed by a click produces them
  // all, so the input is the same and only the code and the point differ.
  for (const Case& c : cases) {
    const int alive = Probe::alive();
    HWND hwnd = attach(u"session");
    EXPECT_EQ(Probe::alive(), alive + 1);
    int destroyed = 0;
    // The code is copied into the handler, while `destroyed` is a reference to the local that is
    // read after the loop has run.
    set_behaviour(hwnd, [&destroyed, code = c.code](HWND h, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (msg == WM_VEXO_SKIN_EVENT && reinterpret_cast<const duNotifyInfo*>(l)->code == code) {
        DestroyWindow(h);
        // The window is gone at this point, so the event is answered here and not passed on to the
        // default handling.
        return 0;
      }
      if (msg == WM_NCDESTROY) ++destroyed;
      return std::nullopt;
    });
    // The host lies at (100, 100) on the screen and the table holds client coordinates: (30, 30)
    // is injected at (130, 130).
    inject_mouse(Mouse::kMove, 100 + c.x, 100 + c.y);
    inject_click(100 + c.x, 100 + c.y);
    run_until_idle();
    EXPECT_FALSE(IsWindow(hwnd)) << c.code;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(GetCtrlManager(hwnd), nullptr);
    EXPECT_EQ(skin()->GetWindowCount(), 0);
    // Compared with the count before the attach: a leaked probe would leave it higher, one freed
    // twice lower.
    EXPECT_EQ(Probe::alive(), alive) << "every element freed, once";
    settle();
  }
}

TEST_F(ControlManager, DeletingTheElementInItsOwnEventHandlerIsClean) {
  HWND hwnd = attach(u"session");
  duPlugin* a = element(hwnd, u"a");
  set_behaviour(hwnd, [a](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_VEXO_SKIN_EVENT && reinterpret_cast<duPlugin*>(w) == a &&
        reinterpret_cast<const duNotifyInfo*>(l)->code == DUM_MOUSELDOWN) {
      // The handler still returns nullopt, so the manager carries on with the event after its
      // element has died.
      Plugin_Delete(a);
    }
    return std::nullopt;
  });
  inject_click(130, 130);
  run_until_idle();
  // `a` dangles from here on; only its pointer value is used.
  EXPECT_EQ(Plugin_IsValid(a), 0);
  EXPECT_EQ(GetPluginByName(hwnd, u"a"), nullptr);
  EXPECT_EQ(GetFocusPlugin(hwnd), nullptr) << "a died before it could take the focus";
  // Entries read name, code, x, y. The pointer never moves, yet session gets the later events
  // because a no longer covers it.
  EXPECT_EQ(events(), (Log{"a 3 30 30", "a 5 30 30", "session 3 30 30", "session 6 30 30"}))
      << "the release finds the root under the pointer";
}

TEST_F(ControlManager, HostTimersCommandsAndKeysReachThePreviousProcedure) {
  HWND hwnd = attach(u"session");
  duPlugin* p = element(hwnd, u"p");
  // 0x7F01 is 32513, the number the probe logs below.
  const UINT_PTR element_timer = 0x7F01;
  ASSERT_EQ(Plugin_SetTimer(p, element_timer, 100), 1);
  // Ids are shared by all elements of a window, so a second element can't take one that is
  // running.
  EXPECT_EQ(Plugin_SetTimer(element(hwnd, u"a"), element_timer, 100), 0) << "the id is in use";
  SetTimer(hwnd, 77, 100, nullptr);
  advance_and_run(clock_, 100);
  PostMessageW(hwnd, WM_COMMAND, 5, 0);
  vexo::testing::inject_key('B');
  run_until_idle();
  // WM_TIMER with id 77, WM_COMMAND with 5 and WM_KEYDOWN with 66, which is 'B'. Both timers were
  // due at 100 ms, but only the host's own reaches its procedure.
  EXPECT_EQ(messages({WM_TIMER, WM_COMMAND, WM_KEYDOWN}), (Log{"0x113 77", "0x111 5", "0x100 66"}))
      << "the host's own timer, command and key; not the element's timer";
  EXPECT_EQ(Probe::log(), (Log{"p:init", "p:timer 32513"}));
  // The call by a already removed the timer, so the owner's own call after it finds nothing and
  // returns 0.
  EXPECT_EQ(Plugin_KillTimer(element(hwnd, u"a"), element_timer), 1) << "whichever element owns it";
  EXPECT_EQ(Plugin_KillTimer(p, element_timer), 0);
  advance_and_run(clock_, 300);
  // Still the init and one tick: 300 ms more brought the probe nothing.
  EXPECT_EQ(Probe::log().size(), 2u);
}

TEST_F(ControlManager, ReleasedSkinLeavesAttachedWindowsDrawingNothing) {
  duWindowManager* copy = load_copy();
  ASSERT_NE(copy, nullptr);
  HWND hwnd = element_test::make_host(WS_POPUP | WS_VISIBLE);
  ASSERT_EQ(WindowManager_Attach(copy, hwnd, u"zorder"), 1);
  settle();
  duPlugin* a = element(hwnd, u"a");
  // Read before the release, to prove that the black found later comes from the lost resources and
  // not from a window that never drew.
  EXPECT_EQ(element_test::pixel(hwnd, 15, 15), 0xFFC82828u);
  ASSERT_EQ(ReleaseStyle(copy), 1);
  // Without this the window would keep its old picture, and the next pixel would say nothing about
  // drawing after the release.
  InvalidateRect(hwnd, nullptr, FALSE);
  settle();
  EXPECT_EQ(element_test::pixel(hwnd, 15, 15), 0xFF000000u) << "no resources: nothing drawn";
  EXPECT_EQ(Plugin_Redraw(a, 1), 1);
  EXPECT_EQ(Plugin_Clone(a, element(hwnd, u"zorder"), nullptr, 1), nullptr) << "the description went with the skin";
  EXPECT_EQ(DrawByStyle(a, u"red", GetDC(hwnd), nullptr, 1, u"", 255), 0);
  DestroyWindow(hwnd);
  settle();
}

TEST_F(ControlManager, ElementsOfAReloadedSkinStillClone) {
  duWindowManager* copy = load_copy();
  ASSERT_NE(copy, nullptr);
  HWND hwnd = element_test::make_host(WS_POPUP | WS_VISIBLE);
  ASSERT_EQ(WindowManager_Attach(copy, hwnd, u"names"), 1);
  // The reload happens under the attached window, so row was made from the description of the
  // first load and the clone has to come from the one present now.
  ASSERT_EQ(copy->ReloadStyle(vexo::utf8_to_u16(folder() + "/config.xml").value().c_str()), 1);
  duPlugin* row = element(hwnd, u"row");
  duPlugin* clone = Plugin_Clone(row, row->GetParent(), row, 9);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(vexo::u16_to_utf8(clone->GetText()).value(), "skin text");
  // The window goes first and the copy after it, so no element outlives its skin here.
  DestroyWindow(hwnd);
  settle();
  ReleaseStyle(copy);
}

}  // namespace
