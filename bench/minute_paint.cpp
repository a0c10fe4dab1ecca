// The minute chart at 800 x 600: a full repaint (RefreshChartView(1), which rebuilds the show
// buffers, lines, scales and labels, and paints both panes) of one SH day and of ten days with
// five overlays, and one live tick (its merge into today's bars and RefreshChartView(0)); each
// against a plain Cairo fill of the chart's area and reported with its ratio to it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_ratios.h"
#include "bench/cairo_fill.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/testing/testing.h"
#include "platform/user/user.h"
#include "shared/record_io.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

// Builds minute charts in real windows from generated bars and times their repaint and live-tick
// paths. Process-wide setup (screen, quote data, window class) happens once, with the first chart;
// each benchmark then creates its own chart, puts the stock, overlays and day buffers straight
// into its members, resets it and drains pending work before the timed loop begins. Dates are
// plain integers stepped by one, which works because they all stay within one month.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int32_t kToday = 20240112;

// The record is cleared first, so fields not set here are zero. The code doubles as the name.
tagStockBaseIndex instrument(const char* code, uint16_t position) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(0, 0, 2);
  vexo::set_text_field(r.code, code);
  vexo::set_text_field(r.name, code);
  r.list_index = position;
  return r;
}

// Maps a bar index to its time of day in tenths of a second, skipping the breaks: 0 to 10 are 9:15
// to 9:25, 11 to 131 are 9:30 to 11:30, and 132 to 252 are 13:00 to 15:00. That makes 11 + 121 +
// 121 = 253 bars; slot 131 gives 690 minutes, or 414,000.
int32_t slot_tenths(int s) {
  const int minutes = s < 11 ? 9 * 60 + 15 + s : s < 132 ? 9 * 60 + 30 + (s - 11) : 13 * 60 + (s - 132);
  return minutes * 600;
}

// A day buffer of 253 generated bars.
tagMinuteDataBase* make_day(vexoMinuteChart& chart, const std::string& key, int32_t date, int seed) {
  // A reference into the chart's map, so the assignment below stores the buffer there and the
  // chart holds it.
  tagMinuteDataBase*& day = chart.m_mapDayData[key][date];
  // Room for 1,440 bars, one per minute of a day, of which 253 are filled; pool blocks come
  // zeroed, so the rest read as empty.
  day = reinterpret_cast<tagMinuteDataBase*>(vexo_memory_malloc(1440 * sizeof(tagMinuteDataBase), nullptr));
  for (int s = 0; s < 253; ++s) {
    tagMinuteDataBase& b = day[s];
    b.day_kind = 2;
    b.time = slot_tenths(s);
    // Prices stay between 980 and 1,020 around the reference of 1,000, and the seed shifts the
    // pattern between stocks and days. The average below is stored at ten times the price scale.
    b.close = b.open = b.high = b.low = 1000 + (s * 7 + seed) % 41 - 20;
    b.average = (1000 + s / 20) * 10;
    b.volume = 100 + (s * 13 + seed) % 300;
    b.amount = b.volume * b.close;
    b.total_volume = 100 * (s + 1);
    b.trade_date = date;
    b.ref_price = 1000;
  }
  return day;
}

struct Chart {
  explicit Chart(int days, int overlays) {
    // Runs once per process, before the first window is created, because the class name used there
    // is registered here. The quote object is static, since _dataQuote keeps pointing to it for
    // later charts. Its list has six codes: the chart's own stock and up to five overlays.
    static const bool set_up = [] {
      vexo::testing::set_screen(1920, 1080);
      vexoui_InitInstance();
      static vexoQuoteData quote;
      std::vector<tagStockBaseIndex> list;
      for (int k = 0; k < 6; ++k) list.push_back(instrument(std::to_string(600000 + k).c_str(), static_cast<uint16_t>(k)));
      quote.SetStockCodeList(0, list.data(), static_cast<int32_t>(list.size()), 8);
      quote.SetLastTradeDate(0, kToday);
      std::vector<int32_t> dates;
      for (int32_t d = 20240101; d <= kToday; ++d) dates.push_back(d);
      quote.AddTradeDate(0, static_cast<int32_t>(dates.size()), dates.data());
      _dataQuote = &quote;
      uwpMyRegister(u"@MinuteChart", [](LPCWSTR) -> vexoModuleWnd* { return new vexoMinuteChart; }, kWidth, kHeight);
      return true;
    }();
    (void)set_up;
    window = CreateWindowExW(0, u"@MinuteChart", u"minute", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, nullptr, nullptr);
    chart = static_cast<vexoMinuteChart*>(vexoModuleWnd::FromHandle(window));
    *chart->m_pStock = instrument("600000", 0);
    chart->m_nDays = days;
    // Ten days back from 20240112 start at 20240103, inside the trade dates registered above.
    chart->m_nFirstDate = kToday - days + 1;
    // Starts at 1 because stock 0 is the chart's own; the data loop below starts at 0 to cover
    // both.
    for (int k = 1; k <= overlays; ++k) {
      tagOverlayEntry entry{};
      entry.stock = instrument(std::to_string(600000 + k).c_str(), static_cast<uint16_t>(k));
      std::strcpy(entry.key, vexoMinuteChart::KeyOf(entry.stock).c_str());
      chart->m_vecOverlay.push_back(entry);
    }
    for (int k = 0; k <= overlays; ++k) {
      const std::string key = "0_" + std::to_string(600000 + k);
      for (int d = 0; d < days; ++d) make_day(*chart, key, kToday - d, k * 5 + d);
      chart->m_mapTodayReady[key] = 1;
    }
    // Called after stock, days, overlays and bars are in place. The idle run then works off what
    // creation and reset have queued, so it does not fall into the first timed iteration.
    chart->OnEnvReset();
    vexo::testing::run_until_idle();
  }
  ~Chart() { DestroyWindow(window); }

  HWND window = nullptr;
  // Obtained from the window handle and not deleted here.
  vexoMinuteChart* chart = nullptr;
};

void BM_MinuteRepaintOneDay(benchmark::State& state) {
  Chart c(1, 0);
  for (auto _ : state) benchmark::DoNotOptimize(c.chart->RefreshChartView(1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinuteRepaintOneDay)->Unit(benchmark::kMillisecond);

void BM_MinuteRepaintTenDaysFiveOverlays(benchmark::State& state) {
  Chart c(10, 5);
  for (auto _ : state) benchmark::DoNotOptimize(c.chart->RefreshChartView(1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinuteRepaintTenDaysFiveOverlays)->Unit(benchmark::kMillisecond);

void BM_MinuteLiveTick(benchmark::State& state) {
  Chart c(1, 0);
  tagMARKETDATABase tick;
  std::memset(&tick, 0, sizeof tick);
  tick.day_kind = 2;
  tick.pre_close = 1000;
  tick.trade_date = kToday;
  int k = 0;
  for (auto _ : state) {
    // Ticks move second by second through 14:59:00 to 14:59:59 and then start that minute again,
    // so they stay within the last minute before the close.
    tick.time = (14 * 3600 + 59 * 60) * 10 + (k % 60) * 10;
    tick.last = tick.high = tick.low = tick.open = 1000 + k % 17;
    // The generated day ends with a total volume of 25,300, so the first tick brings 25,301 and
    // each later one adds 1, which keeps the cumulative volume rising even when the seconds wrap.
    tick.volume = 25300 + ++k;
    tick.amount = tick.volume * 1000;
    c.chart->MergeLiveTick(*c.chart->m_pStock, tick);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinuteLiveTick)->Unit(benchmark::kMillisecond);

void BM_CairoFill(benchmark::State& state) { vexo::bench::cairo_fill_loop(state, kWidth, kHeight, 0.07); }
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);

}  // namespace

// The pairs are plain strings, so a renamed benchmark has to be renamed here by hand; the compiler
// will not notice.
int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(argc, argv,
                                      {{"BM_CairoFill", "BM_MinuteRepaintOneDay"},
                                       {"BM_CairoFill", "BM_MinuteRepaintTenDaysFiveOverlays"},
                                       {"BM_CairoFill", "BM_MinuteLiveTick"}});
}
