// Ratios of benchmark throughputs measured in one run: a console reporter that keeps each
// benchmark's items_per_second (the median when repetitions are run, else the last run) and,
// at the end, prints "<a> / <b>" for the pairs it was given, and "<a> / <n> M/s" against a fixed
// target. Used by the main() of the benchmarks that are judged against a reference.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string measured;
    std::string reference;  // a benchmark name, or empty for the target below
    double target_per_second = 0;
  };

  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const auto found = run.counters.find("items_per_second");
      if (found == run.counters.end()) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Rate& rate = rates_[run.run_name.function_name];
      if (median || !rate.median) rate = Rate{found->second.value, median};
    }
  }

  // Prints the ratios (after RunSpecifiedBenchmarks).
  void PrintRatios() const {
    std::printf("\nRatios of items per second:\n");
    for (const Pair& pair : pairs_) {
      const auto measured = rates_.find(pair.measured);
      if (measured == rates_.end()) continue;
      if (pair.reference.empty()) {
        std::printf("  %-40s / %.1f M/s target   = %.2f\n", pair.measured.c_str(),
                    pair.target_per_second / 1e6, measured->second.value / pair.target_per_second);
        continue;
      }
      const auto reference = rates_.find(pair.reference);
      if (reference == rates_.end() || reference->second.value <= 0) continue;
      std::printf("  %-40s / %-28s = %.2f\n", pair.measured.c_str(), pair.reference.c_str(),
                  measured->second.value / reference->second.value);
    }
  }

 private:
  struct Rate {
    double value = 0;
    bool median = false;
  };
  std::vector<Pair> pairs_;
  std::map<std::string, Rate> rates_;
};

// The main() of a benchmark program that prints the ratios of `pairs` after its runs.
inline int run_with_ratios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vexo::bench
