// CWnd: objects tied to their windows before the first message, handlers reached from the
// framework's procedure with the class's behaviour as the default, FromHandle, Attach / Detach,
// subclassing, the end of the tie and PostNcDestroy; CDC painting; CToolTipCtrl over the tooltip.
#include <gtest/gtest.h>

#include "platform/framework/framework.h"
#include "platform/user/tests/dialog_test_util.h"

namespace {

using dialog_test::DialogTest;

// A pane that records what its handlers saw.
class CTestPane : public ::CWnd {
  // The record named here is what the IsKindOf and GetRuntimeClass checks of the first test read.
  DECLARE_DYNAMIC(CTestPane);

 public:
  std::vector<std::string> seen;
  HWND hwnd_at_create = nullptr;
  // Doubles as the switch for self-deletion: a pane made with new sets it and is deleted in
  // PostNcDestroy, while a pane on the stack must leave it null, or it would be deleted there
  // although it was never allocated.
  bool* deleted = nullptr;
  // False hands a press on to CWnd::OnLButtonDown, and so to the window's former procedure; true
  // keeps it in the pane.
  bool take_clicks = false;
  ~CTestPane() override {
    if (deleted) *deleted = true;
  }

 protected:
  int OnCreate(CREATESTRUCTW* cs) override {
    // Copied while WM_CREATE is being handled, so a tie made only after CreateWindowExW returned
    // would leave null here.
    hwnd_at_create = m_hWnd;
    seen.push_back("create " + std::to_string(cs->cx));
    return CWnd::OnCreate(cs);
  }
  void OnSize(UINT, int cx, int cy) override { seen.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  void OnPaint() override {
    CPaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc.FillSolidRect(r, RGB(0x12, 0x34, 0x56));
  }
  void OnLButtonDown(UINT flags, POINT p) override {
    seen.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (!take_clicks) CWnd::OnLButtonDown(flags, p);
  }
  void OnDestroy() override {
    seen.push_back("destroy");
    CWnd::OnDestroy();
  }
  void PostNcDestroy() override {
    if (deleted) delete this;
  }
};

IMPLEMENT_DYNAMIC(CTestPane, CWnd)

using FrameworkWnd = DialogTest;

TEST_F(FrameworkWnd, AnObjectIsTiedBeforeItsFirstMessageAndItsHandlersRun) {
  CTestPane pane;
  // A bare popup has no border or caption, so its client area equals the window: the 200 x 120
  // given here is also what OnSize reports.
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"pane", WS_POPUP | WS_VISIBLE, 100, 100, 200, 120, nullptr, nullptr));
  vexo::testing::run_until_idle();
  EXPECT_EQ(pane.hwnd_at_create, pane.m_hWnd) << "tied before WM_CREATE";
  // The whole list is compared, so the order counts as well: the create comes first and exactly
  // one size follows.
  EXPECT_EQ(pane.seen, std::vector<std::string>({"create 200", "size 200x120"}));
  EXPECT_STREQ(pane.GetRuntimeClass()->m_lpszClassName, "CTestPane");
  EXPECT_TRUE(pane.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(pane.IsKindOf(RUNTIME_CLASS(CDialog)));
  WCHAR cls[32];
  GetClassNameW(pane.m_hWnd, cls, 32);
  // The null class name above makes PreCreateWindow fill in the framework's default class.
  EXPECT_EQ(std::u16string(cls), u"AfxWnd");

  // Handlers not overridden keep the class's behaviour (WM_SETTEXT / WM_GETTEXT).
  pane.SetWindowText(u"行情");
  EXPECT_EQ(pane.GetWindowText(), u"行情");
  // OnPaint with CPaintDC.
  const vexo::display::Picture pic = vexo::testing::window_image(pane.m_hWnd);
  // The point is the middle of the 200 x 120 pane, well inside the area OnPaint fills.
  EXPECT_EQ(pic.at(100, 60), user_test::opaque(RGB(0x12, 0x34, 0x56)));
  pane.seen.clear();
  // Screen coordinates: with the pane at 100,100 the press reaches the handler as 150 - 100 = 50
  // and 130 - 100 = 30.
  vexo::testing::inject_click(150, 130);
  vexo::testing::run_until_idle();
  EXPECT_EQ(pane.seen, std::vector<std::string>({"down 50,30"}));

  CWnd* again = CWnd::FromHandle(pane.m_hWnd);
  EXPECT_EQ(again, &pane) << "the same object for the same window";
  EXPECT_EQ(CWnd::FromHandlePermanent(pane.m_hWnd), &pane);
  // CreateEx refuses as soon as it sees a handle in m_hWnd, so the first window and its tie stay
  // as they were.
  EXPECT_FALSE(pane.CreateEx(0, nullptr, u"twice", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) << "one window per object";
}

TEST_F(FrameworkWnd, TheTieEndsWithTheWindowAndPostNcDestroyMayDeleteTheObject) {
  bool deleted = false;
  auto* pane = new CTestPane;
  pane->deleted = &deleted;
  ASSERT_TRUE(pane->CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  // The handle is copied because the pane no longer exists after the next line.
  HWND hwnd = pane->m_hWnd;
  DestroyWindow(hwnd);
  EXPECT_TRUE(deleted) << "PostNcDestroy ran after WM_NCDESTROY";
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr) << "a dead window has no object";

  // An object going first takes its window with it.
  HWND left;
  {
    // `deleted` stays null here, so the destructor at the end of the scope is what destroys the
    // window, not PostNcDestroy.
    CTestPane local;
    ASSERT_TRUE(local.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    left = local.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(left));

  // A failed creation leaves the object free.
  CTestPane failed;
  // No window ever appears, so the creation hook has nothing to tie and m_hWnd keeps its null.
  EXPECT_FALSE(failed.CreateEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
  EXPECT_EQ(failed.m_hWnd, nullptr);
}

TEST_F(FrameworkWnd, FromHandleAttachAndSubclass) {
  HWND plain = user_test::make(WS_POPUP | WS_VISIBLE, 300, 300, 100, 100);
  // The window was made without an object, so FromHandle makes a temporary one and keeps it in the
  // thread's map.
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain), temp) << "the same temporary object until the temporary map is emptied";
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  // `temp` dangles from here on and must not be used again.
  CWnd::DeleteTempMap();
  EXPECT_TRUE(IsWindow(plain)) << "emptying the temporary map leaves the windows alone";

  CTestPane attached;
  ASSERT_TRUE(attached.Attach(plain));
  EXPECT_EQ(CWnd::FromHandle(plain), &attached);
  CTestPane second;
  EXPECT_FALSE(second.Attach(plain)) << "one object per window";
  // The point lies inside the window (300 to 400 on both axes), so an empty list means the press
  // went to the window's own procedure, not that it missed.
  vexo::testing::inject_click(310, 310);
  vexo::testing::run_until_idle();
  EXPECT_TRUE(attached.seen.empty()) << "attaching does not take the window's procedure";
  // Detaching also keeps the destructor of `attached` from destroying a window that the test made
  // itself.
  EXPECT_EQ(attached.Detach(), plain);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);

  // A subclassed button: its own behaviour stays unless a handler keeps the message.
  std::vector<WORD> clicks;
  HWND parent = user_test::make(WS_POPUP | WS_VISIBLE, 500, 500, 200, 100);
  // The hook only watches: returning nullopt leaves the parent's normal handling in place, while
  // each WM_COMMAND notes the id of its control.
  user_test::Behaviours::get().set(parent, [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_COMMAND) clicks.push_back(LOWORD(w));
    return std::nullopt;
  });
  HWND button = CreateWindowExW(0, u"Button", u"确定", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, parent,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(IDOK)), nullptr, nullptr);
  CTestPane sub;
  ASSERT_TRUE(sub.SubclassWindow(button));
  const POINT c = dialog_test::centre_of(button);
  // The pane's handler sees this press first and passes it on, so the button still completes the
  // click and sends IDOK.
  dialog_test::click_at(c);
  vexo::testing::run_until_idle();
  EXPECT_EQ(clicks, std::vector<WORD>({IDOK}));
  sub.take_clicks = true;
  clock_.advance(1000);  // not a double click
  dialog_test::click_at(c);
  vexo::testing::run_until_idle();
  EXPECT_EQ(clicks.size(), 1u) << "a handler that keeps the press stops the click";
  // Both presses reached the handler, though only the first became a click.
  EXPECT_EQ(sub.seen.size(), 2u);
  EXPECT_EQ(sub.UnsubclassWindow(), button);
  // Should the pane still get the press by mistake, it would pass it on and the click would count
  // anyway; the unchanged size of `seen` is what proves that the handler is out of the path.
  sub.take_clicks = false;
  clock_.advance(1000);
  dialog_test::click_at(c);
  vexo::testing::run_until_idle();
  EXPECT_EQ(clicks.size(), 2u) << "the button's own procedure is back";
  EXPECT_EQ(sub.seen.size(), 2u);
}

TEST_F(FrameworkWnd, ToolTipCtrlDrivesTheTooltip) {
  CTestPane pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&pane, TTS_ALWAYSTIP));
  EXPECT_EQ(GetWindow(tip.m_hWnd, GW_OWNER), pane.m_hWnd);
  const RECT bar{10, 10, 60, 60};
  ASSERT_TRUE(tip.AddTool(&pane, u"开 10.01", &bar, 1234));
  // The same window and id a second time makes a second tool and does not replace the first.
  tip.AddTool(&pane, u"重复", &bar, 1234);
  EXPECT_EQ(tip.GetToolCount(), 2);
  // The call returns the width it replaces: -1 while none is set, then the 600 of this call.
  EXPECT_EQ(tip.SetMaxTipWidth(600), -1);
  EXPECT_EQ(tip.SetMaxTipWidth(600), 600);
  const int initial = tip.GetDelayTime(TTDT_INITIAL);
  // Ten milliseconds match the clock's advance below, which is then just enough to show the tip.
  tip.SetDelayTime(TTDT_INITIAL, 10);
  EXPECT_EQ(initial, 500);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 10);
  tip.SetTipBkColor(RGB(255, 255, 225));
  tip.SetTipTextColor(RGB(0, 0, 0));
  tip.Activate(TRUE);

  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 130, 130);
  vexo::testing::run_until_idle();
  // The relayed message is built by hand: client point 30,30 is screen point 130,130 less the
  // pane's origin 100,100, and lies inside `bar` (10 to 60).
  MSG m{pane.m_hWnd, WM_MOUSEMOVE, 0, user_test::xy(30, 30), 0, {130, 130}};
  tip.RelayEvent(&m);
  vexo::testing::advance_and_run(clock_, 10);
  EXPECT_TRUE(tip.IsWindowVisible());
  tip.Pop();
  EXPECT_FALSE(tip.IsWindowVisible());
  // Each call removes one match at most, so two of the ten empty the list and the other eight find
  // nothing.
  for (int i = 0; i < 10; ++i) tip.DelTool(&pane, 1234);
  EXPECT_EQ(tip.GetToolCount(), 0) << "every duplicate goes, the extra removals are ignored";
  // Without a rectangle and id the tool covers the whole window, and DelTool with its default id 0
  // finds the same tool.
  EXPECT_TRUE(tip.AddTool(&pane, u"整个窗口"));
  tip.DelTool(&pane);
  EXPECT_EQ(tip.GetToolCount(), 0);
}

}  // namespace
