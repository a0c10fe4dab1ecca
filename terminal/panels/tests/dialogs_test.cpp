// The terminal dialogs headless: the lock time, the proxy settings (also from the login dialog),
// the close question, the screen lock and the about box, each run modally and driven as a user
// would (texts typed into the edits, buttons clicked), with Python's configparser reading what
// they stored.
#include <cstring>

#include <gtest/gtest.h>

#include "link/socketcomm/vexo_socket.h"
#include "terminal/panels/dlg_about_us.h"
#include "terminal/panels/dlg_close.h"
#include "terminal/panels/dlg_lock_set.h"
#include "terminal/panels/dlg_login_set.h"
#include "terminal/panels/dlg_mainfrm_lock.h"
#include "platform/files/path.h"
#include "platform/user/input.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/tests/panels_fixture.h"
#include "terminal/shell/config_cipher.h"
#include "terminal/shell/dlg_login_window.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/terminal_globals.h"
#include "ui/guibase/controls/du_check_box.h"
#include "ui/guibase/controls/du_radio.h"

namespace {

using namespace panels_test;

// Drives modal dialogs from inside their own message loops. A test first puts its starting state
// into globals and configuration keys, then gives PromptBoxes callbacks, because DoModal does not
// return until the dialog has closed. The callbacks read and click skin elements by name and leave
// what they saw in locals, which are checked after DoModal returns, together with the result code
// and the stored keys. The screen lock tests add a logged-on user and a small frame window whose
// message queue shows whether an exit was requested.
bool checked(HWND window, const char16_t* name) {
  duPlugin* plugin = GetPluginByName(window, name);
  // dynamic_cast gives null for a null pointer too, so a name that is not in the window falls
  // through both casts and ends in the failure below.
  if (auto* box = dynamic_cast<duCheckBox*>(plugin)) return box->GetCheck() != 0;
  if (auto* radio = dynamic_cast<duRadio*>(plugin)) return radio->IsChecked() != 0;
  ADD_FAILURE() << "no check box or radio " << skin_fixture::utf8(name);
  return false;
}

// A missing element counts as disabled, so a true result does not prove that the name exists in
// the window.
bool disabled(HWND window, const char16_t* name) {
  duPlugin* plugin = GetPluginByName(window, name);
  return plugin == nullptr || plugin->IsDisable();
}

// The window must hold an element of this name, since the lookup result is used directly.
void set_text(HWND window, const char16_t* name, const std::string& text) {
  GetPluginByName(window, name)->SetText(wide(text).c_str());
}

class Dialogs : public PanelsHome {
 protected:
  // configparser's value of [section] key in the system configuration file ("<none>": missing).
  std::string parsed(const char* section, const char* key) {
    // Path, section and key travel as program arguments, so they need no quoting inside the
    // script. Turning interpolation off keeps a percent sign in a value literal, and the empty
    // line end lets the callers compare the output exactly.
    return vexo::testing::run_python(
               "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
               "c.read(sys.argv[1],encoding='gbk')\nprint(c.get(sys.argv[2],sys.argv[3],fallback='<none>'),end='')",
               {vexo::native_path(__iniSysConfig__).value_or(""), section, key})
        .out;
  }
};

// --- Lock time -------------------------------------------------------------------------------

TEST_F(Dialogs, LockTimeAcceptsWholeMinutesThatTheIdleCountHolds) {
  struct Case {
    bool check;
    const char* typed;
    const char* prompt;  // "" when accepted
    int32_t minutes;     // _lockMinutes afterwards
  };
  // 35791 minutes are 2,147,460,000 ms, which still fits a signed 32-bit count (2,147,483,647);
  // 35792 would need 2,147,520,000. Refused rows expect 7, the value set before the dialog opens,
  // and the unchecked row expects 0 although 30 was typed.
  const Case cases[] = {
      {true, "30", "", 30},
      {true, " 5 ", "", 5},
      {true, "35791", "", 35791},  // the most the idle count holds in milliseconds
      {true, "35792", "时间设置错误，请重新设置！", 7},
      {true, "99999999999", "时间设置错误，请重新设置！", 7},
      {true, "0", "时间设置错误，请重新设置！", 7},
      {true, "", "时间设置错误，请重新设置！", 7},
      {true, "12abc", "时间设置错误，请重新设置！", 7},
      {true, "-3", "时间设置错误，请重新设置！", 7},
      {false, "30", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.check ? " checked" : " unchecked"));
    // The running value and the stored key both start at 7, so a refused entry can be seen to have
    // changed neither.
    _lockMinutes = 7;
    set_config("remote", "locktime", "7");
    PromptBoxes boxes;
    bool opened_checked = false;
    std::string opened_text;
    HWND dialog = nullptr;
    boxes.other = [&](HWND window) {
      dialog = window;
      opened_checked = checked(window, u"chk_lock_set_dlg_choose");
      opened_text = element_text(window, u"edit_lock_set_dlg_time");
      // The dialog opens checked because the lock time is 7, so a single click turns the box off.
      if (!c.check) skin_fixture::click_element(window, u"chk_lock_set_dlg_choose");
      set_text(window, u"edit_lock_set_dlg_time", c.typed);
      skin_fixture::click_element(window, u"btn_lock_set_dlg_OK", 5);
    };
    // Runs when a prompt appears, which happens for refused times. The close is posted, so it
    // waits in the queue instead of running inside this callback, and DoModal then ends with
    // IDCANCEL. The handle comes from the other callback, which has to run first.
    boxes.then = [&](const std::string&) { PostMessageW(dialog, WM_CLOSE, 0, 0); };
    CDlgLockSet dialogObject;
    const INT_PTR result = dialogObject.DoModal();
    EXPECT_TRUE(opened_checked);
    EXPECT_EQ(opened_text, "7");
    if (*c.prompt == 0) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(boxes.texts().empty());
      // For the unchecked row this is "0": switching the lock off is stored as zero minutes, not
      // as a missing key.
      EXPECT_EQ(parsed("remote", "locktime"), std::to_string(c.minutes));
    } else {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.prompt});
      EXPECT_EQ(parsed("remote", "locktime"), "7");
    }
    EXPECT_EQ(_lockMinutes, c.minutes);
  }
}

TEST_F(Dialogs, LockTimeOffOpensUncheckedWithTheEditDisabled) {
  _lockMinutes = 0;
  PromptBoxes boxes;
  // Both flags start at the opposite of what is expected, so the test fails if the callback is
  // never run.
  bool box_checked = true;
  bool edit_disabled = false;
  std::string shown;
  boxes.other = [&](HWND window) {
    box_checked = checked(window, u"chk_lock_set_dlg_choose");
    shown = element_text(window, u"edit_lock_set_dlg_time");
    edit_disabled = disabled(window, u"edit_lock_set_dlg_time");
    skin_fixture::click_element(window, u"btn_lock_set_dlg_exit");
  };
  CDlgLockSet dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(box_checked);
  EXPECT_EQ(shown, "");
  EXPECT_TRUE(edit_disabled);
}

// --- Proxy settings --------------------------------------------------------------------------

struct ProxyView {
  bool use;
  bool http, socks4, socks5;
  std::string address, port, user, password;
  bool edits_disabled;
  // Compares member by member, so one EXPECT_EQ covers the whole dialog state.
  bool operator==(const ProxyView&) const = default;
};

// The last member is true when the address edit, the password edit and the SOCKS5 radio are all
// disabled; a single enabled one makes it false.
ProxyView read_proxy(HWND window) {
  // The values fill ProxyView by position and must follow the order of its members. Swapping two
  // radios would still compile, because they are all bool.
  return {checked(window, u"chk_login_setting_dlg_use_agent"),
          checked(window, u"radio_setting_http"),
          checked(window, u"radio_setting_socket4"),
          checked(window, u"radio_setting_socket5"),
          element_text(window, u"edit_setting_delegate_serv_ip"),
          element_text(window, u"edit_setting_delegate_serv_port"),
          element_text(window, u"edit_setting_delegate_serv_username"),
          element_text(window, u"edit_setting_delegate_serv_password"),
          disabled(window, u"edit_setting_delegate_serv_ip") && disabled(window, u"edit_setting_delegate_serv_password") &&
              disabled(window, u"radio_setting_socket5")};
}

TEST_F(Dialogs, ProxySettingsShowTheStoredKeys) {
  struct Case {
    const char* type;
    ProxyView shown;
  };
  // Type 3 selects SOCKS5 and type 1 HTTP. The unknown type 7 still counts as using a proxy but
  // selects no radio. With type 0 the edits are blank and disabled even though address, port, user
  // and password are stored.
  const Case cases[] = {
      {"3", {true, false, false, true, "10.0.0.8", "1080", "代理用户", "p@ss,word", false}},
      {"1", {true, true, false, false, "10.0.0.8", "1080", "代理用户", "p@ss,word", false}},
      {"7", {true, false, false, false, "10.0.0.8", "1080", "代理用户", "p@ss,word", false}},
      {"0", {false, false, false, false, "", "", "", "", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    set_config("proxy", "proxytype", c.type);
    set_config("proxy", "proxyurl", "10.0.0.8");
    set_config("proxy", "proxyport", "1080");
    set_config("proxy", "proxyuser", "代理用户");
    // The password key is written through the encrypting function, while the expected view holds
    // the plain text, so this also covers decryption on opening.
    ASSERT_TRUE(WriteEncryptedConfig(u"proxy", u"proxypasswd", u"p@ss,word"));
    PromptBoxes boxes;
    ProxyView shown{};
    boxes.other = [&](HWND window) {
      shown = read_proxy(window);
      PostMessageW(window, WM_CLOSE, 0, 0);
    };
    CDlgLoginSet dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(Dialogs, ProxySettingsStoreWhatTheUserChose) {
  struct Case {
    const char16_t* radio;  // null: no radio clicked
    bool use;
    const char* type;
    const char* address;
  };
  // The first row stores the chosen radio as type 2. In the second the proxy is switched on
  // without a radio, which stores type 0 yet keeps the typed address. In the third the proxy is
  // switched off again, and the typed values must be stored as empty.
  const Case cases[] = {
      {u"radio_setting_socket4", true, "2", "proxy.example"},
      {nullptr, true, "0", "proxy.example"},
      {u"radio_setting_http", false, "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Type 0 makes the dialog open with the box unchecked, so the first click in the callback
    // switches the proxy on. It is set again for each row because the row before may have stored
    // another type.
    set_config("proxy", "proxytype", "0");
    PromptBoxes boxes;
    boxes.other = [&](HWND window) {
      skin_fixture::click_element(window, u"chk_login_setting_dlg_use_agent");
      if (c.radio != nullptr) skin_fixture::click_element(window, c.radio);
      set_text(window, u"edit_setting_delegate_serv_ip", "proxy.example");
      set_text(window, u"edit_setting_delegate_serv_port", "3128");
      set_text(window, u"edit_setting_delegate_serv_username", "u1");
      set_text(window, u"edit_setting_delegate_serv_password", "秘密pw");
      // Switching off comes after the typing, so the fields are filled when OK is clicked and the
      // blank keys must come from the unchecked box.
      if (!c.use) skin_fixture::click_element(window, u"chk_login_setting_dlg_use_agent", 4);
      skin_fixture::click_element(window, u"btn_setting_dlg_OK");
    };
    CDlgLoginSet dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(parsed("proxy", "proxytype"), c.type);
    EXPECT_EQ(parsed("proxy", "proxyurl"), c.address);
    EXPECT_EQ(parsed("proxy", "proxyport"), c.use ? "3128" : "");
    EXPECT_EQ(parsed("proxy", "proxyuser"), c.use ? "u1" : "");
    const std::string stored = parsed("proxy", "proxypasswd");
    // The raw key must not show the readable part of the password; the next check decrypts the
    // same key and expects the full text back, or an empty one when the proxy is off.
    EXPECT_EQ(stored.find("秘密"), std::string::npos);
    EXPECT_EQ(narrow(ReadEncryptedConfig(u"proxy", u"proxypasswd")), c.use ? "秘密pw" : "");
  }
}

TEST_F(Dialogs, TheLoginDialogOpensTheProxySettings) {
  SimServer server({"--server-version", "270"});
  ASSERT_NE(server.port(), 0);
  // The login dialog is created after the server address has been set, so it starts out with the
  // simulator's port.
  point_at(server.port());
  set_config("proxy", "proxytype", "2");
  CDlgLoginWindow login(skin_);
  ASSERT_TRUE(login.Create(CDlgLoginWindow::kTemplateId));
  login.ShowWindow(SW_SHOW);
  vexo::testing::run_until_idle();
  PromptBoxes boxes;
  bool socks4 = false;
  std::string opened;
  boxes.other = [&](HWND window) {
    opened = element_text(window, u"login_setting_dlg");
    socks4 = checked(window, u"radio_setting_socket4");
    PostMessageW(window, WM_CLOSE, 0, 0);
  };
  // PromptBoxes has to be in place before this click, because the click opens the proxy dialog and
  // the callback is what closes it.
  skin_fixture::click_element(login.m_hWnd, u"btn_login_dlg_hot_set");
  vexo::testing::run_until_idle();
  EXPECT_NE(opened, "<missing>");
  // The flag starts false, so this check also proves that the callback ran.
  EXPECT_TRUE(socks4);
  // This dialog was made with Create and not run modally, so the test destroys it and lets the
  // remaining messages drain before the server and the fixture go away.
  login.DestroyWindow();
  vexo::testing::run_until_idle();
}

// --- Close question --------------------------------------------------------------------------

TEST_F(Dialogs, CloseQuestionRemembersTheChoiceForTheRun) {
  struct Step {
    const char16_t* click;     // the radio clicked before OK (null: cancel)
    bool opened_with_minimise; // which radio was checked on opening
    int32_t choice;            // _closeChoice afterwards
  };
  // The steps build on one another: cancelling keeps 0, choosing minimise with OK stores 1,
  // cancelling then opens with minimise checked and keeps 1, and choosing close brings it back to
  // 0.
  const Step steps[] = {
      {nullptr, false, 0},
      {u"radio_close_tip_dlg_min", false, 1},
      {nullptr, true, 1},
      {u"radio_close_tip_dlg_close", true, 0},
  };
  // Set once, outside the loop, because each later step has to open with the choice the previous
  // one left.
  _closeChoice = 0;
  for (const Step& step : steps) {
    PromptBoxes boxes;
    bool minimise = false;
    bool exit = false;
    boxes.other = [&](HWND window) {
      // Both radios are read before the click, which would change them.
      minimise = checked(window, u"radio_close_tip_dlg_min");
      exit = checked(window, u"radio_close_tip_dlg_close");
      if (step.click == nullptr) {
        skin_fixture::click_element(window, u"btn_close_tip_dlg_cancel");
      } else {
        skin_fixture::click_element(window, step.click);
        skin_fixture::click_element(window, u"btn_close_tip_dlg_ok");
      }
    };
    // A new dialog object is built for each step, so a remembered choice has to come from
    // _closeChoice and not from the object.
    CDlgClose dialog;
    EXPECT_EQ(dialog.DoModal(), step.click ? IDOK : IDCANCEL);
    EXPECT_EQ(minimise, step.opened_with_minimise);
    EXPECT_EQ(exit, !step.opened_with_minimise);
    EXPECT_EQ(_closeChoice, step.choice);
  }
}

// --- Screen lock -----------------------------------------------------------------------------

class ScreenLock : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    tagUserLogonRequest logon{};
    // The name is copied without its terminator; the zero-initialised record supplies the zeros
    // after it. The digest below is copied as 32 raw bytes.
    std::memcpy(logon.user_name, kDemoUser, std::strlen(kDemoUser));
    std::memcpy(logon.password_digest, kDemoDigest, 32);
    _mySocket.set_logon(logon);
    // A popup without WS_VISIBLE stays hidden but has a message queue, which is where the tests
    // look for the exit request. If this assertion fails, the test body is skipped but TearDown
    // still runs, hence its null check.
    ASSERT_TRUE(frameWindow_.CreateEx(0, nullptr, u"frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    frame_.hwnd = frameWindow_.m_hWnd;
    frame_.m_locked = 1;
  }
  void TearDown() override {
    if (frameWindow_.m_hWnd != nullptr) frameWindow_.DestroyWindow();
    // The socket object is global, so the demo logon would otherwise carry over into later tests.
    _mySocket.set_logon({});
    Dialogs::TearDown();
  }
  CWnd frameWindow_;
};

TEST_F(ScreenLock, WrongPasswordAndDeclinedExitKeepItLockedAndNoSecondLockOpens) {
  PromptBoxes boxes;
  HWND dialog = nullptr;
  std::string user;
  bool user_disabled = false;
  std::vector<int32_t> allowed_at_prompts;
  boxes.other = [&](HWND window) {
    dialog = window;
    user = element_text(window, u"edit_lock_dlg_username");
    user_disabled = disabled(window, u"edit_lock_dlg_username");
    set_text(window, u"edit_lock_dlg_password", "wrong");
    skin_fixture::click_element(window, u"btn_lock_dlg_bottom_ok");
  };
  int step = 0;
  // Called once for each prompt; step tells which one it is. The sequence is wrong password,
  // declined exit, right password, and the lock dialog stays open through the first two.
  boxes.then = [&](const std::string&) {
    allowed_at_prompts.push_back(frame_.m_lockAllowed.load());
    switch (step++) {
      case 0:  // the wrong password's prompt: now the exit question, declined
        // The answer must be set before the click, because the click raises the question it
        // applies to.
        boxes.answer = 2;
        skin_fixture::click_element(dialog, u"btn_lock_dlg_bottom_cancel");
        break;
      case 1:  // declined: the right password with Enter
        boxes.answer = 1;
        set_text(dialog, u"edit_lock_dlg_password", kDemoPassword);
        vexo::testing::inject_key(VK_RETURN);
        break;
    }
  };
  EXPECT_EQ(MainFrameLockDialog().DoModal(), IDOK);
  // The extra parentheses keep the commas inside the braces from being read as separators of macro
  // arguments.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"密码输入错误，解锁失败！", "您确定要退出程序吗？"}));
  // m_lockAllowed is 0 at both prompts, which is what keeps a second lock from opening meanwhile;
  // it is back at 1 once the dialog has ended.
  EXPECT_EQ(allowed_at_prompts, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(user, kDemoUser);
  EXPECT_TRUE(user_disabled);
  EXPECT_EQ(frame_.m_lockAllowed.load(), 1);
  // PM_NOREMOVE looks at the frame's queue without taking anything out. A declined exit must have
  // left no WM_CLOSE there.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, frame_.hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
}

TEST_F(ScreenLock, ConfirmedExitClosesTheFrame) {
  PromptBoxes boxes;
  boxes.other = [&](HWND window) { skin_fixture::click_element(window, u"btn_lock_dlg_close"); };
  EXPECT_EQ(MainFrameLockDialog().DoModal(), IDCANCEL);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"您确定要退出程序吗？"});
  MSG msg;
  // The close request is posted to the frame, and no message loop runs after DoModal, so it must
  // still be waiting in the queue.
  EXPECT_TRUE(PeekMessageW(&msg, frame_.hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
}

// --- About box -------------------------------------------------------------------------------

TEST_F(Dialogs, AboutBoxNamesTheProductAndEscapeClosesIt) {
  PromptBoxes boxes;
  std::string title, notice;
  boxes.other = [&](HWND window) {
    title = element_text(window, u"static_about_us_dlg_text_1");
    notice = element_text(window, u"static_about_us_dlg_text_2");
    // The texts are read first because Escape closes the box.
    vexo::testing::inject_key(VK_ESCAPE);
  };
  CDlgAboutUs dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(title, narrow(_productTitle));
  // The notice has to contain the title that belongs to the current user type, not just some
  // product title; the whole notice is printed on failure.
  EXPECT_NE(notice.find(narrow(_productTitleTable[_userType])), std::string::npos) << notice;
}

}  // namespace
