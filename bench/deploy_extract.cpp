// The archive layer of the deployment programs against Info-ZIP `unzip -q`: a 100 MB archive of
// a few thousand text and random files unpacked into a fresh folder. Goal: the layer takes at
// most 1.5 times as long as unzip ("time ratio" below).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_ratios.h"
#include "deploy/archive/extract_items.h"
#include "platform/text/text.h"

extern char** environ;

namespace {

// 3,000 files: 2,000 text files of 10 to 60 kB and 1,000 random ones of 40 kB, about 100 MB.
const char* kMakeArchive = R"PY(
import os, random, sys, zipfile
rnd = random.Random(1)
words = ['quote', 'trade', 'order', 'market', '600000', 'SH', 'SZ', 'volume', 'price', '行情']
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(2000):
        size = rnd.randint(10000, 60000)
        text = ' '.join(rnd.choice(words) for _ in range(size // 6))[:size]
        z.writestr('text/%02d/file%04d.txt' % (i % 50, i), text)
    for i in range(1000):
        z.writestr('data/%02d/blob%04d.bin' % (i % 20, i), rnd.randbytes(40000))
)PY";

struct Fixture {
  std::string folder;
  std::string archive;

  Fixture() {
    char pattern[] = "/tmp/vexo-bench-extract-XXXXXX";
    folder = ::mkdtemp(pattern);
    archive = folder + "/bench.zip";
    const std::string script = folder + "/make.py";
    FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(kMakeArchive, f);
    std::fclose(f);
    const std::string command = "/usr/bin/python3 " + script + " " + archive;
    if (std::system(command.c_str()) != 0) std::abort();
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void fresh(const std::string& out) { std::filesystem::remove_all(out); }

void BM_Layer(benchmark::State& state) {
  const std::string out = fixture().folder + "/layer";
  const std::u16string archive = *vexo::utf8_to_u16(fixture().archive);
  const std::u16string target = *vexo::utf8_to_u16(out);
  for (auto _ : state) {
    state.PauseTiming();
    fresh(out);
    state.ResumeTiming();
    vexo::deploy::ZipHandle* zip = vexo::deploy::ZipOpenArchive(archive.c_str());
    vexo::deploy::ExtractRun run;
    run.paused = true;
    if (zip == nullptr || vexo::deploy::ExtractArchiveItems(zip, target, run) != vexo::deploy::ZipOk) {
      state.SkipWithError("extraction failed");
    }
    vexo::deploy::ZipCloseArchive(zip);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Unzip(benchmark::State& state) {
  const std::string out = fixture().folder + "/unzip";
  for (auto _ : state) {
    state.PauseTiming();
    fresh(out);
    state.ResumeTiming();
    const char* argv[] = {"/usr/bin/unzip", "-q", fixture().archive.c_str(), "-d", out.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("unzip failed");
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fixture();
  // unzip's extractions per second over the layer's: the layer's time over unzip's.
  vexo::bench::RatioReporter reporter({{"BM_Unzip", "BM_Layer", 0}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
