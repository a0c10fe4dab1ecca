// Windows: creation and destruction, handles, tree, window values and subclassing, text,
// properties, geometry, focus and capture, bad handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/window/tests/window_test_util.h"
#include "platform/window/window.h"

namespace {

using window_test::Log;
using window_test::make_window;

// The window procedure copies what it sees in the two creation messages into statics, and the test
// compares them with the arguments after CreateWindowExW has returned.
TEST(WindowCreate, ParamReachesCreateMessagesInOrder) {
  Log::get().take();
  int cookie = 0;
  // Static because a lambda converts to a plain WNDPROC only when it captures nothing.
  static LPVOID seen_nc = nullptr, seen_create = nullptr;
  static HWND seen_parent = nullptr;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_NCCREATE) seen_nc = reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams;
    if (msg == WM_CREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
      seen_create = cs->lpCreateParams;
      seen_parent = cs->hwndParent;
    }
    return window_test::recording_proc(h, msg, w, l);
  };
  wc.lpszClassName = u"VexoCreateParams";
  ASSERT_NE(RegisterClassW(&wc), 0);
  EXPECT_EQ(RegisterClassW(&wc), 0) << "a name is registered once";
  wc.lpszClassName = u"vexocreateparams";
  EXPECT_EQ(RegisterClassW(&wc), 0) << "class names ignore case";

  HWND owner = make_window();
  // The class is found under a third spelling of its name. Without WS_CHILD the window handle
  // passed here becomes the owner, yet CREATESTRUCTW still reports it as hwndParent.
  HWND h = CreateWindowExW(0, u"VEXOCREATEPARAMS", u"title", WS_VISIBLE, 5, 6, 70, 80, owner,
                           nullptr, nullptr, &cookie);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(seen_nc, &cookie);
  EXPECT_EQ(seen_create, &cookie);
  EXPECT_EQ(seen_parent, owner);
  // The filter keeps only the listed messages, so others may come between them; the order of these
  // five is what counts. WM_SHOWWINDOW belongs to the list because the window is created with
  // WS_VISIBLE.
  EXPECT_EQ(Log::get().of(h, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
  EXPECT_EQ(GetParent(h), owner) << "an owned window's parent is its owner";
  EXPECT_EQ(GetWindow(h, GW_OWNER), owner);
  WCHAR name[32];
  // The length is counted without the NUL, and the name comes back as it was registered, not in
  // the upper case used to create the window.
  EXPECT_EQ(GetClassNameW(h, name, 32), 16);
  EXPECT_EQ(std::u16string(name), u"VexoCreateParams");
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(h)) << "owned windows die with their owner";

  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(make_window(nullptr, WS_CHILD), nullptr) << "a child needs a parent";
  // This succeeds only because h died with its owner: a class that still has windows cannot be
  // unregistered.
  EXPECT_TRUE(UnregisterClassW(u"VexoCreateParams", nullptr));  // classes outlive the test
}

// Each creation message has its own refusal value: FALSE for WM_NCCREATE, -1 for WM_CREATE. Either
// way creation must return nullptr and leave no window behind.
TEST(WindowCreate, CreationRefusedByItsHandlersEndsWithNcDestroy) {
  struct Case {
    UINT refuse_at;
    LRESULT refusal;
  };
  for (Case c : {Case{WM_NCCREATE, FALSE}, Case{WM_CREATE, -1}}) {
    // The capture-free procedure reads the case from this static. The assignment below is separate
    // because a static's initialiser would run on the first pass only.
    static Case current;
    current = c;
    Log::get().take();
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      // Recorded before the refusal so that the log also holds the refused message; the return
      // value is not used.
      window_test::recording_proc(h, msg, w, l);
      if (msg == current.refuse_at) return current.refusal;
      return DefWindowProcW(h, msg, w, l);
    };
    // The last decimal digit of the message keeps the two class names apart: WM_NCCREATE is 129
    // and gives VexoRefuse9, WM_CREATE is 1 and gives VexoRefuse1.
    std::u16string cls = u"VexoRefuse" + std::u16string(1, static_cast<char16_t>(u'0' + c.refuse_at % 10));
    wc.lpszClassName = cls.c_str();
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(CreateWindowExW(0, cls.c_str(), u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    auto log = Log::get().take();
    ASSERT_FALSE(log.empty());
    // CreateWindowExW gave no handle back, so the last log entry is also where the test gets the
    // handle it checks next.
    EXPECT_EQ(log.back().msg, WM_NCDESTROY) << c.refuse_at;
    EXPECT_FALSE(IsWindow(log.back().hwnd));
    EXPECT_TRUE(UnregisterClassW(cls.c_str(), nullptr)) << "no window of the class is left";
  }
}

// The tree is parent with children c1 and c2, and gc below c1. WM_DESTROY walks it from the top
// down, each parent before its children; WM_NCDESTROY comes in a second walk from the bottom up,
// so a window gets it after all its descendants.
TEST(WindowDestroy, DestroyOrderChildrenFirstForNcDestroy) {
  HWND parent = make_window();
  HWND c1 = make_window(parent, WS_CHILD);
  HWND gc = make_window(c1, WS_CHILD);
  HWND c2 = make_window(parent, WS_CHILD);
  // Empties the log of the creation messages before the part under test.
  Log::get().take();
  ASSERT_TRUE(DestroyWindow(parent));
  std::vector<std::pair<HWND, UINT>> got;
  for (auto& e : Log::get().take()) {
    if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY) got.emplace_back(e.hwnd, e.msg);
  }
  std::vector<std::pair<HWND, UINT>> expected{
      {parent, WM_DESTROY}, {c1, WM_DESTROY},    {gc, WM_DESTROY},    {c2, WM_DESTROY},
      {gc, WM_NCDESTROY},   {c1, WM_NCDESTROY}, {c2, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(got, expected);
  for (HWND h : {parent, c1, gc, c2}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(parent));
}

// Destroys its window from inside its own handler and touches it again afterwards.
LRESULT CALLBACK self_destroying(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Log::get().add({h, msg, w, l});
  if (msg == WM_USER) {
    // The whole destruction runs inside this call, nested in the WM_USER handler. The calls after
    // it use a dead handle while its procedure is still on the stack, and each must report failure
    // or zero.
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(h, WM_USER + 2, 0, 0));
    EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 5), 0);
    // The sender still receives this value although the window died before the handler returned.
    return 7;
  }
  if (msg == WM_DESTROY) {
    EXPECT_FALSE(DestroyWindow(h)) << "destruction already runs";
    // Nothing in the test removes this property, so the destruction has to cope with one added
    // after it began.
    SetPropW(h, u"during", reinterpret_cast<HANDLE>(1));
  }
  return DefWindowProcW(h, msg, w, l);
}

// Sends WM_USER to self_destroying, which destroys its own window, then pumps the queue to show
// that nothing reaches the procedure afterwards.
TEST(WindowDestroy, FromItsOwnHandlerNcDestroyIsTheLastMessage) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = self_destroying;
  wc.lpszClassName = u"VexoSelfDestroy";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND h = CreateWindowExW(0, u"VexoSelfDestroy", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND child = make_window(h, WS_CHILD);
  Log::get().take();
  PostMessageW(h, WM_USER + 3, 0, 0);  // queued before the destruction: dropped
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 7);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  std::vector<UINT> got = Log::get().of(h);
  // The list is unfiltered, so it also proves that WM_USER + 1, + 2 and + 3 never reached the
  // procedure.
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(UnregisterClassW(u"VexoSelfDestroy", nullptr));
}

// Creates windows until one gets the same low 20 bits as the destroyed handle, then checks that
// the old value still names no window.
TEST(WindowHandle, DestroyedHandleStaysDeadWhenItsSlotIsReused) {
  HWND old = make_window();
  const uintptr_t old_value = reinterpret_cast<uintptr_t>(old);
  ASSERT_LE(old_value, 0xFFFFFFFFu);
  DestroyWindow(old);
  bool reused = false;
  std::vector<HWND> live;
  // Every second pass destroys the oldest window still alive, which frees slots for reuse while
  // the number of live windows grows by about one in two passes. The bound ends the search if no
  // slot ever comes back.
  for (int i = 0; i < 5000 && !reused; ++i) {
    HWND h = make_window();
    ASSERT_NE(h, old);
    // The low 20 bits stand for the slot. The assertion above has already shown that the full
    // values differ, so a match here means that the difference lies in the higher bits.
    reused = (reinterpret_cast<uintptr_t>(h) & 0xFFFFF) == (old_value & 0xFFFFF);
    live.push_back(h);
    if (i % 2 == 0) {
      DestroyWindow(live.front());
      live.erase(live.begin());
    }
  }
  // Without a reused slot the checks below would say nothing about reuse, so the test stops here.
  ASSERT_TRUE(reused);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(PostMessageW(old, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageW(old, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtrW(old, GWL_STYLE), 0);
  EXPECT_FALSE(CloseHandle(old)) << "windows are not closed as kernel handles";
  for (HWND h : live) EXPECT_TRUE(DestroyWindow(h));
}

TEST(WindowTree, VisibilityEnablingAndTheChildWalk) {
  HWND top = make_window();
  HWND a = make_window(top, WS_CHILD | WS_VISIBLE);
  HWND b = make_window(top, WS_CHILD | WS_VISIBLE);
  HWND c = make_window(top, WS_CHILD);
  EXPECT_FALSE(IsWindowVisible(a)) << "the parent is hidden";
  // ShowWindow returns whether the window was visible before the call, not whether it worked,
  // hence false for the first show and true for the next two calls.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowVisible(c));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW)) << "was visible";
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(b));
  // Sets the bit without ShowWindow; b becomes visible again because its own bit was never
  // cleared, only its parent's.
  SetWindowLongPtrW(top, GWL_STYLE, GetWindowLongPtrW(top, GWL_STYLE) | WS_VISIBLE);
  EXPECT_TRUE(IsWindowVisible(b)) << "the style bit is the visibility";

  EXPECT_TRUE(IsWindowEnabled(a));
  // EnableWindow returns whether the window was disabled before: false here, true when it is
  // enabled again below.
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(EnableWindow(a, TRUE));

  EXPECT_EQ(GetWindow(top, GW_CHILD), a) << "children in creation order";
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetParent(b), top);
  // The order goes from a, b, c to c, a, b. The two flags make the call ignore the zero position
  // and size.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  DestroyWindow(b);
  // With b gone the order is c, a, so the neighbours must have been joined up.
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
  DestroyWindow(top);
}

// Finds the procedure it replaced in a window property, so it needs no global. Adding 100 to the
// WM_USER result shows that both procedures ran.
LRESULT CALLBACK subclass_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(h, u"PreviousProc"));
  if (msg == WM_USER) return 100 + CallWindowProcW(previous, h, msg, w, l);
  return CallWindowProcW(previous, h, msg, w, l);
}

TEST(WindowValues, SubclassingUserDataStyleIdAndExtraBytes) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    return msg == WM_USER ? 1 : DefWindowProcW(h, msg, w, l);
  };
  wc.cbWndExtra = 16;
  wc.lpszClassName = u"VexoValues";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND top = CreateWindowExW(0, u"VexoValues", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 1);

  auto original = SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc));
  EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(wc.lpfnWndProc));
  // Must follow the switch before the next message is sent, because subclass_proc reads this
  // property for every message it passes on.
  SetPropW(top, u"PreviousProc", reinterpret_cast<HANDLE>(original));
  // The class procedure answers 1 and subclass_proc adds 100.
  EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 101);
  EXPECT_EQ(SetWindowLongPtrW(top, GWLP_WNDPROC, original), reinterpret_cast<LONG_PTR>(subclass_proc));
  EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 1);

  EXPECT_EQ(SetWindowLongPtrW(top, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 0x1234);
  // With 16 extra bytes, offset 8 is the last that holds an eight-byte value (8 + 8 = 16). Offset
  // 9 would end at 17 and offset 16 at 24, so both are refused below.
  EXPECT_EQ(SetWindowLongPtrW(top, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, 8), -5);
  EXPECT_EQ(GetWindowLongPtrW(top, 9), 0) << "past the extra bytes";
  EXPECT_EQ(SetWindowLongPtrW(top, 16, 1), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, -99), 0);

  // For a WS_CHILD window the menu argument carries the control ID, which GWLP_ID returns.
  HWND child = CreateWindowExW(0, u"VexoValues", u"", WS_CHILD | WS_DISABLED, 0, 0, 1, 1, top,
                               reinterpret_cast<HMENU>(1001), nullptr, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 1001);
  EXPECT_EQ(GetWindowLongPtrW(child, GWL_STYLE) & (WS_CHILD | WS_DISABLED), WS_CHILD | WS_DISABLED);
  EXPECT_FALSE(IsWindowEnabled(child));
  DestroyWindow(top);
  EXPECT_TRUE(UnregisterClassW(u"VexoValues", nullptr));
}

TEST(WindowValues, TextAndProperties) {
  HWND h = make_window(nullptr, 0, u"行情");
  WCHAR buf[8];
  // Lengths count UTF-16 units, not bytes: two characters, two units.
  EXPECT_EQ(GetWindowTextLengthW(h), 2);
  EXPECT_EQ(GetWindowTextW(h, buf, 8), 2);
  EXPECT_EQ(std::u16string(buf), u"行情");
  ASSERT_TRUE(SetWindowTextW(h, u"0123456789"));
  // Eight units hold seven characters and the NUL, and the return value counts the characters
  // alone.
  EXPECT_EQ(GetWindowTextW(h, buf, 8), 7) << "truncated to the buffer with its NUL";
  EXPECT_EQ(std::u16string(buf), u"0123456");
  EXPECT_EQ(GetWindowTextW(h, buf, 0), 0);

  // Only the addresses of these two matter, as distinct property values.
  int a = 0, b = 0;
  EXPECT_TRUE(SetPropW(h, u"SYSPLUGIN", &a));
  EXPECT_EQ(GetPropW(h, u"sysPlugin"), &a) << "names ignore case";
  // A different spelling replaces the entry instead of adding one. A second entry would show up
  // below, where one removal has to leave the name without a value.
  EXPECT_TRUE(SetPropW(h, u"SysPlugin", &b));
  EXPECT_EQ(GetPropW(h, u"SYSPLUGIN"), &b);
  EXPECT_EQ(RemovePropW(h, u"SYSPLUGIN"), &b);
  EXPECT_EQ(GetPropW(h, u"SYSPLUGIN"), nullptr);
  EXPECT_EQ(RemovePropW(h, u"SYSPLUGIN"), nullptr);
  DestroyWindow(h);
}

// Moves a child inside a parent that is itself away from the screen origin, so that client,
// parent-relative and screen coordinates all differ.
TEST(WindowGeometry, MoveSendsSizeAndRectsFollow) {
  HWND top = make_window();
  MoveWindow(top, 100, 200, 300, 400, TRUE);
  HWND child = make_window(top, WS_CHILD);
  Log::get().take();
  // SWP_NOZORDER makes the call ignore the nullptr, which would otherwise mean HWND_TOP.
  ASSERT_TRUE(SetWindowPos(child, nullptr, 10, 20, 30, 40, SWP_NOZORDER));
  auto log = Log::get().take();
  auto size = std::find_if(log.begin(), log.end(), [&](auto& e) { return e.hwnd == child && e.msg == WM_SIZE; });
  // Asserted because the iterator is dereferenced next. WM_SIZE packs the client width in the low
  // word of lParam and the height in the high word.
  ASSERT_NE(size, log.end());
  EXPECT_EQ(LOWORD(size->l), 30);
  EXPECT_EQ(HIWORD(size->l), 40);
  RECT r;
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 30, 40}));
  ASSERT_TRUE(GetWindowRect(child, &r));
  // The parent's origin plus the child's position: 100 + 10 and 200 + 20, then 30 and 40 more for
  // the right and bottom. The sums hold only while the parent has no frame, since a frame would
  // shift its client origin.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{110, 220, 140, 260}));

  // The same rectangle again: a call that changes nothing must send none of these messages.
  SetWindowPos(child, nullptr, 10, 20, 30, 40, SWP_NOZORDER);
  EXPECT_TRUE(Log::get().of(child, {WM_SIZE, WM_MOVE, WM_WINDOWPOSCHANGED}).empty()) << "nothing changed";
  // SWP_NOMOVE makes the zeros count for nothing, so only the size changes and no WM_MOVE follows.
  SetWindowPos(child, nullptr, 0, 0, 50, 60, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(Log::get().of(child, {WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_SIZE}));
  DestroyWindow(top);
}

TEST(WindowInput, FocusAndCapture) {
  HWND top = make_window();
  HWND a = make_window(top, WS_CHILD);
  HWND b = make_window(top, WS_CHILD);
  Log::get().take();
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  auto log = Log::get().take();
  std::vector<std::tuple<HWND, UINT, WPARAM>> got;
  // Keeps wParam too: it names the window on the other side of the focus change.
  for (auto& e : log) {
    if (e.msg == WM_SETFOCUS || e.msg == WM_KILLFOCUS) got.emplace_back(e.hwnd, e.msg, e.w);
  }
  // The first WM_SETFOCUS carries 0 because no window had the focus. On the change from a to b, a
  // loses it before b gains it, and each is told of the other.
  std::vector<std::tuple<HWND, UINT, WPARAM>> expected{
      {a, WM_SETFOCUS, 0},
      {a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b)},
      {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a)}};
  EXPECT_EQ(got, expected);

  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(SetCapture(b), a);
  // One message only: a is told when b takes the capture, not when it gets the capture itself or
  // when b later releases it.
  EXPECT_EQ(Log::get().of(a, {WM_CAPTURECHANGED}), (std::vector<UINT>{WM_CAPTURECHANGED}));
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);

  // Another thread cannot take this thread's windows for its focus; a dead window leaves focus.
  std::thread([&] { EXPECT_EQ(SetFocus(a), nullptr); EXPECT_EQ(GetFocus(), nullptr); }).join();
  DestroyWindow(b);
  // Destroying the focused window leaves the thread without focus; it does not pass to the parent
  // or to a.
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(top);
}

TEST(WindowFind, EnumAndFindInProcess) {
  HWND a = make_window(nullptr, 0, u"历史数据下载");
  HWND b = make_window(nullptr, 0, u"Other");
  EXPECT_EQ(FindWindowW(nullptr, u"历史数据下载"), a);
  // The class name shows that make_window uses one class for its windows, so here the title tells
  // them apart.
  EXPECT_EQ(FindWindowW(u"vexorecording", u"OTHER"), b) << "class and title ignore case";
  EXPECT_EQ(FindWindowW(u"NoSuchClass", u"Other"), nullptr);
  std::vector<HWND> seen;
  // The callback captures nothing and gets the vector through LPARAM. Returning TRUE keeps the
  // enumeration going.
  EnumWindows([](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  // Looks for membership only, since other top-level windows may be listed and their order is not
  // under test.
  EXPECT_NE(std::find(seen.begin(), seen.end(), a), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), b), seen.end());
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_EQ(FindWindowW(nullptr, u"历史数据下载"), nullptr);
}

// Runs the same calls on a null handle, a destroyed window and values that were never window
// handles. Each must fail with its zero value and not crash.
TEST(WindowBadInput, UnknownHandlesGiveZero) {
  HWND dead = make_window();
  DestroyWindow(dead);
  const HWND bad[] = {nullptr, dead, reinterpret_cast<HWND>(0x1234), reinterpret_cast<HWND>(INVALID_HANDLE_VALUE),
                      reinterpret_cast<HWND>(static_cast<uintptr_t>(0x80000005u))};
  for (HWND h : bad) {
    RECT r;
    WCHAR buf[4];
    EXPECT_FALSE(IsWindow(h));
    // Posting to nullptr succeeds as a thread message, so the second operand exempts that one
    // handle from the check.
    EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0) && h != nullptr);
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_EQ(GetParent(h), nullptr);
    EXPECT_EQ(GetWindow(h, GW_CHILD), nullptr);
    EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 1), 0);
    EXPECT_FALSE(SetWindowTextW(h, u"x"));
    EXPECT_EQ(GetWindowTextW(h, buf, 4), 0);
    EXPECT_FALSE(SetPropW(h, u"p", buf));
    EXPECT_FALSE(GetClientRect(h, &r));
    EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1, 1, 0));
    if (h) {
      EXPECT_EQ(SetTimer(h, 1, 100, nullptr), 0u) << "nullptr makes a thread timer";
    }
    EXPECT_FALSE(KillTimer(h, 1));
    // The process ID pointer is optional, so a null one must be accepted even with a bad handle.
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), 0u);
  }
  // Built by hand, since retrieval would not deliver a message for a destroyed window; dispatching
  // it must call no procedure and return 0.
  MSG m{};
  m.hwnd = dead;
  m.message = WM_USER;
  EXPECT_EQ(DispatchMessageW(&m), 0);
  // PostMessageW(nullptr) is a thread message of the caller: it succeeds and is retrieved as such.
  MSG got;
  while (PeekMessageW(&got, nullptr, 0, 0, PM_REMOVE)) EXPECT_EQ(got.hwnd, nullptr);
}

}  // namespace
