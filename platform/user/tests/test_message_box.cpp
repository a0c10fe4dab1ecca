// MessageBoxW: on the headless display it never waits (the hook answers, else the default
// button); on a display that shows boxes it is a modal dialog of its buttons, driven here through
// the dialog hook, its owner disabled meanwhile.
#include <gtest/gtest.h>

#include "platform/user/tests/dialog_test_util.h"
#include "platform/window/messagebox.h"

namespace {

using dialog_test::DialogTest;
using user_test::make;

// Exercises the two ways MessageBoxW gets its answer, switched by set_message_boxes_shown. With
// boxes off, the call returns the message box hook's result or the default button. With boxes on,
// the dialog hook receives the box's window while the call is still in progress, and the input it
// injects is what ends the call. The hook and the switch are set through free functions and
// outlive a test, so TearDown puts both back before the base class cleans up.
class MessageBoxTest : public dialog_test::DialogTest {
 protected:
  void TearDown() override {
    vexo::set_message_box_hook({});
    vexo::set_message_boxes_shown(false);
    DialogTest::TearDown();
  }
};

TEST_F(MessageBoxTest, TheHeadlessDisplayNeverShowsABox) {
  ASSERT_FALSE(vexo::message_boxes_shown()) << "the headless display installs no boxes";
  HWND owner = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  bool dialog_seen = false;
  vexo::testing::set_dialog_hook([&](HWND) { dialog_seen = true; });
  // No is the second button of MB_YESNO, so MB_DEFBUTTON2 makes IDNO the answer; a box that took
  // its first button would give IDYES.
  EXPECT_EQ(MessageBoxW(owner, u"确定要撤销全部委托吗?", u"系统提示", MB_YESNO | MB_DEFBUTTON2), IDNO);
  std::u16string seen;
  vexo::set_message_box_hook([&](HWND, const std::u16string& text, const std::u16string&, UINT) {
    seen = text;
    return IDYES;
  });
  EXPECT_EQ(MessageBoxW(owner, u"确定要撤销全部委托吗?", u"系统提示", MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(seen, u"确定要撤销全部委托吗?");
  EXPECT_FALSE(dialog_seen);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MessageBoxTest, AShownBoxIsAModalDialogOfItsButtons) {
  vexo::set_message_boxes_shown(true);
  HWND owner = make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  struct Case {
    const char* what;
    UINT type;
    std::function<void(HWND)> act;
    int answer;
  } cases[] = {
      {"Enter takes the default button", MB_YESNO | MB_DEFBUTTON2, [](HWND) { vexo::testing::inject_key(VK_RETURN); },
       IDNO},
      {"a click on Yes", MB_YESNO | MB_DEFBUTTON2,
       [](HWND box) { dialog_test::click_at(dialog_test::centre_of(GetDlgItem(box, IDYES))); }, IDYES},
      {"Escape cancels", MB_OKCANCEL, [](HWND) { vexo::testing::inject_key(VK_ESCAPE); }, IDCANCEL},
      {"Escape in a box of one button", MB_OK, [](HWND) { vexo::testing::inject_key(VK_ESCAPE); }, IDOK},
      {"Escape without Cancel does nothing", MB_YESNO, [](HWND) {
         // The box must survive Escape for the next two keys to reach it: Space then presses No,
         // which gives IDNO.
         vexo::testing::inject_key(VK_ESCAPE);
         vexo::testing::inject_key(VK_TAB);  // from Yes to No
         vexo::testing::inject_key(VK_SPACE, u" ");
       }, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> buttons;
    BOOL owner_enabled = TRUE;
    std::u16string caption;
    vexo::testing::set_dialog_hook([&](HWND box) {
      owner_enabled = IsWindowEnabled(owner);
      // Ids are gathered in this fixed order and compared as a list, so message_box_buttons must
      // use the same order: MB_YESNO gives IDYES, then IDNO.
      for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
        if (GetDlgItem(box, id)) buttons.push_back(id);
      }
      WCHAR text[32];
      GetWindowTextW(box, text, 32);
      caption = text;
      c.act(box);
    });
    EXPECT_EQ(MessageBoxW(owner, u"委托已发送", u"系统提示", c.type), c.answer);
    EXPECT_EQ(buttons, vexo::message_box_buttons(c.type));
    EXPECT_EQ(caption, u"系统提示");
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

}  // namespace
