// The single-line edit on long texts, on the headless display: one caret step (Right, then Left
// back) and one typed character (inserted, then deleted) in texts of 300 and 30,000 characters
// (mixed ideographs, letters and digits) with the caret in the middle. Character positions are
// kept per text change, so a caret step measures nothing: its time should not grow with the
// text (the 30,000 / 300 ratio near 1); a typed character updates the positions after it, a
// cost linear in the characters that follow, without measuring any of them again.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/skin_folder.h"
#include "platform/user/user.h"
#include "ui/guibase/controls/du_edit.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

// One window template "w" holding the 300-pixel edit "e" in 宋体 at 12 pixels.
constexpr char kEditConfig[] =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<vexogui><theme><dsfont>"
    "<font name=\"f\" height=\"12\" fontface=\"宋体\"/></dsfont><dsstyle>"
    "<style name=\"bg\"><rect fill=\"true\" fillcolor=\"RGB(255,255,255)\"/></style></dsstyle></theme>"
    "<vexocontrol><vexowindow name=\"w\" style=\"bg\" width=\"400\" height=\"40\">"
    "<edit name=\"e\" left=\"10\" top=\"10\" width=\"300\" height=\"20\" font=\"f\" textcolor=\"RGB(0,0,0)\"/>"
    "</vexowindow></vexocontrol></vexogui>\n";

LPCWSTR host_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VexoBenchEditHost";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return u"VexoBenchEditHost";
}

std::u16string long_text(int64_t length) {
  const std::u16string pattern = u"行情ab12 买入CD34 ";
  std::u16string text;
  while (static_cast<int64_t>(text.size()) < length) text += pattern;
  text.resize(static_cast<size_t>(length));
  return text;
}

// An edit holding a text of `length` characters, focused, the caret in the middle.
struct EditFixture {
  explicit EditFixture(int64_t length) {
    skin = LoadStyleW(skin_files.config().c_str());
    hwnd = CreateWindowExW(0, host_class(), u"", WS_POPUP, 0, 0, 400, 40, nullptr, nullptr, nullptr, nullptr);
    WindowManager_Attach(skin, hwnd, u"w");
    ShowWindow(hwnd, SW_SHOW);
    edit = static_cast<duEdit*>(GetPluginByName(hwnd, u"e"));
    Plugin_SetFocus(edit, 1);
    edit->SetText(long_text(length).c_str());
    edit->SetSel(static_cast<int>(length / 2), static_cast<int>(length / 2));
    edit->OnKeyDown(VK_RIGHT, 1, 0);  // scrolls the caret into view
  }
  ~EditFixture() {
    DestroyWindow(hwnd);
    ReleaseStyle(skin);
  }
  vexo::bench::SkinFolder skin_files{kEditConfig};
  duWindowManager* skin = nullptr;
  HWND hwnd = nullptr;
  duEdit* edit = nullptr;
};

void BM_CaretStep(benchmark::State& state) {
  EditFixture fixture(state.range(0));
  for (auto _ : state) {
    fixture.edit->OnKeyDown(VK_RIGHT, 1, 0);
    fixture.edit->OnKeyDown(VK_LEFT, 1, 0);
  }
  state.SetLabel("two steps per iteration");
}
BENCHMARK(BM_CaretStep)->Arg(300)->Arg(30000)->Unit(benchmark::kMicrosecond);

void BM_TypeAndDelete(benchmark::State& state) {
  EditFixture fixture(state.range(0));
  for (auto _ : state) {
    fixture.edit->ReplaceSel(u"x", 1);
    SendMessageW(fixture.hwnd, WM_CHAR, 8, 0);
  }
  state.SetLabel("a character typed, then Backspace");
}
BENCHMARK(BM_TypeAndDelete)->Arg(300)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
