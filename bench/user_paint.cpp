// The window manager's painting path on a 1920 x 1080 top-level window that fills the headless
// screen:
// - InvalidatePaintCompose: InvalidateRect of the whole window, then its thread's loop runs the
//   WM_PAINT (BeginPaint, FillRect of the client area, EndPaint), which copies the surface to the
//   display and composes the screen; items_per_second counts frames.
// - InvalidatePaintComposeEmpty: the same with a WM_PAINT that draws nothing, so only the
//   window manager's part (update region, DC, present, composition) is measured.
// - MemcpyFrame: a memcpy of the window's 8 MB of pixels, the floor both are compared with.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/user/user.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
bool g_fill = true;
COLORREF g_colour = 0;

LRESULT CALLBACK paint_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) return 1;
  if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (g_fill) {
    HBRUSH brush = CreateSolidBrush(g_colour);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
  }
  EndPaint(h, &ps);
  return 0;
}

HWND full_screen_window() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = paint_proc;
    wc.lpszClassName = u"VexoBenchPaint";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  vexo::testing::set_screen(kWidth, kHeight, 0);
  HWND w = CreateWindowExW(0, u"VexoBenchPaint", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                           nullptr, nullptr, nullptr);
  vexo::testing::run_until_idle();
  return w;
}

void run_frames(benchmark::State& state, bool fill) {
  g_fill = fill;
  HWND w = full_screen_window();
  for (auto _ : state) {
    g_colour = (g_colour + 0x010203) & 0xFFFFFF;
    InvalidateRect(w, nullptr, FALSE);
    vexo::testing::run_until_idle();
  }
  if (vexo::testing::window_image(w).pixels.empty()) state.SkipWithError("nothing was shown");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
  DestroyWindow(w);
}

void InvalidatePaintCompose(benchmark::State& state) { run_frames(state, true); }
void InvalidatePaintComposeEmpty(benchmark::State& state) { run_frames(state, false); }

void MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> from(size_t{kWidth} * kHeight * 4, 7), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}

BENCHMARK(InvalidatePaintCompose)->Unit(benchmark::kMillisecond);
BENCHMARK(InvalidatePaintComposeEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
