// The uninstaller's application and frame in-process on the headless display, after an
// installation by the installer's install thread (the test program's embedded files) in a
// temporary home: clicks by element name, message boxes answered by the hook. Pictures of the
// pages go to <build>/uninstall_png for a developer to look at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deploy/install/install_choices.h"
#include "deploy/install/install_names.h"
#include "deploy/install/installer.h"
#include "deploy/install/reg_key.h"
#include "deploy/install/tests/skin_frame_test.h"
#include "deploy/uninstall/uninstall_app.h"
#include "deploy/uninstall/uninstall_frame.h"
#include "platform/config/registry.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "testing/peers.h"
#include "testing/support.h"
#include "testing/wait_until.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

using namespace vexo::deploy;
using namespace vexo::deploy::testing;
using vexo::uninstall::CMainFrame;
namespace fs = std::filesystem;

using TestApp = AppBelowFolder<vexo::uninstall::CvexoFeskoTradeUnInstallApp, CMainFrame>;

class Uninstaller : public SkinFrameTest {
 protected:
  void SetUp() override {
    SkinFrameTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(InstallProduct());
  }

  // An installation into $HOME/HalvernFinance as the installer makes it: its record, then its
  // install thread run to the end.
  void InstallProduct() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"UninstallerTestInstall";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"UninstallerTestInstall", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WriteInstallInfo(wide(Install())));
    CInstaller installer;
    installer.SetupInstallPaths(window, u"");
    ASSERT_TRUE(installer.StartInstallThread());
    WPARAM installed = 2;
    EXPECT_TRUE(vexo::testing::wait_until([&] {
      MSG msg;
      while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_INSTALL_FINISHED) installed = msg.wParam;
      }
      if (vexo::timed_wait_count() > 0) clock_.advance(1000);
      return installed != 2;
    }));
    DestroyWindow(window);
    ASSERT_EQ(installed, 1u);
    ASSERT_TRUE(fs::exists(Install("vexoTrader")));
    ASSERT_TRUE(fs::exists(DesktopEntry()));
    ASSERT_TRUE(fs::exists(MenuFolder()));
    ASSERT_TRUE(KeyExists(kProductKey));
    ASSERT_TRUE(KeyExists(std::u16string(kUninstallKeyPrefix) + kProductName));
  }

  CMainFrame* Start() {
    frame_ = dynamic_cast<CMainFrame*>(StartApp(std::make_unique<TestApp>(home_.path())));
    return frame_;
  }
  bool Checked(const char16_t* name) { return frame_->IsElementChecked(name); }
  void Save(const std::string& name) { SkinFrameTest::Save("uninstall_png", name); }

  std::string Install(const std::string& name = "") const {
    return home_.file("HalvernFinance") + (name.empty() ? "" : "/" + name);
  }
  std::string WorkFolder() const { return home_.file(".local/share/vexotrader"); }
  std::string DesktopEntry() const { return home_.file("Desktop/" + narrow(kProductName) + ".desktop"); }
  std::string MenuFolder() const { return home_.file(".local/share/applications/" + narrow(kProductName)); }
  static bool KeyExists(const std::u16string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
  }
  static void SetRecordValue(const char16_t* name, const std::u16string& value) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kProductKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(name, value.c_str()), ERROR_SUCCESS);
  }
  std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // What the user keeps beside the installed files: a changed setting, a per-user folder, data
  // and logs.
  void AddUserData() {
    vexo::testing::write_file(Install("config/vexotrader.conf"), "[remote]\nurl=10.0.0.8\n");
    fs::create_directories(Install("alice/layout"));
    vexo::testing::write_file(Install("alice/layout/main.ini"), "[main]\n");
    fs::create_directories(Install("data"));
    vexo::testing::write_file(Install("data/600000.day"), "bars");
    fs::create_directories(Install("log"));
    vexo::testing::write_file(Install("log/today.log"), "line\n");
  }

  CMainFrame* frame_ = nullptr;
};

TEST_F(Uninstaller, RemovesTheInstallationAndKeepsTheUserDataUnlessAskedTo) {
  AddUserData();
  vexo::testing::write_file(WorkFolder() + "/vexotrader_install.zip.part", "left over");
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageUninstall});
  EXPECT_FALSE(Checked(vexo::uninstall::kClearUserDataCheck));
  EXPECT_EQ(frame_->ClearUserData(), 0);
  Save("page3_uninstall");

  Click(u"btn_install_uninstall_config");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(frame_->ShownPercents(), (std::vector<int>{20, 50, 100}));
  EXPECT_EQ(Text(kProgressPercent), "完成：100%");
  EXPECT_EQ(Text(kProgressType), "正在卸载...") << "the process page was shown on the way";
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageFinishUninstall});
  EXPECT_FALSE(Disabled(kCloseButton));
  EXPECT_FALSE(TakeQuit());
  Save("page5_finish");

  EXPECT_FALSE(fs::exists(DesktopEntry()));
  EXPECT_FALSE(fs::exists(MenuFolder())) << "the menu folder goes once it is empty";
  EXPECT_FALSE(KeyExists(kProductKey));
  EXPECT_FALSE(KeyExists(std::u16string(kUninstallKeyPrefix) + kProductName));
  EXPECT_EQ(Entries(WorkFolder()), std::vector<std::string>{"uninstall"});
  for (const char* installed : {"vexoTrader", "readme.txt", "eskin"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(Install(installed)))) << installed;
  }
  EXPECT_EQ(vexo::testing::read_file(Install("config/vexotrader.conf")), "[remote]\nurl=10.0.0.8\n");
  EXPECT_EQ(vexo::testing::read_file(Install("alice/layout/main.ini")), "[main]\n");
  EXPECT_EQ(vexo::testing::read_file(Install("data/600000.day")), "bars");
  EXPECT_EQ(vexo::testing::read_file(Install("log/today.log")), "line\n");

  Click(u"btn_install_finish_uninstall");
  EXPECT_TRUE(TakeQuit());
}

TEST_F(Uninstaller, TheClearUserDataChoiceRemovesTheWholeFolderAndAChangedNameStillRemovesTheEntry) {
  AddUserData();
  SetRecordValue(u"appName", u"改过的名字");
  ASSERT_NE(Start(), nullptr);
  for (int clicks = 0; clicks < 3; ++clicks) Click(vexo::uninstall::kClearUserDataCheck);
  EXPECT_EQ(frame_->ClearUserData(), 1);
  Click(u"btn_install_uninstall_config");
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageFinishUninstall});
  EXPECT_EQ(narrow(frame_->DisplayName()), "改过的名字");
  EXPECT_FALSE(fs::exists(Install()));
  EXPECT_FALSE(KeyExists(kProductKey));
  EXPECT_FALSE(KeyExists(std::u16string(kUninstallKeyPrefix) + kProductName)) << "the fixed name goes";
  EXPECT_EQ(Entries(WorkFolder()), std::vector<std::string>{"uninstall"});
}

TEST_F(Uninstaller, ARunningTerminalStopsTheUninstaller) {
  fs::create_directories(home_.file("bin"));
  fs::copy_file("/bin/sleep", home_.file("bin/vexoTrader"));
  fs::permissions(home_.file("bin/vexoTrader"), fs::perms::owner_all);
  const pid_t pid = vexo::start_process(wide(home_.file("bin/vexoTrader")), {u"60"});
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(vexo::testing::wait_until([] { return RunningProductProgram() == u"vexoTrader"; }));
  ASSERT_NE(Start(), nullptr);
  Click(u"btn_install_uninstall_config");
  vexo::terminate_process(pid);
  EXPECT_EQ(boxes_, std::vector<std::string>{narrow(vexo::uninstall::kProgramRunningText)});
  EXPECT_TRUE(TakeQuit());
  EXPECT_EQ(ShownPages(), std::vector<int>{kPageUninstall});
  EXPECT_TRUE(fs::exists(Install("vexoTrader")));
  EXPECT_TRUE(KeyExists(kProductKey));
}

TEST_F(Uninstaller, RecordsThatNameNoInstallationRemoveNothingOfTheirs) {
  // The record's folder and name come from the registry store: the home folder, the root, a
  // relative path, a name with separators.
  vexo::testing::write_file(home_.file(narrow(kInstalledFilesList)), "sentinel\n");
  vexo::testing::write_file(home_.file("sentinel"), "keep");
  vexo::testing::write_file(home_.file("Desktop/x.desktop"), "keep");
  const struct {
    std::string install_path;
    std::u16string app_name;
  } records[] = {
      {home_.path(), u"../Desktop/x"},
      {home_.path() + "/", u"Mervane金融交易终端"},
      {"/", u"Mervane金融交易终端"},
      {"HalvernFinance", u"Mervane金融交易终端"},
      {home_.file("HalvernFinance/../HalvernFinance"), u"Mervane金融交易终端"},
      {std::string(300, 'a'), u"Mervane金融交易终端"},
  };
  for (const auto& record : records) {
    SetRecordValue(u"installPath", wide(record.install_path));
    SetRecordValue(u"appName", record.app_name);
    ASSERT_NE(Start(), nullptr);
    Click(vexo::uninstall::kClearUserDataCheck);
    Click(u"btn_install_uninstall_config");
    EXPECT_EQ(ShownPages(), std::vector<int>{kPageFinishUninstall}) << record.install_path;
    EXPECT_EQ(vexo::testing::read_file(home_.file("sentinel")), "keep") << record.install_path;
    EXPECT_TRUE(fs::exists(home_.file("Desktop/x.desktop"))) << record.install_path;
    EXPECT_TRUE(fs::exists(Install("vexoTrader"))) << record.install_path;
    Close();
  }
}

// Every entry below `folder` with what it holds: a file its bytes, a link its target, a folder
// nothing.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    std::string what = "folder";
    if (it->is_symlink()) {
      what = "link " + fs::read_symlink(path).string();
    } else if (it->is_regular_file()) {
      what = vexo::testing::read_file(path.string());
    }
    tree[path.lexically_relative(folder).string()] = what;
  }
  return tree;
}

// The entries that differ between two trees, one per line, each with what it held before.
std::string TreeChanges(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  std::string changes;
  for (const auto& [name, what] : after) {
    auto old = before.find(name);
    if (old == before.end()) {
      changes += "added " + name + "\n";
    } else if (old->second != what) {
      changes += "changed " + name + "\n";
    }
  }
  for (const auto& [name, what] : before) {
    if (after.count(name) == 0) changes += "removed " + name + "\n";
  }
  return changes;
}

// The real program started from its shortcut ("--uninstall") or without an argument opens on
// its first page and waits for the user: the installation, the user's data, the records and the
// shortcuts stay as they were while it runs and after it is ended.
TEST_F(Uninstaller, TheProgramStartedWithOrWithoutItsShortcutArgumentChangesNothing) {
  AddUserData();
  // Its windows are found through a socket folder of this test alone.
  vexo::testing::TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all);
  const char* old_runtime = getenv("XDG_RUNTIME_DIR");
  const std::string saved_runtime = old_runtime ? old_runtime : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  // A user who cannot write the system's font cache gets fontconfig's cache in ~/.cache: that is
  // the font library's doing, not the program's, so it goes to a folder outside the home.
  vexo::testing::TempDir cache;
  const char* old_cache = getenv("XDG_CACHE_HOME");
  const std::string saved_cache = old_cache ? old_cache : "";
  setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const std::map<std::string, std::string> before = Tree(home_.path());
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--uninstall"}, std::vector<std::string>{}}) {
    const std::string shown = arguments.empty() ? "no argument" : arguments.front();
    std::vector<std::string> argv{vexo::testing::bin_dir() + "/uninstall"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    {
      vexo::testing::ChildProcess program(argv);
      ASSERT_TRUE(program.running()) << shown;
      EXPECT_TRUE(vexo::testing::wait_until([] { return FindWindowW(u"installWnd", nullptr) != nullptr; })) << shown;
    }  // ends the program
    EXPECT_EQ(TreeChanges(before, Tree(home_.path())), "") << shown;
  }
  EXPECT_TRUE(fs::exists(DesktopEntry()));
  EXPECT_TRUE(KeyExists(kProductKey));
  EXPECT_EQ(vexo::testing::read_file(Install("data/600000.day")), "bars");
  if (old_runtime) {
    setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  if (old_cache) {
    setenv("XDG_CACHE_HOME", saved_cache.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace
