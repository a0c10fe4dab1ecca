/*
 * Runs skin controls in a real host window on a virtual clock and records what they send. Each
 * input helper injects an event and then runs the loop until idle, so its notifications are in the
 * log when it returns. The window procedure and the fixture share one static Host, which holds the
 * log, the scripted answers, the handlers and the parameter formats, and TearDown resets it for
 * the next test. The skin is generated and loaded once per suite. Probes are compared at once and
 * also queued in a manifest, which a Python script checks in TearDown.
 */
#include "ui/guibase/controls/tests/control_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/display/display.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "shared/messages.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

namespace control_test {

namespace {

using guibase_test::utf8;

// Codes without an entry in formats have both parameters logged as integers.
struct Host {
  std::vector<std::string> log;
  std::map<int, LRESULT> answers;
  std::vector<Handler> handlers;
  std::map<int, std::pair<Param, Param>> formats{
      {DUM_LBEXSELCHANGED, {Param::kElement, Param::kElement}},
      {DUM_LBEXDBCLICK, {Param::kElement, Param::kInt}},
      {DUM_LBEXHOVER, {Param::kElement, Param::kInt}},
      {DUM_LBEXCONTENTMENU, {Param::kElement, Param::kInt}},
      {DUM_SPLITTERMOVED, {Param::kElement, Param::kElement}},
      {DUM_XMLSTATICHREFCLICK, {Param::kText, Param::kInt}},
      {DUM_LCSELCHANGED, {Param::kInt, Param::kElement}},
      {DUM_LCDBCLICK, {Param::kInt, Param::kElement}},
      {DUM_LBEXKEYSELCHANGED, {Param::kElement, Param::kElement}},
      {DUM_CALENDARSELCHANGED, {Param::kDate, Param::kInt}},
  };
};

Host& host() {
  static Host h;
  return h;
}

std::string format_param(Param form, intptr_t value) {
  if (form == Param::kInt) return std::to_string(value);
  // Integers have already returned, so a zero integer is logged as "0" and only the pointer forms
  // give "null".
  if (value == 0) return "null";
  switch (form) {
    case Param::kElement: {
      auto* plugin = reinterpret_cast<duPlugin*>(value);
      // Validity is checked before the name is read, because a handler or an earlier event may
      // have deleted the element.
      return Plugin_IsValid(plugin) != 0 ? utf8(plugin->GetName()) : "dead";
    }
    case Param::kText:
      return utf8(reinterpret_cast<const char16_t*>(value));
    case Param::kDate: {
      const auto* date = reinterpret_cast<const SYSTEMTIME*>(value);
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->wYear, date->wMonth, date->wDay);
      return text;
    }
    default:
      return std::to_string(value);
  }
}

// Logs the event before any handler runs, so the entry shows the state on arrival even if a
// handler then deletes the element. A handler's answer wins over the scripted one for the code,
// and 0 is the default.
LRESULT control_host_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_VEXO_SKIN_EVENT) return DefWindowProcW(hwnd, msg, w, l);
  auto* plugin = reinterpret_cast<duPlugin*>(w);
  // Copied, so that every handler reads the same values whatever an earlier one did to the sender.
  const duNotifyInfo info = *reinterpret_cast<const duNotifyInfo*>(l);
  Param first = Param::kInt;
  Param second = Param::kInt;
  if (auto it = host().formats.find(info.code); it != host().formats.end()) std::tie(first, second) = it->second;
  host().log.push_back(utf8(plugin->GetName()) + " " + std::to_string(info.code) + " " +
                       format_param(first, info.param1) + " " + format_param(second, info.param2));
  std::optional<LRESULT> result;
  const std::vector<Handler> handlers = host().handlers;  // a handler may add another
  for (const Handler& handler : handlers) {
    // The last handler that gives an answer decides, and one that returns nothing leaves an
    // earlier answer standing.
    if (std::optional<LRESULT> answer = handler(plugin, info)) result = answer;
    // Once a handler has destroyed the window, the remaining handlers and the scripted answer are
    // skipped.
    if (!IsWindow(hwnd)) return 0;
  }
  if (result) return *result;
  auto it = host().answers.find(info.code);
  return it != host().answers.end() ? it->second : 0;
}

LPCWSTR control_host_class() {
  // A static local, so the class is registered on the first call only and later windows reuse it.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = control_host_proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"VexoControlHost";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return u"VexoControlHost";
}

// STATE_COLOURS of make_control_skin.py.
struct StateColour {
  UINT state;
  uint32_t argb;
};
constexpr StateColour kLooks[] = {
    {0x1, rgb(10, 100, 200)},   {0x2, rgb(20, 160, 60)},    {0x4, rgb(200, 40, 40)},
    {0x8, rgb(230, 200, 0)},    {0x10, rgb(150, 60, 170)},  {0x100, rgb(0, 120, 120)},
    {0x400, rgb(90, 200, 200)}, {0x800, rgb(250, 130, 0)},  {0x1000, rgb(250, 250, 150)},
    {0x2000, rgb(60, 60, 90)},
};

constexpr char kCheckProbes[] = "/ui/guibase/controls/tests/check_probes.py";

}  // namespace

void set_param_format(int code, Param param1, Param param2) { host().formats[code] = {param1, param2}; }

// An unknown state fails the test and returns 0, which no opaque expected colour equals.
uint32_t look(UINT state) {
  for (const StateColour& c : kLooks) {
    if (c.state == state) return c.argb;
  }
  ADD_FAILURE() << "no look for state " << state;
  return 0;
}

vexo::testing::TempDir* ControlTest::dir_ = nullptr;
duWindowManager* ControlTest::skin_ = nullptr;

std::string ControlTest::folder() { return dir_->file("skin"); }

void ControlTest::SetUpTestSuite() {
  dir_ = new vexo::testing::TempDir;
  const std::string script = vexo::testing::source_dir() + "/ui/guibase/controls/tests/make_control_skin.py";
  // A failed assertion leaves this function at once, so skin_ stays null when the script fails.
  ASSERT_EQ(vexo::testing::run({vexo::testing::python(), script, folder()}).exit_code, 0);
  skin_ = LoadStyleW(vexo::utf8_to_u16(folder() + "/config.xml").value().c_str());
  ASSERT_NE(skin_, nullptr);
}

void ControlTest::TearDownTestSuite() {
  // The style is released before the directory its files were written to.
  ReleaseStyle(skin_);
  skin_ = nullptr;
  delete dir_;
  dir_ = nullptr;
}

void ControlTest::SetUp() {
  vexo::set_clock(&clock_);
  ASSERT_TRUE(vexo::testing::set_screen(1920, 1080));
  // Parks the pointer in the far corner of the screen, so that a new window at (0, 0) does not
  // start out hovered.
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 1919, 1079);
  settle();
}

void ControlTest::TearDown() {
  // A test's handler may already have destroyed the window, hence the IsWindow check.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  settle();
  // Reset only after the window is gone and the loop is idle, so events sent during destruction do
  // not reach the next test's log. Parameter formats a test added are dropped too.
  host() = Host{};
  vexo::set_clock(nullptr);
  if (probe_manifest_.empty()) return;
  const std::string manifest = out_.file("probes.txt");
  vexo::testing::write_file(manifest, probe_manifest_);
  const vexo::testing::RunResult result = vexo::testing::run(
      {vexo::testing::python(), vexo::testing::source_dir() + kCheckProbes, manifest});
  // The script must both exit with 0 and print exactly "ok"; its output is shown on failure.
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out, "ok\n");
}

HWND ControlTest::attach(const char16_t* template_name) {
  hwnd_ = CreateWindowExW(0, control_host_class(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd_, nullptr);
  EXPECT_EQ(WindowManager_Attach(skin_, hwnd_, template_name), 1) << utf8(template_name);
  ShowWindow(hwnd_, SW_SHOW);
  settle();
  // Throws away what attaching and showing logged, so a test sees only the events it causes.
  events();
  return hwnd_;
}

duPlugin* ControlTest::element(const char16_t* name) {
  duPlugin* plugin = GetPluginByName(hwnd_, name);
  EXPECT_NE(plugin, nullptr) << utf8(name);
  return plugin;
}

std::vector<std::string> ControlTest::events() {
  std::vector<std::string> out;
  // The swap hands over the entries and leaves the log empty, so each event is returned once.
  out.swap(host().log);
  return out;
}

void ControlTest::answer(int code, LRESULT result) { host().answers[code] = result; }

void ControlTest::on_event(Handler handler) { host().handlers.push_back(std::move(handler)); }

void ControlTest::move(int x, int y) {
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, x, y);
  settle();
}

void ControlTest::press(int x, int y) {
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftDown, x, y);
  settle();
}

void ControlTest::release(int x, int y) {
  vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftUp, x, y);
  settle();
}

void ControlTest::click(int x, int y) {
  vexo::testing::inject_click(x, y);
  settle();
}

POINT ControlTest::centre(duPlugin* plugin) {
  RECT rect{0, 0, 0, 0};
  Plugin_GetRect(plugin, &rect);
  // Halves are rounded down: edges 0 and 15 give 7.
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void ControlTest::click_on(duPlugin* plugin) {
  const POINT at = centre(plugin);
  move(at.x, at.y);
  click(at.x, at.y);
}

void ControlTest::key(UINT vk) {
  vexo::testing::inject_key(vk);
  settle();
}

void ControlTest::advance(uint64_t ms) { vexo::testing::advance_and_run(clock_, ms); }

void ControlTest::settle() { vexo::testing::run_until_idle(); }

void ControlTest::repaint() {
  InvalidateRect(hwnd_, nullptr, FALSE);
  settle();
}

uint32_t ControlTest::pixel(int x, int y) {
  // Fetches the whole window image for one pixel, so loops over many pixels should call picture()
  // once and read from that.
  const vexo::display::Picture all = picture();
  if (x < 0 || y < 0 || x >= all.width || y >= all.height) return 0xDEADBEEF;
  return all.at(x, y);
}

vexo::display::Picture ControlTest::picture() { return vexo::testing::window_image(hwnd_); }

std::string ControlTest::save_png(const std::string& name) {
  const char* out = std::getenv("VEXO_TEST_OUTPUT");
  const std::string path = (out != nullptr ? std::string(out) : out_.path()) + "/" + name;
  EXPECT_TRUE(vexo::testing::save_window_png(hwnd_, vexo::utf8_to_u16(path).value()));
  return path;
}

// All probes of a call are compared with one picture, and the same points go into the manifest.
// Several calls in a test add up and are checked together in TearDown.
void ControlTest::expect_probes(const std::string& png, const std::vector<Probe>& probes) {
  const vexo::display::Picture picture = vexo::testing::window_image(hwnd_);
  const std::string path = save_png(png);
  for (const Probe& p : probes) {
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < picture.width && p.y < picture.height;
    // A probe outside the picture gets a value whose alpha is not 0xFF, so it cannot match a
    // colour made by rgb().
    const uint32_t actual = inside ? picture.at(p.x, p.y) : 0xDEADBEEF;
    char line[160];
    std::snprintf(line, sizeof line, "%s at (%d, %d): 0x%08X, expected 0x%08X", p.what, p.x, p.y, actual, p.argb);
    EXPECT_EQ(actual, p.argb) << line << " in " << path;
    // One manifest line per probe, such as "calendar.png 100 1 FF1E1E50" with the full path in
    // front, for rgb(30, 30, 80).
    std::snprintf(line, sizeof line, "%s %d %d %08X\n", path.c_str(), p.x, p.y, p.argb);
    probe_manifest_ += line;
  }
}

}  // namespace control_test
