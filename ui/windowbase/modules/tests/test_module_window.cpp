// The module window framework: registry, life of a module on the virtual clock, the message
// mapping, paint modes, the query rate limiter and the ownership of the module's objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "ui/windowbase/modules/module_registry.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

using wb_test::ScreenTest;

std::vector<std::string>& events() {
  static std::vector<std::string> log;
  return log;
}

std::string text(const char* fmt, long a, long b = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// What the next TestModule made by a factory is set up with.
struct ModuleSetup {
  int32_t paintMode = vexoModuleWnd::kPaintBuffered;
  COLORREF fill = 0x0000FF;
  bool captureOnPress = false;
  bool replacePen = false;
  LRESULT commandResult = 0;
};
ModuleSetup g_setup;

class TestModule : public vexoModuleWnd {
 public:
  explicit TestModule(const char* tag) : tag_(tag) {
    m_paintMode = g_setup.paintMode;
    fill_ = g_setup.fill;
    capture_ = g_setup.captureOnPress;
    replace_pen_ = g_setup.replacePen;
    command_result_ = g_setup.commandResult;
  }
  ~TestModule() override { events().push_back(tag_ + " deleted"); }

  void OnCreate() override {
    events().push_back(tag_ + " create");
    if (replace_pen_) {
      replaced_pen = m_modulePen;
      ReplaceModulePen(CreatePen(PS_SOLID, 2, 0x123456));
    }
  }
  void OnNcDestory() override { events().push_back(tag_ + " ncdestroy"); }
  void OnEnvReset() override { events().push_back(tag_ + " env"); }
  void OnSize(LONG w, LONG h) override { events().push_back(tag_ + text(" size %ld %ld", w, h)); }
  void OnShowWindow(int shown) override { events().push_back(tag_ + text(" show %ld", shown)); }
  void OnTimeCycle() override { events().push_back(tag_ + text(" cycle %lx", m_tickCount)); }
  void OnTimer(WPARAM id, LPARAM) override { events().push_back(tag_ + text(" timer %ld", static_cast<long>(id))); }
  LRESULT OnCommand(WPARAM, LPARAM) override { return command_result_; }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_ERASEBKGND) events().push_back(tag_ + " erase");
    return vexoModuleWnd::OnMessage(msg, w, l);
  }
  void OnPaint(HDC dc) override {
    events().push_back(tag_ + " paint");
    RECT all{0, 0, m_width, m_height};
    HBRUSH brush = CreateSolidBrush(fill_);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  LRESULT OnLButtonDown(WPARAM, POINT& pt) override {
    events().push_back(tag_ + text(" press %ld %ld", pt.x, pt.y));
    if (capture_) SetCapture(m_hWnd);
    return capture_ ? 1 : 0;
  }
  LRESULT OnMouseMove(WPARAM, POINT& pt) override {
    events().push_back(tag_ + text(" move %ld %ld", pt.x, pt.y));
    return 1;
  }

  HPEN replaced_pen = nullptr;

 private:
  std::string tag_;
  COLORREF fill_;
  bool capture_;
  bool replace_pen_;
  LRESULT command_result_;
};

vexoModuleWnd* make_a(LPCWSTR) { return new TestModule("A"); }
vexoModuleWnd* make_b(LPCWSTR) { return new TestModule("B"); }
vexoModuleWnd* make_none(LPCWSTR) { return nullptr; }
vexoModuleWnd* make_base(LPCWSTR) { return new vexoModuleWnd; }

LRESULT CALLBACK plain_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA)));
    RECT all;
    GetClientRect(h, &all);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

// A plain window class whose windows fill themselves with the colour in their user data.
LPCWSTR plain_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"WbPlainTest";
    return RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return u"WbPlainTest";
}

class ModuleWindow : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_setup = ModuleSetup{};
    events().clear();
    static const bool registered = uwpMyRegister(u"@TestModule", make_a, 320, 240) == 1;
    ASSERT_TRUE(registered);
    host_ = CreateWindowExW(0, plain_class(), u"host", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                            nullptr, nullptr);
    SetWindowLongPtrW(host_, GWLP_USERDATA, 0x00FF00);
    vexo::testing::run_until_idle();
  }

  HWND make_module(int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE, LPCWSTR cls = u"@TestModule") {
    return CreateWindowExW(0, cls, u"", style, x, y, w, h, host_, nullptr, nullptr, nullptr);
  }

  std::vector<std::string> take_events() {
    std::vector<std::string> out;
    out.swap(events());
    return out;
  }

  HWND host_ = nullptr;
};

TEST_F(ModuleWindow, LivesOnTheCycleTimerFromCreationToDeletion) {
  HWND module = make_module(10, 20, 200, 100);
  ASSERT_TRUE(module);
  vexo::testing::run_until_idle();
  auto* object = vexoModuleWnd::FromHandle(module);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->m_hWnd, module);
  EXPECT_EQ(object->m_hParent, host_);
  EXPECT_EQ(object->m_autoDelete, 1);
  EXPECT_EQ(object->m_width, 200);
  EXPECT_EQ(object->m_nHeight, 100);
  EXPECT_EQ(object->m_tickCount, 0x10001);
  // The first cycle runs at once, after OnCreate and OnEnvReset; the window paints when the
  // queue is otherwise empty.
  EXPECT_EQ(take_events(), (std::vector<std::string>{"A create", "A env", "A size 200 100", "A show 1",
                                                      "A cycle 10001", "A paint"}));

  EXPECT_GT(vexo::testing::advance_and_run(clock_, 1000), 0);
  std::vector<std::string> cycles;
  for (int tick = 0x10002; tick <= 0x1000B; ++tick) cycles.push_back(text("A cycle %lx", tick));
  EXPECT_EQ(take_events(), cycles);

  // Other timers go to OnTimer; the cycle timer keeps its own count.
  SetTimer(module, 7, 250, nullptr);
  vexo::testing::advance_and_run(clock_, 250);
  std::vector<std::string> seen = take_events();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "A timer 7"), 1);
  EXPECT_EQ(object->m_tickCount, 0x1000B + 2);

  DestroyWindow(module);
  EXPECT_EQ(take_events(), (std::vector<std::string>{"A ncdestroy", "A deleted"}));
  EXPECT_EQ(vexoModuleWnd::FromHandle(module), nullptr);
}

TEST_F(ModuleWindow, RegistryHidesOlderEntriesAndKeepsAnExistingClass) {
  ASSERT_EQ(uwpMyRegister(u"@Twice", make_a, 10, 20), 1);
  ASSERT_EQ(uwpMyRegister(u"@Twice", make_b, 30, 40), 1);
  // A class the host registered itself keeps its own procedure.
  WNDCLASSW own{};
  own.lpfnWndProc = plain_proc;
  own.lpszClassName = u"@HostOwn";
  ASSERT_NE(RegisterClassW(&own), 0);
  ASSERT_EQ(uwpMyRegister(u"@HostOwn", make_a, 1, 2), 1);
  WNDCLASSW found{};
  ASSERT_TRUE(GetClassInfoW(nullptr, u"@HostOwn", &found));
  EXPECT_EQ(found.lpfnWndProc, &plain_proc);
  const std::u16string long_name = u"@AClassNameOfFortyCharactersLong12345678";
  ASSERT_EQ(long_name.size(), 40u);
  ASSERT_EQ(uwpMyRegister(long_name.c_str(), make_a, 5, 6), 1);

  struct Case {
    std::u16string name;
    LONG width, height;
  };
  const Case cases[] = {
      {u"@Twice", 30, 40},           {u"@tWICE", 30, 40},
      {u"@Unknown", 0, 0},           {long_name.substr(0, 31), 5, 6},
      {long_name, 0, 0},             {u"@TestModule", 320, 240},
  };
  for (const Case& c : cases) {
    LONG w = -1, h = -1;
    uwpGetDefaultWH(c.name.c_str(), w, h);
    EXPECT_EQ(w, c.width) << wb_test::utf8(c.name);
    EXPECT_EQ(h, c.height) << wb_test::utf8(c.name);
  }
  // The newer factory builds the object.
  HWND twice = make_module(0, 0, 50, 50, WS_CHILD | WS_VISIBLE, u"@Twice");
  vexo::testing::run_until_idle();
  EXPECT_EQ(take_events().front(), "B create");
  DestroyWindow(twice);
}

TEST_F(ModuleWindow, WindowWithoutObjectStaysAPlainWindow) {
  ASSERT_EQ(uwpMyRegister(u"@NoObject", make_none, 10, 10), 1);
  HWND plain = make_module(0, 0, 40, 40, WS_CHILD | WS_VISIBLE, u"@NoObject");
  ASSERT_TRUE(plain);
  vexo::testing::run_until_idle();
  EXPECT_EQ(vexoModuleWnd::FromHandle(plain), nullptr);
  EXPECT_EQ(SendMessageW(plain, WM_COMMAND, 5, 0), 0);
  // Another window's user data is not taken for a module.
  SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&g_setup));
  EXPECT_EQ(vexoModuleWnd::FromHandle(host_), nullptr);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ModuleWindow, TracesKeepTheirFirstEntriesUntilRead) {
  HWND module = make_module(0, 0, 50, 50);
  vexo::testing::run_until_idle();
  vexoModuleWnd* m = vexoModuleWnd::FromHandle(module);
  for (UINT id = 1; id <= 6; ++id) m->OnSetMenuTrace(id, 0);
  for (UINT a = 1; a <= 4; ++a) m->OnSetListTrace(a, -static_cast<LONG>(a));
  for (UINT a = 1; a <= 10; ++a) m->OnSetInnerPanelTrace(a, 100 + a);
  int count = -1;
  int32_t* menu = m->OnGetMenuTrace(&count);
  EXPECT_EQ(std::vector<int32_t>(menu, menu + count), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  m->OnGetMenuTrace(&count);
  EXPECT_EQ(count, 0);
  int32_t* list = m->OnGetListTrace(&count);
  EXPECT_EQ(std::vector<int32_t>(list, list + count), (std::vector<int32_t>{1, -1, 2, -2, 3, -3}));
  int32_t* inner = m->OnGetInnerPanelTrace(&count);
  ASSERT_EQ(count, 18);
  EXPECT_EQ(inner[16], 9);
  EXPECT_EQ(inner[17], 109);
}

TEST_F(ModuleWindow, CanQueryPacesQueriesByCyclesAndVisibility) {
  HWND module = make_module(0, 0, 50, 50);
  vexo::testing::run_until_idle();
  vexoModuleWnd* m = vexoModuleWnd::FromHandle(module);
  EXPECT_EQ(m->CanQuery(), 1);
  EXPECT_EQ(m->CanQuery(), 0);
  vexo::testing::advance_and_run(clock_, 3000);  // 30 cycles: not more than the interval yet
  EXPECT_EQ(m->CanQuery(), 0);
  vexo::testing::advance_and_run(clock_, 100);
  EXPECT_EQ(m->CanQuery(), 1);
  ShowWindow(module, SW_HIDE);
  EXPECT_EQ(m->CanQuery(), 0);
  EXPECT_EQ(m->m_shownFlag, 0);
  ShowWindow(module, SW_SHOW);
  EXPECT_EQ(m->CanQuery(), 1);
  // A derived module's own interval.
  m->m_queryInterval = 300;
  vexo::testing::advance_and_run(clock_, 3100);
  EXPECT_EQ(m->CanQuery(), 0);
}

TEST_F(ModuleWindow, PaintModesDecideWhoPaintsAndWhoErases) {
  struct Case {
    int32_t mode;
    bool paints;
    bool erase_reaches_module;
  };
  for (const Case& c : {Case{0, false, true}, Case{1, true, false}, Case{2, true, false}}) {
    g_setup.paintMode = c.mode;
    HWND module = make_module(0, 0, 60, 30);
    vexo::testing::run_until_idle();
    take_events();
    InvalidateRect(module, nullptr, TRUE);
    UpdateWindow(module);
    const LRESULT erased = SendMessageW(module, WM_ERASEBKGND, 0, 0);
    std::vector<std::string> seen = take_events();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "A paint") > 0, c.paints) << c.mode;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "A erase") > 0, c.erase_reaches_module) << c.mode;
    if (!c.erase_reaches_module) {
      EXPECT_EQ(erased, 1) << c.mode;
    }
    DestroyWindow(module);
    take_events();
  }
}

TEST_F(ModuleWindow, CommandsAndOtherMessagesReturnWhatTheModuleAnswers) {
  g_setup.commandResult = 0x1234;
  HWND module = make_module(0, 0, 50, 50);
  vexo::testing::run_until_idle();
  EXPECT_EQ(SendMessageW(module, WM_COMMAND, 9, 0), 0x1234);
  // Everything else goes to OnMessage, whose base answer is the default procedure's.
  SetWindowTextW(module, u"title");
  WCHAR buf[16] = {};
  EXPECT_EQ(SendMessageW(module, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_EQ(std::u16string(buf), u"title");
}

TEST_F(ModuleWindow, BufferedPaintLeavesVisibleChildrenUntouched) {
  g_setup.fill = RGB(255, 0, 0);
  HWND module = make_module(20, 20, 200, 120);
  HWND shown = CreateWindowExW(0, plain_class(), u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, module, nullptr,
                               nullptr, nullptr);
  HWND hidden = CreateWindowExW(0, plain_class(), u"", WS_CHILD, 100, 10, 40, 30, module, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(shown, GWLP_USERDATA, RGB(0, 0, 255));
  SetWindowLongPtrW(hidden, GWLP_USERDATA, RGB(0, 0, 255));
  vexo::testing::run_until_idle();
  // The module alone repaints: its buffered picture must go around the visible child.
  InvalidateRect(module, nullptr, FALSE);
  ValidateRect(shown, nullptr);
  UpdateWindow(module);
  vexo::testing::run_until_idle();
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/module_children.png")));
  const vexo::display::Picture image = vexo::testing::window_image(host_);
  ASSERT_EQ(image.width, 600);
  auto rgb = [&](int x, int y) { return image.at(x, y) & 0xFFFFFF; };
  // Module at (20, 20) in the host; the shown child at (30, 30), the hidden one's place at (120, 30).
  EXPECT_EQ(rgb(35, 35), 0x0000FFu);
  EXPECT_EQ(rgb(69, 59), 0x0000FFu);
  EXPECT_EQ(rgb(70, 35), 0xFF0000u);
  EXPECT_EQ(rgb(125, 35), 0xFF0000u);
  EXPECT_EQ(rgb(25, 25), 0xFF0000u);
  EXPECT_EQ(rgb(10, 10), 0x00FF00u);
}

TEST_F(ModuleWindow, TheBaseModulePaintsItsBackground) {
  ASSERT_EQ(uwpMyRegister(u"@BaseModule", make_base, 10, 10), 1);
  HWND module = make_module(30, 40, 80, 50, WS_CHILD | WS_VISIBLE, u"@BaseModule");
  vexo::testing::run_until_idle();
  const vexo::display::Picture image = vexo::testing::window_image(host_);
  ASSERT_EQ(image.width, 600);
  // Module at (30, 40) in the host, 80 x 50.
  EXPECT_EQ(image.at(30, 40) & 0xFFFFFF, wb_test::rgb_of(vexoModuleWnd::kDefaultBackground));
  EXPECT_EQ(image.at(109, 89) & 0xFFFFFF, wb_test::rgb_of(vexoModuleWnd::kDefaultBackground));
  EXPECT_EQ(image.at(110, 89) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(SendMessageW(module, WM_COMMAND, 1, 0), 0);
  DestroyWindow(module);
}

TEST_F(ModuleWindow, MousePointsUnderCaptureAreSigned) {
  g_setup.captureOnPress = true;
  ASSERT_TRUE(make_module(50, 60, 100, 80));
  vexo::testing::run_until_idle();
  take_events();
  // The module's client origin is (150, 160) on the screen.
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftDown, 160, 170);
  vexo::testing::run_until_idle();
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 145, 153);
  vexo::testing::run_until_idle();
  std::vector<std::string> seen = take_events();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "A press 10 10"), seen.end());
  EXPECT_EQ(seen.back(), "A move -5 -7");
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftUp, 145, 153);
  ReleaseCapture();
}

TEST_F(ModuleWindow, DestructionFreesTheObjectAndEachOfItsObjectsOnce) {
  g_setup.replacePen = true;
  HWND module = make_module(0, 0, 50, 50);
  vexo::testing::run_until_idle();
  auto* m = static_cast<TestModule*>(vexoModuleWnd::FromHandle(module));
  ASSERT_NE(m, nullptr);
  // The replaced pen is gone at once; the replacement is the module's to free.
  EXPECT_EQ(GetObjectType(m->replaced_pen), 0u);
  const HGDIOBJ held[3] = {m->m_moduleBrush, m->m_modulePen, m->m_whitePen};
  for (HGDIOBJ object : held) EXPECT_NE(GetObjectType(object), 0u);
  take_events();
  DestroyWindow(module);
  EXPECT_EQ(take_events(), (std::vector<std::string>{"A ncdestroy", "A deleted"}));
  for (HGDIOBJ object : held) EXPECT_EQ(GetObjectType(object), 0u);

  // A module that keeps itself past its window is deleted by its keeper, once.
  HWND kept = make_module(0, 0, 50, 50);
  vexo::testing::run_until_idle();
  vexoModuleWnd* keep = vexoModuleWnd::FromHandle(kept);
  keep->m_autoDelete = 0;
  DestroyWindow(kept);
  std::vector<std::string> seen = take_events();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "A deleted"), 0);
  delete keep;
  EXPECT_EQ(take_events(), (std::vector<std::string>{"A deleted"}));
}

TEST_F(ModuleWindow, ResetReachesEveryLiveModuleNewestFirst) {
  ASSERT_EQ(uwpMyRegister(u"@TestModuleB", make_b, 1, 1), 1);
  HWND a = make_module(0, 0, 10, 10);
  HWND b = make_module(0, 0, 10, 10, WS_CHILD | WS_VISIBLE, u"@TestModuleB");
  vexo::testing::run_until_idle();
  take_events();
  uwpResetAllModule();
  EXPECT_EQ(take_events(), (std::vector<std::string>{"B env", "A env"}));
  DestroyWindow(b);
  take_events();
  uwpResetAllModule();
  EXPECT_EQ(take_events(), (std::vector<std::string>{"A env"}));
  DestroyWindow(a);
}

TEST_F(ModuleWindow, MainWindowIsTheLastParentOrOwner) {
  HWND module = make_module(0, 0, 40, 40);
  HWND inner = CreateWindowExW(0, plain_class(), u"", WS_CHILD, 0, 0, 5, 5, module, nullptr, nullptr, nullptr);
  HWND owned = CreateWindowExW(0, plain_class(), u"", WS_POPUP, 0, 0, 5, 5, host_, nullptr, nullptr, nullptr);
  struct Case {
    HWND from, main;
  };
  for (const Case& c : {Case{inner, host_}, Case{module, host_}, Case{host_, host_}, Case{owned, host_}}) {
    EXPECT_EQ(GetMainHWND(c.from), c.main);
  }
}

}  // namespace
