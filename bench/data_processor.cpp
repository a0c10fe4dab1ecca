// Data processor: records per second from the publish queue through the conversion into the
// consumer's records to a callback that only counts them. The benchmark thread plays the
// request thread (it queues history elements in runs under the water marks); the processor's
// publish thread converts and delivers.
//
// Reference: BM_ReferenceConvertAndCall does on one thread only what a tick needs whatever the
// path: its element with a pool block, ConvertQuoteData and the callback. The ratios of the
// publish thread's ticks per second to it and to the 1 M/s target are printed at the end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <vector>

#include "base/mathbase/market_session.h"
#include "bench/bench_ratios.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_processor.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

class BenchProcessor : public vexoDataProcessor {
 public:
  // A history element whose raw record is `raw`, in a counted pool block.
  ans_sub_quote_data Element(int32_t type, const char* name, const char* code, const void* raw,
                             size_t size) {
    ans_sub_quote_data e{};
    e.nType = type;
    e.pData = TakeRecordBlock(stash_);
    std::memcpy(e.pData, raw, size);
    vexo::set_text_field(e.szCode, code);
    vexo::set_text_field(e.szName, name);
    return e;
  }
  // Queues one history element whose raw record is `raw`: as the request thread does, elements
  // go to the publish queue in runs (Flush queues what is left).
  void Queue(int32_t type, const char* name, const char* code, const void* raw, size_t size) {
    run_.push_back(Element(type, name, code, raw, size));
    if (run_.size() == kRun) Flush();
  }
  void Flush() {
    PushbackAnsSubQuoteDataToQueue(run_.data(), run_.size());
    run_.clear();
    ReturnRecordBlocks(stash_);
  }

 private:
  static constexpr size_t kRun = 256;
  std::vector<ans_sub_quote_data> run_;
  std::vector<char*> stash_;
};

std::atomic<int64_t> g_delivered{0};
std::atomic<int64_t> g_target{-1};
std::mutex g_mu;
std::condition_variable g_reached;

int32_t count_record(void*, uint32_t, intptr_t, int32_t) {
  if (g_delivered.fetch_add(1, std::memory_order_relaxed) + 1 == g_target.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_reached.notify_all();
  }
  return 0;
}

tagStockBaseIndex instrument(int32_t market, const char* code) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(static_cast<uint8_t>(market), 1, 2);
  vexo::set_text_field(r.code, code);
  r.set_wide_code(vexo::utf8_to_u16(code).value());
  return r;
}

struct World {
  World() {
    quote = std::make_unique<vexoQuoteData>();
    tagStockBaseIndex sh[] = {instrument(0, "600000"), instrument(0, "600001")};
    sh[1].list_index = 1;
    quote->SetStockCodeList(0, sh, 2, 4);
    quote->SetLastTradeDate(0, 20240105);
    _dataQuote = quote.get();
  }
  ~World() { _dataQuote = nullptr; }
  std::unique_ptr<vexoQuoteData> quote;
};

// A request `name` of both SH codes at `frequency` (0 ticks, 1 minutes), added to the processor.
void add_request(BenchProcessor& processor, const char* name, int32_t frequency) {
  auto request = std::make_unique<tagCPlusSubscribeQuote>();
  vexo::set_text_field(request->szName, name);
  request->nFrequency = frequency;
  vexo::set_text_field(request->szCodes, "SH600000,SH600001");
  processor.AddRequestQuote(request.get());
}

// A tick of the trade date 2024-01-02; the caller sets its time.
tagMARKETDATABase bench_tick() {
  tagMARKETDATABase raw;
  std::memset(&raw, 0, sizeof raw);
  raw.day_kind = 2;
  raw.trade_date = 20240102;
  raw.last = 1000;
  return raw;
}

// Runs one batch: `queue` queues `count` records; returns when all were delivered.
template <class Queue>
void run_batch(BenchProcessor& processor, int64_t count, Queue queue) {
  const int64_t target = g_delivered.load() + count;
  g_target = target;
  queue(processor);
  processor.Flush();
  std::unique_lock<std::mutex> lock(g_mu);
  g_reached.wait(lock, [&] { return g_delivered.load() >= target; });
}

void BM_TicksThroughPublishThread(benchmark::State& state) {
  World world;
  BenchProcessor processor;
  processor.InitDataProcessor(nullptr, nullptr);
  add_request(processor, "T", 0);
  processor.SetCallbackFcn(count_record);
  processor.StartDataProcessor();
  tagMARKETDATABase raw = bench_tick();
  int32_t time = 0;
  constexpr int64_t kBatch = 20000;
  for (auto _ : state) {
    run_batch(processor, kBatch, [&](BenchProcessor& p) {
      for (int64_t i = 0; i < kBatch; i += 2) {
        raw.time = ++time;  // every tick is newer than the last of its code
        p.Queue(0, "T", "SH600000", &raw, sizeof raw);
        p.Queue(0, "T", "SH600001", &raw, sizeof raw);
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  processor.StopDataProcessor();
}
BENCHMARK(BM_TicksThroughPublishThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceConvertAndCall(benchmark::State& state) {
  World world;
  BenchProcessor processor;
  processor.InitDataProcessor(nullptr, nullptr);
  add_request(processor, "T", 0);
  tagMARKETDATABase raw = bench_tick();
  int32_t time = 0;
  alignas(8) char record[vexo::kTickRecordBlock];
  constexpr int64_t kBatch = 20000;
  const char* codes[] = {"SH600000", "SH600001"};
  for (auto _ : state) {
    for (int64_t i = 0; i < kBatch; ++i) {
      if (i % 2 == 0) raw.time = ++time;
      ans_sub_quote_data e = processor.Element(0, "T", codes[i % 2], &raw, sizeof raw);
      const int32_t result = processor.ConvertQuoteData(e, reinterpret_cast<tagAnsCPlusSubQuoteTick*>(record));
      count_record(nullptr, static_cast<uint32_t>(result), reinterpret_cast<intptr_t>(record), 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ReferenceConvertAndCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MinutesInBatchesOfTwoCodes(benchmark::State& state) {
  World world;
  BenchProcessor processor;
  processor.InitDataProcessor(nullptr, nullptr);
  add_request(processor, "M", 1);
  processor.SetCallbackFcn(count_record);
  processor.StartDataProcessor();
  tagMinuteDataBase raw;
  std::memset(&raw, 0, sizeof raw);
  raw.day_kind = 2;
  raw.close = 1000;
  int32_t date = 20000101;
  constexpr int64_t kDays = 40;
  constexpr int64_t kMinutesPerDay = 240;  // 09:31-11:30 and 13:01-15:00
  for (auto _ : state) {
    run_batch(processor, kDays * kMinutesPerDay * 2, [&](BenchProcessor& p) {
      for (int64_t d = 0; d < kDays; ++d) {
        raw.trade_date = ++date;
        for (int32_t minute = 0; minute < kMinutesPerDay; ++minute) {
          const int32_t of_day = minute < 120 ? 9 * 60 + 31 + minute : 13 * 60 + 1 + (minute - 120);
          raw.time = himmss_to_timestamp((of_day / 60) * 10000 + (of_day % 60) * 100) * 10;
          p.Queue(1, "M", "SH600000", &raw, sizeof raw);
          p.Queue(1, "M", "SH600001", &raw, sizeof raw);
        }
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * kDays * kMinutesPerDay * 2);
  processor.StopDataProcessor();
}
BENCHMARK(BM_MinutesInBatchesOfTwoCodes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(
      argc, argv,
      {{"BM_TicksThroughPublishThread", "", 1e6},
       {"BM_TicksThroughPublishThread", "BM_ReferenceConvertAndCall"}});
}
