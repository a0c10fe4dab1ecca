// The popup loop, scripted: input queued before the loop runs, then the exact key and mouse
// messages the owner's edit and the popup received, and how the loop ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "terminal/panels/popup_wnd.h"

namespace {

// Drives CNoActivePopupWnd's loop with messages queued beforehand and compares what was dispatched
// with an exact list. The procedure of the plain windows and LoggedPopup append input to one
// static log, which SetUp clears once the windows have settled and TearDown clears again for the
// next test. Each test queues its input, calls RunPopupLoop on its own thread and gets control
// back when the loop ends. Input missing from the log was therefore either swallowed or left in
// the queue.
struct Seen {
  std::string who;
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.who << " 0x" << std::hex << s.msg << " w=" << s.w << " l=" << s.l << std::dec;
}

std::vector<Seen>& seen() {
  static std::vector<Seen> log;
  return log;
}

// The numeric range runs from WM_MOUSEMOVE to WM_MOUSEWHEEL, so non-client mouse messages and
// kActivate never enter the log.
bool input_message(UINT msg) {
  return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || (msg >= 0x200 && msg <= 0x20A);
}

// WM_USER + 1 posted to a window makes it the active one while the loop runs.
constexpr UINT kActivate = WM_USER + 1;

// The owner, the edit and the other window share this procedure, so "edit" in the log can mean any
// of the three.
LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (input_message(msg)) seen().push_back({"edit", msg, w, l});
  if (msg == kActivate) SetActiveWindow(hwnd);
  return DefWindowProcW(hwnd, msg, w, l);
}

class LoggedPopup : public CNoActivePopupWnd {
 protected:
  // Logs before the base class acts, so a message that closes the popup is recorded too.
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (input_message(msg)) seen().push_back({"popup", msg, w, l});
    return CNoActivePopupWnd::WindowProc(msg, w, l);
  }
};

class PopupLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vexo::testing::set_screen(1200, 800));
    WNDCLASSW wc = {};
    wc.lpfnWndProc = edit_proc;
    wc.lpszClassName = u"PopupLoopWindow";
    RegisterClassW(&wc);
    owner_ = CreateWindowExW(0, u"PopupLoopWindow", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    edit_ = CreateWindowExW(0, u"PopupLoopWindow", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, owner_, nullptr,
                            nullptr, nullptr);
    SetActiveWindow(owner_);
    SetFocus(edit_);
    ASSERT_TRUE(popup_.CreateEx(WS_EX_TOOLWINDOW, nullptr, u"", WS_POPUP, 100, 400, 300, 200, nullptr, nullptr));
    // Showing it without activation keeps owner_ active. The loop ends when the owner loses the
    // activation, so a popup that took it would spoil the tests.
    ShowWindow(popup_.m_hWnd, SW_SHOWNOACTIVATE);
    popup_.SetOwner(owner_);
    vexo::testing::run_until_idle();
    ASSERT_EQ(GetActiveWindow(), owner_);
    seen().clear();
  }
  // Destroying owner_ takes its child edit_ along. The queue is then drained so that leftovers of
  // one test do not reach the next one's log.
  void TearDown() override {
    if (IsWindow(popup_.m_hWnd)) popup_.DestroyWindow();
    DestroyWindow(owner_);
    if (other_) DestroyWindow(other_);
    vexo::testing::run_until_idle();
    seen().clear();
  }
  bool popup_gone() const { return popup_.m_hWnd == nullptr || !IsWindow(popup_.m_hWnd); }

  HWND owner_ = nullptr, edit_ = nullptr, other_ = nullptr;
  LoggedPopup popup_;
};

TEST_F(PopupLoop, UpDownAndEnterReachThePopupOtherKeysTheEditAndEscapeEndsAtOnce) {
  vexo::testing::inject_key(0x41, u"a");
  vexo::testing::inject_key(0x26);
  vexo::testing::inject_key(0x28);
  vexo::testing::inject_key(0x0D, u"\r");
  // Only the press is queued: a release would stay behind after the loop and be the first leftover
  // checked below, instead of b.
  vexo::testing::inject_key_down(0x1B);
  vexo::testing::inject_key(0x42, u"b");
  popup_.RunPopupLoop();
  EXPECT_TRUE(popup_gone());
  const auto popup = [](UINT msg, WPARAM w) { return Seen{"popup", msg, w, 0}; };
  const auto edit = [](UINT msg, WPARAM w) { return Seen{"edit", msg, w, 0}; };
  std::vector<Seen> got = seen();
  for (Seen& s : got) s.l = 0;  // repeat counts and scan codes are not what this is about
  // Up, Down and Enter are split: the press, and Enter's character, go to the popup while the
  // release still goes to the edit. Escape leaves no entry.
  EXPECT_EQ(got, (std::vector<Seen>{edit(WM_KEYDOWN, 0x41), edit(WM_CHAR, u'a'), edit(WM_KEYUP, 0x41),
                                    popup(WM_KEYDOWN, 0x26), edit(WM_KEYUP, 0x26), popup(WM_KEYDOWN, 0x28),
                                    edit(WM_KEYUP, 0x28), popup(WM_KEYDOWN, 0x0D), popup(WM_CHAR, u'\r'),
                                    edit(WM_KEYUP, 0x0D)}));
  // What came after Escape waits for the outer loop.
  seen().clear();
  vexo::testing::run_until_idle();
  ASSERT_FALSE(seen().empty());
  EXPECT_EQ(seen()[0].who, "edit");
  EXPECT_EQ(seen()[0].w, 0x42u);
}

TEST_F(PopupLoop, ClientMouseMessagesComeToThePopupInItsCoordinatesAndAClickOutsideEndsIt) {
  // The edit's client (10, 5) is screen (120, 115); the popup's client starts at (100, 400).
  vexo::testing::queue_input(edit_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
  vexo::testing::queue_input(popup_.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  vexo::testing::queue_input(edit_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  vexo::testing::queue_input(edit_, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  popup_.RunPopupLoop();
  EXPECT_TRUE(popup_gone());
  EXPECT_EQ(popup_.m_exitFlag, 1);
  // The edit's point is 120 - 100 = 20 across and 115 - 400 = -285 down from the popup's corner.
  // The outside press is delivered before the loop ends; the release after it is not.
  EXPECT_EQ(seen(), (std::vector<Seen>{{"popup", WM_MOUSEMOVE, 0, MAKELPARAM(20, -285)},
                                       {"popup", WM_MOUSEMOVE, 0, MAKELPARAM(30, 40)},
                                       {"popup", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, -285)}}));
}

TEST_F(PopupLoop, APressOnAFrameEndsItAtOnce) {
  vexo::testing::queue_input(owner_, WM_NCLBUTTONDOWN, 2 /* the caption */, MAKELPARAM(150, 110));
  // This key would be logged if the loop went on, so the empty log shows that it ended at the
  // frame press.
  vexo::testing::queue_input(edit_, WM_KEYDOWN, 0x26, 0);
  popup_.RunPopupLoop();
  EXPECT_TRUE(popup_gone());
  EXPECT_TRUE(seen().empty());
}

TEST_F(PopupLoop, TheOwnerLosingTheActivationEndsIt) {
  other_ = CreateWindowExW(0, u"PopupLoopWindow", u"other", WS_POPUP, 700, 100, 200, 200, nullptr, nullptr, nullptr,
                           nullptr);
  ShowWindow(other_, SW_SHOWNOACTIVATE);
  ASSERT_EQ(GetActiveWindow(), owner_);
  // A window of another part of the program comes to the front while the loop runs.
  PostMessageW(other_, kActivate, 0, 0);
  vexo::testing::queue_input(edit_, WM_KEYDOWN, 0x26, 0);
  popup_.RunPopupLoop();
  EXPECT_TRUE(popup_gone());
  EXPECT_EQ(GetActiveWindow(), other_);
  EXPECT_TRUE(seen().empty());
}

TEST_F(PopupLoop, AQuitInsideReachesTheOuterLoopWithItsCode) {
  PostQuitMessage(7);
  popup_.RunPopupLoop();
  EXPECT_TRUE(popup_gone());
  MSG msg{};
  // GetMessageW returns 0 only for WM_QUIT, so the quit must be in the queue again after the
  // popup's loop; otherwise this call would wait.
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
