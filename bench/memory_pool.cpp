// Allocation and release of 1-64 KiB blocks: the memory pool against glibc malloc (and calloc,
// since pool blocks come zeroed), on 1 and 8 threads. Each thread walks its own fixed sequence
// of random sizes and keeps a few blocks alive, so blocks are not always handed straight back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "base/memoryfactory/vexo_memory_pool.h"

namespace {

constexpr size_t kSizes = 4096;
constexpr size_t kLive = 8;  // blocks each thread holds at a time

std::vector<int32_t> Sizes(int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int32_t> size(1024, 65536);
  std::vector<int32_t> sizes(kSizes);
  for (int32_t& s : sizes) s = size(random);
  return sizes;
}

template <class Alloc, class Free>
void Run(benchmark::State& state, Alloc alloc, Free release) {
  const std::vector<int32_t> sizes = Sizes(state.thread_index() + 1);
  void* live[kLive] = {};
  size_t i = 0;
  for (auto _ : state) {
    const size_t slot = i % kLive;
    if (live[slot] != nullptr) release(live[slot]);
    auto* block = static_cast<char*>(alloc(sizes[i % kSizes]));
    block[0] = 1;
    benchmark::DoNotOptimize(block);
    live[slot] = block;
    ++i;
  }
  for (void*& p : live) {
    if (p != nullptr) release(p);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Pool(benchmark::State& state) {
  Run(state, [](int32_t n) { return static_cast<void*>(vexo_memory_malloc(n, nullptr)); },
      [](void*& p) { vexo_memory_release(p); });
}

void BM_Malloc(benchmark::State& state) {
  Run(state, [](int32_t n) { return std::malloc(static_cast<size_t>(n)); }, [](void*& p) {
    std::free(p);
    p = nullptr;
  });
}

void BM_Calloc(benchmark::State& state) {
  Run(state, [](int32_t n) { return std::calloc(1, static_cast<size_t>(n)); }, [](void*& p) {
    std::free(p);
    p = nullptr;
  });
}

BENCHMARK(BM_Pool)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Calloc)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
