// Record packing library: snapshot change items and minute bars decoded per second, against
// copying the decoded records with memcpy (the least any consumer of them pays).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_field.h"
#include "link/zipunit/zip_snapshot.h"

namespace {

constexpr int kItems = 10000;

void append_number(std::string& out, long long v) {
  unsigned char buf[ZIP_NUMBER_MAX];
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(zip_int2buffer(v, buf)));
}

// A typical push of stock changes: the last price moves, the time steps 3 s, level 1 of the
// book changes on both sides and a trade adds to the totals.
std::string stock_changes() {
  std::string body;
  for (int i = 0; i < kItems; ++i) {
    std::string fields;
    const uint32_t presence = (1u << 4) | (1u << 0) | (1u << 10) | (1u << 20) | (1u << 5) |
                              (1u << 15) | (1u << 26);
    fields.append(reinterpret_cast<const char*>(&presence), 4);
    append_number(fields, (i % 7) - 3);            // last
    append_number(fields, (i % 5) - 2);            // bid 1 price
    append_number(fields, (i % 3) - 1);            // ask 1 price
    append_number(fields, 100 * (i % 11) - 500);   // bid 1 volume
    append_number(fields, 100 * (i % 13) - 600);   // ask 1 volume
    append_number(fields, 100 + i % 900);          // volume
    append_number(fields, 150000 + 37 * i);        // amount
    const uint32_t word = 1u | (static_cast<uint32_t>(fields.size()) << 4) | (1u << 13) |
                          (static_cast<uint32_t>(i % 2) << 14) |
                          (static_cast<uint32_t>(i % 5000) << 19);
    body.append(reinterpret_cast<const char*>(&word), 4);
    body += fields;
  }
  return body;
}

tagStockBaseIndex stock_instrument() {
  tagStockBaseIndex ins;
  std::memset(&ins, 0, sizeof ins);
  ins.key = 0 | (0ull << 8) | (2ull << 16);
  ins.multiplier = 1;
  return ins;
}

void BM_SnapshotChangeItems(benchmark::State& state) {
  const std::string body = stock_changes();
  const tagStockBaseIndex ins = stock_instrument();
  std::vector<tagMARKETDATABase> out(kItems);
  std::memset(static_cast<void*>(out.data()), 0, out.size() * sizeof(tagMARKETDATABase));
  for (auto _ : state) {
    tagMARKETDATABase held;
    std::memset(&held, 0, sizeof held);
    held.last = 1000;
    held.bid_price[0] = 999;
    held.ask_price[0] = 1001;
    const char* p = body.data();
    const char* end = p + body.size();
    for (int i = 0; i < kItems; ++i) {
      const int used = unzip_snapshot_incre2(20240315, p, end, &held, &ins, false, true);
      if (used <= 0) state.SkipWithError("refused");
      p += used;
      std::memcpy(&out[static_cast<size_t>(i)], &held, sizeof held);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_SnapshotChangeItems);

void BM_SnapshotMemcpyBaseline(benchmark::State& state) {
  std::vector<tagMARKETDATABase> out(kItems);
  tagMARKETDATABase held;
  std::memset(&held, 0x11, sizeof held);
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      held.time = i;
      benchmark::DoNotOptimize(&held);
      std::memcpy(&out[static_cast<size_t>(i)], &held, sizeof held);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SnapshotMemcpyBaseline);

// A day of minute bars of a futures market with prices near a reference and rising totals.
std::string minute_items(int market) {
  std::string body;
  char buf[ZIP_MINUTE_ITEM_MAX];
  tagMinuteDataBase bar;
  std::memset(&bar, 0, sizeof bar);
  for (int i = 0; i < kItems; ++i) {
    bar.time = 342599 + 600 * (i % 240);
    bar.ref_price = 30000;
    bar.open = 30000 + i % 17;
    bar.high = bar.open + 5;
    bar.low = bar.open - 4;
    bar.close = bar.open + 1;
    bar.average = 300012 + i % 9;
    bar.volume = 100 + i % 300;
    bar.amount = bar.volume * 30001;
    bar.total_volume += bar.volume;
    bar.total_amount += bar.amount;
    bar.pre_settle = 29990;
    bar.settle = 0;
    bar.future.open_interest = 100000 + i;
    const int n = zip_minutedata(market, i % 5000, 5, i % 240, &bar, buf);
    body.append(buf, static_cast<size_t>(n));
  }
  return body;
}

void BM_MinuteBars(benchmark::State& state) {
  const int market = static_cast<int>(state.range(0));
  const std::string body = minute_items(market);
  std::vector<tagMinuteDataBase> out(kItems);
  for (auto _ : state) {
    std::memset(static_cast<void*>(out.data()), 0, out.size() * sizeof(tagMinuteDataBase));
    const char* p = body.data();
    const char* end = p + body.size();
    for (int i = 0; i < kItems; ++i) {
      int index = 0;
      const int used = unzip_minutedata(market, 5, &out[static_cast<size_t>(i)], 20240315, &index, p, end);
      if (used <= 0) state.SkipWithError("refused");
      p += used;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_MinuteBars)->Arg(0)->Arg(2);

void BM_MinuteMemcpyBaseline(benchmark::State& state) {
  std::vector<tagMinuteDataBase> src(kItems);
  std::vector<tagMinuteDataBase> out(kItems);
  std::memset(static_cast<void*>(src.data()), 0x22, src.size() * sizeof(tagMinuteDataBase));
  for (auto _ : state) {
    std::memset(static_cast<void*>(out.data()), 0, out.size() * sizeof(tagMinuteDataBase));
    for (int i = 0; i < kItems; ++i) {
      benchmark::DoNotOptimize(&src[static_cast<size_t>(i)]);
      std::memcpy(&out[static_cast<size_t>(i)], &src[static_cast<size_t>(i)], sizeof(tagMinuteDataBase));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MinuteMemcpyBaseline);

}  // namespace

BENCHMARK_MAIN();
