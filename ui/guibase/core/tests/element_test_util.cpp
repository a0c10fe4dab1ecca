#include "ui/guibase/core/tests/element_test_util.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "shared/messages.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

namespace element_test {

namespace {

using guibase_test::utf8;

struct HostRecord {
  std::vector<std::string> events;
  std::vector<std::pair<UINT, WPARAM>> messages;
  std::map<HWND, Behaviour> behaviours;
};

HostRecord& record() {
  static HostRecord r;
  return r;
}

LRESULT element_host_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SKIN_EVENT) {
    auto* plugin = reinterpret_cast<duPlugin*>(w);
    const auto* info = reinterpret_cast<const duNotifyInfo*>(l);
    std::ostringstream line;
    line << utf8(plugin->GetName()) << " " << info->code << " " << info->param1 << " " << info->param2;
    record().events.push_back(line.str());
  } else {
    record().messages.emplace_back(msg, w);
  }
  auto it = record().behaviours.find(hwnd);
  if (it != record().behaviours.end()) {
    Behaviour behaviour = it->second;  // a copy: the behaviour may replace itself
    if (std::optional<LRESULT> answer = behaviour(hwnd, msg, w, l)) return *answer;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

LPCWSTR element_host_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = element_host_proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"VexoSkinHost";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return u"VexoSkinHost";
}

duPlugin* create_probe() { return new Probe; }

}  // namespace

Probe::Probe() { ++alive(); }
Probe::~Probe() { --alive(); }
void Probe::Destroy() { delete this; }
LPCWSTR Probe::GetType() { return u"Probe"; }

std::vector<std::string>& Probe::log() {
  static std::vector<std::string> calls;
  return calls;
}

int& Probe::alive() {
  static int count = 0;
  return count;
}

void Probe::Record(const std::string& call) { log().push_back(utf8(GetName()) + ":" + call); }

void Probe::OnMouseWheel(int keys, int delta, int x, int y) {
  Record("wheel " + std::to_string(keys) + " " + std::to_string(delta) + " " + std::to_string(x) + " " +
         std::to_string(y));
}

void Probe::OnKeyDown(UINT key, UINT repeat, UINT) { Record("key " + std::to_string(key) + " " + std::to_string(repeat)); }

void Probe::OnTimer(UINT id) { Record("timer " + std::to_string(id)); }

void Probe::OnCaptureChanged(duPlugin* plugin) {
  Record(std::string("capture-changed ") + (plugin != nullptr ? utf8(plugin->GetName()) : "null"));
}

void Probe::OnChildDelete(duPlugin* child) { Record("child-delete " + utf8(child->GetName())); }

void Probe::OnCreate() {
  AddProperty(u"flag", DU_PROPERTY_BOOL, &flag);
  AddProperty(u"count", DU_PROPERTY_LONG, &count);
  AddProperty(u"ratio", DU_PROPERTY_FLOAT, &ratio);
  AddProperty(u"exact", DU_PROPERTY_DOUBLE, &exact);
  AddProperty(u"color", DU_PROPERTY_COLOR, &color);
  AddProperty(u"label", DU_PROPERTY_STRING, label);
  AddProperty(u"image", DU_PROPERTY_IMAGE, image);
  refused_result = AddProperty(u"refused", 7, &refused);
}

void Probe::OnInit() { Record("init"); }

HWND make_host(DWORD style, DWORD ex_style) {
  return CreateWindowExW(ex_style, element_host_class(), u"", style, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void register_probe() { vexo::guibase::register_plugin_class({"probe", create_probe, nullptr, nullptr}); }

vexo::testing::TempDir* ElementTest::dir_ = nullptr;
duWindowManager* ElementTest::skin_ = nullptr;

std::string ElementTest::folder() { return dir_->file("skin"); }

void ElementTest::SetUpTestSuite() { load_suite_skin("make_element_skin.py"); }

void ElementTest::load_suite_skin(const char* script_name) {
  register_probe();
  dir_ = new vexo::testing::TempDir;
  const std::string script = vexo::testing::source_dir() + "/ui/guibase/core/tests/" + script_name;
  ASSERT_EQ(vexo::testing::run({vexo::testing::python(), script, folder()}).exit_code, 0);
  skin_ = LoadStyleW(vexo::utf8_to_u16(folder() + "/config.xml").value().c_str());
  ASSERT_NE(skin_, nullptr);
}

void ElementTest::TearDownTestSuite() {
  ReleaseStyle(skin_);
  skin_ = nullptr;
  delete dir_;
  dir_ = nullptr;
}

void ElementTest::SetUp() {
  vexo::set_clock(&clock_);
  ASSERT_TRUE(vexo::testing::set_screen(1920, 1080));
  vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 1919, 1079);
  settle();
  Probe::log().clear();
}

void ElementTest::TearDown() {
  std::vector<HWND> left;
  EnumWindows(
      [](HWND h, LPARAM l) {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&left));
  for (HWND h : left) DestroyWindow(h);
  settle();
  record().behaviours.clear();
  Probe::log().clear();
  vexo::set_clock(nullptr);
}

void ElementTest::settle() {
  vexo::testing::run_until_idle();
  record().events.clear();
  record().messages.clear();
}

HWND ElementTest::attach(const char16_t* template_name, DWORD ex_style) {
  HWND hwnd = make_host(WS_POPUP, ex_style);
  EXPECT_NE(hwnd, nullptr);
  EXPECT_EQ(WindowManager_Attach(skin_, hwnd, template_name), 1) << utf8(template_name);
  ShowWindow(hwnd, SW_SHOW);
  settle();
  return hwnd;
}

duPlugin* ElementTest::element(HWND hwnd, const char16_t* name) {
  duPlugin* plugin = GetPluginByName(hwnd, name);
  EXPECT_NE(plugin, nullptr) << utf8(name);
  return plugin;
}

std::vector<std::string> ElementTest::events() {
  std::vector<std::string> out;
  out.swap(record().events);
  return out;
}

std::vector<std::string> ElementTest::messages(const std::vector<UINT>& keep) {
  std::vector<std::string> out;
  for (const auto& [msg, w] : record().messages) {
    if (std::find(keep.begin(), keep.end(), msg) == keep.end()) continue;
    std::ostringstream line;
    line << "0x" << std::hex << msg << " " << std::dec << w;
    out.push_back(line.str());
  }
  record().messages.clear();
  return out;
}

void ElementTest::set_behaviour(HWND hwnd, Behaviour behaviour) { record().behaviours[hwnd] = std::move(behaviour); }

std::string ElementTest::save_png(HWND hwnd, const std::string& name) {
  const char* out = std::getenv("VEXO_TEST_OUTPUT");
  const std::string path = (out != nullptr ? std::string(out) : out_.path()) + "/" + name;
  EXPECT_TRUE(vexo::testing::save_window_png(hwnd, vexo::utf8_to_u16(path).value()));
  return path;
}

uint32_t pixel(HWND hwnd, int x, int y) {
  const vexo::display::Picture picture = vexo::testing::window_image(hwnd);
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 0xDEADBEEF;
  return picture.at(x, y);
}

}  // namespace element_test
