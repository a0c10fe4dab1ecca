// Helpers of the element-model tests: the skin written by make_element_skin.py (or another
// script of this folder), host windows
// that record the element events they receive (and may be given behaviour), a "probe" element
// class that records what the engine calls on it, and a fixture with a virtual clock and a
// 1920 x 1080 headless screen whose pointer starts where no window is.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/kernel/clock.h"
#include "platform/testing/testing.h"
#include "platform/user/user.h"
#include "testing/support.h"
#include "ui/guibase/core/du_plugin.h"

class duWindowManager;

namespace element_test {

// An element that records the engine's calls into Probe::log() ("name:call args") and counts the
// instances alive. Its class attributes cover every value type: flag (bool, default 7), count
// (int), ratio (float), exact (double), color, label (text), image (image name); a registration
// of the refused type 7 is tried too (its result in refused_result).
class Probe : public duPlugin {
 public:
  Probe();
  void Destroy() override;
  LPCWSTR GetType() override;
  void OnMouseWheel(int keys, int delta, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnTimer(UINT id) override;
  void OnCaptureChanged(duPlugin* plugin) override;
  void OnChildDelete(duPlugin* child) override;
  void OnCreate() override;
  void OnInit() override;

  static std::vector<std::string>& log();
  static int& alive();

  int flag = 7;
  int count = 0;
  float ratio = 0;
  double exact = 0;
  COLORREF color = 0xABCDEF;
  WCHAR label[DU_NAME_SIZE] = {};
  WCHAR image[DU_NAME_SIZE] = {};
  int refused = 0;
  int refused_result = -1;

 protected:
  ~Probe() override;

 private:
  void Record(const std::string& call);
};

// Registers the probe class under the keyword "probe" (once per process).
void register_probe();

// A host window of the recording class "VexoSkinHost" at (0, 0), 10 x 10, not attached.
HWND make_host(DWORD style = WS_POPUP, DWORD ex_style = 0);

// What a host window does beyond recording: an answer for a message, or nothing for the default.
using Behaviour = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class ElementTest : public ::testing::Test {
 protected:
  // Loads the skin make_element_skin.py writes. A suite of another skin hides this with its
  // own, which calls load_suite_skin with its script.
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Writes the skin by `script` (a file of this folder, given the skin folder) and loads it.
  static void load_suite_skin(const char* script);
  void SetUp() override;
  void TearDown() override;

  static duWindowManager* skin() { return skin_; }
  static std::string folder();
  // A host window (popup, plus `ex_style`) attached to the template and shown; the events and
  // messages recorded so far are dropped.
  HWND attach(const char16_t* template_name, DWORD ex_style = 0);
  // The element of that name in the window (a failure when there is none).
  duPlugin* element(HWND hwnd, const char16_t* name);
  // The element events the hosts received since the last call: "name code param1 param2".
  std::vector<std::string> events();
  // The other messages the hosts' procedures received (WM_TIMER, WM_COMMAND ...), as
  // "message wParam", since the last call; only those in `keep`.
  std::vector<std::string> messages(const std::vector<UINT>& keep);
  void set_behaviour(HWND hwnd, Behaviour behaviour);
  // Runs the thread's loop and drops what was recorded.
  void settle();
  // The window's picture as the display shows it, saved as an RGBA PNG under `name` in
  // $VEXO_TEST_OUTPUT when set (to look at), else in a folder of the test; returns the path.
  std::string save_png(HWND hwnd, const std::string& name);

  vexo::VirtualClock clock_;
  vexo::testing::TempDir out_;

 private:
  static vexo::testing::TempDir* dir_;
  static duWindowManager* skin_;
};

// A pixel of the window's picture (0xAARRGGBB, premultiplied).
uint32_t pixel(HWND hwnd, int x, int y);

}  // namespace element_test
