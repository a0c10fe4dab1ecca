// The paint of a grid list window of 10,000 rows at 1920 x 1080 (one page of rows, header, bars
// and border into the memory bitmap, then the copy to the window), against a plain Cairo fill of
// the same area; and one update as a quote feed makes it: one row's price changed with
// SetItemText, then the repaint that follows. Each is reported with its ratio to the fill.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/bench_ratios.h"
#include "bench/cairo_fill.h"
#include "platform/framework/wnd.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/user/paint.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/list_wnd.h"

namespace {

constexpr int kRows = 10000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Screen {
  Screen() {
    vexo::testing::set_screen(kWidth, kHeight + 40);
    vexoui_InitInstance();
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
    list.List_Create(WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &parent, 1);
    list.InitInstance(8, 1, kRows, 256);
    const char16_t* titles[8] = {u"代码", u"名称", u"最新", u"涨跌", u"涨幅", u"成交量", u"成交额", u"昨收"};
    for (int c = 0; c < 8; ++c) {
      list.SetColumn(0, c, titles[c], 0xE0E0E0, c < 2 ? 0 : 2, 220, 16, TRUE, nullptr, 0, c, nullptr, c == 2);
    }
    list.List_SetFont(u"微软雅黑", 19, FALSE);
    list.List_SetTitleFont(u"微软雅黑", 20, FALSE);
    list._heightTitle = list._heightData = 30;
    for (int r = 0; r < kRows; ++r) {
      list.InsertItem(r, 0);
      list.SetItemText(r, 0, 0xE0E0E0, vexo::format(u"%06d", 600000 + r).c_str());
      list.SetItemText(r, 1, 0xE0E0E0, u"平安银行");
      list.SetItemText(r, 2, 0x3333FF, u"12.34↑", 12.34);
      for (int c = 3; c < 8; ++c) list.SetItemText(r, c, 0x3333FF, u"1.23万");
    }
    list.MoveWindow(0, 0, kWidth, kHeight);
    paint();
  }
  void paint() {
    list.Invalidate(FALSE);
    UpdateWindow(list.m_hWnd);
  }
  CWnd parent;
  vexoListWnd list;
};

Screen& screen() {
  static Screen s;
  return s;
}

void BM_GridPagePaint(benchmark::State& state) {
  Screen& s = screen();
  for (auto _ : state) s.paint();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridPagePaint)->Unit(benchmark::kMillisecond);

void BM_GridPriceUpdate(benchmark::State& state) {
  Screen& s = screen();
  std::mt19937 rng(5);
  for (auto _ : state) {
    const int row = static_cast<int>(rng() % 30);
    const double price = 10.0 + static_cast<double>(rng() % 1000) / 100.0;
    s.list.SetItemText(row, 2, 0x3333FF, vexo::format(u"%.2f↑", price).c_str(), price);
    s.paint();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridPriceUpdate)->Unit(benchmark::kMillisecond);

void BM_CairoFill(benchmark::State& state) { vexo::bench::cairo_fill_loop(state, kWidth, kHeight, 0.01); }
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(argc, argv, {{"BM_CairoFill", "BM_GridPagePaint"}, {"BM_CairoFill", "BM_GridPriceUpdate"}});
}
