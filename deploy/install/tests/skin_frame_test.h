// What the tests of the deployment programs' skin frames (the installer's and the uninstaller's)
// share: the program's application object started in-process on the headless display in a
// temporary home, its elements found by name, clicks on them, message boxes answered by a hook,
// and pictures of the window for a developer to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deploy/install/install_window.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "testing/support.h"
#include "testing/wait_until.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace vexo::deploy::testing {

inline std::u16string wide(const std::string& s) { return *vexo::utf8_to_u16(s); }
inline std::string narrow(const std::u16string& s) { return *vexo::u16_to_utf8(s); }

// The first program of the product that runs from below `folder`, or empty: other tests and
// programs of this machine run terminals of their own at the same time.
inline std::u16string RunningProductProgramBelow(const std::string& folder) {
  for (const char16_t* name : {u"vexoTrader", u"vexoDataDownload"}) {
    for (const vexo::ProcessEntry& process : vexo::find_processes_by_name(name)) {
      if (narrow(process.exe_path).rfind(folder + "/", 0) == 0) return name;
    }
  }
  return {};
}

// The program's frame `Frame` whose running-program check sees only programs below one folder.
template <class Frame>
class FrameBelowFolder : public Frame {
 public:
  FrameBelowFolder(duWindowManager* style, std::string folder) : Frame(style), folder_(std::move(folder)) {}

 protected:
  std::u16string RunningProgram() const override { return RunningProductProgramBelow(folder_); }

 private:
  std::string folder_;
};

// The program's application object `App` making a FrameBelowFolder<Frame>.
template <class App, class Frame>
class AppBelowFolder : public App {
 public:
  explicit AppBelowFolder(std::string folder) : folder_(std::move(folder)) {}

 protected:
  CInstallWindow* NewFrame() override { return new FrameBelowFolder<Frame>(this->GetStyle(), folder_); }

 private:
  std::string folder_;
};

class SkinFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::testing::use_home(home_);
    ASSERT_TRUE(vexo::testing::set_screen(1280, 800));
    vexo::set_clock(&clock_);
    vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
      boxes_.push_back(narrow(text));
      return IDOK;
    });
  }
  void TearDown() override {
    Close();
    vexo::set_message_box_hook({});
    vexo::testing::set_dialog_hook({});
    vexo::set_clock(nullptr);
  }

  // Starts `app` as its program does; the frame it shows.
  CInstallWindow* StartApp(std::unique_ptr<CInstallApp> app) {
    app_ = std::move(app);
    EXPECT_TRUE(app_->InitInstance());
    EXPECT_NE(app_->GetStyle(), nullptr) << "the build writes the skin beside the test program";
    vexo::testing::run_until_idle();
    window_ = dynamic_cast<CInstallWindow*>(app_->m_pMainWnd);
    return window_;
  }
  void Close() {
    if (app_ == nullptr) return;
    if (app_->m_pMainWnd != nullptr && IsWindow(app_->m_pMainWnd->m_hWnd)) app_->m_pMainWnd->DestroyWindow();
    vexo::testing::run_until_idle();
    TakeQuit();
    app_->ExitInstance();
    app_.reset();
    window_ = nullptr;
  }
  // Whether a WM_QUIT waits in the queue (taken out).
  bool TakeQuit() {
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = true;
    return quit;
  }

  duPlugin* Element(const char16_t* name) { return GetPluginByName(window_->m_hWnd, name); }
  bool Shown(const char16_t* name) {
    duPlugin* plugin = Element(name);
    return plugin != nullptr && Plugin_IsVisible(plugin) != 0;
  }
  // The pages shown, by number.
  std::vector<int> ShownPages() {
    std::vector<int> pages;
    for (int i = 0; i < static_cast<int>(std::size(kInstallPages)); ++i) {
      if (Shown(kInstallPages[i])) pages.push_back(i);
    }
    return pages;
  }
  bool Disabled(const char16_t* name) {
    duPlugin* plugin = Element(name);
    return plugin != nullptr && plugin->IsDisable() != 0;
  }
  std::string Text(const char16_t* name) {
    duPlugin* plugin = Element(name);
    return plugin == nullptr || plugin->GetText() == nullptr ? "<none>" : narrow(plugin->GetText());
  }
  // A click on the centre of the element, delivered by the frame's loop; a second apart from the
  // click before, so that no two make a double click.
  void Click(const char16_t* name) {
    clock_.advance(1000);
    duPlugin* plugin = Element(name);
    ASSERT_NE(plugin, nullptr) << narrow(name);
    RECT rect{};
    ASSERT_TRUE(Plugin_GetRect(plugin, &rect));
    POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(window_->m_hWnd, &point);
    vexo::testing::inject_click(point.x, point.y);
    vexo::testing::run_until_idle();
  }
  // The window as <build>/<folder>/<name>.png.
  void Save(const std::string& folder, const std::string& name) {
    const std::string path = vexo::testing::binary_dir() + "/" + folder;
    std::filesystem::create_directories(path);
    EXPECT_TRUE(vexo::testing::save_window_png(window_->m_hWnd, wide(path + "/" + name + ".png")));
  }

  vexo::testing::TempDir home_;
  vexo::VirtualClock clock_;
  std::unique_ptr<CInstallApp> app_;
  CInstallWindow* window_ = nullptr;
  std::vector<std::string> boxes_;
};

}  // namespace vexo::deploy::testing
