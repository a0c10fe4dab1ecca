// Saving the history chart's drawings: writePanitConfig of 100 drawings of one period (each key
// through the profile functions, as the chart writes them) against Python writing the same file
// once (interpreter start included); reported with its ratio to the Python run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_ratios.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "testing/support.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

constexpr int kDrawings = 100;
constexpr int kDays = 200;

vexoModuleWnd* make_chart(LPCWSTR) { return new vexoHistoryChart(); }

struct Setup {
  Setup() {
    vexo::testing::set_screen(1200, 840);
    vexoui_InitInstance();
    _dataQuote = &quote;
    const std::u16string home = *vexo::utf8_to_u16(folder.path() + "/");
    std::memcpy(__main_home__, home.data(), home.size() * sizeof(char16_t));
    std::memcpy(__user_name__, u"trader", sizeof u"trader");
    uwpMyRegister(u"@HistoryChart", make_chart, 1200, 800);
    HWND window = CreateWindowExW(0, u"@HistoryChart", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr,
                                  nullptr, nullptr);
    chart = static_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(window));
    chart->InitChartType(eChartTypeTerminal);
    chart->InitHistoryChart(2, 1, 0, 0);
    chart->m_stock->key = vexo::make_stock_key(0, 0, 2);
    vexo::set_text_field(chart->m_stock->code, "600000");
    chart->m_stock->set_wide_code(u"600000");
    for (int n = 0; n < kDays; ++n) {
      tagHistoryData& b = chart->m_daySrc[n];
      std::memset(&b, 0, sizeof b);
      b.date = static_cast<uint32_t>(20240101 + n);
      b.open = b.high = b.low = b.close = 1000 + n;
      b.volume = 100;
    }
    chart->m_daySrcCount = kDays;
    chart->OnSize(1200, 800);
    chart->ResetData(1, 0);
    for (int i = 0; i < kDrawings; ++i) {
      tagDrawGDI d;
      d.dwType = 2;
      d.period = 100;
      d.penColor = 0x00FFFF;
      d.lineWidth = 1;
      d.xStart = i;
      d.yStart = 10.5 + i;
      d.xEnd = i + 20;
      d.yEnd = 11.25 + i;
      d.xThrid = i + 1;
      d.yThrid = 12;
      chart->m_panes[0].m_drawings->AddCopy(d);
    }
  }
  vexo::testing::TempDir folder;
  vexoQuoteData quote;
  vexoHistoryChart* chart = nullptr;
};

Setup& setup() {
  static Setup* s = new Setup();
  return *s;
}

void BM_HistorySaveDrawings(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) s.chart->writePanitConfig();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistorySaveDrawings)->Unit(benchmark::kMillisecond);

// The same 100 sections written by Python's configparser, once per run of the interpreter.
constexpr char kPythonWriter[] = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c['Count'] = {'count_100': '100'}
for i in range(100):
    c['graph_100_%d' % (i + 1)] = {
        'penColor': '65535', 'dwType': '2', 'period': '100', 'lineType': '0', 'lineWidth': '1',
        'startDate': str(20240101 + i), 'startTradeTime': '-1', 'startPrice': str(10500 + 1000 * i),
        'endDate': str(20240121 + i), 'endTradeTime': '-1', 'endPrice': str(11250 + 1000 * i),
        'extDate': str(20240102 + i), 'extTradeTime': '-1', 'extPrice': '12000', 'text': ''}
with open(sys.argv[1], 'w', encoding='gbk') as f:
    c.write(f, space_around_delimiters=False)
)";

void BM_PythonWritesDrawingsOnce(benchmark::State& state) {
  Setup& s = setup();
  const std::string path = s.folder.path() + "/python.conf";
  for (auto _ : state) vexo::testing::run_python(kPythonWriter, {path});
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PythonWritesDrawingsOnce)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(argc, argv, {{"BM_HistorySaveDrawings", "BM_PythonWritesDrawingsOnce"}});
}
