#include "ui/guibase/core/tests/scroll_test_util.h"

#include <cstdlib>

#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

namespace scroll_test {

namespace {

duPlugin* create_scroll_probe() { return new ScrollProbe; }
duPlugin* create_sized_view() { return new SizedView; }

}  // namespace

std::vector<std::string>& ScrollProbe::calls() {
  static std::vector<std::string> log;
  return log;
}

void ScrollProbe::OnVScroll(int code, int position) {
  calls().push_back("v " + std::to_string(code) + " " + std::to_string(position));
}

void ScrollProbe::OnHScroll(int code, int position) {
  calls().push_back("h " + std::to_string(code) + " " + std::to_string(position));
}

void SizedView::GetViewSize(int* width, int* height) {
  if (width == nullptr || height == nullptr) return;
  *width = cx;
  *height = cy;
}

void SizedView::OnViewMouseLDown(int x, int y) { presses.push_back(POINT{x, y}); }

void ScrollTest::SetUpTestSuite() {
  vexo::guibase::register_plugin_class({"scrollprobe", create_scroll_probe, nullptr, nullptr});
  vexo::guibase::register_plugin_class({"sizedview", create_sized_view, nullptr, nullptr});
  load_suite_skin("make_scroll_skin.py");
}

void ScrollTest::SetUp() {
  ElementTest::SetUp();
  ScrollProbe::calls().clear();
}

void ScrollTest::mouse(vexo::testing::Mouse event, int x, int y, int wheel) {
  vexo::testing::inject_mouse(event, x, y, wheel);
  vexo::testing::run_until_idle();
}

std::vector<std::string> ScrollTest::events_of(std::initializer_list<int> codes) {
  std::vector<std::string> out;
  for (const std::string& e : events()) {
    // "name code param1 param2"
    const size_t space = e.find(' ');
    const int code = space != std::string::npos ? std::atoi(e.c_str() + space + 1) : 0;
    for (int wanted : codes) {
      if (code == wanted) out.push_back(e);
    }
  }
  return out;
}

std::vector<LONG> as_vector(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

std::vector<LONG> ScrollTest::rect_of(HWND hwnd, const char16_t* name) {
  RECT r{};
  Plugin_GetRect(element(hwnd, name), &r);
  return as_vector(r);
}

}  // namespace scroll_test
