// The installer's application and frame in-process on the headless display, with the built skin
// and the test program's embedded files, in a temporary home: clicks by element name, answers to
// message boxes and the folder dialog by hooks. Pictures of the pages go to
// <build>/install_png for a developer to look at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deploy/install/dlg_agreement.h"
#include "deploy/install/install_app.h"
#include "deploy/install/install_names.h"
#include "deploy/install/main_frame.h"
#include "deploy/install/tests/skin_frame_test.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/shell/file_dialog.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/user/dialog.h"
#include "platform/window/messagebox.h"
#include "testing/support.h"
#include "testing/wait_until.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

using namespace vexo::deploy;
using namespace vexo::deploy::testing;

// The tests drive the installer's application and frame through its elements and check the pages,
// texts, boxes, files and record that result. Start makes the application with a running-program
// check limited to the temporary home, Click delivers one click and runs the loop until idle, and
// RunToQuit carries an installation through to its quit message. Where the install thread pauses,
// it waits on the virtual clock, so a test has to advance that clock for the run to go on. The
// terminal started at the end is a stub that writes its command line to terminal.json.
constexpr const char16_t* kAgreementButtons[] = {u"btn_install_one_key_install", u"btn_install_wnd_custom"};

using TestApp = AppBelowFolder<CvexoFeskoTradeInstallApp, CMainFrame>;

class InstallFrame : public SkinFrameTest {
 protected:
  // The variable tells the stub terminal where to write its record. It has to be set before an
  // installation starts that program.
  void SetUp() override {
    SkinFrameTest::SetUp();
    ::setenv("VEXO_STUB_RECORD", home_.file("terminal.json").c_str(), 1);
  }
  // A test's folder dialog hook may capture that test's locals by reference, so it is removed here
  // and does not reach the next test.
  void TearDown() override {
    vexo::set_file_dialog_hook({});
    SkinFrameTest::TearDown();
  }

  // Starts the installer as its program does; the frame it shows.
  CMainFrame* Start() {
    // The cast gives null when the main window is missing or of another class, which is why the
    // tests assert on Start() before they use frame_.
    frame_ = dynamic_cast<CMainFrame*>(StartApp(std::make_unique<TestApp>(home_.path())));
    return frame_;
  }
  // Runs the frame's loop until the program asks to quit, moving the virtual clock past the
  // install thread's pause.
  bool RunToQuit() {
    // Each round handles the waiting messages first, then advances the clock only if some thread
    // is in a timed wait, and looks for WM_QUIT last. TakeQuit removes the message, so a later
    // call reports only a new request to quit.
    return vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      if (vexo::timed_wait_count() > 0) clock_.advance(1000);
      return TakeQuit();
    });
  }
  void Save(const std::string& name) { SkinFrameTest::Save("install_png", name); }
  // Without a name this is the default install folder itself, with no trailing slash, so that it
  // compares equal to InstallFolder().
  std::string Install(const std::string& name = "") const {
    return home_.file("HalvernFinance") + (name.empty() ? "" : "/" + name);
  }

  // Not owned. It is good from Start until Close, which resets window_ but not this pointer, so
  // after a Close it must be set by another Start before use.
  CMainFrame* frame_ = nullptr;
};

TEST_F(InstallFrame, OneKeyInstallShowsItsProgressStartsTheTerminalAndTheNextStartOffersAReinstall) {
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageFirst});
  EXPECT_EQ(Text(u"checkbox_install_wnd_accept_agreement"), "我已阅读并同意");
  Save("page0_first");
  RECT rect{};
  GetWindowRect(frame_->m_hWnd, &rect);
  EXPECT_EQ(rect.right - rect.left, 560);
  EXPECT_EQ(rect.bottom - rect.top, 380);

  Click(u"btn_install_one_key_install");
  // Click advanced the clock before the installation began, and nothing has moved it since. The
  // thread therefore cannot get past its pause, and the page can be checked and pictured while the
  // work is still going on.
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageProcess});
  EXPECT_TRUE(Disabled(kCloseButton)) << "no closing while the thread runs";
  EXPECT_EQ(Text(kProgressType), "正在安装...");
  Save("page4_process");
  ASSERT_TRUE(RunToQuit());
  // Quitting is only a message taken from the queue, so the window still exists here and its
  // percentage and texts can be read until Close.
  EXPECT_EQ(frame_->ShownPercent(), 100);
  EXPECT_EQ(Text(kProgressPercent), "完成：100%");
  // front() is evaluated only when the check fails, which is exactly when there is a box to show.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(frame_->InstallFolder(), wide(Install()));
  EXPECT_TRUE(std::filesystem::exists(Install("config/vexotrader.conf")));
  // The terminal is a process of its own and writes its record some time after it was started.
  // Waiting for content and not just for the file avoids reading it while it is still empty.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return !vexo::testing::read_file(home_.file("terminal.json")).empty(); }));
  EXPECT_EQ(vexo::testing::read_file(home_.file("terminal.json")), "[\"" + Install("vexoTrader") + "\"]")
      << "started by absolute path, without an argument";
  Close();

  // The next start finds the record and offers to install again into the same folder.
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageCoverage});
  EXPECT_EQ(frame_->InstallFolder(), wide(Install()));
  Save("page2_coverage");
  // With the first run's record gone, a new terminal.json can only come from the terminal that the
  // second run starts.
  std::filesystem::remove(home_.file("terminal.json"));
  Click(u"btn_install_one_key_break_install");
  ASSERT_TRUE(RunToQuit());
  EXPECT_TRUE(vexo::testing::wait_until([&] { return std::filesystem::exists(home_.file("terminal.json")); }));
}

TEST_F(InstallFrame, EveryElementTheInstallerAndTheUninstallerUseIsInTheSkin) {
  ASSERT_NE(Start(), nullptr);
  const char16_t* const names[] = {
      // The installer's.
      kCloseButton, u"checkbox_install_wnd_accept_agreement", u"btn_install_wnd_user_agreement",
      u"btn_install_one_key_install", u"btn_install_wnd_custom", u"btn_install_path_change",
      u"btn_install_begin_create", u"btn_install_return", u"btn_install_one_key_reinstall",
      u"btn_install_one_key_break_install", u"checkbox_install_wnd_create_shortcut", u"edit_install_wnd_path",
      kProgressBar, kProgressPercent, kProgressType,
      // The uninstaller's, on the same window.
      u"checkbox_clear_user_data", u"btn_install_uninstall_config", u"btn_install_uninstall_cancle",
      u"btn_install_finish_uninstall",
  };
  // The names are looked up in the live window, so an element missing from the skin is reported
  // here by name.
  for (const char16_t* name : names) EXPECT_NE(Element(name), nullptr) << narrow(name);
  for (const char16_t* page : kInstallPages) EXPECT_NE(Element(page), nullptr) << narrow(page);
  const struct {
    const char16_t* name;
    const char16_t* type;
  } types[] = {
      {u"edit_install_wnd_path", u"duEdit"},   {kProgressBar, u"duProgress"},
      {kCloseButton, u"duButton"},             {u"checkbox_install_wnd_accept_agreement", u"duCheckBox"},
      {u"checkbox_clear_user_data", u"duCheckBox"},
  };
  for (const auto& t : types) {
    duPlugin* plugin = Element(t.name);
    ASSERT_NE(plugin, nullptr);
    // Both names are turned into strings first, so that their characters are compared and not
    // their addresses, and a mismatch prints readably.
    EXPECT_EQ(narrow(plugin->GetType()), narrow(t.type)) << narrow(t.name);
  }
}

TEST_F(InstallFrame, ProgressMovesInStepsOfTenUpToEachTarget) {
  ASSERT_NE(Start(), nullptr);
  const struct {
    int target;
    int shown;
  } steps[] = {{0, 0}, {30, 30}, {20, 30}, {80, 80}, {90, 90}, {100, 100}};
  // A target below the shown value changes nothing: 20 after 30 leaves 30. The value is read right
  // after the call without running the loop, so OnInstallProgress has to reach its target before
  // it returns, for example all the way from 30 to 80.
  for (const auto& step : steps) {
    frame_->OnInstallProgress(step.target);
    EXPECT_EQ(frame_->ShownPercent(), step.shown) << step.target;
    if (step.shown > 0) {
      EXPECT_EQ(Text(kProgressPercent), "完成：" + std::to_string(step.shown) + "%");
    }
  }
}

TEST_F(InstallFrame, TheCustomPageTakesAChosenFolderAndRefusesTextsAndFoldersThatCannotTakeIt) {
  ASSERT_NE(Start(), nullptr);
  Click(u"btn_install_wnd_custom");
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageChoose});
  EXPECT_EQ(Text(u"edit_install_wnd_path"), Install());
  EXPECT_NE(Text(u"checkbox_install_wnd_create_shortcut"), "<none>");
  Save("page1_choose");

  // Texts that are no folder, and a foreign folder with files in it, are refused; the page stays.
  std::filesystem::create_directories(home_.file("foreign/vexotrader"));
  // The file lies in foreign/vexotrader because the product's name is appended to the text:
  // "foreign" turns into that folder, which is not empty and carries no sign of an installation.
  vexo::testing::write_file(home_.file("foreign/vexotrader/keep.txt"), "mine");
  for (const std::string& text : {std::string("Apps"), std::string(""), home_.file("foreign")}) {
    // Emptied in each round, so that the comparison below proves one box for each refused text.
    boxes_.clear();
    Element(u"edit_install_wnd_path")->SetText(wide(text).c_str());
    Click(u"btn_install_begin_create");
    EXPECT_EQ(boxes_, std::vector<std::string>{narrow(kFolderRefusedText)}) << text;
    EXPECT_EQ(ShownPages(), std::vector<int>{kPageChoose}) << text;
    // The close button is disabled while an installation runs, so finding it enabled shows that
    // none was started.
    EXPECT_FALSE(Disabled(kCloseButton)) << text;
  }
  EXPECT_EQ(vexo::testing::read_file(home_.file("foreign/vexotrader/keep.txt")), "mine");

  // The folder dialog's choice shows in the edit; "back" returns to the first page.
  std::vector<std::string> titles;
  // The hook answers in place of the dialog, and the returned path stands for a confirmed choice.
  vexo::set_file_dialog_hook([&](const vexo::FileDialogRequest& request) -> std::optional<std::u16string> {
    titles.push_back(narrow(request.title));
    return wide(home_.file("Chosen"));
  });
  Click(u"btn_install_path_change");
  EXPECT_EQ(titles, std::vector<std::string>{"请选择文件夹"});
  EXPECT_EQ(Text(u"edit_install_wnd_path"), home_.file("Chosen"));
  Click(u"btn_install_return");
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageFirst});

  // A folder without the product's name gets a folder of that name; the desktop choice counts.
  Click(u"btn_install_wnd_custom");
  // One click turns the desktop entry off; the menu entry does not depend on this box, as the last
  // two checks show.
  Click(u"checkbox_install_wnd_create_shortcut");
  // The slash at the end must not lead to an empty folder name: "Apps/" has to become
  // "Apps/vexotrader".
  Element(u"edit_install_wnd_path")->SetText(wide(home_.file("Apps") + "/").c_str());
  boxes_.clear();
  Click(u"btn_install_begin_create");
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageProcess});
  ASSERT_TRUE(RunToQuit());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(frame_->InstallFolder(), wide(home_.file("Apps/vexotrader")));
  EXPECT_TRUE(std::filesystem::exists(home_.file("Apps/vexotrader/vexoTrader")));
  EXPECT_FALSE(std::filesystem::exists(home_.file("Desktop/Mervane金融交易终端.desktop")));
  EXPECT_TRUE(std::filesystem::exists(home_.file(".local/share/applications/Mervane金融交易终端/Mervane金融交易终端.desktop")));
}

TEST_F(InstallFrame, TheAgreementBoxEnablesBothInstallButtonsAndTheAgreementShowsInItsDialog) {
  ASSERT_NE(Start(), nullptr);
  Save("page0_accepted");
  // The box starts out accepted, so the first click takes the acceptance away. The values are the
  // state after each click, and the loop ends not accepted, which the picture and the click on the
  // disabled button below rely on.
  for (const bool accepted : {false, true, false}) {
    Click(u"checkbox_install_wnd_accept_agreement");
    for (const char16_t* name : kAgreementButtons) EXPECT_EQ(Disabled(name), !accepted) << narrow(name);
    // These two buttons belong to an installation that is already there and stay enabled whatever
    // the box says.
    for (const char16_t* name : {u"btn_install_one_key_reinstall", u"btn_install_one_key_break_install"}) {
      EXPECT_FALSE(Disabled(name)) << narrow(name);
    }
  }
  Save("page0_not_accepted");
  // The disabled button is drawn in its grey state, the enabled one in the accent.
  const char* probe = R"PY(
import sys
from PIL import Image
for path in sys.argv[1:]:
    print(Image.open(path).convert('RGB').getpixel((190, 238)))
)PY";
  const std::string png = vexo::testing::binary_dir() + "/install_png/";
  // The same pixel is read from both pictures, in the order of the arguments, so the first line of
  // output belongs to the accepted state. A skin that moves or recolours the button needs new
  // numbers here.
  EXPECT_EQ(vexo::testing::run_python(probe, {png + "page0_accepted.png", png + "page0_not_accepted.png"}).out,
            "(24, 112, 214)\n(190, 196, 206)\n");
  Click(u"btn_install_one_key_install");
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageFirst}) << "a disabled button does nothing";

  // The hook runs while the dialog is open, inside the Click below. It copies what it sees into
  // this struct, so that the checks can be made after the dialog has gone.
  struct Seen {
    std::string caption, label, text;
    LONG_PTR style = 0;
  } seen;
  vexo::testing::set_dialog_hook([&](HWND dialog) {
    // GetWindowTextW cuts longer texts to 4095 characters and a terminator, so the comparison with
    // the agreement holds only while that text fits.
    WCHAR buffer[4096] = {};
    GetWindowTextW(dialog, buffer, 4096);
    seen.caption = narrow(buffer);
    HWND box = GetDlgItem(dialog, DlgAgreement::kTextBox);
    GetWindowTextW(box, buffer, 4096);
    seen.text = narrow(buffer);
    seen.style = GetWindowLongPtrW(box, GWL_STYLE);
    vexo::testing::save_window_png(dialog, wide(vexo::testing::binary_dir() + "/install_png/agreement.png"));
    // Posted and not sent, so the dialog is closed by its own message loop after the hook has
    // returned. Nothing else in the test would close it.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  Click(u"btn_install_wnd_user_agreement");
  EXPECT_EQ(seen.caption, "用户协议");
  EXPECT_EQ(seen.text, narrow(kUserAgreementText));
  EXPECT_NE(seen.style & ES_READONLY, 0);
  EXPECT_NE(seen.style & ES_MULTILINE, 0);
  EXPECT_NE(seen.style & WS_VSCROLL, 0);
  EXPECT_FALSE(TakeQuit()) << "closing the agreement leaves the installer";
}

TEST_F(InstallFrame, ARunningTerminalStopsTheInstaller) {
  // The stub goes below the temporary home because the frame under test counts only programs that
  // run from there.
  std::filesystem::create_directories(home_.file("bin"));
  std::filesystem::copy_file("/bin/sleep", home_.file("bin/vexoTrader"));
  std::filesystem::permissions(home_.file("bin/vexoTrader"), std::filesystem::perms::owner_all);
  const pid_t pid = vexo::start_process(wide(home_.file("bin/vexoTrader")), {u"60"});
  ASSERT_NE(pid, 0);
  // The process has to be visible before the click; otherwise the frame's check could miss it and
  // an installation would begin.
  ASSERT_TRUE(vexo::testing::wait_until([] { return RunningProductProgram() == u"vexoTrader"; }));
  ASSERT_NE(Start(), nullptr);
  Click(u"btn_install_one_key_install");
  // The frame's check ran inside Click, so the stub is no longer needed for the results below.
  vexo::terminate_process(pid);
  EXPECT_EQ(boxes_, std::vector<std::string>{narrow(kProgramRunningText)});
  EXPECT_TRUE(TakeQuit());
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageFirst});
  EXPECT_FALSE(std::filesystem::exists(Install())) << "nothing was made";
  EXPECT_FALSE(ReadInstallRecord().first_run_done) << "nothing was recorded";
}

TEST_F(InstallFrame, AnInstallationThatCannotWriteItsFilesSaysSoAndLetsTheUserClose) {
  // The work file cannot be written: a folder stands where its temporary file goes.
  std::filesystem::create_directories(home_.file(".local/share/vexotrader/vexotrader_install.zip.part"));
  ASSERT_NE(Start(), nullptr);
  Click(u"btn_install_one_key_install");
  // A failed installation does not ask to quit, so RunToQuit would wait in vain; the end of
  // Installing() is the sign here. The clock is not advanced, because this failure comes before
  // the thread's pause.
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    vexo::testing::run_until_idle();
    return !frame_->Installing();
  }));
  EXPECT_EQ(boxes_, std::vector<std::string>{narrow(kInstallFailedText)});
  EXPECT_FALSE(Disabled(kCloseButton));
  EXPECT_EQ(Text(kProgressType), narrow(kInstallFailedText));
  Save("page4_failed");
  EXPECT_FALSE(TakeQuit());
  EXPECT_FALSE(std::filesystem::exists(home_.file("terminal.json"))) << "nothing is started";
  // The window stays open with the failure text until the user closes it, and only this click
  // brings the quit message.
  Click(kCloseButton);
  EXPECT_TRUE(TakeQuit());
}

}  // namespace
