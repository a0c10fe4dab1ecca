// A full refresh of the strategy chart: RefreshChartView of 2,000 rows (fund line and one value
// line in each of seven panes, the rows read from the store's block files) and the paint of the
// seven panes at 1200 x 800, against a plain Cairo fill of the same area; reported with its
// ratio to the fill.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_ratios.h"
#include "bench/cairo_fill.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "ui/windowbase/minute/strategy_chart.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kRows = 2000;

struct Screen {
  Screen() {
    vexo::testing::set_screen(kWidth, kHeight + 40);
    vexoui_InitInstance();
    uwpMyRegister(u"@BenchStrategyChart", vexoStrategyChart::Create, kWidth, kHeight);
    HWND window = CreateWindowExW(0, u"@BenchStrategyChart", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
    chart = static_cast<vexoStrategyChart*>(vexoModuleWnd::FromHandle(window));
    char folder[] = "/tmp/vexo-bench-strategy-XXXXXX";
    const std::u16string wide = *vexo::utf8_to_u16(mkdtemp(folder));
    tagStrategyValueProp props[7] = {};
    for (int p = 0; p < 7; ++p) {
      std::snprintf(props[p].name, sizeof props[p].name, "L%d", p);
      props[p].visible = 1;
      props[p].decimals = 2;
      props[p].pane = p;
      props[p].style = p == 6 ? 2 : 0;
    }
    chart->SetFundLineShowProp(0, 0, 0xE6B936, 1);
    chart->SetStrategyValueProp(props, 7, -1, -1);
    chart->SetStrategyByIndex(wide.c_str(), 0);
    chart->SetStrategyManagerPath(wide.c_str(), 100000.0);
    for (int i = 0; i < kRows; ++i) {
      tagStrategyInfo row;
      std::memset(&row, 0, sizeof row);
      row.date = 20200101 + i;
      row.kind = 2;
      row.fund = 100000.0 + 500.0 * std::sin(i / 37.0);
      for (int v = 0; v < 7; ++v) row.values[v] = v * 10.0 + std::sin(i / (5.0 + v));
      chart->UpdateChart(row, nullptr, nullptr, nullptr, 0);
    }
    chart->SaveHisStrategyFile();
    chart->m_zoomLevel = 30;  // narrow bars: all 2,000 rows in the window
    chart->OnSize(kWidth, kHeight);
  }
  vexoStrategyChart* chart = nullptr;
};

Screen& screen() {
  static Screen* s = new Screen();
  return *s;
}

void BM_StrategyRefresh(benchmark::State& state) {
  Screen& s = screen();
  for (auto _ : state) {
    s.chart->RefreshChartView(0);
    for (int i = 0; i < s.chart->m_paneCount; ++i) UpdateWindow(s.chart->m_panes[i].GetSafeHwnd());
  }
  state.counters["bars"] = s.chart->m_panes[0]._numData;
  state.counters["panes"] = s.chart->m_paneCount;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrategyRefresh)->Unit(benchmark::kMillisecond);

void BM_CairoFill(benchmark::State& state) { vexo::bench::cairo_fill_loop(state, kWidth, kHeight, 0.01); }
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(argc, argv, {{"BM_CairoFill", "BM_StrategyRefresh"}});
}
