// The prompt box headless: what it shows for each kind of message, its buttons' results, the
// locked screen (questions end at once, messages are kept and shown after the unlock in order),
// and a box on another thread, which blocks only that thread.
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "platform/window/window.h"
#include "terminal/panels/prompt_dlg.h"
#include "terminal/panels/tests/panels_fixture.h"
#include "terminal/shell/prompt.h"
#include "testing/wait_until.h"

namespace {

using namespace panels_test;

class PromptBox : public PanelsHome {};

struct BoxCase {
  const char* message;
  bool question;
  bool locked;
  bool showAlways;
  const char16_t* click;  // the button the user clicks, null: the box must end by itself
  Shown shown;            // what the box shows (nothing when it ended by itself)
  int result;
};

TEST_F(PromptBox, ShowsTheMessageAndAnswersByItsButtons) {
  const BoxCase cases[] = {
      {"委托失败", false, false, false, u"btn_system_prompt_dlg_close_window", {"委托失败", false, false, "关闭"}, 2},
      {"第一行\r\n第二行", false, false, false, u"btn_system_prompt_dlg_close", {"第一行\r\n第二行", true, false, "关闭"}, 2},
      {"您确定要退出程序吗？", true, false, false, u"btn_system_prompt_dlg_OK", {"您确定要退出程序吗？", false, true, "取消"}, 1},
      {"您确定要退出程序吗？", true, false, false, u"btn_system_prompt_dlg_close_window", {"您确定要退出程序吗？", false, true, "取消"}, 2},
      {"密码输入错误，解锁失败！", false, true, true, u"btn_system_prompt_dlg_close_window", {"密码输入错误，解锁失败！", false, false, "关闭"}, 2},
      {"您确定要退出程序吗？", true, true, true, u"btn_system_prompt_dlg_OK", {"您确定要退出程序吗？", false, true, "取消"}, 1},
      {"撤单？", true, true, false, nullptr, {}, 2},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.message);
    frame_.m_locked = c.locked ? 1 : 0;
    std::vector<Shown> seen;
    std::string caption;
    vexo::testing::set_dialog_hook([&](HWND box) {
      seen.push_back(read_prompt(box));
      caption = element_text(box, u"system_prompt_dlg");
      if (c.click != nullptr) skin_fixture::click_element(box, c.click);
    });
    const int result = ShowPrompt(nullptr, wide(c.message), c.question, c.showAlways);
    vexo::testing::set_dialog_hook(nullptr);
    EXPECT_EQ(result, c.result);
    if (c.click != nullptr) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0], c.shown);
      EXPECT_EQ(caption, "系统提示");
    }
    EXPECT_TRUE(KeptPrompts().empty());
  }
}

// The box's window is handed out while it shows, and EndPrompt closes it as the close button
// does (a wrong window would leave the box to its OK button here).
TEST_F(PromptBox, EndPromptClosesTheShownBox) {
  HWND shown = nullptr;
  HWND seen = nullptr;
  vexo::testing::set_dialog_hook([&](HWND box) {
    seen = box;
    if (shown == box) {
      EndPrompt(shown);
    } else {
      skin_fixture::click_element(box, u"btn_system_prompt_dlg_OK");
    }
  });
  EXPECT_EQ(ShowPrompt(nullptr, u"连接中断，您是否需要重新连接？", true, false, &shown), 2);
  vexo::testing::set_dialog_hook(nullptr);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(shown, nullptr);
  EXPECT_FALSE(IsWindow(seen));
}

TEST_F(PromptBox, EscapeClosesTheBox) {
  vexo::testing::set_dialog_hook([](HWND) { vexo::testing::inject_key(VK_ESCAPE); });
  EXPECT_EQ(ShowPrompt(nullptr, u"x", true), 2);
  vexo::testing::set_dialog_hook(nullptr);
}

TEST_F(PromptBox, MessagesOfTheLockedScreenAppearAfterTheUnlockInOrder) {
  PromptBoxes boxes;
  frame_.m_locked = 1;
  EXPECT_EQ(ShowPrompt(nullptr, u"委托被拒绝：资金不足"), 2);
  EXPECT_EQ(ShowPrompt(nullptr, u"您确定要撤单吗？", true), 2);
  EXPECT_EQ(ShowPrompt(nullptr, u"连接已断开\r\n请重新登录"), 2);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(KeptPrompts(), (std::vector<std::u16string>{u"委托被拒绝：资金不足", u"连接已断开\r\n请重新登录"}));

  ShowKeptPrompts(nullptr);  // still locked: shows nothing, keeps them
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(KeptPrompts().size(), 2u);

  frame_.m_locked = 0;
  ShowKeptPrompts(nullptr);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"委托被拒绝：资金不足", "连接已断开\r\n请重新登录"}));
  EXPECT_TRUE(KeptPrompts().empty());
}

TEST_F(PromptBox, ABoxOfAnotherThreadBlocksOnlyThatThread) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  std::promise<void> shown;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  vexo::testing::set_dialog_hook([&](HWND box) {
    shown.set_value();
    released.wait();
    PostMessageW(box, WM_CLOSE, 0, 0);
  });
  std::future<int> answer = std::async(std::launch::async, [&] { return ShowPrompt(owner.m_hWnd, u"后台提示"); });
  // This thread keeps running its loop (the box's activation talks to its window) until the box
  // shows; the box's thread then waits in it while this thread's window stays usable.
  std::future<void> box_shown = shown.get_future();
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    vexo::testing::run_until_idle();
    return box_shown.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
  EXPECT_EQ(SendMessageW(owner.m_hWnd, WM_GETTEXTLENGTH, 0, 0), 5);
  vexo::testing::run_until_idle();
  release.set_value();
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    vexo::testing::run_until_idle();
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_EQ(answer.get(), 2);
  vexo::testing::set_dialog_hook(nullptr);
  owner.DestroyWindow();
}

}  // namespace
