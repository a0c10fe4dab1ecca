// The test home of the trading panels: the shell's test home (temporary program folder, the
// simulated server as a child), the headless screen with the built skin eskin, the panels
// installed as the program installs them, and a stand-in for the main frame (PanelFrame) that
// tests lock and unlock. Modal boxes are answered by PromptBoxes, which reads what each prompt
// box shows and ends it with the answer the test chose.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "platform/user/dialog.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/panels.h"
#include "terminal/panels/skin_dialog.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/tests/shell_fixture.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"

namespace panels_test {

using namespace shell_test;

// What one prompt box showed.
struct Shown {
  std::string text;       // the visible static's text
  bool multiLine = false; // the multi-line static was the visible one
  bool okVisible = false; // the OK button shows
  std::string cancelText; // the text of the second button
  bool operator==(const Shown&) const = default;
};

inline std::string element_text(HWND window, const char16_t* name) {
  duPlugin* plugin = GetPluginByName(window, name);
  return plugin ? skin_fixture::utf8(plugin->GetText()) : "<missing>";
}

inline bool element_visible(HWND window, const char16_t* name) {
  duPlugin* plugin = GetPluginByName(window, name);
  return plugin != nullptr && plugin->IsVisible();
}

inline Shown read_prompt(HWND box) {
  Shown shown;
  shown.multiLine = element_visible(box, u"staticex_system_prompt_dlg_help");
  shown.text = element_text(box, shown.multiLine ? u"staticex_system_prompt_dlg_help" : u"static_system_prompt_dlg_help");
  shown.okVisible = element_visible(box, u"btn_system_prompt_dlg_OK");
  shown.cancelText = element_text(box, u"btn_system_prompt_dlg_close_window");
  return shown;
}

// Answers every modal dialog: a prompt box is read and ended with `answer` (1 OK, 2 cancel); any
// other dialog goes to `other` (null: it stays for its own loop).
class PromptBoxes {
 public:
  PromptBoxes() {
    vexo::testing::set_dialog_hook([this](HWND dialog) {
      if (GetPluginByName(dialog, u"static_system_prompt_dlg_help") == nullptr) {
        if (other) other(dialog);
        return;
      }
      const Shown shown = read_prompt(dialog);
      {
        std::lock_guard<std::mutex> hold(lock_);
        shown_.push_back(shown);
      }
      EndDialog(dialog, answer);
      if (then) then(shown.text);
    });
  }
  ~PromptBoxes() { vexo::testing::set_dialog_hook(nullptr); }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> texts;
    for (const Shown& shown : shown_) texts.push_back(shown.text);
    return texts;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    shown_.clear();
  }

  int answer = 1;
  // Called with each modal dialog that is no prompt box, once it shows.
  std::function<void(HWND)> other;
  // Called after each prompt box was answered, with its text.
  std::function<void(const std::string&)> then;

 private:
  std::mutex lock_;
  std::vector<Shown> shown_;
};

class PanelsHome : public ShellHome {
 protected:
  void SetUp() override {
    ShellHome::SetUp();
    ASSERT_TRUE(vexo::testing::set_screen(1600, 1000));
    skin_fixture::register_input_stand_ins();
    skin_ = LoadStyleW(wide(skin_fixture::eskin_folder() + "config.xml").c_str());
    ASSERT_NE(skin_, nullptr);
    SetPanelSkin(skin_);
    InstallPanels();
    _panelFrame = &frame_;
  }
  void TearDown() override {
    vexo::testing::run_until_idle();
    _panelFrame = nullptr;
    SetPanelHooks({});
    SetPanelSkin(nullptr);
    ReleaseStyle(skin_);
    ShellHome::TearDown();
  }

  duWindowManager* skin_ = nullptr;
  PanelFrame frame_;
};

}  // namespace panels_test
