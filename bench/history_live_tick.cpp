// One live tick in the history chart: the snapshot stored in the quote store's ring, its notice
// to the chart (WM_VEXO_SOCKET_ANSWER 0x20003 with the ring slot), the merge into today's minute
// bars, the rebuild of the shown series and indicators and the repaint of the three panes of a
// 1-minute chart of 240 bars at 1200 x 800; against a plain Cairo fill of the same area and
// reported with its ratio to the fill.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_ratios.h"
#include "bench/cairo_fill.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_request_records.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/testing/testing.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "shared/civil_date.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int32_t kToday = 20241227;
constexpr int kBars = 240;

vexoModuleWnd* make_chart(LPCWSTR) { return new vexoHistoryChart(); }

int no_request(HWND, uint32_t, const void*, uint32_t, int32_t) { return 1; }

// The minute of bar k of an SH day: 09:30 to 11:29, then 13:00 to 14:59.
int minute_of(int k) { return k < 120 ? 9 * 60 + 30 + k : 13 * 60 + (k - 120); }

struct Screen {
  Screen() {
    vexo::testing::set_screen(kWidth, kHeight + 40);
    vexoui_InitInstance();
    _dataQuote = &quote;
    std::memset(&record, 0, sizeof record);
    record.key = vexo::make_stock_key(0, 0, 2);
    vexo::set_text_field(record.code, "600000");
    record.set_wide_code(u"600000");
    record.pre_close = 1000;
    record.multiplier = 1;
    quote.SetStockCodeList(0, &record, 1, 16);
    quote.SetMarketSnapShot(0, nullptr, 0, 16);
    std::vector<int32_t> days;
    for (int64_t day = vexo::days_from_civil(2024, 1, 1); day <= vexo::days_from_civil(2024, 12, 31); ++day) {
      const int weekday = static_cast<int>(((day % 7) + 7 + 4) % 7);
      if (weekday != 0 && weekday != 6) days.push_back(static_cast<int32_t>(vexo::civil_from_days(day)));
    }
    quote.AddTradeDate(0, static_cast<int32_t>(days.size()), days.data());
    quote.SetLastTradeDate(0, kToday);

    uwpMyRegister(u"@HistoryChart", make_chart, kWidth, kHeight);
    HWND window = CreateWindowExW(0, u"@HistoryChart", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    chart = static_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(window));
    chart->m_requestSender = no_request;
    chart->InitChartType(eChartTypeTerminal);
    chart->InitHistoryChart(2, 1, 0, 0);
    *chart->m_stock = record;
    chart->m_secType = 0;
    chart->m_minuteMode = 1;
    chart->m_periodIndex = 6;
    chart->m_minuteMultiple = 1;
    chart->m_minFirstDate = kToday;  // today only: no older day is asked for
    chart->m_zoomLevel = 20;
    chart->OnSize(kWidth, kHeight);
    chart->ResetSelfData();
    // Today's answer without bars sets today's count to 0; the ticks then make the bars.
    vexo::note_requester(window);
    tagAnsMinuteData head{};
    vexo::set_text_field(head.code, "600000");
    head.date = kToday;
    vexo::deliver_answer(nullptr, cmd_period_minutedata, reinterpret_cast<const char*>(&head), sizeof head, window);
    vexo::testing::run_until_idle();
    // Today is the only day: the history is complete, so every tick rebuilds and repaints.
    chart->m_minDateLimit = kToday;
    for (int k = 0; k < kBars; ++k) notify(minute_of(k) * 60 + 30, 1000 + (k * 7) % 40);
  }

  // A snapshot at `seconds` past midnight with the last price `last`, its notice sent to the
  // chart as the tick pump sends it.
  void notify(int seconds, int32_t last) {
    volume += 100;
    tagMARKETDATABase s{};
    s.day_kind = 2;
    s.time = seconds * 10;
    s.trade_date = kToday;
    s.pre_close = 1000;
    s.open = 1000;
    s.high = 1040;
    s.low = 990;
    s.last = last;
    s.volume = volume;
    s.amount = volume * last;
    const uint32_t slot = quote.cacheMktSnapshot(tagItemIndex::make(0, false, 0, false, 0, 0), s);
    SendMessageW(chart->m_hWnd, WM_VEXO_SOCKET_ANSWER, cmd_publishmarket, slot);
  }

  vexoQuoteData quote;
  tagStockBaseIndex record;
  vexoHistoryChart* chart = nullptr;
  int64_t volume = 0;
};

Screen& screen() {
  static Screen* s = new Screen();
  return *s;
}

void BM_HistoryLiveTick(benchmark::State& state) {
  Screen& s = screen();
  int n = 0;
  for (auto _ : state) {
    // Within the last minute, so the bar count stays at 240.
    s.notify(minute_of(kBars - 1) * 60 + 31 + n % 28, 1000 + n % 40);
    for (int i = 0; i < s.chart->m_paneCount; ++i) UpdateWindow(s.chart->m_panes[i].GetSafeHwnd());
    ++n;
  }
  state.counters["bars"] = s.chart->m_showCount;
  state.counters["drawn"] = s.chart->m_visibleCount;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistoryLiveTick)->Unit(benchmark::kMillisecond);

void BM_CairoFill(benchmark::State& state) { vexo::bench::cairo_fill_loop(state, kWidth, kHeight, 0.01); }
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(argc, argv, {{"BM_CairoFill", "BM_HistoryLiveTick"}});
}
