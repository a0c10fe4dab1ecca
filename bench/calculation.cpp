// Every built-in indicator computation over 100,000 daily bars (and a few over minute bars);
// items per second are bars per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/calculation/vexo_calc_formula.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "shared/market_records.h"

namespace {

constexpr int32_t kBars = 100000;

struct Fixture {
  std::vector<tagHistoryData> daily;
  std::vector<tagMinuteDataBase> minute;
  std::vector<std::vector<double>> arrays;
  double* lines[kVexoCalcLineArrays];

  Fixture() : daily(kBars), minute(kBars), arrays(kVexoCalcLineArrays, std::vector<double>(kBars)) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int32_t> step(-150, 150);
    std::uniform_int_distribution<int32_t> spread(0, 120);
    std::uniform_int_distribution<int64_t> volume(1, 10000000);
    int32_t close = 10000;
    for (int32_t i = 0; i < kBars; ++i) {
      const int32_t open = std::max(100, close + step(rng) / 3);
      close = std::max(100, close + step(rng));
      const int32_t high = std::max(open, close) + spread(rng);
      const int32_t low = std::max(1, std::min(open, close) - spread(rng));
      const int64_t v = volume(rng);
      daily[i] = tagHistoryData{};
      daily[i].open = minute[i].open = open;
      daily[i].high = minute[i].high = high;
      daily[i].low = minute[i].low = low;
      daily[i].close = minute[i].close = close;
      daily[i].volume = minute[i].volume = v;
      daily[i].amount = minute[i].amount = v * close;
    }
    for (int k = 0; k < kVexoCalcLineArrays; ++k) lines[k] = arrays[k].data();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void Daily(benchmark::State& state, const tagVexoCalcFormula* entry) {
  Fixture& f = fixture();
  for (auto _ : state) {
    vexoCalc_CalcFormula(entry, kBars, f.daily.data(), f.lines, 2, 2, nullptr);
    benchmark::DoNotOptimize(f.lines[0][kBars - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

void Minute(benchmark::State& state, const tagVexoCalcFormula* entry) {
  Fixture& f = fixture();
  for (auto _ : state) {
    vexoCalc_CalcFormula_minute(entry, kBars, f.minute.data(), f.lines, 2, 2, nullptr);
    benchmark::DoNotOptimize(f.lines[0][kBars - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

// The rolling standard deviation (BOLLINGER's band width) and the moving average alone, over the
// closes, with the default period of 20.
void PrimitiveSTD(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> closes(kBars);
  for (int32_t i = 0; i < kBars; ++i) closes[i] = f.daily[i].close / 100.0;
  for (auto _ : state) {
    vexoCalc_STD(f.lines[0], closes.data(), kBars, 20);
    benchmark::DoNotOptimize(f.lines[0][kBars - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(PrimitiveSTD)->Name("primitive/STD(20)");

void PrimitiveMA(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> closes(kBars);
  for (int32_t i = 0; i < kBars; ++i) closes[i] = f.daily[i].close / 100.0;
  for (auto _ : state) {
    std::copy(closes.begin(), closes.end(), f.lines[0]);
    vexoCalc_MA(f.lines[0], kBars, 20);
    benchmark::DoNotOptimize(f.lines[0][kBars - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(PrimitiveMA)->Name("primitive/MA(20)");

std::string Name(const tagVexoCalcFormula& e) {
  std::string name;
  for (int i = 0; i < 32 && e.name[i] != 0; ++i) name.push_back(static_cast<char>(e.name[i]));
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t count = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(count);
  for (int32_t t = 1; t < count; ++t) {
    benchmark::RegisterBenchmark(("daily/" + Name(table[t])).c_str(), Daily, &table[t]);
  }
  for (const char16_t* name : {u"MA", u"MACD", u"KDJ", u"EMV"}) {
    const tagVexoCalcFormula* e = vexoCalc_GetFormula(name);
    benchmark::RegisterBenchmark(("minute/" + Name(*e)).c_str(), Minute, e);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
