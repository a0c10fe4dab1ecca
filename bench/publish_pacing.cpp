// Pacing of the standard symbol on the real clock: with a delay D the publish thread delivers the
// standard symbol's history records one per D ms. The benchmark queues N records of the symbol
// (and one of another code after each) and times the steps between two deliveries of the symbol.
// Counters: step_ms (mean step), late_ms (mean lateness over D), late_max_ms (the latest step),
// early (steps shorter than D by more than the clock's 1 ms grain, which pacing must never give).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_processor.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

using Clock = std::chrono::steady_clock;

class PacedProcessor : public vexoDataProcessor {
 public:
  void Queue(const char* code, int32_t time) {
    tagMARKETDATABase raw;
    std::memset(&raw, 0, sizeof raw);
    raw.day_kind = 2;
    raw.trade_date = 20240102;
    raw.last = 1000;
    raw.time = time;
    ans_sub_quote_data e{};
    e.nType = 0;
    e.pData = kel_memory_malloc(static_cast<int32_t>(sizeof raw + 100));
    std::memcpy(e.pData, &raw, sizeof raw);
    vexo::set_text_field(e.szCode, code);
    vexo::set_text_field(e.szName, "T");
    PushbackAnsSubQuoteDataToQueue(e);
  }
};

// When each standard-symbol record reached the callback.
std::mutex g_lock;
std::vector<Clock::time_point> g_standard;
std::atomic<int64_t> g_delivered{0};

int32_t record_time(void*, uint32_t, intptr_t record, int32_t) {
  tagAnsCPlusSubQuoteTick tick;
  std::memcpy(&tick, reinterpret_cast<const void*>(record), sizeof tick);
  if (vexo::text_field(tick.szCode) == "SH600000") {
    std::lock_guard<std::mutex> hold(g_lock);
    g_standard.push_back(Clock::now());
  }
  g_delivered.fetch_add(1);
  return 0;
}

tagStockBaseIndex instrument(const char* code, uint16_t position) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(0, 1, 2);
  vexo::set_text_field(r.code, code);
  r.set_wide_code(vexo::utf8_to_u16(code).value());
  r.list_index = position;
  return r;
}

void BM_StandardSymbolPacing(benchmark::State& state) {
  const int32_t delay = static_cast<int32_t>(state.range(0));
  constexpr int kSteps = 20;
  auto quote = std::make_unique<vexoQuoteData>();
  tagStockBaseIndex sh[] = {instrument("600000", 0), instrument("600001", 1)};
  quote->SetStockCodeList(0, sh, 2, 4);
  quote->SetLastTradeDate(0, 20240105);
  _dataQuote = quote.get();
  double step_sum = 0, late_sum = 0, late_max = 0;
  int64_t steps = 0, early = 0;
  for (auto _ : state) {
    PacedProcessor processor;
    processor.InitDataProcessor(nullptr, nullptr);
    auto request = std::make_unique<tagCPlusSubscribeQuote>();
    std::memset(request.get(), 0, sizeof *request);
    vexo::set_text_field(request->szName, "T");
    vexo::set_text_field(request->szCodes, "SH600000,SH600001");
    processor.AddRequestQuote(request.get());
    processor.SetStdSymbol_Frequency_Delay("SH600000", 0, delay);
    processor.SetCallbackFcn(record_time);
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_standard.clear();
    }
    g_delivered = 0;
    processor.StartDataProcessor();
    for (int i = 0; i <= kSteps; ++i) {
      processor.Queue("SH600000", 930000 + i);
      processor.Queue("SH600001", 930000 + i);
    }
    while (g_delivered.load() < 2 * (kSteps + 1)) std::this_thread::yield();
    processor.StopDataProcessor();
    std::lock_guard<std::mutex> hold(g_lock);
    for (size_t i = 1; i < g_standard.size(); ++i) {
      const double ms = std::chrono::duration<double, std::milli>(g_standard[i] - g_standard[i - 1]).count();
      step_sum += ms;
      late_sum += ms - delay;
      late_max = std::max(late_max, ms - delay);
      early += ms < delay - 1 ? 1 : 0;
      ++steps;
    }
  }
  _dataQuote = nullptr;
  state.counters["step_ms"] = steps ? step_sum / static_cast<double>(steps) : 0;
  state.counters["late_ms"] = steps ? late_sum / static_cast<double>(steps) : 0;
  state.counters["late_max_ms"] = late_max;
  state.counters["early"] = static_cast<double>(early);
}
BENCHMARK(BM_StandardSymbolPacing)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
