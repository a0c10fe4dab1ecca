// The reconnect question of a lost link: the answer steers the link's further attempts, and the
// link's own re-log-on, which goes on while the question shows, closes the question before its
// notice shows, on a frame headless and on a frame whose link simserver drops.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/user/dialog.h"
#include "shared/messages.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/tests/linked_frame_fixture.h"
#include "terminal/shell/tests/window_fixture.h"

namespace reconnect_question_test {
namespace {

constexpr char16_t kQuestion[] = u"连接中断，您是否需要重新连接？";
constexpr char16_t kLost[] = u"连接中断，请检查网络设置！";
constexpr char16_t kNoAnswer[] = u" 用户重新登录失败，没有返回通讯包";
constexpr char16_t kBack[] = u"用户重新登录成功。";
// A question nobody ends within this bound is ended by the box itself and the test fails.
constexpr UINT kQuestionBoundMs = 20000;

// A box the terminal showed: its text, whether it asked, and whether a question still showed
// when it came.
struct Shown {
  std::u16string text;
  bool question = false;
  bool over_question = false;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{" << vexo::u16_to_utf8(s.text).value_or("?") << (s.question ? ", question" : "")
      << (s.over_question ? ", over a question" : "") << "}";
}

// The terminal's prompt boxes while the object lives: a question is a modal dialog that shows
// until `on_question` or the frame ends it; a message ends at once.
class QuestionBoxes {
 public:
  QuestionBoxes() : saved_(GetPanelHooks()) {
    current_ = this;
    PanelHooks hooks = saved_;
    hooks.promptBox = &show;
    SetPanelHooks(hooks);
  }
  ~QuestionBoxes() {
    SetPanelHooks(saved_);
    current_ = nullptr;
  }
  QuestionBoxes(const QuestionBoxes&) = delete;
  QuestionBoxes& operator=(const QuestionBoxes&) = delete;

  std::function<void(HWND box)> on_question;  // runs on the question's thread once its box exists
  std::vector<Shown> shown;
  bool outlived = false;  // a question reached the bound

 private:
  static int show(HWND owner, const std::u16string& text, bool question, bool, HWND* box) {
    QuestionBoxes& self = *current_;
    self.shown.push_back({text, question, self.open_ != nullptr});
    if (!question) return 1;
    vexo::DialogTemplate form;
    form.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    form.cx = 120;
    form.cy = 40;
    form.caption = u"系统提示";
    HWND unused = nullptr;
    const INT_PTR answer = DialogBoxIndirectParamW(nullptr, &form, owner, &procedure,
                                                   reinterpret_cast<LPARAM>(box != nullptr ? box : &unused));
    self.open_ = nullptr;
    if (box != nullptr) *box = nullptr;
    return answer == IDOK ? 1 : 2;
  }

  static INT_PTR procedure(HWND dialog, UINT message, WPARAM, LPARAM l) {
    QuestionBoxes* self = current_;
    if (self == nullptr) return FALSE;
    if (message == WM_INITDIALOG) {
      // The window goes where ShowPrompt's caller looks for it.
      *reinterpret_cast<HWND*>(l) = dialog;
      self->open_ = dialog;
      SetTimer(dialog, 1, kQuestionBoundMs, nullptr);
      if (self->on_question) self->on_question(dialog);
      return TRUE;
    }
    if (message == WM_TIMER) {
      self->outlived = true;
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    return FALSE;
  }

  static inline QuestionBoxes* current_ = nullptr;
  PanelHooks saved_;
  HWND open_ = nullptr;  // the question showing now
};

// The frame's link state as the link leaves it after a successful log-on.
void reset_link_flags() {
  _mySocket.continue_connect(false);
  _mySocket.m_reconnectCredit.store(3);
}

class ReconnectQuestion : public window_test::WindowTest {
 protected:
  void TearDown() override {
    reset_link_flags();
    WindowTest::TearDown();
  }
  void lost() {
    SendMessageW(hwnd, WM_VEXO_STATUS_NOTICE, VEXO_STATUS_LINK_LOST, reinterpret_cast<LPARAM>(kLost));
  }
};

TEST_F(ReconnectQuestion, TheAnswerSteersTheLinkAndALockedFrameAsksNothing) {
  struct Case {
    const char* name;
    int32_t locked;
    int answer;  // the button the user takes
    bool asked;
    uint8_t continue_connect;
    int32_t credit;  // attempts the link may still make without consent
  } const cases[] = {
      {"OK reconnects further", 0, IDOK, true, 1, 3},
      {"Cancel stops the attempts", 0, IDCANCEL, true, 0, 0},
      {"locked: reconnects without asking", 1, IDCANCEL, false, 1, 3},
  };
  QuestionBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_link_flags();
    boxes.shown.clear();
    frame->SetLocked(c.locked);
    boxes.on_question = [&](HWND box) { EndDialog(box, c.answer); };
    lost();
    frame->SetLocked(0);
    const std::vector<Shown> asked = {{kQuestion, true, false}};
    EXPECT_EQ(boxes.shown, c.asked ? asked : std::vector<Shown>());
    EXPECT_EQ(_mySocket.m_continueConnect.load(), c.continue_connect);
    EXPECT_EQ(_mySocket.m_reconnectCredit.load(), c.credit);
    EXPECT_EQ(text(u"btn_mainframe_status_bar_network_status"), "连接断开");
  }
}

// While the question shows, the link reconnects and logs on again by itself: its result closes
// the question unanswered, then shows. A further loss in between asks nothing more.
TEST_F(ReconnectQuestion, TheReLogOnsResultClosesTheQuestionThenShows) {
  struct Notice {
    WPARAM code;
    const char16_t* text;
  };
  struct Case {
    const char* name;
    std::vector<Notice> meanwhile;  // what the link posts while the question shows
  } const cases[] = {
      {"back at once", {{VEXO_STATUS_LOGIN_RESULT, kBack}}},
      {"a re-log-on without answer first", {{VEXO_STATUS_LINK_LOST, kNoAnswer}, {VEXO_STATUS_LOGIN_RESULT, kBack}}},
  };
  QuestionBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_link_flags();
    boxes.shown.clear();
    boxes.on_question = [&](HWND) {
      if (boxes.shown.size() > 1) return;  // a second question: the notices went out with the first
      for (const Notice& n : c.meanwhile) {
        PostMessageW(hwnd, WM_VEXO_STATUS_NOTICE, n.code, reinterpret_cast<LPARAM>(n.text));
      }
    };
    lost();
    vexo::testing::run_until_idle();
    EXPECT_EQ(boxes.shown, (std::vector<Shown>{{kQuestion, true, false}, {kBack, false, false}}));
    EXPECT_FALSE(boxes.outlived);
    // The link's own flags stand: an answer that no longer counts changed nothing.
    EXPECT_EQ(_mySocket.m_continueConnect.load(), 0);
    EXPECT_EQ(_mySocket.m_reconnectCredit.load(), 3);
    EXPECT_EQ(text(u"btn_mainframe_status_bar_network_status"), "连接正常");
    EXPECT_EQ(text(u"btn_mainframe_status_bar_text"), "用户重新登录成功。");
  }
}

class ReconnectQuestionOnSimServer : public shell_test::LinkedFrameHome {
 protected:
  void TearDown() override {
    LinkedFrameHome::TearDown();
    reset_link_flags();
    _mySocket.set_autoconnect(true);
  }
};

// simserver drops the link: the question shows, the link logs on again without waiting for it,
// and the question is gone before "用户重新登录成功。" shows.
TEST_F(ReconnectQuestionOnSimServer, ADroppedLinkLogsOnAgainAndTheQuestionClosesBeforeItsNotice) {
  shell_test::SimServer server({"--server-version", "270"});
  ASSERT_NE(server.port(), 0);
  point_at(server.port());
  ASSERT_EQ(login()->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
  auto* frame = new CMainFrame();
  ASSERT_TRUE(frame->CreateEx(0, nullptr, u"vexoTraderWnd", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr));
  hwnd_ = frame->GetSafeHwnd();
  _mainFrame = frame;
  _mainFrameWnd = hwnd_;
  vexoMainFrameSocketComm(hwnd_);
  QuestionBoxes boxes;
  ASSERT_EQ(vexoSocketInit(&_mySocket), 1);

  EXPECT_EQ(server.control("drop"), "ok drop 1");
  ASSERT_TRUE(pump_until([&] { return boxes.shown.size() >= 2; })) << testing::PrintToString(boxes.shown);
  EXPECT_EQ(boxes.shown, (std::vector<Shown>{{kQuestion, true, false}, {kBack, false, false}}));
  EXPECT_FALSE(boxes.outlived);
  EXPECT_EQ(server.control("connections"), "ok connections 1");
  EXPECT_EQ(_mySocket.m_continueConnect.load(), 0);
  EXPECT_EQ(_mySocket.m_reconnectCredit.load(), 3);
}

}  // namespace
}  // namespace reconnect_question_test
