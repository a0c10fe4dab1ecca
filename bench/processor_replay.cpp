// History replay: 20 codes x 20 days of ticks read by the data processor's request thread from
// the bar files, put in time order across codes and delivered to a callback that only counts
// them; records per second from start to the last end marker.
//
// References: BM_ReferenceNumpy runs bench/processor_replay_reference.py (numpy.fromfile of every
// file and a stable lexsort by date, day kind and time; Debian's python3-numpy), and
// BM_ReferenceReadSort does the same in C++ (files read whole, each record's key copied out with
// memcpy, std::sort): the least any replay in time order has to do. The ratios of the replay's
// records per second to both are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/mathbase/market_session.h"
#include "bench/bench_ratios.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/quote_cache_file.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

// Generates tick files in a temporary home folder and times three ways of reading them back in
// order. The folder, the quote data and the file list are built once, on first use, and shared by
// the three benchmarks, so they work on the same 200,000 records. The replay runs on the
// processor's side while the benchmark polls an atomic counter that the callback raises; the two
// references read the files through the recorded path list.
constexpr int kCodes = 20;
constexpr int kDays = 20;
constexpr int kTicksPerDay = 500;
constexpr int64_t kRecords = int64_t{kCodes} * kDays * kTicksPerDay;

// Atomic because the callback raises it while the benchmark's loop reads it.
std::atomic<int64_t> g_delivered{0};

// Ignores its arguments, so the end marker is counted like a tick. Relaxed order is enough, as the
// count is all the waiting loop uses and no other data is handed over with it.
int32_t count_record(void*, uint32_t, intptr_t, int32_t) {
  g_delivered.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// Clears the whole record first, then sets the code in both its narrow and wide forms.
tagStockBaseIndex instrument(const std::string& code, uint16_t index) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(0, 1, 2);
  vexo::set_text_field(r.code, code);
  r.set_wide_code(vexo::utf8_to_u16(code).value());
  r.multiplier = 1;
  r.list_index = index;
  return r;
}

// A home folder with the tick files of kCodes SH codes over kDays trade dates.
struct World {
  World() {
    char pattern[] = "/tmp/vexo_replay_XXXXXX";
    home = std::string(mkdtemp(pattern)) + "/";
    const std::u16string wide_home = vexo::utf8_to_u16(home).value();
    // Zeroing the whole array first leaves a terminator after the copied path, which is copied
    // without one.
    std::memset(__main_home__, 0, sizeof(__main_home__));
    std::memcpy(__main_home__, wide_home.data(), wide_home.size() * sizeof(char16_t));

    // Consecutive integers from 20240102 to 20240121, all valid dates in one month; the same list
    // is registered as the trade dates below, so each of them counts as a trading day.
    for (int d = 0; d < kDays; ++d) dates.push_back(20240102 + d);
    std::vector<tagStockBaseIndex> list;
    for (int c = 0; c < kCodes; ++c) {
      const std::string code = std::to_string(600000 + c);
      list.push_back(instrument(code, static_cast<uint16_t>(c)));
      // Builds the comma-separated list the request takes, "SH600000,SH600001" and so on, with no
      // leading comma.
      codes += (c ? ",SH" : "SH") + code;
    }
    quote = std::make_unique<vexoQuoteData>();
    quote->SetStockCodeList(0, list.data(), kCodes, 64);
    quote->SetLastTradeDate(0, 20240131);
    quote->AddTradeDate(0, kDays, dates.data());
    // The global borrows the object; World keeps ownership.
    _dataQuote = quote.get();

    std::vector<tagMARKETDATABase> ticks(kTicksPerDay);
    for (int c = 0; c < kCodes; ++c) {
      const std::u16string name = u"SH" + list[c].wide_code();
      for (int32_t date : dates) {
        for (int i = 0; i < kTicksPerDay; ++i) {
          std::memset(&ticks[i], 0, sizeof ticks[i]);
          ticks[i].day_kind = 2;
          // Ticks of one code are 3 seconds apart, and c % 3 shifts the codes by 0, 1 or 2
          // seconds. Time order therefore has to interleave the files, and codes with the same
          // remainder, such as the first and the fourth, tie on each tick.
          ticks[i].time = (himmss_to_timestamp(93000) + 3 * i + c % 3) * 10;
          ticks[i].trade_date = date;
          ticks[i].tick_count = i + 1;
          ticks[i].last = 1000 + i;
        }
        const std::string path =
            vexo::u16_to_utf8(vexo::past_file_path(vexo::BAR_TICK, name, date).value()).value();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any benchmark reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(ticks.data()),
                   static_cast<std::streamsize>(ticks.size() * sizeof(tagMARKETDATABase)));
        // Files are listed by code and then by date; the sorting reference uses the position in
        // this list to break ties.
        files.push_back(path);
      }
    }
  }
  ~World() {
    // Cleared in the destructor body, before the quote member is destroyed, so the global does not
    // point at a dead object.
    _dataQuote = nullptr;
    std::filesystem::remove_all(home);
  }
  std::string home;
  std::string codes;
  std::vector<int32_t> dates;
  std::vector<std::string> files;
  std::unique_ptr<vexoQuoteData> quote;
};

// Built at the first call and destroyed at process exit, which is when the temporary folder goes.
World& world() {
  static World w;
  return w;
}

void BM_ProcessorReplay(benchmark::State& state) {
  World& w = world();
  // One request serves all iterations and is deleted after the loop, when the last processor that
  // was given it is gone.
  tagCPlusSubscribeQuote* request = new tagCPlusSubscribeQuote();
  vexo::set_text_field(request->szName, "replay");
  request->nFrequency = 0;
  vexo::set_text_field(request->szCodes, w.codes);
  request->nBeginDate = w.dates.front();
  request->nEndDate = w.dates.back();
  for (auto _ : state) {
    // A new processor per iteration starts each replay from scratch; its setup and stop are part
    // of the measured time. The callback and the request are given to it before the start.
    vexoDataProcessor processor;
    processor.InitDataProcessor(nullptr, nullptr);
    processor.SetCallbackFcn(&count_record);
    processor.AddRequestQuote(request);
    // Reset before the start, so that no delivery of this run is lost from the count. The loop
    // below waits for 200,001 calls, the ticks plus one end marker, and would not finish if fewer
    // arrived.
    g_delivered = 0;
    processor.StartDataProcessor();
    while (g_delivered.load() < kRecords + 1) Sleep(1);
    processor.StopDataProcessor();
  }
  delete request;
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ProcessorReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceReadSort(benchmark::State& state) {
  World& w = world();
  using Key = std::tuple<int32_t, int32_t, int32_t, uint32_t>;
  // Declared outside the loop: clear() keeps the capacity, so later iterations do not pay for
  // growing the vector again.
  std::vector<Key> keys;
  for (auto _ : state) {
    keys.clear();
    uint32_t source = 0;
    for (const std::string& path : w.files) {
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Stops when less than a whole record is left, so a partial tail would be skipped and not
      // read past the end.
      for (size_t at = 0; at + sizeof(tagMARKETDATABase) <= bytes.size(); at += sizeof(tagMARKETDATABase)) {
        tagMARKETDATABase raw;
        // Copied out because the string's bytes are not guaranteed to be aligned for the record
        // type.
        std::memcpy(&raw, bytes.data() + at, sizeof raw);
        // The tuple compares by date, day kind and time. The file number comes last, so equal
        // times keep the order of the file list, although std::sort itself is not stable.
        keys.emplace_back(raw.trade_date, raw.day_kind, raw.time, source);
      }
      ++source;
    }
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReferenceReadSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceNumpy(benchmark::State& state) {
  World& w = world();
  // Lies in the home folder, so it is removed together with the tick files.
  const std::string list = w.home + "files.txt";
  {
    // The inner block closes the stream, so the list is complete on disk before the script opens
    // it.
    std::ofstream out(list);
    for (const std::string& path : w.files) out << path << '\n';
  }
  const std::string command = std::string("/usr/bin/python3 ") + VEXO_SOURCE_DIR +
                              "/bench/processor_replay_reference.py " + list + " 2>&1";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = -1;
    long records = 0;
    if (pipe != nullptr) {
      // The script has to print its seconds and its record count first. Standard error is joined
      // to the pipe, so a Python error message fails to parse and leaves seconds at -1.
      if (std::fscanf(pipe, "%lf %ld", &seconds, &records) != 2) seconds = -1;
      pclose(pipe);
    }
    // The record count must match as well, so a run that read only part of the files is not
    // reported as a fast one.
    if (seconds < 0 || records != kRecords) {
      state.SkipWithError("the numpy reference did not run (is python3-numpy installed?)");
      break;
    }
    // With manual timing the script's own figure is what counts, which leaves the time to start
    // the process out of the result unless the script includes it.
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReferenceNumpy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

// In each pair the replay comes first and the reference second.
int main(int argc, char** argv) {
  return vexo::bench::run_with_ratios(argc, argv,
                                      {{"BM_ProcessorReplay", "BM_ReferenceNumpy"},
                                       {"BM_ProcessorReplay", "BM_ReferenceReadSort"}});
}
