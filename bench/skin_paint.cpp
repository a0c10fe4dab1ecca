// The skin engine's element model at work, on the headless display:
// - loading a generated skin of N = 100 and 1,000 elements and attaching a window to it (then
//   destroying the window and releasing the skin), with the cost per element;
// - the full paint of a 1600 x 900 window of 300 elements (rectangles, a quarter of them half
//   transparent, over a background) against one Cairo fill of a surface of the same size (the
//   ratio of the two times is the figure reported);
// - the repaint of one 120 x 20 element in a 1920 x 1080 window of 300 elements, and beside it
//   what showing a 120 x 20 rectangle on that window costs alone (GetDC, BitBlt, ReleaseDC: the
//   display presents the window), so the engine's own share is the difference.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/skin_folder.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

// The description of one window template "w" of width x height with `count` elements in rows
// of cells, and a 120 x 20 element "target".
std::string generated_config(int count, int width, int height) {
  const int columns = 20;
  const int cell_width = width / columns;
  const int cell_height = height / ((count + columns - 1) / columns + 1);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<vexogui><theme><dsstyle>"
      "<style name=\"bg\"><rect fill=\"true\" fillcolor=\"RGB(230,230,230)\"/></style>"
      "<style name=\"cell\"><rect fill=\"true\" fillcolor=\"RGB(40,90,200)\" border=\"true\" "
      "bordercolor=\"RGB(10,10,10)\" borderwidth=\"1\"/></style>"
      "</dsstyle></theme><vexocontrol>";
  xml += "<vexowindow name=\"w\" style=\"bg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\">";
  for (int i = 0; i < count; ++i) {
    xml += "<layout name=\"e" + std::to_string(i) + "\" style=\"cell\" left=\"" +
           std::to_string((i % columns) * cell_width + 2) + "\" top=\"" + std::to_string((i / columns) * cell_height + 2) +
           "\" width=\"" + std::to_string(cell_width - 4) + "\" height=\"" + std::to_string(cell_height - 4) + "\"" +
           (i % 4 == 0 ? " alpha=\"128\"" : "") + "/>";
  }
  xml += "<layout name=\"target\" style=\"cell\" zorder=\"9\" left=\"400\" top=\"300\" width=\"120\" height=\"20\"/>";
  xml += "</vexowindow></vexocontrol></vexogui>\n";
  return xml;
}

// A skin folder of the generated description.
class GeneratedSkin : public vexo::bench::SkinFolder {
 public:
  GeneratedSkin(int count, int width, int height) : SkinFolder(generated_config(count, width, height)) {}
};

LPCWSTR host_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VexoBenchHost";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return u"VexoBenchHost";
}

HWND make_host() {
  return CreateWindowExW(0, host_class(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void BM_LoadAndAttach(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  GeneratedSkin skin(count, 1600, 900);
  for (auto _ : state) {
    duWindowManager* manager = LoadStyleW(skin.config().c_str());
    HWND hwnd = make_host();
    if (WindowManager_Attach(manager, hwnd, u"w") != 1) state.SkipWithError("attach failed");
    DestroyWindow(hwnd);
    ReleaseStyle(manager);
  }
  state.counters["per_element"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadAndAttach)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// An attached window of the generated skin, shown.
struct Attached {
  Attached(int count, int width, int height) : skin(count, width, height) {
    manager = LoadStyleW(skin.config().c_str());
    hwnd = make_host();
    WindowManager_Attach(manager, hwnd, u"w");
    ShowWindow(hwnd, SW_SHOWNA);
  }
  ~Attached() {
    DestroyWindow(hwnd);
    ReleaseStyle(manager);
  }
  GeneratedSkin skin;
  duWindowManager* manager = nullptr;
  HWND hwnd = nullptr;
};

void BM_FullPaint1600x900With300Elements(benchmark::State& state) {
  Attached window(300, 1600, 900);
  duCtrlManager* manager = GetCtrlManager(window.hwnd);
  HDC dc = GetDC(window.hwnd);
  for (auto _ : state) manager->FullPaint(dc);
  ReleaseDC(window.hwnd, dc);
}
BENCHMARK(BM_FullPaint1600x900With300Elements)->Unit(benchmark::kMillisecond);

void BM_CairoFill1600x900(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1600, 900);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgba(cr, 0.9, 0.9, 0.9, 1.0);
    cairo_rectangle(cr, 0, 0, 1600, 900);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFill1600x900)->Unit(benchmark::kMillisecond);

void BM_RedrawElement120x20In1920x1080(benchmark::State& state) {
  Attached window(300, 1920, 1080);
  duPlugin* target = GetPluginByName(window.hwnd, u"target");
  for (auto _ : state) benchmark::DoNotOptimize(Plugin_Redraw(target, 0));
}
BENCHMARK(BM_RedrawElement120x20In1920x1080)->Unit(benchmark::kMicrosecond);

void BM_Present120x20In1920x1080(benchmark::State& state) {
  Attached window(300, 1920, 1080);
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 120, 20);
  HGDIOBJ old = SelectObject(memory, bitmap);
  for (auto _ : state) {
    HDC dc = GetDC(window.hwnd);
    BitBlt(dc, 400, 300, 120, 20, memory, 0, 0, SRCCOPY);
    ReleaseDC(window.hwnd, dc);
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
BENCHMARK(BM_Present120x20In1920x1080)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
