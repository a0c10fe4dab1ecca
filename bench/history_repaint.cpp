// A full repaint of the history chart: ResetData(1, 1) (shown series, MA, VOL and RSI over ten
// years of daily bars, window, ranges and labels) and the paint of its three panes at 1200 x 800
// with all the bars on the screen (above zoom level 22 DrawAllChart invalidates the panes, so
// each iteration lets them paint), against a plain Cairo fill of the same area; reported with
// its ratio to the fill.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/bench_ratios.h"
#include "bench/cairo_fill.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/testing/testing.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "shared/civil_date.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

vexoModuleWnd* make_chart(LPCWSTR) { return new vexoHistoryChart(); }

struct Screen {
  Screen() {
    vexo::testing::set_screen(kWidth, kHeight + 40);
    vexoui_InitInstance();
    _dataQuote = &quote;
    uwpMyRegister(u"@HistoryChart", make_chart, kWidth, kHeight);
    HWND window = CreateWindowExW(0, u"@HistoryChart", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    chart = static_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(window));
    chart->InitChartType(eChartTypeTerminal);
    chart->InitHistoryChart(2, 1, 0, 0);
    chart->m_stock->key = vexo::make_stock_key(0, 0, 2);
    vexo::set_text_field(chart->m_stock->code, "600000");
    // Weekdays of 2015 to 2024.
    int32_t n = 0;
    for (int64_t day = vexo::days_from_civil(2015, 1, 1); day <= vexo::days_from_civil(2024, 12, 31); ++day) {
      const int weekday = static_cast<int>(((day % 7) + 7 + 4) % 7);
      if (weekday == 0 || weekday == 6) continue;
      const int32_t mid = 1000 + n / 4 + static_cast<int32_t>(150 * std::sin(n / 23.0));
      tagHistoryData& b = chart->m_daySrc[n];
      std::memset(&b, 0, sizeof b);
      b.date = static_cast<uint32_t>(vexo::civil_from_days(day));
      b.open = mid - 3;
      b.high = mid + 12 + n % 7;
      b.low = mid - 11 - n % 5;
      b.close = mid + 4 - (n % 4) * 3;
      b.volume = 1000 + (n * 37) % 900;
      ++n;
    }
    chart->m_daySrcCount = n;
    chart->m_zoomLevel = 27;  // all ten years on the screen
    chart->m_firstShown = 0;
    chart->OnSize(kWidth, kHeight);
  }
  vexoQuoteData quote;
  vexoHistoryChart* chart = nullptr;
};

Screen& screen() {
  static Screen* s = new Screen();
  return *s;
}

void BM_HistoryFullRepaint(benchmark::State& state) {
  Screen& s = screen();
  for (auto _ : state) {
    s.chart->ResetData(1, 1);
    for (int i = 0; i < s.chart->m_paneCount; ++i) UpdateWindow(s.chart->m_panes[i].GetSafeHwnd());
  }
  state.counters["bars"] = s.chart->m_visibleCount;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistoryFullRepaint)->Unit(benchmark::kMillisecond);

void BM_CairoFill(benchmark::State& state) { vexo::bench::cairo_fill_loop(state, kWidth, kHeight, 0.01); }
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(argc, argv, {{"BM_CairoFill", "BM_HistoryFullRepaint"}});
}
