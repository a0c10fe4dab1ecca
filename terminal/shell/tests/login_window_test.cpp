// The login dialog's window headless, against tools/simserver: what creation shows, the prompts
// of the login click, Enter and Escape, the progress pass by pass, the failed display, a
// successful login's records, closing or quitting while a login hangs or the list fetch hangs,
// the edition's web links; and the application object's start-up from a temporary home.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/dataengine/collector_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "platform/shell/shell_execute.h"
#include "platform/testing/testing.h"
#include "platform/user/input.h"
#include "terminal/shell/dlg_login_window.h"
#include "terminal/shell/tests/shell_fixture.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "terminal/shell/trader_app.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/controls/du_progress.h"

namespace {

using namespace shell_test;
using skin_fixture::click_element;
using skin_fixture::eskin_folder;

// The tests drive the real dialog through injected clicks and keys, then read its elements, its
// result and the globals that a login sets. A login started by a click runs on a worker while the
// dialog turns a local message loop, so pumping until idle returns only once the login is over.
// Input meant to arrive during a login must therefore be queued before the pumping starts. The
// last tests run the whole application object, whose dialog is modal, and act on it through a hook
// called with its window.
constexpr char16_t kUser[] = u"edit_login_username";
constexpr char16_t kPassword[] = u"edit_login_password";
// The buttons a running login locks; disabled() gives their states in this order.
const char16_t* const kButtons[] = {u"btn_login_dlg_hot_set", u"btn_login_delegate_server", u"btn_login_forget_pwd",
                                    u"btn_login_dlg_login"};

// False for a missing path as well as for a plain file.
bool is_folder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The skin is loaded once per test and used by each dialog the test opens, so it is released only
// after the last window and its object are gone.
class LoginWindow : public ShellHome {
 public:
  void SetUp() override {
    ShellHome::SetUp();
    ASSERT_TRUE(vexo::testing::set_screen(1600, 1000));
    // Comes before the skin is loaded and any window is made from it.
    skin_fixture::register_input_stand_ins();
    skin_ = LoadStyleW(wide(eskin_folder() + "config.xml").c_str());
    ASSERT_NE(skin_, nullptr);
    server_.emplace(std::vector<std::string>{"--server-version", "270"});
    ASSERT_NE(server_->port(), 0);
    point_at(server_->port());
  }
  void TearDown() override {
    // Several tests destroy the window themselves, and dialog_ is still null when SetUp() failed
    // early, so both are checked.
    if (dialog_ && dialog_->m_hWnd != nullptr) dialog_->DestroyWindow();
    // Delivers what the window left queued while the dialog object still exists.
    vexo::testing::run_until_idle();
    dialog_.reset();
    vexoSocketExit();
    vexoDataCollecterExit();
    // A successful login sets this global, and other tests expect it empty.
    __user_name__[0] = 0;
    ReleaseStyle(skin_);
    ShellHome::TearDown();
  }

  // The dialog made and shown (modeless, so that the test keeps the loop).
  void open() {
    // Replaces the object of the previous round, so a test that opens the dialog again destroys
    // the old window first.
    dialog_ = std::make_unique<CDlgLoginWindow>(skin_);
    ASSERT_TRUE(dialog_->Create(CDlgLoginWindow::kTemplateId));
    dialog_->ShowWindow(SW_SHOW);
    vexo::testing::run_until_idle();
  }
  HWND hwnd() { return dialog_->m_hWnd; }
  duPlugin* element(const char16_t* name) { return GetPluginByName(hwnd(), name); }
  std::string text(const char16_t* name) {
    duPlugin* plugin = element(name);
    // A missing element gives a text that no test expects, so the comparison fails instead of the
    // test crashing.
    return plugin ? skin_fixture::utf8(plugin->GetText()) : "<missing>";
  }
  void type(const char16_t* name, const std::string& value) { element(name)->SetText(wide(value).c_str()); }
  std::string focus() { return skin_fixture::utf8(GetFocusPlugin(hwnd()) ? GetFocusPlugin(hwnd())->GetName() : nullptr); }
  void click(const char16_t* name) {
    // The offset alternates between -10 and 10, because two quick clicks on the same spot would
    // count as a double click.
    click_element(hwnd(), name, (clicks_++ % 2) * 20 - 10);
    vexo::testing::run_until_idle();
  }
  std::vector<int> disabled() {
    std::vector<int> states;
    // 0 means the button can be used.
    for (const char16_t* name : kButtons) states.push_back(element(name)->IsDisable());
    return states;
  }
  std::string save(const std::string& name) {
    const std::string folder = vexo::testing::binary_dir() + "/eskin_png";
    vexo::testing::run({"/bin/mkdir", "-p", folder});
    const std::string path = folder + "/" + name + ".png";
    // The picture is kept for looking at; only the writing of it is checked.
    EXPECT_TRUE(vexo::testing::save_window_png(hwnd(), wide(path)));
    return path;
  }

  duWindowManager* skin_ = nullptr;
  std::optional<SimServer> server_;
  std::unique_ptr<CDlgLoginWindow> dialog_;
  int clicks_ = 0;
};

TEST_F(LoginWindow, CreationShowsTheTitleThePhoneAndTheStoredUser) {
  // With a stored user the cursor starts in the password field, without one in the user field. The
  // icon beside the phone number appears only when there is a number.
  const struct {
    std::string user, phone;
    const char* focus;
  } cases[] = {{"test", "400-820-0000", "edit_login_password"}, {"", "", "edit_login_username"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    set_config("remote", "username", c.user);
    set_config("remote", "servicephone", c.phone);
    // The settings are written first, then read again by init(), and only then is the dialog made
    // from them.
    init();
    open();
    WCHAR caption[64] = {};
    GetWindowTextW(hwnd(), caption, 64);
    EXPECT_EQ(narrow(caption), "Mervane金融 V1.0") << "the shipped edition 4";
    EXPECT_EQ(text(u"login_dlg"), "Mervane金融 V1.0");
    EXPECT_EQ(text(kUser), c.user);
    EXPECT_EQ(focus(), c.focus);
    auto* phone = dynamic_cast<duButton*>(element(u"static_login_dlg_telphone"));
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(skin_fixture::utf8(phone->GetText()), c.phone);
    EXPECT_EQ(skin_fixture::utf8(phone->GetIcon()), c.phone.empty() ? "" : "mainframe_title_bar_telphone");
    EXPECT_EQ(element(u"static_login_progress_text")->IsVisible(), 0);
    save(c.user.empty() ? "login_dlg_empty" : "login_dlg_created");
    dialog_->DestroyWindow();
  }
}

TEST_F(LoginWindow, EmptyOrUnusableEntriesPromptAndChangeNothing) {
  // With both fields empty the prompt is about the account, so the account is checked before the
  // password.
  const struct {
    std::string user, password, prompt;
  } cases[] = {
      {"", "", "登录账户不能为空，请重新输入！"},
      {"test", "", "登录密码不能为空，请重新输入！"},
      {"..", "x", "登录账户含有不能使用的字符，请重新输入！"},
      {"a/b", "x", "登录账户含有不能使用的字符，请重新输入！"},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + "|" + c.password);
    prompts_.clear();
    type(kUser, c.user);
    type(kPassword, c.password);
    click(u"btn_login_dlg_login");
    EXPECT_EQ(prompts_.texts(), std::vector<std::string>{c.prompt});
    EXPECT_EQ(disabled(), std::vector<int>({0, 0, 0, 0}));
    // -1 means the dialog has not ended.
    EXPECT_EQ(dialog_->Result(), -1);
    EXPECT_EQ(__user_name__[0], 0);
  }
}

TEST_F(LoginWindow, EnterMovesToThePasswordThenLogsInAndEscapeDoesNothing) {
  // Without a stored user the focus starts in the user field, which the first Enter needs.
  set_config("remote", "username", "");
  open();
  ASSERT_EQ(focus(), "edit_login_username");
  type(kUser, kDemoUser);
  vexo::testing::inject_key(VK_RETURN, u"\r");
  vexo::testing::run_until_idle();
  EXPECT_EQ(focus(), "edit_login_password");
  // A standard dialog takes Escape as Cancel, so it has to be stopped here.
  vexo::testing::inject_key(VK_ESCAPE, u"\x1b");
  vexo::testing::run_until_idle();
  EXPECT_EQ(dialog_->Result(), -1) << "Escape does not end the dialog";
  EXPECT_TRUE(IsWindowVisible(hwnd()));

  // The percent shown on each pass of the local loop, sampled by a timer its loop dispatches.
  std::vector<std::string> shown;
  // A timer callback is a plain function and its lambda cannot capture anything, so it reaches the
  // test and the list through the static pointer below.
  struct Sampler {
    LoginWindow* test;
    std::vector<std::string>* shown;
  } sampler{this, &shown};
  static Sampler* active = nullptr;
  active = &sampler;
  // A timer without a window is dispatched by whichever loop of the thread is running, so it also
  // fires inside the login's local loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
    if (active->test->element(u"static_login_progress_precent")->IsVisible()) {
      const std::string value = active->test->text(u"static_login_progress_precent");
      // Kept only when the value changes, so the list holds the steps seen and no repeats.
      if (active->shown->empty() || active->shown->back() != value) active->shown->push_back(value);
    }
  });
  type(kPassword, kDemoPassword);
  vexo::testing::inject_key(VK_RETURN, u"\r");
  vexo::testing::run_until_idle();
  // Stopped before the test returns, as the callback uses variables that live on its stack.
  KillTimer(nullptr, timer);

  EXPECT_EQ(dialog_->Result(), IDOK) << testing::PrintToString(prompts_.texts());
  EXPECT_TRUE(prompts_.texts().empty());
  EXPECT_EQ(config("remote", "username"), kDemoUser);
  EXPECT_EQ(narrow(__user_name__), kDemoUser);
  EXPECT_TRUE(is_folder(home_ + kDemoUser + "/config"));
  // vexoSocketInit returns 0 when the thread already runs and 1 when this call starts it; the
  // tests use it to ask which is the case.
  EXPECT_EQ(vexoSocketInit(&_mySocket), 0) << "the link's thread runs";
  // Shown empty, before the worker's first step, then its steps (connect, log-on, cache objects,
  // the five cache files, the minute snapshots); 100 ends the loop, and a pass of the loop may
  // still show it when the worker set it but had not yet returned (a loaded machine).
  const std::vector<std::string> steps = {"",          "完成：0%",  "完成：10%", "完成：15%",
                                          "完成：20%", "完成：25%", "完成：30%", "完成：35%",
                                          "完成：40%", "完成：45%", "完成：65%", "完成：100%"};
  ASSERT_FALSE(shown.empty()) << "the loop showed the percent";
  // Goes only forwards, so a step the timer missed is skipped but one shown out of order fails:
  // 10% followed by 45% passes, while 45% followed by 10% runs to the end of the list.
  size_t next = 0;
  for (const std::string& value : shown) {
    while (next < steps.size() && steps[next] != value) ++next;
    EXPECT_LT(next, steps.size()) << value << " is a step of the worker, in order";
  }
}

TEST_F(LoginWindow, AWrongPasswordShowsTheFailedDisplay) {
  open();
  type(kUser, kDemoUser);
  type(kPassword, "wrong");
  click(u"btn_login_dlg_login");
  ASSERT_EQ(prompts_.texts().size(), 1u);
  // Only the beginning is compared here, since the reason after it has its own test.
  EXPECT_EQ(prompts_.texts()[0].rfind("登录失败：", 0), 0u) << prompts_.texts()[0];
  EXPECT_EQ(text(u"static_login_progress_text"), "登录失败！");
  EXPECT_EQ(element(u"static_login_progress_text")->IsVisible(), 1);
  EXPECT_EQ(element(u"static_login_progress_precent")->IsVisible(), 0);
  EXPECT_EQ(disabled(), std::vector<int>({0, 0, 0, 0}));
  // The bar stands at its end after a failure too, while the percent is hidden.
  EXPECT_EQ(dynamic_cast<duProgress*>(element(u"progress_login_dlg_login"))->GetPos(), 100);
  EXPECT_EQ(dialog_->Result(), -1) << "the dialog stays for another attempt";
  EXPECT_EQ(__user_name__[0], 0);
  save("login_dlg_failed");
}

TEST_F(LoginWindow, CloseOrQuitDuringAHangingLoginWaitsForTheWorkerAndEndsWithoutOk) {
  enum Ending { kCloseButton, kWindowClose, kQuit };
  for (const Ending ending : {kCloseButton, kWindowClose, kQuit}) {
    SCOPED_TRACE(ending);
    prompts_.clear();
    // Shortens the wait of the worker, which can end only when its request gives up.
    _mySocket.set_io_timeout(1000);
    // From here on the server accepts the request but does not answer.
    ASSERT_EQ(server_->control("silent").rfind("ok", 0), 0u);
    open();
    type(kUser, kDemoUser);
    type(kPassword, kDemoPassword);
    // Not click(), which would pump until the login was over; the ending has to be queued first so
    // that the local loop finds it.
    click_element(hwnd(), u"btn_login_dlg_login");
    // Each arrives while the login's local loop runs.
    if (ending == kCloseButton) click_element(hwnd(), u"btn_login_sysbtns_close");
    if (ending == kWindowClose) vexo::testing::queue_input(hwnd(), WM_CLOSE, 0, 0);
    if (ending == kQuit) PostQuitMessage(7);
    vexo::testing::run_until_idle();
    EXPECT_EQ(dialog_->Result(), IDCANCEL);
    // A wait of 0 does not wait, so it is true only if the worker had already ended.
    EXPECT_TRUE(dialog_->Worker()->WaitLoginWorker(0)) << "the worker ended before the dialog did";
    EXPECT_EQ(dialog_->Worker()->LoginSucceeded(), 0);
    // The text after the check is built only on failure, so the first prompt is not read from an
    // empty list.
    EXPECT_TRUE(prompts_.texts().empty()) << "a closing dialog shows no prompt: " << prompts_.texts()[0];
    EXPECT_EQ(vexoSocketInit(&_mySocket), 1) << "no link thread was started";
    // Stops the thread that the check above has just started.
    vexoSocketExit();
    MSG msg{};
    // The local loop takes the quit message out of the queue and has to post it again, or the
    // program's outer loop would never see it. Its exit code 7 must survive this.
    EXPECT_EQ(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, ending == kQuit) << "a quit is passed on";
    if (ending == kQuit) {
      EXPECT_EQ(msg.wParam, 7u);
    }
    // Makes the server talk again before the next ending is tried.
    server_->control("answer");
    dialog_->DestroyWindow();
  }
}

TEST_F(LoginWindow, ClosingWhileTheListFetchHangsWaitsForItsTimeOut) {
  SilentServer silent;
  ASSERT_TRUE(silent.ready());
  set_config("remote", "http_servernet", silent.page());
  open();
  // A shared pointer of its own, so the worker can still be asked after the window is gone.
  std::shared_ptr<CDlgLogin> worker = dialog_->Worker();
  click(u"btn_login_sysbtns_close");
  EXPECT_EQ(dialog_->Result(), IDCANCEL);
  dialog_->DestroyWindow();
  // Asked right after the destruction with no pumping between, so the fetch must have ended inside
  // DestroyWindow.
  EXPECT_TRUE(worker->ListDone()) << "destruction waited for the fetch";
  EXPECT_EQ(_serverList.Count(), 0u);
}

TEST_F(LoginWindow, EditionThreeOpensOnlyWebAddressesOfItsLinkFile) {
  // Two web addresses and one file address, which must not be opened.
  vexo::testing::write_file(home_ + "config/qorurl.conf",
                            "[url]\ntitle_1=https://example.com/reg\ntitle_2=https://example.com/forgot?a=1\n"
                            "title_3=file:///etc/passwd\n");
  const struct {
    int usertype;
    const char16_t* button;
    std::vector<std::string> opened, prompts;
  } cases[] = {
      {3, u"btn_login_forget_pwd", {"https://example.com/forgot?a=1"}, {}},
      {3, u"btn_login_delegate_server", {}, {}},
      {4, u"btn_login_forget_pwd", {}, {"暂不提供找回密码功能，请联系客户代表。"}},
      {0, u"btn_login_delegate_server", {}, {"暂不提供免费注册功能，请联系客户代表。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usertype);
    set_config("remote", "usertype", std::to_string(c.usertype));
    init();
    open();
    // Cleared once the dialog is open, so only what the click causes is counted.
    vexo::testing::clear_shell_opens();
    prompts_.clear();
    click(c.button);
    std::vector<std::string> opened;
    for (const auto& open : vexo::testing::shell_opens()) opened.push_back(narrow(open.url));
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(prompts_.texts(), c.prompts);
    dialog_->DestroyWindow();
  }
}

// The application object on a temporary home: the built skin copied beside it.
class TestApp : public CtavrinTraderApp {
 public:
  explicit TestApp(std::string home) : home_(std::move(home)) {}
  std::vector<std::string> log;  // keys offered to the filter, and whether it took them

 protected:
  // Sends everything the program reads and writes to the temporary home.
  std::u16string HomeFolder() override { return wide(home_); }
  std::u16string ProgramTitle() override { return u"vexotrader"; }
  BOOL PreTranslateMessage(MSG* msg) override {
    // The program's own filter decides first and its answer is passed on unchanged, so the log
    // does not alter what is tested.
    const BOOL taken = CtavrinTraderApp::PreTranslateMessage(msg);
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) {
      const char* kind = msg->message == WM_KEYDOWN ? "down" : msg->message == WM_KEYUP ? "up" : "char";
      log.push_back(std::string(kind) + " " + std::to_string(msg->wParam) + (taken ? " taken" : ""));
    }
    return taken;
  }

 private:
  std::string home_;
};

TEST_F(LoginWindow, StartUpFromAHomeShowsTheEditionsDialogAndSwallowsTheSpaceBar) {
  // The program looks for its skin under its home folder, so the copy is needed before
  // InitInstance().
  vexo::testing::run({"/bin/cp", "-r", eskin_folder(), home_ + "eskin"});
  // Edition 4 has a background of its own, and an empty setting falls back to the common picture.
  const struct {
    const char* usertype;
    const char* caption;
    std::string background;
  } cases[] = {{"4", "Mervane金融 V1.0", "4/login_dlg_main_back.png"}, {"", "Solvik操盘 V1.0", "img/login_dlg_main_back.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    set_config("remote", "usertype", c.usertype);
    std::string caption, shot;
    vexo::testing::set_dialog_hook([&](HWND window) {
      WCHAR text[64] = {};
      GetWindowTextW(window, text, 64);
      caption = narrow(text);
      shot = vexo::testing::binary_dir() + "/eskin_png/start_" + (*c.usertype ? c.usertype : "none") + ".png";
      vexo::testing::save_window_png(window, wide(shot));
      // The keys are queued before the closing click, so the dialog still handles them.
      vexo::testing::inject_key(VK_SPACE, u" ");
      vexo::testing::inject_key('A', u"a");
      click_element(window, u"btn_login_sysbtns_close");
    });
    TestApp app(home_);
    EXPECT_FALSE(app.InitInstance()) << "a closed login ends the program";
    // The hook refers to variables of this round, so it is removed before they go away.
    vexo::testing::set_dialog_hook({});
    EXPECT_NE(app.GetStyle(), nullptr);
    EXPECT_EQ(caption, c.caption);
    // The space bar (32) is taken on the way down and up and gives no character, while A passes as
    // key 65 and character 97.
    EXPECT_EQ(app.log, std::vector<std::string>({"down 32 taken", "up 32 taken", "down 65", "char 97",
                                                 "up 65"}));
    for (const char* folder : {"cache", "data", "log", "update", "config", "cache/market", "cache/minute"}) {
      EXPECT_TRUE(is_folder(home_ + folder)) << folder;
    }
    // Compares a strip at the left edge, 36 by 244 pixels, with the same part of the background
    // picture, which shows that the right edition's picture was drawn.
    const vexo::testing::RunResult same = vexo::testing::run_python(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
back = Image.open(sys.argv[2]).convert("RGB")
box = (2, 36, 38, 280)
print(list(shot.crop(box).getdata()) == list(back.crop(box).getdata()))
)",
                                                                   {shot, eskin_folder() + c.background});
    EXPECT_EQ(same.out, "True\n") << c.background;
    // Called by hand, since no program loop runs here that would do it at its end.
    app.ExitInstance();
    EXPECT_EQ(app.GetStyle(), nullptr) << "the skin is released";
  }
}

}  // namespace

namespace {

TEST_F(LoginWindow, AStartUpThatLogsInEndsWithoutAMainFrameAndStopsTheLink) {
  vexo::testing::run({"/bin/cp", "-r", eskin_folder(), home_ + "eskin"});
  // Runs while the dialog is open inside InitInstance(), which returns only after the login it
  // starts has ended.
  vexo::testing::set_dialog_hook([&](HWND window) {
    GetPluginByName(window, kUser)->SetText(wide(kDemoUser).c_str());
    GetPluginByName(window, kPassword)->SetText(wide(kDemoPassword).c_str());
    click_element(window, u"btn_login_dlg_login");
  });
  TestApp app(home_);
  EXPECT_FALSE(app.InitInstance()) << "no main frame yet: the program ends after the login";
  vexo::testing::set_dialog_hook({});
  EXPECT_TRUE(prompts_.texts().empty()) << prompts_.texts()[0];
  EXPECT_EQ(narrow(__user_name__), kDemoUser);
  EXPECT_EQ(config("remote", "username"), kDemoUser);
  // 1 means no thread was running any more; the one started by this check is stopped on the next
  // line.
  EXPECT_EQ(vexoSocketInit(&_mySocket), 1) << "start-up stopped the link's thread the login started";
  vexoSocketExit();
  app.ExitInstance();
}

}  // namespace
