// The password change against tools/simserver after a real login: the refused inputs prompt and
// send nothing, the request's bytes as Python reads them, success stores the digest that was sent
// (the server then takes only the new password), the server's refusal and a short answer (each
// logged).
#include <gtest/gtest.h>

#include "link/socketcomm/socket_texts.h"
#include "link/socketcomm/socket_worker.h"
#include "terminal/panels/dlg_change_pwd.h"
#include "terminal/panels/password_digest.h"
#include "terminal/panels/tests/panels_fixture.h"
#include "testing/wait_until.h"

namespace {

using namespace panels_test;

constexpr char16_t kOld[] = u"edit_old_password";
constexpr char16_t kNew[] = u"edit_new_password";
constexpr char16_t kAgain[] = u"edit_password_again";
constexpr char16_t kOk[] = u"btn_change_pwd_dlg_OK";

// One attempt at the dialog's three fields, as UTF-8; type() widens the texts before it sets them.
struct Typed {
  const char* old_text;
  const char* new_text;
  const char* again;
};

class ChangePassword : public PanelsHome {
 protected:
  void SetUp() override {
    PanelsHome::SetUp();
    // The order matters: the server must be running before its port is known, the port must be set
    // before the login, and the login must succeed before the socket that carries the change is
    // started.
    server_.emplace(std::vector<std::string>{"--server-version", "270"});
    ASSERT_NE(server_->port(), 0);
    point_at(server_->port());
    ASSERT_EQ(login()->LoginSucceeded(), 1);
    ASSERT_EQ(vexoSocketInit(&_mySocket), 1);
  }
  void TearDown() override {
    // The socket stops while the server still runs, since server_ is destroyed with the fixture
    // after TearDown. Tests that log in again have already called this once themselves.
    vexoSocketExit();
    PanelsHome::TearDown();
  }

  // Clicks in a row alternate between two points, so that none is taken for a double click.
  void type(HWND dialog, const Typed& typed) {
    GetPluginByName(dialog, kOld)->SetText(wide(typed.old_text).c_str());
    GetPluginByName(dialog, kNew)->SetText(wide(typed.new_text).c_str());
    GetPluginByName(dialog, kAgain)->SetText(wide(typed.again).c_str());
    // The offset switches between -10 and 10 from one click to the next.
    skin_fixture::click_element(dialog, kOk, (clicks_++ % 2) * 20 - 10);
  }

  // Runs the dialog: types each of `attempts` and clicks OK, the next one after each prompt;
  // after the last prompt the dialog is closed unless it ended by itself. Returns DoModal's.
  INT_PTR run(const std::vector<Typed>& attempts, PromptBoxes& boxes) {
    // The callbacks below capture these locals by reference, so they may be called only while this
    // function runs. A test that goes on to open other windows clears them first.
    HWND dialog = nullptr;
    size_t next = 0;
    boxes.other = [&](HWND window) {
      dialog = window;
      type(window, attempts[next++]);
    };
    boxes.then = [&](const std::string& text) {
      // After success the dialog ends by itself, so nothing more is typed or closed.
      if (text == "密码修改成功！") return;
      if (next < attempts.size()) {
        type(dialog, attempts[next++]);
      } else {
        // Posted, not sent, so the dialog handles the close after this callback has returned.
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      }
    };
    CDlgChangePwd change;
    return change.DoModal();
  }

  // The digest is the upper-case hex MD5 of the GBK bytes, computed in Python so that the expected
  // value does not come from the code under test.
  std::string digest_of(const std::string& text) {
    return vexo::testing::run_python(
               "import hashlib,sys\nprint(hashlib.md5(sys.argv[1].encode('gbk')).hexdigest().upper(),end='')", {text})
        .out;
  }

  std::optional<SimServer> server_;
  int clicks_ = 0;
};

TEST_F(ChangePassword, RefusedInputsPromptAndSendNothing) {
  PromptBoxes boxes;
  // In turn: a wrong old password, new passwords that differ only in case, a new password of three
  // characters, and empty fields. The last also has too short a new password, yet prompts about
  // the old one, which shows that the old one is checked first.
  const std::vector<Typed> attempts = {
      {"wrong", "abcd", "abcd"}, {"test123", "abcD", "abcd"}, {"test123", "abc", "abc"}, {"", "", ""}};
  EXPECT_EQ(run(attempts, boxes), IDCANCEL);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"旧密码输入错误，修改失败！", "两次新密码输入不一致，修改失败！",
                                                      "新密码长度不能小于4位，修改失败！", "旧密码输入错误，修改失败！"}));
  // The server's count of changes is still 0 and it has no last request to show.
  EXPECT_EQ(server_->control("pwdlast"), "ok pwdlast 0 -");
  EXPECT_EQ(LogonDigest(), kDemoDigest);
}

TEST_F(ChangePassword, SuccessStoresTheSentDigestAndTheServerTakesOnlyTheNewPassword) {
  PromptBoxes boxes;
  EXPECT_EQ(run({{"test123", "新密码ab", "新密码ab"}}, boxes), IDOK);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"密码修改成功！"});
  const std::string fresh = digest_of("新密码ab");
  EXPECT_EQ(LogonDigest(), fresh);

  const std::string last = server_->control("pwdlast");
  // The prefix is 13 characters long, which is why substr(13) below leaves just the request in
  // hex.
  ASSERT_EQ(last.rfind("ok pwdlast 1 ", 0), 0u) << last;
  const auto fields = vexo::testing::run_python(
      "import struct,sys\n"
      "b=bytes.fromhex(sys.argv[1])\n"
      "assert len(b)==113, len(b)\n"
      "flag,api,kind,user,key,old,new,tail=struct.unpack('<B13sB16s16s32s32s2s',b)\n"
      "z=lambda s:s.split(b'\\0')[0].decode()\n"
      "print(flag,z(api) or '-',kind,z(user),z(key),old.decode(),new.decode(),tail.hex(),end='')",
      {last.substr(13)});
  // The fields add up to 1 + 13 + 1 + 16 + 16 + 32 + 32 + 2 = 113 bytes. The empty second field is
  // printed as a dash, and the old digest precedes the new one.
  EXPECT_EQ(fields.out, "0 - 3 test SIM " + digest_of("test123") + " " + fresh + " 0000");

  // run() has returned, so its callbacks refer to locals that no longer exist; they are removed
  // before the logins below can open a box.
  boxes.other = nullptr;
  boxes.then = nullptr;
  vexoSocketExit();
  _mySocket.close();
  EXPECT_NE(login(kDemoUser, kDemoPassword)->LoginSucceeded(), 1);
  EXPECT_EQ(login(kDemoUser, "新密码ab")->LoginSucceeded(), 1);
}

TEST_F(ChangePassword, RefusalAndShortAnswerKeepTheOldDigest) {
  struct Case {
    const char* control;
    std::u16string shown;
    const char* logged;  // the refusal's log line
  };
  // The expected texts come from the program's own lookup: status 12 for the refusal, and -1 for
  // an answer too short to hold a status.
  WCHAR refused[kServerErrorTextChars] = {};
  WCHAR unknown[kServerErrorTextChars] = {};
  GetServerErrorText(12, refused);
  GetServerErrorText(static_cast<unsigned>(-1), unknown);
  const Case cases[] = {{"pwdrefuse 12", refused, "password change answer of 20 bytes refused: status 12"},
                        {"pwdshort", unknown, "password change answer of 12 bytes dropped"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // The log is searched from its present length, so a line written before this case cannot
    // satisfy the check.
    const size_t logged_before = daily_log().size();
    ASSERT_EQ(server_->control(c.control).rfind("ok", 0), 0u);
    PromptBoxes boxes;
    // A failed change leaves the dialog open; it ends with IDCANCEL because run() closes it after
    // the last prompt.
    EXPECT_EQ(run({{"test123", "abcd", "abcd"}}, boxes), IDCANCEL);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"修改失败：" + narrow(c.shown)});
    EXPECT_EQ(LogonDigest(), kDemoDigest);
    EXPECT_NE(daily_log().find(c.logged, logged_before), std::string::npos) << daily_log();
  }
}

TEST_F(ChangePassword, ASecondOkWhileTheChangeIsOutSendsNothing) {
  PromptBoxes boxes;
  bool pendingAfterFirst = false;
  CDlgChangePwd change;
  boxes.other = [&](HWND dialog) {
    GetPluginByName(dialog, kOld)->SetText(u"test123");
    GetPluginByName(dialog, kNew)->SetText(u"first1");
    GetPluginByName(dialog, kAgain)->SetText(u"first1");
    // OnBtnOK is called directly, twice within one callback, so the second call comes while the
    // first change is still pending.
    change.OnBtnOK(nullptr, 0, 0);
    pendingAfterFirst = change.ChangePending();
    // Before the answer: the user edits the texts and confirms again.
    GetPluginByName(dialog, kNew)->SetText(u"second2");
    GetPluginByName(dialog, kAgain)->SetText(u"second2");
    change.OnBtnOK(nullptr, 0, 0);
  };
  EXPECT_EQ(change.DoModal(), IDOK);
  EXPECT_TRUE(pendingAfterFirst);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"密码修改成功！"});
  // The digest stored is that of the text sent first, not of what the fields held when the answer
  // came.
  EXPECT_EQ(LogonDigest(), digest_of("first1"));

  boxes.other = nullptr;
  vexoSocketExit();
  _mySocket.close();
  EXPECT_EQ(login(kDemoUser, "first1")->LoginSucceeded(), 1);
  const std::string last = server_->control("pwdlast");
  // The count of 1 shows that the second confirmation never reached the server as a request.
  EXPECT_EQ(last.rfind("ok pwdlast 1 ", 0), 0u) << last;
}

}  // namespace
