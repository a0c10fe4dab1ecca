// CWinApp and CDialog: the application's loop offers keys to PreTranslateMessage before they are
// translated, the main frame's end ends the loop, a failed start skips it; DoModal driven through
// the dialog hook, with its data exchange, its owner disabled and a WM_QUIT passed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "platform/framework/framework.h"
#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "platform/user/tests/dialog_test_util.h"

namespace {

using dialog_test::DialogTest;
using dialog_test::ResourceFile;

// A frame that records the keys and characters it gets; 'z' closes it, 'q' posts a quit with
// code 2 and leaves it open. Its end sets `*deleted`.
class CKeyFrame : public CFrameWnd {
 public:
  std::vector<std::string>* seen = nullptr;
  bool* deleted = nullptr;
  ~CKeyFrame() override { *deleted = true; }

 protected:
  void OnKeyDown(UINT key, UINT, UINT) override { seen->push_back("key " + std::string(1, static_cast<char>(key))); }
  void OnChar(UINT ch, UINT, UINT) override {
    seen->push_back("char " + std::string(1, static_cast<char>(ch)));
    if (ch == 'z') PostMessage(WM_CLOSE);
    if (ch == 'q') PostQuitMessage(2);
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    return msg->message == WM_KEYDOWN && msg->wParam == 'B';  // the frame keeps B from itself
  }
};

// Takes the space bar from every window, as the terminal does.
class CSpacelessApp : public CWinApp {
 public:
  explicit CSpacelessApp(bool start, std::string keys = "a bz")
      : CWinApp(u"vexoTest"), start_(start), keys_(std::move(keys)) {}
  std::vector<std::string> seen;
  bool exited = false;
  bool frame_gone_before_exit = false;
  bool frame_deleted = false;
  bool frame_deleted_before_exit = false;

  BOOL InitInstance() override {
    auto* frame = new CKeyFrame;
    frame->seen = &seen;
    frame->deleted = &frame_deleted;
    if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW)) return FALSE;
    m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    for (char c : keys_) {
      const char16_t text[2] = {static_cast<char16_t>(c), 0};
      vexo::testing::inject_key(c == ' ' ? VK_SPACE : static_cast<UINT>(std::toupper(c)), text);
    }
    return start_;
  }
  int ExitInstance() override {
    exited = true;
    frame_gone_before_exit = m_pMainWnd == nullptr;
    frame_deleted_before_exit = frame_deleted;
    return CWinApp::ExitInstance() + 40;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_SPACE) return TRUE;
    return CWinApp::PreTranslateMessage(msg);
  }

 private:
  bool start_;
  std::string keys_;
};

using FrameworkApp = DialogTest;

TEST_F(FrameworkApp, TheLoopOffersKeysBeforeTranslationAndEndsWithTheMainFrame) {
  CSpacelessApp app(true);
  ASSERT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxWinMain(), 40);
  EXPECT_EQ(app.seen, std::vector<std::string>({"key A", "char a", "key Z", "char z"}))
      << "the space is taken by the application, B by the frame, before either became a character";
  EXPECT_TRUE(app.exited);
  EXPECT_TRUE(app.frame_gone_before_exit) << "the frame deleted itself and the application forgot it";
}

// A quit posted while the main frame lives ends the loop with the quit's code, and the frame is
// destroyed and deleted before ExitInstance (else its objects outlive the program's end); its end
// leaves no second quit for a later loop of the thread.
TEST_F(FrameworkApp, AQuitPostedWhileTheMainFrameLivesDestroysTheFrameBeforeTheExit) {
  CSpacelessApp app(true, "aq");
  EXPECT_EQ(AfxWinMain(), 42) << "the quit's code 2, and ExitInstance's 40";
  EXPECT_EQ(app.seen, std::vector<std::string>({"key A", "char a", "key Q", "char q"}));
  EXPECT_TRUE(app.exited);
  EXPECT_TRUE(app.frame_deleted_before_exit) << "the frame was destroyed and deleted before ExitInstance";
  EXPECT_TRUE(app.frame_gone_before_exit) << "the application forgot it";
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no quit is left for another loop";
  if (app.m_pMainWnd != nullptr) app.m_pMainWnd->DestroyWindow();  // a frame left alive repaints for ever
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(FrameworkApp, AFailedStartSkipsTheLoop) {
  CSpacelessApp app(false);
  EXPECT_EQ(AfxWinMain(), 40);
  EXPECT_TRUE(app.seen.empty()) << "nothing was dispatched";
  EXPECT_TRUE(app.exited);
  EXPECT_TRUE(app.frame_gone_before_exit) << "the main frame is destroyed";
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A 16 x 16 icon file of one colour (32-bit BGRA rows bottom up, an all-opaque mask).
std::string one_colour_icon(uint32_t bgra) {
  std::string file;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const uint32_t image_bytes = 40 + 16 * 16 * 4 + 16 * 4;
  put(0, 2), put(1, 2), put(1, 2);                                  // directory: an icon of one entry
  put(16, 1), put(16, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2), put(image_bytes, 4), put(22, 4);
  put(40, 4), put(16, 4), put(32, 4), put(1, 2), put(32, 2), put(0, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4),
      put(0, 4);                                                    // header: twice the height for the mask
  for (int i = 0; i < 16 * 16; ++i) put(bgra, 4);
  for (int i = 0; i < 16; ++i) put(0, 4);
  return file;
}

// The frame's class shows the program's icon of the frame's resource id, at 32 x 32.
TEST_F(FrameworkApp, TheFrameShowsTheProgramsIconOfItsResourceId) {
  constexpr UINT kId = 4128;  // an id of this test's own: test programs share the resource folder
  ResourceFile icon(std::to_string(kId) + ".ico", one_colour_icon(0xFF2040C0));
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(kId, WS_OVERLAPPEDWINDOW));
  const HWND window = frame->GetSafeHwnd();
  const auto shown = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  ASSERT_NE(shown, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(shown, &info));
  BITMAP picture{};
  ASSERT_NE(GetObjectW(info.hbmColor, sizeof picture, &picture), 0);
  EXPECT_EQ(picture.bmWidth, 32);
  EXPECT_EQ(picture.bmHeight, 32);
  ASSERT_NE(picture.bmBits, nullptr);
  EXPECT_EQ(static_cast<const uint32_t*>(picture.bmBits)[0] & 0xFFFFFF, 0x2040C0u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyWindow(window);  // the frame deletes itself
}

// A copy of a text prompt under its own id: each test that writes a template file uses its own,
// as test programs run side by side share the resource folder.
std::string text_prompt(int id) {
  return "dialog id=" + std::to_string(id) +
         " rect=0,0,164,67 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT "
         "caption=\"添加文字\" font=\"MS Shell Dlg\" size=8\n"
         "control class=Edit id=6002 rect=2,2,160,42 style=WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL\n"
         "control class=Button id=1 rect=50,48,56,16 style=WS_TABSTOP|BS_DEFPUSHBUTTON text=\"确定\"\n";
}

class CTextDialog : public CDialog {
 public:
  explicit CTextDialog(UINT id, CWnd* parent = nullptr) : CDialog(id, parent) {}
  std::u16string m_text = u"旧文字";
  CWnd m_edit;
  int inits = 0;

  BOOL OnInitDialog() override {
    ++inits;
    return CDialog::OnInitDialog();
  }

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 6002, m_edit);
    DDX_Text(dx, 6002, m_text);
  }
};

TEST_F(FrameworkApp, DoModalIsDrivenByTheDialogHook) {
  ResourceFile file("7009.dlg", text_prompt(7009));
  HWND owner = user_test::make(WS_POPUP | WS_VISIBLE, 100, 100, 600, 400);
  CWnd owner_object;
  ASSERT_TRUE(owner_object.Attach(owner));
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    INT_PTR result;
    std::u16string text;
  } cases[] = {
      {"typed and Enter", [](HWND) {
         vexo::testing::inject_text(u"止损");
         vexo::testing::inject_key(VK_RETURN);
       }, IDOK, u"止损"},
      {"typed and the OK button", [](HWND dlg) {
         vexo::testing::inject_text(u"ab");
         dialog_test::click_at(dialog_test::centre_of(GetDlgItem(dlg, IDOK)));
       }, IDOK, u"ab"},
      {"typed and Escape", [](HWND) {
         vexo::testing::inject_text(u"丢弃");
         vexo::testing::inject_key(VK_ESCAPE);
       }, IDCANCEL, u"旧文字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextDialog dialog(7009, &owner_object);
    std::u16string shown;
    BOOL owner_enabled = TRUE;
    CWnd* object_in_hook = nullptr;
    vexo::testing::set_dialog_hook([&](HWND dlg) {
      owner_enabled = IsWindowEnabled(owner);
      object_in_hook = CWnd::FromHandle(dlg);
      WCHAR text[32];
      GetDlgItemTextW(dlg, 6002, text, 32);
      shown = text;
      c.act(dlg);
    });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(object_in_hook, &dialog);
    EXPECT_EQ(shown, u"旧文字") << "OnInitDialog put the member into the edit";
    EXPECT_EQ(dialog.m_text, c.text);
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(dialog.m_hWnd, nullptr) << "the tie ended with the dialog";
    EXPECT_EQ(dialog.m_edit.m_hWnd, nullptr) << "and the control's with the control";
  }
  owner_object.Detach();
}

TEST_F(FrameworkApp, DoModalFailsWithoutItsTemplateAndPassesAQuitOn) {
  CDialog missing(7999);
  EXPECT_EQ(missing.DoModal(), -1);

  ResourceFile file("7010.dlg", text_prompt(7010));
  CTextDialog dialog(7010);
  vexo::testing::set_dialog_hook([](HWND) { PostQuitMessage(3); });
  EXPECT_EQ(dialog.DoModal(), 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);

  CTextDialog modeless(7010);
  ASSERT_TRUE(modeless.Create(7010));
  EXPECT_EQ(modeless.inits, 1);
  EXPECT_EQ(modeless.m_edit.GetWindowText(), u"旧文字");
  modeless.DestroyWindow();
  EXPECT_EQ(modeless.m_hWnd, nullptr);
}

// A library's templates lie in its own resource folder; dialogs find them once the library has
// joined the resource modules.
TEST_F(FrameworkApp, TemplatesAreFoundInTheAddedResourceModules) {
  auto* library = reinterpret_cast<HINSTANCE>(vexo::module_from_address(reinterpret_cast<const void*>(&AfxWinMain)));
  ASSERT_NE(library, nullptr);
  const std::optional<std::u16string> path = vexo::resource_path(library, MAKEINTRESOURCEW(7011), u".dlg");
  ASSERT_TRUE(path);
  const std::filesystem::path file(*vexo::u16_to_utf8(*path));
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text_prompt(7011);
  CTextDialog before(7011);
  EXPECT_FALSE(before.Create(7011)) << "not among the program's resources";
  AfxAddResourceModule(library);
  CTextDialog after(7011);
  EXPECT_TRUE(after.Create(7011));
  EXPECT_EQ(after.m_edit.GetWindowText(), u"旧文字");
  after.DestroyWindow();
  std::filesystem::remove(file);
}

}  // namespace
