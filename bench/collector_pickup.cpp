// Collector scheduler hand-off: the time from a message queued for the running scheduler to the
// scheduler processing it (real time per message, manual timing).
// - RequestPickup: a request posted to the request queue (no request outstanding);
// - ReplyPickup: a reply posted to the reply queue.
// A scheduler that polled would show its poll period here (up to 100 ms for an idle one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "data/dataengine/collector_queue.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// When the scheduler processed the last timed message.
struct Pickup {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  SteadyClock::time_point at;
};

class TimedMessage : public vexoMessege {
 public:
  explicit TimedMessage(Pickup& pickup) : pickup_(pickup) {}
  void Process() override {
    std::lock_guard<std::mutex> lock(pickup_.mu);
    pickup_.at = SteadyClock::now();
    pickup_.done = true;
    pickup_.cv.notify_all();
  }

 private:
  Pickup& pickup_;
};

void measure(benchmark::State& state, vexoMessegeQueue& queue) {
  vexoDataCollecterInit();
  Pickup pickup;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(pickup.mu);
      pickup.done = false;
    }
    const SteadyClock::time_point start = SteadyClock::now();
    queue.Post(new TimedMessage(pickup));
    std::unique_lock<std::mutex> lock(pickup.mu);
    pickup.cv.wait(lock, [&] { return pickup.done; });
    state.SetIterationTime(std::chrono::duration<double>(pickup.at - start).count());
  }
  vexoDataCollecterExit();
}

void BM_RequestPickup(benchmark::State& state) { measure(state, _req_messege_queue_); }
void BM_ReplyPickup(benchmark::State& state) { measure(state, _recv_messege_queue_); }

BENCHMARK(BM_RequestPickup)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_ReplyPickup)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
