// Idle threads: the CPU time the whole process uses over 10 s of real time, read from
// /proc/self/stat (utime + stime), while
// - Nothing: no thread of the data engine runs (the memory pool's sweepers only);
// - Collector: the collector scheduler runs with no collector work;
// - Processor: a data processor runs whose history is replayed (no bar files) and which has no
//   live subscription: both its threads wait for work;
// - ProcessorAndCollector: both at once.
// The counter cpu_ms is that CPU time; an idle thread that polled every millisecond would show
// tens of ms here.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/collector_queue.h"
#include "data/dataengine/data_processor.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

constexpr auto kWindow = std::chrono::seconds(10);

// utime + stime of this process in ms.
double process_cpu_ms() {
  FILE* f = std::fopen("/proc/self/stat", "r");
  if (f == nullptr) return -1;
  char line[1024] = {};
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = 0;
  const char* rest = std::strrchr(line, ')');
  if (rest == nullptr) return -1;
  unsigned long utime = 0, stime = 0;
  // Fields 3.. after the command name; utime and stime are fields 14 and 15.
  if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) {
    return -1;
  }
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::atomic<int64_t> g_delivered{0};

int32_t count_record(void*, uint32_t, intptr_t, int32_t) {
  g_delivered.fetch_add(1);
  return 0;
}

// A quote store with one SH instrument; its request's history lies before the last trade date.
struct World {
  World() {
    tagStockBaseIndex r;
    std::memset(&r, 0, sizeof r);
    r.key = vexo::make_stock_key(0, 1, 2);
    vexo::set_text_field(r.code, "600000");
    r.set_wide_code(u"600000");
    r.multiplier = 1;
    quote = std::make_unique<vexoQuoteData>();
    quote->SetStockCodeList(0, &r, 1, 4);
    quote->SetLastTradeDate(0, 20240131);
    _dataQuote = quote.get();
    request = std::make_unique<tagCPlusSubscribeQuote>();
    vexo::set_text_field(request->szName, "idle");
    vexo::set_text_field(request->szCodes, "SH600000");
    request->nBeginDate = 20240102;
    request->nEndDate = 20240105;
  }
  ~World() { _dataQuote = nullptr; }
  std::unique_ptr<vexoQuoteData> quote;
  std::unique_ptr<tagCPlusSubscribeQuote> request;
};

void measure(benchmark::State& state, bool collector, bool processor) {
  World world;
  std::unique_ptr<vexoDataProcessor> p;
  if (collector) vexoDataCollecterInit();
  if (processor) {
    p = std::make_unique<vexoDataProcessor>();
    p->InitDataProcessor(nullptr, nullptr);
    p->SetCallbackFcn(&count_record);
    p->AddRequestQuote(world.request.get());
    g_delivered = 0;
    p->StartDataProcessor();
    // The request's end marker: the history is done and the live phase has begun.
    while (g_delivered.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double cpu = 0;
  for (auto _ : state) {
    const double before = process_cpu_ms();
    std::this_thread::sleep_for(kWindow);
    cpu = process_cpu_ms() - before;
  }
  state.counters["cpu_ms"] = cpu;
  if (p) p->StopDataProcessor();
  if (collector) vexoDataCollecterExit();
}

void BM_IdleNothing(benchmark::State& state) { measure(state, false, false); }
void BM_IdleCollector(benchmark::State& state) { measure(state, true, false); }
void BM_IdleProcessor(benchmark::State& state) { measure(state, false, true); }
void BM_IdleProcessorAndCollector(benchmark::State& state) { measure(state, true, true); }

BENCHMARK(BM_IdleNothing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleCollector)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleProcessor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleProcessorAndCollector)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
