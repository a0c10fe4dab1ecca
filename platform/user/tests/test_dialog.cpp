// Dialogs: template tables and their checks, the pixel placement of a template's controls, modal
// dialogs on a worker thread with their owner disabled on its own thread, the dialog manager's
// Enter / Escape / close box, and reading item texts into short buffers.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/gdi/font.h"
#include "platform/testing/testing.h"
#include "platform/user/tests/dialog_test_util.h"
#include "platform/window/messagebox.h"

namespace {

using dialog_test::DialogTest;
using dialog_test::ResourceFile;
using user_test::Behaviours;
using user_test::make;

// A copy of the grid list's filter dialog.
constexpr const char* k6011 =
    "# filter dialog of the grid lists\n"
    "dialog id=6011 rect=0,0,137,174 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT "
    "caption=\"筛选\" font=\"MS Shell Dlg\" size=8\n"
    "control class=Button id=1 rect=25,153,50,14 style=WS_TABSTOP|BS_DEFPUSHBUTTON text=\"确认\"\n"
    "control class=Button id=2 rect=80,153,50,14 style=WS_TABSTOP text=\"取消\"\n"
    "control class=SysTreeView32 id=6004 rect=7,7,123,144 style=WS_BORDER|WS_HSCROLL|WS_TABSTOP|TVS_CHECKBOXES\n";

// A copy of the chart's text dialog; %s is replaced by the edit's extra styles.
std::string text_dialog(const std::string& edit_styles) {
  return "dialog id=6009 rect=0,0,164,67 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT "
         "caption=\"添加文字\" font=\"MS Shell Dlg\" size=8\n"
         "control class=Edit id=6002 rect=2,2,160,42 style=WS_BORDER|WS_TABSTOP|ES_MULTILINE|ES_AUTOHSCROLL" +
         edit_styles +
         "\n"
         "control class=Button id=1 rect=50,48,56,16 style=WS_TABSTOP|BS_DEFPUSHBUTTON text=\"确定\"\n";
}

// Ends the dialog with the id of IDOK / IDCANCEL commands, and keeps the edit's text at IDOK.
std::u16string g_text_at_ok;
INT_PTR CALLBACK ending_proc(HWND dlg, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    WCHAR buffer[64];
    GetDlgItemTextW(dlg, 6002, buffer, 64);
    g_text_at_ok = buffer;
    EndDialog(dlg, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

int mul_div(int v, int base, int d) { return (v * base + d / 2) / d; }

RECT client_rect_of(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(DialogTest, TemplateTablesAreReadAndBadOnesRefusedWithTheReason) {
  std::string why;
  std::optional<vexo::DialogTemplate> t = vexo::parse_dialog_template(k6011, &why);
  ASSERT_TRUE(t) << why;
  EXPECT_EQ(t->id, 6011);
  EXPECT_EQ(t->caption, u"筛选");
  EXPECT_EQ(t->font_face, u"MS Shell Dlg");
  EXPECT_EQ(t->font_size, 8);
  EXPECT_EQ(t->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  ASSERT_EQ(t->items.size(), 3u);
  EXPECT_EQ(t->items[0].class_name, u"Button");
  EXPECT_EQ(t->items[0].text, u"确认");
  EXPECT_EQ(t->items[0].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  EXPECT_EQ(t->items[2].id, 6004);
  EXPECT_EQ(std::vector<short>({t->items[2].x, t->items[2].y, t->items[2].cx, t->items[2].cy}),
            std::vector<short>({7, 7, 123, 144}));

  const std::string head = "dialog id=1 rect=0,0,10,10 style=WS_POPUP\n";
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"dialog id=1 rect=0,0,10,10 style=WS_POPUP|WS_NONSENSE\n", "line 1: unknown style \"WS_NONSENSE\""},
      {"dialog id=1 rect=0,0,10 style=WS_POPUP\n", "line 1: rect must be four numbers"},
      {"dialog id=1 rect=0,0,10,40000 style=WS_POPUP\n", "line 1: rect must be four numbers"},
      {"dialog id=1 rect=0,0,10,10\n", "line 1: a dialog needs id, rect and style"},
      {"dialog id=1 rect=0,0,10,10 style=DS_SETFONT\n", "line 1: DS_SETFONT needs a font"},
      {"control class=Button rect=0,0,1,1\n", "line 1: a control before the dialog record"},
      {head + "\n# note\ncontrol class=Button rect=0,0,1,1 text=\"open\n", "line 4: a text without its closing quote"},
      {head + "control class=Button rect=0,0,1,1 text=\"\\q\"\n", "line 2: unknown escape"},
      {head + "control class=Button rect=0,0,1,1 colour=red\n", "line 2: unknown field \"colour\""},
      {head + "control class=Button rect=0,0,-1,1\n", "control 1: negative size"},
      {head + "control class=Edit id=70000 rect=0,0,1,1\n", "line 2: bad control id"},
      {head + "control class=Edit rect=0,0,1,1 text=\"" + std::string(4096, 'x') + "\"\n", "line 2: text longer than 4095"},
      {head + head, "line 2: a second dialog record"},
      {"menu x=1\n", "line 1: unknown record \"menu\""},
      {"", "no dialog record"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(vexo::parse_dialog_template(c.text, &reason)) << c.text;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason << " / expected " << c.reason;
  }
  std::string many = head;
  for (int i = 0; i < 256; ++i) many += "control class=Static rect=0,0,1,1\n";
  std::string reason;
  EXPECT_FALSE(vexo::parse_dialog_template(many, &reason));
  EXPECT_NE(reason.find("more than 255 controls"), std::string::npos) << reason;
}

TEST_F(DialogTest, TemplatesLoadByIdOrTheDialogIsNotMade) {
  ResourceFile wrong("6012.dlg", "dialog id=6013 rect=0,0,10,10 style=WS_POPUP\n");
  ResourceFile unknown_class("6014.dlg", "dialog id=6014 rect=0,0,10,10 style=WS_POPUP\ncontrol class=NoSuchClass rect=0,0,5,5\n");
  EXPECT_FALSE(vexo::load_dialog_template(nullptr, MAKEINTRESOURCEW(6012))) << "a file holding another dialog";
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(6012), nullptr, ending_proc, 0), -1);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(6999), nullptr, ending_proc, 0), -1) << "no such file";
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(6014), nullptr, ending_proc, 0), nullptr);
  int left = 0;
  EnumWindows([](HWND, LPARAM l) {
    ++*reinterpret_cast<int*>(l);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&left));
  EXPECT_EQ(left, 0) << "a dialog whose control cannot be made leaves nothing behind";
}

TEST_F(DialogTest, Template6011PlacesItsControlsAtThePixelRectanglesOfItsDialogUnits) {
  ResourceFile file("6011.dlg", k6011);
  HWND owner = make(WS_POPUP | WS_VISIBLE, 200, 150, 900, 700);
  const SIZE base = vexo::testing::shell_dlg_base_units();
  auto px = [&](int x, int y, int cx, int cy) {
    const int left = mul_div(x, base.cx, 4);
    const int top = mul_div(y, base.cy, 8);
    return user_test::rect_values(RECT{left, top, left + mul_div(cx, base.cx, 4), top + mul_div(cy, base.cy, 8)});
  };
  std::vector<LONG> client, ok, cancel, tree;
  uint32_t ok_outline = 0, tree_inside = 0;
  vexo::testing::set_dialog_hook([&](HWND dlg) {
    HWND t = GetDlgItem(dlg, 6004);
    for (const char16_t* text : {u"600000", u"000001", u"全部"}) {
      TVINSERTSTRUCTW ins{TVI_ROOT, TVI_LAST, {TVIF_TEXT, nullptr, 0, 0, const_cast<LPWSTR>(text), 0, 0, 0, 0, 0}};
      SendMessageW(t, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    }
    vexo::testing::run_until_idle();
    RECT c;
    GetClientRect(dlg, &c);
    client = user_test::rect_values(c);
    ok = user_test::rect_values(client_rect_of(dlg, GetDlgItem(dlg, IDOK)));
    cancel = user_test::rect_values(client_rect_of(dlg, GetDlgItem(dlg, IDCANCEL)));
    tree = user_test::rect_values(client_rect_of(dlg, t));
    dialog_test::save_png(dlg, "dialog_6011");
    RECT w;
    GetWindowRect(dlg, &w);
    POINT okp{0, 0};
    MapWindowPoints(GetDlgItem(dlg, IDOK), nullptr, &okp, 1);
    const vexo::display::Picture pic = vexo::testing::window_image(dlg);
    ok_outline = pic.at(okp.x - w.left, okp.y - w.top + 5);
    POINT tp{60, 100};
    MapWindowPoints(t, nullptr, &tp, 1);
    tree_inside = pic.at(tp.x - w.left, tp.y - w.top);
    vexo::testing::inject_key(VK_RETURN);
  });
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(6011), owner, ending_proc, 0), IDOK);
  EXPECT_EQ(client, px(0, 0, 137, 174));
  EXPECT_EQ(ok, px(25, 153, 50, 14));
  EXPECT_EQ(cancel, px(80, 153, 50, 14));
  // The tree's border takes a pixel on each side of the window's own rectangle.
  EXPECT_EQ(tree, px(7, 7, 123, 144));
  EXPECT_EQ(ok_outline, user_test::opaque(GetSysColor(COLOR_3DDKSHADOW))) << "the default button's outline";
  EXPECT_EQ(tree_inside, user_test::opaque(RGB(255, 255, 255))) << "the tree's white field";
}

TEST_F(DialogTest, ModalDialogOnAWorkerThreadEndsByEnterEscapeAndCloseBoxWithItsOwnerDisabledMeanwhile) {
  // The record form: another test program may be writing the file of 6011 meanwhile.
  const std::optional<vexo::DialogTemplate> t6011 = vexo::parse_dialog_template(k6011, nullptr);
  ASSERT_TRUE(t6011);
  HWND owner = make(WS_POPUP | WS_VISIBLE, 200, 150, 900, 700);
  std::atomic<DWORD> enable_thread{0};
  std::vector<WPARAM> enables;
  Behaviours::get().set(owner, [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_ENABLE) {
      enable_thread = GetCurrentThreadId();
      enables.push_back(w);
    }
    return std::nullopt;
  });
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR expected;
  } cases[] = {
      {"Enter", [](HWND) { vexo::testing::inject_key(VK_RETURN); }, IDOK},
      {"Escape", [](HWND) { vexo::testing::inject_key(VK_ESCAPE); }, IDCANCEL},
      {"close box", [](HWND dlg) {
         RECT r;
         GetWindowRect(dlg, &r);
         vexo::testing::inject_click(r.right - 3 - 2 - 10, r.top + 3 + 2 + 9);  // frame 3, box 20 x 18 two in
       }, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enables.clear();
    BOOL enabled_inside = TRUE;
    vexo::testing::set_dialog_hook([&](HWND dlg) {
      enabled_inside = IsWindowEnabled(owner);
      c.act(dlg);
    });
    INT_PTR result = 0;
    dialog_test::run_on_worker([&] { result = DialogBoxIndirectParamW(nullptr, &*t6011, owner, ending_proc, 0); });
    vexo::testing::run_until_idle();
    EXPECT_EQ(result, c.expected);
    EXPECT_FALSE(enabled_inside) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(IsWindowEnabled(owner)) << "and enabled again after";
    EXPECT_EQ(enables, std::vector<WPARAM>({FALSE, TRUE}));
    EXPECT_EQ(enable_thread.load(), GetCurrentThreadId()) << "the owner's WM_ENABLE runs on the owner's thread";
    EXPECT_EQ(GetForegroundWindow(), owner) << "the activation returns to the owner";
  }
}

TEST_F(DialogTest, EnterInAWantReturnEditTypesALineBreakElseItPressesTheDefaultButton) {
  HWND owner = make(WS_POPUP | WS_VISIBLE, 200, 150, 900, 700);
  struct Case {
    std::string styles;
    bool click_ok;
    std::u16string text;
  } cases[] = {
      {"|ES_WANTRETURN", true, u"a\r\nb"},
      {"", false, u"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.styles);
    ResourceFile file("6009.dlg", text_dialog(c.styles));
    g_text_at_ok.clear();
    vexo::testing::set_dialog_hook([&](HWND dlg) {
      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 6002)) << "the first tab stop has the focus";
      vexo::testing::inject_key('A', u"a");
      vexo::testing::inject_key(VK_RETURN);
      vexo::testing::inject_key('B', u"b");
      if (c.click_ok) dialog_test::click_at(dialog_test::centre_of(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(6009), owner, ending_proc, 0), IDOK);
    EXPECT_EQ(g_text_at_ok, c.text);
    vexo::testing::run_until_idle();
  }
}

TEST_F(DialogTest, ItemTextsAreCutToTheBufferAndAlwaysTerminated) {
  std::optional<vexo::DialogTemplate> t = vexo::parse_dialog_template(text_dialog(""), nullptr);
  ASSERT_TRUE(t);
  HWND dlg = CreateDialogIndirectParamW(nullptr, &*t, nullptr, ending_proc, 0);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(SetDlgItemTextW(dlg, 6002, u"abcdef"));
  struct Case {
    int size;
    UINT copied;
    std::u16string text;
  } cases[] = {{1, 0, u""}, {4, 3, u"abc"}, {7, 6, u"abcdef"}, {64, 6, u"abcdef"}};
  for (const Case& c : cases) {
    std::u16string buffer(70, u'#');
    EXPECT_EQ(GetDlgItemTextW(dlg, 6002, buffer.data(), c.size), c.copied) << c.size;
    EXPECT_EQ(std::u16string(buffer.c_str()), c.text) << c.size;
    EXPECT_EQ(buffer[static_cast<size_t>(c.size)], u'#') << "nothing written past the buffer";
  }
  std::u16string buffer(8, u'#');
  EXPECT_EQ(GetDlgItemTextW(dlg, 4321, buffer.data(), 8), 0u);
  EXPECT_EQ(buffer[0], u'\0') << "a missing item reads as an empty text";
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, 6002)), 6002);
  RECT r{4, 8, 8, 16};
  ASSERT_TRUE(MapDialogRect(dlg, &r));
  const SIZE base = vexo::testing::shell_dlg_base_units();
  EXPECT_EQ(user_test::rect_values(r), std::vector<LONG>({base.cx, base.cy, 2 * base.cx, 2 * base.cy}));
  DestroyWindow(dlg);
}

}  // namespace

namespace {

// Tab and Shift+Tab through IsDialogMessageW, as a modeless dialog's loop runs them.
TEST_F(DialogTest, TabMovesAmongTheVisibleEnabledTabStopsAndWraps) {
  const std::string text =
      "dialog id=1 rect=0,0,200,100 style=WS_POPUP|WS_CAPTION|DS_SETFONT|WS_VISIBLE font=\"MS Shell Dlg\" size=8\n"
      "control class=Edit id=10 rect=5,5,80,12 style=WS_BORDER|WS_TABSTOP text=\"600000\"\n"
      "control class=Static id=11 rect=5,20,80,12 text=\"no tab stop\"\n"
      "control class=Button id=12 rect=5,35,50,14 style=WS_TABSTOP|WS_DISABLED text=\"disabled\"\n"
      "control class=Button id=13 rect=5,50,50,14 style=WS_TABSTOP visible=0 text=\"hidden\"\n"
      "control class=Button id=1 rect=60,80,50,14 style=WS_TABSTOP|BS_DEFPUSHBUTTON text=\"OK\"\n"
      "control class=Button id=2 rect=120,80,50,14 style=WS_TABSTOP text=\"Cancel\"\n";
  std::optional<vexo::DialogTemplate> t = vexo::parse_dialog_template(text, nullptr);
  ASSERT_TRUE(t);
  HWND dlg = CreateDialogIndirectParamW(nullptr, &*t, nullptr, ending_proc, 0);
  ASSERT_NE(dlg, nullptr);
  vexo::testing::run_until_idle();
  auto press = [&](bool shift) {
    if (shift) vexo::testing::inject_key_down(VK_SHIFT);
    vexo::testing::run_until_idle();  // the key state is as of the last message taken
    MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageW(dlg, &m));
    if (shift) vexo::testing::inject_key_up(VK_SHIFT);
    vexo::testing::run_until_idle();
    return GetDlgCtrlID(GetFocus());
  };
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), 10) << "the first tab stop starts with the focus";
  struct Step {
    bool shift;
    int focus;
  } steps[] = {{false, IDOK}, {false, IDCANCEL}, {false, 10}, {true, IDCANCEL}, {true, IDOK}, {true, 10}};
  for (const Step& s : steps) EXPECT_EQ(press(s.shift), s.focus) << (s.shift ? "Shift+Tab" : "Tab");
  DWORD b = 0, e = 0;
  SendMessageW(GetDlgItem(dlg, 10), EM_GETSEL, reinterpret_cast<WPARAM>(&b), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(std::make_pair(b, e), std::make_pair(DWORD{0}, DWORD{6})) << "an edit reached by Tab has its text selected";
  MSG other{nullptr, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(IsDialogMessageW(dlg, &other)) << "a message of no window of the dialog is left alone";
  DestroyWindow(dlg);
}

}  // namespace
