// Test support of the skin controls, shared by the control test files (extend it, do not copy
// it):
//
// - The fixture skin written by make_control_skin.py (its docstring lists the templates, styles
//   and pictures; add a family there). Every template's window sits at screen (0, 0), so client
//   and screen coordinates agree.
// - A headless host window of the class "VexoControlHost" that logs every WM_VEXO_SKIN_EVENT as
//   "name code param1 param2". Params that carry pointers are written by code as the element's
//   name, the wide text, or the date YYYY-MM-DD (set_param_format adds codes; "null" for a null
//   pointer, "dead" for an element that is no longer live). Its answer is scripted per code
//   (answer) or by a handler that may act like a host (on_event: delete elements, destroy the
//   window ...).
// - Scripted input at client points (move, press, release, click, double click, keys) on the
//   virtual clock clock_, which every test installs.
// - Probe-pixel tables: expect_probes checks each pixel of the window's picture (0xAARRGGBB,
//   premultiplied, exact) in C++, saves the PNG, and check_probes.py checks the same table on
//   the PNG with PIL when the test ends.
//
// Only the test's main thread uses these helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/kernel/clock.h"
#include "platform/testing/testing.h"
#include "shared/skin_events.h"
#include "testing/support.h"
#include "ui/guibase/core/du_plugin.h"

class duWindowManager;

namespace control_test {

// How a code's params are written in the event log.
enum class Param { kInt, kElement, kText, kDate };
// Sets the form of both params of a code. Defaults: elements for 22-25, 36, 55 and param2 of 53
// and 54; the text for 39; the date for 57; integers for everything else.
void set_param_format(int code, Param param1, Param param2);

// The colour of a state's look in the style group "looks" (STATE_COLOURS of
// make_control_skin.py), as an opaque 0xAARRGGBB pixel.
uint32_t look(UINT state);
// An opaque pixel of RGB(r, g, b).
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }
// Colours of the skin's pictures and backgrounds.
inline constexpr uint32_t kWhite = rgb(255, 255, 255);
inline constexpr uint32_t kIcon = rgb(255, 0, 255);
inline constexpr uint32_t kBadge = rgb(0, 255, 255);
inline constexpr uint32_t kRed = rgb(255, 0, 0);
inline constexpr uint32_t kBlue = rgb(0, 0, 255);
// The rows of the style group "treerow" (the report view's and the tree's rows) per state.
inline constexpr uint32_t kRowNormal = rgb(255, 255, 255);
inline constexpr uint32_t kRowOver = rgb(220, 240, 220);
inline constexpr uint32_t kRowPress = rgb(200, 200, 255);

// One probe: the pixel at the client point must be exactly `argb`.
struct Probe {
  int x;
  int y;
  uint32_t argb;
  const char* what;  // shown when it differs
};

// What a scripted host does with an event: an answer, or nothing for the default.
using Handler = std::function<std::optional<LRESULT>(duPlugin* plugin, const duNotifyInfo& info)>;

class ControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static duWindowManager* skin() { return skin_; }
  // The skin's folder (its pictures are under img/).
  static std::string folder();

  // A host window attached to the template and shown at (0, 0); the log starts empty.
  HWND attach(const char16_t* template_name);
  // The element of that name in the attached window, as its class (a failure when missing).
  duPlugin* element(const char16_t* name);
  template <class T>
  T* control(const char16_t* name) {
    T* typed = dynamic_cast<T*>(element(name));
    EXPECT_NE(typed, nullptr);
    return typed;
  }

  // The events logged since the last call.
  std::vector<std::string> events();
  // The host answers `result` to every event of `code` (until the test ends).
  void answer(int code, LRESULT result);
  // The host runs `handler` for every event after logging it (until the test ends).
  void on_event(Handler handler);

  // Input at client points of the attached window, each followed by running the loop.
  void move(int x, int y);
  void press(int x, int y);
  void release(int x, int y);
  void click(int x, int y);
  // The pointer moves onto the element's centre (entering it), then a click there.
  void click_on(duPlugin* plugin);
  POINT centre(duPlugin* plugin);
  void key(UINT vk);
  // Moves the virtual clock, delivering the timers due.
  void advance(uint64_t ms);
  // Runs the loop until idle.
  void settle();
  // Repaints the whole window now.
  void repaint();

  // The window's picture at a client point (0xAARRGGBB, premultiplied; 0xDEADBEEF outside).
  uint32_t pixel(int x, int y);
  // The whole picture, for tests that scan many pixels.
  vexo::display::Picture picture();
  // Saves the window's picture under `name` ($VEXO_TEST_OUTPUT when set, else a folder of the
  // test); returns the path.
  std::string save_png(const std::string& name);
  // Checks every probe on the current picture, saves it as `png` and queues the same table for
  // check_probes.py (run when the test ends).
  void expect_probes(const std::string& png, const std::vector<Probe>& probes);

  vexo::VirtualClock clock_;
  vexo::testing::TempDir out_;
  HWND hwnd_ = nullptr;

 private:
  static vexo::testing::TempDir* dir_;
  static duWindowManager* skin_;
  std::string probe_manifest_;  // "png x y argb" lines for check_probes.py
};

}  // namespace control_test
