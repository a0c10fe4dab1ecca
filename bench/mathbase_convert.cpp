// Minute-bar period conversion: 60,000 one-minute bars (whole trading days, back to back)
// converted into each longer period; items per second = one-minute bars converted per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/mathbase/minute_convert.h"

namespace {

constexpr int kBars = 60000;

// Back-to-back trading days of one-minute bars for SH (market 0) or SY (market 6), labelled in
// tenths of a second.
std::vector<tagMinuteDataBase> minute_bars(unsigned market) {
  std::vector<std::pair<int, int>> spans;
  if (market == 0) {
    spans = {{565, 565}, {570, 690}, {780, 900}};
  } else {
    spans = {{1260, 1590}, {540, 615}, {630, 690}, {810, 900}};
  }
  std::vector<tagMinuteDataBase> bars;
  bars.reserve(kBars);
  int32_t date = 20200101;
  int32_t price = 10000;
  while (static_cast<int>(bars.size()) < kBars) {
    for (auto [first, last] : spans) {
      for (int m = first; m <= last && static_cast<int>(bars.size()) < kBars; ++m) {
        tagMinuteDataBase bar;
        std::memset(&bar, 0, sizeof bar);
        bar.day_kind = 2;
        bar.time = ((m % 1440) * 60 + 59) * 10 + 9;
        price += (m * 7919) % 11 - 5;
        bar.open = bar.close = price;
        bar.high = price + 3;
        bar.low = price - 3;
        bar.volume = 100 + m % 50;
        bar.amount = bar.volume * price;
        bar.trade_date = date;
        bars.push_back(bar);
      }
    }
    ++date;
  }
  return bars;
}

void BM_ConvertMinuteBars(benchmark::State& state) {
  const auto market = static_cast<unsigned>(state.range(0));
  const auto period = static_cast<unsigned>(state.range(1));
  const std::vector<tagMinuteDataBase> input = minute_bars(market);
  std::vector<tagMinuteDataBase> output(kBars);
  for (auto _ : state) {
    uint32_t count = 0;
    bool first = true;
    const int done = convert_minute_frequency(market, period, input.data(), kBars, output.data(),
                                              kBars, &count, &first, true);
    benchmark::DoNotOptimize(done);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

BENCHMARK(BM_ConvertMinuteBars)
    ->ArgNames({"market", "period"})
    ->ArgsProduct({{0, 6}, {3, 5, 10, 15, 30, 60, 120, 180, 240}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
