// OnSort of a grid list of 10,000 rows (20 columns of 20 characters) by a text column (ICU zh
// collation) and by a double column, against std::stable_sort of the same (key, index) pairs with
// the same comparator. Before each timed sort the rows are put into a fresh random order (not
// timed), on both sides alike. The ratio of the two rates is the figure reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_ratios.h"
#include "platform/text/text.h"
#include "ui/windowbase/modules/list_wnd.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;
constexpr int kTextColumn = 1;
constexpr int kDoubleColumn = 2;
constexpr int kShuffleColumn = 3;

const char16_t kChars[] = u"中国银行平安招商工业建设农业交通浦发民生兴业光大华夏电力科技医药能源";

struct Grid {
  Grid() {
    grid.InitInstance(kColumns, 1, kRows, 256);
    for (int c = 0; c < kColumns; ++c) grid.SetColumn(0, c, u"c", 0, 0, 60, 20, TRUE, nullptr, 1, c, nullptr, 0);
    grid.SetColumnSortCallBack(0, kTextColumn, vexoListWnd_SortByString);
    grid.SetColumnSortCallBack(0, kDoubleColumn, vexoListWnd_SortByDouble);
    grid.SetColumnSortCallBack(0, kShuffleColumn, vexoListWnd_SortByInt64);
    std::mt19937 rng(3);
    for (int r = 0; r < kRows; ++r) {
      grid.InsertItem(r, 0);
      std::u16string name;
      for (int k = 0; k < 4; ++k) name += kChars[rng() % (std::size(kChars) - 1)];
      grid.SetItemText(r, kTextColumn, name.c_str());
      const double price = static_cast<double>(rng() % 100000) / 100.0;
      grid.SetItemText(r, kDoubleColumn, 0, vexo::format(u"%.2f", price).c_str(), price);
      for (int c = 4; c < kColumns; ++c) grid.SetItemText(r, c, u"0123456789");
    }
  }
  // A fresh random order of the rows.
  void shuffle(std::mt19937& rng) {
    for (int p = 0; p < kRows; ++p) grid.SetItemText(p, kShuffleColumn, 0, u"", static_cast<int64_t>(rng()));
    grid.OnSort(kShuffleColumn, 0, vexoListWnd_SortByInt64, TRUE);
  }
  vexoListWnd grid;
};

Grid& grid() {
  static Grid g;
  return g;
}

void grid_sort(benchmark::State& state, int column) {
  Grid& g = grid();
  std::mt19937 rng(9);
  for (auto _ : state) {
    state.PauseTiming();
    g.shuffle(rng);
    state.ResumeTiming();
    g.grid.OnSort(column, 0, g.grid.Column(0, column)->sortProc, TRUE);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void stable_sort(benchmark::State& state, int column) {
  Grid& g = grid();
  std::mt19937 rng(9);
  const vexoListSortProc proc = g.grid.Column(0, column)->sortProc;
  const int32_t selector = column == kTextColumn ? kListKeyText : kListKeyNumeric;
  struct Pair {
    const void* key;
    int index;
  };
  std::vector<Pair> pairs;
  for (auto _ : state) {
    state.PauseTiming();
    g.shuffle(rng);
    pairs.clear();
    for (int r = 0; r < kRows; ++r) {
      const auto* cell = reinterpret_cast<const uint8_t*>(g.grid.CellOf(r, column));
      pairs.push_back({cell + selector, r});
    }
    state.ResumeTiming();
    std::stable_sort(pairs.begin(), pairs.end(), [proc](const Pair& a, const Pair& b) { return proc(a.key, b.key) < 0; });
    benchmark::DoNotOptimize(pairs.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_GridSortText(benchmark::State& state) { grid_sort(state, kTextColumn); }
void BM_StableSortText(benchmark::State& state) { stable_sort(state, kTextColumn); }
void BM_GridSortDouble(benchmark::State& state) { grid_sort(state, kDoubleColumn); }
void BM_StableSortDouble(benchmark::State& state) { stable_sort(state, kDoubleColumn); }

BENCHMARK(BM_GridSortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSortDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortDouble)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vexo::bench::RatioReporter reporter({{"BM_GridSortText", "BM_StableSortText"},
                                       {"BM_GridSortDouble", "BM_StableSortDouble"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
